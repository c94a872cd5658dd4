/*
 * Tests for recycleFile and moveToTrash: an item is asked about (unless the caller says it already
 * asked), moved into Trash/files below the data folder with a .trashinfo record in Trash/info, and
 * reported as Recycled, Refused, Missing or Failed. Each fixture points XDG_DATA_HOME, HOME, the
 * current folder and OwnHome's password home at temporary folders and restores them in TearDown,
 * so the user's real trash is never touched. The super-user cases hand folders, links and homes to
 * another user and rerun checks as an ordinary user through checkedAsUser. They check that the
 * trash never lands in, or changes, a folder another user owns or may write. One case forks a
 * process that keeps turning a symlink while a hundred items are deleted.
 */
#include "common/Questions.h"
#include "common/Recycle.h"

#include "common/OwnHome.h"

#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "ReadOnlyFolder.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <new>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The trash lives in a temporary data folder, so nothing reaches the user's own.
class Recycle : public ::testing::Test {
protected:
    // Every recycle call in this fixture finds XDG_DATA_HOME set to dataHome, so its trash is
    // Trash below that temporary folder.
    void SetUp() override
    {
        // Saved for TearDown, which treats an empty saved value as unset.
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        // Dash9 holds one file at its top and one in a subfolder, so tests can see a folder arrive
        // whole. The asserted writes show that writeBytes makes the missing CabView folder itself.
        item = work.filePath(QStringLiteral("Dash9"));
        ASSERT_TRUE(writeBytes(item + QStringLiteral("/dash9.eng"), "engine"));
        ASSERT_TRUE(writeBytes(item + QStringLiteral("/CabView/dash9.cvf"), "cab"));
    }
    void TearDown() override
    {
        if (m_oldDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }
    // Where recycleFile should have put an item named `name` in the fixture's trash. The name may
    // include a subpath for something inside a trashed folder, e.g. "Dash9/dash9.eng".
    QString trashed(const QString& name) const
    {
        return dataHome.filePath(QStringLiteral("Trash/files/") + name);
    }

    // Built before SetUp runs; QTemporaryDir removes each folder and its contents when the fixture
    // is destroyed.
    QTemporaryDir dataHome;
    QTemporaryDir work;
    QString item;
    // Records each question recycleFile puts to the user in answers.script.asked and answers from
    // what the test queued.
    ScopedScriptedQuestions answers;

private:
    QByteArray m_oldDataHome;
};

} // namespace

// With asking left on, exactly one Yes/No question with a question icon is asked, and its text
// contains the path. The single queued Yes lets the move go ahead, and unscripted staying 0 shows
// no question went beyond the queue.
TEST_F(Recycle, FileGoesToTheTrashAfterYes)
{
    const QString file = item + QStringLiteral("/dash9.eng");
    answers.script.queue(Answer::Yes);
    EXPECT_EQ(recycleFile(file), RecycleResult::Recycled);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(readBytes(trashed(QStringLiteral("dash9.eng"))), QByteArray("engine"));
    ASSERT_EQ(answers.script.asked.size(), 1);
    const Message& asked = answers.script.asked.first();
    EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    EXPECT_EQ(asked.icon, MessageIcon::Question);
    EXPECT_TRUE(asked.text.contains(file));
    EXPECT_EQ(answers.script.unscripted, 0);
}

// A No leaves both the file and the trash as they were and reports Refused, not Failed.
TEST_F(Recycle, NoLeavesTheFileInPlace)
{
    const QString file = item + QStringLiteral("/dash9.eng");
    answers.script.queue(Answer::No);
    EXPECT_EQ(recycleFile(file), RecycleResult::Refused);
    EXPECT_EQ(readBytes(file), QByteArray("engine"));
    EXPECT_FALSE(QFileInfo::exists(trashed(QStringLiteral("dash9.eng"))));
}

// A folder is moved as one entry, keeping its inner layout, so its files appear below
// Trash/files/Dash9.
TEST_F(Recycle, FolderGoesWhole)
{
    answers.script.queue(Answer::Yes);
    EXPECT_EQ(recycleFile(item), RecycleResult::Recycled);
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(readBytes(trashed(QStringLiteral("Dash9/dash9.eng"))), QByteArray("engine"));
    EXPECT_EQ(readBytes(trashed(QStringLiteral("Dash9/CabView/dash9.cvf"))), QByteArray("cab"));
}

// A path that does not exist, and an empty path, give Missing before any question is asked.
TEST_F(Recycle, MissingPathChangesNothingAndAsksNothing)
{
    EXPECT_EQ(recycleFile(work.filePath(QStringLiteral("nothing.con"))), RecycleResult::Missing);
    EXPECT_EQ(recycleFile(QString()), RecycleResult::Missing);
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(item + QStringLiteral("/dash9.eng")));
}

