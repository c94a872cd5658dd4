/*
 * Computes the widget-free parts of the unit test window: the list lines for engines and wagons,
 * how a checked line is traced back to its table entry, and the file work on reports and consists.
 * A list line joins a unit's display name and file name around a caret, and splitItem takes that
 * apart again for unitIndexForItem, UnitItemIndex and unitFileForEditor. The engine and wagon
 * tables are read only up to their first blank entry. Reports are deleted outright, while consists
 * go to the trash only after the user says yes.
 */
#include "tester/TestWindowRules.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/OutsideProgram.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/Recycle.h"
#include "tester/TestWindowTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace TestWindowRules {

QString testListLine(const UnitRecord& unit)
{
    // For a display name "Class 37" and file "c37.eng" this gives "Class 37", 40 blanks, then
    // "^c37.eng"; the blanks vanish when splitItem trims the name part.
    return unit.displayName + QString(40, u' ') + u'^' + unit.fileName;
}

ItemParts splitItem(const QString& item)
{
    ItemParts parts;
    // The last caret is taken, so a caret inside a display name still leaves the file name after
    // the final one.
    const qsizetype caret = item.lastIndexOf(u'^');
    if (caret < 0) {
        parts.namePart = item.trimmed();
        return parts;
    }
    parts.hasCaret = true;
    // The file part is not trimmed, so it must match the stored file name exactly, apart from
    // letter case.
    parts.filePart = item.mid(caret + 1);
    parts.namePart = item.left(caret).trimmed();
    return parts;
}

namespace {

// "All" lists everything; any other filter but "ALL" in another case lists the units
// of that type in any letter case.
bool filterTakes(const QString& filter, const QString& unitType)
{
    if (filter == QLatin1String("All"))
        return true;
    const QString upper = filter.toUpper();
    return upper != QLatin1String("ALL") && upper == unitType.toUpper();
}

} // namespace

SectionItems engineItems(const UnitTable& engineTable, const QString& engineFilter)
{
    SectionItems result;
    const int count = engineTable.count();
    for (int i = 0; i < count; ++i) {
        const UnitRecord& unit = engineTable.at(i);
        // The table ends at the first blank display name; entries after it are never listed.
        if (unit.displayName.isEmpty())
            break;
        if (filterTakes(engineFilter, unit.unitType))
            result.items.append(testListLine(unit));
        // Under "AI" a non-driveable engine is listed whatever its type, and the caller is told to
        // turn cab-view tests off.
        if (engineFilter == QLatin1String("AI") && unit.driveable == 0) {
            result.items.append(testListLine(unit));
            result.disablesCabViews = true;
        }
    }
    return result;
}

QStringList wagonItems(const UnitTable& wagonTable, const QString& wagonFilter)
{
    QStringList items;
    const int count = wagonTable.count();
    for (int i = 0; i < count; ++i) {
        const UnitRecord& unit = wagonTable.at(i);
        if (unit.displayName.isEmpty())
            break;
        if (filterTakes(wagonFilter, unit.unitType))
            items.append(testListLine(unit));
    }
    return items;
}

QString countCaption(int count, Section section)
{
    // countCaption(12, Wagons) gives "Found 12 wagons"; section indexes sectionWords, so it must
    // be 0 to 2.
    return TestWindowTexts::found + QString::number(count) + TestWindowTexts::sectionWords[section];
}

