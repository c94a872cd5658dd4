/*
 * Shows a fixed-size modal dialog listing five record holders: the most powerful engine, the
 * longest and heaviest engine, and the longest and heaviest wagon. The constructor lays out five
 * rows, each with a caption, a read-only name field and a value field. It then asks BigOnes::find
 * for the record indices in the state's engine and wagon tables and fills each row from the record
 * found and its matching text formatter. open builds the dialog on the stack and runs it modally.
 * nameText and valueText read the shown texts back by 1-based row.
 */
#include "catalogue/frmBigOnes.h"

#include "catalogue/BigOnes.h"
#include "common/AppState.h"
#include "common/WindowPlacement.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The window's texts.
const QString kCaption = QStringLiteral("The big ones");
const QString kOk = QStringLiteral("OK");
// The row order here must match the order of the units and values arrays filled in the
// constructor.
const char* const kRowCaptions[5] = {"Most powerful", "Longest engine", "Heaviest engine",
                                     "Longest wagon", "Heaviest wagon"};

// The field is display-only: read-only, with a pale yellow base colour; width is a minimum in
// pixels.
QLineEdit* field(QWidget* parent, int width, Qt::Alignment alignment)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setMinimumWidth(width);
    edit->setAlignment(alignment);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 225));
    edit->setPalette(palette);
    return edit;
}

} // namespace

frmBigOnes::frmBigOnes(AppState& state, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmBigOnes"));
    setWindowTitle(kCaption);

    auto* grid = new QGridLayout;
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(kRowCaptions[i]), this), i, 0);
        m_names[i] = field(this, 260, Qt::AlignLeft);
        m_values[i] = field(this, 90, Qt::AlignHCenter);
        // The "0" stays only until the loading step below overwrites every row.
        m_values[i]->setText(QStringLiteral("0"));
        grid->addWidget(m_names[i], i, 1);
        grid->addWidget(m_values[i], i, 2);
    }

    OKButton = new QPushButton(kOk, this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // A fixed size constraint makes the dialog follow the layout's size hint, so it cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Loading: find the records and fill the rows.
    const BigOnesRecords records = BigOnes::find(state.engineTable, state.wagonTable);
    // Engine records are looked up in engineTable and wagon records in wagonTable, matching the
    // indices find returned.
    const UnitRecord& powerful = state.engineTable.at(records.mostPowerful);
    const UnitRecord& longEngine = state.engineTable.at(records.longestEngine);
    const UnitRecord& heavyEngine = state.engineTable.at(records.heaviestEngine);
    const UnitRecord& longWagon = state.wagonTable.at(records.longestWagon);
    const UnitRecord& heavyWagon = state.wagonTable.at(records.heaviestWagon);
    const std::array<const UnitRecord*, 5> units{&powerful, &longEngine, &heavyEngine,
                                                 &longWagon, &heavyWagon};
    const std::array<QString, 5> values{BigOnes::powerText(powerful), BigOnes::lengthText(longEngine),
                                        BigOnes::massText(heavyEngine), BigOnes::lengthText(longWagon),
                                        BigOnes::massText(heavyWagon)};
    for (int i = 0; i < 5; ++i) {
        m_names[i]->setText(units[i]->displayName);
        // Moving the cursor to 0 makes a name longer than its field show its start rather than its
        // end.
        m_names[i]->setCursorPosition(0);
        m_values[i]->setText(values[i]);
    }

    if (mainWindow) {
        adjustSize();
        placeWindow(this, std::nullopt, mainWindow);
    }
}

void frmBigOnes::open(AppState& state, QWidget* mainWindow)
{
    // The dialog lives on the stack: exec blocks until OK accepts or the window is closed, and the
    // dialog is destroyed on return.
    frmBigOnes window(state, mainWindow);
    window.exec();
}

QString frmBigOnes::nameText(int row) const
{
    // Rows 1..5 map to array slots 0..4, so row 3 reads m_names[2]; any other row gives an empty
    // string.
    return row >= 1 && row <= 5 ? m_names[row - 1]->text() : QString();
}

QString frmBigOnes::valueText(int row) const
{
    return row >= 1 && row <= 5 ? m_values[row - 1]->text() : QString();
}
