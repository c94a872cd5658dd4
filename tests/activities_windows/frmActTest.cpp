/*
 * Tests for the window that lists routes, the activities of the chosen route and the consists each
 * activity uses, run against an MSTS folder tree the fixture writes. Each test plants route,
 * activity, service and consist files, opens the window through frmAct::open with the shared
 * state, and then drives it with row changes, mouse clicks, key presses and direct slot calls. The
 * checks cover list contents, counter labels, the fixture's recorded calls and messages, and the
 * files left on disk. plantRoutes builds the common scene, and openAndChoose selects its first
 * route and first activity so that both consist lists fill.
 */
#include "ActWindowFixture.h"

#include "activities/RouteScan.h"

#include <QTest>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace {

// Adds scene-building, list-reading and key-sending helpers on top of ActWindowFixture for the
// tests below.
class frmActTest : public ActWindowFixture {
public:
    // Two routes; "Main" has an activity using a present player consist, a traffic
    // consist named "[x]" and a missing one, and two loose consists.
    void plantRoutes()
    {
        // The route's shown name comes from its Name entry, so the quoted "Main Line" appears in
        // listRoutes without quotes, while the folder stays Main.
        writeRoute(QStringLiteral("Main"), QStringLiteral("Name ( \"Main Line\" )"));
        writeRoute(QStringLiteral("Other"), QStringLiteral("Name ( Other )"));
        // Run.act names Player as its player service and Odd and Gone as traffic services; each of
        // those services resolves to a consist through its own .srv file, written below.
        writeActivity(QStringLiteral("Main"), QStringLiteral("run.act"), QStringLiteral("Morning"),
                      {QStringLiteral("\t\tPlayer_Service_Definition ( Player"),
                       QStringLiteral("\t\t\tService_Definition ( Odd 10"),
                       QStringLiteral("\t\t\tService_Definition ( Gone 20"),
                       QStringLiteral("\t\t\t\tObjectType ( WagonsList )"),
                       QStringLiteral("\t\t\t\tObjectType ( WagonsList )")});
        writeActivity(QStringLiteral("Main"), QStringLiteral("second.act"), QStringLiteral("Evening"), {});
        // Player.srv names the consist Coal, which matches the file COAL.con; the listing shows
        // the service's spelling, but consistFilePath takes the file's own.
        writeService(QStringLiteral("Main"), QStringLiteral("Player.srv"), QStringLiteral("Coal"));
        writeService(QStringLiteral("Main"), QStringLiteral("Odd.srv"), QStringLiteral("\"[x]\""));
        writeService(QStringLiteral("Main"), QStringLiteral("Gone.srv"), QStringLiteral("Withdrawn"));
        writeConsist(QStringLiteral("COAL.con"), QStringLiteral("Coal train"));
        writeConsist(QStringLiteral("[x].con"), QStringLiteral("Odd [one]"));
        // Other gets empty ACTIVITIES and SERVICES folders so choosing it lists nothing and raises
        // no message; Broken, later, lacks SERVICES and does raise one.
        makeFolder(QStringLiteral("ROUTES/Other/ACTIVITIES"));
        makeFolder(QStringLiteral("ROUTES/Other/SERVICES"));
    }
    frmAct* openAndChoose()
    {
        // A second call while the window exists returns the same window without rescanning, as the
        // editor test further down shows.
        frmAct* w = frmAct::open(state, nullptr);
        EXPECT_NE(w, nullptr);
        w->listRoutes->setCurrentRow(0);
        // The route must be chosen first, because changing the route empties the activity and
        // consist lists below it.
        w->listAct->setCurrentRow(0); // "Morning": run.act comes first
        return w;
    }
    // Collects each row's text in display order, so a whole list can be checked with one
    // comparison.
    static QStringList items(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Sends only a KeyPress, synchronously and with no release, which is enough for the list to
    // move its current row or act on Delete.
    static void press(QWidget* widget, int key)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &down);
    }
};

