/*
 * Runs frmAct's loose-consist test (cmdTestLoose_Click) on a route whose activities name wagons
 * that are not installed. The tests check what the run leaves: the report files in
 * reportsFolder(), the messages asked with their icons, the wait box logged through the fixture's
 * hooks, and the frmErrTyp and frmDiag windows it may open. Each test plants route R, opens the
 * window on it, then chooses one activity or all of them before clicking.
 */
#include "ActWindowFixture.h"

#include "tester/frmDiag.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

class LooseTestWindowTest : public ActWindowFixture {
public:
    // Route R: two activities of one name ("Twin") and a third; each names one wagon.
    void plant()
    {
        writeRoute(QStringLiteral("R"), QStringLiteral("Name ( R )"));
        makeFolder(QStringLiteral("ROUTES/R/SERVICES"));
        writeActivity(QStringLiteral("R"), QStringLiteral("a.act"), QStringLiteral("Twin"), {QStringLiteral("\t\tWagonData ( gone1 F )")});
        writeActivity(QStringLiteral("R"), QStringLiteral("b.act"), QStringLiteral("Twin"), {QStringLiteral("\t\tWagonData ( gone2 F )")});
        writeActivity(QStringLiteral("R"), QStringLiteral("c.act"), QStringLiteral("Clean"), {});
    }
    // Row 0 of the route list is expected to be R; after choosing it listAct holds R's activities
    // with no row current, as the first test checks.
    frmAct* openOnRoute()
    {
        frmAct* w = frmAct::open(state, nullptr);
        w->listRoutes->setCurrentRow(0);
        return w;
    }
    static bool reportExists(const char* name) { return QFileInfo::exists(reportsFolder() + u'/' + QLatin1String(name)); }
    // An absent or unreadable report reads as empty, so a count in it gives 0 instead of failing.
    static QByteArray report(const char* name)
    {
        QFile file(reportsFolder() + u'/' + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(LooseTestWindowTest, NothingSelectedDoesNothingAtAll)
{
    plant();
    // An old report made before the click must still exist after it: with no activity chosen the
    // run does not even clear old reports.
    ASSERT_TRUE(QFile(reportsFolder() + QStringLiteral("/ActMissing.txt")).open(QIODevice::WriteOnly));
    frmAct* w = openOnRoute();
    ASSERT_EQ(w->listAct->currentRow(), -1);
    w->cmdTestLoose_Click();
    EXPECT_TRUE(reportExists("ActMissing.txt"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(LooseTestWindowTest, CleanRunSaysSoAndLeavesNoReports)
{
    plant();
    for (const char* old : {"ActMissing.txt", "ActSyntax.txt", "ActErrList.txt"})
        ASSERT_TRUE(QFile(reportsFolder() + u'/' + QLatin1String(old)).open(QIODevice::WriteOnly));
    frmAct* w = openOnRoute();
    w->listAct->setCurrentRow(2); // "Clean"
    calls.clear();
    w->cmdTestLoose_Click();
    EXPECT_EQ(calls, QStringList({QStringLiteral("wait Please wait. Checking files..."), QStringLiteral("closeWait")}));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("No errors found.")});
    EXPECT_EQ(asked().last().icon, MessageIcon::Information);
    for (const char* old : {"ActMissing.txt", "ActSyntax.txt", "ActErrList.txt"})
        EXPECT_FALSE(reportExists(old)) << old;
    EXPECT_EQ(state.testSection, QStringLiteral("act"));
}

TEST_F(LooseTestWindowTest, AllActivitiesTestsEachLineThroughItsOwnFile)
{
    plant();
    frmAct* w = openOnRoute();
    // Check1 runs the test over every activity; a.act and b.act share the name "Twin", so a run
    // that went by name could test one file twice and the other never.
    w->Check1->click(); // selects the first activity
    ASSERT_EQ(w->listAct->currentRow(), 0);
    w->cmdTestLoose_Click();
    const QByteArray missing = report("ActMissing.txt");
    // Both activities named "Twin" are tested, each once.
    EXPECT_EQ(missing.count("(ACTIVITY a.act)"), 1);
    EXPECT_EQ(missing.count("(ACTIVITY b.act)"), 1);
    EXPECT_TRUE(w->cmdShowErr->isEnabled());
    EXPECT_NE(frmErrTyp::existing(), nullptr);
    ASSERT_NE(frmDiag::existing(), nullptr);
    EXPECT_EQ(frmDiag::existing()->Label9[1]->text(), QStringLiteral("2"));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(LooseTestWindowTest, WithoutAnEditorTheReportsAreNotOffered)
{
    plant();
    // With no editor set the report is still written, as the last check shows, but the error list
    // window is not opened and cmdShowErr stays disabled.
    state.paths.editorPath.clear();
    frmAct* w = openOnRoute();
    w->listAct->setCurrentRow(1);
    w->cmdTestLoose_Click();
    EXPECT_EQ(messages().last(), QStringLiteral("It isn't possible to show the error list.\nPlease select \"Options\" from "
                                                "the menu and select a text editor program."));
    EXPECT_EQ(asked().last().icon, MessageIcon::Exclamation);
    EXPECT_FALSE(w->cmdShowErr->isEnabled());
    EXPECT_EQ(frmErrTyp::existing(), nullptr);
    EXPECT_TRUE(report("ActMissing.txt").contains("(ACTIVITY b.act)"));
}

TEST_F(LooseTestWindowTest, VanishedActivityEndsTheRunNamingTheFile)
{
    plant();
    frmAct* w = openOnRoute();
    w->listAct->setCurrentRow(0);
    // a.act is removed after the list was filled, so the window still lists it; the cache is
    // cleared again, as in SetUp.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("ROUTES/R/ACTIVITIES/a.act"))));
    MstsPath::clearCache();
    calls.clear();
    w->cmdTestLoose_Click();
    EXPECT_EQ(messages().last(), QStringLiteral("The file a.act does not exist or cannot be read from!"));
    // The wait box is closed even when the run ends early.
    EXPECT_EQ(calls.last(), QStringLiteral("closeWait"));
    EXPECT_EQ(frmErrTyp::existing(), nullptr);
}

TEST_F(LooseTestWindowTest, UnwritableReportIsToldOnce)
{
    plant();
    frmAct* w = openOnRoute();
    w->Check1->click();
    // A folder where the report should be: every append fails.
    ASSERT_TRUE(QDir().mkpath(reportsFolder() + QStringLiteral("/ActMissing.txt")));
    // The run's own deletion passes over it; the folder stays and cannot be appended to.
    w->cmdTestLoose_Click();
    // Both a.act and b.act miss a wagon, so the report is appended to more than once, yet the
    // failure must be told only once for the run.
    int told = 0;
    for (const QString& text : messages())
        told += text.contains(QStringLiteral("could not be written")) ? 1 : 0;
    EXPECT_EQ(told, 1);
    // Removed so the folder does not stay where the report belongs.
    QDir(reportsFolder() + QStringLiteral("/ActMissing.txt")).removeRecursively();
}

} // namespace
