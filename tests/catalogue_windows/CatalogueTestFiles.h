/*
 * Helpers for catalogue tests write MSTS-encoded text or sparse files of a given size, read files
 * back and build UnitRecord values with "A" couplers. They also render a unit's list line and
 * point the program's home and data folders at a temporary folder for the life of a ScopedHome.
 */
#pragma once

#include "common/MstsText.h"
#include "common/MstsPath.h"
#include "common/UnitRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace cattest {

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first so tests can name files deep in trees that do not exist yet; a
    // failed open is fatal but, inside a helper, only returns from this function.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A unit file as MSTS writes it: byte-order mark and UTF-16LE.
inline void writeUnitFile(const QString& path, const QString& text)
{
    writeBytes(path, encodeMstsUnicode(text));
}

inline void writeSized(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size)); // sparse: big sizes cost no disk
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads back as an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline UnitRecord unit(const QString& folderPath, const QString& fileName,
                       const QString& displayName, const QString& type = QStringLiteral("Diesel"))
{
    UnitRecord u;
    u.folderPath = folderPath;
    // folderName is the path's last part, e.g. "/t/a" gives "a".
    u.folderName = QFileInfo(folderPath).fileName();
    u.fileName = fileName;
    u.displayName = displayName;
    u.unitType = type;
    u.frontCoupler = QStringLiteral("A");
    u.rearCoupler = QStringLiteral("A");
    return u;
}

// The list line the main window shows for a unit.
inline QString listLine(const UnitRecord& u)
{
    // Names are cut to 30 characters and padded to 31, so at least one space precedes the
    // couplers: "Coach" gets 26 spaces, then "[AA] ".
    QString name = u.displayName.left(30);
    name = name.leftJustified(31, u' ');
    return name + u'[' + u.frontCoupler + u.rearCoupler + QStringLiteral("] ")
        + (u.maxPower.isEmpty() ? u.unitType : u.maxPower) + QString(8, u' ') + u'^' + u.fileName;
}

// VANTOREL_HOME and XDG_DATA_HOME point into a temporary folder for a test's lifetime,
// so settings.bin, Reports and the trash never touch the user's own.
class ScopedHome {
public:
    ScopedHome()
    {
        m_oldHome = qgetenv("VANTOREL_HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("VANTOREL_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        // MstsPath's cache is cleared after every change to the variables, here and again on
        // destruction.
        MstsPath::clearCache();
    }
    ~ScopedHome()
    {
        restore("VANTOREL_HOME", m_oldHome);
        restore("XDG_DATA_HOME", m_oldData);
        MstsPath::clearCache();
    }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString trashFiles() const { return dir.filePath(QStringLiteral("data/Trash/files")); }

    QTemporaryDir dir;

private:
    static void restore(const char* name, const QByteArray& value)
    {
        // qgetenv gives a null array for an unset variable, so such a variable is unset again
        // rather than left set to empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray m_oldHome;
    QByteArray m_oldData;
};

} // namespace cattest
