/*
 * Implements a capacity-limited table of unit records with a lazily built, case-insensitive index
 * from file name to entry positions. Every change goes through touch(), which gives the table a
 * new program-wide stamp. nameIndex() rebuilds the index under a mutex when the stored one carries
 * an older stamp, and hands out a shared pointer, so a reader keeps its copy even if another call
 * rebuilds. Lookups by file name, with or without a folder, and the on-disk resolution of consist
 * lines all go through that index.
 */
#include "common/UnitRecord.h"

#include "common/MstsPath.h"

#include <QFileInfo>
#include <QHash>

#include <atomic>

struct UnitTable::NameIndex {
    quint64 generation = 0;
    QHash<QString, QVector<int>> entries; // upper-case file name -> ascending indices
};

const UnitRecord& UnitTable::at(int index) const
{
    // One static default record answers every out-of-range index, negatives included.
    static const UnitRecord empty;
    if (index < 0 || index >= count())
        return empty;
    return m_units[index];
}

bool UnitTable::add(const UnitRecord& unit)
{
    // A full table returns before touch, so a refused add keeps its stamp and its built index.
    if (isFull())
        return false;
    touch();
    m_units.append(unit);
    return true;
}

std::shared_ptr<const UnitTable::NameIndex> UnitTable::nameIndex() const
{
    std::lock_guard lock(m_index.mutex);
    // The same stamp means no change since the build, so the index is reused.
    if (m_index.index && m_index.index->generation == m_generation)
        return m_index.index;
    auto index = std::make_shared<NameIndex>();
    index->generation = m_generation;
    index->entries.reserve(m_units.size());
    for (int i = 0; i < count(); ++i) {
        const QString& name = m_units[i].fileName;
        if (name.isEmpty())
            break; // the first empty entry ends the filled part
        // Indices are appended in rising order, so each list's first() is the earliest entry of
        // that name.
        index->entries[name.toUpper()].append(i);
    }
    m_index.index = index;
    return index;
}

int UnitTable::findByFileName(const QString& name) const
{
    return findUnit(name, QString());
}

QVector<int> UnitTable::entriesNamed(const QString& fileName) const
{
    return nameIndex()->entries.value(fileName.toUpper());
}

int UnitTable::findUnit(const QString& fileName, const QString& folderName) const
{
    const std::shared_ptr<const NameIndex> index = nameIndex();
    const auto found = index->entries.constFind(fileName.toUpper());
    if (found == index->entries.cend())
        return -1;
    const QVector<int>& entries = *found;
    if (!folderName.isEmpty()) {
        // The exact spelling is tried first, then any letter case. With entries in "Dash9" and
        // "DASH9" and folder "DASH9", the second entry wins even though the first matches
        // case-insensitively.
        for (const int i : entries) {
            if (m_units[i].folderName == folderName)
                return i;
        }
        const QString upperFolder = folderName.toUpper();
        for (const int i : entries) {
            if (m_units[i].folderName.toUpper() == upperFolder)
                return i;
        }
    }
    // Lists exist only after an append, so first() always has an entry.
    return entries.first();
}

ReferencedUnit UnitTable::findReferencedUnit(const QString& trainsetPath, const QString& fileName,
                                             const QString& folderName) const
{
    ReferencedUnit found;
    // Without a TRAINSET path or a folder, the table's own folder names decide, and the disk is
    // never read.
    if (trainsetPath.trimmed().isEmpty() || folderName.isEmpty()) {
        found.index = findUnit(fileName, folderName);
        if (found.index >= 0) {
            const bool inFolder = !folderName.isEmpty()
                && m_units[found.index].folderName.compare(folderName, Qt::CaseInsensitive) == 0;
            found.way = inFolder ? ReferencedUnit::Way::NamedFolder : ReferencedUnit::Way::FirstOfName;
            if (inFolder)
                found.folderOnDisk = m_units[found.index].folderName;
        }
        return found;
    }
    const QVector<int> named = entriesNamed(fileName);
    // Only a folder directly below TRAINSET: a folder value that climbs or descends
    // names no unit folder.
    const bool plainFolder = !folderName.contains(u'/') && !folderName.contains(u'\\')
        && folderName != QLatin1String(".") && folderName != QLatin1String("..");
    // File names of four characters or fewer skip the disk check and fall through to the first
    // entry.
    if (plainFolder && fileName.size() > 4) {
        const MstsPath::Resolved file = MstsPath::resolve(trainsetPath, folderName + u'\\' + fileName);
        // When the resolver reports a length, its isFile answer is used; otherwise the file system
        // is asked.
        if (file.found() && (file.fileLength >= 0 ? file.isFile : QFileInfo(file.path).isFile())) {
            const QFileInfo info(file.path);
            found.folderPath = info.path();
            found.folderOnDisk = QFileInfo(found.folderPath).fileName();
            for (const int i : named) {
                // The resolved on-disk spelling must match the table exactly. folderPath is
                // cleared because a NamedFolder result carries the index instead.
                if (m_units[i].folderName == found.folderOnDisk) {
                    found.way = ReferencedUnit::Way::NamedFolder;
                    found.index = i;
                    found.folderPath.clear();
                    return found;
                }
            }
            // The named folder holds the file on disk, but no catalogue entry lies in that folder.
            found.way = ReferencedUnit::Way::OnDiskOnly;
            return found;
        }
    }
    // With no entry of the name, the result stays Way::None with index -1.
    if (!named.isEmpty()) {
        found.way = ReferencedUnit::Way::FirstOfName;
        found.index = named.first();
    }
    return found;
}

void UnitTable::touch()
{
    static std::atomic<quint64> stamps{0};
    // The counter is atomic and shared by all tables, so no two touches, even from different
    // threads, get the same stamp.
    m_generation = ++stamps;
}