// Passing false skips the question. No answer is queued here, so any question would show up in
// asked.
TEST_F(Recycle, CallerThatAskedAlreadySkipsTheQuestion)
{
    const QString file = item + QStringLiteral("/CabView/dash9.cvf");
    EXPECT_EQ(recycleFile(file, false), RecycleResult::Recycled);
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("dash9.cvf"))));
}

// The second file has the same name as the first one already in the trash. Two files in
// Trash/files show the second got a name of its own rather than replacing the first; which name it
// got is not checked.
TEST_F(Recycle, SameNameTwiceKeepsBoth)
{
    const QString file = item + QStringLiteral("/dash9.eng");
    EXPECT_EQ(recycleFile(file, false), RecycleResult::Recycled);
    ASSERT_TRUE(writeBytes(file, "second"));
    EXPECT_EQ(recycleFile(file, false), RecycleResult::Recycled);
    const QStringList inTrash = QDir(dataHome.filePath(QStringLiteral("Trash/files"))).entryList(QDir::Files);
    EXPECT_EQ(inTrash.size(), 2);
}

namespace {

// The trash as a fresh user has it: no XDG_DATA_HOME and nothing below HOME yet,
// started from some other folder.
class FreshUserTrash : public ::testing::Test {
protected:
    // Moves the current folder to startedIn so that a path wrongly taken as relative would leave
    // something there, which leftInStartFolder reports.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && work.isValid() && startedIn.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        m_oldCurrent = QDir::currentPath();
        qputenv("HOME", home.path().toLocal8Bit());
        qunsetenv("XDG_DATA_HOME");
        QDir::setCurrent(startedIn.path());
        item = work.filePath(QStringLiteral("Dash9"));
        ASSERT_TRUE(writeBytes(item + QStringLiteral("/dash9.eng"), "engine"));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_oldCurrent);
        qputenv("HOME", m_oldHome);
        if (m_oldDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }
    // Lists every entry, hidden ones included, left in the folder the test started in. Any entry
    // means something was made relative to the current folder.
    QStringList leftInStartFolder() const
    {
        return QDir(startedIn.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir home;
    QTemporaryDir work;
    QTemporaryDir startedIn;
    QString item;
    ScopedScriptedQuestions answers;

private:
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
    QString m_oldCurrent;
};

// The first pass runs with XDG_DATA_HOME unset, the second with a relative value. Both must use
// HOME/.local/share/Trash, write a record whose Path line ends in Dash9, leave no read bits for
// group or others on Trash, and ask nothing.
TEST_F(FreshUserTrash, TheTrashIsMadeWhereTheDesktopLooks)
{
    for (const char* dataHome : {"", "relative/data"}) {
        SCOPED_TRACE(dataHome);
        // The empty string is false here, so the first pass leaves the variable unset.
        if (*dataHome)
            qputenv("XDG_DATA_HOME", dataHome); // not absolute: ignored, as the rules say
        // Rewritten each pass because the previous pass moved the item away.
        ASSERT_TRUE(writeBytes(item + QStringLiteral("/dash9.eng"), "engine"));
        const QString trash = home.filePath(QStringLiteral(".local/share/Trash"));
        EXPECT_EQ(recycleFile(item, false), RecycleResult::Recycled);
        EXPECT_FALSE(QFileInfo::exists(item));
        EXPECT_EQ(readBytes(trash + QStringLiteral("/files/Dash9/dash9.eng")), QByteArray("engine"));
        const QByteArray record = readBytes(trash + QStringLiteral("/info/Dash9.trashinfo"));
        EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=")) << record.toStdString();
        EXPECT_TRUE(record.contains("Dash9\nDeletionDate=")) << record.toStdString();
        EXPECT_EQ(QFileInfo(trash).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        EXPECT_TRUE(leftInStartFolder().isEmpty()) << leftInStartFolder().join(u' ').toStdString();
        EXPECT_TRUE(answers.script.asked.isEmpty());
        // Removing the trash lets the second pass find no trash and the name Dash9 free again.
        QDir(trash).removeRecursively();
    }
}

// An item on a second file system goes to .Trash-<uid> at that disk's top, not across to the home
// trash. Its record's second line gives the path relative to the disk's top, here "Path=GP38".
TEST_F(FreshUserTrash, AnotherDiskUsesItsOwnTrashOrNone)
{
    const QString disk = work.filePath(QStringLiteral("disk"));
    SmallDisk other(disk, 1024 * 1024);
    if (!other.active())
        GTEST_SKIP() << "no second file system here: " << other.whyNot().toStdString();
    const QString onDisk = disk + QStringLiteral("/GP38");
    ASSERT_TRUE(writeBytes(onDisk + QStringLiteral("/gp38.eng"), "engine"));
    EXPECT_EQ(recycleFile(onDisk, false), RecycleResult::Recycled);
    const QString own = disk + QStringLiteral("/.Trash-") + QString::number(::getuid());
    EXPECT_EQ(readBytes(own + QStringLiteral("/files/GP38/gp38.eng")), QByteArray("engine"));
    EXPECT_EQ(readBytes(own + QStringLiteral("/info/GP38.trashinfo")).split('\n').value(1), QByteArray("Path=GP38"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral(".local/share/Trash/files/GP38"))));

    // A disk where no trash can be made: the item stays and the user is told.
    QDir(own).removeRecursively();
    const QString kept = disk + QStringLiteral("/Kept.con");
    ASSERT_TRUE(writeBytes(kept, "consist"));
    // Starts as Recycled so that, if the callback never ran, the Failed check below cannot pass by
    // accident.
    RecycleResult result = RecycleResult::Recycled;
    // withoutWriteAccess returns false when it cannot take the disk's write access away, and the
    // test then ends without checking.
    if (!withoutWriteAccess(disk, [&] { result = recycleFile(kept, false); }))
        return;
    // With .Trash-<uid> removed and the disk unwritable, no trash can be made: the item stays,
    // Failed is reported and one message tells the user.
    EXPECT_EQ(result, RecycleResult::Failed);
    EXPECT_EQ(readBytes(kept), QByteArray("consist"));
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(answers.script.asked[0].text.contains(QStringLiteral("could not be moved to the trash")));
    EXPECT_TRUE(leftInStartFolder().isEmpty());
}

// Started with another user's home (as "sudo -E" does), a deletion goes to the trash
// of the running user's own home: nothing in the other home is made or changed, and
// the folders made for the trash are the user's alone whatever the umask.
QString recyclesIntoTheOwnHomeOnly(const QString& foreign, const QString& own, const QString& item)
{
    // With umask 002 the folders made would keep group write, yet the loop below requires every
    // group and other bit to be clear. recycleFile must therefore set those modes itself. The old
    // mask is put back before returning.
    const mode_t oldMask = ::umask(002);
    qputenv("HOME", QFile::encodeName(foreign));
    qunsetenv("XDG_DATA_HOME");
    // HOME names the other user's home while the password home names `own`; both are put back
    // before returning.
    OwnHome::setPasswordHomeForTesting(own);
    // Taken before the recycle so any file made or changed in the other home shows up in
    // changesBetween.
    const QMap<QString, QString> before = snapshotOf(foreign);
    QString failure;
    {
        // Kept in this block so it collects only what this one call tells the user, and is gone
        // before the password home is reset.
        ScopedScriptedQuestions told;
        const RecycleResult result = recycleFile(item, false);
        const QString trash = own + QStringLiteral("/.local/share/Trash");
        // Reports only the first check that fails: not recycled (with the message shown, if any),
        // wrong content in the own trash, or a changed other home. Only after those pass are
        // permissions checked, and several folders may then be named. An empty result means
        // success.
        if (result != RecycleResult::Recycled)
            failure = QStringLiteral("not recycled: ") + (told.script.asked.isEmpty() ? QString() : told.script.asked[0].text);
        else if (readBytes(trash + QStringLiteral("/files/Dash9/dash9.eng")) != QByteArray("engine"))
            failure = QStringLiteral("not in the own trash");
        else if (const QString changed = changesBetween(before, snapshotOf(foreign)); !changed.isEmpty())
            failure = QStringLiteral("the other user's home changed:\n") + changed;
        else {
            for (const char* made : {"/.local", "/.local/share", "/.local/share/Trash", "/.local/share/Trash/files"}) {
                // In QFile::Permissions, 0x0077 covers the read, write and execute bits of both
                // group and others.
                if (const QFileInfo info(own + QLatin1String(made)); (info.permissions() & 0x0077) != 0)
                    failure += QStringLiteral("%1 can be used by others\n").arg(QLatin1String(made));
            }
        }
    }
    OwnHome::setPasswordHomeForTesting(std::nullopt);
    ::umask(oldMask);
    return failure;
}

class AnotherUsersHomeTrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the super-user nothing can be given to another user, so the whole fixture is
        // skipped.
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving a home to another user needs the super-user";
        ASSERT_TRUE(base.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        // base must be searchable by others so that an ordinary user run through checkedAsUser
        // reaches the homes inside it.
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        foreign = base.filePath(QStringLiteral("alice"));
        // A home another user already deleted something from, open to anyone: only the
        // program's own care keeps it out.
        ASSERT_TRUE(QDir().mkpath(foreign + QStringLiteral("/.local/share/Trash/files")));
        ASSERT_TRUE(QDir().mkpath(foreign + QStringLiteral("/.local/share/Trash/info")));
        // The other home gets an existing Trash/files and Trash/info and is made 0777 throughout.
        // Being writable, it would be taken if only writability were checked; giveTree then makes
        // it the other user's.
        QDirIterator it(foreign, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        ::chmod(QFile::encodeName(foreign).constData(), 0777);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0777);
        ASSERT_TRUE(giveTree(foreign, kAnotherUser));
    }
    void TearDown() override
    {
        OwnHome::setPasswordHomeForTesting(std::nullopt);
        qputenv("HOME", m_oldHome);
        if (m_oldDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }
    // An empty home and a unit folder of `owner`'s.
    std::pair<QString, QString> ownHomeAndItem(uid_t owner, const char* name)
    {
        // Uses EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions
        // returning void.
        const QString home = base.filePath(QString::fromLatin1(name));
        const QString units = base.filePath(QString::fromLatin1(name) + QStringLiteral("-units"));
        EXPECT_TRUE(QDir().mkpath(home));
        EXPECT_TRUE(writeBytes(units + QStringLiteral("/Dash9/dash9.eng"), "engine"));
        EXPECT_TRUE(giveTree(home, owner));
        EXPECT_TRUE(giveTree(units, owner));
        return {home, units + QStringLiteral("/Dash9")};
    }

    TemporaryDirOthersReach base;
    QString foreign;

private:
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
};

TEST_F(AnotherUsersHomeTrash, TheSuperUsersDeletionGoesToItsOwnTrash)
{
    // The super-user runs the check in this process.
    const auto [own, item] = ownHomeAndItem(0, "root");
    EXPECT_EQ(recyclesIntoTheOwnHomeOnly(foreign, own, item).toStdString(), "");
}

TEST_F(AnotherUsersHomeTrash, AnOrdinaryUsersDeletionGoesToItsOwnTrash)
{
    // Run in a child as the ordinary user.
    const auto [own, item] = ownHomeAndItem(kNobody, "nobody");
    QString whyNot;
    const std::optional<QString> failure =
        checkedAsUser(kNobody, [&, own = own, item = item] { return recyclesIntoTheOwnHomeOnly(foreign, own, item); }, &whyNot);
    // No result means the check could not be run as that user; the reason given is used to skip.
    if (!failure)
        GTEST_SKIP() << whyNot.toStdString();
    EXPECT_EQ(failure->toStdString(), "");
}

// A trash folder that belongs to another user (left by a run of the super-user with
// this user's home) takes nothing; the message names it and its owner.
TEST_F(Recycle, ATrashFolderOfAnotherUserIsNamed)
{
    // Only the super-user can chown Trash/files to another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs the super-user";
    const QString files = dataHome.filePath(QStringLiteral("Trash/files"));
    ASSERT_TRUE(QDir().mkpath(files));
    ASSERT_EQ(::chown(QFile::encodeName(files).constData(), kAnotherUser, kAnotherUser), 0);
    const QString file = item + QStringLiteral("/dash9.eng");
    // The foreign Trash/files makes the move fail; the file stays and exactly one critical message
    // is shown. Its text uses native separators for both paths and names the owner as
    // OwnHome::userName reports it.
    EXPECT_EQ(recycleFile(file, false), RecycleResult::Failed);
    EXPECT_EQ(readBytes(file), QByteArray("engine"));
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text.toStdString(),
              QStringLiteral("\"%1\" could not be moved to the trash and was not deleted: the trash folder %2 belongs "
                             "to another user (%3).")
                  .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(files))
                  .arg(OwnHome::userName(kAnotherUser))
                  .toStdString());
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
}

