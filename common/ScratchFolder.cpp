#include "common/ScratchFolder.h"

#include "common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
QString makeRunFolder(const QString& base)
{
    QTemporaryDir folder(base + QStringLiteral("/Scratch-XXXXXX"));
    if (!folder.isValid())
        return {};
    folder.setAutoRemove(false);
    return folder.path();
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
    if (m_path.isEmpty() || !QFileInfo(m_path).isDir()) {
        m_path = makeRunFolder(m_base.isEmpty() ? programFolder() : m_base);
        if (m_path.isEmpty())
            m_path = makeRunFolder(QDir::tempPath());
    }
    return m_path;
}

QString ScratchFolder::filePath(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QChar(0)))
        return {};
    const QString folder = path();
    if (folder.isEmpty())
        return {};
    m_made.insert(name);
    return folder + u'/' + name;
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
    if (!m_path.isEmpty())
        QDir().rmdir(m_path); // only when empty: anything else in it is not ours to delete
}
