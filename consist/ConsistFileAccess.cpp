/*
 * Opens a consist file for a load, turns a loaded path into the file-name box text, checks that a
 * name stays directly in the consists folder, and picks the file a save writes. read turns an
 * unfound, unopenable or oversized file into a status before ConsistFile::read parses anything.
 * fileNameBoxText and savePath both compare paths through MstsPath.
 */
#include "consist/ConsistFileAccess.h"

#include "common/MstsText.h"

#include <QDir>
#include <QFile>

namespace ConsistFileAccess {

ConsistFile::ReadResult read(const MstsPath::Resolved& resolved, const UnitTable& engines,
                             const UnitTable& wagons, const QLocale& locale, bool unicodeFirstLineTest,
                             const QString& trainsetPath)
{
    ConsistFile::ReadResult result;
    QFile file;
    if (!resolved.found() || !openUserFile(file, resolved.path))
        result.status = ConsistFile::ReadStatus::NotUnicode;
    else if (file.size() > kMstsFileCap)
        result.status = ConsistFile::ReadStatus::ContentError;
    else
        result = ConsistFile::read(file, engines, wagons, locale, unicodeFirstLineTest, trainsetPath);
    return result;
}

namespace {
// Either separator, "." and ".." applied by name, no trailing separator.
QString slashed(QString path)
{
    path.replace(u'\\', u'/');
    return QDir::cleanPath(path);
}
} // namespace

QString fileNameBoxText(const QString& consistFilePath, const QString& consistsFolder)
{
    const QString file = slashed(consistFilePath);
    QString name;
    const QString folder = slashed(consistsFolder);
    // The size test needs at least one character after "folder/"; with folder "X/CONSISTS",
    // "X/CONSISTS/sub/a.con" gives "sub/a.con". A blank folder falls through to the search below.
    if (!consistsFolder.trimmed().isEmpty() && file.size() > folder.size() + 1
        && file.startsWith(folder + u'/', Qt::CaseInsensitive)) {
        name = file.mid(folder.size() + 1);
    } else {
        // Outside this installation's consists folder: what follows the folder named
        // CONSISTS nearest to the file, whole names only (an installation below a
        // folder "consists old" must not cut there).
        const QStringList parts = file.split(u'/');
        qsizetype at = -1;
        // Starting at size() - 2 keeps the file's own name from matching; the loop stops at the
        // match nearest the file.
        for (qsizetype i = parts.size() - 2; i >= 0 && at < 0; --i) {
            if (parts[i].compare(QLatin1String("CONSISTS"), Qt::CaseInsensitive) == 0)
                at = i;
        }
        name = at >= 0 ? parts.mid(at + 1).join(u'/') : MstsPath::toMsts(consistFilePath).mid(9);
    }
    // Drops the last four characters, whatever they are, such as ".con".
    name.chop(4);
    return MstsPath::toMsts(name);
}

bool isPlainName(const QString& name)
{
    // Any "..", even inside a name like "a..b", rejects it.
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
    // Joins a new path only when resolve finds no file of that name.
    return resolved.found() ? resolved.path : MstsPath::join(consistsFolder, fileName);
}

} // namespace ConsistFileAccess
