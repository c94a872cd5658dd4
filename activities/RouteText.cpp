#include "activities/RouteText.h"

#include <algorithm>

#include "common/MstsLineReader.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace RouteText {

namespace {

MstsLineReader::Options routeTextRule()
{
    MstsLineReader::Options options = MstsLineReader::splitRule();
    options.lineFeedEndsLine = true;
    return options;
}

} // namespace

bool forEachLine(const QString& path, const std::function<bool(const QString& line)>& line)
{
    if (path.isEmpty())
        return false;
    MstsLineReader reader(routeTextRule());
    if (!reader.open(path) || reader.openedSize() > kMstsFileCap)
        return false;
    QString text;
    while (reader.next(text) == MstsLineReader::Next::Line)
        if (!line(text))
            break;
    return true;
}

bool firstLineHolding(const QString& path, QLatin1String keyword, std::optional<QString>& found)
{
    found.reset();
    return forEachLine(path, [&](const QString& line) {
        if (!line.contains(keyword, Qt::CaseInsensitive))
            return true;
        found = line;
        return false;
    });
}

std::optional<QStringList> readLines(const QString& path)
{
    QStringList lines;
    if (!forEachLine(path, [&lines](const QString& line) {
            lines.append(line);
            return true;
        }))
        return std::nullopt;
    return lines;
}

QString trimSpaces(const QString& text)
{
    return trimBlanks(text);
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == u':')
            return false;
    return true;
}

namespace {

QString findEntry(const QString& folder, const QString& name, bool wantFolder)
{
    if (folder.isEmpty() || !isPlainName(name))
        return {};
    const QString match = MstsPath::entryNamed(folder, name, wantFolder);
    return match.isEmpty() ? QString() : MstsPath::join(folder, match);
}

} // namespace

QString findFile(const QString& folder, const QString& name)
{
    return findEntry(folder, name, false);
}

QString findFolder(const QString& folder, const QString& name)
{
    return findEntry(folder, name, true);
}

bool listable(const QString& folder)
{
    return !folder.isEmpty() && MstsPath::folderListable(folder);
}

QStringList filesMatching(const QString& folder, const QString& pattern)
{
    if (folder.isEmpty())
        return {};
    return MstsPath::listFiles(folder, pattern);
}

namespace {

bool insideFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString root = QDir::cleanPath(folder);
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

} // namespace

qint64 installedFileLength(const QString& mstsPath, const QString& base, const QString& relative)
{
    QString rest = relative;
    rest.replace(u'\\', u'/');
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (mstsPath.isEmpty() || !insideFolder(QDir::cleanPath(base + u'/' + rest), mstsPath))
        return -1;
    const MstsPath::Resolved resolved = MstsPath::resolve(base, rest);
    if (!resolved.found())
        return -1;
    const QFileInfo info(resolved.path);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !insideFolder(canonical, QFileInfo(mstsPath).canonicalFilePath()) || !info.isFile())
        return -1;
    return info.size();
}

InstalledFiles::InstalledFiles(const QString& mstsPath, const QString& base)
    : m_mstsPath(mstsPath)
    , m_base(base)
    , m_canonicalRoot(QFileInfo(mstsPath).canonicalFilePath())
    , m_canonicalBase(QFileInfo(base).canonicalFilePath())
{
}

qint64 InstalledFiles::length(const QString& relative)
{
    const auto known = m_lengths.constFind(relative);
    if (known != m_lengths.constEnd())
        return *known;
    const qint64 found = lookUp(relative);
    m_lengths.insert(relative, found);
    return found;
}

namespace {

// What the resolver refuses in a name.
bool hasBadCharacter(const QString& name)
{
    for (const QChar c : name)
        if (c.unicode() < 32 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*'
            || c == u':')
            return true;
    return false;
}

} // namespace

const InstalledFiles::FolderNames& InstalledFiles::namesIn(const QString& folder)
{
    auto known = m_folderNames.constFind(folder);
    if (known != m_folderNames.constEnd())
        return *known;
    // The resolver's own listing, shared rather than copied; a folder that cannot be
    // listed gives no names, and every look-up in it the careful look.
    FolderNames names;
    names.listing = MstsPath::folderListing(folder, &names.asSpelled);
    return *m_folderNames.insert(folder, names);
}

