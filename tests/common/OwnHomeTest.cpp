#include "common/OwnHome.h"
#include "common/CheckedFolder.h"
#include "common/ProgramFolder.h"
#include "common/Recycle.h"
#include "common/ScratchFolder.h"

#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "ScopedEnvironment.h"
#include "SharedPrimaryGroup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class OwnHomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving folders to another user needs the super-user";
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(QDir().mkpath(at("alice/.config")));
        ASSERT_TRUE(QDir().mkpath(at("own/.config")));
        ASSERT_TRUE(QDir().mkpath(at("shared/own-inside")));
        ASSERT_TRUE(giveTree(at("alice"), kAnotherUser));
        ASSERT_TRUE(giveTree(at("shared"), kAnotherUser));
        ASSERT_EQ(::chown(QFile::encodeName(at("shared/own-inside")).constData(), 0, 0), 0);
        ASSERT_TRUE(QFile::link(at("alice/.config"), at("own/link-to-alice")));
    }
    void TearDown() override { OwnHome::setPasswordHomeForTesting(std::nullopt); }
    QString at(const char* relative) const { return base.filePath(QString::fromLatin1(relative)); }

    // In a folder other users reach: what none of them reaches is no one else's to change.
    TemporaryDirOthersReach base;
};

} // namespace

TEST_F(OwnHomeTest, AFolderIsOwnUnlessItOrAFolderAboveBelongsToAnotherUser)
{
    OwnHome::setPasswordHomeForTesting(at("shared/own-inside"));
    const std::pair<const char*, bool> cases[] = {
        {"own/.config", true},
        {"own/.config/Vantorel Light/Vantorel Light.conf", true}, // made later, in an own folder
        {"alice", false},
        {"alice/.config/Vantorel Light", false},                  // would be made in the other's folder
        {"own/link-to-alice/Vantorel Light", false},              // a link leads there
        {"shared", false},
        {"shared/own-inside/.config", false},                     // the home lies in the other's folder
    };
    for (const auto& [relative, own] : cases) {
        SCOPED_TRACE(relative);
        EXPECT_EQ(OwnHome::isOwn(at(relative)), own);
        EXPECT_EQ(OwnHome::otherOwner(at(relative)).isEmpty(), own);
    }
}

TEST_F(OwnHomeTest, TheEnvironmentCountsOnlyWhereItLeadsIntoTheUsersOwnFolders)
{
    OwnHome::setPasswordHomeForTesting(at("own"));
    const struct {
        const char* what;
        const char* home;
        const char* xdgConfig;
        QString config;
    } cases[] = {
        {"an own home", "own", nullptr, at("own/.config")},
        {"an own settings folder", "alice", "own/elsewhere", at("own/elsewhere")},
        {"another user's home", "alice", nullptr, at("own/.config")},
        {"another user's settings folder", "own", "alice/.config", at("own/.config")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment home("HOME", at(c.home));
        ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdgConfig ? at(c.xdgConfig) : QString());
        const OwnHome::Place place = OwnHome::configHome();
        EXPECT_EQ(place.folder, c.config);
        EXPECT_TRUE(place.whyNot.isEmpty());
    }

    // No home of one's own either: none, and why.
    OwnHome::setPasswordHomeForTesting(at("missing"));
    ScopedEnvironment home("HOME", at("alice"));
    ScopedEnvironment xdg("XDG_DATA_HOME", QString());
    const OwnHome::Place none = OwnHome::dataHome();
    EXPECT_EQ(none.folder, QString());
    EXPECT_EQ(none.whyNot, QStringLiteral("%1 belongs to another user (%2), and your own home folder %3 does not exist")
                               .arg(at("alice/.local/share"), OwnHome::userName(kAnotherUser), at("missing")));
}

