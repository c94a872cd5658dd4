#include "common/ScratchFolder.h"

#include "TestFiles.h"

#include <QDir>
#include <QDateTime>
#include <QThread>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class Scratch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(programDir.isValid()); }
    QString inProgramFolder(const char* name) const { return programDir.filePath(QLatin1String(name)); }
    QTemporaryDir programDir;
};

TEST_F(Scratch, EachRunHasItsOwnFolderInsideTheProgramFolder)
{
    ScratchFolder first(programDir.path());
    ScratchFolder second(programDir.path());
    ASSERT_FALSE(first.path().isEmpty());
    ASSERT_FALSE(second.path().isEmpty());
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(QFileInfo(first.path()).absolutePath(), QFileInfo(programDir.path()).absoluteFilePath());

    // The same names in both runs.
    for (ScratchFolder* run : {&first, &second}) {
        ASSERT_TRUE(writeBytes(run->filePath(QStringLiteral("LOOSE CONSIST 1.lse")), "loose"));
        ASSERT_TRUE(writeBytes(run->filePath(QStringLiteral("LOOSE CONSIST 1.old.lse")), "old"));
        ASSERT_TRUE(writeBytes(run->filePath(QStringLiteral("route.act")), "activity"));
    }
    first.removeMatching(QStringLiteral("*.LSE"));
    EXPECT_FALSE(QFileInfo::exists(first.path() + QStringLiteral("/LOOSE CONSIST 1.lse")));
    EXPECT_FALSE(QFileInfo::exists(first.path() + QStringLiteral("/LOOSE CONSIST 1.old.lse")));
    EXPECT_TRUE(QFileInfo::exists(first.path() + QStringLiteral("/route.act")));
    EXPECT_EQ(QDir(second.path()).entryList(QDir::Files).size(), 3) << "the other run keeps its files";

    EXPECT_TRUE(first.remove(QStringLiteral("route.act")));
    EXPECT_TRUE(QFileInfo::exists(second.path() + QStringLiteral("/route.act")));

    const QString firstFolder = first.path();
    first.removeAll();
    EXPECT_FALSE(QFileInfo::exists(firstFolder)) << "an emptied run folder goes";
    EXPECT_EQ(QDir(second.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(Scratch, OnlyFilesThisRunMadeAreDeleted)
{
    // Files of the user's lying in the program folder, and one put into the run's
    // folder by someone else.
    ASSERT_TRUE(writeBytes(inProgramFolder("x.act"), "user's activity"));
    ASSERT_TRUE(writeBytes(inProgramFolder("GP38.eng"), "user's engine"));
    ASSERT_TRUE(writeBytes(inProgramFolder("LOOSE CONSIST 2.lse"), "user's"));
    QString runFolder;
    {
        ScratchFolder run(programDir.path());
        runFolder = run.path();
        ASSERT_TRUE(writeBytes(run.filePath(QStringLiteral("copy.act")), "copy"));
        ASSERT_TRUE(writeBytes(run.path() + QStringLiteral("/notours.eng"), "someone else's"));
        EXPECT_FALSE(run.remove(QStringLiteral("notours.eng")));
        EXPECT_FALSE(run.remove(QStringLiteral("x.act")));
        run.removeMatching(QStringLiteral("*.act"));
        run.removeMatching(QStringLiteral("*.eng"));
        run.removeMatching(QStringLiteral("*"));
        EXPECT_FALSE(QFileInfo::exists(run.path() + QStringLiteral("/copy.act")));
        EXPECT_TRUE(QFileInfo::exists(run.path() + QStringLiteral("/notours.eng")));
    } // the end of the run removes everything it made
    EXPECT_EQ(readBytes(inProgramFolder("x.act")), QByteArray("user's activity"));
    EXPECT_EQ(readBytes(inProgramFolder("GP38.eng")), QByteArray("user's engine"));
    EXPECT_TRUE(QFileInfo::exists(inProgramFolder("LOOSE CONSIST 2.lse")));
    EXPECT_EQ(readBytes(runFolder + QStringLiteral("/notours.eng")), QByteArray("someone else's"))
        << "a folder holding a file not ours stays";
}

TEST_F(Scratch, NamesStayInsideTheRunFolder)
{
    ScratchFolder run(programDir.path());
    for (const char* name : {"", ".", "..", "../x.act", "a/b.lse", "..\\x.act", "/etc/passwd"})
        EXPECT_TRUE(run.filePath(QString::fromLatin1(name)).isEmpty()) << name;
    EXPECT_FALSE(run.remove(QStringLiteral("../x.act")));
}

TEST_F(Scratch, UnwritableProgramFolderFallsBackToTheTemporaryFolder)
{
    ScratchFolder run(programDir.filePath(QStringLiteral("no/such/folder")));
    ASSERT_FALSE(run.path().isEmpty());
    EXPECT_TRUE(run.path().startsWith(QDir::tempPath()));
    EXPECT_FALSE(QFileInfo::exists(programDir.filePath(QStringLiteral("no"))));
}

} // namespace

TEST_F(Scratch, StartUpRemovesWhatKilledRunsLeft)
{
    const QString users = programDir.path() + QStringLiteral("/users");
    QDir().mkpath(users);
    const QString target = users + QStringLiteral("/run.act");
    ASSERT_TRUE(writeBytes(target, "activity"));
    // Beside it, names that only look like ours stay: not hidden, other lengths, a link.
    for (const char* name : {"run.act.AbC123", ".run.act.AbC12", ".run.act.bak", ".other.act.AbC123"})
        ASSERT_TRUE(writeBytes(users + QLatin1Char('/') + QLatin1String(name), "user's"));

    // A killed run: its folder with a file, and a temporary of its rewrite beside the target.
    fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ScratchFolder killed(programDir.path());
        killed.noteTemporaryBeside(target);
        const bool ok = writeBytes(killed.filePath(QStringLiteral("copy.act")), "scratch") &&
                        writeBytes(users + QStringLiteral("/.run.act.Xy9Zq1"), "half") &&
                        writeBytes(users + QStringLiteral("/.run.act.new2"), "half");
        ::_exit(ok ? 0 : 1); // no clean-up: as killed
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The cleaning run starts here: what is made from now on is never older than it.
    const QDateTime started = QDateTime::currentDateTimeUtc().addMSecs(1);
    QThread::msleep(20);
    // A living run, whose files must stay.
    ScratchFolder living(programDir.path());
    ASSERT_TRUE(writeBytes(living.filePath(QStringLiteral("mine.act")), "alive"));
    living.noteTemporaryBeside(target);
    ASSERT_TRUE(writeBytes(users + QStringLiteral("/.run.act.Live12"), "in use"));
    ASSERT_EQ(QDir(programDir.path()).entryList({QStringLiteral("Scratch-*")}, QDir::Dirs).size(), 2);

    // 2 temporaries beside the target, the dead run's file and journal, its folder.
    EXPECT_EQ(ScratchFolder::removeLeftovers(programDir.path(), started), 5);
    const QStringList left = QDir(programDir.path()).entryList({QStringLiteral("Scratch-*")}, QDir::Dirs);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(programDir.path() + QLatin1Char('/') + left.first(), living.path());
    EXPECT_TRUE(QFileInfo::exists(living.path() + QStringLiteral("/mine.act")));
    QStringList beside = QDir(users).entryList(QDir::Files | QDir::Hidden);
    beside.sort();
    EXPECT_EQ(beside, QStringList({".other.act.AbC123", ".run.act.AbC12", ".run.act.Live12", ".run.act.bak", "run.act",
                                   "run.act.AbC123"}));
    // A second start-up finds nothing more.
    EXPECT_EQ(ScratchFolder::removeLeftovers(programDir.path(), started), 0);
}
