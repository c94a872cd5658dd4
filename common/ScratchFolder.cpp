#include "common/ScratchFolder.h"

#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const char kLockName[] = ".run.lock";
const char kJournalName[] = ".temporaries";
const char kFolderPrefix[] = "Scratch-";

// The time this program started: temporaries older than it cannot be a living
// rewrite of this run.
const QDateTime kRunStarted = QDateTime::currentDateTimeUtc();

QMutex& runMutex()
{
    static QMutex mutex;
    return mutex;
}

QString makeRunFolder(const QString& base)
{
    QTemporaryDir folder(base + QStringLiteral("/") + QLatin1String(kFolderPrefix) + QStringLiteral("XXXXXX"));
    if (!folder.isValid())
        return {};
    folder.setAutoRemove(false);
    return folder.path();
}

// The temporaries a rewrite of `target` makes beside it: ".name.XXXXXX" (a rewrite of
// a user's file) and ".name.new" with an optional number (a write over a link).
QRegularExpression temporaryPattern(const QString& fileName)
{
    const QString name = QRegularExpression::escape(fileName);
    return QRegularExpression(QStringLiteral("^\\.%1\\.(?:[A-Za-z0-9]{6}|new[0-9]*)$").arg(name));
}

int removeTemporariesOf(const QString& target, const QDateTime& olderThan)
{
    const QFileInfo info(target);
    const QRegularExpression pattern = temporaryPattern(info.fileName());
    int removed = 0;
    const QDir folder(info.absolutePath());
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile() || !pattern.match(entry.fileName()).hasMatch())
            continue;
        if (entry.lastModified().toUTC() >= olderThan)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

// Removes a dead run's folder: the temporaries its journal names, its own files (never
// through a link, never a sub-folder's content), then the folder.
int removeDeadRunFolder(const QString& folderPath, QLockFile* lock, const QDateTime& olderThan)
{
    int removed = 0;
    QFile journal(folderPath + QLatin1Char('/') + QLatin1String(kJournalName));
    if (journal.open(QIODevice::ReadOnly)) {
        // A journal names only a few targets; a huge one is not ours.
        const QByteArray bytes = journal.read(4 * 1024 * 1024);
        journal.close();
        QSet<QString> targets;
        for (const QByteArray& line : bytes.split('\n')) {
            const QString target = QString::fromUtf8(line);
            if (!target.isEmpty() && QDir::isAbsolutePath(target))
                targets.insert(target);
        }
        for (const QString& target : targets)
            removed += removeTemporariesOf(target, olderThan);
    }
    const QDir folder(folderPath);
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == QLatin1String(kLockName))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    lock->unlock(); // removes the lock file
    QFile::remove(folderPath + QLatin1Char('/') + QLatin1String(kLockName));
    if (QDir().rmdir(folderPath))
        ++removed;
    return removed;
}

} // namespace

ScratchFolder& ScratchFolder::forThisRun()
{
    static ScratchFolder instance;
    return instance;
}

ScratchFolder::ScratchFolder(const QString& base)
    : m_base(base)
{
}

ScratchFolder::~ScratchFolder()
{
    removeAll();
}

QString ScratchFolder::path() const
{
    const qint64 pid = QCoreApplication::applicationPid();
    if (!m_path.isEmpty() && m_pid != pid) {
        // A forked child: the folder and its lock are the parent's, never touched here.
        (void)m_lock.release();
        m_path.clear();
    }
    if (m_path.isEmpty() || !QFileInfo(m_path).isDir()) {
        m_pid = pid;
        m_path = makeRunFolder(m_base.isEmpty() ? programFolder() : m_base);
        if (m_path.isEmpty())
            m_path = makeRunFolder(QDir::tempPath());
        if (!m_path.isEmpty()) {
            m_lock = std::make_unique<QLockFile>(m_path + QLatin1Char('/') + QLatin1String(kLockName));
            m_lock->setStaleLockTime(0);
            m_lock->tryLock(0);
        }
    }
    return m_path;
}

QString ScratchFolder::filePath(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QChar(0)) || name == QLatin1String(kLockName) || name == QLatin1String(kJournalName))
        return {};
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    m_made.insert(name);
    return folder + u'/' + name;
}

