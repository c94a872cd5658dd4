// The start-up clean-up of what killed runs left: it may remove only what this program
// made. Every case runs in a private temporary tree: the per-user place, the program
// folder and the temporary folder all point into it.
#include "common/ScratchFolder.h"

#include "common/AtomicFile.h"
#include "common/SafeRewrite.h"

#include "TestFiles.h"
#include "FileTree.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/AsAnotherUser.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// Sets a file's (or a folder's, or a link's own) time stamp `seconds` back from now.
void age(const QString& path, int seconds)
{
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ::lutimes(encoded(path).constData(), times);
}

// The user id of "nobody", or nullopt when files cannot be given away here.
std::optional<uid_t> nobody()
{
    if (::geteuid() != 0)
        return std::nullopt;
    const passwd* entry = ::getpwnam("nobody");
    if (!entry || entry->pw_uid == 0)
        return std::nullopt;
    return entry->pw_uid;
}

const char kNeedsRoot[] = "files can be given to another user only by the super-user";

// Gives `path` and everything in it to `uid`.
void giveAway(const QString& path, uid_t uid)
{
    ::lchown(encoded(path).constData(), uid, uid);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(encoded(it.next()).constData(), uid, uid);
}

// Runs `work` in a child process and gives its result; nullopt when the child died or
// had not ended after a minute: a hang fails the test instead of stalling it.
std::optional<int> withWatchdog(const std::function<int()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        ::close(pipeFds[0]);
        const int result = work();
        const bool sent = ::write(pipeFds[1], &result, sizeof result) == ssize_t(sizeof result);
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::optional<int> result;
    for (int tick = 0; tick < 600; ++tick) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            int value = 0;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0
                && ::read(pipeFds[0], &value, sizeof value) == ssize_t(sizeof value))
                result = value;
            ::close(pipeFds[0]);
            return result;
        }
        ::usleep(100 * 1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(pipeFds[0]);
    return std::nullopt;
}

// What a killed run left: its folder and the temporaries it made.
struct KilledRun {
    QString folder;
    QStringList temporaries;
};

// A run that dies without cleaning up: it makes its folder in `base`, lets `work` make
// files (adding the temporaries it makes to the list), and ends as if killed. With
// `privatePlace` its per-user place is that one.
KilledRun killedRun(const QString& base, const std::function<bool(ScratchFolder&, QStringList&)>& work,
                    const QString& privatePlace = {})
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(pipeFds[0]);
        if (!privatePlace.isEmpty())
            qputenv("VANTOREL_SCRATCH_BASE", encoded(privatePlace));
        ScratchFolder run(base);
        QStringList made;
        bool ok = !run.path().isEmpty() && work(run, made);
        const QByteArray paths = encoded((QStringList(run.path()) + made).join(u'\n'));
        ok = ok && ::write(pipeFds[1], paths.constData(), size_t(paths.size())) == paths.size();
        ::_exit(ok ? 0 : 1); // no clean-up: as killed
    }
    ::close(pipeFds[1]);
    QByteArray paths;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        paths.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    QStringList lines = QFile::decodeName(paths).split(u'\n');
    return {lines.takeFirst(), lines};
}

// Makes a temporary beside `target` as a rewrite does and writes part of the new
// bytes, as a rewrite killed mid-write leaves it. Its path goes to `made`.
bool halfRewrite(ScratchFolder& run, const QString& target, QStringList& made)
{
    const ScratchFolder::Temporary temporary = run.makeTemporaryBeside(target, 0600);
    if (temporary.fd < 0)
        return false;
    const bool written = ::write(temporary.fd, "half", 4) == 4;
    ::close(temporary.fd);
    made << temporary.path;
    return written;
}

class Cleanup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const QString* folder : {&base, &program, &temporary, &home, &trainset, &activities})
            ASSERT_TRUE(QDir().mkpath(*folder));
        ASSERT_EQ(::chmod(encoded(base).constData(), 0700), 0);
    }

    QString at(const QString& folder, const char* name) const { return folder + u'/' + QLatin1String(name); }

    // A killed run with no private place, so in the temporary folder, that made a
    // scratch file and was killed while rewriting each of `targets`.
    KilledRun killedInTemporary(const QStringList& targets)
    {
        const QString open = root.filePath(QStringLiteral("open"));
        QDir().mkpath(open);
        ::chmod(encoded(open).constData(), 0777);
        const KilledRun run = killedRun(
            {},
            [&](ScratchFolder& run, QStringList& made) {
                bool ok = run.write(QStringLiteral("copy.act"), "scratch").ok;
                for (const QString& target : targets)
                    ok = ok && halfRewrite(run, target, made);
                return ok;
            },
            open);
        EXPECT_EQ(QFileInfo(run.folder).absolutePath(), QFileInfo(qEnvironmentVariable("TMPDIR")).canonicalFilePath());
        return run;
    }

    // A unit file in the installation, as a rewrite would note it.
    QString unitFile(const char* unit, const char* name)
    {
        const QString folder = at(trainset, unit);
        QDir().mkpath(folder);
        const QString path = at(folder, name);
        EXPECT_TRUE(writeBytes(path, "SIMISA@@@@@@@@@@JINX0w0t______\n"));
        return path;
    }

    // A killed run in the private place that made a scratch file and was killed while
    // rewriting each of `targets`.
    KilledRun killedRewriting(const QStringList& targets)
    {
        const KilledRun run = killedRun(base, [&](ScratchFolder& run, QStringList& made) {
            bool ok = run.write(QStringLiteral("copy.act"), "scratch").ok;
            for (const QString& target : targets)
                ok = ok && halfRewrite(run, target, made);
            return ok;
        });
        EXPECT_FALSE(run.folder.isEmpty());
        return run;
    }

    // Cleans as a start-up would, under a watchdog; temporaries made until now count
    // as older than that start-up.
    std::optional<int> cleanUp(const QString& where)
    {
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(2);
        return withWatchdog([&] { return ScratchFolder::removeLeftovers(where, started); });
    }
    std::optional<int> cleanUp() { return cleanUp(base); }

    // In a folder other users reach: a place below one they may not pass is no one else's
    // to change, whatever its mode.
    TemporaryDirOthersReach root;
    const QString base = root.filePath(QStringLiteral("base"));
    const QString program = root.filePath(QStringLiteral("program"));
    const QString temporary = root.filePath(QStringLiteral("tmp"));
    const QString home = root.filePath(QStringLiteral("home"));
    const QString msts = root.filePath(QStringLiteral("MSTS"));
    const QString trainset = msts + QStringLiteral("/Trains/TrainSet");
    const QString activities = msts + QStringLiteral("/ROUTES/R/ACTIVITIES");
    ScopedEnvironment privatePlace{"VANTOREL_SCRATCH_BASE", base};
    ScopedEnvironment programFolder{"VANTOREL_HOME", program};
    ScopedEnvironment temporaryFolder{"TMPDIR", temporary};
};

} // namespace

