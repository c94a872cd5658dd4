#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <optional>

// The text rules of the loose-consist editor: how an activity names itself, where its
// loose consists lie, how a unit reference line names its unit, and the keys and
// labels the editor's tree and table use. Positions are 0-based here.
namespace LooseText {

inline constexpr char16_t kLabelPrefix[] = u"LOOSE CONSIST ";

// "LOOSE CONSIST " + n.
QString looseConsistLabel(int n);

// True when the text holds a loose consist as cutLooseConsists finds them: a line
// with "Train_Config (". Never by its name, which is the author's ("Loose consist."
// or a train's name alike), nor by the words "loose consist" elsewhere.
bool holdsLooseConsist(QStringView activityText);

// The name between the first "(" after the first "Name (" and the next ")", blanks
// trimmed, quotes kept. Empty when there is no such pair.
QString activityName(QStringView activityText);

// The activity list line: file name, " --> ", activity name.
QString activityListLine(const QString& fileName, const QString& name);

// Where the line holding position p begins: just after the last LF or CR before it
// (activities come with CR LF, LF or lone CR line ends).
qsizetype lineStartBefore(QStringView text, qsizetype p);

// One loose consist as cut from the activity: from the first character of the line
// holding "Train_Config (" up to, not including, its "Direction (". One pass over the
// text, however many loose consists it holds and whether or not they have a
// "Direction (".
struct Block {
    int number = 0;          // n, from 1
    qsizetype start = 0;     // first character of the "Train_Config (" line
    qsizetype end = 0;       // the "Direction (" that ends it; == start when it has none
    bool complete = false;   // false: no "Direction (" of its own (none at all, or only
                             // after the next loose consist); such a block is empty
    qsizetype length() const { return end - start; }
};
QVector<Block> cutLooseConsists(QStringView activityText);

// The name a line holding "EngineData (" or "WagonData (" gives: the first value after
// the "(", with the quotes taken off a quoted one. Empty when there is none.
QString unitReferenceName(QStringView line);
// The same, read after the keyword's own "(", so a compact line such as
// `Wagon ( WagonData ( w1 FREIGHT ) UiD ( 1 ) )` names w1.
QString unitReferenceName(QStringView line, bool engine);

// What MSTS reads between a keyword and its "(": blanks, tabs and line breaks.
bool isKeywordSpace(char16_t c);
// Where the "(" of a unit keyword stands when the keyword's word ("EngineData" or
// "WagonData", in any letter case) ends at wordEnd: MSTS takes the word as a keyword
// where a "(" follows it with nothing but those between. -1 otherwise: the word is then
// part of a name or a folder ("WagonData Pack", ENGINEDATA_PACK).
qsizetype keywordBracket(QStringView text, qsizetype wordEnd);

// A unit reference of a loose consist, in file order.
struct Reference {
    bool engine = false;
    QString name;     // as read
    QString fileName; // name + ".eng" / ".wag"
    int position = 0; // k: engines and wagons counted together, from 1
    int line = 0;     // index of its line in the block's lines
    qsizetype lineStart = 0; // its line within the text given (unitReferencesIn only)
    qsizetype lineEnd = 0;   // exclusive, before the line end
};
// A line holding both keywords gives two references, the engine first.
QVector<Reference> unitReferences(const QStringList& blockLines);
// The references of a loose consist's text, its lines ended by CR LF, LF or lone CR
// alike. Names pass through the 8-bit code page as the scratch text of a loose
// consist always has, so a character it cannot hold never names an installed unit.
QVector<Reference> unitReferencesIn(QStringView blockText);
// The same references with each name as it stands in the text (before the code page),
// into `names` (emptied first, so one vector serves every loose consist): opening an
// activity meets the same few names thousands of times and makes a file name for each
// spelling once. The views live as long as blockText's string.
struct NameInText {
    bool engine = false;
    QStringView name;
    int position = 0;   // k, as in Reference
    QStringView folder; // the folder the reference names; empty when it names none
};
void unitNamesIn(QStringView blockText, QVector<NameInText>& names);
// A Reference's fileName for a name as forEachUnitReference gives it.
QString unitFileName(QStringView nameInText, bool engine);
// A NameInText's folder as the loose consist's scratch text gives it.
QString unitFolderName(QStringView folderInText);

// Where the reference of a unit line lies: the characters between the keyword's "("
// and the ")" that closes it (quoted values may hold one). nullopt when the keyword
// is missing, occurs twice, or its reference is not closed on the line.
struct ReferenceSpan {
    qsizetype from = 0; // just after the "("
    qsizetype to = 0;   // the closing ")"
};
std::optional<ReferenceSpan> referenceSpan(QStringView line, bool engine);

// Tree keys: "Activity", "A" + n, "E" + n + "_" + k, "C" + n + "_" + k.
inline constexpr char16_t kRootKey[] = u"Activity";
QString looseConsistKey(int n);
QString unitNodeKey(bool engine, int n, int k);
struct UnitKey {
    bool engine = false;
    int looseConsist = 0;
    int position = 0;
};
std::optional<UnitKey> parseUnitNodeKey(QStringView key);

// The tab that holds position k: tab 0 for positions of 0 or less, (k - 1) / 6 up to
// 60, nullopt above (the tab stays as it is).
std::optional<int> tabOfPosition(int k);

// Tab 1 to 9 becomes available when its first position (7, 13, ..., 55) is used.
std::optional<int> tabOpenedBy(int position);

// Lengths as the window shows them: metres in the user's number format, feet with a
// point; both without trailing zeros.
QString metresText(float metres);
float metresToFeet(float metres);
QString feetText(float metres);

// Whole metres of a catalogue length, a half going to the even neighbour.
int wholeMetres(float length);

} // namespace LooseText
