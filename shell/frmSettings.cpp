/*
 * Shows each entry of the settings record in its own text box and writes them back on OK. The
 * constructor lays the boxes out by hand from twips, reads the record, and fills the boxes from
 * SettingsEditor::boxTexts in index order. onOk gathers the texts in that same order, hands them
 * to SettingsEditor::storeBoxTexts and writes the record. Box i shows entry i of the editor's
 * list, and its tooltip is kTooltips[i], so these tables must keep one order.
 */
#include "shell/frmSettings.h"

#include "common/AppState.h"
#include "common/Numbers.h"
#include "common/WindowPlacement.h"
#include "shell/OutsideSetupUi.h"
#include "shell/SettingsEditor.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {
const char kCaption[] = "Vantorel registry settings";
const char kOk[] = "&OK";
// One tooltip per setting index, in the order used by the boxes and by SettingsEditor's text list.
const char* const kTooltips[kSettingCount] = {
    "3D viewer path", "Consists path", "Editor path", "MSTS path", "Screenshots path",
    "Sound path", "Trainset path", "Not used", "Description form left",
    "Descripton form top", "Not used", "Last consist loaded", "Loose consists form left",
    "Loose consists form top", "Main form height", "Main form left", "Main form top",
    "Preview form left", "Preview form top", "Randomize consists form left",
    "Randomize consists form top", "Show description on/off", "Show locomotive type",
    "Show wagon type", "Show alias warning", "Picture Horizontal size for description",
    "Picture Vertical size for description", "Dependencies form height",
    "Dependencies form left", "Dependencies form top", "Dependencies form width",
};
} // namespace

frmSettings::frmSettings(AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QString::fromLatin1(kCaption));
    const int width = twipsToPixels(6255);
    // The seven paths across the top; the rest in four columns of six; OK under them.
    const int margin = twipsToPixels(120);
    const int rowHeight = twipsToPixels(285);
    // Rows 0 to 6 hold the paths, row 7 is left as a gap, rows 8 to 13 hold the columns, and the
    // button starts at row 15.
    const int buttonTop = margin + 15 * rowHeight;
    // The height is the larger of the fixed twips height and what the button row needs, so the OK
    // button is never cut off.
    setFixedSize(width, std::max(twipsToPixels(4305), buttonTop + rowHeight + 6 + margin));

    const int pathWidth = twipsToPixels(6015);
    const int columnWidth = twipsToPixels(1215);
    // The three gaps share the path width that the four columns leave over, so the last column
    // ends flush with the right edge of the paths, up to rounding.
    const int columnGap = (pathWidth - 4 * columnWidth) / 3;
    for (int i = 0; i < kSettingCount; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        box->setToolTip(QString::fromLatin1(kTooltips[i]));
        if (i < 7) {
            // Each box is two pixels shorter than its row, which leaves a small space between
            // stacked boxes.
            box->setGeometry(margin, margin + i * rowHeight, pathWidth, rowHeight - 2);
        } else {
            // Index 7 lands in column 0, row 8. Index 30 gives column (30-7)/6 = 3 and row
            // (30-7)%6 = 5, so its top is the margin plus 13 rows.
            const int column = (i - 7) / 6;
            const int row = (i - 7) % 6;
            box->setGeometry(margin + column * (columnWidth + columnGap),
                             margin + (8 + row) * rowHeight, columnWidth, rowHeight - 2);
        }
        Text1[i] = box;
    }
    Command1 = new QPushButton(QString::fromLatin1(kOk), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    const int buttonWidth = twipsToPixels(1215);
    Command1->setGeometry((width - buttonWidth) / 2, buttonTop, buttonWidth, rowHeight + 6);
    connect(Command1, &QPushButton::clicked, this, &frmSettings::onOk);

    // The record is read before boxTexts runs, so the boxes are filled from state.settings after
    // the read.
    readSettings(state.settings);
    const QStringList texts = SettingsEditor::boxTexts(state.settings);
    for (int i = 0; i < kSettingCount; ++i)
        Text1[i]->setText(texts[i]);
    OutsideSetup::centreOnScreen(this);
}

void frmSettings::onOk()
{
    QStringList texts;
    // The texts are collected in the same index order that boxTexts used, so each text goes back
    // to its own setting.
    for (QLineEdit* box : Text1)
        texts.append(box->text());
    SettingsEditor::storeBoxTexts(m_state.settings, texts);
    writeSettings(m_state.settings);
    accept();
}