// The program folder and the shared temporary folder are never searched: nothing there
// can be proved ours. In the private place only folders carrying our mark count.
TEST_F(Cleanup, FoldersNotProvedOursStay)
{
    const QString marked = killedRewriting({}).folder;
    ASSERT_FALSE(marked.isEmpty());
    const QString lock = at(marked, ".run.lock");
    const QString mark = at(marked, ".vantorel-run");
    const QByteArray markBytes = readBytes(mark);

    struct Case {
        const char* what;
        QString folder;
        std::function<void(const QString&)> make; // beyond a user's file in it
    };
    const auto noLock = [](const QString&) {};
    const auto deadLock = [&](const QString& folder) { QFile::copy(lock, folder + QStringLiteral("/.run.lock")); };
    const auto wrongMark = [&](const QString& folder) {
        deadLock(folder);
        writeBytes(folder + QStringLiteral("/.vantorel-run"), "Vantorel run folder Scratch-Other1\n");
    };
    const auto markAsLink = [&](const QString& folder) {
        deadLock(folder);
        writeBytes(root.filePath(QStringLiteral("a mark")), markBytes);
        QFile::link(root.filePath(QStringLiteral("a mark")), folder + QStringLiteral("/.vantorel-run"));
    };
    const std::vector<Case> cases = {
        {"a user's folder in the temporary folder", at(temporary, "Scratch-photos"), noLock},
        {"one with a dead lock in the temporary folder", at(temporary, "Scratch-AbC123"), deadLock},
        {"a user's folder in the program folder", at(program, "scratch-Backup"), noLock},
        {"one in capitals beside the program", at(program, "SCRATCH-Abc123"), deadLock},
        {"a user's folder in the private place", at(base, "Scratch-photos"), noLock},
        {"one with a dead lock but no mark", at(base, "Scratch-Nomark"), deadLock},
        {"one with the mark of another folder", at(base, "Scratch-Wrong1"), wrongMark},
        {"one whose mark is a link", at(base, "Scratch-Linked"), markAsLink},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeBytes(at(c.folder, "holiday.jpg"), "user's"));
        ASSERT_TRUE(writeBytes(at(c.folder, ".temporaries"), "user's notes"));
        c.make(c.folder);
        age(c.folder, 3600);
    }

    EXPECT_TRUE(cleanUp(QString()).has_value());
    EXPECT_TRUE(cleanUp(program).has_value());
    EXPECT_TRUE(cleanUp(temporary).has_value());
    for (const Case& c : cases) {
        EXPECT_EQ(readBytes(at(c.folder, "holiday.jpg")), "user's") << c.what;
        EXPECT_EQ(readBytes(at(c.folder, ".temporaries")), "user's notes") << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(marked)) << "the killed run's own folder goes";
}

// Only the user's own folders and notes steer a deletion: a folder, note or place of
// another user's is never acted on.
TEST_F(Cleanup, NothingAnotherUserOwnsSteersADeletion)
{
    const std::optional<uid_t> other = nobody();
    if (!other)
        GTEST_SKIP() << kNeedsRoot;
    const QString engine = unitFile("GP38", "GP38.eng");
    const QString bashrc = at(home, "bashrc");
    const QString profile = at(home, "profile");
    ASSERT_TRUE(writeBytes(bashrc, "user's"));
    ASSERT_TRUE(writeBytes(profile, "user's"));
    // Files of the user's named as our temporaries are, which the notes name exactly.
    const QStringList decoys = {at(home, ".bashrc.Ab12Cd34Ef56.vtmp"), at(home, ".profile.Ab12Cd34Ef56.vtmp"),
                                at(QFileInfo(engine).absolutePath(), ".GP38.eng.Ab12Cd34Ef56.vtmp")};
    QByteArray note;
    for (const QString& decoy : decoys)
        note += "temporary " + decoy.toUtf8() + '\n';

    // In the shared temporary folder, a folder named like ours, with a note.
    const QString planted = at(temporary, "Scratch-x1Y2z3");
    ASSERT_TRUE(writeBytes(at(planted, ".temporaries"), note));
    // In the private place, a folder made by this program whose owner is another user.
    const QString given = killedRewriting({}).folder;
    ASSERT_FALSE(given.isEmpty());
    ASSERT_TRUE(writeBytes(at(given, ".temporaries"), note));
    // A run of ours whose note is another user's.
    const QString foreignNote = killedRewriting({}).folder;
    ASSERT_TRUE(writeBytes(at(foreignNote, ".temporaries"), note));
    giveAway(at(foreignNote, ".temporaries"), *other);

    for (const QString& decoy : decoys)
        ASSERT_TRUE(writeBytes(decoy, "user's"));
    giveAway(planted, *other);
    giveAway(given, *other);
    age(planted, 3600);

    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(cleanUp(temporary).has_value());
        ASSERT_TRUE(cleanUp(QString()).has_value());
    }
    for (const QString& decoy : decoys)
        EXPECT_EQ(readBytes(decoy), "user's") << decoy.toStdString();
    EXPECT_EQ(readBytes(at(planted, ".temporaries")), note);
    EXPECT_EQ(readBytes(at(given, ".temporaries")), note);
    EXPECT_EQ(readBytes(at(foreignNote, ".temporaries")), note);
}

