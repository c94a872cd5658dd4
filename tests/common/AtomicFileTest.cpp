#include "common/AtomicFile.h"
#include "common/Settings.h"

#include "ReadOnlyFolder.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        target = dir.filePath(QStringLiteral("Reports/report.txt"));
        ASSERT_TRUE(writeBytes(target, "old content\r\n"));
    }
    QStringList folderEntries() const
    {
        return QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    }
    QTemporaryDir dir;
    QString target;
};

} // namespace

TEST_F(AtomicWrite, ReplacesTheWholeFile)
{
    EXPECT_TRUE(writeFileAtomically(target, "new"));
    EXPECT_EQ(readBytes(target), QByteArray("new"));
    EXPECT_TRUE(appendFileAtomically(target, " more"));
    EXPECT_EQ(readBytes(target), QByteArray("new more"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    EXPECT_TRUE(appendFileAtomically(fresh, "first"));
    EXPECT_EQ(readBytes(fresh), QByteArray("first"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("report.txt")});
}

TEST_F(AtomicWrite, FailureMidWriteLeavesTheOldFile)
{
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    const WriteResult result = writeFileAtomically(target, QByteArray(64 * 1024, 'x'));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(readBytes(target), QByteArray("old content\r\n"));
    EXPECT_FALSE(appendFileAtomically(target, QByteArray(64 * 1024, 'y')));
    EXPECT_EQ(readBytes(target), QByteArray("old content\r\n"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("report.txt")}); // no scraps
}

TEST_F(AtomicWrite, SettingsFailureMidWriteLeavesTheOldFile)
{
    const QString path = dir.filePath(QStringLiteral("settings.bin"));
    SettingsRecord old;
    old.setText(Setting::mstsPath, QStringLiteral("/old/msts"));
    ASSERT_TRUE(writeSettings(old, path));
    SettingsRecord changed = old;
    changed.setText(Setting::mstsPath, QStringLiteral("/new/msts"));
    {
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(writeSettings(changed, path));
    }
    EXPECT_EQ(readBytes(path), old.bytes());
}

TEST_F(AtomicWrite, PathThatIsAFolderIsRefused)
{
    const QString folder = dir.filePath(QStringLiteral("Reports/sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeBytes(folder + QStringLiteral("/inside.txt"), "keep"));
    EXPECT_FALSE(writeFileAtomically(folder, "data"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(readBytes(folder + QStringLiteral("/inside.txt")), QByteArray("keep"));
}

TEST_F(AtomicWrite, MissingFolderIsRefused)
{
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("none/x.txt")), "data"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
}

TEST_F(AtomicWrite, ReadOnlyFolderLeavesTheOldFile)
{
    const QString folder = QFileInfo(target).absolutePath();
    WriteResult result;
    if (!withoutWriteAccess(folder, [&] { result = writeFileAtomically(target, "new"); }))
        return;
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(readBytes(target), QByteArray("old content\r\n"));
}

namespace {

TEST_F(AtomicWrite, ALinkIsReplacedNeverWrittenThrough)
{
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString folder = QFileInfo(target).absolutePath();
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "write");
        ASSERT_TRUE(writeBytes(victim, "keep"));
        QFile::remove(target);
        ASSERT_TRUE(QFile::link(victim, target));
        const WriteResult result = append ? appendFileAtomically(target, "more") : writeFileAtomically(target, "new");
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(readBytes(victim), QByteArray("keep"));
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        EXPECT_EQ(readBytes(target), append ? QByteArray("keepmore") : QByteArray("new"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.txt")});
    }
}

} // namespace
