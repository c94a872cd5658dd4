#pragma once

#include "catalogue/UnitKind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the parameter editors hand over when OK is pressed: the boxes as they stand.
struct UnitEdits {
    QString name;      // Text1, the new name as typed
    QString value;     // Text2: the power number (engines) or the mass (wagons)
    QString powerUnit; // engines: "kW", "Hp" or empty
    QString frontBox;  // Combo1's text: normally "Automatic", "Bar" or "Chain", but anything typed
    QString rearBox;   // Combo2's text
};

// The places where the rewrite changes something. A change point reached while an
// earlier step failed is skipped with its message.
enum class ChangePoint { FirstCoupling, SecondCoupling, Value, Name };

// What the line pass made of one unit file's text.
struct UnitTextRewrite {
    QString text;                 // the new whole text (header first, no byte-order mark)
    QStringList messages;         // the messages of skipped changes, in the order they arose
    QList<ChangePoint> skipped;   // the skipped change points, in order
    QString valueBox;             // the value box after the pass (wagons: normalised once a Mass line was met)
    // Catalogue members the pass sets again; nullopt: left as they are.
    std::optional<QString> rearCoupler;
    std::optional<QString> frontCoupler;
    std::optional<QString> maxPower;
    std::optional<float> mass;
    std::optional<QString> displayName;
};

// The lines of a unit file as the rewrite reads them: a file beginning with FF FE is
// UTF-16LE (its byte-order mark left off the first line); any other file is 8-bit
// text. A line ends at CR, an LF right after it is skipped, a lone LF stays part of
// the line and zero characters are dropped. nullopt when a line is too long to be
// taken whole: such a file is never rewritten, since part of it would be lost.
std::optional<QStringList> unitFileLines(QByteArrayView bytes);

// The line pass and the Name change over lines read by unitFileLines. Only lines
// whose own first word is the keyword take a change (Coupling, its block's Type line,
// MaxPower or Mass, Name): a word that merely holds the keyword, such as
// DieselUsedPerHourAtMaxPower or "renamed" in a description, is never rewritten. A
// MaxPower or Mass statement is replaced from its keyword to its own ")", so what
// stands before and after it on the line stays; one whose ")" is not on its line is
// left as it is and its change reported as skipped.
UnitTextRewrite rewriteUnitText(const QStringList& lines, UnitKind kind, const UnitEdits& edits);

// The file form of a rewritten text: FF FE followed by its UTF-16LE characters.
QByteArray unitFileBytes(const QString& text);

// The whole rewrite of one unit file through the safe rewrite: the file is replaced
// only when it still holds what was read, and it stays as it was on any failure.
struct UnitFileRewrite {
    bool written = false;  // the file holds the new text (or held it already)
    QString error;         // why not, when !written (native paths)
    UnitTextRewrite pass;  // meaningful when the file could be read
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

// The wagon mass box made readable: every character outside "/" and the digits
// becomes "." ("92,5" gives "92.5", "80 t" gives "80..").
QString normalisedMassText(const QString& text);
// The digits at the start of a text with at most one point among them; 0 when the
// text starts with neither.
double leadingDecimalNumber(QStringView text);
