/*
 * Tests UnitListGestures, which turns key and mouse gestures on the engine and wagon list lines
 * into actions on AppState's unit tables. Del sends a unit's folder to the trash, right-click
 * shows a unit, Ctrl+click opens its file in the editor, and a separate call searches consists for
 * dependencies. The fixture fills in each Hooks callback with a lambda that appends a word to
 * events. Each test can then compare the exact order of close, refresh, open and show calls.
 * ScopedScriptedQuestions supplies queued answers to the gestures' questions and records every
 * message shown. The fixture's refresh hook rescans the table so that deleted units drop out.
 */
#include "catalogue/UnitListGestures.h"

#include "CatalogueTestFiles.h"
#include "common/AppState.h"
#include "common/OutsideProgram.h"
#include "common/Questions.h"

using namespace cattest;

namespace {

// The gestures must ask exactly these texts. Which one is asked depends on the unit kind.
const QString kDeleteEngineQuestion = QStringLiteral(
    "Do you really want to delete this locomotive?\n"
    "The files in its folder will all be sent to the Recycle Bin!");
const QString kDeleteWagonQuestion = QStringLiteral(
    "Do you really want to delete this wagon?\n"
    "The files in its folder will all be sent to the Recycle Bin!");

class GesturesTest : public ::testing::Test {
protected:
    // The TRAINSET folder lives under the ScopedHome, and delete-to-trash works inside that same
    // home (see home.trashFiles()).
    void SetUp() override
    {
        trainset = home.path("MSTS/TRAINS/TRAINSET");
        state.paths.trainsetPath = trainset;
        hooks.closeDescription = [this] { events << "close"; };
        hooks.openDescription = [this] { events << "open"; };
        // Lets each test say whether the picture window was open before the gesture, which decides
        // whether "open" follows the delete.
        hooks.descriptionOpen = [this] { return descriptionShown; };
        hooks.showDescription = [this](UnitKind kind, const UnitListSelection& s) {
            // tableNameOf gives "locList" or "wagList". The index is -1 when the selection carries
            // no unit.
            events << QStringLiteral("show %1 %2").arg(UnitListGestures::tableNameOf(kind)).arg(s.unit ? s.unit->tableIndex : -1);
        };
        // The refresh rescans the table from the disk, as the list's refresh button does.
        hooks.refreshList = [this](UnitKind kind) {
            events << QStringLiteral("refresh %1").arg(UnitListGestures::tableNameOf(kind));
            // Keeps the records whose file is still on disk, then clears the table and adds them
            // back in their old order. The rows after a deleted one each move up by one.
            UnitTable& table = kind == UnitKind::Engine ? state.engineTable : state.wagonTable;
            QList<UnitRecord> still;
            for (const UnitRecord& u : table.units()) {
                if (QFileInfo::exists(u.folderPath + u'/' + u.fileName))
                    still << u;
            }
            table.clear();
            for (const UnitRecord& u : still)
                table.add(u);
            return true;
        };
    }

    // The extra shape.s file gives the folder more than one file, so tests can check that the
    // whole folder, not only the unit file, reached the trash. The record takes the next index in
    // engineTable.
    UnitRecord addEngine(const QString& folder, const QString& file, const QString& name)
    {
        const UnitRecord u = unit(trainset + u'/' + folder, file, name);
        writeUnitFile(u.folderPath + u'/' + file, QStringLiteral("Wagon ( x\r\n)\r\n"));
        writeBytes(u.folderPath + QStringLiteral("/shape.s"), "shape");
        state.engineTable.add(u);
        return u;
    }

    // Builds a selection as the list would: the line text from listLine plus a UnitRef holding the
    // kind, the table position and the file name.
    UnitListSelection lineOf(UnitKind kind, int index) const
    {
        const UnitTable& t = kind == UnitKind::Engine ? state.engineTable : state.wagonTable;
        return {listLine(t.at(index)), UnitRef{kind, index, t.at(index).fileName}};
    }