bool InstalledFiles::folderIsLink(const QString& parent, const QString& name, const QString& path)
{
    auto known = m_folderIsLink.constFind(path);
    if (known != m_folderIsLink.constEnd())
        return *known;
    // The parent's listing read the entry's type from the folder itself: a folder so
    // spelled that is no link needs no look of its own.
    const FolderNames& above = namesIn(parent);
    const MstsPath::FolderListing& listed = *above.listing;
    const bool listedPlain = above.asSpelled && listed.listable && !listed.links.contains(name) && listed.isFolder(name);
    const bool link = !listedPlain && isLink(path, nullptr);
    return *m_folderIsLink.insert(path, link);
}

bool InstalledFiles::isLink(const QString& path, struct stat* seen)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true; // gone: the careful look decides
    if (seen)
        *seen = st;
    return S_ISLNK(st.st_mode);
#else
    Q_UNUSED(path);
    Q_UNUSED(seen);
    return true;
#endif
}

qint64 InstalledFiles::lookUp(const QString& relative)
{
    // The same steps as installedFileLength. Below the base, a path without links has
    // as its canonical path the base's canonical path and the same names, so only
    // references that climb above the base or pass a link take the careful look.
    QString rest = relative;
    rest.replace(u'\\', u'/');
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (m_mstsPath.isEmpty() || !insideFolder(QDir::cleanPath(m_base + u'/' + rest), m_mstsPath))
        return -1;
#ifdef Q_OS_UNIX
    // Below folders that are there as spelled and are no links, the file the resolver
    // would find is the one the folder's listing names: one look at it, and one
    // listing per folder in a whole run.
    if (!m_canonicalBase.isEmpty() && !m_canonicalRoot.isEmpty()) {
        const QStringList names = rest.split(u'/');
        bool plain = true;
        for (const QString& name : names)
            plain = plain && !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
                    && !hasBadCharacter(name);
        QString folder = m_base.endsWith(u'/') ? m_base.chopped(1) : m_base;
        for (qsizetype i = 0; plain && i + 1 < names.size(); ++i) {
            const QString parent = folder;
            folder += u'/' + names[i];
            plain = !folderIsLink(parent, names[i], folder);
        }
        if (plain) {
            // The file's own name as the resolver takes it: the exact spelling when the
            // folder holds it, else the first of its other spellings in listing order.
            const MstsPath::FolderListing& listed = *namesIn(folder).listing;
            const auto spellings = listed.byUpperName.constFind(names.last().toUpper());
            // Anything else (no such name here, where another spelling of a folder on
            // the way may hold it; a folder; a link) takes the careful look. The file
            // itself is still looked at: its length is not in the listing.
            if (listed.listable && spellings != listed.byUpperName.constEnd()) {
                const QString chosen = spellings->contains(names.last()) ? names.last() : spellings->first();
                struct stat st {};
                if (!listed.isFolder(chosen) && !isLink(folder + u'/' + chosen, &st)) {
                    if (!S_ISREG(st.st_mode))
                        return -1;
                    const QString below = QStringList(names.mid(0, names.size() - 1)).join(u'/');
                    const QString canonical =
                        m_canonicalBase + u'/' + (below.isEmpty() ? chosen : below + u'/' + chosen);
                    if (!insideFolder(canonical, m_canonicalRoot))
                        return -1;
                    return qint64(st.st_size);
                }
            }
        }
    }
#endif
    const MstsPath::Resolved resolved = MstsPath::resolve(m_base, rest);
    if (!resolved.found())
        return -1;
#ifdef Q_OS_UNIX
    const QString prefix = m_base.endsWith(u'/') ? m_base : m_base + u'/';
    if (!m_canonicalBase.isEmpty() && !m_canonicalRoot.isEmpty() && resolved.path.startsWith(prefix)) {
        const QString below = resolved.path.mid(prefix.size());
        const QStringList names = below.split(u'/');
        bool plain = !names.contains(QString()) && !names.contains(QStringLiteral(".."))
                     && !names.contains(QStringLiteral("."));
        QString folder = prefix.chopped(1);
        for (qsizetype i = 0; plain && i + 1 < names.size(); ++i) {
            folder += u'/' + names[i];
            auto known = m_folderIsLink.constFind(folder);
            if (known == m_folderIsLink.constEnd())
                known = m_folderIsLink.insert(folder, isLink(folder, nullptr));
            plain = !*known;
        }
        struct stat st {};
        if (plain && !isLink(resolved.path, &st)) {
            if (!insideFolder(m_canonicalBase + u'/' + below, m_canonicalRoot) || !S_ISREG(st.st_mode))
                return -1;
            return qint64(st.st_size);
        }
    }
#endif
    return installedFileLength(m_mstsPath, m_base, relative);
}

} // namespace RouteText
