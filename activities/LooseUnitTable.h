#pragma once

#include <QString>
#include <QVector>

// One unit reference of a loose consist of the open activity, filled from the
// catalogue entry it names (or marked as not installed).
struct LooseUnitRecord {
    QString looseConsistLabel; // "LOOSE CONSIST " + n
    float length = 0;          // metres; 0 when not installed
    QString folderPath;        // " " when not installed
    QString fileName;          // catalogue file name, or the name read + ".eng"/".wag"
    QString displayName;       // empty when not installed
    QString pictureFile;       // fileName less its extension + ".jpg"; " " when not installed
    qint16 position = 0;       // 1-based place in its loose consist, engines and wagons together

    bool operator==(const LooseUnitRecord&) const = default;
};

// The units of the loose consists of the open activity: a fixed table of 2000 rows,
// filled from row 0 without gaps in file order. It outlives the editor window and is
// emptied when another activity is opened or the MSTS folder changes.
class LooseUnitTable {
public:
    static constexpr int kRows = 2000;

    LooseUnitTable() : m_rows(kRows) {}

    const LooseUnitRecord& at(int row) const { return m_rows.at(row); }
    LooseUnitRecord& row(int row) { return m_rows[row]; }
    static bool validRow(int row) { return row >= 0 && row < kRows; }

    // Every text empty, every number 0.
    void clear() { clearFrom(0); }
    // The same for the rows from `row` on.
    void clearFrom(int row);
    bool isEmpty() const;

    // First row from 0 to kRows - 2 whose label equals `label`; -1 when none. (The last
    // row is never a start: a loose consist reaching it has run past the table.)
    int firstRowOf(const QString& label) const;

private:
    QVector<LooseUnitRecord> m_rows;
};

// The program-wide table: it lives for the whole run, like the catalogue.
LooseUnitTable& looseUnitTable();
