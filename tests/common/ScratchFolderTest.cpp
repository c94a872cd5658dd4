#include "common/ScratchFolder.h"

#include "TestFiles.h"

#include <QDir>
#include <QDateTime>
#include <QThread>
#include <QTemporaryDir>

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

TEST_F(Scratch, NoPrivatePlaceMeansNoRunFolder)
{
    // The place is there but others could change it, or it is a link.
    const QString open = privateDir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString link = privateDir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(privateDir.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QFile::link(privateDir.filePath(QStringLiteral("real")), link));
    for (const QString& place : {open, link}) {
        ScopedEnvironment elsewhere("VANTOREL_SCRATCH_BASE", place);
        ScratchFolder run;
        EXPECT_TRUE(run.path().isEmpty()) << place.toStdString();
        EXPECT_TRUE(run.filePath(QStringLiteral("x.act")).isEmpty());
    }
    EXPECT_TRUE(QDir(open).isEmpty());
    EXPECT_TRUE(QDir(privateDir.filePath(QStringLiteral("real"))).isEmpty());
}

} // namespace
