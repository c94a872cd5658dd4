#include "common/MstsPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace MstsPath {

bool lessNoCase(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

namespace {

QString joinNames(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// byUpperName: upper-cased name -> real names in sorted order, for case-insensitive
// lookups. links: whether they lead anywhere needs a look of its own.
struct Listing : FolderListing {
    qint64 stampNs = -1; // the folder's time stamp when it was listed
    qint64 readAtMs = 0; // wall clock when the folder was listed
};

using SharedListing = std::shared_ptr<const Listing>;

QMutex g_mutex;
QHash<QString, SharedListing> g_cache;
QString g_root; // cleaned; guarded by g_mutex
// Raised whenever the cache is cleared or the root set, so each thread's own copies
// below know to start again.
std::atomic<quint64> g_generation{1};

// Each thread keeps the listings and the root it has used. Threads that test many units
// at once would otherwise all queue on the one lock and on the shared copies' counts.
struct ThreadCopies {
    quint64 generation = 0;
    QHash<QString, SharedListing> listings;
    QString root;
};

ThreadCopies& threadCopies()
{
    thread_local ThreadCopies copies;
    const quint64 now = g_generation.load(std::memory_order_acquire);
    if (copies.generation != now) {
        QMutexLocker lock(&g_mutex);
        copies.listings.clear();
        // A copy of its own, so reading it never touches the shared one's count.
        copies.root = QString(g_root.constData(), g_root.size());
        copies.generation = g_generation.load(std::memory_order_acquire);
    }
    return copies;
}

bool within(const QString& path, const QString& folder)
{
    if (folder == QStringLiteral("/"))
        return path.startsWith(u'/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

void addEntry(Listing& listing, const QString& name, bool isFolder, bool isLink)
{
    if (isLink)
        listing.links.insert(name);
    if (isFolder)
        listing.folders.append(name);
    else
        listing.files.append(name);
    listing.byUpperName[name.toUpper()].append(name);
}

Listing readListing(const QString& folder)
{
    Listing listing;
#ifdef Q_OS_UNIX
    // Read straight from the directory: its entries say which are folders and links,
    // where a file-information object per entry costs far more on a folder of
    // thousands of units. Only a link or an entry of unknown type needs a look.
    const QByteArray encoded = QFile::encodeName(folder);
    DIR* dir = encoded.isEmpty() ? nullptr : ::opendir(encoded.constData());
    listing.listable = dir != nullptr;
    if (!dir)
        return listing;
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        const QString name = QFile::decodeName(raw);
        bool isFolder = entry->d_type == DT_DIR;
        const bool isLink = entry->d_type == DT_LNK;
        if (isLink || entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            const QByteArray full = encoded + '/' + raw;
            isFolder = ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        addEntry(listing, name, isFolder, isLink);
    }
    ::closedir(dir);
#else
    QDir dir(folder);
    listing.listable = dir.exists() && dir.isReadable();
    if (!listing.listable)
        return listing;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& info : entries)
        addEntry(listing, info.fileName(), info.isDir(), info.isSymLink());
#endif
    for (QStringList& spellings : listing.byUpperName)
        std::sort(spellings.begin(), spellings.end(), lessNoCase);
    std::sort(listing.folders.begin(), listing.folders.end(), lessNoCase);
    std::sort(listing.files.begin(), listing.files.end(), lessNoCase);
    return listing;
}

// A folder's time stamp has a coarse step (a few milliseconds on most Linux file
// systems, two seconds on FAT). A listing taken within that step of the folder's
// last change may miss a second change that lands on the same stamp, so such a
// listing is not trusted until it has been taken again well after the change.
constexpr qint64 kStampStepMs = 2500;

bool trustworthy(const Listing& cached, qint64 stampNs)
{
    return stampNs >= 0 && cached.stampNs == stampNs
        && cached.readAtMs - stampNs / 1000000 > kStampStepMs;
}

// The folder's time stamp in nanoseconds since the epoch, -1 when it does not exist.
// Read with one stat: the resolver asks for it at every lookup.
qint64 folderStampNs(const QString& folder, bool* isFolder = nullptr)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) {
        if (isFolder)
            *isFolder = false;
        return -1;
    }
    if (isFolder)
        *isFolder = S_ISDIR(st.st_mode);
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#else
    const QFileInfo info(folder);
    if (isFolder)
        *isFolder = info.isDir();
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() * 1000000 : -1;
#endif
}

// This thread's listing of the folder when the folder still has the stamp it was taken
// at (stampNs: read just now), else none.
SharedListing trustedOwnListing(const QString& folder, qint64 stampNs)
{
    ThreadCopies& copies = threadCopies();
    const auto own = copies.listings.constFind(folder);
    if (own != copies.listings.constEnd() && trustworthy(**own, stampNs))
        return *own;
    return {};
}

// The folder's listing, re-read when the folder changed since it was taken. stampNs:
// the folder's stamp when the caller has just read it, else it is read here.
SharedListing listingOf(const QString& folder, std::optional<qint64> knownStampNs = std::nullopt)
{
    const qint64 stampNs = knownStampNs ? *knownStampNs : folderStampNs(folder);
    if (SharedListing own = trustedOwnListing(folder, stampNs))
        return own;
    ThreadCopies& copies = threadCopies();
    {
        QMutexLocker lock(&g_mutex);
        auto it = g_cache.constFind(folder);
        if (it != g_cache.constEnd() && trustworthy(**it, stampNs)) {
            const SharedListing shared = *it;
            lock.unlock();
            copies.listings.insert(folder, shared);
            return shared;
        }
    }
    auto listing = std::make_shared<Listing>(readListing(folder));
    listing->stampNs = stampNs;
    listing->readAtMs = QDateTime::currentMSecsSinceEpoch();
    const SharedListing shared = std::move(listing);
    QMutexLocker lock(&g_mutex);
    if (shared->listable) {
        g_cache.insert(folder, shared);
    } else {
        g_cache.remove(folder);
    }
    lock.unlock();
    if (shared->listable)
        copies.listings.insert(folder, shared);
    else
        copies.listings.remove(folder);
    return shared;
}

// One look at a path that may exist as spelled; fills in what it saw.
bool existsAsSpelled(const QString& path, Resolved& into)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    into.isFile = S_ISREG(st.st_mode);
    into.fileLength = into.isFile ? qint64(st.st_size) : -1;
    return true;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    into.isFile = info.isFile();
    into.fileLength = into.isFile ? info.size() : -1;
    return true;
#endif
}

// path followed by parts[from..], built in one go: a reference may hold a great many
// elements, and joining them one by one would copy the path once per element.
QString withNames(QString path, const QStringList& parts, qsizetype from)
{
    qsizetype size = path.size();
    for (qsizetype j = from; j < parts.size(); ++j)
        size += parts[j].size() + 1;
    path.reserve(size);
    for (qsizetype j = from; j < parts.size(); ++j) {
        if (!path.endsWith(u'/'))
            path += u'/';
        path += parts[j];
    }
    return path;
}

Resolved missing(Lookup status, QString path, const QStringList& parts, int from)
{
    path = withNames(std::move(path), parts, from);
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


// Two folders whose names differ only in case can both exist here (an add-on unpacked
// into "trains" beside "Trains"). A name is looked for under each spelling, the exact
// one first, until the rest of the path is found; the budget bounds that search on a
// hostile tree with many spellings at every level.
constexpr int kSpellingBudget = 64;

// folder exists and is a folder; parts[i..] are plain names. folderStampNs: the
// folder's stamp when it was read just now.
Resolved resolveNames(const QString& folder, const QStringList& parts, int i, int& budget,
                      std::optional<qint64> folderStampNs = std::nullopt)
{
    const bool last = i == parts.size() - 1;
    const QString& name = parts[i];
    const auto attemptWith = [&](const QString& spelling) {
        const QString next = joinNames(folder, spelling);
        Resolved attempt;
        if (last) {
            attempt.path = next;
            attempt.status = Lookup::Found;
        } else if (!QFileInfo(next).isDir()) {
            attempt = missing(Lookup::FolderMissing, next, parts, i + 1);
        } else {
            --budget;
            attempt = resolveNames(next, parts, i + 1, budget);
        }
        return attempt;
    };
    Resolved firstFailure;
    bool tried = false;
    // The exact spelling first. The folder is listed only when that spelling is not
    // there or does not lead on, for the name's other spellings. A listing this thread
    // already trusts answers for the exact spelling too, without a look on disk.
    const SharedListing known = folderStampNs ? trustedOwnListing(folder, *folderStampNs) : SharedListing();
    bool exactThere;
    if (known && !known->links.contains(name)) {
        const auto spellings = known->byUpperName.constFind(name.toUpper());
        exactThere = spellings != known->byUpperName.constEnd() && spellings->contains(name);
    } else {
        exactThere = QFileInfo::exists(joinNames(folder, name));
    }
    if (exactThere) {
        Resolved attempt = attemptWith(name);
        if (attempt.found() || budget <= 0)
            return attempt;
        firstFailure = std::move(attempt);
        tried = true;
    }
    // A cached listing is only used while the folder's time stamp is the one it was
    // taken at, and well after it: a miss in it is a miss on disk, and a folder looked
    // up thousands of times in a run (a unit without a SOUND folder) is not listed again.
    const SharedListing listing = known ? known : listingOf(folder, folderStampNs);
    const auto it = listing->byUpperName.constFind(name.toUpper());
    if (it != listing->byUpperName.constEnd()) {
        for (const QString& spelling : *it) {
            if (spelling == name)
                continue;
            Resolved attempt = attemptWith(spelling);
            if (attempt.found())
                return attempt;
            if (!tried) {
                firstFailure = std::move(attempt);
                tried = true;
            }
            if (budget <= 0)
                break;
        }
    }
    if (!tried)
        return missing(last ? Lookup::FileMissing : Lookup::FolderMissing, folder, parts, i);
    return firstFailure;
}

} // namespace

namespace {

// A folder as given, or, when it does not exist so, its on-disk spelling: stored
// paths and bases may carry the letter case the user or a Windows copy gave them.
// isFolder, when given, tells whether the result was seen to be a folder just now.
// stampNs, when given, gets the folder's stamp from the same look when it is a folder.
QString folderOnDisk(const QString& folder, bool* isFolder = nullptr, qint64* stampNs = nullptr)
{
    const QString clean = QDir::cleanPath(folder);
    bool asSpelled = false;
    if (!clean.isEmpty()) {
        const qint64 stamp = folderStampNs(clean, &asSpelled);
        if (stampNs)
            *stampNs = asSpelled ? stamp : -1;
    }
    if (isFolder)
        *isFolder = asSpelled;
    if (clean.isEmpty() || asSpelled || !QDir::isAbsolutePath(clean))
        return clean;
    const Resolved r = resolvePath(clean);
    return r.found() ? r.path : clean;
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
    if (g_root == cleaned)
        return;
    g_root = cleaned;
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

QString installationRoot()
{
    return threadCopies().root;
}

Resolved resolve(const QString& base, const QString& reference)
{
    Resolved result;
    QString ref = reference.trimmed();
    if (ref.isEmpty() || isDriveRooted(ref))
        return result;
    ref.replace(u'\\', u'/');
    const bool fromRoot = ref.startsWith(u'/');
    if (!fromRoot && base.isEmpty())
        return result;
    // "." and ".." are taken by name first, as Windows does, so "x\..\y" finds y even
    // when no folder x exists; only the ".." that climb above base stay.
    QStringList parts;
    bool plainNames = true;
    for (const QString& part : ref.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral(".")) {
            plainNames = false;
            continue;
        }
        if (part == QStringLiteral("..")) {
            plainNames = false;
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
    // Plain names below an absolute base that exist as spelled: one look. The base
    // exists as spelled then too, and nothing climbs, so the walk below would find the
    // same path.
    QString lookedAt; // the whole path, when it was looked for as spelled just now
    if (!fromRoot && plainNames && !parts.isEmpty() && base.startsWith(u'/')) {
        const QString whole = withNames(QDir::cleanPath(base), parts, 0);
        lookedAt = whole;
        if (existsAsSpelled(whole, result)) {
            result.path = whole;
            result.status = Lookup::Found;
            return result;
        }
    }
    QString current;
    bool baseIsFolder = false; // current was seen to be a folder just now
    qint64 baseStampNs = -1;   // and its stamp then
    if (fromRoot)
        current = QStringLiteral("/");
    else
        current = folderOnDisk(base, &baseIsFolder, &baseStampNs);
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
    // Leading ".." climb above base; every later part is a name.
    int first = 0;
    for (; first < parts.size() && parts[first] == QStringLiteral(".."); ++first)
        current = QFileInfo(current).path();
    if (first == parts.size()) {
        if (!QFileInfo(current).isDir())
            return missing(Lookup::FolderMissing, current, parts, first);
        result.path = current;
        result.status = Lookup::Found;
        return result;
    }
    // The folder reached so far must be a folder, or nothing inside it can exist.
    if (!(first == 0 && baseIsFolder) && !QFileInfo(current).isDir())
        return missing(Lookup::FolderMissing, current, parts, first);
    // A path that exists as spelled is what the walk below would find first: one look
    // instead of a walk that lists every folder on the way.
    {
        const QString whole = withNames(current, parts, first);
        if (whole != lookedAt && existsAsSpelled(whole, result)) {
            result.path = whole;
            result.status = Lookup::Found;
            return result;
        }
    }
    int budget = kSpellingBudget;
    if (first == 0 && baseIsFolder)
        return resolveNames(current, parts, first, budget, baseStampNs);
    return resolveNames(current, parts, first, budget);
}

Resolved resolvePath(const QString& path)
{
    return resolve(QString(), path);
}

QString onDisk(const QString& path)
{
    const Resolved r = resolvePath(path);
    if (r.status == Lookup::BadName || r.path.isEmpty())
        return path;
    return r.path;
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
    return listingOf(folderOnDisk(folder))->folders;
}

QStringList listFiles(const QString& folder, const QString& pattern)
{
    const QStringList files = listingOf(folderOnDisk(folder))->files;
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

bool FolderListing::isFolder(const QString& name) const
{
    return std::binary_search(folders.begin(), folders.end(), name, lessNoCase);
}

std::shared_ptr<const FolderListing> folderListing(const QString& folder, bool* asSpelled)
{
    bool spelled = false;
    qint64 stampNs = -1;
    const QString found = folderOnDisk(folder, &spelled, &stampNs);
    if (asSpelled)
        *asSpelled = spelled;
    // The stamp of the look just taken serves the listing's own check.
    return listingOf(found, spelled ? std::optional<qint64>(stampNs) : std::nullopt);
}

QString entryNamed(const QString& folder, const QString& name, bool wantFolder)
{
    const SharedListing listing = listingOf(folderOnDisk(folder));
    const auto spellings = listing->byUpperName.constFind(name.toUpper());
    if (spellings == listing->byUpperName.constEnd())
        return {};
    const QStringList& kind = wantFolder ? listing->folders : listing->files;
    QString first;
    for (const QString& spelling : *spellings) {
        if (spelling.compare(name, Qt::CaseInsensitive) != 0
            || !std::binary_search(kind.begin(), kind.end(), spelling, lessNoCase))
            continue;
        if (spelling == name)
            return spelling;
        if (first.isEmpty())
            first = spelling;
    }
    return first;
}

bool folderListable(const QString& folder)
{
    return listingOf(folderOnDisk(folder))->listable;
}

void clearCache()
{
    QMutexLocker lock(&g_mutex);
    g_cache.clear();
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace MstsPath
