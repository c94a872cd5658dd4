/*
 * Tests the atomic writers (writeFileAtomically, appendFileAtomically, replaceFileAtomically and
 * replaceFileWith) together with rewriteUserFile and restoreUserFile on a real filesystem. The
 * tests check that a target ends up either wholly new or with its old bytes, and that no *.vtmp
 * temporary stays. They also check that a symbolic link is replaced rather than written through,
 * and that new and replaced files and folders take modes, owners, groups and access ACLs from
 * their folder or from the file they replace. Failures come from a file-size limit, a folder
 * without write access, and setFileOperationProbe, a hook given each file operation's name whose
 * nonzero return makes that step fail. The owner tests run only as the super-user and check an
 * ordinary user's writes in a child process.
 */
#include "common/AtomicFile.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"
#include "common/Settings.h"

#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "ReadOnlyFolder.h"
#include "ScopedEnvironment.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <functional>
#include <ostream>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

namespace {

class AtomicWrite : public ::testing::Test {
protected:
    // Each test starts from Reports/report.txt holding "old content\r\n" in a fresh temporary
    // folder, so a failed write can be told from a successful one by its bytes.
    void SetUp() override
    {
        target = dir.filePath(QStringLiteral("Reports/report.txt"));
        ASSERT_TRUE(writeBytes(target, "old content\r\n"));
    }
    QStringList folderEntries() const
    {
        // Hidden entries are listed too, so a leftover temporary is counted whatever its name.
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
    // Appending keeps the earlier bytes and adds to them; on a missing file it makes the file.
    EXPECT_TRUE(appendFileAtomically(target, " more"));
    EXPECT_EQ(readBytes(target), QByteArray("new more"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    EXPECT_TRUE(appendFileAtomically(fresh, "first"));
    EXPECT_EQ(readBytes(fresh), QByteArray("first"));
    // fresh.txt lies in the temporary folder's root, so Reports must still hold report.txt alone,
    // with no temporary beside it.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("report.txt")});
}

TEST_F(AtomicWrite, FailureMidWriteLeavesTheOldFile)
{
    // While limit lives, writes past 4096 bytes fail, so a 64 KiB write breaks off partway; the
    // test stops if the limit could not be set.
    FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.ok());
    const WriteResult result = writeFileAtomically(target, QByteArray(64 * 1024, 'x'));
    EXPECT_FALSE(result.ok);
    // A failed write carries a non-empty error text.
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(readBytes(target), QByteArray("old content\r\n"));
    EXPECT_FALSE(appendFileAtomically(target, QByteArray(64 * 1024, 'y')));
    EXPECT_EQ(readBytes(target), QByteArray("old content\r\n"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("report.txt")}); // no scraps
}

TEST_F(AtomicWrite, SettingsFailureMidWriteLeavesTheOldFile)
{
    const QString path = dir.filePath(QStringLiteral("settings.bin"));
    // Settings go through the same kind of write. A 1000-byte limit makes the changed record's
    // write fail, and the old record must stay byte for byte.
    SettingsRecord old;
    old.setText(Setting::mstsPath, QStringLiteral("/old/msts"));
    ASSERT_TRUE(writeSettings(old, path));
    SettingsRecord changed = old;
    changed.setText(Setting::mstsPath, QStringLiteral("/new/msts"));
    {
        // The limit is scoped to the braces, so the check of the old bytes below runs without it.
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
    // A folder at the target path is neither replaced nor emptied.
    EXPECT_FALSE(writeFileAtomically(folder, "data"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(readBytes(folder + QStringLiteral("/inside.txt")), QByteArray("keep"));
}

TEST_F(AtomicWrite, MissingFolderIsRefused)
{
    // The writer does not make a missing parent folder.
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("none/x.txt")), "data"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
}

TEST_F(AtomicWrite, ReadOnlyFolderLeavesTheOldFile)
{
    const QString folder = QFileInfo(target).absolutePath();
    WriteResult result;
    // withoutWriteAccess returns false when it cannot run the write with the folder closed, and
    // the test then ends without checks.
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
    // Both writers are tried, each on a fresh link to a file outside Reports that must keep
    // "keep".
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "append" : "write");
        ASSERT_TRUE(writeBytes(victim, "keep"));
        QFile::remove(target);
        ASSERT_TRUE(QFile::link(victim, target));
        // Append starts from the bytes reached through the link, so the target ends as a plain
        // file holding "keepmore", while the linked file is untouched.
        const WriteResult result = append ? appendFileAtomically(target, "more") : writeFileAtomically(target, "new");
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(readBytes(victim), QByteArray("keep"));
        EXPECT_FALSE(QFileInfo(target).isSymLink());
        EXPECT_EQ(readBytes(target), append ? QByteArray("keepmore") : QByteArray("new"));
        // Reports then holds report.txt alone, with no temporary.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("report.txt")});
    }
}

} // namespace

// ---- Who owns what the writer makes ----

namespace {

// A group id used only for the shared-folder case below.
constexpr gid_t kAnotherGroup = 4343;

// An entry's owner, group and mode, compared as a whole by the defaulted ==.
struct Owner {
    uid_t uid = 0;
    gid_t gid = 0;
    unsigned mode = 0; // permission bits, set-group bit included
    bool operator==(const Owner&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Owner& o)
{
    // Prints the mode in octal, so a failed comparison reads like 644, then switches the stream
    // back to decimal.
    return out << o.uid << ':' << o.gid << " mode " << std::oct << o.mode << std::dec;
}

Owner ownerOf(const QString& path)
{
    // lstat reports a link itself rather than what it points at. A failed lookup gives -1 ids and
    // mode 0, which no expected Owner in these tests has.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {uid_t(-1), gid_t(-1), 0};
    // Keeps the permission bits with the set-user, set-group and sticky bits, and drops the file
    // type.
    return {st.st_uid, st.st_gid, unsigned(st.st_mode & 07777)};
}

bool setOwner(const QString& path, const Owner& o)
{
    const QByteArray name = QFile::encodeName(path);
    // lchown changes a link itself rather than its target; the mode is set only when the ownership
    // change succeeded.
    return ::lchown(name.constData(), o.uid, o.gid) == 0 && ::chmod(name.constData(), mode_t(o.mode)) == 0;
}

// The process's umask for a scope.
class ScopedUmask {
public:
    // umask sets the new mask and returns the old one, which the destructor puts back.
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }

private:
    mode_t m_old;
};

// The temporaries of the writer left in a folder.
QStringList temporariesIn(const QString& folder)
{
    // The writer's temporaries end in .vtmp; hidden and system entries are included so none is
    // missed.
    return QDir(folder).entryList({QStringLiteral("*.vtmp")}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// Whoever writes: a new file or folder is no more open than the folder it lies in, and
// a file written over another keeps that one's mode.
TEST(AtomicWriteModes, NewEntriesAreNoMoreOpenThanTheirFolder)
{
    struct Case {
        mode_t umask;
        unsigned folderMode;
        unsigned newFile;
        unsigned newFolder;
    };
    // A new file is 0666 & ~umask & folder mode, and a new folder 0777 & ~umask & folder mode,
    // with the set-group bit kept. For umask 002 in a 0711 folder the file is 0664 & 0711 = 0600;
    // for umask 077 in a 0777 folder the file is 0600 and the folder 0700.
    const Case cases[] = {
        {022, 0755, 0644, 0755},
        {002, 0775, 0664, 0775},
        {002, 0755, 0644, 0755}, // the group may not write into the folder: nor into the file
        {022, 0750, 0640, 0750},
        {002, 0711, 0600, 0711}, // others may pass, not read
        {077, 0777, 0600, 0700},
        {000, 0700, 0600, 0700},
        {002, 02775, 0664, 02775}, // a folder inherits the set-group bit
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        // Modes print in octal.
        SCOPED_TRACE(QStringLiteral("umask %1, folder %2").arg(c.umask, 0, 8).arg(c.folderMode, 0, 8).toStdString());
        const QString folder = dir.filePath(QString::number(++n));
        ASSERT_TRUE(QDir().mkdir(folder));
        // The folder's mode is set with chmod before the umask changes, so it is exact whatever
        // the mask.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(c.folderMode)), 0);
        const ScopedUmask mask(c.umask);
        const QString file = folder + QStringLiteral("/new.con");
        ASSERT_TRUE(writeFileAtomically(file, "new"));
        EXPECT_EQ(ownerOf(file).mode, c.newFile);
        EXPECT_EQ(readBytes(file), QByteArray("new"));
        // makeFolderLikeItsParent returns 0 or an errno value; a second call on the same path
        // gives EEXIST.
        ASSERT_EQ(makeFolderLikeItsParent(folder + QStringLiteral("/CABVIEW")), 0);
        EXPECT_EQ(ownerOf(folder + QStringLiteral("/CABVIEW")).mode, c.newFolder);
        EXPECT_EQ(makeFolderLikeItsParent(folder + QStringLiteral("/CABVIEW")), EEXIST);

        // A link is replaced by a new file; a file keeps its mode, or takes the one asked.
        const QString link = folder + QStringLiteral("/linked.con");
        // The link points at a name that does not exist. Writing replaces the link with a new file
        // of the new-file mode.
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), link));
        ASSERT_TRUE(writeFileAtomically(link, "new"));
        EXPECT_EQ(ownerOf(link).mode, c.newFile);
        // A file given 0604 keeps that mode when written over, though the folder rule would give
        // another. replaceFileAtomically instead sets the mode it is given.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0604), 0);
        ASSERT_TRUE(appendFileAtomically(file, " more"));
        EXPECT_EQ(ownerOf(file).mode, 0604u);
        ASSERT_TRUE(replaceFileAtomically(file, "settings", 0600));
        EXPECT_EQ(ownerOf(file).mode, 0600u);
        // No temporary stays after any of these writes.
        EXPECT_TRUE(temporariesIn(folder).isEmpty());
    }
}

// Who may use a file is its access ACL as much as its mode: a file replaced keeps the
// ACL it had (or its lack of one, where the folder's default ACL would give the new file
// one), and a backup gets the ACL of the file it keeps. The mode alone would give the
// owning group what the mask allows and take from the named users what they had.
TEST(AtomicWriteModes, AFileReplacedKeepsItsAccessAclAndItsBackupSharesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Skipped, with the reason, where the folder gives no access ACLs.
    if (const QString why = whyNoAccessAcls(dir.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Reads the raw access ACL attribute. A missing attribute or a failed read gives an empty
    // array, which marks a file without an ACL.
    const auto aclOf = [](const QString& path) {
        QByteArray bytes(1024, '\0');
        const ssize_t got = ::getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", bytes.data(),
                                       size_t(bytes.size()));
        bytes.resize(got < 0 ? 0 : qsizetype(got));
        return bytes;
    };
    // Owner rw, one named user rw, owning group r, mask rw, others r.
    AccessAcl shared;
    shared.owner = 6;
    shared.users = {{kAnotherUser, 6}};
    shared.owningGroup = 4;
    shared.mask = 6;
    shared.others = 4;

    const QString file = dir.filePath(QStringLiteral("unit.eng"));
    ASSERT_TRUE(writeBytes(file, "old"));
    ASSERT_EQ(setAccessAcl(file, shared), 0);
    ASSERT_TRUE(writeFileAtomically(file, "new"));
    EXPECT_EQ(readBytes(file), QByteArray("new"));
    EXPECT_EQ(aclOf(file), shared.bytes());
    // With an ACL, the mode's group bits show the mask, 6, not the owning group's 4.
    EXPECT_EQ(ownerOf(file).mode, 0664u); // the mask, as before

    // The rewrite replaces any backup at file.bk, which then holds the bytes the file had before,
    // "new". The file and the backup both carry the file's ACL.
    const FileSnapshot snapshot = snapshotUserFile(file, 1024);
    const QString backup = file + QStringLiteral(".bk");
    const RewriteResult rewritten = rewriteUserFile(snapshot, "newer", backup, BackupRule::Replace);
    ASSERT_EQ(rewritten.outcome, RewriteOutcome::Changed) << rewritten.error.toStdString();
    EXPECT_EQ(aclOf(file), shared.bytes());
    EXPECT_EQ(aclOf(backup), shared.bytes());
    EXPECT_EQ(readBytes(backup), QByteArray("new"));

    // A folder whose default ACL names another user: a file of its own without an ACL
    // stays without one, as its backup does.
    const QString folder = dir.filePath(QStringLiteral("TRAINSET"));
    // Entries made in this folder inherit the shared ACL as their access ACL, through its default
    // ACL.
    ASSERT_TRUE(QDir().mkdir(folder));
    const QByteArray inherited = shared.bytes();
    ASSERT_EQ(::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_default", inherited.constData(),
                         size_t(inherited.size()), 0),
              0);
    const QString plain = folder + QStringLiteral("/plain.wag");
    ASSERT_TRUE(writeBytes(plain, "old"));
    ::removexattr(QFile::encodeName(plain).constData(), "system.posix_acl_access");
    // The file's inherited ACL is stripped, so it is a file of its own without an ACL, with mode
    // 0640.
    ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0640), 0);
    // Nor does the user the folder's ACL names get to open a new file on its way in: at
    // no step does the mask let that ACL through.
    QStringList open;
    // At each file operation, any other file in the folder with an ACL and nonzero group bits is
    // noted. With an ACL the group bits are the mask, so nonzero ones would let the named user's
    // entry through.
    setFileOperationProbe([&](const char* operation) {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
            const QString made = folder + u'/' + name;
            if (name != QStringLiteral("plain.wag") && name != QStringLiteral("plain.wag.bk")
                && !aclOf(made).isEmpty() && (ownerOf(made).mode & 070) != 0)
                open << QString::fromLatin1(operation);
        }
        // Returning 0 lets every step go ahead.
        return 0;
    });
    const RewriteResult plainRewrite =
        rewriteUserFile(snapshotUserFile(plain, 1024), "new", plain + QStringLiteral(".bk"), BackupRule::Replace);
    setFileOperationProbe({});
    ASSERT_EQ(plainRewrite.outcome, RewriteOutcome::Changed) << plainRewrite.error.toStdString();
    EXPECT_TRUE(open.isEmpty()) << open.join(u',').toStdString();
    // The rewritten file and its backup both stay without an ACL, with mode 0640.
    EXPECT_TRUE(aclOf(plain).isEmpty());
    EXPECT_TRUE(aclOf(plain + QStringLiteral(".bk")).isEmpty());
    EXPECT_EQ(ownerOf(plain).mode, 0640u);
    EXPECT_EQ(ownerOf(plain + QStringLiteral(".bk")).mode, 0640u);
}