    ScopedHome home;
    QString trainset;
    AppState state;
    UnitListGestures::Hooks hooks;
    QStringList events;
    bool descriptionShown = true; // the picture window, as the gestures find it
};

} // namespace

TEST_F(GesturesTest, DelSendsTheLinesOwnFolderToTheTrashWhenTwoUnitsShareAFileName)
{
    // Two folders hold a file with the same name, so only the table index can tell the lines
    // apart.
    addEngine("A_GP38", "gp38.eng", "EMD GP38-2");
    addEngine("B_GP38", "gp38.eng", "GP38 Blue");
    UnitListGestures gestures(state, hooks);

    ScopedScriptedQuestions q;
    q.script.queue(Answer::Yes);
    EXPECT_TRUE(gestures.keyDown(UnitKind::Engine, lineOf(UnitKind::Engine, 1), Qt::Key_Delete,
                                 Qt::NoModifier));

    ASSERT_EQ(q.script.asked.size(), 1); // no dependency question while that window is absent
    EXPECT_EQ(q.script.asked[0].text, kDeleteEngineQuestion);
    EXPECT_EQ(q.script.asked[0].icon, MessageIcon::None);
    EXPECT_EQ(q.script.asked[0].buttons, MessageButtons::YesNo);

    EXPECT_TRUE(QFileInfo::exists(trainset + "/A_GP38/gp38.eng"));
    EXPECT_FALSE(QFileInfo::exists(trainset + "/B_GP38"));
    EXPECT_TRUE(QFileInfo::exists(home.trashFiles() + "/B_GP38/gp38.eng"));
    EXPECT_TRUE(QFileInfo::exists(home.trashFiles() + "/B_GP38/shape.s"));
    // The picture window is closed before the delete, the engine list is rescanned, then the
    // window is reopened because descriptionShown is true.
    EXPECT_EQ(events, QStringList({"close", "refresh locList", "open"}));
    ASSERT_EQ(state.engineTable.count(), 1);
    EXPECT_EQ(state.engineTable.at(0).displayName, QStringLiteral("EMD GP38-2"));
}

// The trash refuses (no trash can be made): the refusal is told and the gesture
// stops there, in both editions: no rescan, no search of consists "after deleting";
// only the description window comes back as it was.
TEST_F(GesturesTest, DelThatTheTrashRefusesStopsAfterTheMessage)
{
    // A plain file where the trash folder should go stops the trash from being made.
    writeBytes(home.path("data/Trash"), "not a folder");
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light edition" : "full edition");
        events.clear();
        state.lightEdition = light;
        state.engineTable.clear();
        addEngine("GP38", "gp38.eng", "GP38");
        QList<DependencyTarget> opened;
        // Set only to prove that no dependency search is opened after a refused delete.
        hooks.openDependencies = [&](const DependencyTarget& t) { opened << t; };
        UnitListGestures gestures(state, hooks);
        ScopedScriptedQuestions q;
        q.script.queue(Answer::Yes);
        gestures.keyDown(UnitKind::Engine, lineOf(UnitKind::Engine, 0), Qt::Key_Delete, Qt::NoModifier);

        // The first message is the delete question. The second reports the folder, in native
        // separators, that stayed in place.
        ASSERT_EQ(q.script.asked.size(), 2);
        EXPECT_TRUE(q.script.asked[1].text.startsWith(
            QStringLiteral("\"%1\" could not be moved to the trash and was not deleted: ")
                .arg(QDir::toNativeSeparators(trainset + QStringLiteral("/GP38")))))
            << q.script.asked[1].text.toStdString();
        EXPECT_EQ(q.script.asked[1].icon, MessageIcon::Critical);
        EXPECT_EQ(events, QStringList({"close", "open"}));
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(trainset + "/GP38/gp38.eng"));
        EXPECT_EQ(state.engineTable.count(), 1);
    }
}

