/*
 * Tests the points where the program reaches outside itself: starting another program, asking the
 * user questions, and the fixed-size unit tables held in AppState. The Launch fixture installs a
 * RecordingLauncher before each test and removes it afterwards, so startOutsideProgram records its
 * calls instead of starting anything. One test runs without the fixture so that the call reaches a
 * real launch. The question tests either install scripted answers through ScopedScriptedQuestions
 * or remove the handler with setQuestions(nullptr). The table tests fill, overflow, clear, edit,
 * copy and search UnitTable, both through AppState and on their own.
 */
#include "common/AppState.h"
#include "common/OutsideProgram.h"
#include "common/Questions.h"

#include <gtest/gtest.h>

namespace {
class Launch : public ::testing::Test {
protected:
    // The recorder is a fixture member, so it is installed here and removed in TearDown. Without
    // the removal, later tests such as RealLauncher would still call a recorder that has already
    // been destroyed.
    void SetUp() override { setLauncher(&recorder); }
    void TearDown() override { setLauncher(nullptr); }
    RecordingLauncher recorder;
};
} // namespace

TEST_F(Launch, FileNameIsOneArgumentWhateverItHolds)
{
    // Each name carries something that a shell or an option parser would act on: a space, quotes
    // and semicolons, command substitution, pipes and redirections, or a leading dash. The loop
    // requires every one of them to reach the program as one unchanged argument.
    const QString names[] = {
        QStringLiteral("/msts/TRAINS/TRAINSET/My Loco/loco.eng"),
        QStringLiteral("/tmp/a\"; rm -rf ~; \".txt"),
        QStringLiteral("/tmp/$(reboot) `x` | y & z > w.txt"),
        QStringLiteral("/tmp/-n.txt"),
    };
    for (const QString& name : names) {
        // The list is cleared for each name so that the size check of 1 counts only the call made
        // in this pass.
        recorder.calls.clear();
        // The pid starts at 0, so a successful call that never writes the out-parameter fails the
        // greater-than-zero check.
        qint64 pid = 0;
        EXPECT_TRUE(startOutsideProgram(QStringLiteral("/usr/bin/kate"), name, &pid));
        EXPECT_GT(pid, 0);
        ASSERT_EQ(recorder.calls.size(), 1);
        EXPECT_EQ(recorder.calls[0].program, QStringLiteral("/usr/bin/kate"));
        EXPECT_EQ(recorder.calls[0].arguments, QStringList{name});
    }
}

TEST_F(Launch, NothingToStartOrAFailure)
{
    // A program path made only of blanks counts as nothing to start: false comes back and the
    // launcher is never reached.
    EXPECT_FALSE(startOutsideProgram(QStringLiteral("  "), QStringLiteral("/x.txt")));
    EXPECT_TRUE(recorder.calls.isEmpty());
    // An empty file name is not passed on as an empty argument; the program is started with no
    // arguments at all.
    EXPECT_TRUE(startOutsideProgram(QStringLiteral("/usr/bin/viewer"), QString()));
    EXPECT_EQ(recorder.calls.last().arguments, QStringList());
    recorder.succeed = false;
    // The pid starts at 7, so the check for 0 proves that a failed start overwrites the
    // out-parameter rather than leaving it as it was.
    qint64 pid = 7;
    EXPECT_FALSE(startOutsideProgram(QStringLiteral("/usr/bin/kate"), QStringLiteral("/x.txt"), &pid));
    EXPECT_EQ(pid, 0);
}

TEST(RealLauncher, MissingProgramReportsFailure)
{
    // No fixture is used here, so no recorder is installed and the call goes to whatever launcher
    // is used when none is set.
    EXPECT_FALSE(startOutsideProgram(QStringLiteral("/nonexistent/vantorel-no-such-program"),
                                     QStringLiteral("/x.txt")));
}

