#include "tester/TesterFiles.h"

#include <QFileInfo>

namespace TesterFiles {

MstsPath::Resolved resolve(const QString& base, const QString& reference)
{
    qsizetype start = 0;
    while (start < reference.size() && (reference.at(start) == u'\\' || reference.at(start) == u'/'))
        ++start;
    return MstsPath::resolve(base, reference.mid(start));
}

Probe probe(const QString& base, const QString& reference)
{
    Probe p;
    const MstsPath::Resolved r = resolve(base, reference);
    p.status = r.status;
    p.path = r.path;
    if (r.found() && r.fileLength >= 0) {
        p.length = r.fileLength; // the resolver has just looked at it
    } else if (r.found()) {
        const QFileInfo info(r.path);
        if (info.isFile()) {
            p.length = info.size();
        } else {
            // A folder where a file is named: nothing to read.
            p.status = MstsPath::Lookup::FileMissing;
        }
    }
    return p;
}

} // namespace TesterFiles