TEST_F(OwnHomeTest, FoldersAreMadeForTheUserAloneWhateverTheUmask)
{
    for (const mode_t mask : {mode_t(0), mode_t(002), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        const QString top = at("made");
        QDir(top).removeRecursively();
        const mode_t old = ::umask(mask);
        QString error;
        const bool made = makeOwnFolder(top + QStringLiteral("/a/b"), &error);
        ::umask(old);
        ASSERT_TRUE(made) << error.toStdString();
        for (const QString& folder : {top, top + QStringLiteral("/a"), top + QStringLiteral("/a/b")}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
        }
    }
    // A folder that is there keeps its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(at("own")).constData(), 0755), 0);
    ASSERT_TRUE(makeOwnFolder(at("own/.config")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(at("own")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

namespace {

// Makes a link at `at` to `to` owned by `owner`.
void linkOwnedBy(const QString& to, const QString& at, uid_t owner)
{
    ASSERT_TRUE(QFile::link(to, at));
    ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner, owner), 0);
}

} // namespace

TEST_F(OwnHomeTest, ACheckedPathHoldsNoLinkAndNamesTheFirstPartOthersCouldChange)
{
    if (const QString why = base.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "folders others could change need a folder they reach: " << why.toStdString();
    OwnHome::setPasswordHomeForTesting(at("own"));
    ASSERT_TRUE(QDir().mkpath(at("own/dotfiles/settings")));
    ASSERT_TRUE(QDir().mkpath(at("own/open")));
    ASSERT_TRUE(QDir().mkpath(at("own/sticky")));
    ASSERT_TRUE(QDir().mkpath(at("own/closed/open")));
    ASSERT_EQ(::chmod(QFile::encodeName(at("own/open")).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(at("own/sticky")).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(at("own/closed/open")).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(at("own/closed")).constData(), 0700), 0);
    ASSERT_TRUE(QDir().mkpath(at("own/sticky/mine")));
    linkOwnedBy(at("own/open"), at("own/closed/out"), ::geteuid());
    linkOwnedBy(at("own/dotfiles/settings"), at("own/.config/linked"), ::geteuid());
    linkOwnedBy(QStringLiteral("../dotfiles"), at("own/.config/relative"), ::geteuid());
    linkOwnedBy(at("own/dotfiles/settings"), at("own/.config/theirs"), kAnotherUser);
    const QString name = OwnHome::userName(kAnotherUser);
    const struct {
        const char* path;
        QString folder;
        QString whyNot;
    } cases[] = {
        {"own/.config/linked/file.conf", at("own/dotfiles/settings/file.conf"), {}},
        {"own/.config/relative/settings", at("own/dotfiles/settings"), {}},
        {"own/.config/not/yet/made", at("own/.config/not/yet/made"), {}},
        {"own/sticky/mine/file", at("own/sticky/mine/file"), {}}, // others cannot rename what is not theirs
        {"own/.config/theirs/file.conf", {}, QStringLiteral("%1 is a link of another user (%2)").arg(at("own/.config/theirs"), name)},
        {"own/link-to-alice/file", {}, QStringLiteral("%1 belongs to another user (%2)").arg(at("alice"), name)},
        {"own/open/file", {}, QStringLiteral("%1 can be changed by other users").arg(at("own/open"))},
        {"own/sticky/new", {}, QStringLiteral("%1 can be changed by other users").arg(at("own/sticky"))},
        // Nobody else may pass own/closed, so nobody else reaches what lies below it ...
        {"own/closed/open/file", at("own/closed/open/file"), {}},
        // ... but where a link there leads, they do.
        {"own/closed/out/file", {}, QStringLiteral("%1 can be changed by other users").arg(at("own/open"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const OwnHome::Place place = OwnHome::checked(at(c.path));
        EXPECT_EQ(place.folder, c.folder);
        EXPECT_EQ(place.whyNot, c.whyNot);
        EXPECT_EQ(OwnHome::isOwn(at(c.path)), c.whyNot.isEmpty());
    }
}

TEST_F(OwnHomeTest, TheOtherUsersTurningLinkNeverSteersTheFolderHandedOut)
{
    // The other user turns its own ~/.config between the running user's settings
    // folder and one of its own, while the program asks where its folder is: every
    // answer is the running user's own folder, by a path without a link in it, and
    // nothing names "another user ()".
    OwnHome::setPasswordHomeForTesting(at("own"));
    ASSERT_TRUE(QDir().mkpath(at("alice/theirs")));
    ASSERT_TRUE(QDir(at("alice")).rmdir(QStringLiteral(".config")));
    ASSERT_TRUE(giveTree(at("alice"), kAnotherUser));
    ScopedEnvironment home("HOME", at("alice"));
    ScopedEnvironment xdg("XDG_CONFIG_HOME", QString());
    std::atomic<bool> stop{false};
    std::thread turner([&] {
        for (int turn = 0; !stop; ++turn) {
            const QString next = at("alice/next");
            QFile::remove(next);
            QFile::link(turn % 2 ? at("own/.config") : at("alice/theirs"), next);
            ::lchown(QFile::encodeName(next).constData(), kAnotherUser, kAnotherUser);
            ::rename(QFile::encodeName(next).constData(), QFile::encodeName(at("alice/.config")).constData());
        }
    });
    QStringList wrong;
    for (int ask = 0; ask < 400 && wrong.size() < 5; ++ask) {
        const OwnHome::Place place = OwnHome::configHome();
        if (place.folder != at("own/.config") || !place.whyNot.isEmpty())
            wrong << place.folder + u' ' + place.whyNot;
        if (const QString owner = OwnHome::otherOwner(at("alice/.config/x")); owner != OwnHome::userName(kAnotherUser))
            wrong << QStringLiteral("owner: ") + owner;
    }
    stop = true;
    turner.join();
    EXPECT_EQ(wrong.join(u'\n').toStdString(), "");
}

namespace {

// Who but the super-user is in the group root on this machine, listed or as a user whose
// primary group it is; empty when nobody is. The password databases of the tests are
// this machine's with users of their own added, none of them in that group.
QString othersInTheGroupRoot()
{
    QStringList others;
    if (const struct group* root = ::getgrgid(0)) {
        for (char** member = root->gr_mem; member && *member; ++member) {
            const struct passwd* user = ::getpwnam(*member);
            if (!user || user->pw_uid != 0)
                others << QString::fromLocal8Bit(*member);
        }
    }
    ::setpwent();
    while (const struct passwd* user = ::getpwent()) {
        if (user->pw_gid == 0 && user->pw_uid != 0)
            others << QString::fromLocal8Bit(user->pw_name);
    }
    ::endpwent();
    return others.join(QStringLiteral(", "));
}

// One place the program keeps its own things in, as one user of several sees it.
struct SharedGroupCase {
    const char* what;
    uid_t runner;
    gid_t homeGroup; // the group of the runner's home and of the folders in it
    mode_t homeMode;
    bool own;        // so every own place in that home is the runner's own
};

const SharedGroupCase kSharedGroupCases[] = {
    {"a home of a primary group another user has too", SharedPrimaryGroup::kFirst, SharedPrimaryGroup::kCrew, 0775, false},
    {"that home closed to the group", SharedPrimaryGroup::kFirst, SharedPrimaryGroup::kCrew, 0755, true},
    {"a home of a group of the user alone (umask 002)", SharedPrimaryGroup::kAlone, SharedPrimaryGroup::kSolo, 0775, true},
    {"a home of a group that lists another member", SharedPrimaryGroup::kAlone, SharedPrimaryGroup::kMates, 0775, false},
    // Only the super-user is in it: no one else's, though the user is not in it either.
    {"a home of the group root, which may write", SharedPrimaryGroup::kAlone, 0, 0775, true},
    // The group lists the user alone; the user who has it as primary group comes after an
    // entry longer than a usual read of the password database takes.
    {"a home of a group another user has as primary group, after a long entry", SharedPrimaryGroup::kAlone, 4306, 0775,
     false},
};

// Entries of the password database after its users: a user whose entry is longer than
// a usual read of the database takes, then one whose primary group is "late", which
// lists only uc.
QByteArray laterUsers()
{
    return "ulong:x:4307:4999:" + QByteArray(40000, 'x') + ":/:/bin/sh\nud:x:4308:4306::/:/bin/sh\n";
}
const QByteArray kLaterGroups = "late:x:4306:uc\n";

// What differs from the expectation in the user's own places of `home`, checked as the
// running user: the settings folder, the data folder, the program folder, the scratch
// files' place and the trash; all the user's own, or none, and `changeable` the reason
// said, once. Empty when all agree.
QStringList ownPlacesDisagree(bool own, const QString& changeable, const QString& home)
{
    QStringList wrong;
    const auto expect = [&wrong](bool holds, const QString& what) {
        if (!holds)
            wrong << what;
    };
    const OwnHome::Place settings = OwnHome::configHome();
    expect(settings.folder.isEmpty() != own, QStringLiteral("settings folder: ") + settings.folder + u' ' + settings.whyNot);
    if (!own)
        expect(settings.whyNot == changeable, QStringLiteral("the reason for no settings folder: ") + settings.whyNot);
    const OwnHome::Place data = OwnHome::dataHome();
    expect(data.folder.isEmpty() != own, QStringLiteral("data folder: ") + data.folder + u' ' + data.whyNot);
    if (!own)
        expect(data.whyNot == changeable, QStringLiteral("the reason for no data folder, said once: ") + data.whyNot);
    const CheckedFolder opened =
        CheckedFolder::open(home + QStringLiteral("/.local/share/Vantorel"), CheckedFolder::Owners::OwnOnly, true);
    expect(opened.isOpen() == own, QStringLiteral("checked folder: ") + opened.whyNot());

    const QString build = home + QStringLiteral("/build/apps");
    const QString program = programFolderFor({}, build, home + QStringLiteral("/.local/share/Vantorel"));
    if (own)
        expect(program == build, QStringLiteral("program folder: ") + program);
    else
        expect(!program.isEmpty() && !program.startsWith(home + u'/'), QStringLiteral("program folder: ") + program);

    // Where the user has no data folder of their own: the one fallback, said once.
    const QString notice = programFolderNotice();
    if (own)
        expect(notice.isEmpty(), QStringLiteral("notice: ") + notice);
    else
        expect(notice == QStringLiteral("There is no folder of your own to keep Vantorel's reports and files in: %1. "
                                        "They are kept in %2 instead, which may not last.")
                             .arg(changeable, programFolder()),
               QStringLiteral("notice: ") + notice);

    const QString scratch = ScratchFolder::privateBase();
    if (own)
        expect(scratch == home + QStringLiteral("/.cache/vantorel"), QStringLiteral("scratch place: ") + scratch);
    else
        expect(scratch.isEmpty(), QStringLiteral("scratch place: ") + scratch);

    const QString item = home + QStringLiteral("/old.con");
    QFile made(item);
    if (!made.open(QIODevice::WriteOnly))
        return wrong << QStringLiteral("no file to delete");
    made.close();
    const TrashMove moved = moveToTrash(item);
    if (own)
        expect(moved.inTrash.startsWith(home + QStringLiteral("/.local/share/Trash/files/")),
               QStringLiteral("trash: ") + moved.inTrash + u' ' + moved.error);
    else
        expect(!moved && moved.error == QStringLiteral("there is no trash of your own: ") + changeable,
               QStringLiteral("trash: ") + moved.inTrash + u' ' + moved.error);
    if (!own) {
        // Nothing made in the home others can change.
        for (const char* made : {"/.config", "/.local", "/.cache", "/build/apps/Reports"})
            expect(!QFileInfo::exists(home + QLatin1String(made)), QStringLiteral("made: ") + QLatin1String(made));
    }
    return wrong;
}

} // namespace

// Users who share one primary group (its members are never listed): a home of that
// group that the group may write is no own place of its user's, for any of the places
// the program keeps things in, and the reason is said once, also where that user's entry
// lies behind one too long for a usual read of the password database. A group of the user alone
// keeps working under umask 002. Each case runs in a child with a password database and
// a disk of its own.
TEST(OwnPlaces, OneRuleForEveryPlaceWhereUsersShareAPrimaryGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "users of one primary group can be set up only by the super-user";
    TemporaryDirOthersReach base(QStringLiteral("vantorel-crew"));
    ASSERT_TRUE(base.isValid());
    if (const QString why = base.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const SharedGroupCase& c : kSharedGroupCases) {
        SCOPED_TRACE(c.what);
        if (const QString others = othersInTheGroupRoot(); c.homeGroup == 0 && !others.isEmpty()) {
            std::cout << "not tried: " << c.what << ": the group root holds others here: " << others.toStdString() << '\n';
            continue;
        }
        QString whyNot;
        const std::optional<QString> said = checkedInChild(
            [&]() -> QString {
                const QString disk = base.filePath(QStringLiteral("disk"));
                if (!QDir().mkpath(disk)
                    || !SharedPrimaryGroup::enter(base.path(), disk, &whyNot, laterUsers(), kLaterGroups))
                    return QStringLiteral("\x02") + whyNot;
                // A disk of the child's own, so a trash made at its top goes with it.
                if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "mode=0755") != 0)
                    return QStringLiteral("\x02no disk of its own can be had here");
                const QString home = disk + (c.runner == SharedPrimaryGroup::kAlone ? QStringLiteral("/uc")
                                                                                    : QStringLiteral("/ua"));
                if (!QDir().mkpath(home + QStringLiteral("/build/apps")))
                    return QStringLiteral("no home");
                for (const QString& folder : {home, home + QStringLiteral("/build"), home + QStringLiteral("/build/apps")}) {
                    if (::chown(QFile::encodeName(folder).constData(), c.runner, c.homeGroup) != 0
                        || ::chmod(QFile::encodeName(folder).constData(), c.homeMode) != 0)
                        return QStringLiteral("no owner");
                }
                if (!SharedPrimaryGroup::become(c.runner))
                    return QStringLiteral("\x02the child could not become the user");
                ::umask(002);
                qputenv("HOME", QFile::encodeName(home));
                for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                         "VANTOREL_SCRATCH_BASE", "VANTOREL_HOME"})
                    qunsetenv(name);
                return ownPlacesDisagree(c.own, QStringLiteral("%1 can be changed by other users").arg(home), home)
                    .join(u'\n');
            },
            &whyNot);
        if (!said)
            GTEST_SKIP() << whyNot.toStdString();
        if (said->startsWith(u'\x02'))
            GTEST_SKIP() << said->mid(1).toStdString();
        EXPECT_EQ(said->toStdString(), "");
    }
}

namespace {

// The folder a user's home lies in, as another user could find it.
struct FolderAboveCase {
    const char* what;
    uid_t owner;
    mode_t mode;
    const char* reason; // what the user is told of the home ("%1": the home, "%2": the folder); empty: it is theirs
};

const FolderAboveCase kFolderAboveCases[] = {
    {"a folder of another user's, as a guest account in a colleague's tree is made", SharedPrimaryGroup::kFirst, 0755,
     "your home folder %1 is not your own: %2 belongs to another user (ua)"},
    {"a folder of the super-user's that all may write, without the sticky bit", 0, 0777,
     "your home folder %1 is not your own: %2 can be changed by other users"},
    {"a folder of the super-user's that all may write, with the sticky bit (as /tmp)", 0, 01777, ""},
    {"a folder of the super-user's only he may write (as /home)", 0, 0755, ""},
    {"a folder of the super-user's the group root may write, which only the super-user is in", 0, 0775, ""},
};

} // namespace

namespace {

// What the own places of a user say in a child that is that user, with a home "uc" in a
// folder "guests" of a disk of its own: layOut(home, above) gives both owners, modes and
// ACLs, as the super-user, before the child becomes the user. Empty when every place says
// `reason` ("%1": the home, "%2": the folder above; empty: the places are the user's) once;
// else what disagrees, or "\x02" and why the case cannot be set up here.
QString ownPlacesOfAHomeIn(const TemporaryDirOthersReach& base, const char* reason,
                           const std::function<QString(const QString& home, const QString& above)>& layOut)
{
    QString whyNot;
    const std::optional<QString> said = checkedInChild(
        [&]() -> QString {
            const QString disk = base.filePath(QStringLiteral("disk"));
            const QString above = disk + QStringLiteral("/guests");
            if (!QDir().mkpath(disk) || !SharedPrimaryGroup::enter(base.path(), above, &whyNot))
                return QStringLiteral("\x02") + whyNot;
            if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "mode=0755") != 0)
                return QStringLiteral("\x02no disk of its own can be had here");
            const QString home = above + QStringLiteral("/uc");
            if (!QDir().mkpath(home + QStringLiteral("/build/apps")))
                return QStringLiteral("no home");
            if (const QString failed = layOut(home, above); !failed.isEmpty())
                return failed;
            if (!SharedPrimaryGroup::become(SharedPrimaryGroup::kAlone))
                return QStringLiteral("\x02the child could not become the user");
            qputenv("HOME", QFile::encodeName(home));
            for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                     "VANTOREL_SCRATCH_BASE", "VANTOREL_HOME"})
                qunsetenv(name);
            const QString told =
                QString::fromLatin1(reason).replace(QStringLiteral("%1"), home).replace(QStringLiteral("%2"), above);
            return ownPlacesDisagree(told.isEmpty(), told, home).join(u'\n');
        },
        &whyNot);
    return said ? *said : QStringLiteral("\x02") + whyNot;
}

} // namespace

