#pragma once

#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A stand-in for the desktop's opener, first on the search path while it lives: it notes
// each file it is handed and the process it ran as, and ends as told, with a status as
// xdg-open ends (3 when it found no program for the file, 4 when the program it found
// failed, 1, 2 or 5 when it refused the call) or killed by a signal. Asked to, it reads a
// line of its input first, or waits until it is let go.
class FakeDesktopOpener {
public:
    FakeDesktopOpener()
    {
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        if (script.open(QIODevice::WriteOnly)) {
            // The shell's own commands only: the search path may hold nothing else. Its
            // own line of /proc begins "pid (name) state parent group session".
            script.write("#!/bin/sh\n"
                         "here=${0%/*}\n"
                         "printf '%s\\n' \"$1\" >> \"$here/handed\"\n"
                         "read -r pid _ _ _ group session _ < /proc/$$/stat\n"
                         "printf '%s %s %s\\n' \"$pid\" \"$group\" \"$session\" >> \"$here/processes\"\n"
                         "if [ -e \"$here/read-input\" ]; then\n"
                         "    line=; read -r line\n"
                         "    printf '%s\\n' \"$line\" >> \"$here/input\"\n"
                         "fi\n"
                         "[ -p \"$here/hold\" ] && read -r _ < \"$here/hold\"\n"
                         "read -r status < \"$here/status\"\n"
                         "[ \"$status\" = killed ] && kill -KILL $$\n"
                         "exit \"$status\"\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        endWith(QStringLiteral("0"));
        m_path = std::make_unique<ScopedEnvironment>(
            "PATH", m_dir.path() + QDir::listSeparator() + qEnvironmentVariable("PATH"));
    }
    ~FakeDesktopOpener() { letGo(); }
    FakeDesktopOpener(const FakeDesktopOpener&) = delete;
    FakeDesktopOpener& operator=(const FakeDesktopOpener&) = delete;

    QString path() const { return m_dir.filePath(QStringLiteral("xdg-open")); }

    // "0", another exit status, or "killed".
    void endWith(const QString& how)
    {
        QFile status(m_dir.filePath(QStringLiteral("status")));
        if (status.open(QIODevice::WriteOnly))
            status.write(how.toUtf8());
    }

    QStringList handed() const { return lines(QStringLiteral("handed")); }

    // Each run's process id, process group and session.
    struct Run {
        qint64 pid = 0;
        qint64 group = 0;
        qint64 session = 0;
    };
    QList<Run> runs() const
    {
        QList<Run> runs;
        for (const QString& line : lines(QStringLiteral("processes"))) {
            const QStringList ids = line.split(u' ');
            if (ids.size() == 3)
                runs.append({ids[0].toLongLong(), ids[1].toLongLong(), ids[2].toLongLong()});
        }
        return runs;
    }

    // From now on each run reads one line of its input and notes it (inputs()).
    void readInput()
    {
        QFile mark(m_dir.filePath(QStringLiteral("read-input")));
        if (mark.open(QIODevice::WriteOnly))
            mark.close();
    }
    QStringList inputs() const { return lines(QStringLiteral("input"), Qt::KeepEmptyParts); }

    // From now on each run waits before it ends until letGo().
    bool hold() { return ::mkfifo(QFile::encodeName(holdPath()).constData(), 0600) == 0; }
    // Lets a waiting run end, and the later ones run through.
    void letGo()
    {
        const QByteArray fifo = QFile::encodeName(holdPath());
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ::unlink(fifo.constData());
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(fd, "\n", 1);
            ::close(fd);
        }
    }

private:
    QString holdPath() const { return m_dir.filePath(QStringLiteral("hold")); }

    QStringList lines(const QString& name, Qt::SplitBehavior empty = Qt::SkipEmptyParts) const
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(file.readAll());
        text.chop(1); // each line ends in a line break
        return text.split(u'\n', empty);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ScopedEnvironment> m_path;
};
