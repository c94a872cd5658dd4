#include "activities/RouteText.h"

#include "common/MstsLineReader.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"

#include <QDir>
#include <QFileInfo>

namespace RouteText {

namespace {

MstsLineReader::Options routeTextRule()
{
    MstsLineReader::Options options = MstsLineReader::splitRule();
    options.lineFeedEndsLine = true;
    return options;
}

} // namespace

bool forEachLine(const QString& path, const std::function<bool(const QString& line)>& line)
{
    if (path.isEmpty())
        return false;
    MstsLineReader reader(routeTextRule());
    if (!reader.open(path) || reader.openedSize() > kMstsFileCap)
        return false;
    QString text;
    while (reader.next(text) == MstsLineReader::Next::Line)
        if (!line(text))
            break;
    return true;
}

std::optional<QStringList> readLines(const QString& path)
{
    QStringList lines;
    if (!forEachLine(path, [&lines](const QString& line) {
            lines.append(line);
            return true;
        }))
        return std::nullopt;
    return lines;
}

QString trimSpaces(const QString& text)
{
    return trimBlanks(text);
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c == u':')
            return false;
    return true;
}

namespace {

QString findEntry(const QString& folder, const QString& name, bool wantFolder)
{
    if (folder.isEmpty() || !isPlainName(name))
        return {};
    const QStringList names = wantFolder ? MstsPath::listFolders(folder) : MstsPath::listFiles(folder);
    QString match;
    for (const QString& candidate : names) {
        if (candidate == name)
            return MstsPath::join(folder, candidate);
        if (match.isEmpty() && candidate.compare(name, Qt::CaseInsensitive) == 0)
            match = candidate;
    }
    return match.isEmpty() ? QString() : MstsPath::join(folder, match);
}

} // namespace

QString findFile(const QString& folder, const QString& name)
{
    return findEntry(folder, name, false);
}

QString findFolder(const QString& folder, const QString& name)
{
    return findEntry(folder, name, true);
}

bool listable(const QString& folder)
{
    return !folder.isEmpty() && MstsPath::folderListable(folder);
}

QStringList filesMatching(const QString& folder, const QString& pattern)
{
    if (folder.isEmpty())
        return {};
    return MstsPath::listFiles(folder, pattern);
}

namespace {

bool insideFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString root = QDir::cleanPath(folder);
    return path == root || path.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

} // namespace

qint64 installedFileLength(const QString& mstsPath, const QString& base, const QString& relative)
{
    QString rest = relative;
    rest.replace(u'\\', u'/');
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (mstsPath.isEmpty() || !insideFolder(QDir::cleanPath(base + u'/' + rest), mstsPath))
        return -1;
    const MstsPath::Resolved resolved = MstsPath::resolve(base, rest);
    if (!resolved.found())
        return -1;
    const QFileInfo info(resolved.path);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !insideFolder(canonical, QFileInfo(mstsPath).canonicalFilePath()) || !info.isFile())
        return -1;
    return info.size();
}

} // namespace RouteText