// A home that lies in a folder where another user may rename it and put a home of their
// own in its place is not its user's own: every place the program keeps things in says
// so, once, as for a home others can change. The system's folders (the super-user's,
// written by him alone or under the sticky bit) raise no alarm. Each case runs in a
// child with a password database and a disk of its own.
TEST(OwnPlaces, AHomeInAFolderWhereAnotherUserCanSwapItIsNotTheUsersOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "homes in other users' folders can be set up only by the super-user";
    TemporaryDirOthersReach base(QStringLiteral("vantorel-above"));
    ASSERT_TRUE(base.isValid());
    if (const QString why = base.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const FolderAboveCase& c : kFolderAboveCases) {
        SCOPED_TRACE(c.what);
        if (const QString others = othersInTheGroupRoot(); (c.mode & S_IWGRP) && !others.isEmpty()) {
            std::cout << "not tried: " << c.what << ": the group root holds others here: " << others.toStdString() << '\n';
            continue;
        }
        const QString said = ownPlacesOfAHomeIn(base, c.reason, [&c](const QString& home, const QString& above) {
            for (const QString& folder : {home, home + QStringLiteral("/build"), home + QStringLiteral("/build/apps")}) {
                if (::chown(QFile::encodeName(folder).constData(), SharedPrimaryGroup::kAlone, SharedPrimaryGroup::kSolo)
                    != 0)
                    return QStringLiteral("no owner");
            }
            if (::chown(QFile::encodeName(above).constData(), c.owner, c.owner == 0 ? 0 : SharedPrimaryGroup::kCrew) != 0
                || ::chmod(QFile::encodeName(above).constData(), c.mode) != 0)
                return QStringLiteral("no folder above");
            return QString();
        });
        if (said.startsWith(u'\x02'))
            GTEST_SKIP() << said.mid(1).toStdString();
        EXPECT_EQ(said.toStdString(), "");
    }
}

