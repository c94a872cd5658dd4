#pragma once

#include "common/MstsPath.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// Reading the text files of routes (.trk, .act, .srv, and the .con files they name)
// and finding them in an installation whose names may be in any letter case.
struct stat;

namespace RouteText {

// The lines of a route text file by the shared line reader (zero bytes dropped, so
// UTF-16 files read as plain text). A line also ends at an LF without a CR: files
// kept under version control often lose their CRs, and a whole file read as one
// line would give a route or activity name made of several lines. The line cap
// applies to each line so split. nullopt when the file cannot be opened, is no
// regular file or is larger than an MSTS file may be.
std::optional<QStringList> readLines(const QString& path);

// The same lines handed one by one to `line` until it answers false: a reader that
// needs only the top of a file reads no further. False when the file cannot be read
// (as readLines' nullopt).
bool forEachLine(const QString& path, const std::function<bool(const QString& line)>& line);

// The first line that holds `keyword` in any letter case, left empty when none does;
// the rest of the file is not read. False when the file cannot be read.
bool firstLineHolding(const QString& path, QLatin1String keyword, std::optional<QString>& found);

// Leading and trailing space characters removed; tabs stay.
QString trimSpaces(const QString& text);

// A name read from a file that may stand for one file directly inside a folder: not
// empty, no separator, no "..", no control character or ':'.
bool isPlainName(const QString& name);

// The native path of the entry `name` (a plain name, any letter case) inside the
// native folder; empty when there is none or the name is not plain. A link whose
// target lies elsewhere counts as found: whoever reads it reads through it bounded.
QString findFile(const QString& folder, const QString& name);
QString findFolder(const QString& folder, const QString& name);

// True when the folder exists and can be listed.
bool listable(const QString& folder);

// Files of a folder matching a wildcard (letter case ignored), in name order; folders
// are not listed. Empty when the folder cannot be listed.
QStringList filesMatching(const QString& folder, const QString& pattern);

// The length of the file `relative` (either separator, any letter case) below the
// native folder base, or -1 when it cannot be taken. A name that climbs with ".."
// stays inside the installation mstsPath: one that would leave it, or that reaches a
// file through a link pointing elsewhere, counts as missing and is never touched.
qint64 installedFileLength(const QString& mstsPath, const QString& base, const QString& relative);

// installedFileLength for the many references of one run below one base: a route names
// the same units again and again, so each distinct reference is looked up once, and
// the rule that a file stays inside the installation takes one canonical path per
// folder (and one more only for a file that is itself a link).
class InstalledFiles {
public:
    InstalledFiles(const QString& mstsPath, const QString& base);
    qint64 length(const QString& relative);

private:
    qint64 lookUp(const QString& relative);
    // True for a link, and for a path that cannot be looked at; seen gets what was seen.
    static bool isLink(const QString& path, struct stat* seen);

    QString m_mstsPath;
    QString m_base;
    QString m_canonicalRoot; // of mstsPath; empty when it has none
    QString m_canonicalBase; // of base
    QHash<QString, qint64> m_lengths;
    QHash<QString, bool> m_folderIsLink; // folders below the base
    // A folder's listing as the resolver holds it, taken once per folder and run.
    struct FolderNames {
        std::shared_ptr<const MstsPath::FolderListing> listing;
        bool asSpelled = false; // the folder is there under the very path asked for
    };
    const FolderNames& namesIn(const QString& folder);
    // False for a folder below the base that its parent's listing shows as a plain
    // folder so spelled; true for a link, and for anything the listing cannot vouch for
    // once a look at it says so.
    bool folderIsLink(const QString& parent, const QString& name, const QString& path);
    QHash<QString, FolderNames> m_folderNames;

};

} // namespace RouteText