WriteResult ScratchFolder::write(const QString& name, QByteArrayView bytes)
{
    const QString file = filePath(name);
    if (file.isEmpty())
        return {false, QStringLiteral("There is no scratch folder.")};
    // A link or anything else in the way is replaced, never written through.
    if (QFileInfo(file).isSymLink() || (QFileInfo::exists(file) && !QFileInfo(file).isFile()))
        QFile::remove(file);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return {false, out.errorString()};
    if (out.write(bytes.data(), bytes.size()) != bytes.size()) {
        const QString why = out.errorString();
        out.close();
        QFile::remove(file);
        return {false, why.isEmpty() ? QStringLiteral("Only part of the file could be written.") : why};
    }
    out.close();
    return {true, {}};
}

bool ScratchFolder::remove(const QString& name)
{
    if (!m_made.contains(name) || m_path.isEmpty())
        return false;
    const QString file = m_path + u'/' + name;
    QFile::remove(file);
    const bool gone = !QFileInfo::exists(file) && !QFileInfo(file).isSymLink();
    if (gone)
        m_made.remove(name);
    return gone;
}

void ScratchFolder::removeMatching(const QString& wildcard)
{
    // The names come from Windows habits: matched without regard to letter case.
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(wildcard),
                                     QRegularExpression::CaseInsensitiveOption);
    const QSet<QString> made = m_made;
    for (const QString& name : made) {
        if (pattern.match(name).hasMatch())
            remove(name);
    }
}

void ScratchFolder::removeAll()
{
    const QSet<QString> made = m_made;
    for (const QString& name : made)
        remove(name);
    if (m_path.isEmpty())
        return;
    // The journal only matters to a start-up after a killed run.
    QFile::remove(m_path + QLatin1Char('/') + QLatin1String(kJournalName));
    m_noted.clear();
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
    QDir().rmdir(m_path); // only when empty: anything else in it is not ours to delete
}

void ScratchFolder::noteTemporaryBeside(const QString& target)
{
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const QString folder = path();
    if (m_notedIn != folder) {
        m_noted.clear();
        m_notedIn = folder;
    }
    if (m_noted.contains(absolute))
        return;
    if (folder.isEmpty())
        return;
    QFile journal(folder + QLatin1Char('/') + QLatin1String(kJournalName));
    // Appended, not synced: what matters is a kill, and a killed process's writes stay.
    if (journal.open(QIODevice::WriteOnly | QIODevice::Append) &&
        journal.write(absolute.toUtf8() + '\n') > 0)
        m_noted.insert(absolute);
}

void ScratchFolder::noteTemporaryOfThisRun(const QString& target)
{
    QMutexLocker locker(&runMutex());
    forThisRun().noteTemporaryBeside(target);
}

int ScratchFolder::removeLeftovers(const QString& base, const QDateTime& olderThan)
{
    QStringList bases;
    if (base.isEmpty())
        bases << programFolder() << QDir::tempPath();
    else
        bases << base;
    QString own;
    {
        QMutexLocker locker(&runMutex());
        own = forThisRun().m_path;
    }
    int removed = 0;
    QSet<QString> seen;
    for (const QString& folder : bases) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        const QFileInfoList runs = QDir(folder).entryInfoList({QLatin1String(kFolderPrefix) + QStringLiteral("??????")},
                                                              QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& run : runs) {
            if (run.isSymLink() || run.absoluteFilePath() == own)
                continue;
            QLockFile lock(run.absoluteFilePath() + QLatin1Char('/') + QLatin1String(kLockName));
            lock.setStaleLockTime(0); // a living run's lock never goes stale by age
            if (QFileInfo::exists(run.absoluteFilePath() + QLatin1Char('/') + QLatin1String(kLockName))) {
                if (!lock.tryLock(0))
                    continue; // its run is alive
            } else if (run.lastModified().toUTC().secsTo(kRunStarted) < 60) {
                continue; // a run may be making it right now
            } else if (!lock.tryLock(0)) {
                continue;
            }
            removed += removeDeadRunFolder(run.absoluteFilePath(), &lock,
                                           olderThan.isValid() ? olderThan.toUTC() : kRunStarted);
        }
    }
    return removed;
}
