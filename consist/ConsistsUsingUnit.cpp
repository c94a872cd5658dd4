#include "consist/ConsistsUsingUnit.h"

#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "common/Recycle.h"

#include <QDir>
#include <QFileInfo>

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

} // namespace

QVector<ReferenceForm> referenceForms(const QString& fileName, const QString& folderName, Forms forms)
{
    // A name of no more than its extension would leave " FOLDER", which every consist
    // of that folder holds: that is no unit.
    if (fileName.size() <= 4 || folderName.isEmpty())
        return {};
    const QString name = fileName.toUpper().chopped(4);
    const QString folder = folderName.toUpper();
    const QString quotedName = u'"' + name + u'"';
    const QString quotedFolder = u'"' + folder + u'"';
    QVector<ReferenceForm> result{{name, folder}};
    if (forms == Forms::All)
        result << ReferenceForm{quotedName, folder} << ReferenceForm{name, quotedFolder}
               << ReferenceForm{quotedName, quotedFolder};
    return result;
}

int formsFoundIn(QStringView consistText, const QVector<ReferenceForm>& forms)
{
    const QString upper = consistText.toString().toUpper();
    int found = 0;
    for (const ReferenceForm& form : forms) {
        for (qsizetype at = upper.indexOf(form.name); at >= 0; at = upper.indexOf(form.name, at + 1)) {
            const qsizetype parting = at + form.name.size();
            qsizetype next = parting;
            while (next < upper.size() && isBlankOrTab(upper[next]))
                ++next;
            if (next > parting && QStringView(upper).sliced(next).startsWith(form.folder)) {
                ++found;
                break;
            }
        }
    }
    return found;
}

bool loadsUnitByFileName(QStringView consistText, const UnitToFind& unit)
{
    if (unit.foldersHoldingName.isEmpty() || unit.fileName.size() <= 4)
        return false;
    const QStringView keyword = unit.engine ? QStringView(u"ENGINEDATA") : QStringView(u"WAGONDATA");
    const QString name = unit.fileName.chopped(4).toUpper();
    QStringList folders;
    for (const QString& folder : unit.foldersHoldingName)
        folders.append(folder.toUpper());
    for (qsizetype at = indexOfUpper(consistText, keyword); at >= 0;
         at = indexOfUpper(consistText, keyword, at + keyword.size())) {
        qsizetype open = at + keyword.size();
        while (open < consistText.size() && (consistText[open] == u' ' || consistText[open] == u'\t'))
            ++open;
        if (open >= consistText.size() || consistText[open] != u'(')
            continue;
        qsizetype end = open;
        while (end < consistText.size() && consistText[end] != u'\r' && consistText[end] != u'\n')
            ++end;
        const UnitReferenceValues values = unitReferenceValues(consistText.sliced(0, end), open);
        if (values.name.toString().toUpper() == name && !folders.contains(values.folder.toString().toUpper()))
            return true;
    }
    return false;
}

QStringList findConsists(const QString& consistsPath, const QString& fileName,
                         const QString& folderName, Forms forms)
{
    return findConsists(consistsPath, UnitToFind{true, fileName, folderName, {}}, forms);
}

QStringList findConsists(const QString& consistsPath, const UnitToFind& unit, Forms forms)
{
    const QVector<ReferenceForm> searched = referenceForms(unit.fileName, unit.folderName, forms);
    if (searched.isEmpty() || consistsPath.isEmpty())
        return {};
    const QString canonicalFolder = QFileInfo(consistsPath).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return {};
    QStringList entries;
    for (const QString& name : MstsPath::listFiles(consistsPath, QStringLiteral("*.con"))) {
        const QString path = consistPathOf(consistsPath, name);
        if (path.isEmpty() || !liesInFolder(path, canonicalFolder))
            continue;
        const UserFileRead read = readUserFile(path);
        if (!read.ok())
            continue;
        const QString text = decodeUtf16Le(read.bytes);
        const int found = formsFoundIn(text, searched) + (loadsUnitByFileName(text, unit) ? 1 : 0);
        for (int i = 0; i < found; ++i)
            entries.append(name);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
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
