#include "common/MstsPath.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace MstsPath {
namespace {

QString joinNames(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

struct Listing {
    QDateTime modified;
    qint64 readAtMs = 0; // wall clock when the folder was listed
    QStringList folders;
    QStringList files;
    // Upper-cased name -> real name, for case-insensitive lookups.
    QHash<QString, QString> byUpperName;
    bool listable = false;
};

QMutex g_mutex;
QHash<QString, Listing> g_cache;
QString g_root; // cleaned; guarded by g_mutex

bool within(const QString& path, const QString& folder)
{
    if (folder == QStringLiteral("/"))
        return path.startsWith(u'/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

bool lessNoCase(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

Listing readListing(const QString& folder)
{
    Listing listing;
    QDir dir(folder);
    listing.listable = dir.exists() && dir.isReadable();
    if (!listing.listable)
        return listing;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        if (info.isDir())
            listing.folders.append(name);
        else
            listing.files.append(name);
        const QString upper = name.toUpper();
        // Keep the first spelling in sorted order when two names differ only in case.
        auto it = listing.byUpperName.find(upper);
        if (it == listing.byUpperName.end() || lessNoCase(name, it.value()))
            listing.byUpperName.insert(upper, name);
    }
    std::sort(listing.folders.begin(), listing.folders.end(), lessNoCase);
    std::sort(listing.files.begin(), listing.files.end(), lessNoCase);
    return listing;
}

// A folder's time stamp has a coarse step (a few milliseconds on most Linux file
// systems, two seconds on FAT). A listing taken within that step of the folder's
// last change may miss a second change that lands on the same stamp, so such a
// listing is not trusted until it has been taken again well after the change.
constexpr qint64 kStampStepMs = 2500;

bool trustworthy(const Listing& cached, const QDateTime& modified)
{
    return modified.isValid() && cached.modified == modified
        && cached.readAtMs - modified.toMSecsSinceEpoch() > kStampStepMs;
}

// Returns a copy of the listing, re-reading it when the folder changed since (or
// when forced). fresh tells whether the folder was listed just now.
Listing listingOf(const QString& folder, bool force = false, bool* fresh = nullptr)
{
    const QFileInfo info(folder);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (!force) {
        QMutexLocker lock(&g_mutex);
        auto it = g_cache.constFind(folder);
        if (it != g_cache.constEnd() && trustworthy(*it, modified)) {
            if (fresh)
                *fresh = false;
            return *it;
        }
    }
    if (fresh)
        *fresh = true;
    Listing listing = readListing(folder);
    listing.modified = modified;
    listing.readAtMs = QDateTime::currentMSecsSinceEpoch();
    QMutexLocker lock(&g_mutex);
    if (listing.listable)
        g_cache.insert(folder, listing);
    else
        g_cache.remove(folder);
    return listing;
}

Resolved missing(Lookup status, QString path, const QStringList& parts, int from)
{
    // Built in one go: a reference may hold a great many elements.
    qsizetype size = path.size();
    for (int j = from; j < parts.size(); ++j)
        size += parts[j].size() + 1;
    path.reserve(size);
    for (int j = from; j < parts.size(); ++j) {
        if (!path.endsWith(u'/'))
            path += u'/';
        path += parts[j];
    }
    Resolved result;
    result.status = status;
    result.path = path;
    return result;
}

bool badName(const QString& element)
{
    for (const QChar c : element) {
        if (c.unicode() < 32 || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?'
            || c == u'*' || c == u':')
            return true;
    }
    return false;
}

bool isDriveRooted(const QString& reference)
{
    return reference.size() >= 2 && reference[1] == u':' && reference[0].isLetter();
}

} // namespace

QString toNative(const QString& mstsText)
{
    QString s = mstsText;
    s.replace(u'\\', u'/');
    return s;
}

QString toMsts(const QString& nativePath)
{
    QString s = nativePath;
    s.replace(u'/', u'\\');
    return s;
}

QString join(const QString& folder, const QString& name)
{
    return joinNames(folder, name);
}

void setInstallationRoot(const QString& mstsFolder)
{
    const QString cleaned = mstsFolder.trimmed().isEmpty() ? QString() : QDir::cleanPath(toNative(mstsFolder.trimmed()));
    QMutexLocker lock(&g_mutex);
    g_root = cleaned;
}

QString installationRoot()
{
    QMutexLocker lock(&g_mutex);
    return g_root;
}

Resolved resolve(const QString& base, const QString& reference)
{
    Resolved result;
    QString ref = reference.trimmed();
    if (ref.isEmpty() || isDriveRooted(ref))
        return result;
    ref.replace(u'\\', u'/');
    QString current;
    if (ref.startsWith(u'/')) {
        current = QStringLiteral("/");
    } else {
        if (base.isEmpty())
            return result;
        current = QDir::cleanPath(base);
    }
    // "." and ".." are taken by name first, as Windows does, so "x\..\y" finds y even
    // when no folder x exists; only the ".." that climb above base stay.
    QStringList parts;
    for (const QString& part : ref.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            if (!parts.isEmpty() && parts.last() != QStringLiteral(".."))
                parts.removeLast();
            else
                parts.append(part);
            continue;
        }
        if (badName(part))
            return result;
        parts.append(part);
    }
    // A reference read from a file inside the installation stays inside it: MSTS
    // references climb with "..", but never above the MSTS folder.
    const QString root = installationRoot();
    if (!root.isEmpty() && !base.isEmpty() && within(QDir::cleanPath(base), root)) {
        bool outside;
        if (current == QStringLiteral("/")) {
            outside = !within(QDir::cleanPath(u'/' + parts.join(u'/')), root);
        } else {
            qsizetype climbs = 0;
            while (climbs < parts.size() && parts[climbs] == QStringLiteral(".."))
                ++climbs;
            const qsizetype depth =
                QStringView(current).sliced(root == QStringLiteral("/") ? 0 : root.size())
                    .split(u'/', Qt::SkipEmptyParts).size();
            outside = climbs > depth;
        }
        if (outside)
            return missing(Lookup::FolderMissing, current, parts, 0);
    }
    if (parts.isEmpty()) {
        result.path = current;
        result.status = QFileInfo(current).exists() ? Lookup::Found : Lookup::FolderMissing;
        return result;
    }
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool last = i == parts.size() - 1;
        if (part == QStringLiteral("..")) {
            current = QFileInfo(current).path();
            continue;
        }
        // The folder reached so far must be a folder, or nothing inside it can exist.
        // Only the start needs a look of its own: every later step checks its result.
        if (i == 0 || parts[i - 1] == QStringLiteral("..")) {
            if (!QFileInfo(current).isDir())
                return missing(Lookup::FolderMissing, current, parts, i);
        }
        QString next = join(current, part);
        QFileInfo nextInfo(next);
        if (!nextInfo.exists()) {
            bool fresh = false;
            Listing listing = listingOf(current, false, &fresh);
            auto it = listing.byUpperName.constFind(part.toUpper());
            if (it == listing.byUpperName.constEnd() && !fresh) {
                // A cached listing may predate a change the time stamp did not
                // show; look once more before calling the name missing.
                listing = listingOf(current, true);
                it = listing.byUpperName.constFind(part.toUpper());
            }
            if (it == listing.byUpperName.constEnd())
                return missing(last ? Lookup::FileMissing : Lookup::FolderMissing, current, parts, i);
            next = join(current, it.value());
            nextInfo = QFileInfo(next);
        }
        if (!last && !nextInfo.isDir())
            return missing(Lookup::FolderMissing, next, parts, i + 1);
        current = next;
    }
    if (parts.last() == QStringLiteral("..") && !QFileInfo(current).isDir())
        return missing(Lookup::FolderMissing, current, parts, int(parts.size()));
    result.path = current;
    result.status = Lookup::Found;
    return result;
}

Resolved resolvePath(const QString& path)
{
    return resolve(QString(), path);
}

bool fileExists(const QString& base, const QString& reference)
{
    const Resolved r = resolve(base, reference);
    return r.found() && QFileInfo(r.path).isFile();
}

bool folderExists(const QString& base, const QString& reference)
{
    const Resolved r = resolve(base, reference);
    return r.found() && QFileInfo(r.path).isDir();
}

QStringList listFolders(const QString& folder)
{
    return listingOf(QDir::cleanPath(folder)).folders;
}

QStringList listFiles(const QString& folder, const QString& pattern)
{
    const QStringList files = listingOf(QDir::cleanPath(folder)).files;
    if (pattern == QStringLiteral("*") || pattern == QStringLiteral("*.*"))
        return files;
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                                    pattern, QRegularExpression::UnanchoredWildcardConversion),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(re.pattern()),
                                      QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& f : files) {
        if (anchored.match(f).hasMatch())
            out.append(f);
    }
    return out;
}

bool folderListable(const QString& folder)
{
    return listingOf(QDir::cleanPath(folder)).listable;
}

void clearCache()
{
    QMutexLocker lock(&g_mutex);
    g_cache.clear();
}

} // namespace MstsPath
