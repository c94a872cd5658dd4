#include "common/ScratchFolder.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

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
