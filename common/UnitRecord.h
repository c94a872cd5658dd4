#pragma once

#include <QString>
#include <QVector>

#include <memory>
#include <mutex>

// One rolling-stock unit: a catalogue entry, a consist slot or a selection-buffer entry.
// Flags hold -1 for set and 0 for clear, as the rest of the program expects.
struct UnitRecord {
    QString folderPath;   // native absolute path of the unit's folder
    QString folderName;   // the folder's own name (last path element)
    QString fileName;     // name from the Wagon line + ".eng"/".wag"
    QString displayName;
    float uid = 0;
    qint16 flipped = 0;
    QString unitType;
    QString imageKey;
    qint16 position = 0;
    QString frontCoupler;
    QString rearCoupler;
    float mass = 0;
    float length = 0;
    qint16 deleteMark = 0;
    QString maxPower;
    QString shapeFile;
    qint16 driveable = 0;
    // Ties a consist slot and its selection-buffer copy together while units move
    // between slots; 0 = none. Given by the light strip's Ctrl+click only.
    quint32 selectionId = 0;

    bool operator==(const UnitRecord&) const = default;
};

// How a consist's unit line reaches its unit: through the folder it names, through its
// file name alone (the first catalogued unit of that name), or to a file that the named
// folder holds on disk but the catalogue passed over (its Wagon line names another unit).
struct ReferencedUnit {
    enum class Way { None, NamedFolder, FirstOfName, OnDiskOnly };
    Way way = Way::None;
    int index = -1;       // the catalogue entry (NamedFolder, FirstOfName)
    QString folderOnDisk; // NamedFolder, OnDiskOnly: the named folder as it is spelled on disk
    QString folderPath;   // OnDiskOnly: native path of that folder
};

// A fixed-capacity table of units. Entries 0..count()-1 hold units in scan order;
// every index from count() on reads as the empty record, so a reader that stops at
// the first empty fileName never runs past the end.
class UnitTable {
public:
    explicit UnitTable(int storedLimit) : m_limit(storedLimit) {}

    int count() const { return int(m_units.size()); }
    int storedLimit() const { return m_limit; }
    bool isFull() const { return count() >= m_limit; }

    const UnitRecord& at(int index) const;
    const UnitRecord& operator[](int index) const { return at(index); }
    // Writable access to an existing entry (the parameter editors change single entries).
    UnitRecord& entry(int index)
    {
        touch();
        return m_units[index];
    }

    // Appends when there is room; returns false (and stores nothing) when full.
    bool add(const UnitRecord& unit);
    void clear()
    {
        touch();
        m_units.clear();
    }
    // Changes whenever an entry may have changed: look-up indexes built on the table
    // know when to build again.
    quint64 generation() const { return m_generation; }
    // Room for count entries (at most the stored limit), so a scan filling thousands
    // does not copy the table again and again.
    void reserve(int count) { m_units.reserve(qMin(count, m_limit)); }

    // First entry whose fileName equals name regardless of letter case, or -1.
    int findByFileName(const QString& name) const;
    // The unit a consist or activity line names: the entry of that file name in the
    // folder the line names (folder names compared as the path resolver compares them:
    // the exact spelling first, then any letter case); the first entry of the file name
    // when that folder holds none or no folder is given; -1 when there is no entry of the
    // file name. Real installations reuse file names across folders.
    int findUnit(const QString& fileName, const QString& folderName) const;
    // The unit a consist line naming fileName in folderName loads on the installation
    // whose TRAINSET folder is trainsetPath: the folder is the one the path resolver picks
    // for the line (a folder in another letter case only where the named spelling holds no
    // such file), and its catalogue entry is the unit. Where no folder of that name holds
    // the file, or the line names none, the first entry of the file name. Without a
    // trainsetPath the table's own folder names decide, as findUnit does.
    ReferencedUnit findReferencedUnit(const QString& trainsetPath, const QString& fileName,
                                      const QString& folderName) const;
    // Every entry of that file name, in table order.
    QVector<int> entriesNamed(const QString& fileName) const;

    const QVector<UnitRecord>& units() const { return m_units; }

private:
    // A stamp unique across all tables, so a table assigned from another never takes a
    // stamp it had before.
    void touch();

    // Entries by upper-case file name, built when first asked for after a change. The
    // holder is copied empty, so a copied table builds its own.
    struct NameIndex;
    struct IndexHolder {
        IndexHolder() = default;
        IndexHolder(const IndexHolder&) {}
        IndexHolder& operator=(const IndexHolder&) { return *this; }
        std::mutex mutex;
        std::shared_ptr<const NameIndex> index;
    };
    std::shared_ptr<const NameIndex> nameIndex() const;

    int m_limit;
    quint64 m_generation = 0;
    QVector<UnitRecord> m_units;
    mutable IndexHolder m_index;
};

// Stored limits of the two catalogue tables (the last index of each stays empty).
inline constexpr int kEngineTableLimit = 6000;
inline constexpr int kWagonTableLimit = 8000;
