// Replace in the loose-consist editor and "Alias from Engine" on the set-ups where no
// private per-user place for scratch files can be had: each run in a child process
// whose environment, umask and folders are those of such a session, on an installation
// from the generator.
#include "activities/LooseEditor.h"
#include "common/Questions.h"
#include "common/ScratchFolder.h"
#include "common/UnitRecord.h"
#include "shell/HelpFile.h"
#include "ReadOnlyFolder.h"
#include "SmallDisk.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "unitfiles/AliasTexts.h"
#include "unitfiles/Aliasing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <cstring>
#include <functional>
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

    // Replace of a wagon of a loose consist, Cancel, then "Alias from Engine", all in this
    // process's own scratch folder; the problems met.
    QStringList replaceAndAlias()
    {
        QStringList problems;
        ScopedScriptedQuestions answers;

        // Replace, then Cancel, which restores the activity from its scratch copy.
        LooseUnitTable table;
        LooseEditor editor(engines, wagons, table, ScratchFolder::forThisRun());
        bool replaced = false;
        for (const GeneratedActivity& activity : generated.routes.at(0).activities) {
            if (replaced || activity.looseConsists.isEmpty())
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
            const QString folder = QFileInfo(activity.filePath).absolutePath();
            const QByteArray original = bytesOf(activity.filePath);
            const LooseEditor::OpenResult opened = editor.openActivity(folder, activity.fileName, activity.fileName);
            replaced = true;
            if (opened.outcome != LooseEditor::OpenOutcome::Opened) {
                problems << QStringLiteral("open: ") + opened.error;
                continue;
            }
            QString nodeText;
            const QString key = QStringLiteral("C1_%1").arg(k);
            for (const LooseEditor::Node& node : opened.nodes)
                if (node.key == key)
                    nodeText = node.text;
            const LooseEditor::ReplaceResult result = editor.replace({key, nodeText, newName, -1, false});
            if (result.outcome != LooseEditor::ReplaceResult::Replaced) {
                problems << QStringLiteral("Replace: ") + result.error;
                continue;
            }
            if (bytesOf(activity.filePath) == original)
                problems << QStringLiteral("Replace changed nothing");
            const LooseEditor::CancelResult cancelled = editor.cancel();
            if (cancelled.outcome != LooseEditor::CancelResult::Restored)
                problems << QStringLiteral("Cancel: ") + cancelled.error;
            else if (bytesOf(activity.filePath) != original)
                problems << QStringLiteral("Cancel did not bring the activity back");
        }
        if (!replaced)
            problems << QStringLiteral("no loose wagon to replace");

        // "Alias from Engine": an engine with a cab view and sounds of its own takes
        // another's.
        QList<int> driveable;
        for (const GeneratedUnit& unit : generated.engines) {
            if (unit.catalogued && QFileInfo::exists(unit.cabViewPath)
                && QFileInfo(QFileInfo(unit.filePath).absolutePath() + QStringLiteral("/SOUND")).isDir())
                driveable << engines.findByFileName(QFileInfo(unit.filePath).fileName());
        }
        driveable.removeAll(-1);
        if (driveable.size() < 2) {
            problems << QStringLiteral("no two engines with cab views and sounds");
            return problems;
        }
        const int target = driveable[0];
        const int source = driveable[1];
        answers.script.asked.clear();
        const AliasContext context{engines, generated.trainsetPath, true, {}};
        const bool aliased = aliasFromEngine(context, {int(driveable.size()), engines[target].fileName,
                                                       engines[source].fileName, engines[source].fileName, target,
                                                       source, source});
        const QString said = answers.script.asked.isEmpty() ? QString() : answers.script.asked.first().text;
        if (!aliased || said != AliasTexts::kAliased)
            problems << QStringLiteral("Alias from Engine: ") + said;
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
        const QString page = HelpFile::helpTargetPath();
        if (QFileInfo(QFileInfo(page).absolutePath()).absolutePath() != QDir::cleanPath(expectedParent)
            || bytesOf(page) != HelpFile::ownHelpPage())
            return {QStringLiteral("the help page is \"%1\", not in a run folder in %2").arg(page, expectedParent)};
        // Its folder would go at the end of the run, which this child process skips.
        QDir(QFileInfo(page).absolutePath()).removeRecursively();
        return {};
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

    // Beside the test program, not in /tmp: one test puts a file system of its own over
    // /tmp.
    QTemporaryDir root{QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()
                       + QStringLiteral("/scratch-places-XXXXXX")};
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
    const QString problems = inChildProcess([&] {
        startSession(home, {}, temporary, 002);
        QStringList found = replaceAndAlias();
        found << helpPageIn(cache + QStringLiteral("/vantorel"));
        found << runFolderIn(cache + QStringLiteral("/vantorel"));
        return found;
    });
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
    EXPECT_EQ(modeOf(cache), mode_t(0700));
    EXPECT_EQ(modeOf(cache + QStringLiteral("/vantorel")), mode_t(0700));
}

// A cache folder the user's group can write (made so by other programs under umask
// 002): the run gets a folder of its own in the temporary folder, and the user's
// cache folder is left as it is.
TEST_F(ScratchPlaces, ACacheFolderTheGroupCanWrite)
{
    const QString cache = home + QStringLiteral("/.cache");
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_EQ(::chmod(encoded(cache).constData(), 0775), 0);
    const QString problems = inChildProcess([&] {
        startSession(home, {}, temporary, 002);
        QStringList found = replaceAndAlias();
        found << helpPageIn(temporary);
        found << runFolderIn(temporary);
        return found;
    });
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
    EXPECT_EQ(modeOf(cache), mode_t(0775));
    EXPECT_TRUE(QDir(cache).isEmpty());
    EXPECT_TRUE(QDir(temporary).isEmpty()) << "the run's folder goes with the run";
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
        const QString problems = inChildProcess([&] {
            startSession(userHome, runtime, temporary, 022);
            QStringList found = replaceAndAlias();
            found << helpPageIn(temporary);
            found << runFolderIn(temporary);
            return found;
        });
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
        // The build folder may itself lie in /tmp: it is held open and laid back over the
        // new file system at its old path, so the installation stays where it was. Held
        // open inside the private mount namespace, as only its own mounts can be laid.
        QString whyNot;
        if (!enterPrivateMountNamespace(&whyNot))
            return QStringList{QStringLiteral("skipped: ") + whyNot};
        const int work = ::open(encoded(root.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        SmallDisk otherTmp(QStringLiteral("/tmp"), 1 << 20);
        if (!otherTmp.active() || ::chmod("/tmp", 0777) != 0)
            return QStringList{QStringLiteral("skipped: ") + otherTmp.whyNot()};
        if (!QFileInfo::exists(root.path())) {
            const QByteArray held = "/proc/self/fd/" + QByteArray::number(work);
            if (work < 0 || !QDir().mkpath(root.path())
                || ::mount(held.constData(), encoded(root.path()).constData(), nullptr, MS_BIND, nullptr) != 0)
                return QStringList{QStringLiteral("the build folder in /tmp could not be kept in view: %1")
                                       .arg(QString::fromLocal8Bit(std::strerror(errno)))};
        }
        const QString why = QStringLiteral("No folder for scratch files could be made: %1 can be changed by other "
                                           "users, and %2 is no folder, and /tmp is not protected from other users.")
                                .arg(QDir::toNativeSeparators(cache), QDir::toNativeSeparators(missing));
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
