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

struct Listing {
    QDateTime modified;
    QStringList folders;
    QStringList files;
    // Upper-cased name -> real name, for case-insensitive lookups.
    QHash<QString, QString> byUpperName;
    bool listable = false;
};

QMutex g_mutex;
QHash<QString, Listing> g_cache;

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

// Returns a copy of the listing, re-reading it when the folder changed since.
Listing listingOf(const QString& folder)
{
    const QFileInfo info(folder);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    {
        QMutexLocker lock(&g_mutex);
        auto it = g_cache.constFind(folder);
        if (it != g_cache.constEnd() && it->modified == modified && modified.isValid())
            return *it;
    }
    Listing listing = readListing(folder);
    listing.modified = modified;
    if (listing.listable) {
        QMutexLocker lock(&g_mutex);
        g_cache.insert(folder, listing);
    }
    return listing;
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
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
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
    const QStringList parts = ref.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part != QStringLiteral("..") && part != QStringLiteral(".") && badName(part))
            return result;
    }
    if (parts.isEmpty()) {
        result.path = current;
        result.status = QFileInfo(current).exists() ? Lookup::Found : Lookup::FolderMissing;
        return result;
    }
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const bool last = i == parts.size() - 1;
        if (part == QStringLiteral(".")) {
            continue;
        }
        if (part == QStringLiteral("..")) {
            current = QFileInfo(current).path();
            continue;
        }
        const QString exact = join(current, part);
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const Listing listing = listingOf(current);
        auto it = listing.byUpperName.constFind(part.toUpper());
        if (it == listing.byUpperName.constEnd()) {
            result.path = join(current, part);
            for (int j = i + 1; j < parts.size(); ++j)
                result.path = join(result.path, parts[j]);
            result.status = last ? Lookup::FileMissing : Lookup::FolderMissing;
            return result;
        }
        current = join(current, it.value());
        if (!last && !QFileInfo(current).isDir()) {
            result.path = current;
            result.status = Lookup::FolderMissing;
            return result;
        }
    }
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
