/*
 * Shows the modal "Allocated space" dialog with the catalogue's counts and disk space. The
 * constructor computes CatalogueStatistics once under a wait cursor, from both unit tables and the
 * consist and trainset paths, then builds one row per kRows entry. Every row has a caption and a
 * figure; byte rows add a megabyte figure and an "Mb" label. Each of the three radio buttons
 * writes an export through Statistics::writeExports in its own layout. open runs the dialog
 * modally on the stack, and figureText and megabyteFigureText read the shown texts back by 1-based
 * row.
 */
#include "catalogue/frmStats.h"

#include "common/AppState.h"
#include "common/WindowPlacement.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The window's texts.
const QString kCaption = QStringLiteral("Allocated space");
const QString kFrame = QStringLiteral(" Select which type of output you wish ");
const QString kCommaDelimited = QStringLiteral("Comma de-limited");
const QString kSpreadsheet = QStringLiteral("For import into a spreadsheet");
const QString kFileNamesOnly = QStringLiteral("Filenames only");
const QString kExit = QStringLiteral("&Exit");
const QString kMb = QStringLiteral("Mb");

// megabytes chooses byteText plus a megabyte column; otherwise the figure comes from countText
// with no second column.
struct Row {
    const char* label;
    bool megabytes;
};
// The entry order must match the values array in the constructor, one for one.
const Row kRows[] = {
    {"Locomotives found", false},
    {"Space for Engines", true},
    {"Cabview Totals", true},
    {"Sound Totals", true},
    {"Engine totals ", true},
    {"Wagons found", false},
    {"Allocated space for wagons", true},
    {"Consists found", false},
    {"Allocated space for consists", true},
};

// The figure box is a right-aligned, sunken, pale yellow panel at least 110 pixels wide.
QLabel* figureLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 225));
    label->setPalette(palette);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(110);
    return label;
}

} // namespace

frmStats::frmStats(AppState& state, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state)
{
    setObjectName(QStringLiteral("frmStats"));
    setWindowTitle(kCaption);

    // compute runs on the GUI thread, so the wait cursor covers it and is restored right after.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_figures = Statistics::compute(state.engineTable, state.wagonTable,
                                    state.paths.consistsPath, state.paths.trainsetPath);
    QApplication::restoreOverrideCursor();

    const CatalogueStatistics& f = m_figures;
    // These are nine values in kRows order; for example, the fifth (engineTotalBytes) is shown as
    // a byte row.
    const qint64 values[] = {f.engineCount,      f.engineBytes,  f.cabviewBytes,
                             f.soundBytes,       f.engineTotalBytes, f.wagonCount,
                             f.wagonBytes,       f.consistCount, f.consistBytes};

    auto* grid = new QGridLayout;
    // 9 is the number of kRows entries and of values.
    for (int i = 0; i < 9; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(kRows[i].label), this), i, 0);
        const QString figure = kRows[i].megabytes ? Statistics::byteText(values[i])
                                                  : Statistics::countText(values[i]);
        QLabel* figureBox = figureLabel(figure, this);
        m_figureLabels.append(figureBox);
        grid->addWidget(figureBox, i, 1);
        if (kRows[i].megabytes) {
            QLabel* megabytes = figureLabel(Statistics::megabyteText(values[i]), this);
            m_megabyteLabels.append(megabytes);
            grid->addWidget(megabytes, i, 2);
            grid->addWidget(new QLabel(kMb, this), i, 3);
        } else {
            // The nullptr keeps m_megabyteLabels aligned with the rows, so row - 1 indexes both
            // lists.
            m_megabyteLabels.append(nullptr);
        }
    }

    auto* frame = new QGroupBox(kFrame, this);
    Normal = new QRadioButton(kCommaDelimited, frame);
    Normal->setObjectName(QStringLiteral("Normal"));
    Option1 = new QRadioButton(kSpreadsheet, frame);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(kFileNamesOnly, frame);
    Option2->setObjectName(QStringLiteral("Option2"));
    auto* options = new QVBoxLayout(frame);
    options->addWidget(Normal);
    options->addWidget(Option1);
    options->addWidget(Option2);
    // These use clicked rather than toggled, so clicking the option that is already checked writes
    // its export again.
    connect(Normal, &QRadioButton::clicked, this, [this] { exportAs(ExportLayout::CommaDelimited); });
    connect(Option1, &QRadioButton::clicked, this, [this] { exportAs(ExportLayout::Spreadsheet); });
    connect(Option2, &QRadioButton::clicked, this, [this] { exportAs(ExportLayout::FileNamesOnly); });

    cmdExit = new QPushButton(kExit, this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setDefault(true);
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject); // Esc does the same

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(frame);
    layout->addWidget(cmdExit, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (mainWindow) {
        adjustSize();
        placeWindow(this, std::nullopt, mainWindow);
    }
}

void frmStats::open(AppState& state, QWidget* mainWindow)
{
    frmStats window(state, mainWindow);
    window.exec();
}

QString frmStats::figureText(int row) const
{
    // QList::value gives nullptr for an index out of range, so row 0 or row 10 yields an empty
    // string.
    return m_figureLabels.value(row - 1) ? m_figureLabels.value(row - 1)->text() : QString();
}

QString frmStats::megabyteFigureText(int row) const
{
    // Count rows hold nullptr, so row 1 (locomotives found), for example, gives an empty string.
    QLabel* label = m_megabyteLabels.value(row - 1);
    return label ? label->text() : QString();
}

void frmStats::exportAs(ExportLayout layout)
{
    // The export reads the state's tables at click time, not the figures computed when the dialog
    // was made.
    Statistics::writeExports(m_state.engineTable, m_state.wagonTable, layout);
}
