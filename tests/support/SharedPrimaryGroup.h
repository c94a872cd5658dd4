#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <unistd.h>

// Users who share one primary group, as on systems where every user's primary group is
// "users": the password database names the group of each, and the group lists no
// members, so only the password database tells who is in it. The users live in a
// password database of the calling process's own: copies of /etc/passwd and
// /etc/group with these users added are laid over the real ones in a mount namespace
// of that process (a child made for the test), so nothing of this machine's changes.
struct SharedPrimaryGroup {
    static constexpr uid_t kFirst = 4301;  // "ua", whose folders are in question
    static constexpr uid_t kSecond = 4302; // "ub", who shares ua's primary group
    static constexpr uid_t kAlone = 4303;  // "uc", whose primary group is its own
    static constexpr gid_t kCrew = 4300;   // primary group of ua and ub, no members listed
    static constexpr gid_t kSolo = 4304;   // primary group of uc alone
    static constexpr gid_t kMates = 4305;  // ua's and uc's, uc listing ub as a member

    // Lays the database over the real one in a new mount namespace of the calling
    // process; `folder` holds its files and `homes` the users' homes (homes/ua, ...).
    // `laterUsers` and `laterGroups`: entries of a test's own after these (whole lines).
    // False, with the reason, where that cannot be done here (not the super-user, no
    // namespaces).
    static bool enter(const QString& folder, const QString& homes, QString* whyNot,
                      const QByteArray& laterUsers = {}, const QByteArray& laterGroups = {})
    {
        if (::geteuid() != 0) {
            *whyNot = QStringLiteral("a password database with users of one primary group needs the super-user");
            return false;
        }
        const auto copied = [&](const char* from, const QByteArray& added, const QString& to) {
            QFile real(QString::fromLatin1(from));
            QFile copy(to);
            if (!real.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
                return false;
            QByteArray bytes = real.readAll();
            if (!bytes.isEmpty() && !bytes.endsWith('\n'))
                bytes += '\n';
            return copy.write(bytes + added) == bytes.size() + added.size();
        };
        const QByteArray home = QFile::encodeName(homes);
        const QByteArray ownUsers = "ua:x:4301:4300::" + home + "/ua:/bin/sh\n"
                                    "ub:x:4302:4300::" + home + "/ub:/bin/sh\n"
                                    "uc:x:4303:4304::" + home + "/uc:/bin/sh\n";
        const QByteArray users = ownUsers + laterUsers;
        const QByteArray groups = "crew:x:4300:\nsolo:x:4304:uc\nmates:x:4305:uc,ub\n" + laterGroups;
        const QString passwd = folder + QStringLiteral("/passwd");
        const QString group = folder + QStringLiteral("/group");
        if (!copied("/etc/passwd", users, passwd) || !copied("/etc/group", groups, group)) {
            *whyNot = QStringLiteral("the password database could not be copied");
            return false;
        }
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(QFile::encodeName(passwd).constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0
            || ::mount(QFile::encodeName(group).constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0) {
            *whyNot = QStringLiteral("no mount namespace can be had here");
            return false;
        }
        return true;
    }

    // Becomes `uid` with its primary group and no others (as a login would give, less
    // supplementary groups). False when that fails.
    static bool become(uid_t uid)
    {
        const gid_t gid = uid == kAlone ? kSolo : kCrew;
        return ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
    }

    // What a child started by startProgram exits with where it cannot be set up here.
    static constexpr int kNotArranged = 77;

    // Starts `program` with "/D" in a child that enters the database of `folder` and
    // `homes`, becomes `uid` and has HOME `home` and TMPDIR `temporary`, no XDG or program
    // folders of its own, Qt off the screen, the umask `mask` when given, and its output
    // appended to `log`. The child's id, or -1.
    static pid_t startProgram(uid_t uid, const QString& program, const QString& folder, const QString& homes,
                              const QString& home, const QString& temporary, const QString& log,
                              std::optional<mode_t> mask = std::nullopt)
    {
        const QByteArray path = QFile::encodeName(program);
        const QByteArray name = QFile::encodeName(QFileInfo(program).fileName());
        const QByteArray homePath = QFile::encodeName(home);
        const QByteArray temporaryPath = QFile::encodeName(temporary);
        const QByteArray logPath = QFile::encodeName(log);
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        QString why;
        if (!enter(folder, homes, &why) || !become(uid))
            ::_exit(kNotArranged);
        ::setenv("HOME", homePath.constData(), 1);
        ::setenv("TMPDIR", temporaryPath.constData(), 1);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                     "VANTOREL_HOME", "VANTOREL_SCRATCH_BASE"})
            ::unsetenv(variable);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (mask)
            ::umask(*mask);
        const int out = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execl(path.constData(), name.constData(), "/D", static_cast<char*>(nullptr));
        ::_exit(127);
    }
};
