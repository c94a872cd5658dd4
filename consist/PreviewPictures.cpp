#include "consist/PreviewPictures.h"

#include "common/MstsPath.h"
#include "common/UnitRecord.h"

#include <QFileInfo>

namespace PreviewPictures {

QStringList candidates(const UnitRecord& unit)
{
    // UnitDescription::pictureFile gives up when its favourite is an empty file;
    // here an empty or unreadable picture only passes the turn to the next one.
    QStringList found;
    if (unit.fileName.size() <= 4 || unit.folderPath.isEmpty())
        return found;
    const QString stem = unit.fileName.left(unit.fileName.size() - 4);
    for (const char* extension : {".jpg", ".gif", ".bmp"}) {
        const MstsPath::Resolved r = MstsPath::resolve(unit.folderPath, stem + QLatin1String(extension));
        if (!r.found())
            continue;
        const QFileInfo info(r.path);
        if (info.isFile() && info.size() > 0)
            found.append(r.path);
    }
    return found;
}

} // namespace PreviewPictures
