#include "consist/ConsistFile.h"

#include "common/AnsiText.h"
#include "common/MstsLineReader.h"
#include "common/MstsText.h"
#include "common/Numbers.h"
#include "consist/ConsistTexts.h"

#include <QBuffer>
#include <QHash>
#include <QSet>

#include <QIODevice>
#include <cmath>
#include <set>

namespace ConsistFile {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDefaultSerial = QStringLiteral("1");
const QString kDefaultMaxVelocity = QStringLiteral("40.00000 1.00000");
const QString kDefaultDurability = QStringLiteral("1.00000");

// The TrainCfg name as MSTS reads it back: one the file held between double quotes goes
// back as it wrote it there, escapes and all.
QString trainCfgValue(const HeaderValues& header)
{
    const QString& name = header.trainCfgName;
    if (readsBackBare(name))
        return name;
    if (header.trainCfgNameAsHeld)
        return u'"' + name + u'"';
    // No quoting keeps a line break on its line, but neither the file-name box (a plain
    // name) nor a load (a bare name is words of the TrainCfg statement) gives one.
    return mstsWrittenValue(name).value_or(u'"' + name + u'"');
}

} // namespace

BlockKind blockKindOf(const UnitRecord& unit)
{
    return unit.fileName.endsWith(QStringLiteral(".eng"), Qt::CaseInsensitive) ? BlockKind::Engine
                                                                               : BlockKind::Wagon;
}

QString quoteToken(const QString& token, BlockKind kind)
{
    const bool quote = token.contains(u' ')
        || (kind == BlockKind::Engine && (token.contains(u'(') || token.contains(u')')));
    return quote ? u'"' + token + u'"' : token;
}

QString unitReferenceLine(const UnitRecord& unit, BlockKind kind)
{
    const QString keyword = kind == BlockKind::Engine ? QStringLiteral("EngineData")
                                                      : QStringLiteral("WagonData");
    const QString name = unit.fileName.left(qMax<qsizetype>(0, unit.fileName.size() - 4));
    return keyword + QStringLiteral(" ( ") + quoteToken(name, kind) + u' '
        + quoteToken(unit.folderName, kind) + QStringLiteral(" )");
}

QString engineUidText(float uid, const QLocale& locale)
{
    return numberText(double(uid), locale);
}

qint64 wholeNumberUid(float uid, const QLocale& locale)
{
    return roundHalfEven(leadingNumber(engineUidText(uid, locale)));
}

QString composeText(const HeaderValues& header, const QVector<UnitRecord>& units,
                    const QLocale& locale)
{
    QStringList lines;
    lines << QString::fromLatin1(kMstsHeader) << QString() << QStringLiteral("Train (");
    lines << QStringLiteral("\tTrainCfg ( ") + trainCfgValue(header);
    if (!header.description.isEmpty())
        lines << QStringLiteral("\t\tName ( \"") + header.description + QStringLiteral("\" )");
    lines << QStringLiteral("\t\tSerial ( ")
            + (header.serial.isEmpty() ? kDefaultSerial : header.serial) + QStringLiteral(" )");
    lines << QStringLiteral("\t\tMaxVelocity ( ")
            + (header.maxVelocity.isEmpty() ? kDefaultMaxVelocity : header.maxVelocity)
            + QStringLiteral(" )");
    qint64 largest = 0;
    for (const UnitRecord& unit : units)
        largest = qMax(largest, wholeNumberUid(unit.uid, locale));
    lines << QStringLiteral("\t\tNextWagonUID ( ") + QString::number(largest + 1)
            + QStringLiteral(" )");
    lines << QStringLiteral("\t\tDurability ( ")
            + (header.durability.isEmpty() ? kDefaultDurability : header.durability)
            + QStringLiteral(" )");

    const QString flip = QStringLiteral("\t\t\tFlip ( )");
    for (const UnitRecord& unit : units) {
        const BlockKind kind = blockKindOf(unit);
        if (kind == BlockKind::Engine) {
            lines << QStringLiteral("\t\tEngine (");
            if (unit.flipped)
                lines << flip;
            lines << QStringLiteral("\t\t\tUiD ( ") + engineUidText(unit.uid, locale)
                    + QStringLiteral(" )");
            lines << QStringLiteral("\t\t\t") + unitReferenceLine(unit, kind);
        } else {
            lines << QStringLiteral("\t\tWagon (");
            lines << QStringLiteral("\t\t\t") + unitReferenceLine(unit, kind);
            lines << QStringLiteral("\t\t\tUiD ( ")
                    + QString::number(wholeNumberUid(unit.uid, locale)) + QStringLiteral(" )");
            if (unit.flipped)
                lines << flip;
        }
        lines << QStringLiteral("\t\t)");
    }
    lines << QStringLiteral("\t)") << QStringLiteral(")");
    return lines.join(kCrLf);
}