// A private place that others could write to, that is a link or another user's is not
// used at all: not even a dead run of ours in it is touched.
TEST_F(Cleanup, APlaceOthersCouldChangeIsNeverCleaned)
{
    if (const QString why = root.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "places others could change need a folder they reach: " << why.toStdString();
    const QString engine = unitFile("GP38", "GP38.eng");
    const KilledRun killed = killedRewriting({engine});
    ASSERT_EQ(killed.temporaries.size(), 1);
    const QString dead = killed.folder;
    const QString temporaryOfDead = killed.temporaries.at(0);
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(base, link));

    ASSERT_EQ(::chmod(encoded(base).constData(), 0777), 0);
    EXPECT_EQ(cleanUp(), std::optional<int>(0)) << "writable by others";
    ASSERT_EQ(::chmod(encoded(base).constData(), 0700), 0);
    {
        ScopedEnvironment throughALink("VANTOREL_SCRATCH_BASE", link);
        EXPECT_EQ(cleanUp(QString()), std::optional<int>(0)) << "a link";
        EXPECT_EQ(cleanUp(link), std::optional<int>(0)) << "a link";
    }
    if (const std::optional<uid_t> other = nobody()) {
        ASSERT_EQ(::chown(encoded(base).constData(), *other, *other), 0);
        EXPECT_EQ(cleanUp(), std::optional<int>(0)) << "another user's";
        ASSERT_EQ(::chown(encoded(base).constData(), 0, 0), 0);
    }
    EXPECT_EQ(readBytes(temporaryOfDead), "half");
    EXPECT_TRUE(QFileInfo::exists(at(dead, "copy.act")));
    // The same place once it is private again: the dead run's leftovers go.
    EXPECT_EQ(cleanUp(), std::optional<int>(4)); // temporary, scratch file, note, folder
    if (!nobody())
        GTEST_SKIP() << "checked without a place of another user's: " << kNeedsRoot;
}

// A note naming a file where this program writes no user's files is ignored, even in a
// folder of our own.
TEST_F(Cleanup, NotesActOnlyWhereTheProgramWritesUsersFiles)
{
    const QString bashrc = at(home, "bashrc");
    const QString settings = at(program, "settings.bin");
    const QString activity = at(activities, "run.act");
    for (const QString& file : {bashrc, settings, activity})
        ASSERT_TRUE(writeBytes(file, "user's"));
    const KilledRun killed = killedRewriting({bashrc, settings, activity});
    ASSERT_EQ(killed.temporaries.size(), 3);
    const QString dead = killed.folder;
    const QStringList outside = killed.temporaries.mid(0, 1);
    const QStringList inside = killed.temporaries.mid(1);

    EXPECT_EQ(cleanUp(), std::optional<int>(5)); // 2 temporaries, scratch file, note, folder
    for (const QString& file : outside)
        EXPECT_EQ(readBytes(file), "half") << file.toStdString();
    for (const QString& file : inside)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dead));
}

// A temporary made for a file of the program's own (the settings file) goes only from
// the settings folder the start-up names, when that is a folder of the user's own, and
// only when it is the very file the dead run made: a note naming a file elsewhere (in
// ~/Documents), or a file made there after the run ended, changes nothing. A start-up
// that knows no settings folder keeps them all, and the note, for one that does.
TEST_F(Cleanup, TheProgramsOwnTemporaryGoesOnlyFromTheSettingsFolderAndOnlyTheRunsOwnFile)
{
    if (const QString why = root.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "places others could change need a folder they reach: " << why.toStdString();
    const QString settings = at(home, "config");
    const QString documents = at(home, "Documents");
    const QString open = at(home, "shared");
    for (const QString& folder : {settings, documents, open})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(encoded(settings).constData(), 0700), 0);
    ASSERT_EQ(::chmod(encoded(open).constData(), 0777), 0);
    const KilledRun killed = killedRun(base, [&](ScratchFolder& run, QStringList& made) {
        for (const QString& target : {at(settings, "settings.conf"), at(documents, "letter.odt"), at(open, "settings.conf")}) {
            const ScratchFolder::Temporary temporary = run.makeTemporaryBeside(target, 0600, true);
            if (temporary.fd < 0)
                return false;
            ::close(temporary.fd);
            made << temporary.path;
        }
        return true;
    });
    ASSERT_EQ(killed.temporaries.size(), 3);
    // Noted by hand: names of the temporaries' form in the settings folder, one made
    // after the run ended and one with the run's own note of another file.
    const QString newer = at(settings, ".settings.conf.Newer0000000.vtmp");
    const QString otherFile = at(settings, ".settings.conf.Other0000000.vtmp");
    QFile note(at(killed.folder, ".temporaries"));
    ASSERT_TRUE(note.open(QIODevice::Append));
    note.write("own temporary " + encoded(newer) + "\nown temporary " + encoded(otherFile) + "\nmade 1 2 "
               + encoded(otherFile) + '\n');
    note.close();
    age(at(killed.folder, ".temporaries"), 30);
    ASSERT_TRUE(writeBytes(newer, "made later"));
    ASSERT_TRUE(writeBytes(otherFile, ""));
    const QStringList all = killed.temporaries + QStringList{newer, otherFile};

    const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(2);
    ASSERT_TRUE(withWatchdog([&] { return ScratchFolder::removeLeftovers(base, started); }).has_value());
    for (const QString& file : all)
        EXPECT_TRUE(QFileInfo::exists(file)) << "without the settings folder: " << file.toStdString();
    EXPECT_TRUE(QFileInfo::exists(at(killed.folder, ".temporaries")));

    ASSERT_TRUE(withWatchdog([&] { return ScratchFolder::removeLeftovers(base, started, settings); }).has_value());
    EXPECT_FALSE(QFileInfo::exists(killed.temporaries[0])) << "the run's own, in the settings folder";
    EXPECT_TRUE(QFileInfo::exists(killed.temporaries[1])) << "in ~/Documents";
    EXPECT_TRUE(QFileInfo::exists(killed.temporaries[2])) << "in a folder others may change";
    EXPECT_EQ(readBytes(newer), "made later");
    EXPECT_TRUE(QFileInfo::exists(otherFile)) << "not the file the run made";
    EXPECT_FALSE(QFileInfo::exists(killed.folder));

    // A settings folder others may change is none of the user's own: nothing goes there.
    const KilledRun inOpen = killedRun(base, [&](ScratchFolder& run, QStringList& made) {
        const ScratchFolder::Temporary temporary = run.makeTemporaryBeside(at(open, "settings.conf"), 0600, true);
        if (temporary.fd < 0)
            return false;
        ::close(temporary.fd);
        made << temporary.path;
        return true;
    });
    ASSERT_EQ(inOpen.temporaries.size(), 1);
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(2);
    ASSERT_TRUE(withWatchdog([&] { return ScratchFolder::removeLeftovers(base, later, open); }).has_value());
    EXPECT_TRUE(QFileInfo::exists(inOpen.temporaries[0]));
}

