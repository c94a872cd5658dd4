#pragma once

#include <QString>
#include <QVector>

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

    const QVector<UnitRecord>& units() const { return m_units; }

private:
    // A stamp unique across all tables, so a table assigned from another never takes a
    // stamp it had before.
    void touch();

    int m_limit;
    quint64 m_generation = 0;
    QVector<UnitRecord> m_units;
};

// Stored limits of the two catalogue tables (the last index of each stays empty).
inline constexpr int kEngineTableLimit = 6000;
inline constexpr int kWagonTableLimit = 8000;
