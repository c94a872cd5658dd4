/*
 * Asks which default editor to use through two bold check boxes set side by side under a wrapped
 * note. Clicking either one hands the choice to the OutsideSetup helpers and ends the dialog, with
 * Accepted only when an editor was stored. reject is emptied and the title bar has no close
 * button, so those clicks are the only way out.
 */
#include "shell/DefeditorWindow.h"

#include "common/FittedText.h"
#include "common/TextSource.h"
#include "common/Numbers.h"
#include "common/WindowPlacement.h"
#include "shell/OutsideSetupUi.h"
#include "shell/OutsideSetupRules.h"
#include "shell/OutsideSetupTexts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Defeditor::Defeditor(AppState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state)
{
    setObjectName(QStringLiteral("Defeditor"));
    setWindowTitle(OutsideSetupTexts::kDefeditorCaption.toString());

    auto* label = new QLabel(uiText(666, OutsideSetupTexts::kDefeditorNote), this);
    label->setWordWrap(true);
    auto* frame = new QGroupBox(this);
    Check1 = new QCheckBox(uiText(667, OutsideSetupTexts::kWordpad), frame);
    Check1->setObjectName(QStringLiteral("Check1"));
    Other = new QCheckBox(uiText(668, OutsideSetupTexts::kOther), frame);
    Other->setObjectName(QStringLiteral("Other"));
    QFont bold = Check1->font();
    bold.setBold(true);
    Check1->setFont(bold);
    Other->setFont(bold);
    auto* row = new QHBoxLayout(frame);
    row->addWidget(Check1);
    row->addStretch();
    row->addWidget(Other);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(frame);
    FittedText::setFixedSizeFitting(this, QSize(twipsToPixels(4815), twipsToPixels(2085)));

    connect(Check1, &QCheckBox::clicked, this, &Defeditor::onWordpad);
    connect(Other, &QCheckBox::clicked, this, &Defeditor::onOther);
    OutsideSetup::centreOnScreen(this);
}

void Defeditor::onWordpad()
{
    // With no stand-in found the user has been told; the editor dialog lets them pick one.
    const bool stored = OutsideSetup::chooseWordpad(m_state) || OutsideSetup::showFrmEditor(m_state, this);
    done(stored ? Accepted : Rejected);
}

void Defeditor::onOther()
{
    // Rejected when the editor dialog stores nothing, which the caller sees the same way as a
    // failed first choice.
    done(OutsideSetup::showFrmEditor(m_state, this) ? Accepted : Rejected);
}