// Declared here because its body comes after this test.
QString reachableBase(QTemporaryDir& dir);

// A trash folder whose access ACL lets another user write is not the user's own, as
// one a mode opens to others: Del says so and deletes nothing. Where the ACL's mask
// keeps that user from writing, the item goes to the trash as usual.
TEST_F(Recycle, ATrashFolderAnAclLetsAnotherUserWriteIsNamed)
{
    // The data folder where other users reach it: what none of them reaches is no one
    // else's to change.
    if (const QString why = whyOthersCannotReach(reachableBase(dataHome)); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Each pass removes the whole Trash first, so only the folder under test carries the ACL.
    // Trash and Trash/files are each tried with the ACL letting another user write and with its
    // mask keeping that user out.
    for (const char* name : {"Trash", "Trash/files"}) {
        for (const bool othersWrite : {true, false}) {
            SCOPED_TRACE(std::string(name) + (othersWrite ? ", another user may write" : ", the mask keeps it from writing"));
            answers.script.asked.clear();
            QDir(dataHome.filePath(QStringLiteral("Trash"))).removeRecursively();
            const QString folder = dataHome.filePath(QLatin1String(name));
            ASSERT_TRUE(QDir().mkpath(folder));
            // Mode 0700 first, so any write access another user has comes from the ACL alone.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
            // A file system without access ACLs cannot show this case, so the test is skipped.
            if (const QString why = whyNoAccessAcls(folder); !why.isEmpty())
                GTEST_SKIP() << why.toStdString();
            // The named entry gives kAnotherUser 7; the last value is the mask, where 7 leaves
            // that entry's write in force and 5 takes write away.
            ASSERT_EQ(setAccessAcl(folder, {7, 0, 0, {{kAnotherUser, 7}}, {}, othersWrite ? 7 : 5}), 0);
            const QString file = item + QStringLiteral("/dash9.eng");
            ASSERT_TRUE(writeBytes(file, "engine"));
            // Masked: the ACL grants no write in effect, so the item goes to the trash with no
            // message, and the failure checks are skipped.
            if (!othersWrite) {
                EXPECT_EQ(recycleFile(file, false), RecycleResult::Recycled);
                EXPECT_FALSE(QFileInfo::exists(file));
                EXPECT_EQ(readBytes(trashed(QStringLiteral("dash9.eng"))), QByteArray("engine"));
                EXPECT_TRUE(answers.script.asked.isEmpty());
                continue;
            }
            // Open: the move fails, the file stays, and the message names the folder carrying the
            // ACL rather than its owner.
            EXPECT_EQ(recycleFile(file, false), RecycleResult::Failed);
            EXPECT_EQ(readBytes(file), QByteArray("engine"));
            ASSERT_EQ(answers.script.asked.size(), 1);
            EXPECT_EQ(answers.script.asked[0].text.toStdString(),
                      QStringLiteral("\"%1\" could not be moved to the trash and was not deleted: the trash folder %2 "
                                     "can be changed by other users.")
                          .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder))
                          .toStdString());
        }
    }
}

} // namespace