// A FIFO where a note, a lock or a mark belongs is never opened for reading: the
// clean-up ends.
TEST_F(Cleanup, AFifoForANoteOrALockNeverHangs)
{
    const QString engine = unitFile("GP38", "GP38.eng");
    struct Case {
        const char* what;
        QString folder; // empty: a killed run's of our own
        const char* fifo;
    };
    const std::vector<Case> cases = {
        {"note of a killed run", {}, ".temporaries"},
        {"lock of a killed run", {}, ".run.lock"},
        {"mark of a killed run", {}, ".vantorel-run"},
        {"note in the temporary folder", at(temporary, "Scratch-Fifo01"), ".temporaries"},
        {"lock in the temporary folder", at(temporary, "Scratch-Fifo02"), ".run.lock"},
        {"lock in the program folder", at(program, "Scratch-Fifo03"), ".run.lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = c.folder.isEmpty() ? killedRewriting({engine}).folder : c.folder;
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString fifo = at(folder, c.fifo);
        QFile::remove(fifo);
        ASSERT_EQ(::mkfifo(encoded(fifo).constData(), 0600), 0);
        age(folder, 3600);
    }
    EXPECT_TRUE(cleanUp().has_value()) << "the clean-up of the private place hung";
    EXPECT_TRUE(cleanUp(QString()).has_value()) << "the start-up's clean-up hung";
    EXPECT_TRUE(cleanUp(temporary).has_value()) << "the clean-up hung";
    EXPECT_TRUE(cleanUp(program).has_value()) << "the clean-up hung";
    for (const Case& c : cases) {
        if (!c.folder.isEmpty()) {
            struct stat st {};
            EXPECT_EQ(::lstat(encoded(at(c.folder, c.fifo)).constData(), &st), 0) << c.what;
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << c.what;
        }
    }
}

// A living run that noted the same file as a dead one keeps its temporary, however old.
TEST_F(Cleanup, ALivingRunsTemporaryStays)
{
    const QString engine = unitFile("GP38", "GP38.eng");
    const KilledRun killed = killedRewriting({engine});
    ASSERT_EQ(killed.temporaries.size(), 1);
    const QString dead = killed.folder;
    const QString deadTemporary = killed.temporaries.at(0);

    // The living run, in a process of its own, is in the middle of its rewrite: its
    // temporary noted and made, until told to end.
    int toLiving[2];
    int fromLiving[2];
    ASSERT_EQ(::pipe(toLiving), 0);
    ASSERT_EQ(::pipe(fromLiving), 0);
    fflush(nullptr);
    const pid_t living = ::fork();
    ASSERT_GE(living, 0);
    if (living == 0) {
        ScratchFolder run(base);
        QStringList made;
        const QByteArray ready = halfRewrite(run, engine, made) ? encoded(made.at(0)) : QByteArray("-");
        (void)::write(fromLiving[1], ready.constData(), size_t(ready.size()));
        char end = 0;
        (void)::read(toLiving[0], &end, 1);
        QFile::remove(made.value(0)); // its rewrite done
        run.removeAll();
        ::_exit(0);
    }
    char buffer[4096];
    const ssize_t got = ::read(fromLiving[0], buffer, sizeof buffer);
    ASSERT_GT(got, 1);
    const QString livingTemporary = QFile::decodeName(QByteArray(buffer, got));
    // The dead run's note names the living one's temporary too, as if both had chosen
    // the same name.
    QFile deadNote(at(dead, ".temporaries"));
    ASSERT_TRUE(deadNote.open(QIODevice::Append));
    ASSERT_TRUE(deadNote.write("temporary " + encoded(livingTemporary) + '\n') > 0);
    deadNote.close();

    const std::optional<int> removed = cleanUp();
    EXPECT_EQ(readBytes(livingTemporary), "half");
    const char end = 'e';
    (void)::write(toLiving[1], &end, 1);
    ::waitpid(living, nullptr, 0);
    for (int fd : {toLiving[0], toLiving[1], fromLiving[0], fromLiving[1]})
        ::close(fd);

    EXPECT_EQ(removed, std::optional<int>(1)) << "the dead run's own temporary";
    EXPECT_FALSE(QFileInfo::exists(deadTemporary));
    EXPECT_TRUE(QFileInfo::exists(at(dead, ".temporaries"))) << "kept, so that a later start-up can finish";
    // Once that run has ended, the next start-up takes the dead one's own files.
    EXPECT_EQ(cleanUp(), std::optional<int>(3)); // scratch file, note, folder
    EXPECT_FALSE(QFileInfo::exists(dead));
}

// What a killed run made goes, the folders of living runs and their files stay, and
// what it did not note stays, whatever its name: a user's file named as a temporary
// is, or was by an earlier version, made while that run lived.
TEST_F(Cleanup, StartUpRemovesWhatKilledRunsLeft)
{
    const QString engine = unitFile("GP38", "GP38.eng");
    const QString folder = QFileInfo(engine).absolutePath();
    ASSERT_TRUE(writeBytes(at(folder, ".GP38.eng.backup"), "user's"));
    age(at(folder, ".GP38.eng.backup"), 3600);
    const QStringList usersFiles = {".GP38.eng.Xy9Zq1", ".GP38.eng.new",   ".GP38.eng.new2",
                                    ".GP38.eng.Ab12Cd34Ef56.vtmp", "GP38.eng.AbC123", ".GP38.eng.bak",
                                    ".other.eng.AbC123"};

    const KilledRun dead = killedRun(base, [&](ScratchFolder& run, QStringList& made) {
        bool ok = run.write(QStringLiteral("copy.act"), "scratch").ok && halfRewrite(run, engine, made)
            && halfRewrite(run, engine, made);
        for (const QString& name : usersFiles)
            ok = ok && writeBytes(folder + u'/' + name, "user's");
        return ok;
    });
    ASSERT_FALSE(dead.folder.isEmpty());
    ASSERT_EQ(dead.temporaries.size(), 2);
    // A living run in this process, whose folder and files stay.
    ScratchFolder living(base);
    ASSERT_TRUE(living.write(QStringLiteral("mine.act"), "alive").ok);
    ASSERT_EQ(QDir(base).entryList({QStringLiteral("Scratch-*")}, QDir::Dirs).size(), 2);

    // 2 temporaries, the dead run's file and note, its folder.
    EXPECT_EQ(cleanUp(), std::optional<int>(5));
    EXPECT_EQ(QDir(base).entryList({QStringLiteral("Scratch-*")}, QDir::Dirs),
              QStringList(QFileInfo(living.path()).fileName()));
    EXPECT_EQ(readBytes(at(living.path(), "mine.act")), "alive");
    QStringList beside = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    beside.sort();
    QStringList expected = usersFiles + QStringList{QStringLiteral(".GP38.eng.backup"), QStringLiteral("GP38.eng")};
    expected.sort();
    EXPECT_EQ(beside, expected);
    for (const QString& name : usersFiles)
        EXPECT_EQ(readBytes(folder + u'/' + name), "user's") << name.toStdString();
    EXPECT_EQ(cleanUp(), std::optional<int>(0)) << "a second start-up finds nothing more";

    // A folder whose run ended leaving someone else's file in it is no longer marked:
    // no start-up touches it.
    ASSERT_TRUE(writeBytes(at(living.path(), "notours.eng"), "someone else's"));
    const QString ended = living.path();
    living.removeAll();
    EXPECT_EQ(cleanUp(), std::optional<int>(0));
    EXPECT_EQ(readBytes(at(ended, "notours.eng")), "someone else's");
}

// A note of an earlier version names only the files rewritten: it proves nothing, so
// only the dead run's own folder goes.
TEST_F(Cleanup, ANoteOfTargetsOnlyRemovesNothingBesideThem)
{
    const QString engine = unitFile("GP38", "GP38.eng");
    const QString folder = QFileInfo(engine).absolutePath();
    const QStringList named = {at(folder, ".GP38.eng.Xy9Zq1"), at(folder, ".GP38.eng.new")};
    const KilledRun dead = killedRun(base, [&](ScratchFolder& run, QStringList&) {
        bool ok = run.write(QStringLiteral("copy.act"), "scratch").ok
            && writeBytes(run.path() + QStringLiteral("/.temporaries"), encoded(engine) + '\n');
        for (const QString& file : named)
            ok = ok && writeBytes(file, "half");
        return ok;
    });
    ASSERT_FALSE(dead.folder.isEmpty());
    EXPECT_EQ(cleanUp(), std::optional<int>(3)); // scratch file, note, folder
    for (const QString& file : named)
        EXPECT_EQ(readBytes(file), "half") << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dead.folder));
}