namespace {

// An access ACL on the user's home, or on the folder it lies in.
struct AclPlaceCase {
    const char* what;
    bool onHome;        // else on the folder above, the super-user's 0755
    gid_t homeGroup;    // the group of the home
    AccessAcl acl;
    const char* reason; // what the user is told ("%1": the home, "%2": the folder above); empty: it is theirs
};

const AclPlaceCase kAclPlaceCases[] = {
    {"the home, another user may write", true, SharedPrimaryGroup::kSolo,
     {7, 5, 5, {{SharedPrimaryGroup::kSecond, 7}}, {}, 7}, "%1 can be changed by other users"},
    {"the home, a group of other users may write", true, SharedPrimaryGroup::kSolo,
     {7, 5, 5, {}, {{SharedPrimaryGroup::kCrew, 7}}, 7}, "%1 can be changed by other users"},
    {"the home, the user's own group may write", true, SharedPrimaryGroup::kSolo,
     {7, 5, 5, {}, {{SharedPrimaryGroup::kSolo, 7}}, 7}, ""},
    {"the home, another user may write, but the mask keeps it from writing", true, SharedPrimaryGroup::kSolo,
     {7, 5, 5, {{SharedPrimaryGroup::kSecond, 7}}, {}, 5}, ""},
    // The mode shows the mask: the group of others seems to write, and does not.
    {"the home of a group of others, only the user named with write", true, SharedPrimaryGroup::kCrew,
     {7, 5, 5, {{SharedPrimaryGroup::kAlone, 7}}, {}, 7}, ""},
    {"the home of a group of others, that group with write through the ACL", true, SharedPrimaryGroup::kCrew,
     {7, 7, 5, {{SharedPrimaryGroup::kAlone, 7}}, {}, 7}, "%1 can be changed by other users"},
    {"the folder above, another user may write", false, SharedPrimaryGroup::kSolo,
     {7, 5, 5, {{SharedPrimaryGroup::kFirst, 7}}, {}, 7},
     "your home folder %1 is not your own: %2 can be changed by other users"},
    {"the folder above, another user may write, but the mask keeps it from writing", false, SharedPrimaryGroup::kSolo,
     {7, 5, 5, {{SharedPrimaryGroup::kFirst, 7}}, {}, 5}, ""},
    // Only the super-user is in the group root: no one else's.
    {"the home, the group root may write", true, SharedPrimaryGroup::kSolo, {7, 5, 5, {}, {{0, 7}}, 7}, ""},
    {"the folder above, the group root may write", false, SharedPrimaryGroup::kSolo, {7, 5, 5, {}, {{0, 7}}, 7}, ""},
};

} // namespace

