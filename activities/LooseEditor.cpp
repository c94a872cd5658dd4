#include "activities/LooseEditor.h"

#include "activities/LooseSplice.h"
#include "activities/LooseText.h"
#include "common/AtomicFile.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Numbers.h"
#include "common/ScratchFolder.h"
#include "common/UnitRecord.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>

namespace {

// A name that stays inside the folder it is joined to.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\');
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// On a little-endian machine the bytes read are already the text: it is read where it
// lies rather than decoded into a second copy of the whole activity.
QStringView activityText(const QByteArray& bytes, QString& decoded)
{
    if (QSysInfo::ByteOrder == QSysInfo::LittleEndian &&
        reinterpret_cast<quintptr>(bytes.constData()) % alignof(char16_t) == 0)
        return QStringView(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    decoded = decodeUtf16Le(bytes);
    return decoded;
}

} // namespace

namespace {

// The last catalogue entry of a file name in any letter case, -1 when there is none.
int lastEntryNamed(const UnitTable& table, const QString& fileName)
{
    const QVector<int> entries = table.entriesNamed(fileName);
    return entries.isEmpty() ? -1 : entries.last();
}

} // namespace

LooseEditor::LooseEditor(const UnitTable& engineTable, const UnitTable& wagonTable, LooseUnitTable& looseUnitTable,
                         ScratchFolder& scratch)
    : m_engines(engineTable), m_wagons(wagonTable), m_table(looseUnitTable), m_scratch(scratch)
{
}

bool LooseEditor::yieldNow(qint64 done, qint64 total)
{
    if (!m_yield)
        return true;
    // Often enough to repaint and to take a stop, seldom enough to cost nothing.
    const qint64 now = QDeadlineTimer::current().deadline();
    if (now - m_lastYield < 15)
        return true;
    m_lastYield = now;
    return m_yield(done, total);
}

QVector<LooseEditor::ActivityLine> LooseEditor::searchActsForLoose(const QString& activitiesFolder,
                                                                   bool* stopped) const
{
    QVector<ActivityLine> found;
    if (stopped)
        *stopped = false;
    if (activitiesFolder.isEmpty())
        return found;
    const QStringList names = MstsPath::listFiles(activitiesFolder, QStringLiteral("*.act"));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (m_yield && !m_yield(i, names.size())) {
            if (stopped)
                *stopped = true;
            break;
        }
        const QString path = MstsPath::join(activitiesFolder, name);
        const QFileInfo info(path);
        if (!info.isFile() || info.size() <= 0)
            continue;
        const FileSnapshot read = snapshotUserFile(path, kActivityFileCap);
        if (!read.ok || read.bytes.isEmpty())
            continue; // never the text of an earlier file
        QString decoded;
        const QStringView text = activityText(read.bytes, decoded);
        if (!LooseText::holdsLooseConsist(text))
            continue;
        found.append({name, LooseText::activityListLine(name, LooseText::activityName(text))});
    }
    return found;
}

void LooseEditor::removeScratchFiles()
{
    // The only scratch file is the copy of the activity, made before its first change.
    if (m_copyWritten)
        m_scratch.remove(m_copyName);
}

void LooseEditor::unload()
{
    removeScratchFiles();
    m_snapshot = FileSnapshot();
    m_activityFile.clear();
    m_copyName.clear();
    m_openedBytes.clear();
    m_copyWritten = false;
}

