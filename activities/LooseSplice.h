#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Puts new units into unit reference lines of loose consists inside the bytes of an
// activity file. Only the reference itself changes (the name and folder between the
// keyword's "(" and its ")"): the rest of the line and every other byte of the
// activity (the byte-order mark, the line ends, an odd last byte) stay as they were.
struct LooseUnitChange {
    int looseConsist = 0;      // n, from 1
    int position = 0;          // k, from 1
    bool engine = false;       // kind of the unit being replaced (its line's keyword)
    QString newName;           // the new unit's name (file name without extension)
    QString newFolder;         // the new unit's folder name
};

// One reference rewritten: characters [from, to) of the old activity text (the
// byte-order mark being character 0) became `text`.
struct LooseReferenceEdit {
    qsizetype from = 0;
    qsizetype to = 0;
    QString text;
    QString name; // the unit the reference names now
};

struct LooseSpliceResult {
    bool ok = false;
    QString error;                      // why not, in words for the user
    QByteArray activityBytes;           // the whole new activity
    QVector<LooseReferenceEdit> edits;  // in text order
    QString newLine;                    // the first change's rewritten unit line
};

// The 8-bit text of a loose consist as its scratch text has it: its characters in the
// 8-bit code page, then CR LF.
QByteArray looseBlockFileBytes(QStringView blockText);

// A value of a unit line: in double quotes when it holds a blank or a tab.
QString unitLineValue(const QString& value);

// The unit line with a new unit: only its reference (after the keyword's "(", up to
// its ")") becomes " name folder ". Empty when the line has no reference of that kind
// closed on the line.
QString rewrittenUnitLine(QStringView line, bool engine, const QString& name, const QString& folder);

// All changes at once, in one pass over the activity: one user action, one new text.
// Refuses them all when one of them cannot be made.
LooseSpliceResult spliceLooseUnits(const QByteArray& activityBytes, const QVector<LooseUnitChange>& changes);
LooseSpliceResult spliceLooseUnit(const QByteArray& activityBytes, const LooseUnitChange& change);

// True when `after` names the same units as `before`, in the same loose consists and
// order, but for the references `edits` rewrote, which name their new units. Both are
// read as the activity is read, and also from their second byte on, as a line written
// with its bytes swapped reads; keywords count in any letter case.
bool sameUnitsNamed(const QByteArray& before, const QByteArray& after, const QVector<LooseReferenceEdit>& edits);

// True when `after` is `before` with exactly the edits made and not one other byte
// changed, and names the same units but the ones changed: what a written activity is
// checked against when it is read back.
bool onlyReferencesChanged(const QByteArray& before, const QByteArray& after,
                           const QVector<LooseReferenceEdit>& edits);
