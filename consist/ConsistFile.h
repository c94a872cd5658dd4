#pragma once

#include "common/MstsLineReader.h"
#include "common/UnitRecord.h"

#include <QLocale>
#include <QString>
#include <QVector>
#include <optional>

class QIODevice;
class MstsStatements;

// The MSTS consist file (.con): how this program lays it out and how it reads one
// back. Both halves work on plain values; ConsistModel decides what goes in and
// what to do with what comes out.
namespace ConsistFile {

inline constexpr int kSlotCount = 600;   // consistSlots 0..599
inline constexpr int kStripSlots = 300;  // the strip (and the writer) use 0..299

enum class BlockKind { Engine, Wagon };

// An engine is a unit taken from the engine table, whose file name therefore ends in
// ".eng"; the type text plays no part, so an engine of an invalid type stays an engine.
BlockKind blockKindOf(const UnitRecord& unit);

// A token of a unit reference line, quoted when MSTS would misread it unquoted:
// engines quote on a blank or a parenthesis, wagons on a blank only.
QString quoteToken(const QString& token, BlockKind kind);

// "EngineData ( name folder )" / "WagonData ( ... )" without leading tabs.
QString unitReferenceLine(const UnitRecord& unit, BlockKind kind);

// UiD as an engine block writes it: at most seven significant digits in the
// user's number format.
QString engineUidText(float uid, const QLocale& locale);

// The whole-number form used for wagon UiDs, NextWagonUID and new unit numbers: the
// engine text read back with a point as the only decimal separator, rounded half-even.
qint64 wholeNumberUid(float uid, const QLocale& locale);

struct HeaderValues {
    // The file-name box, or the name a load kept. Written bare when MSTS reads it back
    // so as that one word, else between double quotes with the escapes MSTS reads
    // (mstsWrittenValue); a name held between a file's quotes (trainCfgNameAsHeld) goes
    // back between them as the file wrote it.
    QString trainCfgName;
    bool trainCfgNameAsHeld = false;
    QString description;  // no Name line when empty
    QString serial;       // "1" when empty
    QString maxVelocity;  // "40.00000 1.00000" when empty
    QString durability;   // "1.00000" when empty
};

// The complete text of a consist file (without the byte-order mark): CR LF line
// ends, nothing after the final ")". units are written in order, all of them.
QString composeText(const HeaderValues& header, const QVector<UnitRecord>& units,
                    const QLocale& locale);

// --- reading ---------------------------------------------------------------------

enum class ReadStatus {
    Ok,
    NotUnicode,   // first line is not BOM + 30 characters
    NameError,    // the Name (or a broken TrainCfg) value could not be taken
    ContentError, // a header or unit line lacks its brackets
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    // Values present in the file; a value missing here keeps what the box held.
    std::optional<QString> trainCfgName;
    // The name is a quoted text, as the file writes it between its quotes.
    bool trainCfgNameQuoted = false;
    std::optional<QString> description;
    std::optional<QString> maxVelocity;
    std::optional<QString> durability;
    std::optional<QString> serial;
    // Slot i of the consist for i < slots.size() (at most kSlotCount).
    QVector<UnitRecord> units;
    float totalLength = 0;
    float totalMass = 0;
    qint64 wagonCount = 0;
    qint64 unitBlocks = 0; // every closed unit block, also those beyond slot 599
    // What the file holds that the editor could not place as the file does, one line each
    // (brackets that do not balance, units, UiDs, Flips and header values the file writes
    // otherwise than loaded, units MSTS does not run); a save writes the consist as loaded.
    QStringList notPlaced;
    // The description ends in a backslash the file wrote right before the double quote
    // that ends it (as older writers wrote a description as typed, "C:\Trains\"): taken
    // as ending at that quote, it is written back so.
    bool descriptionClosedAfterBackslash = false;
};

// Reads a consist file from device as MSTS does: statements, whatever lines, blanks, tabs
// and letter case they are written in. A file whose brackets do not balance is read
// line by line, keeping the loader's answers for MSTS's own written lines, and compared
// with what the file writes in its header and each unit's block. Lines longer than this
// are not a consist file; they end the reading with ContentError instead of growing
// without bound.
inline constexpr qsizetype kMaxLineLength = MstsLineReader::kMaxLineLength;

// Without unicodeFirstLineTest the first line is not checked and the header is
// looked for from line 1 on (the light program reads any file as it comes).
// trainsetPath is the installation's TRAINSET folder, where each unit line's folder is
// looked for (UnitTable::findReferencedUnit); a unit that its named folder holds but the
// catalogue passed over fills its slot as not found, keeping its file name and that
// folder, so that a save writes the line as it was.
ReadResult read(QIODevice& device, const UnitTable& engines, const UnitTable& wagons,
                const QLocale& locale, bool unicodeFirstLineTest = true,
                const QString& trainsetPath = QString());

// A unit line as the loader takes it: EngineData or WagonData as the line's first word,
// however blanks and tabs indent it (or after three tabs anywhere in the line), the
// unit's name and folder, and whether each was in double quotes.
struct UnitLine {
    bool engine = false;
    QString name;
    QString folder;
    bool nameQuoted = false;
    bool folderQuoted = false;
};
enum class UnitLineKind { None, Unit, Broken };
// What one line after the header is: no unit line, a unit line (into unit), or a unit
// line the loader stops on.
UnitLineKind unitLineOf(const QString& line, UnitLine& unit);

// The unit reference of every unit block the loader places, in file order, whatever the
// header's values; none when unicodeFirstLineTest is asked for and fails. Reading stops
// at a block (or, in a file whose brackets do not balance, a line) the loader stops on.
QVector<UnitLine> unitLines(QIODevice& device, bool unicodeFirstLineTest);

// A slot of a unit that the folder its line names holds on disk, though the catalogue
// does not: shown as not found, written back as the line named it.
bool isUnitOnDiskOnly(const UnitRecord& unit);

// Base key of a type word ("Steam" -> "ENG", ...), compared without regard to case;
// empty for any other type.
QString baseKeyOfType(const QString& unitType);

// How the loader takes a consist's statements, for the checks that must read a consist
// as it loads. Whether the file is read as its statements rather than line by line:
// its brackets balance, or its only faults are ")"s after the end or its last ")"s
// missing.
bool readsAsStatements(const MstsStatements& read);
// The unit blocks it reads from them (Engine and Wagon blocks outside other unit
// blocks and passed-over statements), in file order.
QVector<int> unitBlocks(const MstsStatements& read);

// How the loader reads a consist line by line (its line ends and characters), for the
// checks that must take a consist's lines as it loads them.
MstsLineReader::Options lineRule();

// The unit reference of every unit block the loader places, in file order, read to the
// end: the blocks after one the loader stops on (a line it cannot read, a block holding
// a keyword without its brackets) are read on, and such a block gives none. For the
// search for the consists that use a unit, which looks at every block.
QVector<UnitLine> everyUnitLine(QIODevice& device, bool unicodeFirstLineTest);

// The lines (1-based) that the loader's line reading takes as inside a statement of
// another name in a unit block ("Extra (" over lines), whose references are none of
// the block's, read to the end of the file.
QVector<int> linesInOtherStatements(QByteArrayView bytes, bool unicodeFirstLineTest);

} // namespace ConsistFile