namespace {

// Folders another user must reach lie directly below /tmp, whatever folder the
// checkout or $TMPDIR lies in.
QString reachableBase(QTemporaryDir& dir)
{
    // Opens dir to search and listing by others (0755). An empty string means dir could not be
    // made or opened, which callers take as a reason to stop or skip.
    if (!dir.isValid() || ::chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0)
        return {};
    return dir.path();
}

QString entriesOf(const QString& folder)
{
    // Names everything in a folder, hidden and system entries too, joined by spaces. Empty means
    // nothing is there; a missing folder also lists as empty.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(u' ');
}

// Every item in the trash has its record and every record its item.
QString unpairedIn(const QString& trash)
{
    // Returns the unpaired names joined by spaces, empty when every item and record match.
    QStringList unpaired;
    const QStringList items = QDir(trash + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QStringList records = QDir(trash + QStringLiteral("/info")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& item : items)
        if (!records.contains(item + QStringLiteral(".trashinfo")))
            unpaired << item;
    for (const QString& record : records)
        if (!items.contains(record.chopped(10)))
            unpaired << record;
    return unpaired.join(u' ');
}

// Where the running user's trash goes when its data folder is named through a link:
// the link is followed only when it is the user's own and leads to a folder of the
// user's own; otherwise the trash is the one in the user's own home (from the user
// database), and nothing is made where the link led.
struct LinkedDataCase {
    const char* name;
    // Whether the link itself, not its target, is owned by another user.
    bool linkOfAnotherUser;
    // Whether the link points into a folder of the other user's.
    bool leadsIntoAnotherUsersFolder;
    // Whether the trash must end up below the link's target.
    bool followed;
};

// Only the first case, with both link and target the runner's own, is followed.
const LinkedDataCase kLinkedDataCases[] = {
    {"own link to an own folder", false, false, true},
    {"another user's link to an own folder", true, false, false},
    {"own link into another user's folder", false, true, false},
};

// Parameterised by the uid the checks run as: 0 for the super-user, kNobody for an ordinary user.
class TrashThroughLinks : public ::testing::TestWithParam<uid_t> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving links and folders to other users needs the super-user";
        // The base must be reachable by kNobody; without it the child could not even reach its own
        // folders.
        base = reachableBase(dir);
        ASSERT_FALSE(base.isEmpty());
        m_oldHome = qgetenv("HOME");
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        OwnHome::setPasswordHomeForTesting(std::nullopt);
        qputenv("HOME", m_oldHome);
        if (m_oldDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }
    // Runs `check` as the parameter's user (in a child for anyone but the super-user).
    std::optional<QString> asRunner(const std::function<QString()>& check, QString* whyNot)
    {
        // The super-user runs the check in this process; anyone else runs it as a child through
        // checkedAsUser, which gives no result and fills whyNot when it cannot switch.
        if (GetParam() == 0)
            return check();
        return checkedAsUser(GetParam(), check, whyNot);
    }

    // Made directly below /tmp, so reachableBase's 0755 is enough for another user to reach it.
    QTemporaryDir dir{QStringLiteral("/tmp/vantorel-trash-XXXXXX")};
    QString base;

private:
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
};

// `own` is the runner's home from the user database. The other home and its share folder are left
// open to anyone and given to another user, so a wrongly followed link could write there.
TEST_P(TrashThroughLinks, ALinkIsFollowedOnlyWhenItAndWhereItLeadsAreTheUsersOwn)
{
    const uid_t runner = GetParam();
    const QString own = base + QStringLiteral("/own");
    const QString alice = base + QStringLiteral("/alice");
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(QDir().mkpath(alice + QStringLiteral("/share")));
    ASSERT_TRUE(giveTree(own, runner));
    ::chmod(QFile::encodeName(alice).constData(), 0777);
    ::chmod(QFile::encodeName(alice + QStringLiteral("/share")).constData(), 0777);
    ASSERT_TRUE(giveTree(alice, kAnotherUser));
    const QMap<QString, QString> aliceBefore = snapshotOf(alice);

    for (const LinkedDataCase& c : kLinkedDataCases) {
        SCOPED_TRACE(c.name);
        // The case's index in the array (0, 1 or 2) keeps each case's folders and item names
        // apart, so earlier items in the trash cannot clash with later ones.
        const QString tag = QString::number(&c - kLinkedDataCases);
        const QString ownData = base + QStringLiteral("/own-data-") + tag;
        const QString links = base + QStringLiteral("/links-") + tag;
        const QString link = links + QStringLiteral("/data");
        const QString item = base + QStringLiteral("/units-") + tag + QStringLiteral("/Dash9_") + tag;
        ASSERT_TRUE(QDir().mkpath(ownData));
        ASSERT_TRUE(QDir().mkpath(links));
        ASSERT_TRUE(writeBytes(item + QStringLiteral("/dash9.eng"), "engine"));
        // The link leads either into the other user's share folder or to the runner's own data
        // folder.
        ASSERT_TRUE(QFile::link(c.leadsIntoAnotherUsersFolder ? alice + QStringLiteral("/share") : ownData, link));
        ASSERT_TRUE(giveTree(ownData, runner) && giveTree(links, runner) && giveTree(QFileInfo(item).path(), runner));
        // lchown sets the owner of the link itself, leaving its target's owner unchanged.
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.linkOfAnotherUser ? kAnotherUser : runner,
                           c.linkOfAnotherUser ? kAnotherUser : runner),
                  0);
        // For example, the case "another user's link to an own folder" (tag 1) expects
        // own/.local/share/Trash, so the item must land at own/.local/share/Trash/files/Dash9_1.
        const QString expected = (c.followed ? ownData : own + QStringLiteral("/.local/share")) + QStringLiteral("/Trash");