QString baseKeyOfType(const QString& unitType)
{
    static const struct {
        const char* type;
        const char* key;
    } table[] = {{"Steam", "ENG"},    {"Diesel", "DSL"},  {"Electric", "ELE"},
                 {"Carriage", "CAR"}, {"Freight", "WAG"}, {"Tender", "TEN"}};
    for (const auto& row : table) {
        if (unitType.compare(QLatin1String(row.type), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(row.key);
    }
    return {};
}

// --- reading ---------------------------------------------------------------------

namespace {

// The line from its first character that is neither a blank nor a tab. MSTS reads a
// statement whatever indentation stands before it: tabs, blanks (as editors that turn
// tabs into blanks leave them) or both mixed.
QStringView withoutIndent(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size() && isBlankOrTab(line[at]))
        ++at;
    return line.sliced(at);
}

// Whether the line holds the header statement: after two tabs as this program writes
// it, or as the line's first word however it is indented. A blank of keyword stands for
// any run of blanks and tabs.
bool holdsHeaderStatement(QStringView line, QStringView keyword)
{
    qsizetype length = 0;
    if (indexOfKeyword(withoutIndent(line), keyword, 0, &length) == 0)
        return true;
    return containsKeyword(line, QStringLiteral("\t\t") + keyword.toString());
}

// Whether the line is a statement of a unit block whose keyword stands first: after
// three tabs as this program writes it, or however it is indented.
bool holdsUnitStatement(QStringView line, QStringView keyword)
{
    if (withoutIndent(line).startsWith(keyword))
        return true;
    for (qsizetype at = line.indexOf(keyword); at >= 0; at = line.indexOf(keyword, at + 1)) {
        if (at >= 3 && line.sliced(at - 3, 3) == u"\t\t\t")
            return true;
    }
    return false;
}

// Whether the whole line is the keyword's statement, blanks and tabs around it allowed.
bool isWholeStatement(QStringView line, QStringView keyword)
{
    qsizetype length = 0;
    const QStringView text = withoutIndent(line);
    return indexOfKeyword(text, keyword, 0, &length) == 0 && trimBlanksAndTabs(text.sliced(length)).isEmpty();
}

// How many brackets the line opens less those it closes, read by the statement
// reader's token rule, so quoted texts hide brackets here as they do everywhere else.
int bracketBalance(QStringView line)
{
    int balance = 0;
    const MstsStatements read = MstsStatements::read(line);
    for (const MstsToken& token : read.tokens()) {
        if (token.kind == MstsToken::Kind::Open)
            ++balance;
        else if (token.kind == MstsToken::Kind::Close)
            --balance;
    }
    return balance;
}

// The value between the first "(" and the first ")" after it; nullopt when either
// is missing.
std::optional<QString> bracketValue(const QString& line)
{
    const qsizetype open = line.indexOf(u'(');
    if (open < 0)
        return std::nullopt;
    const qsizetype close = line.indexOf(u')', open + 1);
    if (close < 0)
        return std::nullopt;
    return trimBlanks(QStringView(line).mid(open + 1, close - open - 1)).toString();
}

// Where the quoted text that opens at open ends: the double quote that closes it, a
// backslash taking the character after it as in MSTS's reading of a quoted text, so a
// Name written with escapes ("Big \"Boy\"") is read whole. Where that rule finds no
// closing quote on the line, the next double quote closes it: older writers wrote a
// description as typed, so "C:\Trains\" ends at its last quote (*afterBackslash tells
// that it did). -1 when the line holds no closing quote at all.
qsizetype closingQuote(QStringView line, qsizetype open, bool* afterBackslash = nullptr)
{
    if (afterBackslash)
        *afterBackslash = false;
    qsizetype close = open + 1;
    while (close < line.size() && line[close] != u'"')
        close += line[close] == u'\\' ? 2 : 1;
    if (close < line.size())
        return close;
    close = line.indexOf(u'"', open + 1);
    if (close >= 0 && afterBackslash)
        *afterBackslash = true;
    return close;
}

// The value between the first double quote and the one that closes it (closingQuote).
std::optional<QString> quotedValue(const QString& line, bool* afterBackslash = nullptr)
{
    const qsizetype open = line.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : closingQuote(line, open, afterBackslash);
    if (close < 0)
        return std::nullopt;
    return trimBlanks(QStringView(line).mid(open + 1, close - open - 1)).toString();
}

// A Name's quoted value, with the quoted texts that "+" joins to it, as MSTS joins them
// ("Big " + "Boy" is Big Boy).
std::optional<QString> quotedName(const QString& line, bool* afterBackslash = nullptr)
{
    const qsizetype open = line.indexOf(u'"');
    qsizetype close = open < 0 ? -1 : closingQuote(line, open, afterBackslash);
    if (close < 0)
        return std::nullopt;
    QString joined = line.mid(open + 1, close - open - 1);
    for (;;) {
        qsizetype at = close + 1;
        while (at < line.size() && isBlankOrTab(line[at]))
            ++at;
        if (at >= line.size() || line[at] != u'+')
            break;
        ++at;
        while (at < line.size() && isBlankOrTab(line[at]))
            ++at;
        bool fellBack = false;
        const qsizetype next = at < line.size() && line[at] == u'"' ? closingQuote(line, at, &fellBack) : -1;
        if (next < 0 || fellBack)
            break;
        joined += QStringView(line).mid(at + 1, next - at - 1);
        close = next;
    }
    return trimBlanks(QStringView(joined)).toString();
}

// Where the value after the "(" at open begins: past the whole run of blanks and tabs
// that MSTS reads as one separator.
qsizetype valueStart(QStringView line, qsizetype open)
{
    qsizetype at = open + 1;
    while (at < line.size() && isBlankOrTab(line[at]))
        ++at;
    return at;
}

// The unit name of an EngineData / WagonData line; nullopt when the line is broken.
// A tab parts and ends the values as a blank does.
std::optional<QString> referenceName(const QString& line)
{
    const qsizetype open = line.indexOf(u'(');
    if (open < 0)
        return std::nullopt;
    if (open + 4 > line.size() || indexOfBlankOrTab(line, open + 4) < 0)
        return std::nullopt;
    const qsizetype start = valueStart(line, open);
    if (start < line.size() && line[start] == u'"') {
        // A quoted name holds blanks: it runs to the quote that closes the opening one.
        const qsizetype closing = line.indexOf(u'"', start + 1);
        if (closing < 0)
            return std::nullopt;
        return trimBlanks(QStringView(line).mid(start + 1, closing - start - 1)).toString();
    }
    const qsizetype end = indexOfBlankOrTab(line, start);
    return QStringView(line).mid(start, (end < 0 ? line.size() : end) - start).toString();
}

// The UiD a line gives, read by the user's number format or else with a point; *written,
// when given, receives its value as the line writes it.
std::optional<float> uidValue(const QString& line, const QLocale& locale, bool& broken, QString* written = nullptr)
{
    broken = false;
    const qsizetype open = line.indexOf(u'(');
    const qsizetype blank = open < 0 ? -1 : indexOfBlankOrTab(line, open + 2);
    if (open < 0 || blank < 0 || open + 2 > line.size()) {
        broken = true;
        return std::nullopt;
    }
    const qsizetype start = valueStart(line, open);
    qsizetype end = start;
    while (end < line.size() && !isBlankOrTab(line[end]) && line[end] != u')')
        ++end;
    const QString text = QStringView(line).mid(start, end - start).toString();
    if (written)
        *written = text;
    bool ok = false;
    float value = locale.toFloat(text, &ok);
    if (!ok) // files written with a point read alike under any locale
        value = QLocale::c().toFloat(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString flippedKeyOfType(const QString& unitType)
{
    const QString base = baseKeyOfType(unitType);
    return base.isEmpty() ? QString() : base + QStringLiteral("INV");
}

// Fills target from the catalogue entry of the unit that reference names, or as a unit
// not found; a found unit adds to the totals.
void placeUnit(UnitRecord& target, const UnitLine& reference, const UnitTable& engines, const UnitTable& wagons,
               const QString& trainsetPath, ReadResult& result)
{
    const bool engineLine = reference.engine;
    const QString fileName = reference.name + (engineLine ? QStringLiteral(".eng") : QStringLiteral(".wag"));
    const UnitTable& table = engineLine ? engines : wagons;
    // The unit of the folder the line names: file names recur across folders.
    const QString& folder = reference.folder;
    const ReferencedUnit found = table.findReferencedUnit(trainsetPath, fileName, folder);
    if (found.index >= 0) {
        const UnitRecord& entry = table.at(found.index);
        target.unitType = entry.unitType;
        target.displayName = entry.displayName;
        target.fileName = entry.fileName;
        // A folder named in another letter case is written back as the file names it.
        target.folderName = found.way == ReferencedUnit::Way::NamedFolder ? folder : entry.folderName;
        target.folderPath = entry.folderPath;
        target.frontCoupler = entry.frontCoupler;
        target.rearCoupler = entry.rearCoupler;
        target.shapeFile = entry.shapeFile;
        if (engineLine) {
            target.maxPower = entry.maxPower;
            target.driveable = entry.driveable;
        }
        const QString key = baseKeyOfType(entry.unitType);
        if (!key.isEmpty())
            target.imageKey = key;
        target.length = entry.length;
        target.mass = entry.mass;
        result.totalLength = round2(result.totalLength + entry.length);
        result.totalMass = round2(result.totalMass + entry.mass);
        if (!engineLine)
            ++result.wagonCount;
    } else {
        target.imageKey = QStringLiteral("NOTFOUND");
        target.displayName = reference.name;
        if (found.way == ReferencedUnit::Way::OnDiskOnly) {
            // Another folder's unit of that name must not take its place: the slot
            // keeps the unit the line names, and a save writes it back.
            target.fileName = fileName;
            target.folderName = folder;
            target.folderPath = found.folderPath;
        }
    }
}

// A header statement that stands first on a line after the header lines: its value
// when the line gives it whole (a value that cannot be cut out is left, not an error).
// true when it took a Name; *quoteAfterBackslash then tells whether the Name ends at a
// quote a backslash would take.
bool takeHeaderStatement(const QString& line, ReadResult& result, bool* quoteAfterBackslash)
{
    if (holdsHeaderStatement(line, u"Name (")) {
        const auto value = line.contains(u'"') ? quotedName(line, quoteAfterBackslash) : bracketValue(line);
        // A bare name is one word.
        if (value && (line.contains(u'"') || !value->contains(u' '))) {
            result.description = *value;
            return true;
        }
        return false;
    }
    const struct {
        const char16_t* keyword;
        std::optional<QString> ReadResult::*value;
    } statements[] = {{u"MaxVelocity (", &ReadResult::maxVelocity},
                      {u"Durability (", &ReadResult::durability},
                      {u"Serial (", &ReadResult::serial}};
    for (const auto& statement : statements) {
        if (!holdsHeaderStatement(line, QStringView(statement.keyword)))
            continue;
        if (const auto value = bracketValue(line))
            result.*statement.value = *value;
        return false;
    }
    return false;
}

// A closed unit block: its Flip, its place.
void closeUnit(UnitRecord& target, bool flipped, qint64 counter)
{
    if (flipped) {
        target.flipped = -1;
        const QString key = flippedKeyOfType(target.unitType);
        if (!key.isEmpty() && target.imageKey != QStringLiteral("NOTFOUND"))
            target.imageKey = key;
    }
    target.position = qint16(counter + 1);
}

} // namespace

UnitLineKind unitLineOf(const QString& line, UnitLine& unit)
{
    const bool engineLine = holdsUnitStatement(line, u"EngineData");
    if (!engineLine && !holdsUnitStatement(line, u"WagonData"))
        return UnitLineKind::None;
    const auto name = referenceName(line);
    if (!name)
        return UnitLineKind::Broken;
    unit.engine = engineLine;
    unit.name = *name;
    const UnitReferenceValues values = unitReferenceValues(line, line.indexOf(u'('));
    unit.folder = values.folder.toString();
    unit.nameQuoted = values.nameQuoted;
    unit.folderQuoted = values.folderQuoted;
    return UnitLineKind::Unit;
}

namespace {

// The loader's line rule: an LF without a CR before it ends a line as a CR does, since
// MSTS parts a consist's statements at either (a file whose CRs were lost on the way is
// still lines, not one line).
MstsLineReader::Options consistLineRule()
{
    MstsLineReader::Options rule = MstsLineReader::consistRule();
    rule.lineFeedEndsLine = true;
    return rule;
}

} // namespace

bool isUnitOnDiskOnly(const UnitRecord& unit)
{
    return unit.unitType.isEmpty() && !unit.fileName.isEmpty() && !unit.folderName.isEmpty();
}

namespace {

// One unit block as the loader takes it.
struct UnitBlock {
    bool hasReference = false;
    UnitLine reference;
    std::optional<float> uid;
    QString uidText; // the UiD's value as the file writes it
    // References of the block before its last one, which takes its slot: no unit of it.
    QVector<UnitLine> replaced;
    bool flipped = false;
    qint64 slot = 0; // the slot counter the block closed at
    // The UiD, and whether a Flip, the file writes in the block after a ")" inside it that
    // closes the block first: MSTS takes neither as the block's.
    std::optional<float> uidOutside;
    bool flipOutside = false;
    // MSTS takes only the Engine and Wagon blocks of TrainCfg: a block anywhere else
    // (after the end, before or after TrainCfg, inside another statement) is no unit of
    // the train it runs, nor is one whose reference a ")" inside it leaves outside it.
    bool run = true;
};

// What a reading line by line found beside the values it took: each unit it places, as a
// save would write it, and the lines whose TrainCfg or Name value ends at a double quote
// that a backslash would take (0: none).
struct LineReading {
    QVector<UnitBlock> blocks;
    int trainCfgQuoteLine = 0;
    int nameQuoteLine = 0;
    // The lines after the header read as inside a statement of another name in a unit
    // block ("Extra (" over lines), whose references are none of the block's (1-based).
    QVector<int> otherStatementLines;
};

// Whether the line opens an Engine or Wagon block, its keyword first.
bool opensUnitBlock(QStringView line)
{
    const QStringView text = withoutIndent(line);
    qsizetype end = 0;
    while (end < text.size() && !isBlankOrTab(text[end]) && text[end] != u'(')
        ++end;
    const QStringView word = text.first(end);
    const bool unitKeyword = (word.size() == 6 && indexOfUpper(word, u"ENGINE") == 0)
        || (word.size() == 5 && indexOfUpper(word, u"WAGON") == 0);
    return unitKeyword && trimBlanksAndTabs(text.sliced(end)).startsWith(u'(');
}

// headerErrors: whether a header value that cannot be taken (a Name or TrainCfg, a
// MaxVelocity, Durability or Serial without its brackets) stops the reading, as it stops
// a load; a look at the units alone reads on. ReadOn also reads on past the unit lines
// and overlong lines a load stops on, to the end of the file.
enum class HeaderErrors { Stop, PassOver, ReadOn };

ReadResult readByLines(QIODevice& device, const UnitTable& engines, const UnitTable& wagons,
                       const QLocale& locale, bool unicodeFirstLineTest, const QString& trainsetPath,
                       LineReading& found, HeaderErrors headerErrors = HeaderErrors::Stop)
{
    ReadResult result;
    // A line ends at CR, an LF right after it is skipped, NULs are dropped and a lone
    // LF stays part of its line (MSTS's own reading). Files that begin with FF FE are
    // read as UTF-16LE, so names outside Latin-1 survive; an overlong line ends the
    // reading instead of growing without bound. An LF alone ends a line too: a file whose
    // CRs were lost on the way is lines all the same.
    MstsLineReader reader(consistLineRule());
    reader.attach(device);
    if (unicodeFirstLineTest && !reader.firstLinePasses()) {
        result.status = ReadStatus::NotUnicode;
        return result;
    }

    // Header: lines 2 (or 1) to 10 at most, ended early by the Durability line.
    bool valueError = false;
    QString line;
    QString previous;
    bool atEnd = false;
    int lineNumber = unicodeFirstLineTest ? 1 : 0;
    for (int headerLine = lineNumber + 1; headerLine <= 10; ++headerLine) {
        if (!atEnd) {
            const MstsLineReader::Next got = reader.next(line);
            if (got == MstsLineReader::Next::TooLong) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            if (got == MstsLineReader::Next::End)
                atEnd = true;
            else
                lineNumber = headerLine;
        }
        if (atEnd) {
            // Asking for a header line past the end tests the last line once more.
            valueError = true;
            line = previous;
        }
        previous = line;

        if (line.contains(QStringLiteral("TrainCfg"))) {
            std::optional<QString> value;
            bool afterBackslash = false;
            const bool quoted = line.contains(u'"');
            if (quoted)
                value = quotedValue(line, &afterBackslash);
            else
                value = trimBlanks(QStringView(line).mid(line.indexOf(u'(') + 1)).toString();
            if (value) {
                result.trainCfgName = *value;
                result.trainCfgNameQuoted = quoted;
                found.trainCfgQuoteLine = afterBackslash ? lineNumber : 0;
            } else {
                valueError = true;
            }
        }
        if (line.contains(QStringLiteral("Name"))) {
            if (line.contains(u'"')) {
                bool afterBackslash = false;
                if (const auto value = quotedName(line, &afterBackslash)) {
                    result.description = *value;
                    found.nameQuoteLine = afterBackslash ? lineNumber : 0;
                } else {
                    valueError = true;
                }
            } else {
                const qsizetype open = line.indexOf(u'('); // -1: from the line's start
                const qsizetype close = line.indexOf(u')', open + 1);
                if (close < 0) {
                    valueError = true;
                } else {
                    const QString value =
                        trimBlanks(QStringView(line).mid(open + 1, close - open - 1)).toString();
                    result.description = value;
                    found.nameQuoteLine = 0;
                    if (value.contains(u' ') && headerErrors == HeaderErrors::Stop) {
                        result.status = ReadStatus::NameError;
                        return result;
                    }
                }
            }
            if (valueError && headerErrors == HeaderErrors::Stop) {
                result.status = ReadStatus::NameError;
                return result;
            }
        }
        // MSTS takes tabs as blanks: a blank of these keywords stands for any run of both,
        // and the indentation before them may be any.
        if (holdsHeaderStatement(line, u"MaxVelocity (")) {
            const auto value = bracketValue(line);
            if (!value && headerErrors == HeaderErrors::Stop) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            if (value)
                result.maxVelocity = *value;
        }
        if (holdsHeaderStatement(line, u"Durability (")) {
            const auto value = bracketValue(line);
            if (!value && headerErrors == HeaderErrors::Stop) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            if (value)
                result.durability = *value;
            break;
        }
        if (holdsHeaderStatement(line, u"Serial (")) {
            const auto value = bracketValue(line);
            if (!value && headerErrors == HeaderErrors::Stop) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            if (value)
                result.serial = *value;
        }
    }

    // Unit blocks: the statements of a block fill the slot of the counter, which moves on
    // only at the block's closing line: a ")" line, however it is indented, that closes
    // the block's own bracket, or the ")" line as this program writes it inside any open
    // block. blockDepth counts the brackets open in the unit part, so the ")" lines of a
    // statement spread over lines inside a block, and those of the TrainCfg and Train
    // blocks after the last unit, end no block. A block is its own statements: a
    // reference, UiD or Flip inside another statement the block holds ("Extra (" over
    // lines) is none of the block's, as MSTS reads it; unitFrom is the depth inside the
    // unit block the lines are in (0: none), foreignFrom the depth such a statement opened
    // at (-1: none).
    qint64 counter = 0;
    int blockDepth = 0;
    int unitFrom = 0;
    int foreignFrom = -1;
    bool foreignUnit = false; // the statement opened at foreignFrom is a whole unit block
    bool flipPending = false;
    UnitRecord spare; // target for blocks beyond the last slot
    auto slot = [&]() -> UnitRecord& {
        if (counter >= kSlotCount) {
            spare = UnitRecord();
            return spare;
        }
        if (result.units.size() <= counter)
            result.units.resize(counter + 1);
        return result.units[counter];
    };

    // A statement of a unit block: the block's opening line may have stood among the
    // header lines.
    const auto inBlock = [&blockDepth, &unitFrom] {
        blockDepth = qMax(blockDepth, 1);
        if (unitFrom == 0)
            unitFrom = blockDepth;
    };
    const auto setDepth = [&blockDepth, &unitFrom, &foreignFrom, &foreignUnit](int depth) {
        blockDepth = qMax(0, depth);
        if (blockDepth <= foreignFrom) {
            foreignFrom = -1;
            foreignUnit = false;
        }
        if (blockDepth < unitFrom)
            unitFrom = 0;
    };
    // A line of the block's own kind inside another statement is none of the unit's, but
    // its brackets count: the statement may close on it ("Extra (" over lines, ending in
    // "EngineData ( ... ) )"), and what follows is the block's again.
    const auto passOverForeign = [&](const QString& line) { setDepth(blockDepth + bracketBalance(line)); };
    // What the slot of the counter holds so far.
    UnitBlock current;
    // A UiD or Flip line after a unit block ended, no block open: the file writes it in that
    // block when the block's own ")" line is still to come (a ")" line inside the block
    // ended it early), and the block takes it there; a reference following it instead
    // makes it a statement of the block that reference begins, as a block whose opening
    // line is lost. afterBlock: a unit block just ended and nothing has opened since.
    bool afterBlock = false;
    struct {
        bool any = false;
        std::optional<float> uid;
        QString uidText;
        bool flip = false;
    } late;
    // The unit of the block's reference goes into its slot once, when the block ends: a
    // second reference in one block takes the slot's place, not a second one in the totals.
    const auto placeCurrent = [&](UnitRecord& target) {
        const float uid = target.uid;
        target = UnitRecord();
        target.uid = uid;
        placeUnit(target, current.reference, engines, wagons, trainsetPath, result);
    };
    const auto keepCurrent = [&] {
        if (current.hasReference) {
            current.slot = counter;
            found.blocks.append(current);
        }
        current = UnitBlock();
    };
    // The late UiD and Flip into the block that ended last; a UiD of its own, before the
    // ")", stays.
    const auto lateIntoLastBlock = [&] {
        if (late.any && !found.blocks.isEmpty()) {
            UnitBlock& last = found.blocks.last();
            const bool takesUid = late.uid && !last.uid;
            if (takesUid) {
                last.uid = late.uid;
                last.uidText = late.uidText;
            }
            last.flipped = last.flipped || late.flip;
            if (last.slot < kSlotCount) {
                UnitRecord& target = result.units[last.slot];
                if (takesUid)
                    target.uid = *late.uid;
                closeUnit(target, last.flipped, last.slot);
            }
        }
        late = {};
        afterBlock = false;
    };
    // The late UiD and Flip as statements of a block that opens with them.
    const auto lateIntoNewBlock = [&] {
        if (late.any) {
            inBlock();
            if (late.uid) {
                slot().uid = *late.uid;
                current.uid = late.uid;
                current.uidText = late.uidText;
            }
            flipPending = flipPending || late.flip;
        }
        late = {};
        afterBlock = false;
    };

    for (;;) {
        const MstsLineReader::Next got = reader.next(line);
        if (got == MstsLineReader::Next::End
            || (got == MstsLineReader::Next::TooLong && headerErrors == HeaderErrors::ReadOn)) {
            if (afterBlock)
                lateIntoLastBlock();
            // A block the file never closes still fills its slot.
            if (current.hasReference)
                placeCurrent(slot());
            keepCurrent();
            break;
        }
        if (got == MstsLineReader::Next::TooLong) {
            result.status = ReadStatus::ContentError;
            return result;
        }
        ++lineNumber;
        // A unit block the lines take as inside another may be one whose block before it
        // closed beside its last statement, which MSTS runs: its references stay checked.
        if (foreignFrom >= 0 && !foreignUnit)
            found.otherStatementLines.append(lineNumber);
        UnitLine reference;
        const UnitLineKind kind = unitLineOf(line, reference);
        if (kind == UnitLineKind::Broken && headerErrors != HeaderErrors::ReadOn) {
            result.status = ReadStatus::ContentError;
            return result;
        }
        if (kind == UnitLineKind::Broken) {
            // A statement of the block that names no unit.
            if (foreignFrom >= 0)
                passOverForeign(line);
            else
                inBlock();
            continue;
        }
        if (kind == UnitLineKind::Unit) {
            if (foreignFrom >= 0) {
                passOverForeign(line);
                continue;
            }
            if (afterBlock && blockDepth == 0) {
                if (opensUnitBlock(line))
                    lateIntoLastBlock();
                else
                    lateIntoNewBlock();
            }
            inBlock();
            current.hasReference = true;
            current.reference = reference;
            continue;
        }
        if (holdsUnitStatement(line, u"UiD")) {
            bool broken = false;
            QString written;
            const auto value = uidValue(line, locale, broken, &written);
            if (broken && headerErrors != HeaderErrors::ReadOn) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            if (foreignFrom >= 0) {
                passOverForeign(line);
                continue;
            }
            if (afterBlock && blockDepth == 0) {
                late.any = true;
                if (value) {
                    late.uid = *value;
                    late.uidText = written;
                }
                continue;
            }
            inBlock();
            if (value) {
                slot().uid = *value;
                current.uid = *value;
                current.uidText = written;
            }
            continue;
        }
        // The Flip statement alone on its line, however indented; its blanks stand for
        // blanks and tabs alike.
        if (isWholeStatement(line, u"Flip ( )")) {
            if (foreignFrom >= 0)
                continue;
            if (afterBlock && blockDepth == 0) {
                late.any = true;
                late.flip = true;
                continue;
            }
            inBlock();
            flipPending = true;
            continue;
        }
        // A header statement outside the unit blocks, wherever it stands (header Comments
        // push the last ones past the header lines); the last one given counts.
        bool afterBackslash = false;
        if (blockDepth == 0 && takeHeaderStatement(line, result, &afterBackslash))
            found.nameQuoteLine = afterBackslash ? lineNumber : 0;
        const bool writtenClosing = line == QStringLiteral("\t\t)");
        if (!writtenClosing && trimBlanksAndTabs(QStringView(line)) != u")") {
            const int balance = bracketBalance(line);
            const bool opensUnit = balance > 0 && opensUnitBlock(line);
            if (afterBlock && blockDepth == 0 && balance != 0) {
                if (opensUnit)
                    lateIntoLastBlock();
                else
                    lateIntoNewBlock();
            }
            // A statement opened inside a unit block, of another name or a whole unit block
            // (which MSTS does not take as a unit there).
            const bool foreign = balance > 0 && unitFrom > 0 && foreignFrom < 0;
            if (foreign) {
                foreignFrom = blockDepth;
                foreignUnit = opensUnit;
            }
            setDepth(blockDepth + balance);
            if (opensUnit && !foreign && foreignFrom < 0)
                unitFrom = blockDepth;
            continue;
        }
        if (afterBlock && blockDepth == 0)
            lateIntoLastBlock();
        // No unit block is open: the TrainCfg or Train block ends. But a block's ")" line
        // as written still ends a unit whose brackets a ")" inside its block closed early
        // ("Comment ( x ) )"), so the next block does not run into its slot.
        if (blockDepth == 0 && !(writtenClosing && current.hasReference))
            continue;
        // A unit block inside a block that has named no unit yet ends at its ")" line written
        // as a block's, not the block around it, which would then give no unit.
        const bool endsInnerUnit =
            foreignUnit && blockDepth == foreignFrom + 1 && !current.hasReference;
        if ((!writtenClosing || endsInnerUnit) && blockDepth > 1) {
            setDepth(blockDepth - 1);
            continue;
        }
        setDepth(0);
        flipPending = flipPending && current.hasReference;
        if (!current.hasReference) {
            // A block that names no unit file gives no unit (a ")" inside a block ends it
            // early, before or after its reference): what it set goes, and its slot is
            // the next block's, so no gap opens in the consist.
            if (counter < result.units.size())
                result.units.resize(counter);
            current = UnitBlock();
            continue;
        }
        UnitRecord& target = slot();
        placeCurrent(target);
        closeUnit(target, flipPending, counter);
        current.flipped = flipPending;
        keepCurrent();
        flipPending = false;
        ++counter;
        ++result.unitBlocks;
        afterBlock = true;
    }
    return result;
}

} // namespace

// --- reading statements ------------------------------------------------------------

namespace {

bool hasLineBreak(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Whether any line of the text is longer than a consist's line may be.
bool holdsOverlongLine(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = (c == u'\r' || c == u'\n') ? 0 : run + 1;
        if (run > kMaxLineLength)
            return true;
    }
    return false;
}

// What stands between a header statement's brackets: as written on one line (less the
// blanks at its ends), or its values parted by one blank when it spreads over lines.
QString headerValue(const MstsStatements& read, int statement)
{
    const QStringView inside = read.inside(statement);
    if (!hasLineBreak(inside))
        return trimBlanks(inside).toString();
    QStringList values;
    for (const qsizetype token : read.statements()[statement].values)
        values << read.text().sliced(read.tokens()[token].begin, read.tokens()[token].end - read.tokens()[token].begin)
                      .toString();
    return values.join(u' ');
}

bool isQuotedName(const MstsStatements& read, int name)
{
    const QVector<qsizetype>& values = read.statements()[name].values;
    return !values.isEmpty() && read.tokens()[values.first()].kind == MstsToken::Kind::Quoted;
}

// The text of a Name statement: its quoted text with those "+" joins to it, as MSTS joins
// them ("Big " + "Boy" is Big Boy), less the blanks at its ends; else what stands between
// its brackets.
QString nameValue(const MstsStatements& read, int name)
{
    if (!isQuotedName(read, name))
        return headerValue(read, name);
    const QVector<qsizetype>& values = read.statements()[name].values;
    QString joined = read.tokenText(values.first()).toString();
    for (qsizetype v = 1; v + 1 < values.size(); v += 2) {
        const bool adjacent = values[v] == values[v - 1] + 1 && values[v + 1] == values[v] + 1;
        if (!adjacent || read.tokenText(values[v]) != u"+" || read.tokens()[values[v + 1]].kind != MstsToken::Kind::Quoted)
            break;
        joined += read.tokenText(values[v + 1]);
    }
    return trimBlanks(QStringView(joined)).toString();
}

// Serial, MaxVelocity or Durability statement into result; false for any other keyword.
bool takeHeaderNumber(const MstsStatements& read, int statement, ReadResult& result)
{
    std::optional<QString>* const value = read.is(statement, u"SERIAL")   ? &result.serial
        : read.is(statement, u"MAXVELOCITY")                 ? &result.maxVelocity
        : read.is(statement, u"DURABILITY")                  ? &result.durability
                                                             : nullptr;
    if (value)
        *value = headerValue(read, statement);
    return value != nullptr;
}

// The inside of a statement as one line: its line ends read as blanks.
QString asOneLine(QStringView inside)
{
    QString line = inside.toString();
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

bool isUnitBlock(const MstsStatements& read, int statement)
{
    return read.is(statement, u"ENGINE") || read.is(statement, u"WAGON");
}

// Statements MSTS passes over with what they hold.
bool isPassedOver(const MstsStatements& read, int statement)
{
    return read.is(statement, u"COMMENT") || read.is(statement, u"SKIP")
        || read.within(statement, {u"COMMENT", u"SKIP"});
}

bool isReference(const MstsStatements& read, int statement)
{
    return read.is(statement, u"ENGINEDATA") || read.is(statement, u"WAGONDATA");
}

// The unit blocks of a consist: every Engine and Wagon statement that no other unit
// block or passed-over statement holds, in file order.
QVector<int> unitBlocksOf(const MstsStatements& read)
{
    QVector<int> blocks;
    for (int s = 0; s < read.statements().size(); ++s) {
        if (isUnitBlock(read, s) && !read.within(s, {u"ENGINE", u"WAGON"}) && !isPassedOver(read, s))
            blocks.append(s);
    }
    return blocks;
}

// Which statements are unit blocks written inside another unit block as a statement of it,
// which MSTS does not take as a unit: the outer block goes on past it with a UiD, Flip or
// reference of its own, or other unit blocks follow the outer one. (A block whose own ")"
// is left out takes in every block after it instead, to the end of TrainCfg.)
QVector<bool> unitBlocksInsideBlocks(const MstsStatements& read)
{
    const auto& statements = read.statements();
    QVector<bool> inside(statements.size(), false);
    // Per unit block: where its last own UiD, Flip or reference begins, and whether a unit
    // block stands after it beside it.
    QVector<qsizetype> lastOwn(statements.size(), -1);
    QVector<bool> followed(statements.size(), false);
    const auto lookThrough = [&](const QVector<int>& children) {
        int previousBlock = -1;
        for (const int child : children) {
            if (!isUnitBlock(read, child))
                continue;
            if (previousBlock >= 0)
                followed[previousBlock] = true;
            previousBlock = child;
        }
    };
    lookThrough(read.topLevel());
    for (int s = 0; s < statements.size(); ++s) {
        lookThrough(statements[s].children);
        if (!isUnitBlock(read, s))
            continue;
        for (const int child : statements[s].children) {
            if (isReference(read, child) || read.is(child, u"UID") || read.is(child, u"FLIP"))
                lastOwn[s] = read.begin(child);
        }
    }
    for (int s = 0; s < statements.size(); ++s) {
        const int outer = statements[s].parent;
        if (outer >= 0 && isUnitBlock(read, s) && isUnitBlock(read, outer))
            inside[s] = followed[outer] || lastOwn[outer] > read.begin(s);
    }
    return inside;
}

// The unit a reference statement's values name, read from `line` as from a written line:
// each value in double quotes or bare; a bare wagon name may hold brackets (the writer
// quotes a wagon's values on blanks only).
bool referenceFromLine(const MstsStatements& read, int statement, const QString& line, UnitLine& unit)
{
    const UnitReferenceValues values = unitReferenceValues(line, 0);
    if (values.name.isEmpty() && !values.nameQuoted)
        return false;
    unit.engine = read.is(statement, u"ENGINEDATA");
    unit.name = values.nameQuoted ? trimBlanks(values.name).toString() : values.name.toString();
    unit.folder = values.folder.toString();
    unit.nameQuoted = values.nameQuoted;
    unit.folderQuoted = values.folderQuoted;
    return true;
}

// A reference statement as a unit line; false when it names no unit, or when it holds a
// statement of its own (a keyword apart from its "("; a bracket against a bare wagon
// name is the name's own, as the writer leaves it).
bool referenceOf(const MstsStatements& read, int statement, UnitLine& unit)
{
    for (const int child : read.statements()[statement].children) {
        const MstsStatements::Statement& c = read.statements()[child];
        if (c.keyword < 0 || read.tokens()[c.keyword].end != read.tokens()[c.open].begin)
            return false;
    }
    const QString line = u'(' + asOneLine(read.inside(statement));
    return referenceFromLine(read, statement, line, unit);
}

enum class BlockRead { Ok, Broken };

// Whether a token is the word upperKeyword in any letter case.
bool isWord(const MstsStatements& read, qsizetype token, QStringView upperKeyword)
{
    if (read.tokens()[token].kind != MstsToken::Kind::Word)
        return false;
    const QStringView word = read.tokenText(token);
    return word.size() == upperKeyword.size() && indexOfUpper(word, upperKeyword) == 0;
}

// Whether one of the statement's own values is a keyword written without its brackets:
// what MSTS reads as a statement is not there, as a line without its "(" is not.
bool holdsBareKeyword(const MstsStatements& read, int statement, std::initializer_list<QStringView> upperKeywords,
                      qsizetype skipValues = 0)
{
    const QVector<qsizetype>& values = read.statements()[statement].values;
    for (qsizetype v = skipValues; v < values.size(); ++v) {
        for (const QStringView keyword : upperKeywords) {
            if (isWord(read, values[v], keyword))
                return true;
        }
    }
    return false;
}

BlockRead unitBlockOf(const MstsStatements& read, int block, const QLocale& locale, UnitBlock& unit)
{
    if (holdsBareKeyword(read, block, {u"ENGINEDATA", u"WAGONDATA", u"UID", u"FLIP"}))
        return BlockRead::Broken;
    for (const int s : read.statements()[block].children) {
        if (isReference(read, s)) {
            if (!referenceOf(read, s, unit.reference))
                return BlockRead::Broken;
            unit.hasReference = true;
        } else if (read.is(s, u"UID")) {
            // The value is the UiD's first word or quoted text; a Comment beside it is
            // passed over as MSTS passes it over.
            const MstsStatements::Statement& uid = read.statements()[s];
            if (uid.values.isEmpty()) {
                if (uid.children.isEmpty())
                    return BlockRead::Broken;
                continue;
            }
            const MstsToken& first = read.tokens()[uid.values.first()];
            const QString text = read.text().sliced(first.begin, first.end - first.begin).toString();
            bool broken = false;
            const auto value = uidValue(QStringLiteral("( ") + text + u' ', locale, broken);
            if (value) {
                unit.uid = *value;
                unit.uidText = text;
            }
        } else if (read.is(s, u"FLIP")) {
            unit.flipped = true;
        }
    }
    return BlockRead::Ok;
}

// The first reference statement that names no unit (wherever it stands: MSTS cannot
// read such a file either), -1 when none.
int firstBrokenReference(const MstsStatements& read)
{
    for (int s = 0; s < read.statements().size(); ++s) {
        UnitLine unit;
        if (isReference(read, s) && !isPassedOver(read, s) && !referenceOf(read, s, unit))
            return s;
    }
    return -1;
}

// The header statements: those of the TrainCfg block, else of the Train block, else of
// the top of the file.
QVector<int> headerStatementsOf(const MstsStatements& read, int trainCfg)
{
    if (trainCfg >= 0)
        return read.statements()[trainCfg].children;
    for (const int s : read.topLevel()) {
        if (read.is(s, u"TRAIN"))
            return read.statements()[s].children;
    }
    return read.topLevel();
}

int trainCfgOf(const MstsStatements& read)
{
    for (int s = 0; s < read.statements().size(); ++s) {
        if (read.is(s, u"TRAINCFG") && !isPassedOver(read, s) && !read.within(s, {u"ENGINE", u"WAGON"}))
            return s;
    }
    return -1;
}

// The name of the TrainCfg block: its values before its first statement. *quoted, when
// given, tells whether it is a quoted text (as written between its quotes).
QString trainCfgNameOf(const MstsStatements& read, int trainCfg, bool* quoted = nullptr)
{
    if (quoted)
        *quoted = false;
    const MstsStatements::Statement& s = read.statements()[trainCfg];
    const qsizetype firstChild = s.children.isEmpty() ? read.tokens().size() : read.statements()[s.children.first()].open - 1;
    QVector<qsizetype> values;
    for (const qsizetype token : s.values) {
        if (token < firstChild)
            values.append(token);
    }
    if (values.isEmpty())
        return {};
    if (read.tokens()[values.first()].kind == MstsToken::Kind::Quoted) {
        if (quoted)
            *quoted = true;
        return trimBlanks(read.tokenText(values.first())).toString();
    }
    const qsizetype from = read.tokens()[values.first()].begin;
    const qsizetype to = read.tokens()[values.last()].end;
    const QStringView span = read.text().sliced(from, to - from);
    if (!hasLineBreak(span))
        return span.toString();
    QStringList words;
    for (const qsizetype token : values)
        words << read.tokenText(token).toString();
    return words.join(u' ');
}

// The header values of a statement reading into result, and its unit blocks in file
// order (all of them, also beyond the slots); false where the loader stops, with
// result.status telling why. The last of a header statement given twice counts, as
// on the lines.
bool statementContent(const MstsStatements& read, const QLocale& locale, ReadResult& result,
                      QVector<UnitBlock>& blocks)
{
    const int trainCfg = trainCfgOf(read);
    if (trainCfg >= 0)
        result.trainCfgName = trainCfgNameOf(read, trainCfg, &result.trainCfgNameQuoted);

    // A header keyword standing without its brackets (the TrainCfg's name aside).
    const int headerHolder = trainCfg >= 0 ? trainCfg : [&read] {
        for (const int s : read.topLevel()) {
            if (read.is(s, u"TRAIN"))
                return s;
        }
        return -1;
    }();
    if (headerHolder >= 0) {
        const qsizetype name = headerHolder == trainCfg ? 1 : 0;
        if (holdsBareKeyword(read, headerHolder, {u"NAME"}, name)) {
            result.status = ReadStatus::NameError;
            return false;
        }
        if (holdsBareKeyword(read, headerHolder, {u"SERIAL", u"MAXVELOCITY", u"DURABILITY"}, name)) {
            result.status = ReadStatus::ContentError;
            return false;
        }
    }

    for (const int s : headerStatementsOf(read, trainCfg)) {
        if (read.is(s, u"NAME")) {
            const MstsStatements::Statement& name = read.statements()[s];
            result.description = nameValue(read, s);
            if (isQuotedName(read, s))
                continue;
            // A bare name is one word: a blank in it is an error in the name.
            if (name.values.size() > 1 || !name.children.isEmpty()) {
                result.status = ReadStatus::NameError;
                return false;
            }
        } else {
            takeHeaderNumber(read, s, result);
        }
    }

    if (firstBrokenReference(read) >= 0) {
        result.status = ReadStatus::ContentError;
        return false;
    }
    for (const int block : unitBlocksOf(read)) {
        UnitBlock unit;
        if (unitBlockOf(read, block, locale, unit) == BlockRead::Broken) {
            result.status = ReadStatus::ContentError;
            return false;
        }
        // A block that names no unit file gives MSTS no unit either.
        if (!unit.hasReference)
            continue;
        unit.run = trainCfg >= 0 && read.statements()[block].parent == trainCfg;
        unit.slot = blocks.size();
        blocks.append(unit);
    }
    return true;
}

// A reference statement's unit as written, also where its ")" is left out: read from its
// "(" to its own ")", or to the first statement it takes in (a keyword apart from its
// "("), which then is no part of it.
bool writtenReferenceOf(const MstsStatements& read, int statement, UnitLine& unit)
{
    const MstsStatements::Statement& reference = read.statements()[statement];
    qsizetype end = reference.close >= 0 ? read.tokens()[reference.close].begin : read.text().size();
    for (const int child : reference.children) {
        const MstsStatements::Statement& c = read.statements()[child];
        if (c.keyword < 0 || read.tokens()[c.keyword].end != read.tokens()[c.open].begin) {
            end = read.begin(child);
            break;
        }
    }
    const qsizetype from = read.tokens()[reference.open].begin;
    const QString line = asOneLine(read.text().sliced(from, end - from));
    return referenceFromLine(read, statement, line, unit);
}

int consistLevel(const MstsStatements& read, int statement);

// The statement a block's statement stands in: past block statements whose own ")" is
// left out, which take in those after them; -1 at the top.
int holderOf(const MstsStatements& read, int statement)
{
    int holder = read.statements()[statement].parent;
    while (holder >= 0 && consistLevel(read, holder) == 3)
        holder = read.statements()[holder].parent;
    return holder;
}

// What the file writes in its header and in each unit block, whatever its brackets make
// of them: a unit block runs from its Engine or Wagon keyword to the next one and takes
// the UiD, Flip and reference written in it, those it holds itself and those a ")" inside
// it left outside it; one inside another statement of the block ("Extra ( EngineData
// ( ... ) )", or a whole unit block written inside it) is none of the block's, as MSTS
// reads it. Where its reference stands in the block, a UiD or Flip a ")" left outside is
// none of the unit MSTS runs either (a wagon's "WagonData ( ... ) )" leaves its UiD and
// Flip in TrainCfg); the block keeps them as written outside it. A header value is the one MSTS
// takes, the last statement of its keyword in TrainCfg itself, where the statement reading
// takes it: one the line reading took from anywhere else (after the end, inside another
// statement) is no value of the file's. Blocks naming no unit file give no unit. Each
// block is run when MSTS takes it as a block of TrainCfg with the reference it holds.
void writtenContent(const MstsStatements& read, const QLocale& locale, ReadResult& result, QVector<UnitBlock>& blocks)
{
    const int trainCfg = trainCfgOf(read);
    const QVector<bool> blockInBlock = unitBlocksInsideBlocks(read);
    UnitBlock unit;
    int block = -1;
    bool blockRun = false;
    // The UiD and Flip the block holds itself, and whether its last reference stands in it.
    std::optional<float> ownUid;
    QString ownUidText;
    bool ownFlip = false;
    bool referenceInside = false;
    const auto endBlock = [&] {
        if (block >= 0 && unit.hasReference) {
            if (referenceInside) {
                // Written in the block but outside its brackets, as MSTS reads them.
                if (!ownUid)
                    unit.uidOutside = unit.uid;
                unit.flipOutside = unit.flipped && !ownFlip;
                unit.uid = ownUid;
                unit.uidText = ownUidText;
                unit.flipped = ownFlip;
            }
            unit.slot = blocks.size();
            blocks.append(unit);
        }
        unit = UnitBlock();
        ownUid.reset();
        ownUidText.clear();
        ownFlip = false;
        referenceInside = false;
    };
    for (int s = 0; s < read.statements().size(); ++s) {
        if (isPassedOver(read, s))
            continue;
        const MstsStatements::Statement& statement = read.statements()[s];
        if (isUnitBlock(read, s) && !blockInBlock[s]) {
            endBlock();
            block = s;
            blockRun = trainCfg >= 0 && statement.parent == trainCfg;
            unit.run = blockRun;
            continue;
        }
        const bool blockStatement = isReference(read, s) || read.is(s, u"UID") || read.is(s, u"FLIP");
        if (!blockStatement || block < 0)
            continue;
        const int holder = holderOf(read, s);
        if (holder != block && holder >= 0 && (consistLevel(read, holder) < 0 || blockInBlock[holder]))
            continue; // inside another statement
        if (isReference(read, s)) {
            UnitLine reference;
            if (writtenReferenceOf(read, s, reference)) {
                if (unit.hasReference)
                    unit.replaced.append(unit.reference);
                unit.reference = reference;
                unit.hasReference = true;
                referenceInside = holder == block;
                // Left outside its block, it is no unit MSTS runs.
                unit.run = blockRun && referenceInside;
            }
        } else if (read.is(s, u"UID")) {
            if (statement.values.isEmpty())
                continue;
            const MstsToken& first = read.tokens()[statement.values.first()];
            const QString text = read.text().sliced(first.begin, first.end - first.begin).toString();
            bool broken = false;
            if (const auto value = uidValue(QStringLiteral("( ") + text + u' ', locale, broken)) {
                unit.uid = *value;
                unit.uidText = text;
                if (holder == block) {
                    ownUid = *value;
                    ownUidText = text;
                }
            }
        } else {
            unit.flipped = true;
            ownFlip = ownFlip || holder == block;
        }
    }
    endBlock();
    for (const int s : headerStatementsOf(read, trainCfg)) {
        if (read.is(s, u"NAME"))
            result.description = nameValue(read, s);
        else
            takeHeaderNumber(read, s, result);
    }
}

// placed receives the unit blocks the reading places, in file order.
ReadResult readStatements(const MstsStatements& read, const UnitTable& engines, const UnitTable& wagons,
                          const QLocale& locale, const QString& trainsetPath, QVector<UnitBlock>& placed)
{
    ReadResult result;
    QVector<UnitBlock>& blocks = placed;
    if (!statementContent(read, locale, result, blocks))
        return result;
    UnitRecord spare; // blocks beyond the last slot still count
    for (const UnitBlock& unit : blocks) {
        const qint64 counter = unit.slot;
        UnitRecord* target = &spare;
        if (counter < kSlotCount) {
            result.units.resize(counter + 1);
            target = &result.units[counter];
        } else {
            spare = UnitRecord();
        }
        placeUnit(*target, unit.reference, engines, wagons, trainsetPath, result);
        if (unit.uid)
            target->uid = *unit.uid;
        closeUnit(*target, unit.flipped, counter);
        ++result.unitBlocks;
    }
    return result;
}

// How deep a consist statement stands as written: the Train block, its TrainCfg, the
// header statements and unit blocks in it, the statements of a unit block; -1 for any
// other keyword.
int consistLevel(const MstsStatements& read, int statement)
{
    static const struct {
        const char16_t* keyword;
        int level;
    } levels[] = {{u"TRAIN", 0},       {u"TRAINCFG", 1},   {u"ENGINE", 2},       {u"WAGON", 2},
                  {u"NAME", 2},        {u"SERIAL", 2},     {u"MAXVELOCITY", 2},  {u"NEXTWAGONUID", 2},
                  {u"DURABILITY", 2},  {u"UID", 3},        {u"FLIP", 3},         {u"ENGINEDATA", 3},
                  {u"WAGONDATA", 3}};
    for (const auto& entry : levels) {
        if (read.is(statement, QStringView(entry.keyword)))
            return entry.level;
    }
    return -1;
}

QString unitNameOf(const UnitRecord& unit)
{
    return unit.fileName.isEmpty() ? unit.displayName : unit.fileName.chopped(qMin<qsizetype>(4, unit.fileName.size()));
}

// Whether nothing but blanks and tabs stands beside the token on its line.
bool aloneOnItsLine(const MstsStatements& read, qsizetype token)
{
    const QStringView text = read.text();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    for (qsizetype i = read.tokens()[token].begin - 1; i >= 0 && text[i] != u'\n' && text[i] != u'\r'; --i) {
        if (!blank(text[i]))
            return false;
    }
    for (qsizetype i = read.tokens()[token].end; i < text.size() && text[i] != u'\n' && text[i] != u'\r'; ++i) {
        if (!blank(text[i]))
            return false;
    }
    return true;
}

// Of the ")"s that close blocks one after the other up to close (the ")" that ended a
// block before statements written in it), the one too many: a block's ")" written alone
// on its line is taken as that block's own, so a ")" just before it that shares its line
// with other text is the stray one ("Comment ( x ) )" above the block's ")" line).
qsizetype strayOfEarlyClose(const MstsStatements& read, qsizetype close)
{
    if (!aloneOnItsLine(read, close))
        return close;
    // Which statement each ")" before close closed, as far back as the ")"s run.
    QHash<qsizetype, int> closedBy;
    qsizetype first = close;
    while (first > 0 && read.tokens()[first - 1].kind == MstsToken::Kind::Close)
        --first;
    if (first == close)
        return close;
    for (int s = int(read.statements().size()) - 1; s >= 0; --s) {
        const qsizetype own = read.statements()[s].close;
        if (own >= first && own < close)
            closedBy.insert(own, s);
        if (read.statements()[s].open < first && closedBy.size() == close - first)
            break;
    }
    for (qsizetype t = close - 1; t >= first; --t) {
        const auto closed = closedBy.constFind(t);
        // Blocks only: a Comment's or a reference's own ")" is where it belongs.
        if (closed == closedBy.constEnd() || consistLevel(read, *closed) < 0 || consistLevel(read, *closed) > 2)
            continue;
        if (!aloneOnItsLine(read, t))
            return t;
    }
    return close;
}

// Where the brackets go wrong as the consist is written, where a statement stands out of
// its place: a block closed before statements written in it (they then stand too high)
// by the ")" that closed the block they belong in, unless a ")" that closes nothing at all
// stands before them; or a block whose own ")" is left out, which takes in statements
// written after it. at: the ")" or the block's first character; -1 when every statement
// stands in its place.
struct MisplacedBracket {
    bool strayClose = false;
    qsizetype at = -1;
};
MisplacedBracket misplacedBracket(const MstsStatements& read)
{
    const auto& statements = read.statements();
    // A unit block written as a statement of another one stands where it is written.
    const QVector<bool> blockInBlock = unitBlocksInsideBlocks(read);
    int lastOfLevel[4] = {-1, -1, -1, -1};
    for (int s = 0; s < statements.size(); ++s) {
        if (isPassedOver(read, s) || blockInBlock[s])
            continue;
        const int level = consistLevel(read, s);
        if (level < 0)
            continue;
        const int parent = statements[s].parent;
        const int parentLevel = parent < 0 ? -1 : consistLevel(read, parent);
        if (parent >= 0 && parentLevel >= level)
            return {false, read.begin(parent)};
        if ((parent < 0 || parentLevel >= 0) && level > parentLevel + 1) {
            if (read.problem() == MstsStatements::Problem::StrayClose && read.problemAt() < read.begin(s))
                return {true, read.problemAt()};
            const int owner = lastOfLevel[level - 1];
            if (owner >= 0 && statements[owner].close >= 0)
                return {true, read.tokens()[strayOfEarlyClose(read, statements[owner].close)].begin};
        }
        lastOfLevel[level] = s;
    }
    return {};
}

// The brackets that keep the file from being whole statements, one line.
QStringList bracketNotes(const MstsStatements& read)
{
    using namespace ConsistTexts;
    QStringList notes;
    const int line = read.problemAt() < 0 ? 0 : read.lineOf(read.problemAt());
    switch (read.problem()) {
    case MstsStatements::Problem::None:
        break;
    case MstsStatements::Problem::StrayClose:
    case MstsStatements::Problem::Unclosed:
        if (const MisplacedBracket misplaced = misplacedBracket(read); misplaced.at >= 0)
            notes << (misplaced.strayClose ? kStrayCloseAt : kUnclosedAt).arg(read.lineOf(misplaced.at));
        else
            notes << (read.problem() == MstsStatements::Problem::StrayClose ? kStrayCloseAt : kUnclosedAt).arg(line);
        break;
    case MstsStatements::Problem::UnclosedQuote:
        notes << kUnclosedQuoteAt.arg(line);
        break;
    case MstsStatements::Problem::TooManyTokens:
    case MstsStatements::Problem::TooDeep:
        notes << kUnreadFrom.arg(line);
        break;
    }
    return notes;
}

QStringList notPlacedIn(const MstsStatements& read, const ReadResult& result)
{
    using namespace ConsistTexts;
    QStringList notes = bracketNotes(read);

    // The loaded units, each matched at most once: first by name and folder, then by
    // name alone (a unit found through its file name alone keeps its own folder).
    QVector<std::pair<QString, QString>> loaded;
    int flipsLoaded = 0;
    for (const UnitRecord& unit : result.units) {
        if (unit.displayName.isEmpty())
            continue;
        loaded.append({unitNameOf(unit).toUpper(), unit.folderName.toUpper()});
        flipsLoaded += unit.flipped != 0;
    }
    QVector<UnitLine> named;
    QSet<int> flippedBlocks;
    // Each block's children are looked through once, however many Flips it holds.
    QHash<int, bool> namesAUnit;
    for (int s = 0; s < read.statements().size(); ++s) {
        if (isPassedOver(read, s))
            continue;
        if (read.is(s, u"FLIP")) {
            for (int p = read.statements()[s].parent; p >= 0; p = read.statements()[p].parent) {
                if (isUnitBlock(read, p)) {
                    auto known = namesAUnit.constFind(p);
                    if (known == namesAUnit.constEnd())
                        known = namesAUnit.insert(p, read.child(p, u"ENGINEDATA") >= 0 || read.child(p, u"WAGONDATA") >= 0);
                    // A block naming no unit file gives MSTS no unit to turn either.
                    if (*known)
                        flippedBlocks.insert(p);
                    break;
                }
            }
            continue;
        }
        UnitLine unit;
        if (isReference(read, s) && referenceOf(read, s, unit))
            named.append(unit);
    }
    // The loaded units not matched yet, by name and folder and by name alone.
    QHash<QString, QVector<qsizetype>> byNameAndFolder;
    QHash<QString, QVector<qsizetype>> byName;
    for (qsizetype j = loaded.size() - 1; j >= 0; --j) {
        byNameAndFolder[loaded[j].first + u'|' + loaded[j].second].append(j);
        byName[loaded[j].first].append(j);
    }
    QVector<bool> used(loaded.size(), false);
    QVector<bool> matched(named.size(), false);
    const auto take = [&used](QVector<qsizetype>* candidates) {
        while (candidates && !candidates->isEmpty()) {
            const qsizetype j = candidates->takeLast();
            if (!used[j]) {
                used[j] = true;
                return true;
            }
        }
        return false;
    };
    for (const bool byFolder : {true, false}) {
        for (qsizetype i = 0; i < named.size(); ++i) {
            if (matched[i])
                continue;
            const QString name = named[i].name.toUpper();
            const auto candidates = byFolder ? byNameAndFolder.find(name + u'|' + named[i].folder.toUpper())
                                             : byName.find(name);
            const auto end = byFolder ? byNameAndFolder.end() : byName.end();
            matched[i] = take(candidates == end ? nullptr : &*candidates);
        }
    }
    QStringList missing;
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (!matched[i])
            missing << (named[i].folder.isEmpty() ? named[i].name : named[i].name + u' ' + named[i].folder);
    }
    constexpr int kNamed = 10; // a message box stays on the screen
    for (qsizetype i = 0; i < missing.size() && i < kNamed; ++i)
        notes << kUnitNotLoaded.arg(missing[i]);
    if (missing.size() > kNamed)
        notes << kMoreUnitsNotLoaded.arg(missing.size() - kNamed);
    if (flippedBlocks.size() > flipsLoaded)
        notes << kFlipsNotLoaded.arg(flippedBlocks.size() - flipsLoaded);
    return notes;
}

QString referenceText(const UnitLine& unit)
{
    return unit.folder.isEmpty() ? unit.name : unit.name + u' ' + unit.folder;
}

// The units loaded from blocks MSTS does not run, by their places in the consist (three
// or more in a row as "7 to 63"); a save writes them into the train.
QStringList notRunNotes(const QVector<UnitBlock>& loaded)
{
    using namespace ConsistTexts;
    QVector<const UnitBlock*> notRun;
    for (const UnitBlock& unit : loaded) {
        if (unit.slot >= kSlotCount)
            break; // nothing of it is placed
        if (!unit.run)
            notRun.append(&unit);
    }
    if (notRun.isEmpty())
        return {};
    if (notRun.size() == 1)
        return {kUnitNotRun.arg(QString::number(notRun.first()->slot + 1), referenceText(notRun.first()->reference))};
    constexpr int kRuns = 10; // a message box stays on the screen
    QStringList runs;
    for (qsizetype i = 0; i < notRun.size();) {
        qsizetype last = i;
        while (last + 1 < notRun.size() && notRun[last + 1]->slot == notRun[last]->slot + 1)
            ++last;
        if (runs.size() == kRuns) {
            runs << QStringLiteral("...");
            break;
        }
        const QString first = QString::number(notRun[i]->slot + 1);
        if (last - i >= 2) {
            runs << kPlacesFromTo.arg(first, QString::number(notRun[last]->slot + 1));
            i = last + 1;
        } else {
            runs << first;
            ++i;
        }
    }
    return {kUnitsNotRun.arg(runs.join(QStringLiteral(", ")))};
}

// The UiD as a save writes it in the unit's block.
QString savedUid(const UnitBlock& unit, const QLocale& locale)
{
    const float uid = unit.uid.value_or(0.0f);
    return unit.reference.engine ? engineUidText(uid, locale) : QString::number(wholeNumberUid(uid, locale));
}

// The number a UiD's text stands for, read as the loader reads it but whole: the
// loader keeps seven digits.
std::optional<double> uidNumber(const QString& text, const QLocale& locale)
{
    bool ok = false;
    double value = locale.toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The note on a unit whose UiD a save writes otherwise than its own block in the file
// gives it (another UiD the line reading took; or one a float cannot hold, so that
// "16777217" would be saved as 1.677722E+07); empty when the save writes the file's.
QString uidNote(const UnitBlock& loaded, const UnitBlock& own, const QLocale& locale)
{
    using namespace ConsistTexts;
    const QString number = QString::number(loaded.slot + 1);
    const QString name = referenceText(loaded.reference);
    const QString uid = savedUid(loaded, locale);
    if (!own.uid) {
        if (uid == savedUid(own, locale))
            return {};
        return (own.uidOutside ? kUidOutsideBlock : kUidNotInFile).arg(number, name, uid);
    }
    if (uidNumber(uid, locale) == uidNumber(own.uidText, locale))
        return {};
    return kUidOtherwise.arg(number, name, uid, own.uidText);
}

// The units loaded from a file read as its statements whose UiD a save writes otherwise
// than the file gives it.
QStringList uidNotes(const QVector<UnitBlock>& placed, const QLocale& locale)
{
    using namespace ConsistTexts;
    QStringList notes;
    qsizetype otherwise = 0;
    constexpr int kNamed = 10; // a message box stays on the screen
    for (const UnitBlock& unit : placed) {
        if (unit.slot >= kSlotCount)
            break; // nothing of it is placed
        const QString note = uidNote(unit, unit, locale);
        if (!note.isEmpty() && ++otherwise <= kNamed)
            notes << note;
    }
    if (otherwise > kNamed)
        notes << kMoreUnitsOtherwise.arg(otherwise - kNamed);
    return notes;
}

// What a reading of the lines loaded otherwise than the file's statements give: the
// header values, the units of the one not in the other (each unit of a name and folder
// matched in turn), and of the units in both their UiDs as a save writes them, their
// Flips and their order.
QStringList differencesFrom(const QVector<UnitBlock>& file, const ReadResult& fileValues,
                            const QVector<UnitBlock>& loaded, const ReadResult& loadedValues, const QLocale& locale)
{
    using namespace ConsistTexts;
    QStringList notes;
    const struct {
        const char* keyword;
        const std::optional<QString>& inFile;
        const std::optional<QString>& asLoaded;
        bool quoted;
    } values[] = {{"Name", fileValues.description, loadedValues.description, true},
                  {"Serial", fileValues.serial, loadedValues.serial, false},
                  {"MaxVelocity", fileValues.maxVelocity, loadedValues.maxVelocity, false},
                  {"Durability", fileValues.durability, loadedValues.durability, false}};
    for (const auto& value : values) {
        if (value.inFile == value.asLoaded)
            continue;
        const auto shown = [&value](const QString& text) { return value.quoted ? u'"' + text + u'"' : text; };
        const QString keyword = QString::fromLatin1(value.keyword);
        if (!value.asLoaded)
            notes << kHeaderNotLoaded.arg(keyword, shown(*value.inFile));
        else if (!value.inFile)
            notes << kHeaderNotInFile.arg(keyword, shown(*value.asLoaded));
        else
            notes << kHeaderOtherwise.arg(keyword, shown(*value.asLoaded), shown(*value.inFile));
    }

    // A loaded unit is the file's unit of its name, folder and UiD, else the next one of
    // its name and folder left over: one unit lost from a row of like units is named
    // alone, not the rest of the row by their UiDs. A block that gives no UiD is matched
    // by its place alone: a unit whose UiD the lines did not find (0) is not its.
    const auto keyOf = [](const UnitLine& unit) {
        return (unit.engine ? QStringLiteral("E|") : QStringLiteral("W|")) + unit.name.toUpper() + u'|' + unit.folder.toUpper();
    };
    QVector<qsizetype> pairOf(loaded.size(), -1);
    QVector<bool> fileLoaded(file.size(), false);
    for (const bool byUid : {true, false}) {
        const auto fullKey = [&](const UnitBlock& unit) {
            return byUid ? keyOf(unit.reference) + u'|' + savedUid(unit, locale) : keyOf(unit.reference);
        };
        QHash<QString, QVector<qsizetype>> inFile; // each key's blocks left over, the first last
        for (qsizetype j = file.size() - 1; j >= 0; --j) {
            if (fileLoaded[j])
                continue;
            if (!byUid || file[j].uid) {
                inFile[fullKey(file[j])].append(j);
            } else if (file[j].uidOutside) {
                // The UiD the lines took where the file writes it, after the block's early ")".
                UnitBlock written = file[j];
                written.uid = written.uidOutside;
                inFile[fullKey(written)].append(j);
            }
        }
        for (qsizetype i = 0; i < loaded.size(); ++i) {
            if (pairOf[i] >= 0)
                continue;
            const auto candidates = inFile.find(fullKey(loaded[i]));
            if (candidates != inFile.end() && !candidates->isEmpty()) {
                pairOf[i] = candidates->takeLast();
                fileLoaded[pairOf[i]] = true;
            }
        }
    }

    constexpr int kNamed = 10; // a message box stays on the screen
    qsizetype missing = 0;
    for (qsizetype j = 0; j < file.size(); ++j) {
        for (const UnitLine& reference : file[j].replaced) {
            if (++missing <= kNamed)
                notes << kUnitNotLoaded.arg(referenceText(reference));
        }
        if (fileLoaded[j])
            continue;
        if (++missing <= kNamed)
            notes << kUnitNotLoaded.arg(referenceText(file[j].reference));
    }
    if (missing > kNamed)
        notes << kMoreUnitsNotLoaded.arg(missing - kNamed);

    qsizetype otherwise = 0;
    const auto note = [&notes, &otherwise](const QString& line) {
        if (++otherwise <= kNamed)
            notes << line;
    };
    bool inOrder = true;
    qsizetype lastPaired = -1;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        const UnitBlock& unit = loaded[i];
        if (unit.slot >= kSlotCount)
            break; // nothing of it is placed
        const QString number = QString::number(unit.slot + 1);
        const QString name = referenceText(unit.reference);
        if (pairOf[i] < 0) {
            note(kUnitNotInFile.arg(name));
            continue;
        }
        inOrder = inOrder && pairOf[i] > lastPaired;
        lastPaired = pairOf[i];
        const UnitBlock& own = file[pairOf[i]];
        if (const QString uidDifference = uidNote(unit, own, locale); !uidDifference.isEmpty())
            note(uidDifference);
        if (unit.flipped != own.flipped)
            note((own.flipped ? kFlipNotLoaded : own.flipOutside ? kFlipOutsideBlock : kFlipNotInFile).arg(number, name));
    }
    if (otherwise > kNamed)
        notes << kMoreUnitsOtherwise.arg(otherwise - kNamed);
    if (!inOrder)
        notes << kUnitsInOtherOrder;

    // Whether MSTS runs a loaded unit is its block's in the file.
    QVector<UnitBlock> placed = loaded;
    for (qsizetype i = 0; i < placed.size(); ++i)
        placed[i].run = pairOf[i] < 0 || file[pairOf[i]].run;
    return notes + notRunNotes(placed);
}

// Whether a file whose brackets do not balance is still read as its statements: the
// only faults are ")"s after the end (nothing opens after the first of them) or the
// last ")"s missing (only the Train and TrainCfg blocks left open, closed at the end of
// the file); every statement stands one level inside the block it is written in (a
// missing ")" before the end makes a statement take in those after it, a ")" inside a
// block leaves the block's statements outside it), and inside the TrainCfg block as
// written, none after it (a ")" inside a block closes the TrainCfg block early).
bool readableAsStatements(const MstsStatements& read)
{
    const auto& tokens = read.tokens();
    const auto& statements = read.statements();
    switch (read.problem()) {
    case MstsStatements::Problem::None:
        return true;
    case MstsStatements::Problem::StrayClose:
        for (qsizetype t = tokens.size() - 1; t >= 0 && tokens[t].begin > read.problemAt(); --t) {
            if (tokens[t].kind == MstsToken::Kind::Open)
                return false;
        }
        break;
    case MstsStatements::Problem::Unclosed:
        for (int s = 0; s < statements.size(); ++s) {
            if (statements[s].close < 0 && !read.is(s, u"TRAIN") && !read.is(s, u"TRAINCFG"))
                return false;
        }
        break;
    default:
        return false;
    }
    for (int s = 0; s < statements.size(); ++s) {
        const int parent = statements[s].parent;
        if (parent < 0 || isPassedOver(read, s))
            continue;
        const int level = consistLevel(read, s);
        const int parentLevel = consistLevel(read, parent);
        if (level >= 0 && parentLevel >= 0 && level != parentLevel + 1)
            return false;
    }
    const int trainCfg = trainCfgOf(read);
    if (trainCfg < 0) {
        // Without a TrainCfg block the unit blocks stand side by side, in one block.
        const QVector<int> blocks = unitBlocksOf(read);
        for (const int block : blocks) {
            if (statements[block].parent != statements[blocks.first()].parent)
                return false;
        }
        return true;
    }
    // Statements stand in text order: those after the TrainCfg block are the last ones.
    const qsizetype end = read.end(trainCfg);
    for (int s = int(statements.size()) - 1; s >= 0 && read.begin(s) >= end; --s) {
        if (!isPassedOver(read, s))
            return false;
    }
    return true;
}

// Stands in the text the statements are read from for a backslash before a double quote
// that the line reading took as the end of a value: read so, the quote ends it there too.
constexpr QChar kBackslashStandIn(0xE000);

// The text with a stand-in for the backslash before the quote that closes the quoted
// value of each of the lines given (1-based, 0: none), where that backslash would take
// the quote: the statements then read on from there as the line reading did.
QString withQuotesClosed(const QString& text, const QVector<int>& lines)
{
    QString closed = text;
    const QVector<TextLine> all = textLines(text);
    for (const int line : lines) {
        if (line < 1 || line > all.size())
            continue;
        const TextLine& at = all[line - 1];
        const QStringView content = QStringView(text).sliced(at.begin, at.end - at.begin);
        const qsizetype open = content.indexOf(u'"');
        bool afterBackslash = false;
        const qsizetype close = open < 0 ? -1 : closingQuote(content, open, &afterBackslash);
        if (afterBackslash && close > 0 && content[close - 1] == u'\\')
            closed[at.begin + close - 1] = kBackslashStandIn;
    }
    return closed;
}

// The bytes of a consist, at most the cap of a user's MSTS file; nullopt beyond it.
std::optional<QByteArray> consistBytes(QIODevice& device)
{
    // In pieces: a read of the whole cap at once would set aside that much for every file.
    QByteArray bytes;
    char piece[64 * 1024];
    for (;;) {
        const qint64 got = device.read(piece, sizeof piece);
        if (got <= 0)
            return bytes;
        if (bytes.size() + got > kMstsFileCap)
            return std::nullopt;
        bytes.append(piece, got);
    }
}

} // namespace

ReadResult read(QIODevice& device, const UnitTable& engines, const UnitTable& wagons,
                const QLocale& locale, bool unicodeFirstLineTest, const QString& trainsetPath)
{
    ReadResult result;
    std::optional<QByteArray> bytes = consistBytes(device);
    if (!bytes) {
        result.status = ReadStatus::ContentError;
        return result;
    }
    if (unicodeFirstLineTest && !unicodeFirstLineTestBytes(*bytes)) {
        result.status = ReadStatus::NotUnicode;
        return result;
    }
    const QString text = mstsStatementText(*bytes);
    if (holdsOverlongLine(text)) {
        result.status = ReadStatus::ContentError;
        return result;
    }
    // MSTS reads statements, whatever lines they stand on; a file whose brackets do not
    // balance (but for a ")" after the end or a last ")" missing) is read line by line as
    // the editor always read it, and the user is told all that a save would write
    // otherwise than the statements give.
    const MstsStatements statements = MstsStatements::read(text);
    if (readableAsStatements(statements)) {
        QVector<UnitBlock> placed;
        result = readStatements(statements, engines, wagons, locale, trainsetPath, placed);
        if (result.status == ReadStatus::Ok)
            result.notPlaced = notPlacedIn(statements, result) + notRunNotes(placed) + uidNotes(placed, locale);
        return result;
    }
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReading loaded;
    result = readByLines(buffer, engines, wagons, locale, unicodeFirstLineTest, trainsetPath, loaded);
    if (result.status != ReadStatus::Ok)
        return result;
    result.descriptionClosedAfterBackslash = loaded.nameQuoteLine > 0;
    // Compared with what the file writes in its header and each unit block, whatever its
    // brackets make of that, so each value a save writes otherwise is named; a quote the
    // lines took as the end of a value is taken so here too, and named.
    const QVector<int> quoteLines = {loaded.trainCfgQuoteLine, loaded.nameQuoteLine};
    const bool quoteClosed = loaded.trainCfgQuoteLine > 0 || loaded.nameQuoteLine > 0;
    const QString closed = quoteClosed ? withQuotesClosed(text, quoteLines) : QString();
    std::optional<MstsStatements> reread;
    if (quoteClosed)
        reread = MstsStatements::read(closed);
    const MstsStatements& structure = quoteClosed ? *reread : statements;
    ReadResult written;
    QVector<UnitBlock> file;
    writtenContent(structure, locale, written, file);
    if (written.description)
        written.description->replace(kBackslashStandIn, u'\\');
    if (loaded.nameQuoteLine > 0)
        written.description = result.description;
    // The name of the TrainCfg MSTS takes, which the light edition's save writes: a
    // TrainCfg past the header lines, or a Comment above it that mentions TrainCfg, must
    // not put another one into the file.
    if (const int trainCfg = trainCfgOf(structure); trainCfg >= 0 && loaded.trainCfgQuoteLine == 0) {
        // Not a quoted text that runs on over lines (its closing quote left out).
        bool quoted = false;
        const QString name = trainCfgNameOf(structure, trainCfg, &quoted);
        if (!hasLineBreak(name)) {
            result.trainCfgName = name;
            result.trainCfgNameQuoted = quoted;
        }
    }
    QStringList notes;
    for (const int line : std::set<int>(quoteLines.begin(), quoteLines.end())) {
        if (line > 0)
            notes << ConsistTexts::kQuoteAfterBackslash.arg(line);
    }
    result.notPlaced = notes + bracketNotes(structure) + differencesFrom(file, written, loaded.blocks, result, locale);
    return result;
}

namespace {

// The references of the unit blocks a consist holds. As placed: the blocks the loader
// places, up to a block (or, read by lines, a line) it stops on; otherwise every block's
// own, read to the end of the file.
enum class References { AsPlaced, Every };

QVector<UnitLine> referencesIn(QIODevice& device, bool unicodeFirstLineTest, References which)
{
    std::optional<QByteArray> bytes = consistBytes(device);
    if (!bytes || (unicodeFirstLineTest && !unicodeFirstLineTestBytes(*bytes)))
        return {};
    const bool asPlaced = which == References::AsPlaced;
    const QString text = mstsStatementText(*bytes);
    const MstsStatements statements = MstsStatements::read(text);
    QVector<UnitLine> units;
    if (!readableAsStatements(statements) || holdsOverlongLine(text)) {
        QBuffer buffer(&*bytes);
        buffer.open(QIODevice::ReadOnly);
        const UnitTable none{0};
        LineReading found;
        readByLines(buffer, none, none, QLocale::c(), unicodeFirstLineTest, QString(), found,
                    asPlaced ? HeaderErrors::PassOver : HeaderErrors::ReadOn);
        for (const UnitBlock& block : found.blocks)
            units.append(block.reference);
        return units;
    }
    const QLocale c = QLocale::c();
    const int broken = asPlaced ? firstBrokenReference(statements) : -1;
    for (const int block : unitBlocksOf(statements)) {
        if (broken >= 0 && statements.begin(block) >= statements.begin(broken))
            return units;
        UnitBlock unit;
        const bool read = unitBlockOf(statements, block, c, unit) == BlockRead::Ok;
        if (!read && asPlaced)
            return units;
        if (read && unit.hasReference)
            units.append(unit.reference);
    }
    return units;
}

} // namespace

QVector<UnitLine> unitLines(QIODevice& device, bool unicodeFirstLineTest)
{
    return referencesIn(device, unicodeFirstLineTest, References::AsPlaced);
}

bool readsAsStatements(const MstsStatements& read)
{
    return readableAsStatements(read);
}

QVector<int> unitBlocks(const MstsStatements& read)
{
    return unitBlocksOf(read);
}

MstsLineReader::Options lineRule()
{
    return consistLineRule();
}

QVector<UnitLine> everyUnitLine(QIODevice& device, bool unicodeFirstLineTest)
{
    return referencesIn(device, unicodeFirstLineTest, References::Every);
}

QVector<int> linesInOtherStatements(QByteArrayView bytes, bool unicodeFirstLineTest)
{
    QByteArray copy = bytes.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const UnitTable none{0};
    LineReading found;
    readByLines(buffer, none, none, QLocale::c(), unicodeFirstLineTest, QString(), found, HeaderErrors::ReadOn);
    return found.otherStatementLines;
}

} // namespace ConsistFile
