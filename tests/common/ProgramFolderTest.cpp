#include "common/ProgramFolder.h"

#include "common/OwnHome.h"

#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "ReadOnlyFolder.h"
#include "ScopedEnvironment.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("VANTOREL_HOME");
        m_hadHome = qEnvironmentVariableIsSet("VANTOREL_HOME");
    }
    void TearDown() override
    {
        if (m_hadHome)
            qputenv("VANTOREL_HOME", m_oldHome);
        else
            qunsetenv("VANTOREL_HOME");
    }
    QTemporaryDir dir;

private:
    QByteArray m_oldHome;
    bool m_hadHome = false;
};
} // namespace

TEST_F(ProgramFolder, RulesInOrder)
{
    const QString home = dir.filePath(QStringLiteral("home/made"));
    const QString exe = dir.filePath(QStringLiteral("bin"));
    const QString data = dir.filePath(QStringLiteral("data/Vantorel"));
    ASSERT_TRUE(QDir().mkpath(exe));

    EXPECT_EQ(programFolderFor(home, exe, data), home);
    EXPECT_TRUE(QFileInfo(home).isDir()) << "the named folder is made when missing";
    EXPECT_EQ(programFolderFor(QString(), exe, data), exe);
    EXPECT_EQ(programFolderFor(QStringLiteral("  "), exe, data), exe);
    EXPECT_EQ(programFolderFor(QString(), dir.filePath(QStringLiteral("gone")), data), data);
    EXPECT_EQ(programFolderFor(QString(), QString(), data), data);
    EXPECT_TRUE(QFileInfo(data).isDir());
}

TEST_F(ProgramFolder, ReadOnlyExecutableFolderFallsBackToAppData)
{
    const QString exe = dir.filePath(QStringLiteral("bin"));
    const QString data = dir.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(exe));
    VANTOREL_READ_ONLY_FOLDER(readOnly, exe);
    EXPECT_EQ(programFolderFor(QString(), exe, data), data);
}

TEST_F(ProgramFolder, EnvironmentVariableWinsAndReportsLieInside)
{
    qputenv("VANTOREL_HOME", dir.path().toLocal8Bit());
    EXPECT_EQ(programFolder(), QDir::cleanPath(dir.path()));
    EXPECT_EQ(reportsFolder(), QDir::cleanPath(dir.path()) + QStringLiteral("/Reports"));
    EXPECT_TRUE(ensureReportsFolder());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Reports"))).isDir());
}

TEST_F(ProgramFolder, WithoutTheVariableTheExecutableFolderWhenWritable)
{
    qunsetenv("VANTOREL_HOME");
    int argc = 1;
    char name[] = "common_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!QFileInfo(exeDir).isWritable())
        GTEST_SKIP() << "the test program lies in a read-only folder";
    EXPECT_EQ(programFolder(), QDir::cleanPath(exeDir));
    EXPECT_NE(programFolder(), QDir::currentPath() + QStringLiteral("/nothing"));
}