int unitIndexForItem(const UnitTable& table, const QString& item)
{
    const ItemParts parts = splitItem(item);
    const int count = table.count();
    for (int i = 0; i < count; ++i) {
        const UnitRecord& unit = table.at(i);
        // Stops at the first blank file name, the same end that UnitItemIndex uses, so both
        // look-ups agree.
        if (unit.fileName.isEmpty())
            break;
        // Compared without making upper-case copies: a run over a full table asks this
        // once for every checked item.
        if (unit.fileName.compare(parts.filePart, Qt::CaseInsensitive) == 0
            && unit.displayName.compare(parts.namePart, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

namespace {
// Case folding is what a case-insensitive compare uses, so equal keys mean equal items.
QString itemKey(const QString& filePart, const QString& namePart)
{
    // The U+001F separator keeps the pair ("ab", "c") apart from ("a", "bc"), unless a part itself
    // holds that character.
    return filePart.toCaseFolded() + QChar(u'\x1f') + namePart.toCaseFolded();
}
} // namespace

UnitItemIndex::UnitItemIndex(const UnitTable& table)
{
    int end = 0;
    // Counts the entries before the first blank file name; only those are indexed.
    while (end < table.count() && !table.at(end).fileName.isEmpty())
        ++end;
    m_first.reserve(end);
    // Walked backwards so the earliest entry of equal items is the one kept.
    for (int i = end - 1; i >= 0; --i)
        m_first.insert(itemKey(table.at(i).fileName, table.at(i).displayName), i);
}

int UnitItemIndex::find(const QString& item) const
{
    const ItemParts parts = splitItem(item);
    // Gives -1 for an item whose parts match no indexed entry, just as unitIndexForItem does.
    return m_first.value(itemKey(parts.filePart, parts.namePart), -1);
}

QString unitFileForEditor(const AppState& state, const QString& item)
{
    // Upper-cases both sides instead of comparing case-folded text, searches engines before
    // wagons, and does not stop at blank entries.
    const QString name = splitItem(item).namePart.toUpper();
    for (const UnitTable* table : {&state.engineTable, &state.wagonTable}) {
        for (const UnitRecord& unit : table->units()) {
            if (unit.displayName.toUpper() == name)
                return unit.folderPath + u'/' + unit.fileName;
        }
    }
    return {};
}

bool sectionReportExists(Section section)
{
    // Indexed by Section, so the order must stay engines, wagons, consists.
    static const QString patterns[3] = {QStringLiteral("Eng*.txt"), QStringLiteral("Wag*.txt"),
                                        QStringLiteral("Con*.txt")};
    const QDir reports(reportsFolder());
    // A missing Reports folder means no report, without listing anything.
    if (!reports.exists())
        return false;
    // Without QDir::CaseSensitive the pattern matches in any letter case, as on the
    // file systems the reports were first written to.
    return !reports.entryList({patterns[section]}, QDir::Files).isEmpty();
}

QStringList deleteReports(const QStringList& names)
{
    QStringList notDeleted;
    const QString folder = reportsFolder();
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        const QFileInfo info(path);
        // exists() follows a link, so a link that leads nowhere is still removed; a name that is
        // simply absent is skipped and is not counted as a failure.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!QFile::remove(path))
            notDeleted.append(name);
    }
    return notDeleted;
}

EditorStart startEditor(const QString& editorPath, const QString& filePath)
{
    if (startOutsideProgram(editorPath, filePath))
        return EditorStart::Started;
    // Only decides which message fits after the start failed: the editor is there as a file, or
    // can be found on the search path by a name that is not blank.
    const bool programThere = QFileInfo(editorPath).isFile()
        || (!editorPath.trimmed().isEmpty() && !QStandardPaths::findExecutable(editorPath).isEmpty());
    return programThere ? EditorStart::Failed : EditorStart::ProgramNotFound;
}

bool isPlainFileName(const QString& name)
{
    // Refuses "", "." and "..", any name with either separator, and any embedded NUL.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

RecycleOutcome recycleConsists(const QString& consistsPath, const QStringList& names)
{
    RecycleOutcome outcome;
    // An empty list asks nothing and returns an empty outcome with answeredNo left false.
    if (names.isEmpty())
        return outcome;
    const Answer answer = askQuestion(TestWindowTexts::recycleConsistsQuestion + QStringLiteral("\r\n\r\n")
                                          + names.join(QStringLiteral("\r\n")),
                                      MessageButtons::YesNo, MessageIcon::Question);
    if (answer != Answer::Yes) {
        outcome.answeredNo = true;
        return outcome;
    }
    // When the consists folder cannot be resolved this is empty, and every name is then refused as
    // not a plain name.
    const QString folder = QFileInfo(MstsPath::onDisk(consistsPath)).canonicalFilePath();
    for (const QString& name : names) {
        // Each refusal is recorded as "name (reason)", for example "x.con (not found)".
        auto refuse = [&](const QString& reason) { outcome.notRecycled.append(name + QStringLiteral(" (") + reason + u')'); };
        if (!isPlainFileName(name) || folder.isEmpty()) {
            refuse(TestWindowTexts::notAPlainName);
            continue;
        }
        const MstsPath::Resolved file = MstsPath::resolve(consistsPath, name);
        const QFileInfo info(file.path);
        // The resolver may match the name in any letter case; a folder of that name is refused
        // like a missing file.
        if (!file.found() || !info.isFile()) {
            refuse(TestWindowTexts::notFound);
            continue;
        }
        // A link inside the folder that leads elsewhere is not a consist of this folder.
        if (info.isSymLink() || QFileInfo(info.canonicalFilePath()).path() != folder) {
            refuse(TestWindowTexts::notAPlainName);
            continue;
        }
        switch (recycleFile(file.path, false)) {
        case RecycleResult::Recycled: outcome.recycled.append(name); break;
        case RecycleResult::Missing: refuse(TestWindowTexts::notFound); break;
        case RecycleResult::Refused: refuse(TestWindowTexts::refused); break;
        case RecycleResult::Failed: refuse(TestWindowTexts::moveFailed); break;
        }
    }
    // The user is told only when at least one name was refused; a full success shows nothing here.
    if (!outcome.notRecycled.isEmpty()) {
        showMessage(TestWindowTexts::consistsNotRecycled + QStringLiteral("\r\n")
                        + outcome.notRecycled.join(QStringLiteral("\r\n")),
                    MessageIcon::Exclamation);
    }
    return outcome;
}

} // namespace TestWindowRules