// The picture window is closed while the unit goes and comes back only when it was open
// before the Del, whether the folder went to the trash or the trash refused it.
TEST_F(GesturesTest, DelBringsBackThePictureWindowOnlyWhenItWasOpen)
{
    struct Case {
        const char* what;
        bool open;
        bool trashRefuses;
        QStringList events;
    };
    // The order matters: the refused cases need the blocking file, and each loop pass removes it
    // and writes it back only when the case asks for it.
    const Case cases[] = {
        // A file where the trash should be makes it refuse; the deleted cases come
        // after them, once it is gone.
        {"open, the trash refuses", true, true, {"close", "open"}},
        {"closed, the trash refuses", false, true, {"close"}},
        {"open, deleted", true, false, {"close", "refresh locList", "open"}},
        {"closed, deleted", false, false, {"close", "refresh locList"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        descriptionShown = c.open;
        state.engineTable.clear();
        addEngine("GP38", "gp38.eng", "GP38");
        QFile::remove(home.path("data/Trash"));
        if (c.trashRefuses)
            writeBytes(home.path("data/Trash"), "not a folder");
        UnitListGestures gestures(state, hooks);
        ScopedScriptedQuestions q;
        q.script.queue(Answer::Yes);
        gestures.keyDown(UnitKind::Engine, lineOf(UnitKind::Engine, 0), Qt::Key_Delete, Qt::NoModifier);
        EXPECT_EQ(events, c.events);
        // The unit file is still on disk exactly in the cases where the trash refused the folder.
        EXPECT_EQ(QFileInfo::exists(trainset + "/GP38/gp38.eng"), c.trashRefuses);
    }
}

TEST_F(GesturesTest, DelOnAWagonRescansOnlyTheWagonList)
{
    // The fourth argument gives the wagon a second name, as a wagon line needs one.
    const UnitRecord w = unit(trainset + "/COACH", "coach.wag", "Coach", "Carriage");
    writeUnitFile(w.folderPath + "/coach.wag", "Wagon ( coach\r\n)\r\n");
    state.wagonTable.add(w);
    addEngine("GP38", "gp38.eng", "GP38");
    UnitListGestures gestures(state, hooks);

    ScopedScriptedQuestions q;
    q.script.queue(Answer::Yes);
    gestures.keyDown(UnitKind::Wagon, lineOf(UnitKind::Wagon, 0), Qt::Key_Delete, Qt::NoModifier);
    ASSERT_EQ(q.script.asked.size(), 1);
    EXPECT_EQ(q.script.asked[0].text, kDeleteWagonQuestion);
    EXPECT_TRUE(QFileInfo::exists(home.trashFiles() + "/COACH/coach.wag"));
    // Only the wagon list is rescanned, and the engine table keeps its unit.
    EXPECT_EQ(events, QStringList({"close", "refresh wagList", "open"}));
    EXPECT_EQ(state.wagonTable.count(), 0);
    EXPECT_EQ(state.engineTable.count(), 1);
}

TEST_F(GesturesTest, DelDoesNothingWithoutASelectionWithModifiersOrOnNo)
{
    addEngine("GP38", "gp38.eng", "GP38");
    UnitListGestures gestures(state, hooks);
    ScopedScriptedQuestions q;

    // Del with no selection, Del with Shift, Ctrl or Alt, and Backspace all return false before
    // any question is asked.
    EXPECT_FALSE(gestures.keyDown(UnitKind::Engine, {}, Qt::Key_Delete, Qt::NoModifier));
    for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
        EXPECT_FALSE(gestures.keyDown(UnitKind::Engine, lineOf(UnitKind::Engine, 0), Qt::Key_Delete, m));
    EXPECT_FALSE(gestures.keyDown(UnitKind::Engine, lineOf(UnitKind::Engine, 0), Qt::Key_Backspace,
                                  Qt::NoModifier));
    EXPECT_TRUE(q.script.asked.isEmpty());

    // Answering No ends the gesture: no window is closed and no list is rescanned.
    q.script.queue(Answer::No);
    gestures.keyDown(UnitKind::Engine, lineOf(UnitKind::Engine, 0), Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(q.script.asked.size(), 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(trainset + "/GP38/gp38.eng"));
}

TEST_F(GesturesTest, DelRefusesAnythingButOneFolderBelowTrainset)
{
    writeBytes(trainset + "/KEEP/keep.eng", "keep");
    // Each folder name is empty, blank, a dot entry, climbs out with "..", uses a backslash, or is
    // a bare slash. Each one is refused with a second, Exclamation message after the question, and
    // nothing is moved.
    for (const QString& folderName :
         {QString(), QStringLiteral(" "), QStringLiteral("."), QStringLiteral(".."),
          QStringLiteral("KEEP/.."), QStringLiteral("..\\x"), QStringLiteral("/")}) {
        state.engineTable.clear();
        UnitRecord u = unit(trainset + "/KEEP", "keep.eng", "Keep");
        u.folderName = folderName;
        state.engineTable.add(u);
        UnitListGestures gestures(state, hooks);
        ScopedScriptedQuestions q;
        q.script.queue(Answer::Yes);
        gestures.keyDown(UnitKind::Engine, lineOf(UnitKind::Engine, 0), Qt::Key_Delete, Qt::NoModifier);
        ASSERT_EQ(q.script.asked.size(), 2) << folderName.toStdString();
        EXPECT_EQ(q.script.asked[1].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(events.isEmpty()) << folderName.toStdString();
        EXPECT_TRUE(QFileInfo::exists(trainset + "/KEEP/keep.eng"));
    }
    // No refused case may create the trash folder.
    EXPECT_FALSE(QFileInfo::exists(home.trashFiles()));

    // Nor without a TRAINSET folder to put it under.
    state.engineTable.clear();
    state.engineTable.add(unit(trainset + "/KEEP", "keep.eng", "Keep"));
    // With no TRAINSET path the delete is refused as well, again with a second message after the
    // question.
    state.paths.trainsetPath.clear();
    UnitListGestures gestures(state, hooks);
    ScopedScriptedQuestions q;
    q.script.queue(Answer::Yes);
    gestures.deleteUnit(UnitKind::Engine, lineOf(UnitKind::Engine, 0));
    EXPECT_EQ(q.script.asked.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(trainset + "/KEEP/keep.eng"));
}

// With index -1 the unit is looked up by file name, and the match is case-sensitive. "GP38.ENG"
// finds nothing, so the question is the only effect, while "gp38.eng" finds the unit and deletes
// its folder.
TEST_F(GesturesTest, DelFindsTheUnitByExactFileNameWhenTheLineCarriesNoIndex)
{
    addEngine("GP38", "gp38.eng", "GP38");
    UnitListGestures gestures(state, hooks);
    ScopedScriptedQuestions q;
    q.script.queue(Answer::Yes);
    // Other letter case: no entry, so nothing after the question.
    gestures.deleteUnit(UnitKind::Engine,
                        {QStringLiteral("GP38 [AA] ^GP38.ENG"), UnitRef{UnitKind::Engine, -1, QStringLiteral("GP38.ENG")}});
    EXPECT_TRUE(events.isEmpty());
    q.script.queue(Answer::Yes);
    gestures.deleteUnit(UnitKind::Engine,
                        {QStringLiteral("GP38 [AA] ^gp38.eng"), UnitRef{UnitKind::Engine, -1, QStringLiteral("gp38.eng")}});
    EXPECT_FALSE(QFileInfo::exists(trainset + "/GP38"));
}

// Once openDependencies is set, a question about the consists follows the delete question. After
// No to the delete, the unit is still in the table, so the search targets index 0. After Yes, the
// unit's row is gone, so the search carries index -1 with the file and folder names saved before
// the delete.
TEST_F(GesturesTest, DependencyQuestionsAreAskedOnceThatWindowIsThere)
{
    const UnitRecord u = addEngine("GP38", "gp38.eng", "GP38");
    QList<DependencyTarget> opened;
    hooks.openDependencies = [&](const DependencyTarget& t) { opened << t; };
    UnitListGestures gestures(state, hooks);
    ScopedScriptedQuestions q;

    q.script.queue(Answer::No);
    q.script.queue(Answer::Yes);
    gestures.deleteUnit(UnitKind::Engine, lineOf(UnitKind::Engine, 0));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].tableIndex, 0);
    EXPECT_EQ(q.script.asked[1].text,
              QStringLiteral("You can still search all consists related to this locomotive. Check now?"));

    q.script.queue(Answer::Yes);
    q.script.queue(Answer::Yes);
    gestures.deleteUnit(UnitKind::Engine, lineOf(UnitKind::Engine, 0));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].tableIndex, -1);
    EXPECT_EQ(opened[1].fileName, u.fileName);
    EXPECT_EQ(opened[1].folderName, u.folderName);
    EXPECT_EQ(q.script.asked[3].text,
              QStringLiteral("Do you want to check all consists now to search for dependencies about "
                             "this locomotive?\n(Do not forget to hit the refresh button after "
                             "deleting engines)"));
    // Only the second call deleted anything, so the events hold a single close, refresh and open.
    EXPECT_EQ(events, QStringList({"close", "refresh locList", "open"}));
}