// The clean-up against a tree of decoys: users' folders and files named like ours,
// links, FIFOs, foreign notes and folders owned by another user, around what two
// killed runs really left. Only what those runs made may go.
TEST_F(Cleanup, NeverRemovesAFileItDidNotMake)
{
    const QString engine = unitFile("GP38", "GP38.eng");
    const QString wagon = unitFile("Hoppers", "Hopper.wag");
    const QString activity = at(activities, "run.act");
    const QString bashrc = at(home, "bashrc");
    for (const QString& file : {activity, bashrc})
        ASSERT_TRUE(writeBytes(file, "user's"));
    const QString engineFolder = QFileInfo(engine).absolutePath();
    const QString wagonFolder = QFileInfo(wagon).absolutePath();

    // What two killed runs made: their folders, and temporaries beside the files they
    // were rewriting.
    const KilledRun first = killedRewriting({engine, wagon, bashrc, engine, activity});
    const KilledRun second = killedRewriting({activity, engine, engine, wagon, activity});
    ASSERT_EQ(first.temporaries.size(), 5);
    ASSERT_EQ(second.temporaries.size(), 5);
    // Two more, whose note or lock is then replaced by a link or a FIFO.
    const QString linkedNote = killedRewriting({}).folder;
    const QString fifoLock = killedRewriting({}).folder;
    std::map<QString, QByteArray> made;
    for (const QString& folder : {first.folder, second.folder, linkedNote, fifoLock}) {
        ASSERT_FALSE(folder.isEmpty());
        made[folder] = {};
        for (const auto& [path, identity] : treeOf(folder))
            made[path] = identity;
    }
    for (const QString& file : first.temporaries + second.temporaries)
        made[file] = {};
    // Where the program writes users' files; beside "bashrc" the temporary may stay.
    QStringList madeTemporaries = {first.temporaries.at(0), first.temporaries.at(1), second.temporaries.at(0),
                                   second.temporaries.at(1)};

    // What lies at a noted path once the run is gone is no proof: an old file, a link,
    // a FIFO, a folder, another user's file are put where temporaries were.
    const std::optional<uid_t> other = nobody();
    const auto replaced = [&made](const QString& path) {
        made.erase(path);
        return QFile::remove(path);
    };
    ASSERT_TRUE(replaced(first.temporaries.at(3)) && writeBytes(first.temporaries.at(3), "user's"));
    age(first.temporaries.at(3), 3600);
    ASSERT_TRUE(replaced(second.temporaries.at(2)) && QFile::link(bashrc, second.temporaries.at(2)));
    ASSERT_TRUE(replaced(second.temporaries.at(3)));
    ASSERT_EQ(::mkfifo(encoded(second.temporaries.at(3)).constData(), 0600), 0);
    ASSERT_TRUE(replaced(second.temporaries.at(4)) && QDir().mkpath(second.temporaries.at(4)));
    if (other) {
        ASSERT_TRUE(replaced(first.temporaries.at(4)) && writeBytes(first.temporaries.at(4), "theirs"));
        giveAway(first.temporaries.at(4), *other);
    } else {
        madeTemporaries << first.temporaries.at(4);
    }
    // Beside the noted files, names like those of temporaries, never noted: one old
    // enough to predate the runs, a link, a FIFO, a folder, files made while the runs
    // lived, one beside a file noted where the program writes no user's files.
    ASSERT_TRUE(writeBytes(at(engineFolder, ".GP38.eng.backup"), "user's"));
    age(at(engineFolder, ".GP38.eng.backup"), 3600);
    ASSERT_TRUE(QFile::link(bashrc, at(engineFolder, ".GP38.eng.Link12")));
    ASSERT_EQ(::mkfifo(encoded(at(wagonFolder, ".Hopper.wag.Fifo12")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(at(wagonFolder, ".Hopper.wag.Dir123")));
    for (const QString& file : {at(engineFolder, ".GP38.eng.Ab12Cd34Ef56.vtmp"), at(engineFolder, ".GP38.eng.Kil123"),
                                at(wagonFolder, ".Hopper.wag.new"), at(activities, ".run.act.aaaaaa"),
                                at(activities, ".other.act.Q1w2E3"), at(home, ".bashrc.backup")})
        ASSERT_TRUE(writeBytes(file, "user's"));
    // Users' folders named like ours, everywhere, old and without locks.
    for (const QString& folder : {at(base, "Scratch-photos"), at(program, "scratch-Backup"),
                                  at(temporary, "Scratch-photos"), at(temporary, "SCRATCH-ABCDEF")}) {
        ASSERT_TRUE(writeBytes(at(folder, "holiday.jpg"), "user's"));
        age(folder, 3600);
    }
    // A foreign note in the temporary folder naming user's files as temporaries.
    const QString planted = at(temporary, "Scratch-x1Y2z3");
    const QString plantedFile = at(activities, ".run.act.Pl4nt3dN0t3s.vtmp");
    ASSERT_TRUE(writeBytes(plantedFile, "user's"));
    ASSERT_TRUE(writeBytes(at(planted, ".temporaries"), "temporary " + encoded(plantedFile) + '\n'));
    ASSERT_TRUE(writeBytes(at(planted, ".run.lock"), ""));
    age(planted, 3600);
    // A link where a run folder belongs, to a killed run's elsewhere.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("elsewhere"))));
    const QString elsewhere =
        killedRun(root.filePath(QStringLiteral("elsewhere")), [](ScratchFolder& run, QStringList&) {
            return run.write(QStringLiteral("copy.act"), "elsewhere").ok;
        }).folder;
    ASSERT_FALSE(elsewhere.isEmpty());
    ASSERT_TRUE(QFile::link(elsewhere, at(base, "Scratch-Link12")));
    // A note that is a link to a foreign one, and a lock that is a FIFO.
    const QString otherTemporary = at(activities, ".other.act.F0r31gnN0t3s.vtmp");
    ASSERT_TRUE(writeBytes(otherTemporary, "user's"));
    ASSERT_TRUE(
        writeBytes(root.filePath(QStringLiteral("foreign note")), "temporary " + encoded(otherTemporary) + '\n'));
    QFile::remove(at(linkedNote, ".temporaries"));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("foreign note")), at(linkedNote, ".temporaries")));
    made.erase(at(linkedNote, ".temporaries"));
    QFile::remove(at(fifoLock, ".run.lock"));
    ASSERT_EQ(::mkfifo(encoded(at(fifoLock, ".run.lock")).constData(), 0600), 0);
    made.erase(at(fifoLock, ".run.lock"));
    // A folder of ours given to another user, with its note naming its temporary.
    if (other) {
        const QString given = killedRewriting({activity}).folder;
        giveAway(given, *other);
    }

    const std::map<QString, QByteArray> before = treeOf(root.path());
    ASSERT_TRUE(cleanUp(QString()).has_value());
    ASSERT_TRUE(cleanUp(temporary).has_value());
    ASSERT_TRUE(cleanUp(program).has_value());
    const std::map<QString, QByteArray> after = treeOf(root.path());

    for (const auto& [path, identity] : before) {
        if (made.count(path))
            continue;
        const auto now = after.find(path);
        if (now == after.end())
            ADD_FAILURE() << "removed: " << path.toStdString() << " " << identity.toStdString();
        else
            EXPECT_EQ(now->second, identity) << "changed: " << path.toStdString();
    }
    for (const QString& file : madeTemporaries)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(first.folder));
    EXPECT_FALSE(QFileInfo::exists(second.folder));
    EXPECT_FALSE(QFileInfo::exists(at(linkedNote, "copy.act")));
    if (!other)
        GTEST_SKIP() << "checked without another user's files and folders: " << kNeedsRoot;
}

