/*
 * Tests the viewer that opens error reports. Which of its seven buttons are enabled depends on the
 * test section and on which report files sit in the reports folder. A consist section with no
 * report of its own shows a critical message and the viewer closes. Each button starts the
 * configured editor on its report, and a failed start is reported to the user. Help labels follow
 * the pointer. Each test sets state.testSection and writes its reports before frmErrTyp::open, and
 * only then activates the form.
 */
#include "WindowFixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

class frmErrTypTest : public WindowFixture {
protected:
    // Collected in Command1 order, so entry i is button i, which lines up with the seven flags of
    // Case::enabled.
    QList<bool> enabledButtons(frmErrTyp* viewer) const
    {
        QList<bool> enabled;
        for (QPushButton* button : viewer->Command1)
            enabled << button->isEnabled();
        return enabled;
    }
};

TEST_F(frmErrTypTest, EnablesExactlyTheButtonsWhoseReportsExist)
{
    // section is the test section, reports are the files written before opening, and enabled is
    // the expected state of each button, by index.
    struct Case {
        const char* section;
        QStringList reports;
        QList<bool> enabled;
    };
    const QStringList everything = {
        QStringLiteral("EngMissing.txt"), QStringLiteral("EngSyntax.txt"),   QStringLiteral("EngShapes.txt"),
        QStringLiteral("EngCabViews.txt"), QStringLiteral("EngSounds.txt"),  QStringLiteral("EngOthers.txt"),
        QStringLiteral("EngDuplicate.txt"), QStringLiteral("WagMissing.txt"), QStringLiteral("WagShapes.txt"),
        QStringLiteral("WagDuplicate.txt"), QStringLiteral("ConSyntax.txt"), QStringLiteral("ActMissing.txt")};
    // For example, "eng" with only EngSounds.txt enables button 4 alone. "ENG" enables nothing
    // even with every report present, so section matching is case-sensitive.
    const Case cases[] = {
        {"eng", everything, {true, true, true, true, true, true, true}},
        {"eng", {QStringLiteral("EngSounds.txt")}, {false, false, false, false, true, false, false}},
        // Wagons have no cab-view report, whatever engine reports lie there.
        {"wag", everything, {true, false, true, false, false, false, true}},
        {"con", everything, {false, true, false, false, false, false, false}},
        {"act", everything, {true, false, false, false, false, false, false}},
        {"act", {}, {false, false, false, false, false, false, false}},
        {"ENG", everything, {false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.reports.join(u',').toStdString());
        // The folder is emptied before each case so that reports written for an earlier case
        // cannot enable buttons in a later one.
        QDir(reportsFolder()).removeRecursively();
        ensureReportsFolder();
        for (const QString& name : c.reports)
            writeFile(reportPath(name));
        state.testSection = QString::fromLatin1(c.section);
        frmErrTyp* viewer = frmErrTyp::open(state);
        ASSERT_NE(viewer, nullptr);
        viewer->Form_Activate();
        EXPECT_EQ(enabledButtons(viewer), c.enabled);
        // Enabling buttons must never raise a message. Here "con" has its ConSyntax report, unlike
        // the test below where it has none.
        EXPECT_TRUE(answers.script.asked.isEmpty());
        delete viewer;
    }
}

TEST_F(frmErrTypTest, ConsistsWithoutReportsAreInvalidReferencesAndTheViewerCloses)
{
    state.testSection = QStringLiteral("con");
    writeFile(reportPath(QStringLiteral("EngMissing.txt")));
    frmErrTyp::open(state);
    // The viewer may already have closed itself during open. existing() is then null, and
    // flushDeletes processes the pending deletion so the check below holds either way.
    if (frmErrTyp* viewer = frmErrTyp::existing()) // when activation did not come by itself
        viewer->Form_Activate();
    flushDeletes();
    EXPECT_EQ(frmErrTyp::existing(), nullptr);
    ASSERT_EQ(messages(), QStringList{QStringLiteral("Invalid references found!")});
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
}

TEST_F(frmErrTypTest, ButtonsOpenTheirReportInTheEditor)
{
    state.testSection = QStringLiteral("wag");
    writeFile(reportPath(QStringLiteral("WagDuplicate.txt")));
    frmErrTyp* viewer = frmErrTyp::open(state);
    viewer->Form_Activate();
    // Button 6 is pressed through Qt and button 3 through the handler. Only one launch is
    // recorded, so index 3 does nothing for a wagon.
    viewer->Command1[6]->click();
    viewer->Command1_Click(3); // no cab-view report for wagons: nothing
    ASSERT_EQ(launcher.calls.size(), 1);
    EXPECT_EQ(launcher.calls[0].program, QStringLiteral("/opt/editors/my editor"));
    EXPECT_EQ(launcher.calls[0].arguments, QStringList{reportPath(QStringLiteral("WagDuplicate.txt"))});
    EXPECT_NE(frmErrTyp::existing(), nullptr) << "the window stays open";
}

TEST_F(frmErrTypTest, AnEditorThatCannotStartIsTold)
{
    state.testSection = QStringLiteral("eng");
    writeFile(reportPath(QStringLiteral("EngMissing.txt")));
    launcher.succeed = false;
    frmErrTyp* viewer = frmErrTyp::open(state);
    viewer->Command1_Click(0);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The specified path for the editing program could not be found!")});

    // The second attempt differs only in editorPath naming a file that exists, which turns the
    // message into the generic error with no icon.
    answers.script.asked.clear();
    const QString editor = home.path() + QStringLiteral("/editor");
    writeFile(editor);
    state.paths.editorPath = editor;
    viewer->Command1_Click(0);
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(answers.script.asked[0].text.startsWith(
        QStringLiteral("An unexpected error ocurred while trying to edit the error file!\rThe description for this "
                       "error is: ")));
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::None);
}

TEST_F(frmErrTypTest, HelpFollowsThePointer)
{
    frmErrTyp* viewer = frmErrTyp::open(state);
    auto shown = [&] {
        QList<int> visible;
        for (int i = 0; i < 7; ++i) {
            if (!viewer->Label1[i]->isHidden())
                visible << i;
        }
        return visible;
    };
    EXPECT_TRUE(shown().isEmpty());
    // The value 99 goes with no label shown, both when the viewer opens and after the pointer
    // leaves the buttons.
    EXPECT_EQ(viewer->shownHelpIndex, 99);
    viewer->Command1_MouseMove(0);
    EXPECT_EQ(shown(), QList<int>{0});
    viewer->Command1_MouseMove(5);
    EXPECT_EQ(shown(), QList<int>{5});
    EXPECT_TRUE(viewer->Label1[5]->text().contains(QStringLiteral("\"Wagon ( xxxxx )\"")));
    viewer->Form_MouseMove();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(viewer->shownHelpIndex, 99);
}

} // namespace