// Units sharing a file name: the search is for the line's own unit, in its own folder.
TEST_F(GesturesTest, TheSearchIsForTheUnitOfTheLinesOwnFolder)
{
    addEngine("A", "gp38.eng", "GP38 A");
    addEngine("B", "gp38.eng", "GP38 B");
    addEngine("C", "sd40.eng", "SD40");
    QList<DependencyTarget> opened;
    hooks.openDependencies = [&](const DependencyTarget& t) { opened << t; };
    UnitListGestures gestures(state, hooks);
    ScopedScriptedQuestions q;

    // Each line's search carries its own table index and folder, even for the two units named
    // gp38.eng.
    for (int i = 0; i < 3; ++i)
        gestures.searchForDependencies(UnitKind::Engine, lineOf(UnitKind::Engine, i));
    ASSERT_EQ(opened.size(), 3);
    const char* folders[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(opened[i].tableIndex, i);
        EXPECT_EQ(opened[i].folderName, folders[i]);
    }

    // After a Del the unit has gone from the table: what it was is taken before.
    q.script.queue(Answer::Yes);
    q.script.queue(Answer::Yes);
    gestures.deleteUnit(UnitKind::Engine, lineOf(UnitKind::Engine, 1));
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[3].tableIndex, -1);
    EXPECT_EQ(opened[3].fileName, "gp38.eng");
    EXPECT_EQ(opened[3].folderName, "B");
}