LooseEditor::OpenResult LooseEditor::openActivity(const QString& activitiesFolder, const QString& fileName,
                                                  const QString& listLine)
{
    OpenResult result;
    unload();
    // Rows are emptied as the opening ends: those it fills are overwritten whole.
    struct EmptyRest {
        LooseUnitTable& table;
        int from = 0;
        ~EmptyRest() { table.clearFrom(from); }
    } emptyRest{m_table};
    result.nodes.append({QString::fromUtf16(LooseText::kRootKey), listLine, QString(), ActivityIcon, 1});
    if (!plainName(fileName))
        return result;
    m_activityFile = MstsPath::join(activitiesFolder, fileName);

    FileSnapshot read = snapshotUserFile(m_activityFile, kActivityFileCap);
    if (!read.ok) {
        const QFileInfo info(m_activityFile);
        if (!info.exists() && !info.isSymLink())
            return result; // missing: only the root node
        result.outcome = OpenOutcome::Unreadable;
        result.error = read.error.isEmpty() ? QStringLiteral("\"%1\" cannot be read.").arg(native(m_activityFile))
                                            : read.error;
        return result;
    }
    if (read.bytes.isEmpty())
        return result;

    // What Cancel restores: the very bytes read, so it is the activity as opened. Its
    // copy in the scratch folder is made before the first change (nothing to restore
    // before that). The loose consists' texts are taken from these bytes too, not from
    // one scratch file each: an activity may hold 100,000 of them.
    m_copyName = fileName;
    m_openedBytes = read.bytes;

    QString decoded;
    const QStringView text = activityText(read.bytes, decoded);
    const QVector<LooseText::Block> blocks = LooseText::cutLooseConsists(text);
    const QString rootKey = QString::fromUtf16(LooseText::kRootKey);
    result.nodes.reserve(1 + blocks.size() * 4);
    int r = 0;
    int index = 1;
    // A route names the same units again and again: each spelling of a name and folder
    // is looked up, and its file and picture names made, once. Keys are views into `text`.
    struct Known {
        QString fileName;
        int entry = -1;
        QString pictureFile;
    };
    using Spelling = std::pair<QStringView, QStringView>;
    QHash<Spelling, Known> seenEngines;
    QHash<Spelling, Known> seenWagons;
    QVector<LooseText::NameInText> references;
    references.reserve(16);
    for (const LooseText::Block& block : blocks) {
        if (!yieldNow(block.start, text.size())) {
            emptyRest.from = 0;
            unload();
            result.outcome = OpenOutcome::Stopped;
            result.nodes.resize(1);
            return result;
        }
        const int n = block.number;
        const QString label = LooseText::looseConsistLabel(n);
        const QString looseKey = LooseText::looseConsistKey(n);
        result.nodes.append({looseKey, label, rootKey, LooseConsistIcon, ++index});

        LooseText::unitNamesIn(text.mid(block.start, block.length()), references);
        for (const LooseText::NameInText& reference : references) {
            ++r;
            const UnitTable& table = reference.engine ? m_engines : m_wagons;
            QHash<Spelling, Known>& seen = reference.engine ? seenEngines : seenWagons;
            const Spelling spelling{reference.name, reference.folder};
            auto known = seen.constFind(spelling);
            if (known == seen.cend()) {
                Known k;
                k.fileName = LooseText::unitFileName(reference.name, reference.engine);
                // The unit of the folder the line names: file names recur across folders.
                k.entry = table.findUnit(k.fileName, LooseText::unitFolderName(reference.folder));
                if (k.entry >= 0) {
                    const QString& unitFile = table.at(k.entry).fileName;
                    k.pictureFile = unitFile.chopped(qMin<qsizetype>(4, unitFile.size())) + QStringLiteral(".jpg");
                } else {
                    k.pictureFile = QStringLiteral(" ");
                }
                known = seen.insert(spelling, std::move(k));
            }
            const int entry = known->entry;
            const int icon = reference.engine ? (entry >= 0 ? EngineIcon : EngineMissingIcon)
                                              : (entry >= 0 ? WagonIcon : WagonMissingIcon);
            result.nodes.append({LooseText::unitNodeKey(reference.engine, n, reference.position), known->fileName,
                                 looseKey, icon, ++index});
            if (!LooseUnitTable::validRow(r - 1))
                continue; // the node is there, the table has no room for its row
            LooseUnitRecord& row = m_table.row(r - 1);
            emptyRest.from = r;
            row.looseConsistLabel = label;
            row.position = qint16(qMin(reference.position, 32767));
            row.pictureFile = known->pictureFile;
            if (entry >= 0) {
                const UnitRecord& unit = table.at(entry);
                row.length = unit.length;
                row.folderPath = unit.folderPath;
                row.fileName = unit.fileName;
                row.displayName = unit.displayName;
            } else {
                row.length = 0;
                row.folderPath = QStringLiteral(" ");
                row.fileName = known->fileName;
                row.displayName.clear();
            }
        }
    }
    m_snapshot = std::move(read);
    result.outcome = OpenOutcome::Opened;
    return result;
}