        QString whyNot;
        const std::optional<QString> failure = asRunner(
            [&] {
                qputenv("HOME", QFile::encodeName(alice));
                qputenv("XDG_DATA_HOME", QFile::encodeName(link));
                OwnHome::setPasswordHomeForTesting(own);
                // Unlike recycleFile, moveToTrash tests false on failure with an error text and
                // names where the item went in inTrash.
                const TrashMove moved = moveToTrash(item);
                OwnHome::setPasswordHomeForTesting(std::nullopt);
                if (!moved)
                    return QStringLiteral("not moved: ") + moved.error;
                if (moved.inTrash != expected + QStringLiteral("/files/Dash9_") + tag)
                    return QStringLiteral("moved to ") + moved.inTrash;
                if (QFileInfo::exists(item) || readBytes(moved.inTrash + QStringLiteral("/dash9.eng")) != "engine")
                    return QStringLiteral("not whole in the trash");
                if (!unpairedIn(expected).isEmpty())
                    return QStringLiteral("unpaired: ") + unpairedIn(expected);
                return QString();
            },
            &whyNot);
        if (!failure)
            GTEST_SKIP() << whyNot.toStdString();
        EXPECT_EQ(failure->toStdString(), "");
        // A link not followed must leave its target untouched, even in the case where the target
        // is the runner's own.
        if (!c.followed) {
            EXPECT_EQ(entriesOf(ownData).toStdString(), "");
        }
    }
    // Checked once after all cases, so no case may have left anything in the other home.
    EXPECT_EQ(changesBetween(aliceBefore, snapshotOf(alice)).toStdString(), "");
}

