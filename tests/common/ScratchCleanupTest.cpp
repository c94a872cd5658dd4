// The start-up clean-up of what killed runs left: it may remove only what this program
// made. Every case runs in a private temporary tree: the per-user place, the program
// folder and the temporary folder all point into it.
#include "common/ScratchFolder.h"

#include "TestFiles.h"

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

#include <gtest/gtest.h>

namespace {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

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

// A run that dies without cleaning up: it makes its folder in `base`, lets `work` note
// targets and make files, and ends as if killed. Gives its folder.
QString killedRun(const QString& base, const std::function<bool(ScratchFolder&)>& work)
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
        ScratchFolder run(base);
        const QByteArray path = encoded(run.path());
        const bool ok = !path.isEmpty() && work(run)
            && ::write(pipeFds[1], path.constData(), size_t(path.size())) == path.size();
        ::_exit(ok ? 0 : 1); // no clean-up: as killed
    }
    ::close(pipeFds[1]);
    QByteArray path;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        path.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? QFile::decodeName(path) : QString();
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

    // A unit file in the installation, as a rewrite would note it.
    QString unitFile(const char* unit, const char* name)
    {
        const QString folder = at(trainset, unit);
        QDir().mkpath(folder);
        const QString path = at(folder, name);
        EXPECT_TRUE(writeBytes(path, "SIMISA@@@@@@@@@@JINX0w0t______\n"));
        return path;
    }

    // A killed run in the private place that noted `targets` and left the given
    // temporaries and a scratch file.
    QString killedRunLeaving(const QStringList& targets, const QStringList& temporaries)
    {
        const QString folder = killedRun(base, [&](ScratchFolder& run) {
            bool ok = run.write(QStringLiteral("copy.act"), "scratch").ok;
            for (const QString& target : targets)
                run.noteTemporaryBeside(target);
            for (const QString& file : temporaries)
                ok = ok && writeBytes(file, "half");
            return ok;
        });
        EXPECT_FALSE(folder.isEmpty());
        return folder;
    }

    // Cleans as a start-up would, under a watchdog; temporaries made until now count
    // as older than that start-up.
    std::optional<int> cleanUp(const QString& where)
    {
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(2);
        return withWatchdog([&] { return ScratchFolder::removeLeftovers(where, started); });
    }
    std::optional<int> cleanUp() { return cleanUp(base); }

    QTemporaryDir root;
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
    const QString marked = killedRunLeaving({}, {});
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
    // Noting "bashrc" makes ".bashrc.backup" look like a temporary of its rewrite.
    const QString bashrc = at(home, "bashrc");
    const QString profile = at(home, "profile");
    ASSERT_TRUE(writeBytes(bashrc, "user's"));
    ASSERT_TRUE(writeBytes(profile, "user's"));
    const QByteArray note = (engine + u'\n' + bashrc + u'\n' + profile + u'\n').toUtf8();

    // In the shared temporary folder, a folder named like ours, with a note.
    const QString planted = at(temporary, "Scratch-x1Y2z3");
    ASSERT_TRUE(writeBytes(at(planted, ".temporaries"), note));
    // In the private place, a folder made by this program whose owner is another user.
    const QString given = killedRunLeaving({engine}, {});
    ASSERT_FALSE(given.isEmpty());
    ASSERT_TRUE(writeBytes(at(given, ".temporaries"), note));
    // A run of ours whose note is another user's.
    const QString foreignNote = killedRunLeaving({}, {});
    ASSERT_TRUE(writeBytes(at(foreignNote, ".temporaries"), note));
    giveAway(at(foreignNote, ".temporaries"), *other);

    const QStringList decoys = {at(home, ".bashrc.backup"), at(home, ".profile.new"),
                                at(QFileInfo(engine).absolutePath(), ".GP38.eng.Ab12Cd")};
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
    const QString engine = unitFile("GP38", "GP38.eng");
    const QString temporaryOfDead = at(QFileInfo(engine).absolutePath(), ".GP38.eng.new");
    const QString dead = killedRunLeaving({engine}, {temporaryOfDead});
    ASSERT_FALSE(dead.isEmpty());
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
    const QStringList outside = {at(home, ".bashrc.backup"), at(home, ".bashrc.new")};
    const QStringList inside = {at(program, ".settings.bin.new"), at(activities, ".run.act.Q1w2E3")};
    const QString dead = killedRunLeaving({bashrc, settings, activity}, outside + inside);
    ASSERT_FALSE(dead.isEmpty());

    EXPECT_EQ(cleanUp(), std::optional<int>(5)); // 2 temporaries, scratch file, note, folder
    for (const QString& file : outside)
        EXPECT_EQ(readBytes(file), "half") << file.toStdString();
    for (const QString& file : inside)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dead));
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
        const QString folder = c.folder.isEmpty() ? killedRunLeaving({engine}, {}) : c.folder;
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
    const QString folder = QFileInfo(engine).absolutePath();
    const QString deadTemporary = at(folder, ".GP38.eng.Dead12");
    const QString dead = killedRunLeaving({engine}, {deadTemporary});
    ASSERT_FALSE(dead.isEmpty());

    // The living run, in a process of its own, is in the middle of its rewrite: noted,
    // temporary made, until told to end.
    int toLiving[2];
    int fromLiving[2];
    ASSERT_EQ(::pipe(toLiving), 0);
    ASSERT_EQ(::pipe(fromLiving), 0);
    const QString livingTemporary = at(folder, ".GP38.eng.Live12");
    fflush(nullptr);
    const pid_t living = ::fork();
    ASSERT_GE(living, 0);
    if (living == 0) {
        ScratchFolder run(base);
        run.noteTemporaryBeside(engine);
        const char ready = writeBytes(livingTemporary, "in flight") ? 'y' : 'n';
        (void)::write(fromLiving[1], &ready, 1);
        char end = 0;
        (void)::read(toLiving[0], &end, 1);
        QFile::remove(livingTemporary); // its rewrite done
        run.removeAll();
        ::_exit(0);
    }
    char ready = 0;
    ASSERT_EQ(::read(fromLiving[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');

    const std::optional<int> removed = cleanUp();
    EXPECT_EQ(readBytes(livingTemporary), "in flight");
    const char end = 'e';
    (void)::write(toLiving[1], &end, 1);
    ::waitpid(living, nullptr, 0);
    for (int fd : {toLiving[0], toLiving[1], fromLiving[0], fromLiving[1]})
        ::close(fd);

    EXPECT_EQ(removed, std::optional<int>(0));
    EXPECT_EQ(readBytes(deadTemporary), "half") << "what a living run rewrites waits";
    EXPECT_TRUE(QFileInfo::exists(at(dead, ".temporaries"))) << "so that a later start-up can finish";
    // Once that run has ended, the next start-up takes the dead one's leftovers.
    EXPECT_EQ(cleanUp(), std::optional<int>(4)); // temporary, scratch file, note, folder
    EXPECT_FALSE(QFileInfo::exists(deadTemporary));
    EXPECT_FALSE(QFileInfo::exists(dead));
}

// What a killed run made goes, the folders of living runs and their files stay, and
// what matches no noted file stays.
TEST_F(Cleanup, StartUpRemovesWhatKilledRunsLeft)
{
    const QString engine = unitFile("GP38", "GP38.eng");
    const QString folder = QFileInfo(engine).absolutePath();
    // Beside it, names that only look like ours stay: not hidden, other lengths, another
    // file's, and one older than the run that noted it.
    for (const char* name : {"GP38.eng.AbC123", ".GP38.eng.AbC12", ".GP38.eng.bak", ".other.eng.AbC123"})
        ASSERT_TRUE(writeBytes(at(folder, name), "user's"));
    ASSERT_TRUE(writeBytes(at(folder, ".GP38.eng.backup"), "user's"));
    age(at(folder, ".GP38.eng.backup"), 3600);

    const QString dead = killedRunLeaving({engine}, {at(folder, ".GP38.eng.Xy9Zq1"), at(folder, ".GP38.eng.new2")});
    ASSERT_FALSE(dead.isEmpty());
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
    EXPECT_EQ(beside, QStringList({".GP38.eng.AbC12", ".GP38.eng.backup", ".GP38.eng.bak", ".other.eng.AbC123",
                                   "GP38.eng", "GP38.eng.AbC123"}));
    EXPECT_EQ(cleanUp(), std::optional<int>(0)) << "a second start-up finds nothing more";

    // A folder whose run ended leaving someone else's file in it is no longer marked:
    // no start-up touches it.
    ASSERT_TRUE(writeBytes(at(living.path(), "notours.eng"), "someone else's"));
    const QString ended = living.path();
    living.removeAll();
    EXPECT_EQ(cleanUp(), std::optional<int>(0));
    EXPECT_EQ(readBytes(at(ended, "notours.eng")), "someone else's");
}

namespace {

// Every entry below `folder` (links not followed), with what identifies it: its kind,
// owner and bytes.
std::map<QString, QByteArray> treeOf(const QString& folder)
{
    std::map<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(encoded(path).constData(), &st) != 0)
            continue;
        QByteArray identity = QByteArray::number(st.st_mode) + ' ' + QByteArray::number(st.st_uid) + ' ';
        if (S_ISREG(st.st_mode))
            identity += QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha1).toHex();
        else if (S_ISLNK(st.st_mode))
            identity += QFile::encodeName(QFileInfo(path).symLinkTarget());
        tree[path] = identity;
    }
    return tree;
}

} // namespace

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
    // noted.
    const QStringList madeTemporaries = {at(engineFolder, ".GP38.eng.Kil123"), at(wagonFolder, ".Hopper.wag.new"),
                                         at(activities, ".run.act.aaaaaa")};
    const QString first = killedRunLeaving({engine, wagon, bashrc}, madeTemporaries.mid(0, 2));
    const QString second = killedRunLeaving({activity, engine}, madeTemporaries.mid(2));
    // Two more, whose note or lock is then replaced by a link or a FIFO.
    const QString linkedNote = killedRunLeaving({}, {});
    const QString fifoLock = killedRunLeaving({}, {});
    std::map<QString, QByteArray> made;
    for (const QString& folder : {first, second, linkedNote, fifoLock}) {
        ASSERT_FALSE(folder.isEmpty());
        made[folder] = {};
        for (const auto& [path, identity] : treeOf(folder))
            made[path] = identity;
    }
    for (const QString& file : madeTemporaries)
        made[file] = {};

    // Decoys beside the noted files: one old enough to predate the runs, a link, a
    // FIFO, a folder, another user's file, one beside a file the runs never noted, one
    // beside a file noted where the program writes no user's files.
    const std::optional<uid_t> other = nobody();
    ASSERT_TRUE(writeBytes(at(engineFolder, ".GP38.eng.backup"), "user's"));
    age(at(engineFolder, ".GP38.eng.backup"), 3600);
    ASSERT_TRUE(QFile::link(bashrc, at(engineFolder, ".GP38.eng.Link12")));
    ASSERT_EQ(::mkfifo(encoded(at(wagonFolder, ".Hopper.wag.Fifo12")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(at(wagonFolder, ".Hopper.wag.Dir123")));
    ASSERT_TRUE(writeBytes(at(activities, ".other.act.Q1w2E3"), "user's"));
    ASSERT_TRUE(writeBytes(at(home, ".bashrc.backup"), "user's"));
    if (other) {
        ASSERT_TRUE(writeBytes(at(activities, ".run.act.Theirs"), "theirs"));
        giveAway(at(activities, ".run.act.Theirs"), *other);
    }
    // Users' folders named like ours, everywhere, old and without locks.
    for (const QString& folder : {at(base, "Scratch-photos"), at(program, "scratch-Backup"),
                                  at(temporary, "Scratch-photos"), at(temporary, "SCRATCH-ABCDEF")}) {
        ASSERT_TRUE(writeBytes(at(folder, "holiday.jpg"), "user's"));
        age(folder, 3600);
    }
    // A foreign note in the temporary folder naming the activity and the user's files.
    const QString planted = at(temporary, "Scratch-x1Y2z3");
    ASSERT_TRUE(writeBytes(at(planted, ".temporaries"), (activity + u'\n' + bashrc + u'\n').toUtf8()));
    ASSERT_TRUE(writeBytes(at(planted, ".run.lock"), ""));
    age(planted, 3600);
    // A link where a run folder belongs, to a killed run's elsewhere.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("elsewhere"))));
    const QString elsewhere = killedRun(root.filePath(QStringLiteral("elsewhere")), [](ScratchFolder& run) {
        return run.write(QStringLiteral("copy.act"), "elsewhere").ok;
    });
    ASSERT_FALSE(elsewhere.isEmpty());
    ASSERT_TRUE(QFile::link(elsewhere, at(base, "Scratch-Link12")));
    // A note that is a link to a foreign one, and a lock that is a FIFO.
    const QString otherActivity = at(activities, "other.act");
    ASSERT_TRUE(writeBytes(otherActivity, "user's"));
    ASSERT_TRUE(writeBytes(root.filePath(QStringLiteral("foreign note")), (otherActivity + u'\n').toUtf8()));
    QFile::remove(at(linkedNote, ".temporaries"));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("foreign note")), at(linkedNote, ".temporaries")));
    made.erase(at(linkedNote, ".temporaries"));
    QFile::remove(at(fifoLock, ".run.lock"));
    ASSERT_EQ(::mkfifo(encoded(at(fifoLock, ".run.lock")).constData(), 0600), 0);
    made.erase(at(fifoLock, ".run.lock"));
    // A folder of ours given to another user, with its note naming the activity.
    if (other) {
        const QString given = killedRunLeaving({activity}, {});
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
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(at(linkedNote, "copy.act")));
    if (!other)
        GTEST_SKIP() << "checked without another user's files and folders: " << kNeedsRoot;
}