QString LooseEditor::picturePathOf(const LooseUnitRecord& record) const
{
    // The picture's name comes from a unit file: only a plain name beside the unit.
    if (record.folderPath.trimmed().isEmpty() || !plainName(record.pictureFile.trimmed()))
        return {};
    const MstsPath::Resolved picture = MstsPath::resolve(record.folderPath, record.pictureFile);
    return picture.found() ? picture.path : MstsPath::join(record.folderPath, record.pictureFile);
}

LooseEditor::Shown LooseEditor::showLooseConsist(const QString& label) const
{
    Shown shown;
    const int first = m_table.firstRowOf(label);
    if (first < 0)
        return shown;
    shown.found = true;
    float sum = 0;
    int row = first;
    for (; LooseUnitTable::validRow(row) && m_table.at(row).looseConsistLabel == label; ++row) {
        const LooseUnitRecord& record = m_table.at(row);
        if (const std::optional<int> tab = LooseText::tabOpenedBy(record.position))
            shown.availableTabs.append(*tab);
        if (record.position >= 1 && record.position <= 60) {
            QString path = picturePathOf(record);
            const QFileInfo info(path);
            if (path.isEmpty() || !info.isFile() || info.size() == 0)
                path.clear();
            shown.pictures.append({record.position, path});
        }
        sum = round2(sum + record.length);
    }
    // Rows reaching the table's end belong to a loose consist the table could not hold
    // whole: its sum would be short, so none is shown.
    if (LooseUnitTable::validRow(row))
        shown.length = sum;
    return shown;
}

LooseEditor::ClickOutcome LooseEditor::treeClicked(const Click& click)
{
    ClickOutcome outcome;
    if (click.kind == NodeKind::Root)
        return outcome;
    outcome.show = true;
    if (click.label != m_lastLooseLabel) {
        // The first click in another loose consist shows it; only the next one chooses.
        if (click.kind == NodeKind::LooseConsist)
            return outcome;
    } else {
        m_currentUnit = click.text;
    }
    outcome.stopped = false;
    outcome.markedPosition = click.k;
    outcome.tab = LooseText::tabOfPosition(click.k);
    // The clicked unit's own row first: two units of one file name from two folders
    // each show their own name.
    const int first = click.kind == NodeKind::Unit ? m_table.firstRowOf(click.label) : -1;
    const int own = first + click.k - 1;
    if (first >= 0 && click.k >= 1 && LooseUnitTable::validRow(own) &&
        m_table.at(own).looseConsistLabel == click.label && m_table.at(own).fileName == click.text) {
        outcome.status = m_table.at(own).displayName;
    } else {
        for (int row = 0; row < LooseUnitTable::kRows; ++row) {
            if (m_table.at(row).fileName == click.text) {
                outcome.status = m_table.at(row).displayName;
                break;
            }
        }
    }
    m_lastLooseLabel = click.label;
    return outcome;
}

LooseEditor::ReplaceResult LooseEditor::replace(const ReplaceRequest& request)
{
    const ReplaceAllResult all = replaceAll({request});
    if (all.outcome == ReplaceResult::Replaced && !all.units.isEmpty()) {
        ReplaceResult result = all.units.first();
        result.reopenNeeded = all.reopenNeeded;
        return result;
    }
    ReplaceResult result;
    result.outcome = all.outcome;
    result.error = all.error;
    result.activityIntact = all.activityIntact;
    result.reopenNeeded = all.reopenNeeded;
    return result;
}