TEST(Questions, ScriptAnswersInOrderThenFirstButton)
{
    // Scripted answers are used in queue order. Once the queue is empty, a question gets its first
    // button (Yes for YesNoCancel) and a text prompt gets its default. Each of these fallbacks
    // adds one to unscripted.
    ScopedScriptedQuestions answers;
    answers.script.queue(Answer::No);
    answers.script.queueText(std::nullopt);
    EXPECT_EQ(askQuestion(QStringLiteral("Save changes to the consist?"), MessageButtons::YesNo),
              Answer::No);
    EXPECT_EQ(askQuestion(QStringLiteral("Overwrite this consist?"), MessageButtons::YesNoCancel),
              Answer::Yes);
    // showMessage is recorded in asked like a question, with Ok buttons and the title given by the
    // caller. That is why asked holds three entries.
    showMessage(QStringLiteral("Done"), MessageIcon::Information, QStringLiteral("Own title"));
    EXPECT_EQ(questions().askText(QStringLiteral("Name?"), {}, QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(questions().askText(QStringLiteral("Again?"), {}, QStringLiteral("x")), QStringLiteral("x"));

    ASSERT_EQ(answers.script.asked.size(), 3);
    // When no title is given, the first question gets the program's own title and a Question icon.
    EXPECT_EQ(answers.script.asked[0].title, QStringLiteral("Vantorel"));
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Question);
    EXPECT_EQ(answers.script.asked[2].title, QStringLiteral("Own title"));
    EXPECT_EQ(answers.script.asked[2].buttons, MessageButtons::Ok);
    EXPECT_EQ(answers.script.textPrompts, QStringList({"Name?", "Again?"}));
    EXPECT_EQ(answers.script.unscripted, 3); // the message box, the YesNoCancel and the second prompt
}

TEST(Questions, WithoutAHandlerTheSafeChoice)
{
    // With no handler installed, each question gets the answer that commits to nothing. That is
    // Cancel where it is offered, No for YesNo, and Ok only when it is the single button. A text
    // prompt gets nullopt rather than its default.
    setQuestions(nullptr);
    const struct {
        MessageButtons buttons;
        Answer answer;
    } cases[] = {
        {MessageButtons::Ok, Answer::Ok},
        {MessageButtons::OkCancel, Answer::Cancel},
        {MessageButtons::YesNo, Answer::No},
        {MessageButtons::YesNoCancel, Answer::Cancel},
        {MessageButtons::RetryCancel, Answer::Cancel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(askQuestion(QStringLiteral("Send the folder to the trash?"), c.buttons), c.answer);
    EXPECT_EQ(questions().askText(QStringLiteral("Name?"), {}, QStringLiteral("x")), std::nullopt);
}

TEST(UnitTables, LimitsAndLookups)
{
    AppState state;
    EXPECT_EQ(state.engineTable.storedLimit(), 6000);
    EXPECT_EQ(state.wagonTable.storedLimit(), 8000);
    UnitRecord unit;
    // The engine table is filled to exactly its limit of 6000. The next add is refused and the
    // count stays at 6000.
    for (int i = 0; i < 6000; ++i) {
        unit.fileName = QStringLiteral("e%1.eng").arg(i);
        ASSERT_TRUE(state.engineTable.add(unit));
    }
    unit.fileName = QStringLiteral("one-too-many.eng");
    EXPECT_FALSE(state.engineTable.add(unit));
    EXPECT_EQ(state.engineTable.count(), 6000);
    // Reading at the limit, and at -1 further down, gives a default UnitRecord instead of failing.
    EXPECT_TRUE(state.engineTable.at(6000).fileName.isEmpty()) << "the last index stays empty";
    EXPECT_EQ(state.engineTable.at(6000), UnitRecord());
    EXPECT_EQ(state.engineTable.findByFileName(QStringLiteral("one-too-many.eng")), -1);
    state.engineTable.clear();
    EXPECT_TRUE(state.engineTable.at(0).fileName.isEmpty());

    UnitRecord a;
    a.fileName = QStringLiteral("dash9.eng");
    a.folderName = QStringLiteral("Dash9");
    UnitRecord b = a;
    b.folderName = QStringLiteral("Dash9_b");
    state.engineTable.add(a);
    state.engineTable.add(b);
    // The look-up ignores letter case and returns the first match, index 0, although b has the
    // same file name.
    EXPECT_EQ(state.engineTable.findByFileName(QStringLiteral("DASH9.ENG")), 0);
    EXPECT_EQ(state.engineTable[1].folderName, QStringLiteral("Dash9_b"));
    // entry(i) gives a writable record, so a rename made through it is seen by at(i).
    state.engineTable.entry(1).displayName = QStringLiteral("Renamed");
    EXPECT_EQ(state.engineTable.at(1).displayName, QStringLiteral("Renamed"));
    EXPECT_EQ(state.engineTable.at(-1), UnitRecord());
}

// A unit named by file name and folder: the folder's own unit where it holds one (the
// exact spelling before another letter case, as the path resolver takes them), the
// first unit of the name where it does not. A table changed after a look-up is seen.
TEST(UnitTableSeam, FindUnitTakesTheNamedFoldersUnitElseTheFirstOfItsName)
{
    UnitTable table(kWagonTableLimit);
    // This builds three units with the same file name: index 0 in Grain, 1 in Bay Hoppers and 2 in
    // BAY HOPPERS. The last two folders differ only in case.
    for (const char* folder : {"Grain", "Bay Hoppers", "BAY HOPPERS"}) {
        UnitRecord unit;
        unit.fileName = QStringLiteral("hopper.wag");
        unit.folderName = QString::fromLatin1(folder);
        table.add(unit);
    }
    // Traces for these cases: "BAY HOPPERS" matches index 2 exactly. "bay hoppers" has no exact
    // match, so the first case-insensitive match, 1, is taken. "Elsewhere", an empty folder and
    // "Bay Hoppers\\x" match no folder, so the first unit of the name, 0, is returned. flat.wag is
    // absent, so the result is -1.
    const struct {
        const char* fileName;
        const char* folder;
        int expected;
    } cases[] = {
        {"hopper.wag", "Grain", 0},          {"HOPPER.WAG", "grain", 0},
        {"hopper.wag", "BAY HOPPERS", 2},    {"hopper.wag", "Bay Hoppers", 1},
        {"hopper.wag", "bay hoppers", 1},    {"hopper.wag", "Elsewhere", 0},
        {"hopper.wag", "", 0},               {"flat.wag", "Grain", -1},
        {"hopper.wag", "Bay Hoppers\\x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.findUnit(QString::fromLatin1(c.fileName), QString::fromLatin1(c.folder)), c.expected)
            << c.fileName << " " << c.folder;
    // entriesNamed lists every index that holds the file name, ignoring case, in table order.
    EXPECT_EQ(table.entriesNamed(QStringLiteral("Hopper.Wag")), QVector<int>({0, 1, 2}));

    UnitRecord flat;
    flat.fileName = QStringLiteral("flat.wag");
    flat.folderName = QStringLiteral("Grain");
    // A unit added after earlier look-ups is found at its new index, 3.
    table.add(flat);
    EXPECT_EQ(table.findUnit(QStringLiteral("flat.wag"), QStringLiteral("Grain")), 3);
    table.entry(0).folderName = QStringLiteral("Moved");
    EXPECT_EQ(table.findUnit(QStringLiteral("hopper.wag"), QStringLiteral("Moved")), 0);
    // The copy keeps answering after the original is cleared: it still finds bay hoppers at 1 and
    // FLAT.WAG at 3.
    const UnitTable copy = table;
    EXPECT_EQ(copy.findUnit(QStringLiteral("hopper.wag"), QStringLiteral("bay hoppers")), 1);
    table.clear();
    EXPECT_EQ(table.findUnit(QStringLiteral("hopper.wag"), QString()), -1);
    EXPECT_EQ(copy.findByFileName(QStringLiteral("FLAT.WAG")), 3);
}