// The other user turns the link its home's data folder is reached through, between
// the running user's own folder and one of its own that anyone may write into, while
// the program deletes. Whatever the timing, every item goes to the running user's own
// trash with its record, and nothing is made in the other user's folders.
TEST_P(TrashThroughLinks, ALinkTurnedMeanwhileNeverLeadsTheTrashIntoAnotherUsersHome)
{
    // theirs has a Trash/files and Trash/info open to anyone, so a trash reached through the link
    // while it points there would be written into the other user's folder.
    const uid_t runner = GetParam();
    const QString own = base + QStringLiteral("/own");
    const QString alice = base + QStringLiteral("/alice");
    const QString theirs = alice + QStringLiteral("/theirs");
    const QString units = base + QStringLiteral("/units");
    ASSERT_TRUE(QDir().mkpath(own + QStringLiteral("/.local/share")));
    ASSERT_TRUE(QDir().mkpath(theirs + QStringLiteral("/share/Trash/files")));
    ASSERT_TRUE(QDir().mkpath(theirs + QStringLiteral("/share/Trash/info")));
    ASSERT_TRUE(QDir().mkpath(units));
    QDirIterator open(theirs, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (open.hasNext())
        ::chmod(QFile::encodeName(open.next()).constData(), 0777);
    ::chmod(QFile::encodeName(theirs).constData(), 0777);
    ::chmod(QFile::encodeName(alice).constData(), 0777);
    ASSERT_TRUE(giveTree(own, runner) && giveTree(units, runner));
    ASSERT_TRUE(giveTree(alice, kAnotherUser));
    const QMap<QString, QString> theirsBefore = snapshotOf(theirs);

    // The turning is done by a process of its own with what was prepared here only, so
    // the child that deletes is forked from a process with one thread: a fork beside a
    // running thread may inherit a lock that thread holds (the sanitizers' allocator does).
    const QByteArray link = QFile::encodeName(alice + QStringLiteral("/.local"));
    // The turner makes a new link under this name and renames it over the real one, so the link is
    // always present and points at one target or the other.
    const QByteArray fresh = QFile::encodeName(alice + QStringLiteral("/.local.new"));
    const QByteArray targets[2] = {QFile::encodeName(own + QStringLiteral("/.local")), QFile::encodeName(theirs)};
    struct Turning {
        std::atomic<bool> stop{false};
        std::atomic<int> turns{0};
    };
    // A shared anonymous mapping survives fork as the same memory in both processes, so the stop
    // flag and turn count are seen by both; placement new builds the atomics there.
    void* sharedPage = ::mmap(nullptr, sizeof(Turning), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(sharedPage, MAP_FAILED);
    Turning* turning = new (sharedPage) Turning;
    const pid_t turner = ::fork();
    ASSERT_GE(turner, 0);
    if (turner == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that broke off
        // Alternates the targets between the runner's own .local and the open folder, each time
        // owned by the other user, and counts every completed turn.
        for (int i = 0; !turning->stop.load(); ++i) {
            ::unlink(fresh.constData());
            if (::symlink(targets[i % 2].constData(), fresh.constData()) == 0
                && ::lchown(fresh.constData(), kAnotherUser, kAnotherUser) == 0
                && ::rename(fresh.constData(), link.constData()) == 0)
                turning->turns.fetch_add(1);
        }
        ::_exit(0);
    }
    // Each of the hundred items gets a unique name, so exactly kItems files must end up in the own
    // trash, each with its record.
    constexpr int kItems = 100;
    QString whyNot;
    const std::optional<QString> failure = asRunner(
        [&] {
            qputenv("HOME", QFile::encodeName(alice));
            qunsetenv("XDG_DATA_HOME");
            OwnHome::setPasswordHomeForTesting(own);
            QString failures;
            for (int i = 0; i < kItems; ++i) {
                const QString item = units + QStringLiteral("/unit%1.eng").arg(i);
                if (!writeBytes(item, "engine")) {
                    failures += QStringLiteral("cannot write %1\n").arg(item);
                    break;
                }
                ScopedScriptedQuestions told;
                const RecycleResult result = recycleFile(item, false);
                if (result != RecycleResult::Recycled)
                    failures += QStringLiteral("%1: %2\n").arg(i).arg(told.script.asked.isEmpty() ? QString() : told.script.asked[0].text);
            }
            OwnHome::setPasswordHomeForTesting(std::nullopt);
            const QString trash = own + QStringLiteral("/.local/share/Trash");
            if (const QString unpaired = unpairedIn(trash); !unpaired.isEmpty())
                failures += QStringLiteral("unpaired: ") + unpaired;
            const int inTrash = QDir(trash + QStringLiteral("/files")).entryList(QDir::Files).size();
            if (inTrash != kItems)
                failures += QStringLiteral("%1 items in the own trash\n").arg(inTrash);
            return failures;
        },
        &whyNot);
    // The turner is stopped only after the deleting check finished, then reaped; the turn count is
    // read before the shared page is unmapped.
    turning->stop = true;
    int status = 0;
    ::waitpid(turner, &status, 0);
    const int turns = turning->turns.load();
    ::munmap(sharedPage, sizeof(Turning));
    if (!failure)
        GTEST_SKIP() << whyNot.toStdString();
    // At least one completed turn shows the link really changed while items were being deleted.
    EXPECT_GT(turns, 0);
    EXPECT_EQ(failure->toStdString(), "");
    EXPECT_EQ(changesBetween(theirsBefore, snapshotOf(theirs)).toStdString(), "");
    // Every item left the units folder; none was left behind.
    EXPECT_EQ(entriesOf(units).toStdString(), "");
}

// Names the two instances SuperUser and OrdinaryUser instead of by index.
INSTANTIATE_TEST_SUITE_P(Runners, TrashThroughLinks, ::testing::Values(uid_t(0), kNobody),
                         [](const ::testing::TestParamInfo<uid_t>& info) {
                             return info.param == 0 ? std::string("SuperUser") : std::string("OrdinaryUser");
                         });

} // namespace

// A move the item's folder does not allow leaves the item where it was and no record
// of it in the trash.
TEST_F(Recycle, NoRecordStaysWhenTheMoveFails)
{
    // Trash/info exists beforehand so that a record could be written before the move is tried.
    const QString file = item + QStringLiteral("/dash9.eng");
    ASSERT_TRUE(QDir().mkpath(dataHome.filePath(QStringLiteral("Trash/info"))));
    RecycleResult result = RecycleResult::Recycled;
    {
        // Making the item's folder read-only forbids removing the file from it, so the move fails;
        // the folder is writable again at the end of the block.
        VANTOREL_READ_ONLY_FOLDER(readOnly, item);
        result = recycleFile(file, false);
    }
    EXPECT_EQ(result, RecycleResult::Failed);
    EXPECT_EQ(readBytes(file), QByteArray("engine"));
    // Both trash folders must be empty afterwards: no record, and no partial item, may stay behind
    // after the failed move.
    EXPECT_EQ(entriesOf(dataHome.filePath(QStringLiteral("Trash/info"))).toStdString(), "");
    EXPECT_EQ(entriesOf(dataHome.filePath(QStringLiteral("Trash/files"))).toStdString(), "");
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(answers.script.asked[0].text.startsWith(
        QStringLiteral("\"%1\" could not be moved to the trash and was not deleted: ").arg(QDir::toNativeSeparators(file))))
        << answers.script.asked[0].text.toStdString();
}

// A home trash that refuses is told: an item beside it is never sent to a trash at
// the top of the disk instead.
TEST_F(Recycle, ARefusingHomeTrashIsToldAndNoOtherTrashIsMade)
{
    // A plain file named Trash stands where the home trash folder should be.
    ASSERT_TRUE(writeBytes(dataHome.filePath(QStringLiteral("Trash")), "not a folder"));
    const QString file = item + QStringLiteral("/dash9.eng");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The top of the disk holding the item, where a .Trash-<uid> folder would be made.
    const QString top = QDir::cleanPath(QStorageInfo(item).rootPath());
    const QString diskTrash = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
    // Noting whether a disk trash already existed lets the check compare before and after, instead
    // of requiring that none exist.
    const bool hadDiskTrash = QFileInfo::exists(diskTrash);
    // The refusing home trash must give Failed and the exact "is not a folder" message, never a
    // move to the disk's own trash.
    EXPECT_EQ(recycleFile(file, false), RecycleResult::Failed);
    EXPECT_EQ(readBytes(file), QByteArray("engine"));
    EXPECT_EQ(QFileInfo::exists(diskTrash), hadDiskTrash);
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text.toStdString(),
              QStringLiteral("\"%1\" could not be moved to the trash and was not deleted: the trash folder %2 is not a "
                             "folder.")
                  .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(dataHome.filePath(QStringLiteral("Trash"))))
                  .toStdString());
}