// The super-user (as "sudo -E" runs the program with a user's home) writing in a
// user's installation: every file and folder it makes or replaces stays the user's.
TEST(AtomicWriteOwners, TheSuperUserLeavesTheUsersFilesTheirs)
{
    // Giving files to another user needs the super-user, so the test is skipped otherwise.
    if (!runningAsRoot())
        GTEST_SKIP() << "giving files to another user needs the super-user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A fixed umask of 022 makes the expected new-file mode 0644.
    const ScopedUmask mask(022);
    const Owner folderOwner{kAnotherUser, gid_t(kAnotherUser), 0755};
    // Existing targets belong to a different user from the folder's, so keeping the file's owner
    // can be told from taking the folder's.
    const Owner filesOwner{kNobody, gid_t(kNobody), 0640}; // another owner than the folder's
    const Owner newFile{kAnotherUser, gid_t(kAnotherUser), 0644};
    struct Case {
        const char* what;
        bool existing;                                 // the target is a file of filesOwner first
        std::function<bool(const QString&)> write;     // writes the target
        Owner expected;
    };
    // New files take the folder's owner and group with mode 0644, or 0600 where asked. Files
    // written over, appended to, rewritten or restored over keep filesOwner and 0640.
    const std::vector<Case> cases = {
        {"a new file", false, [](const QString& p) { return writeFileAtomically(p, "new").ok; }, newFile},
        {"over a file", true, [](const QString& p) { return writeFileAtomically(p, "new").ok; }, filesOwner},
        {"appended", true, [](const QString& p) { return appendFileAtomically(p, "more").ok; }, filesOwner},
        {"a new settings file", false, [](const QString& p) { return replaceFileAtomically(p, "s", 0600).ok; },
         {kAnotherUser, gid_t(kAnotherUser), 0600}},
        {"a rewrite", true,
         [](const QString& p) {
             return rewriteUserFile(snapshotUserFile(p, 1 << 20), "rewritten").outcome == RewriteOutcome::Changed;
         },
         filesOwner},
        {"a restore over a file", true,
         [](const QString& p) {
             return writeBytes(p + QStringLiteral(".copy"), "copy")
                 && restoreUserFile(p + QStringLiteral(".copy"), p, snapshotUserFile(p, 1 << 20)).outcome
                 == RewriteOutcome::Changed;
         },
         filesOwner},
        {"a restore of a missing file", false,
         [](const QString& p) {
             return writeBytes(p + QStringLiteral(".copy"), "copy")
                 && restoreUserFile(p + QStringLiteral(".copy"), p).outcome == RewriteOutcome::Changed;
         },
         newFile},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QString::number(++n));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_TRUE(setOwner(folder, folderOwner));
        const QString target = folder + QStringLiteral("/GP38.eng");
        if (c.existing) {
            ASSERT_TRUE(writeBytes(target, "old"));
            ASSERT_TRUE(setOwner(target, filesOwner));
        }
        // Each write runs as the super-user in a fresh folder owned by the other user.
        ASSERT_TRUE(c.write(target));
        EXPECT_EQ(ownerOf(target), c.expected);
        // The folder's own owner and mode are left as they were.
        EXPECT_EQ(ownerOf(folder), folderOwner);
        EXPECT_TRUE(temporariesIn(folder).isEmpty());
    }

    // A backup takes the owner and mode of the file it keeps, whoever owned the name.
    const QString folder = dir.filePath(QStringLiteral("backup"));
    // The old .bak is made by the super-user. After the rewrite it holds the old bytes with
    // run.act's owner and mode.
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(setOwner(folder, folderOwner));
    const QString act = folder + QStringLiteral("/run.act");
    ASSERT_TRUE(writeBytes(act, "old") && writeBytes(act + QStringLiteral(".bak"), "root's old backup"));
    ASSERT_TRUE(setOwner(act, filesOwner));
    const RewriteResult result =
        rewriteUserFile(snapshotUserFile(act, 1 << 20), "new", act + QStringLiteral(".bak"), BackupRule::Replace);
    ASSERT_EQ(result.outcome, RewriteOutcome::Changed) << result.error.toStdString();
    EXPECT_EQ(ownerOf(act), filesOwner);
    EXPECT_EQ(ownerOf(act + QStringLiteral(".bak")), filesOwner);
    EXPECT_EQ(readBytes(act + QStringLiteral(".bak")), QByteArray("old"));

    // Folders: the parent's owner and group; under a set-group folder its group and bit.
    struct FolderCase {
        const char* what;
        Owner parent;
        Owner expected;
    };
    // Under 02775 with umask 022, a new folder is 0777 & ~022 & 02775 = 0755 plus the set-group
    // bit, giving 02755 in the parent's group.
    const FolderCase folders[] = {
        {"a user's folder", folderOwner, folderOwner},
        {"a shared folder", {kAnotherUser, kAnotherGroup, 02775}, {kAnotherUser, kAnotherGroup, 02755}},
        {"a closed folder", {kAnotherUser, gid_t(kAnotherUser), 0700}, {kAnotherUser, gid_t(kAnotherUser), 0700}},
    };
    for (const FolderCase& c : folders) {
        SCOPED_TRACE(c.what);
        const QString parent = dir.filePath(QString::number(++n));
        ASSERT_TRUE(QDir().mkdir(parent));
        ASSERT_TRUE(setOwner(parent, c.parent));
        ASSERT_EQ(makeFolderLikeItsParent(parent + QStringLiteral("/CABVIEW")), 0);
        EXPECT_EQ(ownerOf(parent + QStringLiteral("/CABVIEW")), c.expected);
        ASSERT_TRUE(writeFileAtomically(parent + QStringLiteral("/CABVIEW/dash9.cvf"), "cvf"));
        // A file inside the new folder is 0600 under a 0700 parent and 0644 otherwise, with the
        // new folder's owner and group.
        EXPECT_EQ(ownerOf(parent + QStringLiteral("/CABVIEW/dash9.cvf")),
                  (Owner{c.expected.uid, c.expected.gid, c.parent.mode == 0700 ? 0600u : 0644u}));
    }
}