LooseEditor::ReplaceAllResult LooseEditor::replaceAll(const QVector<ReplaceRequest>& requests)
{
    ReplaceAllResult all;
    if (!isOpen() || requests.isEmpty())
        return all;
    auto failed = [&all](const QString& why) {
        all.outcome = ReplaceResult::Failed;
        all.error = why;
        all.units.clear();
        return all;
    };

    struct Planned {
        ReplaceResult result;
        const UnitRecord* unit = nullptr;
    };
    QVector<Planned> planned;
    QVector<LooseUnitChange> changes;
    planned.reserve(requests.size());
    changes.reserve(requests.size());
    for (const ReplaceRequest& request : requests) {
        const std::optional<LooseText::UnitKey> key = LooseText::parseUnitNodeKey(request.nodeKey);
        if (!key || request.newFileName.isEmpty())
            return all; // nothing to do

        // The node's own kind decides: its line's keyword must stay true.
        if (key->engine != request.newIsEngine)
            return failed(key->engine
                              ? QStringLiteral("An engine can only be replaced by an engine: choose one from the engine list.")
                              : QStringLiteral("A wagon can only be replaced by a wagon: choose one from the wagon list."));
        const UnitTable& table = key->engine ? m_engines : m_wagons;

        // Name, folder, length and picture all come from the one entry the user chose.
        int entry = request.newTableIndex;
        if (entry < 0 || entry >= table.count() ||
            table.at(entry).fileName.compare(request.newFileName, Qt::CaseInsensitive) != 0)
            entry = lastEntryNamed(table, request.newFileName);
        if (entry < 0)
            return failed(
                QStringLiteral("The unit %1 is not in the list of installed units.").arg(request.newFileName));
        const UnitRecord& unit = table.at(entry);

        Planned plan;
        plan.unit = &unit;
        ReplaceResult& result = plan.result;
        const int n = key->looseConsist;
        const int k = key->position;
        // A loose consist beyond the table has no rows to follow the change: the
        // activity is still changed.
        const int first = m_table.firstRowOf(LooseText::looseConsistLabel(n));
        const qint64 row = first < 0 ? -1 : qint64(first) + k - 1;
        if (k > 60 || row > LooseUnitTable::kRows - 1)
            return failed(QStringLiteral("Only the first 60 units of a loose consist, among the first %1 units of the "
                                         "activity, can be replaced.")
                              .arg(LooseUnitTable::kRows));

        // The replaced unit is the one its row holds, found in the folder its line names;
        // only a unit without a row is taken by its file name.
        float oldLength = 0;
        if (row >= 0 && m_table.at(int(row)).fileName.compare(request.nodeText, Qt::CaseInsensitive) == 0) {
            oldLength = m_table.at(int(row)).length;
        } else {
            const int oldEntry = lastEntryNamed(table, request.nodeText);
            oldLength = oldEntry >= 0 ? table.at(oldEntry).length : 0.0f;
        }
        result.oldMetres = LooseText::wholeMetres(oldLength);
        result.newMetres = LooseText::wholeMetres(unit.length);
        result.lengthExceeded = result.newMetres > result.oldMetres;

        const QString extension = key->engine ? QStringLiteral(".ENG") : QStringLiteral(".WAG");
        const qsizetype cut = unit.fileName.toUpper().indexOf(extension);
        if (cut <= 0)
            return failed(
                QStringLiteral("The file name %1 does not end with %2.").arg(unit.fileName, extension.toLower()));

        LooseUnitChange change;
        change.looseConsist = n;
        change.position = k;
        change.engine = key->engine;
        change.newName = unit.fileName.left(cut);
        change.newFolder = unit.folderName;
        changes.append(change);

        result.outcome = ReplaceResult::Replaced;
        result.row = int(row);
        result.position = k;
        result.nodeText = request.newFileName;
        result.icon = key->engine ? EngineIcon : WagonIcon;
        planned.append(plan);
    }

    const LooseSpliceResult splice = spliceLooseUnits(m_snapshot.bytes, changes);
    if (!splice.ok)
        return failed(splice.error);
    // The last moment to stop: nothing has been written yet.
    if (m_yield && !m_yield(1, 2)) {
        all.outcome = ReplaceResult::Stopped;
        return all;
    }

    if (!m_copyWritten) {
        if (const WriteResult written = m_scratch.write(m_copyName, m_openedBytes); !written)
            return failed(QStringLiteral("The scratch file \"%1\" could not be made. %2").arg(m_copyName, written.error));
        m_copyWritten = true;
    }
    const QString backup = m_activityFile + QStringLiteral(".bak");
    const RewriteResult rewrite = rewriteUserFile(m_snapshot, splice.activityBytes, backup, BackupRule::Replace);
    if (rewrite.outcome == RewriteOutcome::Failed)
        return failed(rewrite.error);

    // Read back: the activity must be the one read with only the references changed.
    const FileSnapshot before = m_snapshot;
    FileSnapshot now = snapshotUserFile(m_activityFile, kActivityFileCap);
    if (!now.ok || !onlyReferencesChanged(before.bytes, now.bytes, splice.edits)) {
        RewriteResult undone;
        if (now.ok)
            undone = rewriteUserFile(now, before.bytes);
        else if (const FileSnapshot kept = snapshotUserFile(backup, kActivityFileCap); kept.ok && kept.bytes == before.bytes)
            undone = restoreUserFile(backup, m_activityFile);
        const FileSnapshot after = snapshotUserFile(m_activityFile, kActivityFileCap);
        if (undone.outcome != RewriteOutcome::Failed && after.ok && after.bytes == before.bytes) {
            m_snapshot = after;
            return failed(QStringLiteral("The activity did not read back as it was written, so it was put back as it "
                                         "was before this change."));
        }
        m_snapshot = FileSnapshot(); // nothing more is written until it is opened again
        all.reopenNeeded = true;
        all.activityIntact = false;
        return failed(QStringLiteral("The activity did not read back as it was written and could not be put back. "
                                     "The activity as it was before this change is kept in \"%1\".")
                          .arg(native(backup)));
    }
    m_snapshot = std::move(now);

    // From here on the activity holds the new units.
    for (Planned& plan : planned) {
        if (plan.result.row < 0) {
            all.units.append(plan.result);
            continue;
        }
        LooseUnitRecord& record = m_table.row(plan.result.row);
        const UnitRecord& unit = *plan.unit;
        record.folderPath = unit.folderPath;
        record.length = unit.length;
        record.fileName = unit.fileName;
        record.displayName = unit.displayName;
        record.pictureFile = unit.fileName.chopped(qMin<qsizetype>(4, unit.fileName.size())) + QStringLiteral(".jpg");
        record.position = qint16(plan.result.position);
        plan.result.picturePath = picturePathOf(record);
        all.units.append(plan.result);
    }
    all.outcome = ReplaceResult::Replaced;
    return all;
}

LooseEditor::CancelResult LooseEditor::cancel()
{
    CancelResult result;
    if (m_activityFile.isEmpty() || m_copyName.isEmpty())
        return result;
    result.outcome = CancelResult::Failed;
    if (!m_snapshot.ok) {
        result.error = QStringLiteral("The activity could not be read after the last change, so it is not known what "
                                      "it holds now.");
        return result;
    }
    if (!m_copyWritten) {
        // Nothing was changed since it was opened: it is as it was.
        result.outcome = CancelResult::Restored;
        return result;
    }
    const QString copyPath = m_scratch.filePath(m_copyName);
    const FileSnapshot copy = snapshotUserFile(copyPath, kActivityFileCap);
    if (!copy.ok || copy.bytes != m_openedBytes) {
        result.error = QStringLiteral("The copy of the activity made when it was opened is missing or damaged.");
        return result;
    }
    const RewriteResult restored = restoreUserFile(copyPath, m_activityFile, m_snapshot);
    if (restored.outcome == RewriteOutcome::Failed) {
        result.error = restored.error;
        return result;
    }
    result.outcome = CancelResult::Restored;
    return result;
}