// A rewrite killed after any of its file operations: the next start-up removes the
// temporary it left, and nothing else.
TEST_F(Cleanup, AKilledRewritesTemporaryGoesAtTheNextStartUp)
{
    const QString engine = unitFile("GP38", "GP38.eng");
    const QString folder = QFileInfo(engine).absolutePath();
    const QString backup = at(folder, "GP38.eng.bak");
    const QString link = at(folder, "GP38.wag");
    const QString linked = at(home, "linked.wag");
    const QByteArray old = readBytes(engine);
    // A file of the user's named as today's temporaries are, made while the rewrites run.
    const QString usersFile = at(folder, ".GP38.eng.Ab12Cd34Ef56.vtmp");
    struct Case {
        const char* what;
        std::function<void()> rewrite;
    };
    const std::vector<Case> cases = {
        {"a rewrite with its backup",
         [&] { rewriteUserFile(snapshotUserFile(engine, 1 << 20), "new engine", backup, BackupRule::Replace); }},
        {"a write over a link", [&] { writeFileAtomically(link, "new wagon"); }},
    };
    for (const Case& c : cases) {
        // A clean run counts the operations.
        int operations = 0;
        setFileOperationProbe([&operations](const char*) { return ++operations, 0; });
        QFile::remove(link);
        ASSERT_TRUE(writeBytes(linked, "linked") && QFile::link(linked, link));
        c.rewrite();
        setFileOperationProbe({});
        ASSERT_GE(operations, 7) << c.what;
        int leftBehind = 0;
        for (int step = 1; step <= operations; ++step) {
            SCOPED_TRACE(std::string(c.what) + ", killed after operation " + std::to_string(step));
            ASSERT_TRUE(writeBytes(engine, old));
            QFile::remove(backup);
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(linked, link));
            const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
            fflush(nullptr);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int count = 0;
                setFileOperationProbe([&](const char*) {
                    if (++count == step)
                        ::_exit(0);
                    return 0;
                });
                c.rewrite();
                ::_exit(0);
            }
            ASSERT_EQ(::waitpid(child, nullptr, 0), child);
            ASSERT_TRUE(writeBytes(usersFile, "user's"));
            QStringList left = QDir(folder).entryList({QStringLiteral("*.vtmp")}, QDir::Files | QDir::Hidden);
            left.removeAll(QFileInfo(usersFile).fileName());
            leftBehind += left.size();

            ASSERT_TRUE(cleanUp().has_value());
            QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
            after.removeAll(QFileInfo(usersFile).fileName());
            after.removeAll(QFileInfo(backup).fileName()); // whole once renamed into place
            QStringList expected = before;
            expected.removeAll(QFileInfo(backup).fileName());
            EXPECT_EQ(after, expected);
            EXPECT_EQ(readBytes(usersFile), "user's");
            EXPECT_EQ(readBytes(linked), "linked");
            ASSERT_TRUE(QFile::remove(usersFile));
        }
        EXPECT_GT(leftBehind, 0) << c.what << ": no kill left a temporary to remove";
    }
}

