#include "consist/ConsistFile.h"

#include "common/AnsiText.h"
#include "common/MstsLineReader.h"
#include "common/MstsText.h"
#include "common/Numbers.h"

#include <QIODevice>
#include <cmath>

namespace ConsistFile {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kDefaultSerial = QStringLiteral("1");
const QString kDefaultMaxVelocity = QStringLiteral("40.00000 1.00000");
const QString kDefaultDurability = QStringLiteral("1.00000");

QString quotedIfBlank(const QString& name)
{
    return name.contains(u' ') ? u'"' + name + u'"' : name;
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
    lines << QStringLiteral("\tTrainCfg ( ") + quotedIfBlank(header.trainCfgName);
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

// How many brackets the line opens less those it closes, those in double quotes not
// counted.
int bracketBalance(QStringView line)
{
    int balance = 0;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++balance;
        else if (!quoted && c == u')')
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

// The value between the first double quote and the next one.
std::optional<QString> quotedValue(const QString& line)
{
    const qsizetype open = line.indexOf(u'"');
    const qsizetype close = line.indexOf(u'"', open + 1);
    if (close < 0)
        return std::nullopt;
    return trimBlanks(QStringView(line).mid(open + 1, close - open - 1)).toString();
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

std::optional<float> uidValue(const QString& line, const QLocale& locale, bool& broken)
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

QVector<UnitLine> unitLines(QIODevice& device, bool unicodeFirstLineTest)
{
    QVector<UnitLine> units;
    MstsLineReader reader(MstsLineReader::consistRule());
    reader.attach(device);
    if (unicodeFirstLineTest && !reader.firstLinePasses())
        return units;
    QString line;
    for (int lineNumber = unicodeFirstLineTest ? 2 : 1; lineNumber <= 10; ++lineNumber) {
        if (reader.next(line) != MstsLineReader::Next::Line)
            return units;
        if (holdsHeaderStatement(line, u"Durability ("))
            break;
    }
    for (;;) {
        if (reader.next(line) != MstsLineReader::Next::Line)
            return units;
        UnitLine unit;
        const UnitLineKind kind = unitLineOf(line, unit);
        if (kind == UnitLineKind::Broken)
            return units;
        if (kind == UnitLineKind::Unit)
            units.append(unit);
    }
}

bool isUnitOnDiskOnly(const UnitRecord& unit)
{
    return unit.unitType.isEmpty() && !unit.fileName.isEmpty() && !unit.folderName.isEmpty();
}

ReadResult read(QIODevice& device, const UnitTable& engines, const UnitTable& wagons,
                const QLocale& locale, bool unicodeFirstLineTest, const QString& trainsetPath)
{
    ReadResult result;
    // A line ends at CR, an LF right after it is skipped, NULs are dropped and a lone
    // LF stays part of its line (MSTS's own reading). Files that begin with FF FE are
    // read as UTF-16LE, so names outside Latin-1 survive; an overlong line ends the
    // reading instead of growing without bound.
    MstsLineReader reader(MstsLineReader::consistRule());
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
    for (int lineNumber = unicodeFirstLineTest ? 2 : 1; lineNumber <= 10; ++lineNumber) {
        if (!atEnd) {
            const MstsLineReader::Next got = reader.next(line);
            if (got == MstsLineReader::Next::TooLong) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            if (got == MstsLineReader::Next::End)
                atEnd = true;
        }
        if (atEnd) {
            // Asking for a header line past the end tests the last line once more.
            valueError = true;
            line = previous;
        }
        previous = line;

        if (line.contains(QStringLiteral("TrainCfg"))) {
            std::optional<QString> value;
            if (line.contains(u'"'))
                value = quotedValue(line);
            else
                value = trimBlanks(QStringView(line).mid(line.indexOf(u'(') + 1)).toString();
            if (value)
                result.trainCfgName = *value;
            else
                valueError = true;
        }
        if (line.contains(QStringLiteral("Name"))) {
            if (line.contains(u'"')) {
                if (const auto value = quotedValue(line))
                    result.description = *value;
                else
                    valueError = true;
            } else {
                const qsizetype open = line.indexOf(u'('); // -1: from the line's start
                const qsizetype close = line.indexOf(u')', open + 1);
                if (close < 0) {
                    valueError = true;
                } else {
                    const QString value =
                        trimBlanks(QStringView(line).mid(open + 1, close - open - 1)).toString();
                    result.description = value;
                    if (value.contains(u' ')) {
                        result.status = ReadStatus::NameError;
                        return result;
                    }
                }
            }
            if (valueError) {
                result.status = ReadStatus::NameError;
                return result;
            }
        }
        // MSTS takes tabs as blanks: a blank of these keywords stands for any run of both,
        // and the indentation before them may be any.
        if (holdsHeaderStatement(line, u"MaxVelocity (")) {
            const auto value = bracketValue(line);
            if (!value) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            result.maxVelocity = *value;
        }
        if (holdsHeaderStatement(line, u"Durability (")) {
            const auto value = bracketValue(line);
            if (!value) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            result.durability = *value;
            break;
        }
        if (holdsHeaderStatement(line, u"Serial (")) {
            const auto value = bracketValue(line);
            if (!value) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            result.serial = *value;
        }
    }

    // Unit blocks: every line of a block writes into the slot of the counter, which
    // moves on only at the block's closing line: a ")" line, however it is indented,
    // that closes the block's own bracket, or the ")" line as this program writes it
    // inside any open block. blockDepth counts the brackets open in the unit part, so
    // the ")" lines of a statement spread over lines inside a block, and those of the
    // TrainCfg and Train blocks after the last unit, end no block.
    qint64 counter = 0;
    int blockDepth = 0;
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
    const auto inBlock = [&blockDepth] { blockDepth = qMax(blockDepth, 1); };

    for (;;) {
        const MstsLineReader::Next got = reader.next(line);
        if (got == MstsLineReader::Next::End)
            break;
        if (got == MstsLineReader::Next::TooLong) {
            result.status = ReadStatus::ContentError;
            return result;
        }
        UnitLine reference;
        const UnitLineKind kind = unitLineOf(line, reference);
        if (kind == UnitLineKind::Broken) {
            result.status = ReadStatus::ContentError;
            return result;
        }
        if (kind == UnitLineKind::Unit) {
            inBlock();
            const bool engineLine = reference.engine;
            const QString fileName = reference.name + (engineLine ? QStringLiteral(".eng")
                                                                   : QStringLiteral(".wag"));
            const UnitTable& table = engineLine ? engines : wagons;
            // The unit of the folder the line names: file names recur across folders.
            const QString& folder = reference.folder;
            const ReferencedUnit found = table.findReferencedUnit(trainsetPath, fileName, folder);
            UnitRecord& target = slot();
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
                    // Another folder's unit of that name must not take its place: the
                    // slot keeps the unit the line names, and a save writes it back.
                    target.fileName = fileName;
                    target.folderName = folder;
                    target.folderPath = found.folderPath;
                }
            }
            continue;
        }
        if (holdsUnitStatement(line, u"UiD")) {
            inBlock();
            bool broken = false;
            const auto value = uidValue(line, locale, broken);
            if (broken) {
                result.status = ReadStatus::ContentError;
                return result;
            }
            if (value)
                slot().uid = *value;
            continue;
        }
        // The Flip statement alone on its line, however indented; its blanks stand for
        // blanks and tabs alike.
        if (isWholeStatement(line, u"Flip ( )")) {
            inBlock();
            flipPending = true;
            continue;
        }
        const bool writtenClosing = line == QStringLiteral("\t\t)");
        if (!writtenClosing && trimBlanksAndTabs(QStringView(line)) != u")") {
            blockDepth = qMax(0, blockDepth + bracketBalance(line));
            continue;
        }
        if (blockDepth == 0)
            continue; // no unit block is open: the TrainCfg or Train block ends
        if (!writtenClosing && blockDepth > 1) {
            --blockDepth;
            continue;
        }
        blockDepth = 0;
        UnitRecord& target = slot();
        if (flipPending) {
            target.flipped = -1;
            const QString key = flippedKeyOfType(target.unitType);
            if (!key.isEmpty() && target.imageKey != QStringLiteral("NOTFOUND"))
                target.imageKey = key;
            flipPending = false;
        }
        target.position = qint16(counter + 1);
        ++counter;
        ++result.unitBlocks;
    }
    return result;
}

} // namespace ConsistFile