TEST_F(GesturesTest, RightClickShowsTheSelectedUnit)
{
    addEngine("GP38", "gp38.eng", "GP38");
    UnitListGestures gestures(state, hooks);
    // A right-click with no selection still succeeds and records which list was clicked, but shows
    // nothing.
    EXPECT_TRUE(gestures.mouseDown(UnitKind::Wagon, {}, Qt::RightButton, Qt::NoModifier));
    EXPECT_EQ(state.descShowType, QStringLiteral("wagList"));
    EXPECT_TRUE(events.isEmpty());
    // Shift does not stop a right-click: the engine list is recorded and row 0 is shown.
    EXPECT_TRUE(gestures.mouseDown(UnitKind::Engine, lineOf(UnitKind::Engine, 0), Qt::RightButton,
                                   Qt::ShiftModifier));
    EXPECT_EQ(state.descShowType, QStringLiteral("locList"));
    EXPECT_EQ(events, QStringList({"show locList 0"}));
}

TEST_F(GesturesTest, CtrlClickOpensTheUnitFileInTheEditor)
{
    addEngine("A", "gp38.eng", "EMD GP38-2");
    addEngine("B", "gp38.eng", "GP38 Blue");
    UnitListGestures gestures(state, hooks);
    RecordingLauncher launcher;
    setLauncher(&launcher);
    ScopedScriptedQuestions q;

    // With no editor path set, a message points to Options and nothing is launched.
    gestures.mouseDown(UnitKind::Engine, lineOf(UnitKind::Engine, 1), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(q.script.asked.size(), 1);
    EXPECT_EQ(q.script.asked[0].text,
              QStringLiteral("Please select \"Options\" from the menu and choose a text editor program."));
    EXPECT_TRUE(launcher.calls.isEmpty());

    state.paths.editorPath = QStringLiteral("/usr/bin/editor");
    // Ctrl together with Shift, or no modifier at all, is not the open gesture and returns false.
    EXPECT_FALSE(gestures.mouseDown(UnitKind::Engine, lineOf(UnitKind::Engine, 1), Qt::LeftButton,
                                    Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(gestures.mouseDown(UnitKind::Engine, lineOf(UnitKind::Engine, 1), Qt::LeftButton,
                                    Qt::NoModifier));
    EXPECT_TRUE(launcher.calls.isEmpty());

    gestures.mouseDown(UnitKind::Engine, lineOf(UnitKind::Engine, 1), Qt::LeftButton, Qt::ControlModifier);
    // Without the line's index the name tells the two apart.
    UnitListSelection byName = lineOf(UnitKind::Engine, 1);
    byName.unit->tableIndex = -1;
    gestures.openUnitFile(UnitKind::Engine, byName);
    ASSERT_EQ(launcher.calls.size(), 2);
    for (const auto& call : launcher.calls) {
        EXPECT_EQ(call.program, QStringLiteral("/usr/bin/editor"));
        EXPECT_EQ(call.arguments, QStringList{trainset + "/B/gp38.eng"});
    }

    // A launch that fails is reported with a Critical message.
    launcher.succeed = false;
    gestures.openUnitFile(UnitKind::Engine, lineOf(UnitKind::Engine, 0));
    EXPECT_EQ(q.script.asked.size(), 2);
    EXPECT_EQ(q.script.asked[1].icon, MessageIcon::Critical);
    // Restores the default launcher so later tests do not use this recorder.
    setLauncher(nullptr);
}

TEST_F(GesturesTest, SearchForDependenciesNeedsASelectedListLine)
{
    addEngine("GP38", "gp38.eng", "GP38");
    QList<DependencyTarget> opened;
    hooks.openDependencies = [&](const DependencyTarget& t) { opened << t; };
    UnitListGestures gestures(state, hooks);
    ScopedScriptedQuestions q;

    // A line with neither a kind nor a unit, such as a consist line, gets the "Nothing selected"
    // message and opens no search.
    gestures.searchForDependencies(std::nullopt, {QStringLiteral("my consist"), std::nullopt});
    ASSERT_EQ(q.script.asked.size(), 1);
    EXPECT_EQ(q.script.asked[0].text,
              QStringLiteral("Nothing selected, please click on an engine or wagon first."));
    EXPECT_EQ(q.script.asked[0].icon, MessageIcon::Exclamation);

    // A unit line opens the search straight away, with no question asked.
    gestures.searchForDependencies(UnitKind::Engine, lineOf(UnitKind::Engine, 0));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].tableIndex, 0);
    EXPECT_EQ(opened[0].kind, UnitKind::Engine);
    EXPECT_EQ(q.script.asked.size(), 1);
}

TEST(UnitListLines, PartsAndSteps)
{
    // The name part is the text before the bracketed group, with the blanks ahead of it trimmed.
    EXPECT_EQ(UnitListGestures::namePartOf(QStringLiteral("GP38 Blue   [AA] 1500kW        ^gp38.eng")),
              QStringLiteral("GP38 Blue"));

    struct Step {
        int current, count, step, expected;
    };
    // Worked steps with 3 rows: from -1 going up stays -1, and from 0 going up gives -1 rather
    // than wrapping. From 2 going up gives 1. From -1 going down gives the first row, 0. From 1
    // going down gives 2, and from 2 going down runs past the end and gives -1. In an empty list
    // every step gives -1.
    for (const Step& s : {Step{-1, 3, -1, -1}, Step{0, 3, -1, -1}, Step{2, 3, -1, 1},
                          Step{-1, 3, 1, 0}, Step{1, 3, 1, 2}, Step{2, 3, 1, -1}, Step{-1, 0, 1, -1}})
        EXPECT_EQ(UnitListGestures::steppedRow(s.current, s.count, s.step), s.expected)
            << s.current << " " << s.count << " " << s.step;
}