// A run that rewrites many files keeps its note short, and still notes every temporary
// that may be left.
TEST_F(Cleanup, ALongRunsNoteKeepsWhatMayBeLeft)
{
    const QString engine = unitFile("GP38", "GP38.eng");
    constexpr int kRewrites = 40000;
    qint64 noteSize = 0;
    const KilledRun dead = killedRun(base, [&](ScratchFolder& run, QStringList& made) {
        bool ok = halfRewrite(run, engine, made);
        for (int i = 0; ok && i < kRewrites; ++i) {
            const ScratchFolder::Temporary done = run.makeTemporaryBeside(engine, 0600);
            ok = done.fd >= 0 && ::close(done.fd) == 0 && QFile::remove(done.path);
        }
        ok = ok && halfRewrite(run, engine, made);
        noteSize = QFileInfo(run.path() + QStringLiteral("/.temporaries")).size();
        return ok && writeBytes(run.path() + QStringLiteral("/size"), QByteArray::number(noteSize));
    });
    ASSERT_EQ(dead.temporaries.size(), 2);
    const qint64 lineSize = QByteArray("temporary " + encoded(dead.temporaries.at(0)) + '\n').size();
    EXPECT_LT(readBytes(at(dead.folder, "size")).toLongLong(), kRewrites * lineSize / 3);
    EXPECT_EQ(cleanUp(), std::optional<int>(5)); // 2 temporaries, size, note, folder
    for (const QString& temporary : dead.temporaries)
        EXPECT_FALSE(QFileInfo::exists(temporary)) << temporary.toStdString();
}

