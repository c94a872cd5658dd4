#include "common/SafeRewrite.h"

#include "ReadOnlyFolder.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kCap = 1024 * 1024;

class SafeRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("GP38"));
        target = folder + QStringLiteral("/GP38.eng");
        backup = folder + QStringLiteral("/GP38.ENG.bk");
        ASSERT_TRUE(writeBytes(target, "old engine"));
    }
    QStringList folderEntries() const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
    QString folder;
    QString target;
    QString backup;
};

TEST_F(SafeRewrite, SnapshotReadsOnlyBoundedRegularFiles)
{
    const FileSnapshot good = snapshotUserFile(target, kCap);
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.bytes, QByteArray("old engine"));
    EXPECT_EQ(good.size, 10);
    EXPECT_TRUE(good.modified.isValid());

    EXPECT_FALSE(snapshotUserFile(target, 9).ok) << "over the cap";
    EXPECT_FALSE(snapshotUserFile(folder, kCap).ok) << "a folder";
    EXPECT_FALSE(snapshotUserFile(folder + QStringLiteral("/none.eng"), kCap).ok);
    const QString fifo = folder + QStringLiteral("/pipe.eng");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const FileSnapshot pipe = snapshotUserFile(fifo, kCap); // must not block
    EXPECT_FALSE(pipe.ok);
    EXPECT_FALSE(pipe.error.isEmpty());
}

TEST_F(SafeRewrite, SameBytesWriteNothing)
{
    const FileSnapshot snapshot = snapshotUserFile(target, kCap);
    const RewriteResult result = rewriteUserFile(snapshot, "old engine", backup, BackupRule::Replace);
    EXPECT_EQ(result.outcome, RewriteOutcome::Unchanged);
    EXPECT_TRUE(result.originalIntact);
    EXPECT_FALSE(result.backupMade);
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("GP38.eng")});
}