// With no MSTS path, nothing is scanned: every counter reads 0, no message appears, testSection
// stays empty and both buttons stay disabled.
TEST_F(frmActTest, NoMstsFolderOpensEmptyWithoutAWord)
{
    state.paths.mstsPath.clear();
    frmAct* w = frmAct::open(state, nullptr);
    EXPECT_EQ(w->listRoutes->count(), 0);
    for (QLabel* count : {w->lblRoutes, w->lblActivities, w->lblConsists, w->Label9})
        EXPECT_EQ(count->text(), QStringLiteral("0"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(state.testSection.isEmpty());
    EXPECT_FALSE(w->cmdLoad->isEnabled());
    EXPECT_FALSE(w->cmdShowErr->isEnabled());
}

// Runs twice, first without and then with an ActSyntax.txt report; cmdShowErr must follow whether
// that file exists when the window opens, and each pass closes and records one closeWait.
TEST_F(frmActTest, LoadListsRoutesAndOffersActivityReportsOnlyWhenThere)
{
    plantRoutes();
    for (const bool report : {false, true}) {
        if (report)
            ASSERT_TRUE(QFile(reportsFolder() + QStringLiteral("/ActSyntax.txt")).open(QIODevice::WriteOnly));
        frmAct* w = frmAct::open(state, nullptr);
        EXPECT_EQ(items(w->listRoutes), QStringList({QStringLiteral("Main Line"), QStringLiteral("Other")}));
        EXPECT_EQ(w->lblRoutes->text(), QStringLiteral("2"));
        EXPECT_EQ(state.testSection, QStringLiteral("act"));
        EXPECT_EQ(w->cmdShowErr->isEnabled(), report);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Consists from activities"));
        w->Command1_Click();
        // The window is deleted through a posted DeferredDelete event, so flushing those events is
        // what lets existing() return null and the next pass open a fresh window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(frmAct::existing(), nullptr);
    }
    EXPECT_EQ(calls, QStringList({QStringLiteral("closeWait"), QStringLiteral("closeWait")}));
}

TEST_F(frmActTest, RouteActivityAndConsistListings)
{
    plantRoutes();
    frmAct* w = openAndChoose();
    EXPECT_EQ(items(w->listAct), QStringList({QStringLiteral("Morning"), QStringLiteral("Evening")}));
    EXPECT_EQ(w->lblActivities->text(), QStringLiteral("2"));
    EXPECT_EQ(w->chosenRoutePath, path(QStringLiteral("ROUTES/Main")));
    // The player tag is followed by two spaces and the traffic tag by one, so the names line up;
    // the name containing brackets is kept as written.
    EXPECT_EQ(items(w->listCon), QStringList({QStringLiteral("[PLAYER]  Coal train  [Coal.con]"),
                                              QStringLiteral("[TRAFFIC] Odd [one]  [[x].con]")}));
    EXPECT_EQ(items(w->listMiss), QStringList{QStringLiteral("Withdrawn.con")});
    EXPECT_EQ(w->lblConsists->text(), QStringLiteral("2"));
    EXPECT_EQ(w->Label9->text(), QStringLiteral("2"));
    EXPECT_FALSE(w->cmdLoad->isEnabled());
    EXPECT_TRUE(messages().isEmpty());

    // Another route empties the lists below it.
    w->listRoutes->setCurrentRow(1);
    EXPECT_EQ(w->listAct->count(), 0);
    EXPECT_EQ(w->listCon->count(), 0);
    EXPECT_EQ(w->listMiss->count(), 0);
    EXPECT_EQ(w->lblActivities->text(), QStringLiteral("0"));

    // Check1 ticked: a route's listing ends by listing its first activity's consists.
    w->Check1->click();
    w->listRoutes->setCurrentRow(0);
    EXPECT_EQ(w->listAct->currentRow(), 0);
    EXPECT_EQ(w->listCon->count(), 2);
}

// The four counters are checked against the lists through a full listing, a listing cut short by a
// missing service file, a route change and a route without a SERVICES folder.
TEST_F(frmActTest, CountersAlwaysMatchTheListsOnView)
{
    plantRoutes();
    // Evening's player service has no file; the route Broken has no SERVICES folder.
    writeActivity(QStringLiteral("Main"), QStringLiteral("second.act"), QStringLiteral("Evening"),
                  {QStringLiteral("\t\tPlayer_Service_Definition ( Nowhere"),
                   QStringLiteral("\t\t\t\tObjectType ( WagonsList )")});
    writeRoute(QStringLiteral("Broken"), QStringLiteral("Name ( Broken )"));
    writeActivity(QStringLiteral("Broken"), QStringLiteral("b.act"), QStringLiteral("Noon"), {});
    frmAct* w = frmAct::open(state, nullptr);
    // Finds the single item with exactly this text and clicks its centre, so selection goes
    // through real mouse handling rather than setCurrentRow.
    auto click = [](QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << qPrintable(text);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    };
    auto counts = [w] {
        return QStringList({w->lblRoutes->text(), w->lblActivities->text(), w->lblConsists->text(), w->Label9->text()});
    };
    auto onView = [w] {
        return QStringList({QString::number(w->listRoutes->count()), QString::number(w->listAct->count()),
                            QString::number(w->listCon->count())});
    };

    click(w->listRoutes, QStringLiteral("Main Line"));
    click(w->listAct, QStringLiteral("Morning"));
    // Three routes counted: Main Line, Other and Broken; two activities and two listed consists
    // for Morning.
    EXPECT_EQ(counts(), QStringList({"3", "2", "2", "2"}));

    // The listing ends at the missing service: nothing listed, nothing counted.
    click(w->listAct, QStringLiteral("Evening"));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(w->listCon->count(), 0);
    // The route, activity and consist counters must equal the row counts of the three lists even
    // after a listing stops early.
    EXPECT_EQ(counts().mid(0, 3), onView());
    EXPECT_EQ(w->Label9->text(), QStringLiteral("0"));

    // Back to a complete listing, then another route: its lists start empty.
    click(w->listAct, QStringLiteral("Morning"));
    EXPECT_EQ(counts(), QStringList({"3", "2", "2", "2"}));
    click(w->listRoutes, QStringLiteral("Other"));
    EXPECT_EQ(counts(), QStringList({"3", "0", "0", "0"}));

    // A route whose listing ends at its missing SERVICES folder: its activities are on
    // view, and so is their number.
    click(w->listRoutes, QStringLiteral("Main Line"));
    click(w->listAct, QStringLiteral("Morning"));
    // Broken has no SERVICES folder, so choosing it adds a second message, yet its activity Noon
    // stays listed and counted.
    click(w->listRoutes, QStringLiteral("Broken"));
    ASSERT_EQ(messages().size(), 2);
    EXPECT_EQ(items(w->listAct), QStringList{QStringLiteral("Noon")});
    EXPECT_EQ(counts(), QStringList({"3", "1", "0", "0"}));
}

// The browser stays loaded while the loose-consist editor or the dependency window scans
// the routes into the same table by folder position; a folder without a route file
// lies between. A click on a route still lists that route.
TEST_F(frmActTest, AnotherWindowsScanLeavesTheBrowsersRoutesAlone)
{
    plantRoutes();
    makeFolder(QStringLiteral("ROUTES/Extra_NoTrk/ACTIVITIES"));
    // Renaming moves the route with file name Other to folder Zed, and Extra_NoTrk, with no route
    // file, lies between Main and Zed in folder order.
    ASSERT_TRUE(QDir(root()).rename(QStringLiteral("ROUTES/Other"), QStringLiteral("ROUTES/Zed")));
    writeActivity(QStringLiteral("Zed"), QStringLiteral("z.act"), QStringLiteral("Zed run"), {});
    makeFolder(QStringLiteral("ROUTES/Zed/SERVICES"));
    frmAct* w = frmAct::open(state, nullptr);
    ASSERT_EQ(items(w->listRoutes), QStringList({QStringLiteral("Main Line"), QStringLiteral("Other")}));
    // Each scan rewrites the shared route table; clicking row 1 and then row 0 afterwards must
    // still resolve to Zed and Main respectively, so rows keep their own folders.
    for (auto scanOf : {&readRoutes, &getRoutes}) {
        scanOf(root(), routeTable());
        for (const int row : {1, 0}) {
            QListWidgetItem* item = w->listRoutes->item(row);
            const QRect place = w->listRoutes->visualItemRect(item);
            QTest::mouseClick(w->listRoutes->viewport(), Qt::LeftButton, {}, place.center());
            EXPECT_EQ(w->listRoutes->currentRow(), row);
            EXPECT_EQ(w->chosenRoutePath, path(row == 0 ? QStringLiteral("ROUTES/Main") : QStringLiteral("ROUTES/Zed")));
            EXPECT_EQ(items(w->listAct), row == 0 ? QStringList({QStringLiteral("Morning"), QStringLiteral("Evening")})
                                                  : QStringList{QStringLiteral("Zed run")});
        }
    }
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(frmActTest, TheBorderIsFixed)
{
    frmAct* w = frmAct::open(state, nullptr);
    // Equal minimum and maximum sizes, the current size at that value, and no minimize or maximize
    // buttons together give a fixed-size window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_EQ(w->size(), w->minimumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(frmActTest, ConsistLinesGoToTheEditorByTheirOwnFile)
{
    plantRoutes();
    frmAct* w = openAndChoose();
    // Selecting a line sets consistFilePath at once and enables cmdLoad.
    w->listCon->setCurrentRow(1);
    EXPECT_TRUE(w->cmdLoad->isEnabled());
    // The display name holds brackets; the file is still the line's own.
    EXPECT_EQ(consistFilePath, path(QStringLiteral("TRAINS/CONSISTS/[x].con")));
    // The double-click hides the browser and asks the editor to load the selected line's file.
    w->listCon_DblClick();
    EXPECT_TRUE(w->isHidden());
    EXPECT_EQ(calls, QStringList{QStringLiteral("load ") + path(QStringLiteral("TRAINS/CONSISTS/[x].con"))});

    // An arrow key is a click on the line it moves to.
    w->show();
    w->listCon->setCurrentRow(0);
    // Moving with the arrow keys updates consistFilePath just as a click does.
    press(w->listCon, Qt::Key_Down);
    EXPECT_EQ(w->listCon->currentRow(), 1);
    EXPECT_EQ(consistFilePath, path(QStringLiteral("TRAINS/CONSISTS/[x].con")));
    press(w->listCon, Qt::Key_Up);
    EXPECT_EQ(consistFilePath, path(QStringLiteral("TRAINS/CONSISTS/COAL.con")));
    w->listCon->setCurrentRow(1);
    w->hide();

    // Shown again: no new scan, everything as it was.
    writeRoute(QStringLiteral("Zed"), QStringLiteral("Name ( Late )"));
    EXPECT_EQ(frmAct::open(state, nullptr), w);
    EXPECT_EQ(w->listRoutes->count(), 2);
    EXPECT_EQ(w->listCon->currentRow(), 1);

    // Send consist to editor loads whatever consistFilePath names by then.
    consistFilePath = QStringLiteral("/set/by/the/tester.con");
    w->cmdLoad_Click();
    EXPECT_EQ(calls.last(), QStringLiteral("load /set/by/the/tester.con"));
    EXPECT_TRUE(w->isHidden());
}

TEST_F(frmActTest, MissingConsistStartsANewOneUnderItsName)
{
    plantRoutes();
    // Player.srv now names a consist with a parent-directory path; it is listed missing ahead of
    // Withdrawn.con.
    writeService(QStringLiteral("Main"), QStringLiteral("Player.srv"), QStringLiteral("..\\..\\..\\etc\\passwd"));
    struct Case {
        int row;
        bool clearAllSucceeds;
        QStringList calls;
    };
    frmAct* w = openAndChoose();
    ASSERT_EQ(items(w->listMiss), QStringList({QStringLiteral("..\\..\\..\\etc\\passwd.con"), QStringLiteral("Withdrawn.con")}));
    // Each case gives the row to double-click, the result the fixture gives for clearAll, and the
    // calls expected; the box only gets a name after a successful clearAll, and that name has no
    // .con suffix.
    const Case cases[] = {
        {1, true, {QStringLiteral("clearAll"), QStringLiteral("box Withdrawn")}},
        // A name that would lead out of the consists folder goes into the box as its last part only.
        {0, true, {QStringLiteral("clearAll"), QStringLiteral("box passwd")}},
        // The user kept the old consist (its save failed): the box keeps its name.
        {1, false, {QStringLiteral("clearAll")}},
    };
    for (const Case& c : cases) {
        calls.clear();
        // The fixture reports this value from the next clearAll call.
        clearAllSucceeds = c.clearAllSucceeds;
        w->listMiss->setCurrentRow(c.row);
        w->listMiss_DblClick();
        EXPECT_TRUE(w->isHidden());
        EXPECT_EQ(calls, c.calls) << c.row;
        w->show();
    }
}

TEST_F(frmActTest, DeleteActsOnlyOnTheSelectedLinesOwnConsistFile)
{
    plantRoutes();
    frmAct* w = openAndChoose();
    // No line selected: nothing is asked, nothing goes, the folder least of all.
    w->listCon->setCurrentRow(-1);
    w->listCon->clearSelection();
    press(w->listCon, Qt::Key_Delete);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(state.paths.consistsPath));

    // Answered No: the file stays.
    w->listCon->setCurrentRow(1);
    // The queued answer is consumed by the confirmation question, whose text names the selected
    // line's file.
    m_questions.script.queue(Answer::No);
    press(w->listCon, Qt::Key_Delete);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains(QStringLiteral("[x].con")));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("TRAINS/CONSISTS/[x].con"))));

    // Yes: the "[x].con" file goes to the trash, the neighbour stays, and the new
    // listing shows it missing.
    w->listCon->setCurrentRow(1);
    m_questions.script.queue(Answer::Yes);
    // After Yes, the listing is rebuilt: the removed consist now shows in listMiss, and COAL.con
    // is untouched.
    press(w->listCon, Qt::Key_Delete);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("TRAINS/CONSISTS/[x].con"))));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("TRAINS/CONSISTS/COAL.con"))));
    EXPECT_EQ(items(w->listCon), QStringList{QStringLiteral("[PLAYER]  Coal train  [Coal.con]")});
    EXPECT_EQ(items(w->listMiss), QStringList({QStringLiteral("[x].con"), QStringLiteral("Withdrawn.con")}));
    EXPECT_TRUE(QFileInfo::exists(state.paths.consistsPath));
}

