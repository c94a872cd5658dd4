#include "consist/ConsistFileAccess.h"

#include "common/MstsText.h"

#include <QFile>

namespace ConsistFileAccess {

ConsistFile::ReadResult read(const MstsPath::Resolved& resolved, const UnitTable& engines,
                             const UnitTable& wagons, const QLocale& locale, bool unicodeFirstLineTest)
{
    ConsistFile::ReadResult result;
    QFile file;
    if (!resolved.found() || !openUserFile(file, resolved.path))
        result.status = ConsistFile::ReadStatus::NotUnicode;
    else if (file.size() > kMstsFileCap)
        result.status = ConsistFile::ReadStatus::ContentError;
    else
        result = ConsistFile::read(file, engines, wagons, locale, unicodeFirstLineTest);
    return result;
}

QString fileNameBoxText(const QString& consistFilePath)
{
    const QString msts = MstsPath::toMsts(consistFilePath);
    const qsizetype consists = msts.indexOf(QStringLiteral("\\CONSISTS"), 0, Qt::CaseInsensitive);
    QString name = consists >= 0 ? msts.mid(consists + 10) : msts.mid(9);
    name.chop(4);
    return name;
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == u':')
            return false;
    }
    return true;
}

QString savePath(const QString& consistsFolder, const QString& fileName)
{
    const MstsPath::Resolved resolved = MstsPath::resolve(consistsFolder, fileName);
    return resolved.found() ? resolved.path : MstsPath::join(consistsFolder, fileName);
}

} // namespace ConsistFileAccess
