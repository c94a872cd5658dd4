// Replace in the loose-consist editor and "Alias from Engine" on the set-ups where no
// private per-user place for scratch files can be had: each run in a child process
// whose environment, umask and folders are those of such a session, on an installation
// from the generator.
#include "activities/LooseEditor.h"
#include "common/Questions.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"
#include "common/UnitRecord.h"
#include "shell/HelpFile.h"
#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "ReadOnlyFolder.h"
#include "SmallDisk.h"
#include "FileTree.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "unitfiles/AliasTexts.h"
#include "unitfiles/Aliasing.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <cstring>
#include <functional>
#include <grp.h>
#include <map>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

std::optional<mode_t> modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(encoded(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_mode & 07777;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs `work` in a child process and gives back the problems it found, one a line;
// a child that died or hung for a minute is a problem of its own.
QString inChildProcess(const std::function<QStringList()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return QStringLiteral("no pipe");
    fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return QStringLiteral("no child process");
    if (child == 0) {
        ::close(pipeFds[0]);
        const QByteArray problems = work().join(u'\n').toUtf8();
        const bool sent = ::write(pipeFds[1], problems.constData(), size_t(problems.size())) == problems.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray problems;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        problems.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        problems += "\nthe child process did not end normally";
    return QString::fromUtf8(problems).trimmed();
}

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

// "nobody", when this process can act as that user and give it files: only the
// super-user can.
std::optional<User> nobodyUser()
{
    const passwd* entry = ::getpwnam("nobody");
    if (::geteuid() != 0 || !entry || entry->pw_uid == 0)
        return std::nullopt;
    return User{entry->pw_uid, entry->pw_gid};
}

const char kNeedsNobody[] = "acting as another user needs the super-user and a user \"nobody\"";

// In a child process of the super-user: becomes `user` for good (nothing when that is
// the super-user). Empty, or why not.
QString becomeUser(const User& user)
{
    if (user.uid == ::geteuid())
        return {};
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
        return QStringLiteral("cannot become user %1: %2").arg(user.uid).arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// Gives `path` and everything in it to `user`.
void giveAway(const QString& path, const User& user)
{
    ::lchown(encoded(path).constData(), user.uid, user.gid);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(encoded(it.next()).constData(), user.uid, user.gid);
}

// In a child process of the super-user: a file system of the child's own over /tmp,
// with `mode`, so that what a test expects of /tmp does not depend on the machine's.
// `keep`, the test's folder, stays in view where it lies in /tmp: it is held open and
// laid back over the new file system at its old path. Empty, or why not ("skipped: "
// when nothing can be mounted here).
QString ownTmp(std::unique_ptr<SmallDisk>& disk, const QString& keep, mode_t mode, qint64 bytes)
{
    QString whyNot;
    if (!enterPrivateMountNamespace(&whyNot))
        return QStringLiteral("skipped: ") + whyNot;
    const int held = ::open(encoded(keep).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    disk = std::make_unique<SmallDisk>(QStringLiteral("/tmp"), bytes);
    if (!disk->active() || ::chmod("/tmp", mode) != 0)
        return QStringLiteral("skipped: ") + disk->whyNot();
    if (!QFileInfo::exists(keep)) {
        const QByteArray heldPath = "/proc/self/fd/" + QByteArray::number(held);
        if (held < 0 || !QDir().mkpath(keep)
            || ::mount(heldPath.constData(), encoded(keep).constData(), nullptr, MS_BIND, nullptr) != 0)
            return QStringLiteral("the build folder in /tmp could not be kept in view: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}

// What differs between two trees: entries gone, changed or new, one a line, except
// those `allowed` names.
QStringList differences(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after,
                        const QStringList& allowed)
{
    QStringList found;
    for (const auto& [path, identity] : before) {
        if (allowed.contains(path))
            continue;
        const auto now = after.find(path);
        if (now == after.end())
            found << QStringLiteral("removed: ") + path;
        else if (now->second != identity)
            found << QStringLiteral("changed: ") + path;
    }
    for (const auto& [path, identity] : after) {
        if (!allowed.contains(path) && !before.count(path))
            found << QStringLiteral("left: ") + path;
    }
    return found;
}

class ScratchPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        home = root.filePath(QStringLiteral("home"));
        temporary = root.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QDir().mkpath(temporary));
        ASSERT_EQ(::chmod(encoded(home).constData(), 0755), 0);
        // A temporary folder like /tmp: everyone writes, the sticky bit protects.
        ASSERT_EQ(::chmod(encoded(temporary).constData(), 01777), 0);
        ASSERT_EQ(::chmod(encoded(root.path()).constData(), 0755), 0);

        GeneratorOptions options;
        options.outDir = root.filePath(QStringLiteral("MSTS"));
        options.engines = 6;
        options.wagons = 8;
        options.routes = 1;
        options.activitiesPerRoute = 3;
        options.seed = 7;
        generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << generated.error.toStdString();
        generated.addCataloguedUnits(engines, wagons);
    }

    // The session: these variables, every other one of the scratch place's unset.
    static void startSession(const QString& homeFolder, const QString& runtimeFolder, const QString& temporaryFolder,
                             mode_t mask)
    {
        for (const char* name : {"VANTOREL_SCRATCH_BASE", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"})
            qunsetenv(name);
        qputenv("HOME", encoded(homeFolder));
        qputenv("TMPDIR", encoded(temporaryFolder));
        if (!runtimeFolder.isEmpty())
            qputenv("XDG_RUNTIME_DIR", encoded(runtimeFolder));
        ::umask(mask);
    }

    // A loose wagon of an activity to replace, and the wagon to put in its place.
    struct LoosePlan {
        GeneratedActivity activity;
        QString key;      // its tree node's
        QString newName;
    };
    QList<LoosePlan> loosePlans() const
    {
        QList<LoosePlan> plans;
        for (const GeneratedActivity& activity : generated.routes.at(0).activities) {
            if (activity.looseConsists.isEmpty())
                continue;
            int k = 0;
            QString oldName;
            for (const ConsistUnitRef& unit : activity.looseConsists[0]) {
                ++k;
                if (!unit.isEngine && unit.installed) {
                    oldName = unit.name + QStringLiteral(".wag");
                    break;
                }
            }
            if (oldName.isEmpty())
                continue;
            QString newName;
            for (int i = 0; i < wagons.count() && newName.isEmpty(); ++i)
                if (wagons[i].fileName.compare(oldName, Qt::CaseInsensitive) != 0)
                    newName = wagons[i].fileName;
            plans.append({activity, QStringLiteral("C1_%1").arg(k), newName});
        }
        return plans;
    }

    // Opens the plan's activity and replaces its wagon; problems.
    static QStringList openAndReplace(LooseEditor& editor, const LoosePlan& plan)
    {
        const QString folder = QFileInfo(plan.activity.filePath).absolutePath();
        const QByteArray original = bytesOf(plan.activity.filePath);
        const LooseEditor::OpenResult opened =
            editor.openActivity(folder, plan.activity.fileName, plan.activity.fileName);
        if (opened.outcome != LooseEditor::OpenOutcome::Opened)
            return {QStringLiteral("open: ") + opened.error};
        QString nodeText;
        for (const LooseEditor::Node& node : opened.nodes)
            if (node.key == plan.key)
                nodeText = node.text;
        const LooseEditor::ReplaceResult result = editor.replace({plan.key, nodeText, plan.newName, -1, false});
        if (result.outcome != LooseEditor::ReplaceResult::Replaced)
            return {QStringLiteral("Replace: ") + result.error};
        if (bytesOf(plan.activity.filePath) == original)
            return {QStringLiteral("Replace changed nothing")};
        return {};
    }

    // Replace, then Cancel, which restores the activity from its scratch copy; problems.
    static QStringList replaceAndCancel(LooseEditor& editor, const LoosePlan& plan)
    {
        const QByteArray original = bytesOf(plan.activity.filePath);
        QStringList problems = openAndReplace(editor, plan);
        if (!problems.isEmpty())
            return problems;
        const LooseEditor::CancelResult cancelled = editor.cancel();
        if (cancelled.outcome != LooseEditor::CancelResult::Restored)
            problems << QStringLiteral("Cancel: ") + cancelled.error;
        else if (bytesOf(plan.activity.filePath) != original)
            problems << QStringLiteral("Cancel did not bring the activity back");
        return problems;
    }

    // Two engines with a cab view and sounds of their own: the one to alias, and the one
    // whose files it takes.
    std::optional<std::pair<int, int>> aliasPair() const
    {
        QList<int> driveable;
        for (const GeneratedUnit& unit : generated.engines) {
            if (unit.catalogued && QFileInfo::exists(unit.cabViewPath)
                && QFileInfo(QFileInfo(unit.filePath).absolutePath() + QStringLiteral("/SOUND")).isDir())
                driveable << engines.findByFileName(QFileInfo(unit.filePath).fileName());
        }
        driveable.removeAll(-1);
        if (driveable.size() < 2)
            return std::nullopt;
        return std::pair{driveable[0], driveable[1]};
    }

    // "Alias from Engine"; problems.
    QStringList aliasOnce(ScopedScriptedQuestions& answers) const
    {
        const std::optional<std::pair<int, int>> pair = aliasPair();
        if (!pair)
            return {QStringLiteral("no two engines with cab views and sounds")};
        const auto [target, source] = *pair;
        answers.script.asked.clear();
        const AliasContext context{engines, generated.trainsetPath, true, {}};
        const bool aliased = aliasFromEngine(context, {2, engines[target].fileName, engines[source].fileName,
                                                       engines[source].fileName, target, source, source});
        const QString said = answers.script.asked.isEmpty() ? QString() : answers.script.asked.first().text;
        if (!aliased || said != AliasTexts::kAliased)
            return {QStringLiteral("Alias from Engine: ") + said};
        return {};
    }

    // Replace of a wagon of a loose consist, Cancel, then "Alias from Engine", all in this
    // process's own scratch folder; the problems met.
    QStringList replaceAndAlias()
    {
        QStringList problems;
        ScopedScriptedQuestions answers;
        LooseUnitTable table;
        LooseEditor editor(engines, wagons, table, ScratchFolder::forThisRun());
        const QList<LoosePlan> plans = loosePlans();
        if (plans.isEmpty())
            problems << QStringLiteral("no loose wagon to replace");
        else
            problems << replaceAndCancel(editor, plans.first());
        // "Alias from Engine": an engine with a cab view and sounds of its own takes
        // another's.
        problems << aliasOnce(answers);
        return problems;
    }

    // The help page of a program folder that cannot be written comes from a scratch
    // folder of this run in `expectedParent`; problems.
    QStringList helpPageIn(const QString& expectedParent)
    {
        const QString program = root.filePath(QStringLiteral("program"));
        QDir().mkpath(program);
        qputenv("VANTOREL_HOME", encoded(program));
        ReadOnlyFolder readOnly(program);
        if (!readOnly.active())
            return {QStringLiteral("the program folder could not be made read-only: ") + readOnly.whyNot()};
        QStringList problems = helpPageWrittenIn(expectedParent);
        if (problems.isEmpty()) {
            // Its folder would go at the end of the run, which this child process skips.
            QDir(QFileInfo(HelpFile::helpTargetPath()).absolutePath()).removeRecursively();
        }
        return problems;
    }

    // The same with the program folder already read-only; the page stays.
    static QStringList helpPageWrittenIn(const QString& expectedParent)
    {
        const QString page = HelpFile::helpTargetPath();
        if (QFileInfo(QFileInfo(page).absolutePath()).absolutePath() != QDir::cleanPath(expectedParent)
            || bytesOf(page) != HelpFile::ownHelpPage())
            return {QStringLiteral("the help page is \"%1\", not in a run folder in %2").arg(page, expectedParent)};
        return {};
    }

    // A run in a child process, in a session of userHome, runtime and umask: a replace, an
    // alias and a help page, whose scratch folders lie in scratchParent; the problems met.
    QString problemsOfARun(const QString& userHome, const QString& runtime, mode_t umask, const QString& scratchParent)
    {
        return inChildProcess([&] {
            startSession(userHome, runtime, temporary, umask);
            QStringList found = replaceAndAlias();
            found << helpPageIn(scratchParent);
            found << runFolderIn(scratchParent);
            return found;
        });
    }

    // Where this run's scratch folder is, checked: made 0700, by this user; problems.
    static QStringList runFolderIn(const QString& expectedParent)
    {
        QStringList problems;
        const QString folder = ScratchFolder::forThisRun().path();
        if (QFileInfo(folder).absolutePath() != QDir::cleanPath(expectedParent))
            problems << QStringLiteral("the run folder is %1, not in %2").arg(folder, expectedParent);
        if (modeOf(folder) != mode_t(0700))
            problems << QStringLiteral("the run folder %1 is not 0700").arg(folder);
        ScratchFolder::forThisRun().removeAll();
        return problems;
    }

    // Where "nobody" reaches it, whatever folder the checkout lies in. Where that is in
    // /tmp, the test that lays a file system of its own over /tmp keeps it in view.
    TemporaryDirOthersReach root{QStringLiteral("scratch-places")};
    QString home;
    QString temporary;
    GeneratorResult generated;
    UnitTable engines{kEngineTableLimit};
    UnitTable wagons{kWagonTableLimit};
};

} // namespace

// su without a login, cron, ssh without a session manager: no runtime folder, and
// the umask of users with a group of their own. The cache folder the program makes is
// the user's alone, and holds the run folders.
TEST_F(ScratchPlaces, NoRuntimeFolderWithUmask002)
{
    const QString cache = home + QStringLiteral("/.cache");
    const QString problems = problemsOfARun(home, {}, 002, cache + QStringLiteral("/vantorel"));
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
    EXPECT_EQ(modeOf(cache), mode_t(0700));
    EXPECT_EQ(modeOf(cache + QStringLiteral("/vantorel")), mode_t(0700));
}

// A cache folder that a group holding other users can write (made so by other
// programs under umask 002): the run gets a folder of its own in the temporary folder,
// and the user's cache folder is left as it is. (A group of the user alone may write
// it: see the own places' tests.)
TEST_F(ScratchPlaces, ACacheFolderAGroupOfOtherUsersCanWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder can be given to a group of other users only by the super-user";
    const QString cache = home + QStringLiteral("/.cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    // The group of "nobody", which the super-user is not in.
    ASSERT_EQ(::chown(encoded(cache).constData(), ::geteuid(), 65534), 0);
    ASSERT_EQ(::chmod(encoded(cache).constData(), 0775), 0);
    const QString problems = problemsOfARun(home, {}, 002, temporary);
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
    EXPECT_EQ(modeOf(cache), mode_t(0775));
    EXPECT_TRUE(QDir(cache).isEmpty());
    EXPECT_TRUE(QDir(temporary).isEmpty()) << "the run's folder goes with the run";
}

// A cache folder, or the home it lies in, whose access ACL lets another user write: the
// run gets a folder of its own in the temporary folder, as where a group of other users
// may write it, and the user's folders are left as they are.
TEST_F(ScratchPlaces, ACacheFolderOrHomeAnAclLetsAnotherUserWrite)
{
    if (const QString why = whyNoAccessAcls(home); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString cache = home + QStringLiteral("/.cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_EQ(::chmod(encoded(cache).constData(), 0700), 0);
    for (const QString& withAcl : {cache, home}) {
        SCOPED_TRACE(withAcl.toStdString());
        ASSERT_EQ(setAccessAcl(withAcl, {7, 5, 5, {{4242, 7}}, {}, 7}), 0);
        const QString problems = problemsOfARun(home, {}, 002, temporary);
        EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
        EXPECT_TRUE(QDir(cache).isEmpty());
        EXPECT_EQ(QDir(home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral(".cache")});
        EXPECT_TRUE(QDir(temporary).isEmpty()) << "the run's folder goes with the run";
    }
}

// The super-user keeping another user's home and runtime folder (sudo -E): the run
// gets a folder of its own in the temporary folder, and makes nothing in that user's
// folders.
TEST_F(ScratchPlaces, TheSuperUserWithAnotherUsersHomeAndRuntimeFolder)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody || nobody->pw_uid == 0)
        GTEST_SKIP() << "files can be given to another user only by the super-user, and this system needs a user "
                        "\"nobody\"";
    // The user's home with its cache folder, and one without.
    for (const bool withCache : {true, false}) {
        SCOPED_TRACE(withCache ? "with a cache folder" : "without a cache folder");
        const QString userHome = root.filePath(withCache ? QStringLiteral("user-a") : QStringLiteral("user-b"));
        const QString runtime = userHome + QStringLiteral("-run");
        const QString cache = userHome + QStringLiteral("/.cache");
        ASSERT_TRUE(QDir().mkpath(withCache ? cache : userHome));
        ASSERT_TRUE(QDir().mkpath(runtime));
        for (const QString& folder : {userHome, cache, runtime}) {
            if (!QFileInfo::exists(folder))
                continue;
            ASSERT_EQ(::chown(encoded(folder).constData(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chmod(encoded(folder).constData(), 0700), 0);
        }
        const QString problems = problemsOfARun(userHome, runtime, 022, temporary);
        EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
        EXPECT_EQ(QDir(userHome).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  withCache ? QStringList{".cache"} : QStringList())
            << "nothing of the super-user's in the user's home";
        EXPECT_FALSE(QFileInfo::exists(cache + QStringLiteral("/vantorel")));
        EXPECT_TRUE(QDir(runtime).isEmpty());
        EXPECT_TRUE(QDir(temporary).isEmpty());
    }
}

// Nowhere to make a scratch folder: no runtime folder, a cache folder the group can
// write, a temporary folder that is missing and a /tmp others could change. Replace and
// "Alias from Engine" then fail, each with a message that names the cause, and change
// nothing.
TEST_F(ScratchPlaces, NowhereToMakeAFolderIsSaidWithItsCause)
{
    const QString cache = home + QStringLiteral("/.cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_EQ(::chmod(encoded(cache).constData(), 0775), 0);
    const QString missing = root.filePath(QStringLiteral("no-such-folder"));
    QString skipped;
    const QString problems = inChildProcess([&] {
        startSession(home, {}, missing, 022);
        std::unique_ptr<SmallDisk> otherTmp;
        if (const QString why = ownTmp(otherTmp, root.path(), 0777, 1 << 20); !why.isEmpty())
            return QStringList{why};
        // The first folder on the way that others can change is named: /tmp itself, the
        // small one laid over it here, where the test's folders lie in it.
        const QString changeable = cache.startsWith(QStringLiteral("/tmp/")) ? QStringLiteral("/tmp") : cache;
        const QString why = QStringLiteral("No folder for scratch files could be made: %1 can be changed by other "
                                           "users, and %2 is no folder, and /tmp is not protected from other users.")
                                .arg(QDir::toNativeSeparators(changeable), QDir::toNativeSeparators(missing));
        QStringList found;
        if (ScratchFolder::forThisRun().whyNoFolder() != why)
            found << QStringLiteral("the cause: ") + ScratchFolder::forThisRun().whyNoFolder();
        const QStringList failures = replaceAndAlias();
        const QString all = failures.join(u'\n');
        if (!all.contains(QStringLiteral("Replace: The scratch file \"")) || !all.contains(QStringLiteral(
                "\" could not be made. ") + why + QStringLiteral("\n")))
            found << QStringLiteral("Replace said otherwise: ") + all;
        if (!all.contains(QStringLiteral("Alias from Engine: ") + why + u'\n' + AliasTexts::kLeftAsItWas))
            found << QStringLiteral("Alias said otherwise: ") + all;
        return found;
    });
    if (problems.startsWith(QStringLiteral("skipped: ")))
        GTEST_SKIP() << "a file system of its own over /tmp needs the super-user: " << problems.toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
    EXPECT_TRUE(QDir(cache).isEmpty());
}

namespace {

// Where another user can turn the way to the temporary folder between two uses of the
// run folder's path.
enum class Turn {
    // The super-user keeping another user's home and runtime folder, $TMPDIR a link in
    // that user's folder to a temporary folder: the user turns the link.
    LinkInAnotherUsersFolder,
    // The same, $TMPDIR a folder of the super-user's, sticky and open to all, inside
    // that user's folder: the user renames it away and puts another in its place.
    FolderInAnotherUsersFolder,
    // An ordinary user whose $TMPDIR is its own folder inside a folder everyone may
    // write to without the sticky bit: another user renames it away and puts another in
    // its place.
    OwnFolderInASharedFolder,
};

class TurnedPlaces : public ScratchPlaces, public ::testing::WithParamInterface<Turn> {};

} // namespace

// A run folder is used only through the path checked when it was chosen: after a turn
// of a link or a folder on the way, the second activity's Replace and Cancel, the
// editor's close, "Alias from Engine" and the help page write and remove nothing in the
// folder the other user chose, and leave no note there.
TEST_P(TurnedPlaces, NothingGoesWhereAnotherUserTurnedTheWay)
{
    const std::optional<User> nobody = nobodyUser();
    if (!nobody)
        GTEST_SKIP() << kNeedsNobody;
    const Turn turn = GetParam();
    const User runner = turn == Turn::OwnFolderInASharedFolder ? *nobody : User{0, 0};
    if (const QString why = root.whyOthersCannotReach(); runner.uid != 0 && !why.isEmpty())
        GTEST_SKIP() << "\"nobody\" cannot reach the test's folders: " << why.toStdString();
    // Two activities with a loose wagon to replace: the second a copy of the first
    // under another name.
    QList<LoosePlan> plans = loosePlans();
    ASSERT_FALSE(plans.isEmpty());
    plans.resize(1);
    plans.append(plans.first());
    plans[1].activity.fileName = QStringLiteral("Second ") + plans[0].activity.fileName;
    plans[1].activity.filePath =
        QFileInfo(plans[0].activity.filePath).absolutePath() + u'/' + plans[1].activity.fileName;
    ASSERT_TRUE(QFile::copy(plans[0].activity.filePath, plans[1].activity.filePath));
    const std::optional<std::pair<int, int>> pair = aliasPair();
    ASSERT_TRUE(pair.has_value());

    // The runner's files the other user would have it write over or remove: named as
    // the scratch files of the two activities, the aliased engine and the help page.
    const QString victim = root.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(victim));
    for (const QString& name : {plans[0].activity.fileName, plans[1].activity.fileName,
                                engines[pair->first].fileName, HelpFile::fullEditionPage().fileName}) {
        QFile file(victim + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("the user's own") == 14);
    }
    giveAway(victim, runner);
    giveAway(root.filePath(QStringLiteral("MSTS")), runner);

    const QString program = root.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(program));
    const QString userHome = root.filePath(QStringLiteral("user-a"));
    QString runtime;
    QString temporaryFolder;
    QString expected = QStringLiteral("/tmp"); // where the run folder must lie
    std::function<void(const QString& runFolder)> turnTheWay;
    if (turn == Turn::OwnFolderInASharedFolder) {
        // The user's own home, whose cache folder the group can write: no private place.
        ASSERT_TRUE(QDir().mkpath(userHome + QStringLiteral("/.cache")));
        giveAway(userHome, *nobody);
        ASSERT_EQ(::chmod(encoded(userHome + QStringLiteral("/.cache")).constData(), 0775), 0);
        const QString shared = root.filePath(QStringLiteral("shared"));
        temporaryFolder = shared + QStringLiteral("/mine");
        ASSERT_TRUE(QDir().mkpath(temporaryFolder));
        ASSERT_EQ(::chmod(encoded(shared).constData(), 0777), 0);
        ASSERT_EQ(::chmod(encoded(temporaryFolder).constData(), 0700), 0);
        giveAway(temporaryFolder, *nobody);
        turnTheWay = [=](const QString& runFolder) {
            ::rename(encoded(temporaryFolder).constData(), encoded(temporaryFolder + QStringLiteral("-old")).constData());
            QDir().mkpath(temporaryFolder);
            QFile::link(victim, temporaryFolder + u'/' + QFileInfo(runFolder).fileName());
        };
    } else {
        // Another user's home and runtime folder, kept by the super-user.
        runtime = userHome + QStringLiteral("-run");
        ASSERT_TRUE(QDir().mkpath(userHome) && QDir().mkpath(runtime));
        for (const QString& folder : {userHome, runtime}) {
            giveAway(folder, *nobody);
            ASSERT_EQ(::chmod(encoded(folder).constData(), 0700), 0);
        }
        const QString chosen = userHome + QStringLiteral("/chosen");
        if (turn == Turn::LinkInAnotherUsersFolder) {
            temporaryFolder = userHome + QStringLiteral("/tmp");
            ASSERT_TRUE(QFile::link(temporary, temporaryFolder));
            ::lchown(encoded(temporaryFolder).constData(), nobody->uid, nobody->gid);
            // A link of another user's is followed on no way to a place of the user's
            // own, wherever it leads: the run goes to /tmp.
            turnTheWay = [=](const QString& runFolder) {
                QDir().mkpath(chosen);
                QFile::link(victim, chosen + u'/' + QFileInfo(runFolder).fileName());
                giveAway(chosen, *nobody);
                QFile::remove(temporaryFolder);
                QFile::link(chosen, temporaryFolder);
                ::lchown(encoded(temporaryFolder).constData(), nobody->uid, nobody->gid);
            };
        } else {
            temporaryFolder = userHome + QStringLiteral("/tmp");
            ASSERT_TRUE(QDir().mkpath(temporaryFolder));
            ASSERT_EQ(::chmod(encoded(temporaryFolder).constData(), 01777), 0);
            turnTheWay = [=](const QString& runFolder) {
                ::rename(encoded(temporaryFolder).constData(), encoded(chosen).constData());
                QDir().mkpath(temporaryFolder);
                QFile::link(victim, temporaryFolder + u'/' + QFileInfo(runFolder).fileName());
                giveAway(temporaryFolder, *nobody);
            };
        }
    }
    const std::map<QString, QByteArray> victimBefore = treeOf(victim);
    const QByteArray secondActivity = bytesOf(plans[1].activity.filePath);

    const QString problems = inChildProcess([&] {
        // Mounts need the super-user: made before the runner is taken on.
        std::unique_ptr<SmallDisk> ownTemporary;
        if (const QString why = ownTmp(ownTemporary, root.path(), 01777, 64 << 20); !why.isEmpty())
            return QStringList{why};
        qputenv("VANTOREL_HOME", encoded(program));
        ReadOnlyFolder readOnly(program);
        if (!readOnly.active())
            return QStringList{QStringLiteral("the program folder could not be made read-only: ") + readOnly.whyNot()};
        if (const QString why = becomeUser(runner); !why.isEmpty())
            return QStringList{why};
        startSession(userHome, runtime, temporaryFolder, 022);

        QStringList found;
        ScopedScriptedQuestions answers;
        LooseUnitTable table;
        LooseEditor editor(engines, wagons, table, ScratchFolder::forThisRun());
        found << openAndReplace(editor, plans[0]);
        const QString runFolder = ScratchFolder::forThisRun().path();
        if (QFileInfo(runFolder).absolutePath() != expected || modeOf(runFolder) != mode_t(0700))
            found << QStringLiteral("the run folder is %1, not a 0700 folder in %2").arg(runFolder, expected);
        found << helpPageWrittenIn(expected);

        turnTheWay(runFolder);
        found << replaceAndCancel(editor, plans[1]);
        editor.unload();
        found << aliasOnce(answers);
        found << helpPageWrittenIn(expected);
        if (ScratchFolder::forThisRun().path() != runFolder)
            found << QStringLiteral("the run folder moved to ") + ScratchFolder::forThisRun().path();
        // As the end of the run would.
        ScratchFolder::forThisRun().removeAll();
        QDir(QFileInfo(HelpFile::helpTargetPath()).absolutePath()).removeRecursively();
        return found;
    });
    if (problems.startsWith(QStringLiteral("skipped: ")))
        GTEST_SKIP() << problems.toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
    EXPECT_EQ(treeOf(victim), victimBefore) << "the user's files where the other user pointed";
    EXPECT_EQ(bytesOf(plans[1].activity.filePath), secondActivity) << "Cancel brought the second activity back";
    EXPECT_TRUE(QDir(temporary).isEmpty());
    // Of ours, anywhere (the links the other user planted aside).
    QDirIterator it(root.path(), {QStringLiteral(".temporaries"), QStringLiteral(".vantorel-run"),
                                  QStringLiteral("*.vtmp"), QStringLiteral("vantorel-*")},
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        ADD_FAILURE() << "left behind: " << it.next().toStdString();
}

INSTANTIATE_TEST_SUITE_P(TurnedWays, TurnedPlaces,
                         ::testing::Values(Turn::LinkInAnotherUsersFolder, Turn::FolderInAnotherUsersFolder,
                                           Turn::OwnFolderInASharedFolder),
                         [](const ::testing::TestParamInfo<Turn>& info) {
                             switch (info.param) {
                             case Turn::LinkInAnotherUsersFolder:
                                 return "LinkInAnotherUsersFolder";
                             case Turn::FolderInAnotherUsersFolder:
                                 return "FolderInAnotherUsersFolder";
                             case Turn::OwnFolderInASharedFolder:
                                 break;
                             }
                             return "OwnFolderInASharedFolder";
                         });

namespace {

// Who runs without a private place: the super-user keeping another user's home and
// runtime folder, or an ordinary user whose cache folder the group can write.
enum class Runner { SuperUserWithAnotherUsersHome, OrdinaryUser };

class KilledInTheTemporaryFolder : public ScratchPlaces, public ::testing::WithParamInterface<Runner> {};

} // namespace

// A Replace killed after any of its file operations, its run folder in the temporary
// folder: the next start removes that folder, with the copy of the activity, and the
// temporaries it left beside the activity; nothing else anywhere, also not the folders
// under our name that are not a dead run's of this user.
TEST_P(KilledInTheTemporaryFolder, TheNextStartRemovesWhatTheDeadRunLeftAndNothingElse)
{
    const std::optional<User> nobody = nobodyUser();
    if (!nobody)
        GTEST_SKIP() << kNeedsNobody;
    const bool ordinary = GetParam() == Runner::OrdinaryUser;
    const User runner = ordinary ? *nobody : User{0, 0};
    const User other = ordinary ? User{0, 0} : *nobody;
    if (const QString why = root.whyOthersCannotReach(); ordinary && !why.isEmpty())
        GTEST_SKIP() << "\"nobody\" cannot reach the test's folders: " << why.toStdString();
    const QList<LoosePlan> plans = loosePlans();
    ASSERT_FALSE(plans.isEmpty());
    const LoosePlan& plan = plans.first();
    const QString activity = plan.activity.filePath;
    const QString backup = activity + QStringLiteral(".bak");
    const QString activities = QFileInfo(activity).absolutePath();
    giveAway(root.filePath(QStringLiteral("MSTS")), runner);
    const QByteArray original = bytesOf(activity);

    const QString program = root.filePath(QStringLiteral("program"));
    const QString userHome = root.filePath(QStringLiteral("user-a"));
    const QString runtime = ordinary ? QString() : userHome + QStringLiteral("-run");
    ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(userHome + QStringLiteral("/.cache")));
    if (!runtime.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(runtime));
    }
    for (const QString& folder : {userHome, runtime}) {
        if (folder.isEmpty())
            continue;
        giveAway(folder, *nobody);
        ASSERT_EQ(::chmod(encoded(folder).constData(), 0700), 0);
    }
    // The group that may write the ordinary user's cache folder may reach it, too: below
    // a home it may not pass, the folder would be the user's own.
    if (ordinary) {
        ASSERT_EQ(::chmod(encoded(userHome).constData(), 0750), 0);
    }
    ASSERT_EQ(::chmod(encoded(userHome + QStringLiteral("/.cache")).constData(), 0775), 0);
    // Beside the runs, folders under our name that are not a dead run's of this user:
    // the user's own, and another user's.
    const QString usersFolder = temporary + QStringLiteral("/vantorel-photos");
    const QString othersFolder = temporary + QStringLiteral("/vantorel-Theirs");
    ASSERT_TRUE(QDir().mkpath(usersFolder) && QDir().mkpath(othersFolder));
    for (const QString& folder : {usersFolder, othersFolder})
        ASSERT_TRUE(QFile(folder + QStringLiteral("/.temporaries")).open(QIODevice::WriteOnly));
    giveAway(usersFolder, runner);
    giveAway(othersFolder, other);
    ASSERT_EQ(::chmod(encoded(usersFolder).constData(), 0700), 0);
    ASSERT_EQ(::chmod(encoded(othersFolder).constData(), 0700), 0);

    const auto session = [&]() -> QString {
        if (const QString why = becomeUser(runner); !why.isEmpty())
            return why;
        qputenv("VANTOREL_HOME", encoded(program));
        startSession(userHome, runtime, temporary, 022);
        return {};
    };
    const auto startFrom = [&] {
        QFile::remove(backup);
        QFile file(activity);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(original) == original.size();
    };

    // A clean run counts the operations.
    const QString counted = inChildProcess([&] {
        if (const QString why = session(); !why.isEmpty())
            return QStringList{why};
        LooseUnitTable table;
        LooseEditor editor(engines, wagons, table, ScratchFolder::forThisRun());
        int operations = 0;
        setFileOperationProbe([&operations](const char*) { return ++operations, 0; });
        const QStringList problems = openAndReplace(editor, plan);
        setFileOperationProbe({});
        editor.unload();
        ScratchFolder::forThisRun().removeAll();
        return problems.isEmpty() ? QStringList{QString::number(operations)} : problems;
    });
    bool isNumber = false;
    const int operations = counted.toInt(&isNumber);
    ASSERT_TRUE(isNumber) << counted.toStdString();
    ASSERT_GE(operations, 7);

    int temporariesLeft = 0;
    for (int step = 1; step <= operations; ++step) {
        SCOPED_TRACE("killed after operation " + std::to_string(step));
        ASSERT_TRUE(startFrom());
        const std::map<QString, QByteArray> before = treeOf(root.path());
        const QString killed = inChildProcess([&] {
            if (const QString why = session(); !why.isEmpty())
                return QStringList{why};
            LooseUnitTable table;
            LooseEditor editor(engines, wagons, table, ScratchFolder::forThisRun());
            int count = 0;
            setFileOperationProbe([&](const char*) {
                if (++count == step)
                    ::_exit(0);
                return 0;
            });
            openAndReplace(editor, plan);
            return QStringList{QStringLiteral("not killed")};
        });
        ASSERT_TRUE(killed.isEmpty()) << killed.toStdString();
        EXPECT_EQ(QDir(temporary).entryList({QStringLiteral("vantorel-*")}, QDir::Dirs).size(), 3)
            << "the dead run's folder beside the two that are not";
        temporariesLeft += QDir(activities).entryList({QStringLiteral("*.vtmp")}, QDir::Files | QDir::Hidden).size();

        const QString started = inChildProcess([&] {
            if (const QString why = session(); !why.isEmpty())
                return QStringList{why};
            // Everything until now is older than this start.
            ScratchFolder::removeLeftovers({}, QDateTime::currentDateTimeUtc().addSecs(2));
            return QStringList();
        });
        EXPECT_TRUE(started.isEmpty()) << started.toStdString();
        const QStringList changed = differences(before, treeOf(root.path()), {activity, backup});
        EXPECT_TRUE(changed.isEmpty()) << changed.join(u'\n').toStdString();
        const QByteArray now = bytesOf(activity);
        EXPECT_TRUE(now == original || bytesOf(backup) == original) << "the activity as it was is kept";
    }
    EXPECT_GT(temporariesLeft, 0) << "no kill left a temporary beside the activity";
}

INSTANTIATE_TEST_SUITE_P(Runners, KilledInTheTemporaryFolder,
                         ::testing::Values(Runner::SuperUserWithAnotherUsersHome, Runner::OrdinaryUser),
                         [](const ::testing::TestParamInfo<Runner>& info) {
                             return info.param == Runner::OrdinaryUser ? "OrdinaryUser"
                                                                       : "SuperUserWithAnotherUsersHome";
                         });
