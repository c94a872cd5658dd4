#include "activities/LooseEditor.h"

#include "activities/LooseSplice.h"
#include "activities/LooseText.h"
#include "common/AtomicFile.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Numbers.h"
#include "common/ScratchFolder.h"
#include "common/UnitRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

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

} // namespace

void LooseEditor::CatalogueIndex::build(const UnitTable& table)
{
    firstAndLast.clear();
    firstAndLast.reserve(table.count());
    for (int i = 0; i < table.count(); ++i) {
        const QString key = table.at(i).fileName.toUpper();
        if (key.isEmpty())
            break; // the first empty entry ends the filled part
        auto it = firstAndLast.find(key);
        if (it == firstAndLast.end())
            firstAndLast.insert(key, {i, i});
        else
            it->second = i;
    }
}

int LooseEditor::CatalogueIndex::first(const QString& fileName) const
{
    return firstAndLast.value(fileName.toUpper(), {-1, -1}).first;
}

int LooseEditor::CatalogueIndex::last(const QString& fileName) const
{
    return firstAndLast.value(fileName.toUpper(), {-1, -1}).second;
}

LooseEditor::LooseEditor(const UnitTable& engineTable, const UnitTable& wagonTable, LooseUnitTable& looseUnitTable,
                         ScratchFolder& scratch)
    : m_engines(engineTable), m_wagons(wagonTable), m_table(looseUnitTable), m_scratch(scratch)
{
}

QString LooseEditor::oldBlockFileName(int n)
{
    return LooseText::looseConsistLabel(n) + QStringLiteral(".old.lse");
}

QString LooseEditor::newBlockFileName(int n)
{
    return LooseText::looseConsistLabel(n) + QStringLiteral(".lse");
}

QVector<LooseEditor::ActivityLine> LooseEditor::searchActsForLoose(const QString& activitiesFolder) const
{
    QVector<ActivityLine> found;
    if (activitiesFolder.isEmpty())
        return found;
    for (const QString& name : MstsPath::listFiles(activitiesFolder, QStringLiteral("*.act"))) {
        if (m_yield)
            m_yield();
        const QString path = MstsPath::join(activitiesFolder, name);
        const QFileInfo info(path);
        if (!info.isFile() || info.size() <= 0)
            continue;
        const FileSnapshot read = snapshotUserFile(path, kActivityFileCap);
        if (!read.ok || read.bytes.isEmpty())
            continue; // never the text of an earlier file
        const QString text = decodeUtf16Le(read.bytes);
        if (!LooseText::holdsLooseConsist(text))
            continue;
        found.append({name, LooseText::activityListLine(name, LooseText::activityName(text))});
    }
    return found;
}

void LooseEditor::removeScratchFiles()
{
    m_scratch.removeMatching(QStringLiteral("*.lse")); // the .old.lse files too
    m_scratch.removeMatching(QStringLiteral("*.act"));
}

void LooseEditor::unload()
{
    removeScratchFiles();
    m_snapshot = FileSnapshot();
    m_activityFile.clear();
    m_copyName.clear();
    m_openedHash.clear();
}