// An access ACL that lets another user, or a group holding other users, write the home
// or a folder above it makes the home as little the user's own as a mode would: every
// place the program keeps things in says so, once, and nothing is made there. One that
// only narrows, or names the user's own group, raises no alarm. Each case runs in a
// child with a password database and a disk of its own.
TEST(OwnPlaces, AnAclGivingAnotherUserWriteToTheHomeOrAFolderAboveIsOthersToo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "homes of users of one primary group can be set up only by the super-user";
    TemporaryDirOthersReach base(QStringLiteral("vantorel-acl"));
    ASSERT_TRUE(base.isValid());
    if (const QString why = base.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const AclPlaceCase& c : kAclPlaceCases) {
        SCOPED_TRACE(c.what);
        const bool namesTheGroupRoot = std::any_of(c.acl.groups.begin(), c.acl.groups.end(),
                                                   [](const auto& group) { return group.first == 0; });
        if (const QString others = othersInTheGroupRoot(); namesTheGroupRoot && !others.isEmpty()) {
            std::cout << "not tried: " << c.what << ": the group root holds others here: " << others.toStdString() << '\n';
            continue;
        }
        const QString said = ownPlacesOfAHomeIn(base, c.reason, [&c](const QString& home, const QString& above) {
            for (const QString& folder : {home, home + QStringLiteral("/build"), home + QStringLiteral("/build/apps")}) {
                if (::chown(QFile::encodeName(folder).constData(), SharedPrimaryGroup::kAlone, c.homeGroup) != 0
                    || ::chmod(QFile::encodeName(folder).constData(), 0755) != 0)
                    return QStringLiteral("no owner");
            }
            if (::chmod(QFile::encodeName(above).constData(), 0755) != 0)
                return QStringLiteral("no folder above");
            if (const QString why = whyNoAccessAcls(above); !why.isEmpty())
                return QStringLiteral("\x02") + why;
            if (setAccessAcl(c.onHome ? home : above, c.acl) != 0)
                return QStringLiteral("no ACL");
            return QString();
        });
        if (said.startsWith(u'\x02'))
            GTEST_SKIP() << said.mid(1).toStdString();
        EXPECT_EQ(said.toStdString(), "");
    }
}
