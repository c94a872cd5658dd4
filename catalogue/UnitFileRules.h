#pragma once

#include "common/MstsText.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// How engine and wagon files are read: one file becomes one working text (common/
// MstsText), from which descriptions, comments and two coupling keywords are taken out
// before keyword lines are looked up and their values taken. Keywords are found in any
// letter case (indexOfUpper); positions are 0-based indices into the working text.

// The whole file read in one piece and made a working text; nullopt when the file
// cannot be opened or read.
std::optional<QString> readUnitText(const QString& path);

// Engines: drops the last "Description (" (else the last "Description ") and
// everything after it.
void cutDescription(WorkingText& text);

// Where a comment ends when no ")" follows it.
enum class CommentEnd {
    LineFeed,           // engines: the first LF
    CarriageReturnPair, // wagons: the CR of the first CR LF pair
};

// Blanks out every "COMMENT" (any case, also inside words) up to the next ")" or, when
// there is none, up to the line end of the given kind; every copy of that exact piece
// goes with it.
void removeComments(WorkingText& text, CommentEnd end);

// "CouplingUniqueType" and "CouplingHasRigidConnection" become one blank each; their
// values stay.
void removeCouplingKeywords(WorkingText& text);

enum class KeywordResult { Found, NotFound, Error };

struct KeywordHit {
    KeywordResult result = KeywordResult::NotFound;
    qsizetype position = -1; // where the keyword starts
    qsizetype bracket = -1;  // its "("
    bool found() const { return result == KeywordResult::Found; }
};

// After this many rejected occurrences a search gives up with an error.
inline constexpr int kKeywordRejectionLimit = 50;

// Looks for the upper-case keyword (it may end with a blank) from start. An occurrence
// counts only with nothing but blanks before it on its line and nothing but blanks
// between its last letter and its "(". NotFound: the keyword does not occur from start
// at all; Error: it occurs but no occurrence passes, or more than 50 were rejected, or
// no "(" follows.
KeywordHit findKeyword(const WorkingText& text, QStringView keyword, qsizetype start);

// The same search where the keyword looked for next depends on why an occurrence was
// rejected: afterBadStart when something stood before it on its line, afterBadBracket
// when something stood between it and its "(". The engine's own Type line needs this.
KeywordHit findKeyword(const WorkingText& text, QStringView keyword, qsizetype start,
                       QStringView afterBadStart, QStringView afterBadBracket);

struct BracketValue {
    QString value;      // trimmed text between the "(" and the next ")"
    qsizetype end = -1; // position of that ")"; the text's size when there is none
};

// With no ")" after the "(", the value is empty and the end is the end of the text.
BracketValue bracketValue(const WorkingText& text, qsizetype bracket);

// The characters after the "(" up to and including the LF that ends its line (to the
// end of the text when there is no LF).
QString lineValue(const WorkingText& text, qsizetype bracket);

// The unit name of a Wagon line: LF, CR and quotation marks as blanks, trimmed.
QString wagonLineName(QStringView lineValue);

// The last number of a Size value, in metres, cut to two decimals.
float sizeValue(QStringView value);

// A Mass value in tonnes (quotation marks and a trailing "t" dropped), cut to two
// decimals.
float massValue(QStringView value);

// "A", "B", "C" for Automatic, Bar, Chain (any case); "?" for anything else.
QString couplerCode(QStringView value);

// Longest display name a scan keeps.
inline constexpr int kDisplayNameLimit = 60;

// The display name of a Name line value (quotation marks and the closing ")" dropped),
// at most 60 characters.
QString nameValue(QStringView lineValue);