LooseEditor::OpenResult LooseEditor::openActivity(const QString& activitiesFolder, const QString& fileName,
                                                  const QString& listLine)
{
    OpenResult result;
    m_table.clear();
    unload();
    result.nodes.append({QString::fromUtf16(LooseText::kRootKey), listLine, QString(), ActivityIcon, 1});
    if (!plainName(fileName))
        return result;
    m_activityFile = MstsPath::join(activitiesFolder, fileName);

    const QFileInfo info(m_activityFile);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return result;
    FileSnapshot read = snapshotUserFile(m_activityFile, kActivityFileCap);
    if (!read.ok) {
        result.outcome = OpenOutcome::Unreadable;
        result.error = read.error.isEmpty() ? QStringLiteral("\"%1\" cannot be read.").arg(native(m_activityFile))
                                            : read.error;
        return result;
    }
    if (read.bytes.isEmpty())
        return result;

    auto scratchFailed = [&](const QString& name, const QString& why) {
        m_table.clear();
        unload();
        result.outcome = OpenOutcome::ScratchFailed;
        result.error = QStringLiteral("The scratch file \"%1\" could not be made. %2").arg(name, why);
        result.nodes.resize(1);
        return result;
    };

    // The copy Cancel restores from: the very bytes read, so it is the activity as opened.
    const QString copyPath = m_scratch.filePath(fileName);
    if (copyPath.isEmpty())
        return scratchFailed(fileName, QStringLiteral("There is no scratch folder."));
    if (const WriteResult written = writeFileAtomically(copyPath, read.bytes); !written)
        return scratchFailed(fileName, written.error);
    m_copyName = fileName;
    m_openedHash = sha256(read.bytes);

    CatalogueIndex engines;
    CatalogueIndex wagons;
    engines.build(m_engines);
    wagons.build(m_wagons);

    const QString text = decodeUtf16Le(read.bytes);
    int r = 0;
    int index = 1;
    for (const LooseText::Block& block : LooseText::cutLooseConsists(text)) {
        const int n = block.number;
        const QString label = LooseText::looseConsistLabel(n);
        const QString looseKey = LooseText::looseConsistKey(n);
        result.nodes.append({looseKey, label, QString::fromUtf16(LooseText::kRootKey), LooseConsistIcon, ++index});

        const QByteArray blockFile = looseBlockFileBytes(QStringView(text).mid(block.start, block.length()));
        const QString blockPath = m_scratch.filePath(oldBlockFileName(n));
        if (blockPath.isEmpty())
            return scratchFailed(oldBlockFileName(n), QStringLiteral("There is no scratch folder."));
        if (const WriteResult written = writeFileAtomically(blockPath, blockFile); !written)
            return scratchFailed(oldBlockFileName(n), written.error);

        const QStringList lines = splitTextLines(blockFile);
        const QVector<LooseText::Reference> references = LooseText::unitReferences(lines);
        qsizetype next = 0;
        for (int line = 0; line < lines.size(); ++line) {
            if (m_yield)
                m_yield();
            for (; next < references.size() && references[next].line == line; ++next) {
                const LooseText::Reference& reference = references[next];
                ++r;
                const UnitTable& table = reference.engine ? m_engines : m_wagons;
                const int entry = (reference.engine ? engines : wagons).first(reference.fileName);
                const int icon = reference.engine ? (entry >= 0 ? EngineIcon : EngineMissingIcon)
                                                  : (entry >= 0 ? WagonIcon : WagonMissingIcon);
                result.nodes.append({LooseText::unitNodeKey(reference.engine, n, reference.position),
                                     reference.fileName, looseKey, icon, ++index});
                if (!LooseUnitTable::validRow(r - 1))
                    continue; // the node is there, the table has no room for its row
                LooseUnitRecord& row = m_table.row(r - 1);
                row.looseConsistLabel = label;
                row.position = qint16(qMin(reference.position, 32767));
                if (entry >= 0) {
                    const UnitRecord& unit = table.at(entry);
                    row.length = unit.length;
                    row.folderPath = unit.folderPath;
                    row.fileName = unit.fileName;
                    row.displayName = unit.displayName;
                    row.pictureFile = unit.fileName.chopped(qMin<qsizetype>(4, unit.fileName.size())) +
                                      QStringLiteral(".jpg");
                } else {
                    row.length = 0;
                    row.folderPath = QStringLiteral(" ");
                    row.fileName = reference.fileName;
                    row.displayName.clear();
                    row.pictureFile = QStringLiteral(" ");
                }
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
    for (int row = 0; row < LooseUnitTable::kRows; ++row) {
        if (m_table.at(row).fileName == click.text) {
            outcome.status = m_table.at(row).displayName;
            break;
        }
    }
    m_lastLooseLabel = click.label;
    return outcome;
}

LooseEditor::ReplaceResult LooseEditor::replace(const ReplaceRequest& request)
{
    ReplaceResult result;
    const std::optional<LooseText::UnitKey> key = LooseText::parseUnitNodeKey(request.nodeKey);
    if (!isOpen() || !key || request.newFileName.isEmpty())
        return result;
    auto failed = [&result](const QString& why) {
        result.outcome = ReplaceResult::Failed;
        result.error = why;
        return result;
    };

    // The node's own kind decides: its line's keyword must stay true.
    if (key->engine != request.newIsEngine)
        return failed(key->engine ? QStringLiteral("An engine can only be replaced by an engine: choose one from the engine list.")
                                  : QStringLiteral("A wagon can only be replaced by a wagon: choose one from the wagon list."));
    const UnitTable& table = key->engine ? m_engines : m_wagons;
    CatalogueIndex index;
    index.build(table);

    // Name, folder, length and picture all come from the one entry the user chose.
    int entry = request.newTableIndex;
    if (entry < 0 || entry >= table.count() ||
        table.at(entry).fileName.compare(request.newFileName, Qt::CaseInsensitive) != 0)
        entry = index.last(request.newFileName);
    if (entry < 0)
        return failed(QStringLiteral("The unit %1 is not in the list of installed units.").arg(request.newFileName));
    const UnitRecord& unit = table.at(entry);

    const int oldEntry = index.last(request.nodeText);
    result.oldMetres = LooseText::wholeMetres(oldEntry >= 0 ? table.at(oldEntry).length : 0.0f);
    result.newMetres = LooseText::wholeMetres(unit.length);
    result.lengthExceeded = result.newMetres > result.oldMetres;

    const int n = key->looseConsist;
    const int k = key->position;
    const int first = m_table.firstRowOf(LooseText::looseConsistLabel(n));
    const qint64 row = first < 0 ? -1 : qint64(first) + k - 1;
    if (k > 60 || first < 0 || row > LooseUnitTable::kRows - 1)
        return failed(QStringLiteral("Only the first 60 units of a loose consist, among the first %1 units of the "
                                     "activity, can be replaced.")
                          .arg(LooseUnitTable::kRows));

    const QString extension = key->engine ? QStringLiteral(".ENG") : QStringLiteral(".WAG");
    const qsizetype cut = unit.fileName.toUpper().indexOf(extension);
    if (cut <= 0)
        return failed(QStringLiteral("The file name %1 does not end with %2.").arg(unit.fileName, extension.toLower()));
    const QString name = unit.fileName.left(cut);

    const QString oldBlockPath = m_scratch.filePath(oldBlockFileName(n));
    const FileSnapshot oldBlock = snapshotUserFile(oldBlockPath, kActivityFileCap);
    if (!oldBlock.ok)
        return failed(QStringLiteral("The scratch file of this loose consist is missing. Open the activity again."));

    LooseUnitChange change;
    change.looseConsist = n;
    change.position = k;
    change.engine = key->engine;
    change.newName = name;
    change.newFolder = unit.folderName;
    change.oldBlockFile = oldBlock.bytes;
    const LooseSpliceResult splice = spliceLooseUnit(m_snapshot.bytes, change);
    if (!splice.ok)
        return failed(splice.error);

    const QString newBlockPath = m_scratch.filePath(newBlockFileName(n));
    if (const WriteResult written = writeFileAtomically(newBlockPath, splice.newBlockFile); !written)
        return failed(written.error);

    const RewriteResult rewrite =
        rewriteUserFile(m_snapshot, splice.activityBytes, m_activityFile + QStringLiteral(".bak"), BackupRule::Replace);
    if (rewrite.outcome == RewriteOutcome::Failed) {
        m_scratch.remove(newBlockFileName(n));
        return failed(rewrite.error);
    }

    // From here on the activity holds the new unit.
    FileSnapshot now = snapshotUserFile(m_activityFile, kActivityFileCap);
    if (!now.ok || now.bytes != splice.activityBytes)
        result.reopenNeeded = true;
    if (now.ok)
        m_snapshot = std::move(now);
    else
        m_snapshot = FileSnapshot(); // nothing more is written until it is opened again
    if (!writeFileAtomically(oldBlockPath, splice.newBlockFile))
        result.reopenNeeded = true;
    m_scratch.remove(newBlockFileName(n));

    LooseUnitRecord& record = m_table.row(int(row));
    record.folderPath = unit.folderPath;
    record.length = unit.length;
    record.fileName = unit.fileName;
    record.displayName = unit.displayName;
    record.pictureFile = unit.fileName.chopped(qMin<qsizetype>(4, unit.fileName.size())) + QStringLiteral(".jpg");
    record.position = qint16(k);

    result.outcome = ReplaceResult::Replaced;
    result.row = int(row);
    result.position = k;
    result.nodeText = request.newFileName;
    result.icon = key->engine ? EngineIcon : WagonIcon;
    result.picturePath = picturePathOf(record);
    return result;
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
    const QString copyPath = m_scratch.filePath(m_copyName);
    const FileSnapshot copy = snapshotUserFile(copyPath, kActivityFileCap);
    if (!copy.ok || sha256(copy.bytes) != m_openedHash) {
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
