#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

// MSTS files name each other with '\' and in any letter case; installations copied
// to Linux keep whatever case the files had. Every lookup of a referenced file or
// folder goes through here.
namespace MstsPath {

enum class Lookup { Found, FileMissing, FolderMissing, BadName };

struct Resolved {
    Lookup status = Lookup::BadName;
    QString path; // native absolute path when Found; the best guess otherwise
    // What the last look at a found path saw, when it was a look at the path itself:
    // -1 unknown, else the length of a regular file; isFile tells a regular file.
    qint64 fileLength = -1;
    bool isFile = false;
    bool found() const { return status == Lookup::Found; }
};

// Resolves reference (either separator, any case, "." and ".." allowed) against the
// native folder base (itself found in any letter case). An absolute native path is
// resolved on its own. "." and ".."
// are applied by name first, as Windows does ("x\..\y" is "y" even without x).
// Where two names differ only in case, the exact spelling is tried first, then the
// others in listing order; the first under which the rest of the path exists wins. FolderMissing: a folder on the way (or base) does not exist or is
// a file; FileMissing: only the last element is missing; BadName: empty, a drive
// letter, or characters no MSTS file name may hold (wildcards, <>|":, controls).
// Folder listings are cached while the folder's time stamp stays the one they were
// taken at (and they were taken well after it).
Resolved resolve(const QString& base, const QString& reference);

// The MSTS folder (native). A reference resolved from a folder inside it never leaves
// it: one that climbs above it with ".." or names a place outside counts as missing
// (FolderMissing), and nothing outside is looked at. Empty, the default: no limit.
void setInstallationRoot(const QString& mstsFolder);
QString installationRoot();

// Same as resolve, with base = "" and a native or MSTS absolute path.
Resolved resolvePath(const QString& path);

// A stored absolute folder or file path as it is spelled on disk: the resolved path
// when found, else the path with the part that exists in its on-disk letter case.
// Every stored path is taken through here before it is listed, opened or shown.
// A relative or unusable path comes back unchanged.
QString onDisk(const QString& path);

// Case-insensitive existence checks through the resolver.
bool fileExists(const QString& base, const QString& reference);
bool folderExists(const QString& base, const QString& reference);

// Sub-folders / files of a native folder, names only, sorted case-insensitively.
// pattern is a wildcard ("*.eng") matched without regard to case. An unreadable or
// missing folder gives an empty list (folderListable tells the two apart). A folder
// that does not exist as spelled is looked up without regard to case.
QStringList listFolders(const QString& folder);
QStringList listFiles(const QString& folder, const QString& pattern = QStringLiteral("*"));
bool folderListable(const QString& folder);

// A folder's listing as the resolver holds it, for callers that look up many names
// in one folder: one look at the folder instead of one per question. Names sorted as
// listFolders/listFiles sort them; byUpperName gives every spelling of a name in
// listing order; links are the entries that are symbolic links (a link to a folder is
// also among folders). asSpelled, when given, tells whether folder exists as spelled
// (else the listing is of its on-disk spelling, or empty).
struct FolderListing {
    QStringList folders;
    QStringList files;
    QHash<QString, QStringList> byUpperName;
    QSet<QString> links;
    bool listable = false;
    bool isFolder(const QString& name) const;
};
std::shared_ptr<const FolderListing> folderListing(const QString& folder, bool* asSpelled = nullptr);

// The entry of a native folder whose name equals name without regard to case, among
// its files (wantFolder false) or its sub-folders: name itself when it is so spelled,
// else the first such entry in listing order; empty when there is none. One look-up
// in the cached listing, however many entries the folder holds.
QString entryNamed(const QString& folder, const QString& name, bool wantFolder);

// '\' <-> '/' only; no case changes.
QString toNative(const QString& mstsText);
QString toMsts(const QString& nativePath);

// The order of a folder's listing and of the spellings of one name that differ only in
// letter case, which the resolver tries in this order after the one spelled as asked.
bool lessNoCase(const QString& a, const QString& b);

// Joins a native folder and one plain name.
QString join(const QString& folder, const QString& name);

// Drops cached directory listings. They are also re-read when a folder's time stamp
// changed, and while that stamp is too recent to tell two changes apart.
void clearCache();

} // namespace MstsPath