// Started with another user's home (as "sudo -E" does) and no folder of the program's
// own to write to, the data folder is the running user's own, and the other home stays
// as it was.
TEST_F(ProgramFolder, AnotherUsersHomeIsNeverTheDataFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files can be given to another user only by the super-user";
    const QString other = dir.filePath(QStringLiteral("alice"));
    const QString own = dir.filePath(QStringLiteral("root"));
    ASSERT_TRUE(QDir().mkpath(other + QStringLiteral("/.local")));
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(giveTree(other, kAnotherUser));
    const auto before = snapshotOf(other);

    qunsetenv("VANTOREL_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    const bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(other));
    qunsetenv("XDG_DATA_HOME");
    OwnHome::setPasswordHomeForTesting(own);

    const QString folder = programFolder();
    const bool reports = ensureReportsFolder();

    OwnHome::setPasswordHomeForTesting(std::nullopt);
    qputenv("HOME", oldHome);
    if (hadData)
        qputenv("XDG_DATA_HOME", oldData);

    EXPECT_EQ(QFileInfo(folder).path().toStdString(), (own + QStringLiteral("/.local/share")).toStdString());
    EXPECT_TRUE(reports);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Reports")).isDir());
    EXPECT_EQ(changesBetween(before, snapshotOf(other)), QString());
}

// A program's folder, and a folder the data folder would be made in, whose access ACL
// lets another user write (who reaches them) are passed over as if a mode opened them to others: the
// reports and files go to the private fallback place, and nothing is made in either.
// Where the ACL's mask keeps that user from writing, they are used as usual.
TEST_F(ProgramFolder, AFolderAnAclLetsAnotherUserWriteIsPassedOver)
{
    // In a folder other users reach: what none of them reaches is no one else's to change.
    const TemporaryDirOthersReach reached;
    ASSERT_TRUE(reached.isValid());
    if (const QString why = reached.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (const QString why = whyNoAccessAcls(reached.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const bool othersWrite : {true, false}) {
        SCOPED_TRACE(othersWrite ? "another user may write" : "the mask keeps another user from writing");
        const QString tag = othersWrite ? QStringLiteral("open") : QStringLiteral("masked");
        const QString exe = reached.filePath(QStringLiteral("bin-") + tag);
        const QString dataParent = reached.filePath(QStringLiteral("data-") + tag);
        const QString data = dataParent + QStringLiteral("/Vantorel");
        const QString scratch = reached.filePath(QStringLiteral("scratch-") + tag);
        for (const QString& folder : {exe, dataParent}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
            ASSERT_EQ(setAccessAcl(folder, {7, 5, 5, {{kAnotherUser, 7}}, {}, othersWrite ? 7 : 5}), 0);
        }
        const auto exeBefore = snapshotOf(exe);
        const auto dataBefore = snapshotOf(dataParent);
        const ScopedEnvironment place("VANTOREL_SCRATCH_BASE", scratch);
        if (othersWrite) {
            EXPECT_EQ(programFolderFor(QString(), exe, data).toStdString(), (scratch + QStringLiteral("/Vantorel")).toStdString());
            EXPECT_EQ(changesBetween(exeBefore, snapshotOf(exe)).toStdString(), "");
            EXPECT_EQ(changesBetween(dataBefore, snapshotOf(dataParent)).toStdString(), "");
        } else {
            EXPECT_EQ(programFolderFor(QString(), exe, data).toStdString(), exe.toStdString());
            EXPECT_EQ(programFolderFor(QString(), QString(), data).toStdString(), data.toStdString());
            EXPECT_TRUE(QFileInfo(data).isDir());
        }
    }
}

TEST(ProgramTitle, DefaultsToTheFullEdition)
{
    EXPECT_EQ(programTitle(), QStringLiteral("Vantorel"));
    setProgramTitle(QStringLiteral("Vantorel Light"));
    EXPECT_EQ(programTitle(), QStringLiteral("Vantorel Light"));
    setProgramTitle(QStringLiteral("Vantorel"));
}

namespace {

struct ProgramPlaceCase {
    const char* name;
    bool folderOfAnother; // the program's folder itself is another user's
    bool aboveOfAnother;  // a folder it lies in is another user's
    bool othersMayWrite;  // anyone may write the program's folder
    bool own;             // so it is this run's program folder
};

const ProgramPlaceCase kProgramPlaceCases[] = {
    {"the user's own build", false, false, false, true},
    {"the user's own build that anyone may write", false, false, true, false},
    {"another user's build", true, true, true, false},
    {"a folder of the user's own inside another user's", false, true, false, false},
};

} // namespace

// A program folder that is another user's, or lies in another user's folder (a build in
// that user's home, started with "sudo -E"), is not this run's own even where it can be
// written: the running user's data folder is used, and nothing is made in it. Tried by
// the super-user and by an ordinary user; the folders lie where that user can reach them.
TEST(ProgramFolderOwner, AProgramFolderOfAnotherUserIsNotThisRunsOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files can be given to another user only by the super-user";
    QTemporaryDir dir(QStringLiteral("/tmp/vantorel-program-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    for (const uid_t runner : {uid_t(0), kNobody}) {
        for (const ProgramPlaceCase& c : kProgramPlaceCases) {
            SCOPED_TRACE(std::string(runner == 0 ? "super-user, " : "ordinary user, ") + c.name);
            const QString tag = QStringLiteral("%1-%2").arg(runner).arg(&c - kProgramPlaceCases);
            const QString above = dir.filePath(QStringLiteral("above-") + tag);
            const QString exe = above + QStringLiteral("/build/apps");
            const QString data = dir.filePath(QStringLiteral("data-") + tag + QStringLiteral("/Vantorel"));
            ASSERT_TRUE(QDir().mkpath(exe));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(data).path()));
            ASSERT_TRUE(giveTree(above, c.aboveOfAnother ? kAnotherUser : runner));
            ASSERT_EQ(::chown(QFile::encodeName(exe).constData(), c.folderOfAnother ? kAnotherUser : runner, 0), 0);
            // The runner may write it in every case.
            ASSERT_EQ(::chmod(QFile::encodeName(exe).constData(), c.othersMayWrite ? 0777 : 0755), 0);
            ASSERT_TRUE(giveTree(QFileInfo(data).path(), runner));
            const auto before = snapshotOf(exe);
            const auto pick = [&] {
                const QString folder = programFolderFor(QString(), exe, data);
                return folder == (c.own ? exe : data) ? QString() : QStringLiteral("chose ") + folder;
            };
            QString whyNot;
            const std::optional<QString> failure = runner == 0 ? std::optional<QString>(pick()) : checkedAsUser(runner, pick, &whyNot);
            if (!failure)
                GTEST_SKIP() << whyNot.toStdString();
            EXPECT_EQ(failure->toStdString(), "");
            EXPECT_EQ(changesBetween(before, snapshotOf(exe)).toStdString(), "");
        }
    }
}
