#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <random>

class ConsistModel;
class UnitTable;

// A uniform source of numbers u with 0 <= u < 1. Fixed seeds give fixed sequences.
class RandomSource {
public:
    explicit RandomSource(quint64 seed) : m_engine(seed) {}
    virtual ~RandomSource() = default;
    virtual double next();
    void seed(quint64 seed) { m_engine.seed(seed); }

private:
    std::mt19937_64 m_engine;
};

// The program's one generator. It starts from the same state at every start of the
// program, so the same choices made in the same order draw the same consists again.
inline constexpr quint64 kProgramRandomStart = 20240101;
RandomSource& programRandomSource();

// What the random consist generator (frmRand) does without a window.
namespace RandomConsist {

// A wagList line: the display name, 45 blanks, "^" and the wagonTable index.
QString listLine(const QString& displayName, int tableIndex);
// The number after the last "^" of a line; -1 when there is none.
int tableIndexOfLine(const QString& line);

// Lines of every wagon whose front coupler and type equal the filters exactly
// (letter case counts), sorted by their text, letters compared without case.
QStringList applyFilter(const UnitTable& wagons, const QString& couplerFilter,
                        const QString& typeFilter);

// "Found n wagons" / "Found 1 wagon".
QString wagonWord(int count);

inline constexpr int kMaxWagons = 150;

// The count box read: its leading number rounded half-even.
enum class CountCheck { Accepted, Refused, TooMany };
struct Count {
    CountCheck check = CountCheck::Refused;
    int value = 0;
};
// Refused: no number, outside 16 bits, 0 or less (nothing may change then).
// TooMany: above kMaxWagons.
Count readCount(const QString& text);

// The text a key becomes: the digits of r followed by those of i, read as a
// single-precision number and written back (seven significant digits; exponent
// form from 10,000,000 on, e.g. "1.234568E+07").
QString keyText(int r, int i);

// The checked wagons (table indices, list order) shuffled, then repeated at random
// until count wagons are picked. Draws from source.
QVector<int> pickWagons(const QVector<int>& checked, int count, RandomSource& source);

// Replaces the consist being edited by the picked wagons: clearAll (which offers to
// save a changed consist) and then the slots, totals and the editor's repaint
// through pasteUnits. false (nothing changed) when clearAll kept the old consist.
bool transferConsist(ConsistModel& model, const UnitTable& wagons, const QVector<int>& picks,
                     const QString& typeFilter);

} // namespace RandomConsist
