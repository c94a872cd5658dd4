#include "common/ScratchFolder.h"

#include "common/ProgramFolder.h"

#include "TestFiles.h"

#include <QDir>
#include <QDateTime>
#include <QThread>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

class Scratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(privateDir.isValid());
    }
    QString inProgramFolder(const char* name) const { return programDir.filePath(QLatin1String(name)); }
    QTemporaryDir programDir;
    QTemporaryDir privateDir;
    // Never the user's own runtime or cache folder.
    ScopedEnvironment base{"VANTOREL_SCRATCH_BASE", privateDir.filePath(QStringLiteral("base"))};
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

TEST_F(Scratch, AFolderOthersCouldWriteToFallsBackToThePrivatePlace)
{
    const QString shared = programDir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    for (const QString& where : {programDir.filePath(QStringLiteral("no/such/folder")), shared, QString()}) {
        ScratchFolder run(where);
        ASSERT_FALSE(run.path().isEmpty()) << where.toStdString();
        EXPECT_EQ(QFileInfo(run.path()).absolutePath(), privateDir.filePath(QStringLiteral("base")));
        EXPECT_EQ(QFileInfo(run.path()).permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(programDir.filePath(QStringLiteral("no"))));
    EXPECT_TRUE(QDir(shared).isEmpty());
}

TEST_F(Scratch, WithoutAPrivatePlaceARunHasAFolderOfItsOwnInTheTemporaryFolder)
{
    // The place is there but others could change it, or it is a link.
    const QString open = privateDir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString link = privateDir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(privateDir.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QFile::link(privateDir.filePath(QStringLiteral("real")), link));
    // A temporary folder like /tmp, where the sticky bit keeps others from renaming
    // or removing what is ours; and one without it, which is passed over for /tmp.
    const QString sticky = privateDir.filePath(QStringLiteral("tmp"));
    const QString unprotected = privateDir.filePath(QStringLiteral("tmp-open"));
    for (const auto& [folder, mode] : {std::pair{sticky, 01777}, std::pair{unprotected, 0777}}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
    }
    struct Case {
        QString place;
        QString temporary;
        QString expected; // the folder the run's folder is made in
    };
    const Case cases[] = {{open, sticky, sticky}, {link, sticky, sticky}, {open, unprotected, QStringLiteral("/tmp")}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.place + u' ' + c.temporary).toStdString());
        ScopedEnvironment elsewhere("VANTOREL_SCRATCH_BASE", c.place);
        ScopedEnvironment temporary("TMPDIR", c.temporary);
        const mode_t oldMask = ::umask(002);
        ScratchFolder run;
        const QString folder = run.path();
        ::umask(oldMask);
        ASSERT_FALSE(folder.isEmpty()) << run.whyNoFolder().toStdString();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), c.expected);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_TRUE(run.write(QStringLiteral("x.act"), "activity"));
        EXPECT_EQ(readBytes(run.filePath(QStringLiteral("x.act"))), QByteArray("activity"));
        // The start-up clean-up searches neither the refused place nor the temporary folder.
        EXPECT_EQ(ScratchFolder::removeLeftovers(), 0);
        EXPECT_EQ(ScratchFolder::removeLeftovers(c.temporary), 0);
        EXPECT_TRUE(QFileInfo::exists(folder));
        run.removeAll();
        EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder lives only as long as its run";
    }
    EXPECT_TRUE(QDir(open).isEmpty());
    EXPECT_TRUE(QDir(privateDir.filePath(QStringLiteral("real"))).isEmpty());
    EXPECT_TRUE(QDir(sticky).isEmpty());
}

// Folders the program makes for itself are the user's alone, whatever the umask;
// folders that were there keep their permissions.
TEST_F(Scratch, FoldersTheProgramMakesAreTheUsersAlone)
{
    const QString existing = privateDir.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkpath(existing));
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0755), 0);
    const QString deep = existing + QStringLiteral("/a/b/c");
    for (const mode_t mask : {mode_t(002), mode_t(0), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        QDir(existing + QStringLiteral("/a")).removeRecursively();
        const mode_t oldMask = ::umask(mask);
        const bool made = makeOwnFolder(deep);
        ::umask(oldMask);
        ASSERT_TRUE(made);
        for (const QString& folder : {existing + QStringLiteral("/a"), existing + QStringLiteral("/a/b"), deep}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
    // The per-user place and its run folders, under umask 002.
    const mode_t oldMask = ::umask(002);
    ScratchFolder run;
    const QString folder = run.path();
    ::umask(oldMask);
    for (const QString& made : {privateDir.filePath(QStringLiteral("base")), folder}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0) << made.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made.toStdString();
    }
}

} // namespace