TEST_F(SafeRewrite, ChangedWithBackupByTheRule)
{
    struct Case {
        const char* name;
        BackupRule rule;
        const char* earlierBackup; // nullptr: none lies there
        const char* backupAfter;   // nullptr: no backup file
        bool backupMade;
    };
    const Case cases[] = {
        {"no backup", BackupRule::None, nullptr, nullptr, false},
        {"first backup", BackupRule::KeepFirst, nullptr, "old engine", true},
        {"first backup kept", BackupRule::KeepFirst, "first engine", "first engine", false},
        {"backup replaced", BackupRule::Replace, "first engine", "old engine", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(target, "old engine"));
        QFile::remove(backup);
        if (c.earlierBackup) {
            ASSERT_TRUE(writeBytes(backup, c.earlierBackup));
        }
        ::chmod(QFile::encodeName(target).constData(), 0640);

        const FileSnapshot snapshot = snapshotUserFile(target, kCap);
        const RewriteResult result = rewriteUserFile(snapshot, "new engine", backup, c.rule);
        EXPECT_EQ(result.outcome, RewriteOutcome::Changed) << result.error.toStdString();
        EXPECT_FALSE(result.originalIntact);
        EXPECT_EQ(result.backupMade, c.backupMade);
        EXPECT_EQ(readBytes(target), QByteArray("new engine"));
        if (c.backupAfter) {
            EXPECT_EQ(readBytes(backup), QByteArray(c.backupAfter));
        } else {
            EXPECT_FALSE(QFileInfo::exists(backup));
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permission bits";
        for (const QString& entry : folderEntries())
            EXPECT_FALSE(entry.startsWith(u'.')) << "temporary file left: " << entry.toStdString();
    }
}

TEST_F(SafeRewrite, FileChangedAfterReadingIsRefused)
{
    struct Case {
        const char* name;
        void (*change)(const QString& path);
    };
    const Case cases[] = {
        {"other size", [](const QString& p) { writeBytes(p, "edited elsewhere"); }},
        {"same size, new time",
         [](const QString& p) {
             writeBytes(p, "OLD ENGINE");
             utimbuf times{1000000000, 1000000000};
             ::utime(QFile::encodeName(p).constData(), &times);
         }},
        {"same size and time, other bytes",
         [](const QString& p) {
             struct stat st {};
             ::stat(QFile::encodeName(p).constData(), &st);
             writeBytes(p, "OLD ENGINE");
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0);
         }},
        {"removed", [](const QString& p) { QFile::remove(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(target, "old engine"));
        QFile::remove(backup);
        const FileSnapshot snapshot = snapshotUserFile(target, kCap);
        ASSERT_TRUE(snapshot.ok);
        c.change(target);
        const QByteArray before = readBytes(target);
        const RewriteResult result = rewriteUserFile(snapshot, "new engine", backup, BackupRule::KeepFirst);
        EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
        EXPECT_TRUE(result.originalIntact);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(readBytes(target), before) << "what the other program wrote stays";
        EXPECT_FALSE(QFileInfo::exists(backup));
    }
}

TEST_F(SafeRewrite, LinksAreNeverWrittenThrough)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.eng"));
    ASSERT_TRUE(writeBytes(elsewhere, "old engine"));
    const QString link = folder + QStringLiteral("/LINKED.eng");
    ASSERT_TRUE(QFile::link(elsewhere, link));
    const FileSnapshot snapshot = snapshotUserFile(link, kCap);
    ASSERT_TRUE(snapshot.ok) << "a link may be read";
    const RewriteResult viaLink = rewriteUserFile(snapshot, "new engine");
    EXPECT_EQ(viaLink.outcome, RewriteOutcome::Failed);
    EXPECT_EQ(readBytes(elsewhere), QByteArray("old engine"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // A backup name that is a link is replaced by a file, its target left alone.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    ASSERT_TRUE(writeBytes(victim, "keep me"));
    ASSERT_TRUE(QFile::link(victim, backup));
    const RewriteResult result =
        rewriteUserFile(snapshotUserFile(target, kCap), "new engine", backup, BackupRule::Replace);
    EXPECT_EQ(result.outcome, RewriteOutcome::Changed) << result.error.toStdString();
    EXPECT_EQ(readBytes(victim), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(backup).isSymLink());
    EXPECT_EQ(readBytes(backup), QByteArray("old engine"));
}

TEST_F(SafeRewrite, ReadOnlyFolderFailsWithTheOldFileIntact)
{
    const FileSnapshot snapshot = snapshotUserFile(target, kCap);
    VANTOREL_READ_ONLY_FOLDER(readOnly, folder);
    const RewriteResult result = rewriteUserFile(snapshot, "new engine", backup, BackupRule::KeepFirst);
    EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
    EXPECT_TRUE(result.originalIntact);
    EXPECT_FALSE(result.backupMade);
    EXPECT_TRUE(result.error.contains(QDir::toNativeSeparators(folder))) << result.error.toStdString();
    EXPECT_EQ(readBytes(target), QByteArray("old engine"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("GP38.eng")});
}

TEST_F(SafeRewrite, ShortWriteLeavesTheOldFileAndNoScraps)
{
    const QByteArray big(64 * 1024, 'x');
    for (const bool withBackup : {false, true}) {
        SCOPED_TRACE(withBackup ? "backup cut short" : "new file cut short");
        const QByteArray old = withBackup ? big : QByteArray("old engine");
        ASSERT_TRUE(writeBytes(target, old));
        QFile::remove(backup);
        const FileSnapshot snapshot = snapshotUserFile(target, kCap);
        RewriteResult result;
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.ok());
            result = rewriteUserFile(snapshot, withBackup ? QByteArray("small") : big, backup,
                                     BackupRule::Replace);
        }
        EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
        EXPECT_TRUE(result.originalIntact);
        EXPECT_TRUE(result.error.contains(QStringLiteral("disk is full"))) << result.error.toStdString();
        EXPECT_EQ(readBytes(target), old);
        QStringList left{QStringLiteral("GP38.eng")};
        if (withBackup) {
            EXPECT_FALSE(QFileInfo::exists(backup));
        } else {
            // The backup was whole before the new file failed; it may stay.
            EXPECT_EQ(readBytes(backup), old);
            left.append(QStringLiteral("GP38.ENG.bk"));
        }
        EXPECT_EQ(folderEntries(), left) << "no half-written scraps";
    }
}

// A failed write removes the temporary it made, and nothing that took its place.
TEST_F(SafeRewrite, AFailureRemovesOnlyTheTemporaryItMade)
{
    const QByteArray stranger("not ours");
    QString swapped;
    setFileOperationProbe([&](const char* operation) {
        if (qstrcmp(operation, "write") != 0)
            return 0;
        for (const QString& name : folderEntries()) {
            if (name.endsWith(QStringLiteral(".vtmp"))) {
                swapped = folder + u'/' + name;
                EXPECT_TRUE(QFile::remove(swapped));
                EXPECT_TRUE(writeBytes(swapped, stranger));
            }
        }
        return ENOSPC;
    });
    const FileSnapshot snapshot = snapshotUserFile(target, kCap);
    const RewriteResult result = rewriteUserFile(snapshot, QByteArray("new engine"));
    setFileOperationProbe({});
    EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
    EXPECT_EQ(readBytes(target), QByteArray("old engine"));
    ASSERT_FALSE(swapped.isEmpty()) << "no temporary was made";
    EXPECT_EQ(readBytes(swapped), stranger);
}

TEST_F(SafeRewrite, FullDiskLeavesTheOldFile)
{
    const QString disk = dir.filePath(QStringLiteral("disk"));
    SmallDisk small(disk, 64 * 1024);
    if (!small.active())
        GTEST_SKIP() << "no tiny file system here: " << small.whyNot().toStdString();
    const QString onDisk = disk + QStringLiteral("/GP38.eng");
    const QByteArray old(40 * 1024, 'o');
    ASSERT_TRUE(writeBytes(onDisk, old));
    const FileSnapshot snapshot = snapshotUserFile(onDisk, kCap);
    const RewriteResult result = rewriteUserFile(snapshot, QByteArray(40 * 1024, 'n'));
    EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
    EXPECT_TRUE(result.originalIntact);
    EXPECT_EQ(readBytes(onDisk), old);
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("GP38.eng")});
}