// A run killed where it had no private place leaves its folder in the temporary folder:
// the next start-up removes it and its noted temporaries on the same proofs as in the
// private place (the user's own folder under our name, 0700, its mark, its lock free),
// and nothing else there, however like ours it looks.
TEST_F(Cleanup, ARunKilledInTheTemporaryFolderGoesAndNothingElseThere)
{
    if (const QString why = root.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "places others could change need a folder they reach: " << why.toStdString();
    const QString engine = unitFile("GP38", "GP38.eng");
    const QString activity = at(activities, "run.act");
    ASSERT_TRUE(writeBytes(activity, "user's"));
    const KilledRun dead = killedInTemporary({engine, activity});
    ASSERT_EQ(dead.temporaries.size(), 2);
    std::map<QString, QByteArray> made = treeOf(dead.folder);
    made[dead.folder] = {};
    for (const QString& file : dead.temporaries)
        made[file] = {};

    // What is not proved a dead run of ours: a run folder others could once read or
    // write, one renamed (its mark names another), a private place's run folder moved
    // here (a name never made here), a link and a file under our names, a user's folder
    // under our name, another user's run folder, and a living run's.
    const KilledRun opened = killedInTemporary({activity});
    ASSERT_EQ(::chmod(encoded(opened.folder).constData(), 0755), 0);
    const KilledRun renamed = killedInTemporary({engine});
    ASSERT_EQ(::rename(encoded(renamed.folder).constData(), encoded(at(temporary, "vantorel-Renamd")).constData()), 0);
    const KilledRun moved = killedRewriting({engine});
    ASSERT_EQ(::rename(encoded(moved.folder).constData(),
                       encoded(temporary + u'/' + QFileInfo(moved.folder).fileName()).constData()),
              0);
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const KilledRun linked = killedRun(elsewhere, [](ScratchFolder& run, QStringList&) {
        return run.write(QStringLiteral("copy.act"), "elsewhere").ok;
    });
    ASSERT_TRUE(QFile::link(linked.folder, at(temporary, "vantorel-Link12")));
    ASSERT_TRUE(writeBytes(at(temporary, "vantorel-File12"), "user's"));
    ASSERT_TRUE(writeBytes(at(temporary, "vantorel-photos/holiday.jpg"), "user's"));
    ASSERT_EQ(::chmod(encoded(at(temporary, "vantorel-photos")).constData(), 0700), 0);
    const std::optional<uid_t> other = nobody();
    if (other)
        giveAway(killedInTemporary({activity}).folder, *other);
    ScratchFolder living;
    {
        ScopedEnvironment noPrivatePlace("VANTOREL_SCRATCH_BASE", root.filePath(QStringLiteral("open")));
        ASSERT_TRUE(living.write(QStringLiteral("mine.act"), "alive").ok);
    }
    ASSERT_EQ(QFileInfo(living.path()).absolutePath(), temporary);

    const std::map<QString, QByteArray> before = treeOf(root.path());
    EXPECT_EQ(cleanUp(QString()), std::optional<int>(5)); // 2 temporaries, scratch file, note, folder
    const std::map<QString, QByteArray> after = treeOf(root.path());
    for (const auto& [path, identity] : before) {
        const auto now = after.find(path);
        if (made.count(path))
            EXPECT_TRUE(now == after.end()) << "left: " << path.toStdString();
        else if (now == after.end())
            ADD_FAILURE() << "removed: " << path.toStdString() << " " << identity.toStdString();
        else
            EXPECT_EQ(now->second, identity) << "changed: " << path.toStdString();
    }
    EXPECT_EQ(readBytes(at(living.path(), "mine.act")), "alive");
    if (!other)
        GTEST_SKIP() << "checked without another user's run folder: " << kNeedsRoot;
}

// A temporary folder, or a folder on its way, that others could change is never
// cleaned: there a folder under our name proves nothing. Once it is protected again the
// dead run's leftovers go.
TEST_F(Cleanup, ATemporaryFolderOthersCouldChangeIsNeverCleaned)
{
    if (const QString why = root.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "places others could change need a folder they reach: " << why.toStdString();
    const QString engine = unitFile("GP38", "GP38.eng");
    const QString shared = root.filePath(QStringLiteral("shared"));
    const QString nested = shared + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(nested));
    ScopedEnvironment nestedTemporary("TMPDIR", nested);
    const KilledRun dead = killedInTemporary({engine});
    ASSERT_EQ(dead.temporaries.size(), 1);

    struct Case {
        const char* what;
        QString folder;
        mode_t mode;
        bool anotherUsers;
    };
    const std::optional<uid_t> other = nobody();
    const std::vector<Case> cases = {
        {"the temporary folder writable by others without the sticky bit", nested, 0777, false},
        // A group that is not the user's alone: the user is not even in it.
        {"the temporary folder writable by another group without the sticky bit", nested, 0775, true},
        {"a folder on its way writable by others", shared, 0777, false},
        {"a folder on its way another user's", shared, 0755, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.anotherUsers && !other)
            continue;
        ASSERT_EQ(::chmod(encoded(c.folder).constData(), c.mode), 0);
        if (c.anotherUsers) {
            // Another user's, or (writable by its group) only of another user's group.
            const uid_t owner = c.mode == 0775 ? ::geteuid() : *other;
            ASSERT_EQ(::chown(encoded(c.folder).constData(), owner, *other), 0);
        }
        EXPECT_TRUE(cleanUp(QString()).has_value());
        EXPECT_EQ(readBytes(dead.temporaries.at(0)), "half");
        EXPECT_EQ(readBytes(at(dead.folder, "copy.act")), "scratch");
        ASSERT_EQ(::chmod(encoded(c.folder).constData(), 0755), 0);
        ASSERT_EQ(::chown(encoded(c.folder).constData(), ::geteuid(), ::getegid()), 0);
    }
    EXPECT_EQ(cleanUp(QString()), std::optional<int>(4)); // temporary, scratch file, note, folder
    EXPECT_FALSE(QFileInfo::exists(dead.folder));
    EXPECT_FALSE(QFileInfo::exists(dead.temporaries.at(0)));
    if (!other)
        GTEST_SKIP() << "checked without a folder of another user's: " << kNeedsRoot;
}
