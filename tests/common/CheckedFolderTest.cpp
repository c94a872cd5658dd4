#include "common/CheckedFolder.h"

#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct WayCase {
    const char* name;
    const char* path;     // below the test folder
    const char* reaches;  // the folder opened, below the test folder; nullptr: not opened
    const char* whyStart; // how the reason begins when not opened
};

// Links the user owns are followed wherever they point, absolute or relative, with
// ".." taken on the folder really reached; what is not a folder stops the way.
const WayCase kWays[] = {
    {"plain folders", "real/inner", "real/inner", nullptr},
    {"a relative link", "relative/inner", "real/inner", nullptr},
    {"an absolute link", "absolute/inner", "real/inner", nullptr},
    {"a link, then up", "relative/inner/../inner", "real/inner", nullptr},
    {"a link to a link", "twice/inner", "real/inner", nullptr},
    {"a file in the way", "file/inner", nullptr, "%1/file is not a folder"},
    {"links in a circle", "circle/inner", nullptr, "%1/circle/inner leads through too many links"},
    {"a missing folder", "missing/inner", nullptr, "the folder %1/missing could not be opened"},
};

} // namespace

TEST(CheckedFolder, OpensTheFolderTheWayLeadsToAndNamesItWithoutLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/real/inner")));
    ASSERT_TRUE(writeBytes(base + QStringLiteral("/file"), "x"));
    ASSERT_TRUE(QFile::link(QStringLiteral("real"), base + QStringLiteral("/relative")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/absolute")));
    ASSERT_TRUE(QFile::link(QStringLiteral("relative"), base + QStringLiteral("/twice")));
    ASSERT_EQ(::symlink("circle", QFile::encodeName(base + QStringLiteral("/circle")).constData()), 0);
    ASSERT_TRUE(writeBytes(base + QStringLiteral("/real/inner/marker"), "here"));

    for (const WayCase& way : kWays) {
        SCOPED_TRACE(way.name);
        const CheckedFolder folder =
            CheckedFolder::open(base + u'/' + QLatin1String(way.path), CheckedFolder::Owners::OwnOnly, false);
        if (way.reaches) {
            ASSERT_TRUE(folder.isOpen()) << folder.whyNot().toStdString();
            EXPECT_EQ(folder.path(), base + u'/' + QLatin1String(way.reaches));
            struct stat st {};
            EXPECT_EQ(::fstatat(folder.fd(), "marker", &st, 0), 0);
        } else {
            EXPECT_FALSE(folder.isOpen());
            EXPECT_TRUE(folder.whyNot().startsWith(QString::fromLatin1(way.whyStart).arg(base)))
                << folder.whyNot().toStdString();
        }
    }
}

// Made on the way when asked: each missing folder 0700 whatever the umask; a sub-folder
// is never a link, and is the user's own.
TEST(CheckedFolder, MakesMissingFoldersForTheUserAloneAndTakesNoLinkAsASubFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    const mode_t oldMask = ::umask(0);
    const CheckedFolder made = CheckedFolder::open(base + QStringLiteral("/a/b"), CheckedFolder::Owners::OwnOnly, true);
    const CheckedFolder sub = made.sub(QStringLiteral("c"), true, QStringLiteral("the trash folder"));
    ::umask(oldMask);
    ASSERT_TRUE(made.isOpen()) << made.whyNot().toStdString();
    ASSERT_TRUE(sub.isOpen()) << sub.whyNot().toStdString();
    for (const char* part : {"/a", "/a/b", "/a/b/c"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(base + QLatin1String(part)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << part;
    }
    EXPECT_EQ(sub.path(), base + QStringLiteral("/a/b/c"));

    ASSERT_TRUE(QFile::link(base + QStringLiteral("/a"), base + QStringLiteral("/a/b/linked")));
    const CheckedFolder linked = made.sub(QStringLiteral("linked"), true, QStringLiteral("the trash folder"));
    EXPECT_FALSE(linked.isOpen());
    EXPECT_EQ(linked.whyNot(), QStringLiteral("the trash folder %1 is not a folder").arg(base + QStringLiteral("/a/b/linked")));
}

namespace {

struct AclCase {
    const char* what;
    AccessAcl acl;
    bool othersWrite; // so the folder, and a file, with it are not the user's own
};

// With an access ACL the mode's group bits are its mask: they may show write where
// nobody but the user has it, and hide none. Named users other than the user and
// the super-user, and named groups that are not the user's alone, count as others.
std::vector<AclCase> aclCases()
{
    const uid_t self = ::geteuid();
    return {
        {"another user may write", {7, 5, 5, {{4242, 7}}, {}, 7}, true},
        {"a group that is not the user's alone may write", {7, 5, 5, {}, {{4242, 7}}, 7}, true},
        {"another user may write, but the mask keeps it from writing", {7, 5, 5, {{4242, 7}}, {}, 5}, false},
        {"another user may read and search only", {7, 5, 5, {{4242, 5}}, {}, 7}, false},
        {"the user itself is named", {7, 5, 5, {{self, 7}}, {}, 7}, false},
        {"the super-user is named", {7, 5, 5, {{0, 7}}, {}, 7}, false},
    };
}

} // namespace

// A folder on the way, a sub-folder and a file the way ends in, each with an access
// ACL, in a folder other users reach: one that lets another user write is as open to
// others as a mode would make it, one that only narrows or names the user raises no
// alarm.
TEST(CheckedFolder, AnAccessAclThatLetsAnotherUserWriteIsOthersToo)
{
    TemporaryDirOthersReach dir;
    ASSERT_TRUE(dir.isValid());
    if (const QString why = dir.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "what no other user reaches is no one else's to change: " << why.toStdString();
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    if (const QString why = whyNoAccessAcls(base); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    int index = 0;
    for (const AclCase& c : aclCases()) {
        SCOPED_TRACE(c.what);
        const QString folder = base + QStringLiteral("/case%1").arg(index);
        const QString file = base + QStringLiteral("/case%1-file/settings.conf").arg(index++);
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inner")));
        ASSERT_TRUE(writeBytes(file, "x"));
        ASSERT_EQ(setAccessAcl(folder, c.acl), 0);
        ASSERT_EQ(setAccessAcl(file, c.acl), 0);
        const QString changeable = QStringLiteral("%1 can be changed by other users");

        const CheckedFolder way = CheckedFolder::open(folder + QStringLiteral("/inner"), CheckedFolder::Owners::OwnOnly, false);
        EXPECT_EQ(way.isOpen(), !c.othersWrite) << way.whyNot().toStdString();
        EXPECT_EQ(way.whyNot().toStdString(), (c.othersWrite ? changeable.arg(folder) : QString()).toStdString());

        const CheckedFolder top = CheckedFolder::open(base, CheckedFolder::Owners::OwnOnly, false);
        ASSERT_TRUE(top.isOpen()) << top.whyNot().toStdString();
        const CheckedFolder sub = top.sub(QFileInfo(folder).fileName(), false, QStringLiteral("the trash folder"));
        EXPECT_EQ(sub.whyNot().toStdString(),
                  (c.othersWrite ? QStringLiteral("the trash folder ") + changeable.arg(folder) : QString()).toStdString());

        QStringList rest;
        const CheckedFolder ending = CheckedFolder::open(file, CheckedFolder::Owners::OwnOnly, false, &rest);
        EXPECT_EQ(ending.whyNot().toStdString(), (c.othersWrite ? changeable.arg(file) : QString()).toStdString());
        if (!c.othersWrite) {
            EXPECT_EQ(rest, QStringList{QStringLiteral("settings.conf")});
        }
    }
}

namespace {

// A folder of the user's own, "gate", in a folder other users reach, by whether anyone
// else may pass through it.
struct GateCase {
    const char* what;
    mode_t mode;
    std::optional<AccessAcl> acl; // laid on the gate after its mode
    bool othersPass;
};

std::vector<GateCase> gateCases()
{
    return {
        {"mode 0700", 0700, std::nullopt, false},
        {"mode 0701: all may pass", 0701, std::nullopt, true},
        {"mode 0744: all may read, none may pass", 0744, std::nullopt, false},
        {"an ACL lets another user pass", 0700, AccessAcl{7, 0, 0, {{4242, 1}}, {}, 1}, true},
        {"an ACL lets a group of others pass", 0700, AccessAcl{7, 0, 0, {}, {{4242, 1}}, 1}, true},
        {"an ACL lets another user read, not pass", 0700, AccessAcl{7, 0, 0, {{4242, 4}}, {}, 4}, false},
        {"an ACL lets another user pass, but its mask does not", 0700, AccessAcl{7, 0, 0, {{4242, 5}}, {}, 4}, false},
        {"an ACL lets the super-user and the user pass", 0700, AccessAcl{7, 0, 0, {{0, 7}, {::geteuid(), 7}}, {}, 7}, false},
    };
}

} // namespace

// Nobody else reaches what lies below a folder they may not pass, so nobody else can
// change it whatever a mode or ACL there lets them write: below such a folder the way
// (a folder, names still to be made, a sub-folder, a file the way ends in, folders made
// on the way) is the user's own. Who may pass is judged for every user but the user and
// the super-user, by mode and ACL. A link that leads out of the folder, and a file with
// another name elsewhere, are judged where others do reach them.
TEST(CheckedFolder, BelowAFolderNoOneElseMayPassTheWayIsTheUsersWhateverOthersMayWriteThere)
{
    TemporaryDirOthersReach dir;
    ASSERT_TRUE(dir.isValid());
    if (const QString why = dir.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "a folder other users reach is needed to tell it from one they do not: " << why.toStdString();
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    if (const QString why = whyNoAccessAcls(base); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString changeable = QStringLiteral("%1 can be changed by other users");
    const QString outside = base + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0777), 0);
    const QString elsewhere = base + QStringLiteral("/elsewhere.conf");
    ASSERT_TRUE(writeBytes(elsewhere, "x"));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0666), 0);
    int index = 0;
    for (const GateCase& c : gateCases()) {
        SCOPED_TRACE(c.what);
        const QString gate = base + QStringLiteral("/gate%1").arg(index++);
        const QString open = gate + QStringLiteral("/open");   // another user may write, by its ACL
        const QString wide = gate + QStringLiteral("/wide");   // all may write, by its mode
        const QString file = gate + QStringLiteral("/settings.conf");
        ASSERT_TRUE(QDir().mkpath(open + QStringLiteral("/inner")));
        ASSERT_TRUE(QDir().mkpath(wide));
        ASSERT_TRUE(writeBytes(file, "x"));
        ASSERT_EQ(::chmod(QFile::encodeName(wide).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        ASSERT_EQ(setAccessAcl(open, {7, 5, 5, {{4242, 7}}, {}, 7}), 0);
        ASSERT_TRUE(QFile::link(outside, gate + QStringLiteral("/out")));
        ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), gate + QStringLiteral("/up")));
        ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(gate + QStringLiteral("/twice.conf")).constData()), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(gate).constData(), c.mode), 0);
        if (c.acl) {
            ASSERT_EQ(setAccessAcl(gate, *c.acl), 0);
        }
        const auto expected = [&c, &changeable](const QString& place) {
            return (c.othersPass ? changeable.arg(place) : QString()).toStdString();
        };

        const CheckedFolder gateFolder = CheckedFolder::open(gate, CheckedFolder::Owners::OwnOnly, false);
        ASSERT_TRUE(gateFolder.isOpen()) << gateFolder.whyNot().toStdString();
        EXPECT_EQ(gateFolder.othersMayReach(), c.othersPass);
        EXPECT_EQ(CheckedFolder::open(base, CheckedFolder::Owners::OwnOnly, false).othersMayReach(), true);

        const CheckedFolder way = CheckedFolder::open(open + QStringLiteral("/inner"), CheckedFolder::Owners::OwnOnly, false);
        EXPECT_EQ(way.whyNot().toStdString(), expected(open));
        if (!c.othersPass) {
            EXPECT_FALSE(way.othersMayReach()) << "inner lets all pass, and still lies below the gate";
        }

        QStringList rest;
        const CheckedFolder toMake = CheckedFolder::open(wide + QStringLiteral("/new/name"), CheckedFolder::Owners::OwnOnly, false, &rest);
        EXPECT_EQ(toMake.whyNot().toStdString(), expected(wide));
        if (!c.othersPass) {
            EXPECT_EQ(rest, (QStringList{QStringLiteral("new"), QStringLiteral("name")}));
        }

        const CheckedFolder sub = gateFolder.sub(QStringLiteral("open"), false, QStringLiteral("the trash folder"));
        EXPECT_EQ(sub.whyNot().toStdString(), c.othersPass ? "the trash folder " + expected(open) : std::string());

        const CheckedFolder ending = CheckedFolder::open(file, CheckedFolder::Owners::OwnOnly, false, &rest);
        EXPECT_EQ(ending.whyNot().toStdString(), expected(file));

        const CheckedFolder made = CheckedFolder::open(wide + QStringLiteral("/made"), CheckedFolder::Owners::OwnOnly, true);
        EXPECT_EQ(made.whyNot().toStdString(), expected(wide));
        EXPECT_EQ(QFileInfo::exists(wide + QStringLiteral("/made")), !c.othersPass);

        // Whatever the gate: where a link leads out of it, and a file's other name.
        for (const char* link : {"/out/x", "/up/x"}) {
            const CheckedFolder led = CheckedFolder::open(gate + QLatin1String(link), CheckedFolder::Owners::OwnOnly, false, &rest);
            EXPECT_EQ(led.whyNot().toStdString(), changeable.arg(outside).toStdString()) << link;
        }
        const CheckedFolder twice = CheckedFolder::open(gate + QStringLiteral("/twice.conf"), CheckedFolder::Owners::OwnOnly, false, &rest);
        EXPECT_EQ(twice.whyNot().toStdString(), changeable.arg(gate + QStringLiteral("/twice.conf")).toStdString());
    }
}
