#pragma once

#include "catalogue/UnitKind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct QuotedTextFault;

// What the parameter editors hand over when OK is pressed: the boxes as they stand.
struct UnitEdits {
    QString name;      // Text1: the file's name as the file writes it (escapes and all), with what was typed
    QString value;     // Text2: the power number (engines) or the mass (wagons)
    QString powerUnit; // engines: "kW", "Hp" or empty
    QString frontBox;  // Combo1's text: normally "Automatic", "Bar" or "Chain", but anything typed
    QString rearBox;   // Combo2's text
    // False where the user left a box as it was opened: that statement stays in the file
    // as it stands. The lists show a rounded, shortened reading of it (a mass in pounds
    // reads as a number, a long name is cut), and writing that back would change a
    // value nobody asked to change.
    bool nameAsked = true;
    bool valueAsked = true; // the value box or the power unit
    bool frontAsked = true;
    bool rearAsked = true;
    // Which characters of name the unit file held (one flag each; none: all typed): they
    // go back as the file wrote them.
    QList<bool> nameFromFile;
};

// The places where the rewrite changes something. A change point reached while an
// earlier step failed is skipped with its message.
enum class ChangePoint { FirstCoupling, SecondCoupling, Value, Name };

// What the line pass made of one unit file's text.
struct UnitTextRewrite {
    QString text;                 // the new whole text (header first, no byte-order mark)
    QStringList messages;         // the messages of skipped changes, in the order they arose
    QList<ChangePoint> skipped;   // the skipped change points, in order
    QList<ChangePoint> made;      // the change points the text took (a Coupling block whose Type line held a word to replace counts)
    QString valueBox;             // the value box after the pass (wagons: normalised once a Mass line was met)
    bool secondCouplingMet = false; // a second Coupling block's Type line stood before BrakeEquipmentType
    // Catalogue members the pass sets again; nullopt: left as they are.
    std::optional<QString> rearCoupler;
    std::optional<QString> frontCoupler;
    std::optional<QString> maxPower;
    std::optional<float> mass;
    std::optional<QString> displayName;
};

// One line of a unit file's text and the line end that follows it as the file has it
// ("\r\n", "\n", "\r", or none after the last line).
struct UnitTextLine {
    QString text;
    QString end;
};

// The lines of a text, split at CR LF, LF and CR alike as MSTS reads them. nullopt
// when a line is longer than MstsLineReader::kMaxLineLength: such a file is never
// rewritten.
std::optional<QList<UnitTextLine>> unitTextLines(QStringView text);

// The lines of a unit file's bytes read in the file's form (decodeMstsText; the
// byte-order mark is no part of the first line), without their line ends. nullopt when
// the file cannot be read so (see decodeMstsText and unitTextLines).
std::optional<QStringList> unitFileLines(QByteArrayView bytes);

// The Name statement that names a unit in its file's text: of the statements named Name
// as MSTS reads the text (any letter case, wherever they stand, over lines or beside
// other statements; none inside a Comment or Skip, none that another statement than the
// unit's Wagon or Engine block holds) and of the lines whose own first word is Name
// followed by its "(" (which a double quote left open earlier in the file would
// otherwise hide), the first whose keyword stands apart from its "(", else the first.
// In a file whose brackets are not whole, a statement counts as held by the one the
// reading puts it in only where the file lays it out so too: after something else on
// its line, or on a line indented deeper than that statement's.
struct UnitNameStatement {
    qsizetype begin = -1; // its keyword; -1 when the text has no Name statement
    qsizetype end = -1;   // one past its own ")"; -1 when the text ends first
    // Its values as the file writes them, escapes and all: a quoted one without its
    // quotes, values joined by "+" as one, others parted by a blank.
    QString name;
    // Its ")" closes it and it holds no statement and no quoted value over lines: it can
    // be replaced, and name is what it holds.
    bool replaceable = false;
};
UnitNameStatement unitNameStatement(QStringView text);

// The name of the unit file's Name statement as the file writes it (read in the file's
// own form, bounded); nullopt when the file cannot be read so or has no replaceable one.
std::optional<QString> heldUnitName(const QString& path);

