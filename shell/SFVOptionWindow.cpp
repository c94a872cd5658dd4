#include "shell/SFVOptionWindow.h"

#include "common/FittedText.h"
#include "common/Numbers.h"
#include "common/WindowPlacement.h"
#include "shell/OutsideSetupUi.h"
#include "shell/OutsideSetupRules.h"
#include "shell/OutsideSetupTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SFVOption::SFVOption(AppState& state, QWidget* parent) : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("SFVOption"));
    setWindowTitle(OutsideSetupTexts::kSfvCaption.toString());

    auto* label = new QLabel(OutsideSetupTexts::kSfvQuestion.toString(), this);
    Check1 = new QCheckBox(OutsideSetupTexts::kYes.toString(), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check2 = new QCheckBox(OutsideSetupTexts::kNo.toString(), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    auto* row = new QHBoxLayout;
    row->addWidget(Check1);
    row->addStretch();
    row->addWidget(Check2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    // Held at its size: a window manager draws a resize handle along the lower border
    // of a sizable window, which in a window this short reads as a further control
    // cut off at the edge.
    FittedText::setFixedSizeFitting(this, QSize(twipsToPixels(4680), twipsToPixels(1200)));

    connect(Check1, &QCheckBox::clicked, this, &SFVOption::onYes);
    connect(Check2, &QCheckBox::clicked, this, &SFVOption::onNo);
    OutsideSetup::centreOnScreen(this);
}

void SFVOption::onYes()
{
    if (!OutsideSetup::takeStoredViewer(m_state)) {
        // Start-up shows the hourglass; the viewer dialog needs the normal pointer.
        const bool busy = QApplication::overrideCursor() != nullptr;
        if (busy)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        OutsideSetup::showFrm3DViewer(m_state, this);
        if (busy)
            QApplication::restoreOverrideCursor();
    }
    accept();
}

void SFVOption::onNo()
{
    OutsideSetup::answerNoViewer(m_state);
    accept();
}