// deletableConsistPath gives a non-empty path only for the regular file Good.CON inside the
// folder; a directory named .con, a link, another extension, a file outside the folder, the folder
// itself and an empty path all give an empty string.
TEST_F(frmActTest, DeleteGuardRefusesAnythingButAConsistFileOfTheFolder)
{
    makeFolder(QStringLiteral("TRAINS/CONSISTS/Folder.con"));
    makeFolder(QStringLiteral("elsewhere"));
    writeConsist(QStringLiteral("Good.CON"), QStringLiteral("g"));
    writeMsts(QStringLiteral("elsewhere/Outside.con"), {QStringLiteral("x")});
    writeMsts(QStringLiteral("TRAINS/CONSISTS/notes.txt"), {QStringLiteral("x")});
    // Link.con is a symbolic link to a directory outside the consists folder, checked so that a
    // link is never treated as a consist file.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), path(QStringLiteral("TRAINS/CONSISTS/Link.con"))));
    const QString folder = state.paths.consistsPath;
    struct Case {
        QString path;
        bool deletable;
    };
    const Case cases[] = {
        {path(QStringLiteral("TRAINS/CONSISTS/Good.CON")), true},
        {path(QStringLiteral("TRAINS/CONSISTS/Folder.con")), false},
        {path(QStringLiteral("TRAINS/CONSISTS/Link.con")), false},
        {path(QStringLiteral("TRAINS/CONSISTS/notes.txt")), false},
        {path(QStringLiteral("elsewhere/Outside.con")), false},
        {folder, false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        // Only the path differs between cases; the display text and name are the same for every
        // line.
        ActivityConsists::ConsistLine line{QStringLiteral("[PLAYER]  [x.con]"), QStringLiteral("x.con"), c.path};
        EXPECT_EQ(!ActivityConsists::deletableConsistPath(line, folder).isEmpty(), c.deletable) << qPrintable(c.path);
    }
}

TEST_F(frmActTest, TestConsistsHandsTheListToTheTester)
{
    plantRoutes();
    frmAct* w = openAndChoose();
    // The consist test opens frmDiag with each listed consist file once, all checked, and switches
    // testSection to con.
    w->cmdTest_Click();
    frmDiag* diag = frmDiag::existing();
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(state.testSection, QStringLiteral("con"));
    ASSERT_EQ(diag->diagList->count(), 2);
    QStringList names;
    for (int i = 0; i < diag->diagList->count(); ++i) {
        names << diag->diagList->item(i)->text();
        EXPECT_EQ(diag->diagList->item(i)->checkState(), Qt::Checked);
    }
    // Sorted before comparing, since the test does not depend on the order frmDiag lists the files
    // in.
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("COAL.con"), QStringLiteral("[x].con")}));
    EXPECT_EQ(diag->lblCount->text(), QStringLiteral("Found 2 consists"));
    EXPECT_FALSE(diag->Check1->isEnabled());
    EXPECT_FALSE(diag->Check2->isEnabled());

    // With no consist listed the button does nothing.
    delete frmDiag::existing();
    // Evening has no service lines, so its consist list is empty and cmdTest_Click must not open
    // the tester.
    w->listAct->setCurrentRow(1);
    ASSERT_EQ(w->listCon->count(), 0);
    w->cmdTest_Click();
    EXPECT_EQ(frmDiag::existing(), nullptr);
}

} // namespace
