#include "consist/ConsistsUsingUnit.h"

#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "common/Recycle.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace ConsistsUsingUnit {

namespace {

// A question box stays on the screen: beyond this many names the rest is counted.
constexpr int kNamesShown = 25;

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// A consist read for the search must be a file of the consists folder itself: a link
// may stand there, but never one that leads somewhere else.
bool liesInFolder(const QString& path, const QString& canonicalFolder)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && QFileInfo(canonical).absolutePath() == canonicalFolder;
}

bool isNamedFolderWay(ReferencedUnit::Way way)
{
    return way == ReferencedUnit::Way::NamedFolder || way == ReferencedUnit::Way::OnDiskOnly;
}

} // namespace

Use useOf(const ConsistFile::UnitLine& line, const UnitToFind& unit)
{
    if (!unit.catalogue || line.engine != unit.engine || unit.fileName.size() <= 4 || unit.folderName.isEmpty()
        || line.name.compare(unit.fileName.chopped(4), Qt::CaseInsensitive) != 0)
        return Use::None;
    const UnitTable& table = *unit.catalogue;
    const ReferencedUnit found = table.findReferencedUnit(unit.trainsetPath, unit.fileName, line.folder);
    if (!unit.deleted) {
        if (found.index < 0 || table.at(found.index).folderName != unit.folderName)
            return Use::None;
        return found.way == ReferencedUnit::Way::NamedFolder ? Use::NamedFolder : Use::FileName;
    }

    // The unit's folder is gone: what the line loaded while it was there.
    const QString& gone = unit.folderName;
    if (line.folder == gone)
        return Use::NamedFolder;
    if (line.folder.compare(gone, Qt::CaseInsensitive) == 0) {
        // Another spelling of the folder: the resolver took the one spelled as the line
        // has it, else the first in its order that held the file.
        if (!isNamedFolderWay(found.way) || found.folderOnDisk == gone)
            return Use::NamedFolder;
        if (found.folderOnDisk == line.folder || MstsPath::lessNoCase(found.folderOnDisk, gone))
            return Use::None;
        return Use::NamedFolder;
    }
    if (isNamedFolderWay(found.way))
        return Use::None;
    // Through the file name alone: the unit was loaded only when it was the one unit of
    // its name; with another left, the line loads that one now.
    for (const int i : table.entriesNamed(unit.fileName)) {
        if (table.at(i).folderName != gone)
            return Use::None;
    }
    return Use::FileName;
}

QVector<Entry> entriesFor(const QString& consistName, const QVector<ConsistFile::UnitLine>& lines,
                          const UnitToFind& unit, Edition edition)
{
    QSet<int> spellings; // name quoted: 1, folder quoted: 2
    bool byFileName = false;
    for (const ConsistFile::UnitLine& line : lines) {
        switch (useOf(line, unit)) {
        case Use::NamedFolder:
            spellings.insert((line.nameQuoted ? 1 : 0) | (line.folderQuoted ? 2 : 0));
            break;
        case Use::FileName:
            byFileName = true;
            break;
        case Use::None:
            break;
        }
    }
    if (!spellings.isEmpty())
        return QVector<Entry>(edition == Edition::Full ? spellings.size() : 1, Entry{consistName, true});
    if (byFileName)
        return {Entry{consistName, false}};
    return {};
}

QVector<Entry> findConsists(const QString& consistsPath, const UnitToFind& unit, Edition edition)
{
    if (!unit.catalogue || unit.fileName.size() <= 4 || unit.folderName.isEmpty() || consistsPath.isEmpty())
        return {};
    const QString canonicalFolder = QFileInfo(consistsPath).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return {};
    QVector<Entry> entries;
    for (const QString& name : MstsPath::listFiles(consistsPath, QStringLiteral("*.con"))) {
        const QString path = consistPathOf(consistsPath, name);
        if (path.isEmpty() || !liesInFolder(path, canonicalFolder))
            continue;
        // Every form the edition's loader reads is searched as that loader reads it, so
        // a consist is listed when a block of it names the unit as the loader takes it;
        // a block the loader stops on does not hide the blocks after it, so a Delete of
        // the unit's folder still warns of them.
        UserFileRead read = readUserFile(path);
        if (!read.ok())
            continue;
        QBuffer buffer(&read.bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            continue;
        // Each edition's loader: the full one refuses a file whose first line is not
        // the header line.
        const QVector<ConsistFile::UnitLine> lines = ConsistFile::everyUnitLine(buffer, edition == Edition::Full);
        entries += entriesFor(name, lines, unit, edition);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

QString consistPathOf(const QString& consistsPath, const QString& entry)
{
    if (consistsPath.isEmpty() || !isPlainName(entry))
        return {};
    return MstsPath::join(consistsPath, entry);
}

QStringList distinctEntries(const QStringList& checkedEntries)
{
    QStringList names;
    for (const QString& entry : checkedEntries) {
        if (!names.contains(entry))
            names.append(entry);
    }
    return names;
}

QString deleteQuestion(const QString& questionText, const QStringList& names)
{
    QString text = questionText + u'\n';
    const qsizetype shown = std::min<qsizetype>(names.size(), kNamesShown);
    for (qsizetype i = 0; i < shown; ++i)
        text += u'\n' + names[i];
    if (names.size() > shown)
        text += QStringLiteral("\n... and %1 more").arg(names.size() - shown);
    return text;
}

bool deleteConsists(const QString& consistsPath, const QStringList& checkedEntries,
                    const QString& questionText)
{
    const QStringList names = distinctEntries(checkedEntries);
    if (names.isEmpty())
        return true;
    if (askQuestion(deleteQuestion(questionText, names), MessageButtons::YesNo,
                    MessageIcon::Question)
        != Answer::Yes)
        return false;
    for (const QString& name : names) {
        const QString path = consistPathOf(consistsPath, name);
        // The user has just said Yes to the whole list; recycleFile reports a failure.
        if (!path.isEmpty())
            recycleFile(path, false);
    }
    MstsPath::clearCache();
    return true;
}

} // namespace ConsistsUsingUnit
