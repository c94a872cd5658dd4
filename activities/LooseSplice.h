#pragma once

#include <QByteArray>
#include <QString>

// Puts a new unit into one unit reference line of a loose consist inside the bytes of
// an activity file. Only that line changes: every other byte of the activity (the
// byte-order mark, the line ends, an odd last byte) stays as it was.
struct LooseUnitChange {
    int looseConsist = 0;      // n, from 1
    int position = 0;          // k, from 1
    bool engine = false;       // kind of the unit being replaced (its line's keyword)
    QString newName;           // the new unit's name (file name without extension)
    QString newFolder;         // the new unit's folder name
    QByteArray oldBlockFile;   // the loose consist's scratch file as written when it was cut
};

struct LooseSpliceResult {
    bool ok = false;
    QString error;             // why not, in words for the user
    QByteArray activityBytes;  // the whole new activity
    QByteArray newBlockFile;   // the loose consist's new scratch file (8-bit text + CR LF)
    QString newLine;           // the rewritten unit reference line
};

// The 8-bit scratch file of a loose consist's text: its characters in the 8-bit code
// page, then CR LF.
QByteArray looseBlockFileBytes(QStringView blockText);

// A value of a unit line: in double quotes when it holds a blank or a tab.
QString unitLineValue(const QString& value);

// The unit line with a new unit: the line up to and including its first "(", a blank,
// name, a blank, folder, " )".
QString rewrittenUnitLine(QStringView line, const QString& name, const QString& folder);

LooseSpliceResult spliceLooseUnit(const QByteArray& activityBytes, const LooseUnitChange& change);
