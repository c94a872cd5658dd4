#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <optional>

#include <cerrno>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Who owns what matters where the program is started with another user's home (as
// "sudo -E" does) and where an ordinary user meets what the super-user left behind.
// Tests run as root here; these helpers give things to other users and run checks as
// an ordinary one.

// A user id that stands for another user, the owner of the home the program is
// started with; no account needs to have it.
inline constexpr uid_t kAnotherUser = 4242;
// The ordinary user checks run as.
inline constexpr uid_t kNobody = 65534;

// Why another user cannot reach `folder`: a folder on its way (links followed, as the
// other user's lookups follow them) that does not let others pass. Empty when it can.
inline QString whyOthersCannotReach(const QString& folder)
{
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        return QStringLiteral("%1 does not exist").arg(folder);
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        if (!(st.st_mode & S_IXOTH))
            return QStringLiteral("%1 (mode %2) does not let other users pass").arg(path).arg(st.st_mode & 07777, 0, 8);
        if (path == QStringLiteral("/"))
            return {};
        path = QFileInfo(path).path();
    }
}

// A temporary folder of a test whose files another user works on: such a user must
// reach it whatever folder the checkout, the build or the super-user's own temporary
// folder lies in (a home of mode 0700, a folder of mktemp -d). It lies in the
// temporary folder when every folder on the way lets others pass, else in the first of
// /tmp and /var/tmp that does, and is made 0755. Where none can be found it lies in
// the temporary folder all the same, for the tests that need no other user, and
// whyOthersCannotReach() says why: tests that act as another user skip with that.
class TemporaryDirOthersReach {
public:
    explicit TemporaryDirOthersReach(const QString& name = QStringLiteral("vantorel-test"))
        : m_dir(placeOthersReach() + u'/' + name + QStringLiteral("-XXXXXX"))
    {
        if (m_dir.isValid())
            ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    }
    TemporaryDirOthersReach(const TemporaryDirOthersReach&) = delete;
    TemporaryDirOthersReach& operator=(const TemporaryDirOthersReach&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString whyOthersCannotReach() const
    {
        return m_dir.isValid() ? ::whyOthersCannotReach(m_dir.path())
                               : QStringLiteral("no temporary folder could be made: ") + m_dir.errorString();
    }

private:
    static QString placeOthersReach()
    {
        for (const QString& place : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
            if (::whyOthersCannotReach(place).isEmpty())
                return QFileInfo(place).canonicalFilePath();
        }
        return QDir::tempPath();
    }

    QTemporaryDir m_dir;
};

// Gives `path` and everything below it to `uid` (links themselves, never followed).
inline bool giveTree(const QString& path, uid_t uid)
{
    bool all = ::lchown(QFile::encodeName(path).constData(), uid, uid) == 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all = ::lchown(QFile::encodeName(it.next()).constData(), uid, uid) == 0 && all;
    return all;
}

// Every entry below a folder, the folder included: kind and mode, owner, time of the
// last change and the bytes of each file. Made and removed again also shows.
inline QMap<QString, QString> snapshotOf(const QString& folder)
{
    const auto describe = [](const QString& path) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return QStringLiteral("absent");
        QString line = QStringLiteral("%1 %2 %3.%4").arg(st.st_mode, 0, 8).arg(st.st_uid).arg(st.st_mtim.tv_sec)
                           .arg(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) {
            QFile file(path);
            line += u' ' + QString::fromLatin1((file.open(QIODevice::ReadOnly) ? file.readAll() : "?").toHex());
        }
        return line;
    };
    QMap<QString, QString> all{{QStringLiteral("."), describe(folder)}};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all.insert(path.mid(folder.size() + 1), describe(path));
    }
    return all;
}

inline QString changesBetween(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList changed;
    for (const QString& name : before.keys() + after.keys()) {
        if (before.value(name) != after.value(name) && !changed.contains(name))
            changed << name + QStringLiteral(": ") + before.value(name, QStringLiteral("absent")) + QStringLiteral(" -> ")
                    + after.value(name, QStringLiteral("absent"));
    }
    return changed.join(u'\n');
}

// Waits up to a minute for `child` to end or for `done` to hold, then kills a child
// still running (a program that never ends its own run). The exit code of a child that
// ended by itself; nullopt when it was killed or ended by a signal.
inline std::optional<int> endChildWhen(pid_t child, const std::function<bool()>& done)
{
    int status = 0;
    for (int tenths = 0; tenths < 600 && !done(); ++tenths) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        const timespec pause{0, 100 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return std::nullopt;
}

// Runs `check` in a child process and gives what it reported: empty when all went
// well. nullopt, with `whyNot`, when no child can be had; a child that did not end
// within a minute is killed, and "hung" is reported, so a hang fails instead of
// stalling. A report of "\x01" alone says the child could not be arranged.
inline std::optional<QString> checkedInChild(const std::function<QString()>& check, QString* whyNot)
{
    int report[2];
    if (::pipe(report) != 0) {
        *whyNot = QStringLiteral("no pipe to the child");
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const QByteArray said = check().toUtf8();
        for (qsizetype done = 0; done < said.size();) {
            const ssize_t n = ::write(report[1], said.constData() + done, size_t(said.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        *whyNot = QStringLiteral("no child process");
        return std::nullopt;
    }
    QByteArray said;
    bool ended = false;
    timespec start {};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pollfd waiting{report[0], POLLIN, 0};
        if (::poll(&waiting, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(report[0], buffer, sizeof buffer);
            if (n > 0) {
                said.append(buffer, n);
                continue;
            }
            if (n == 0 || errno != EINTR) {
                ended = true;
                break;
            }
        }
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec > 60)
            break;
    }
    ::close(report[0]);
    if (!ended)
        ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (!ended) {
        *whyNot = QStringLiteral("the check in a child did not end within a minute");
        return QStringLiteral("hung");
    }
    return QString::fromUtf8(said);
}

// Runs `check` in a child process that has become `uid` (group the same number) and
// gives what it reported: empty when all went well. nullopt, with `whyNot`, when such
// a child cannot be had here (only the super-user can become another user) or when it
// did not end within a minute (it is killed then, so a hang fails instead of stalling).
inline std::optional<QString> checkedAsUser(uid_t uid, const std::function<QString()>& check, QString* whyNot)
{
    if (::geteuid() != 0) {
        *whyNot = QStringLiteral("becoming another user needs the super-user");
        return std::nullopt;
    }
    const std::optional<QString> said = checkedInChild(
        [&]() -> QString {
            if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                return QStringLiteral("\x01");
            return check();
        },
        whyNot);
    if (said && *said == QStringLiteral("\x01")) {
        *whyNot = QStringLiteral("the child could not become user %1").arg(uid);
        return std::nullopt;
    }
    if (said && *said == QStringLiteral("hung"))
        *whyNot = QStringLiteral("the check as another user did not end within a minute");
    return said;
}