TEST_F(SafeRewrite, RestorePutsTheScratchCopyInPlace)
{
    const QString scratch = dir.filePath(QStringLiteral("scratch.eng"));
    ASSERT_TRUE(writeBytes(scratch, "edited copy"));

    const FileSnapshot snapshot = snapshotUserFile(target, kCap);
    RewriteResult result = restoreUserFile(scratch, target, snapshot);
    EXPECT_EQ(result.outcome, RewriteOutcome::Changed) << result.error.toStdString();
    EXPECT_EQ(readBytes(target), QByteArray("edited copy"));
    EXPECT_EQ(readBytes(scratch), QByteArray("edited copy")) << "the source is copied, not moved";

    result = restoreUserFile(scratch, target, snapshotUserFile(target, kCap));
    EXPECT_EQ(result.outcome, RewriteOutcome::Unchanged);

    // The target changed since its snapshot: refused.
    const FileSnapshot stale = snapshotUserFile(target, kCap);
    ASSERT_TRUE(writeBytes(target, "changed meanwhile"));
    result = restoreUserFile(scratch, target, stale);
    EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
    EXPECT_EQ(readBytes(target), QByteArray("changed meanwhile"));

    // Without a snapshot no check, but still never through a link.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    ASSERT_TRUE(writeBytes(victim, "keep me"));
    const QString link = folder + QStringLiteral("/LINK.eng");
    ASSERT_TRUE(QFile::link(victim, link));
    result = restoreUserFile(scratch, link);
    EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
    EXPECT_EQ(readBytes(victim), QByteArray("keep me"));

    result = restoreUserFile(dir.filePath(QStringLiteral("missing.eng")), target);
    EXPECT_EQ(result.outcome, RewriteOutcome::Failed);
    EXPECT_EQ(readBytes(target), QByteArray("changed meanwhile"));
}

} // namespace
