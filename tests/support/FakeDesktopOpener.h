#pragma once

#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A stand-in for the desktop's opener, first on the search path while it lives: it notes
// each file it is handed and ends as told, with a status as xdg-open ends (3 when it
// found no program for the file, 4 when the program failed) or killed by a signal.
class FakeDesktopOpener {
public:
    FakeDesktopOpener()
    {
        QFile script(m_dir.filePath(QStringLiteral("xdg-open")));
        if (script.open(QIODevice::WriteOnly)) {
            // The shell's own commands only: the search path may hold nothing else.
            script.write("#!/bin/sh\n"
                         "here=${0%/*}\n"
                         "printf '%s\\n' \"$1\" >> \"$here/handed\"\n"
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

    QString path() const { return m_dir.filePath(QStringLiteral("xdg-open")); }

    // "0", another exit status, or "killed".
    void endWith(const QString& how)
    {
        QFile status(m_dir.filePath(QStringLiteral("status")));
        if (status.open(QIODevice::WriteOnly))
            status.write(how.toUtf8());
    }

    QStringList handed() const
    {
        QFile log(m_dir.filePath(QStringLiteral("handed")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScopedEnvironment> m_path;
};