// An ordinary user cannot give a file away and need not: a file of another user's that
// it may replace becomes its own, and the write goes through.
TEST(AtomicWriteOwners, AnOrdinaryUserWritesAsItself)
{
    // The temporary folder is one other users can reach, which is checked below, since the writes
    // run as another user.
    TemporaryDirOthersReach dir(QStringLiteral("atomic-owners"));
    if (!runningAsRoot())
        GTEST_SKIP() << "becoming an ordinary user needs the super-user";
    if (const QString why = dir.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString folder = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Mode 0777 lets the ordinary user make and replace files in a folder it does not own.
    ASSERT_TRUE(setOwner(folder, {kAnotherUser, gid_t(kAnotherUser), 0777}));
    const QString theirs = folder + QStringLiteral("/theirs.con");
    ASSERT_TRUE(writeBytes(theirs, "theirs"));
    ASSERT_TRUE(setOwner(theirs, {kAnotherUser, gid_t(kAnotherUser), 0666}));
    QString whyNot;
    // checkedAsUser runs the lambda as kNobody and returns its text, empty when every check
    // passed. When it could not run the lambda it returns nothing and puts the reason in whyNot.
    const std::optional<QString> said = checkedAsUser(kNobody, [&]() -> QString {
        ::umask(022);
        // The umask set just above gives a new file 0644.
        const QString mine = folder + QStringLiteral("/mine.con");
        if (const WriteResult r = writeFileAtomically(mine, "mine"); !r)
            return QStringLiteral("new file: ") + r.error;
        if (ownerOf(mine) != Owner{kNobody, gid_t(kNobody), 0644})
            return QStringLiteral("new file not the user's own, 0644");
        // theirs belongs to another user with 0666. The ordinary user cannot give it back, so the
        // replacement is its own and keeps 0666.
        if (const WriteResult r = writeFileAtomically(theirs, "replaced"); !r)
            return QStringLiteral("replacing: ") + r.error;
        if (ownerOf(theirs) != Owner{kNobody, gid_t(kNobody), 0666} || readBytes(theirs) != "replaced")
            return QStringLiteral("the replaced file is not the user's, with its mode");
        // An empty text means success.
        return temporariesIn(folder).isEmpty() ? QString() : QStringLiteral("temporaries left");
    }, &whyNot);
    if (!said)
        GTEST_SKIP() << whyNot.toStdString();
    EXPECT_EQ(said->toStdString(), "");
}

// A file that stands for another (one it replaces, or one whose group it is told to
// take) gets that one's group where the user is in it; where not, the group it has
// instead gets no more than others, so that no other group reads what only the first
// one could (an ACL's owning group entry likewise).
TEST(AtomicWriteOwners, AFileThatCannotHaveItsGroupGivesItsOwnNoMoreThanOthers)
{
    TemporaryDirOthersReach dir(QStringLiteral("atomic-groups"));
    if (!runningAsRoot())
        GTEST_SKIP() << "becoming an ordinary user in a group of the test's needs the super-user";
    if (const QString why = dir.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Two group ids used only by the test; the child gets the first as its one supplementary
    // group.
    constexpr gid_t kUsersGroup = 4243;  // the user is in it
    constexpr gid_t kOthersGroup = 4244; // the user is not
    const QString folder = dir.filePath(QStringLiteral("user"));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_TRUE(setOwner(folder, {kNobody, gid_t(kNobody), 0755}));
    struct Case {
        const char* name;
        unsigned mode;
        gid_t group;
        Owner after;
    };
    // A group the user is in is kept, with the mode. Otherwise the file takes the user's own
    // group, and its group bits drop to the others' bits: 0640 becomes 0600, and 0664 becomes
    // 0644.
    const std::vector<Case> replaced = {
        {"mine.txt", 0640, kUsersGroup, {kNobody, kUsersGroup, 0640}},
        {"closed.txt", 0640, kOthersGroup, {kNobody, gid_t(kNobody), 0600}},
        {"open.txt", 0664, kOthersGroup, {kNobody, gid_t(kNobody), 0644}},
    };
    for (const Case& c : replaced) {
        ASSERT_TRUE(writeBytes(folder + u'/' + QLatin1String(c.name), "old"));
        ASSERT_TRUE(setOwner(folder + u'/' + QLatin1String(c.name), {kNobody, c.group, c.mode}));
    }
    // The ACL case runs only where access ACLs are supported.
    const bool acls = whyNoAccessAcls(folder).isEmpty();
    // After the write, the owning group entry 4 is expected to drop to others' 0, with the rest
    // unchanged, and the mode to show mask 4 as 0640.
    AccessAcl shared;
    shared.owner = 6;
    shared.owningGroup = 4;
    shared.users = {{kAnotherUser, 4}};
    shared.mask = 4;
    shared.others = 0;
    const QString withAcl = folder + QStringLiteral("/acl.txt");
    if (acls) {
        ASSERT_TRUE(writeBytes(withAcl, "old"));
        ASSERT_TRUE(setOwner(withAcl, {kNobody, kOthersGroup, 0640}));
        ASSERT_EQ(setAccessAcl(withAcl, shared), 0);
    }
    QString whyNot;
    const std::optional<QString> said = checkedInChild(
        [&]() -> QString {
            // setgroups and setgid come before setuid, since once the user id is dropped the
            // groups can no longer be changed.
            const gid_t groups[] = {kUsersGroup};
            if (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                return QStringLiteral("the child could not become the user");
            ::umask(022);
            QStringList wrong;
            for (const Case& c : replaced) {
                const QString path = folder + u'/' + QLatin1String(c.name);
                if (const WriteResult r = writeFileAtomically(path, "new"); !r)
                    return r.error;
                if (ownerOf(path) != c.after)
                    wrong << QStringLiteral("%1 is %2:%3 %4").arg(path).arg(ownerOf(path).uid).arg(ownerOf(path).gid)
                                 .arg(ownerOf(path).mode, 0, 8);
            }
            // replaceFileWith with a group asked for. kUsersGroup is given as asked, with 0640.
            // kOthersGroup cannot be given, so the file takes the user's group and 0600, as
            // closed.txt does.
            for (const auto& [group, after] : {std::pair{kUsersGroup, Owner{kNobody, kUsersGroup, 0640}},
                                               std::pair{kOthersGroup, Owner{kNobody, gid_t(kNobody), 0600}}}) {
                const QString path = folder + QStringLiteral("/new-%1.txt").arg(group);
                AtomicWriteRules rules;
                rules.group = group;
                rules.mode = 0640;
                if (const WriteResult r = replaceFileWith(path, "new", rules); !r)
                    return r.error;
                if (ownerOf(path) != after)
                    wrong << QStringLiteral("%1 is %2:%3 %4").arg(path).arg(ownerOf(path).uid).arg(ownerOf(path).gid)
                                 .arg(ownerOf(path).mode, 0, 8);
            }
            if (acls) {
                if (const WriteResult r = writeFileAtomically(withAcl, "new"); !r)
                    return r.error;
                AccessAcl expected = shared;
                // The owning group entry loses what others do not have, so 4 becomes 0.
                expected.owningGroup = 0;
                if (accessAclOf(withAcl) != expected.bytes() || ownerOf(withAcl) != Owner{kNobody, gid_t(kNobody), 0640})
                    wrong << withAcl + QStringLiteral(" has ") + QString::fromLatin1(accessAclOf(withAcl).toHex());
            }
            // Problems are joined by newlines, and an empty text means all matched.
            return wrong.join(u'\n');
        },
        &whyNot);
    if (!said)
        GTEST_SKIP() << whyNot.toStdString();
    EXPECT_EQ(said->toStdString(), "");
}

// A failure or a kill after any file operation of a write by the super-user into a
// user's folder: the old file is whole, a temporary left by a kill is the user's and
// private from the start, and none stays once the next run has started.
TEST(AtomicWriteOwners, AFailureOrAKillAfterEveryStepLeavesTheUsersFileWhole)
{
    // Giving files to another user needs the super-user.
    if (!runningAsRoot())
        GTEST_SKIP() << "giving files to another user needs the super-user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("scratch"));
    ASSERT_TRUE(QDir().mkpath(base));
    // A private scratch base with mode 0700, which the environment variable below points the
    // program at.
    ASSERT_EQ(::chmod(QFile::encodeName(base).constData(), 0700), 0);
    const ScopedEnvironment privatePlace("VANTOREL_SCRATCH_BASE", base);
    // Inside an installation: the only place whose temporaries a start-up removes.
    const QString folder = dir.filePath(QStringLiteral("MSTS/TRAINS/TRAINSET/GP38"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const Owner user{kAnotherUser, gid_t(kAnotherUser), 0755};
    // The folder and the old file belong to the other user, as in an installation of theirs.
    ASSERT_TRUE(setOwner(folder, user));
    const QString existing = folder + QStringLiteral("/GP38.eng");
    // A name that does not exist yet, used for the new-file pass.
    const QString fresh = folder + QStringLiteral("/GP38.ENG.bk");

    // Two passes: one replacing GP38.eng, one making GP38.ENG.bk, which does not exist before the
    // write.
    for (const bool replacing : {true, false}) {
        const QString target = replacing ? existing : fresh;
        // Before each run, makes the old file afresh with its owner and 0640 and removes the new
        // file.
        const auto reset = [&] {
            QFile::remove(fresh);
            ASSERT_TRUE(writeBytes(existing, "old"));
            ASSERT_TRUE(setOwner(existing, {kAnotherUser, gid_t(kAnotherUser), 0640}));
        };
        QStringList operations;
        ASSERT_NO_FATAL_FAILURE(reset());
        // A first, unhindered write records the operations it performs, in order; each step below
        // is one index in this list.
        setFileOperationProbe([&operations](const char* operation) { return operations << operation, 0; });
        ASSERT_TRUE(writeFileAtomically(target, "new"));
        setFileOperationProbe({});
        ASSERT_TRUE(operations.contains(QStringLiteral("create")) && operations.contains(QStringLiteral("mode")))
            << operations.join(u',').toStdString();
        // Failing at the rename's index or later still leaves a completed write, because the
        // probe's failure comes only once that step's operation has run.
        const qsizetype renamedAt = operations.indexOf(QStringLiteral("rename"));
        // A replaced file keeps 0640, and a new one takes 0644.
        const Owner expected{kAnotherUser, gid_t(kAnotherUser), replacing ? 0640u : 0644u};
        for (qsizetype step = 0; step < operations.size(); ++step) {
            SCOPED_TRACE((replacing ? "replacing, after " : "new file, after ") + operations[step].toStdString());
            // The disk is full right there.
            ASSERT_NO_FATAL_FAILURE(reset());
            qsizetype count = 0;
            // The probe fails with ENOSPC at exactly the chosen index and lets every other step
            // through.
            setFileOperationProbe([&](const char*) { return count++ == step ? ENOSPC : 0; });
            const WriteResult written = writeFileAtomically(target, "new");
            setFileOperationProbe({});
            EXPECT_EQ(written.ok, step >= renamedAt);
            if (written.ok) {
                EXPECT_EQ(readBytes(target), QByteArray("new"));
                EXPECT_EQ(ownerOf(target), expected);
            } else {
                // ENOSPC is reported as a full disk.
                EXPECT_TRUE(written.diskFull);
                // Only in the replacing pass does the target exist beforehand, and it must keep
                // its old bytes and owner.
                EXPECT_EQ(QFileInfo::exists(target), replacing);
                EXPECT_EQ(readBytes(existing), QByteArray("old"));
                EXPECT_EQ(ownerOf(existing), (Owner{kAnotherUser, gid_t(kAnotherUser), 0640}));
            }
            EXPECT_TRUE(temporariesIn(folder).isEmpty()) << temporariesIn(folder).join(u',').toStdString();

            // The run is killed right there.
            ASSERT_NO_FATAL_FAILURE(reset());
            // Buffered output is flushed before fork, so the child does not write it a second
            // time.
            fflush(nullptr);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                qsizetype at = 0;
                // The child ends with status 0 right after the chosen operation, leaving things as
                // a kill would. _exit skips destructors, so the child's copy of the QTemporaryDir
                // does not remove the folder. Exit status 1 means the step was never reached.
                setFileOperationProbe([&](const char*) {
                    if (at++ == step)
                        ::_exit(0);
                    return 0;
                });
                writeFileAtomically(target, "new");
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // Status 0 shows the child stopped at the chosen step.
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed";
            // What the killed run left is the user's from its first step on: a temporary
            // too, readable by its owner alone until it has its mode.
            for (const QString& name : temporariesIn(folder)) {
                const Owner left = ownerOf(folder + u'/' + name);
                EXPECT_EQ(left.uid, kAnotherUser) << name.toStdString();
                EXPECT_EQ(left.gid, gid_t(kAnotherUser)) << name.toStdString();
                EXPECT_TRUE(left.mode == 0600 || left.mode == expected.mode) << left;
            }
            const QByteArray left = readBytes(target);
            // Before the rename the target is as it was. From the rename on, it holds the new
            // bytes with the expected owner and mode.
            if (step < renamedAt) {
                EXPECT_EQ(QFileInfo::exists(target), replacing);
                if (replacing) {
                    EXPECT_EQ(left, QByteArray("old"));
                    EXPECT_EQ(ownerOf(target), expected);
                }
            } else {
                EXPECT_EQ(left, QByteArray("new"));
                EXPECT_EQ(ownerOf(target), expected);
            }
            // Runs the start-up cleanup with a time two seconds ahead, so the temporaries just
            // left count as older than that time.
            ScratchFolder::removeLeftovers(base, QDateTime::currentDateTimeUtc().addSecs(2));
            EXPECT_TRUE(temporariesIn(folder).isEmpty()) << temporariesIn(folder).join(u',').toStdString();
        }
    }
}

// Put in without replacing anything: a file there before the write, or one put there
// between the caller's look and the rename, stays with its bytes, and nothing of the
// write is left behind.
TEST_F(AtomicWrite, ANewFileNeverReplacesOnePutThereMeanwhile)
{
    // noReplace refuses to put the file over one already there and reports that case as inTheWay.
    AtomicWriteRules rules;
    rules.noReplace = true;
    const WriteResult there = replaceFileWith(target, "new", rules);
    EXPECT_FALSE(there);
    EXPECT_TRUE(there.inTheWay);
    EXPECT_EQ(readBytes(target), QByteArray("old content\r\n"));

    const QString fresh = QFileInfo(target).absolutePath() + QStringLiteral("/fresh.txt");
    // When the writer creates its temporary, another file is put at the target name, so the rename
    // finds it in the way.
    setFileOperationProbe([&](const char* operation) {
        if (QLatin1String(operation) == QLatin1String("create") && !QFileInfo::exists(fresh))
            EXPECT_TRUE(writeBytes(fresh, "put there meanwhile"));
        return 0;
    });
    const WriteResult meanwhile = replaceFileWith(fresh, "new", rules);
    setFileOperationProbe({});
    EXPECT_FALSE(meanwhile);
    EXPECT_TRUE(meanwhile.inTheWay);
    EXPECT_EQ(readBytes(fresh), QByteArray("put there meanwhile"));
    // Neither the temporary nor the new bytes stay: only fresh.txt with its own bytes, and
    // report.txt.
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("fresh.txt"), QStringLiteral("report.txt")}));

    ASSERT_TRUE(QFile::remove(fresh));
    // With the name free again, the same rules write the file.
    EXPECT_TRUE(replaceFileWith(fresh, "new", rules));
    EXPECT_EQ(readBytes(fresh), QByteArray("new"));
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("fresh.txt"), QStringLiteral("report.txt")}));
}