// The line pass and the Name change. Only lines whose own first word is the keyword
// take a Coupling, Type, MaxPower or Mass change: a word that merely holds the keyword,
// such as DieselUsedPerHourAtMaxPower, is never rewritten, nor a statement that another
// statement holds (a Coupling, MaxPower or Mass outside the unit's own block, a Type
// outside its Coupling block's own statements; read as for the Name statement). A MaxPower or Mass statement
// is replaced from its keyword to its own ")", so what stands before and after it on the
// line stays; one whose ")" is not on its line is left as it is and its change reported
// as skipped. The Name change replaces the unit's Name statement (unitNameStatement)
// from its keyword to its own ")", wherever they stand, and every other of its Name statements
// written the same way; one that is not replaceable is left as it is and the change
// reported as skipped; with none but Name statements another statement holds, the
// change is reported as skipped too (none is added). Every other character, line ends
// included, stays as it was.
UnitTextRewrite rewriteUnitText(QList<UnitTextLine> lines, UnitKind kind, const UnitEdits& edits);
// The same for lines that each end in CR LF.
UnitTextRewrite rewriteUnitText(const QStringList& lines, UnitKind kind, const UnitEdits& edits);

// Why the boxes cannot be written as they stand, or nullopt. A text that would leave a
// double quote or a bracket open in the file, or end a statement's line within it, is
// refused, never written: the name as a quoted text, the power and the coupler words
// as bare values. (The wagon's mass box is made readable by the rewrite itself.) A
// power or mass box without a digit is refused too: it would write a statement
// without a number.
std::optional<QString> editsRefusal(UnitKind kind, const UnitEdits& edits);

// MSTS's own file form of a rewritten text: FF FE followed by its UTF-16LE characters.
QByteArray unitFileBytes(const QString& text);

// The whole rewrite of one unit file through the safe rewrite: the file is read in its
// own form and written back in it (8-bit text that cannot hold a typed character as
// MSTS's own UTF-16LE), so every character the change leaves keeps its bytes. It is
// replaced only when it still holds what was read, and stays as it was on any failure
// or when the boxes are refused (editsRefusal).
struct UnitFileRewrite {
    bool written = false;  // the file holds the new text (or held it already)
    QString error;         // why not, when !written (native paths)
    UnitTextRewrite pass;  // meaningful when the file could be read
    QByteArray bytes;      // what the file holds now, when written
};
UnitFileRewrite rewriteUnitFile(const QString& path, UnitKind kind, const UnitEdits& edits);

// writeToEngFile / writeToWagFile without the window: rewriteUnitFile and the messages
// it gives, through the questions interface, in order (the skipped changes, then a
// failure of the file itself).
UnitFileRewrite writeToUnitFile(const QString& path, UnitKind kind, const UnitEdits& edits);

// Texts of the editors' messages.
QString couplingNotChangedText();       // "The Coupling could not be changed!"
QString valueNotChangedText(UnitKind);  // "The Power ..." / "The Weight could not be changed!"
QString nameNotChangedText();           // "The name could not be changed!"
QString unitFileNotWrittenText(const QString& nativePath, const QString& error);
// A double quote, a backslash or a line break typed into the name: which, and its place
// in the box (from 1).
QString nameRefusedText(const QuotedTextFault& typed);
QString nameEscapesRefusedText();       // the file's own \" or \\ in the name broken up
QString powerRefusedText();             // a bracket, a double quote or a line break in the power
QString couplingRefusedText();          // the same in a coupler box
QString valueMissingText(UnitKind);     // a power or mass box without a digit
QString lineTooLongText();              // the reason a file with an overlong line stays
QString unreadableFormText();           // the reason a file whose form cannot be kept stays
// The written file is not MSTS Unicode text, so the catalogue's next scan leaves it out.
QString notMstsUnicodeText(UnitKind, const QString& nativePath);

// The wagon mass box made readable: every character outside "/" and the digits
// becomes "." ("92,5" gives "92.5", "80 t" gives "80..").
QString normalisedMassText(const QString& text);
// The digits at the start of a text with at most one point among them; 0 when the
// text starts with neither.
double leadingDecimalNumber(QStringView text);
