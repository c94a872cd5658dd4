#pragma once

#include "common/MstsPath.h"

#include <QString>

// How the checkers find the files a unit names: through the MSTS resolver (any letter
// case, either separator), telling a missing folder from a missing file.
namespace TesterFiles {

struct Probe {
    MstsPath::Lookup status = MstsPath::Lookup::BadName; // Found: a regular file is there
    qint64 length = 0;
    QString path; // native
    // Present for the tester: the length can be read and is above 0.
    bool found() const { return status == MstsPath::Lookup::Found && length > 0; }
};

// The checkers join a folder and a name read from a file, so a name that begins with
// a separator still lies below that folder (the doubled separator counts as one); the
// resolver alone would take it from the root of the file system.
MstsPath::Resolved resolve(const QString& base, const QString& reference);

// base: native folder; reference: MSTS-style relative name.
Probe probe(const QString& base, const QString& reference);
inline bool fileFound(const QString& base, const QString& reference)
{
    return probe(base, reference).found();
}

} // namespace TesterFiles
