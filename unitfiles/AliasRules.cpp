/*
 * Reads MSTS text files into lines, rewrites chosen lines and encodes them back, and builds the
 * references one engine folder uses for another's files. Bytes become lines through readMstsLines:
 * UTF-16LE after an FF FE mark, 8-bit text otherwise. rewriteEngineLines then sends each line
 * through the comment split and hands the head to a LineRule built by engineAliasRule,
 * cabFolderRule or soundFolderRule, appending the tail again before writeMstsLines re-encodes
 * everything. The sound rules carry a counter shared by every copy of the rule, so one rule has to
 * see one file's lines in order. References are the path below TRAINSET found by pathBelow, led by
 * two steps up.
 */
#include "unitfiles/AliasRules.h"

#include "common/MstsLineReader.h"
#include "common/MstsText.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>

namespace {

// Each holds doubled backslashes, the separator spelling the rewritten files use; kUpTwo climbs
// two folders.
const QString kDoubleBackslash = QStringLiteral("\\\\");
const QString kUpTwo = QStringLiteral("..\\\\..\\\\");

// Number of blanks and tabs at the start; the whole length for a line of only blanks.
qsizetype indentLength(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlankOrTab(line[i]))
        ++i;
    return i;
}

// The text between the first opening character and the first closing one after it,
// trimmed; nullopt when either is missing.
std::optional<QString> between(const QString& line, QChar open, QChar close)
{
    // For "CabView ( a.cvf )" with '(' and ')' this gives "a.cvf"; when open and close are the
    // same quote character the close is searched from after the first one.
    const qsizetype a = line.indexOf(open);
    if (a < 0)
        return std::nullopt;
    const qsizetype b = line.indexOf(close, a + 1);
    if (b < 0)
        return std::nullopt;
    return trimBlanksAndTabs(line.mid(a + 1, b - a - 1));
}

QString unquoted(const QString& name)
{
    // Strips one pair of enclosing double quotes and trims what was inside; a lone quote character
    // is left as it is.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        return trimBlanksAndTabs(name.mid(1, name.size() - 2));
    return name;
}

// The path of `path` below `base`, with '/' separators; nullopt when it is not below.
std::optional<QString> pathBelow(const QString& base, const QString& path)
{
    auto below = [](const QString& from, const QString& to) -> std::optional<QString> {
        if (from.isEmpty() || to.isEmpty())
            return std::nullopt;
        const QString rel = QDir(from).relativeFilePath(to);
        // Refuses the base itself ("."), anything climbing out of it ("../x") and an absolute
        // result, e.g. one on another drive. Base /m/TRAINSET with /m/TRAINSET/A/b.cvf gives
        // "A/b.cvf".
        if (rel.isEmpty() || rel == QStringLiteral(".") || rel == QStringLiteral("..")
            || rel.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(rel))
            return std::nullopt;
        return rel;
    };
    // The spelling as given first; through links only when that does not lead below.
    if (auto rel = below(QDir::cleanPath(QFileInfo(base).absoluteFilePath()),
                         QDir::cleanPath(QFileInfo(path).absoluteFilePath())))
        return rel;
    // Canonical paths are empty for files that do not exist, which below turns into nullopt.
    return below(QFileInfo(base).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
}

} // namespace

int findEngineEntry(const UnitTable& engines, const QString& listText)
{
    return engines.findByFileName(listText);
}

CommentSplit splitAtComment(const QString& line)
{
    CommentSplit split;
    const qsizetype at = line.indexOf(QLatin1String("COMMENT"), 0, Qt::CaseInsensitive);
    if (at < 0) {
        split.head = line;
        return split;
    }
    // Inside the first 11 characters means the whole word: it starts at the 5th at the latest.
    if (at + 7 <= 11) {
        // E.g. "  COMMENT x": the word starts at index 2, 2 + 7 = 9 <= 11, so the line stays
        // whole.
        split.untouched = true;
        split.head = line;
        return split;
    }
    // E.g. "Sound ( a ) comment": the word is at 12, head is the first 11 characters and the tail
    // " comment" keeps the blank in front of the word.
    split.head = line.left(at - 1);
    split.tail = line.mid(at - 1);
    return split;
}

std::optional<QStringList> readWholeMstsLines(QByteArrayView bytes)
{
    const bool marked = bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE;
    if (marked) {
        // Unicode files are read whole first and only then checked against the reader's line
        // limit.
        QStringList lines = readMstsLines(bytes);
        for (const QString& line : lines)
            if (line.size() > MstsLineReader::kMaxLineLength)
                return std::nullopt;
        return lines;
    }
    // 8-bit text: the line reader refuses a line it would have to cut.
    MstsLineReader reader({MstsLineReader::Characters::Ansi, MstsLineReader::Overlong::Refuse,
                           MstsLineReader::LastLine::NeedsCharacters});
    reader.attachBytes(bytes);
    QString line;
    for (;;) {
        const MstsLineReader::Next next = reader.next(line);
        if (next == MstsLineReader::Next::End)
            break;
        if (next == MstsLineReader::Next::TooLong)
            return std::nullopt;
    }
    return readMstsLines(bytes);
}

QStringList readMstsLines(QByteArrayView bytes)
{
    QStringList lines;
    if (bytes.size() >= 2 && uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) {
        const QString text = decodeUtf16Le(bytes.sliced(2));
        QString current;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // Only CR ends a line; a lone LF stays inside the line.
            if (c == u'\r') {
                lines.append(current);
                current.clear();
                if (i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
            } else if (c != QChar(0)) {
                current.append(c);
            }
        }
        // Text after the last CR forms a final line; a file ending in CR gains no empty last line.
        if (!current.isEmpty())
            lines.append(current);
        // A byte-order mark is removed from the front of any line, not only the first.
        for (QString& line : lines)
            if (line.startsWith(QChar(0xFEFF)))
                line.remove(0, 1);
        return lines;
    }
    lines = splitTextLines(bytes);
    for (QString& line : lines)
        if (line.startsWith(QStringLiteral("\u00FF\u00FE")))
            line.remove(0, 2);
    return lines;
}

QByteArray writeMstsLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        // Every line, the last included, ends in CR LF.
        text += line;
        text += QStringLiteral("\r\n");
    }
    return encodeMstsUnicode(text);
}

bool hasOwnKeyword(const QString& line, QStringView keyword)
{
    const qsizetype start = indentLength(line);
    const qsizetype after = start + keyword.size();
    // The check for a character after the keyword comes first and guards the slice: a line holding
    // only "Sound" does not match.
    return after < line.size() && QStringView(line).sliced(start, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0
        && isBlankOrTab(line[after]);
}

bool hasIndentedKeyword(const QString& line, QStringView keyword)
{
    const qsizetype indent = indentLength(line);
    const QStringView front = QStringView(line).first(indent);
    // "\tCabView ( x )" matches; an unindented line or one with two leading blanks does not.
    return (front.endsWith(u'\t') || front.endsWith(QLatin1String("    "))) && hasOwnKeyword(line, keyword);
}

std::optional<QString> aliasReference(const QString& trainsetPath, const QString& pickedFile)
{
    const std::optional<QString> rel = pathBelow(trainsetPath, pickedFile);
    if (!rel)
        return std::nullopt;
    QString reference = *rel;
    reference.replace(u'/', kDoubleBackslash);
    // E.g. TRAINSET /m/TRAINSET and file /m/TRAINSET/A/CABVIEW/a.cvf give two steps up, then A,
    // CABVIEW and a.cvf joined by doubled backslashes.
    return kUpTwo + reference;
}

std::optional<QString> folderPrefix(const QString& trainsetPath, const QString& folderPath,
                                    const QString& subFolder)
{
    const std::optional<QString> rel = pathBelow(trainsetPath, folderPath);
    if (!rel)
        return std::nullopt;
    // The engine's folder is written as it is spelled: inside a nested folder its
    // separators stay single backslashes; only those the prefix adds are doubled.
    QString folder = *rel;
    folder.replace(u'/', u'\\');
    // E.g. folder /m/TRAINSET/A/B with subFolder SOUND: two steps up, "A\B" with a single
    // backslash, then SOUND, each added separator doubled.
    return kUpTwo + folder + kDoubleBackslash + subFolder + kDoubleBackslash;
}

QString repointCabLine(const QString& line, const QString& prefix)
{
    if (!line.contains(QLatin1String(".ACE"), Qt::CaseInsensitive))
        return line;
    const qsizetype open = line.indexOf(u'(');
    if (open < 0)
        return line;
    // One blank after the parenthesis, whatever stood there: the character is never
    // taken over into the name.
    const QString head = line.left(open + 1) + u' ';
    const QString rest = trimBlanksAndTabs(line.mid(open + 1));
    // A quoted name gets the prefix inside its opening quote; the rest of the line, closing quote
    // included, follows unchanged and is not quoted again.
    if (rest.startsWith(u'"'))
        return head + u'"' + prefix + rest.mid(1);
    qsizetype end = 0;
    // An unquoted name ends at a blank, tab or ')': "Image (tex.ace)" with prefix P becomes "Image
    // ( Ptex.ace)".
    while (end < rest.size() && !isBlankOrTab(rest[end]) && rest[end] != u')')
        ++end;
    QString value = prefix + rest.left(end);
    // The name itself stopped at a blank, so only a blank in the prefix can cause the quotes.
    if (value.contains(u' '))
        value = u'"' + value + u'"';
    return head + value + rest.mid(end);
}

QString repointSoundLine(const QString& line, const QString& prefix)
{
    if (!line.contains(QLatin1String(".WAV"), Qt::CaseInsensitive))
        return line;
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = line.indexOf(u'"', from);
        const qsizetype close = open < 0 ? -1 : line.indexOf(u'"', open + 1);
        // An opening quote without a closing one ends the scan and the rest of the line is copied
        // unchanged.
        if (close < 0)
            break;
        const QString name = line.mid(open + 1, close - open - 1);
        out += line.mid(from, open + 1 - from);
        // A name with a drive colon or a leading separator already names a place and gets no
        // prefix.
        const bool absolute = name.contains(u':') || name.startsWith(u'\\') || name.startsWith(u'/');
        if (name.contains(QLatin1String(".WAV"), Qt::CaseInsensitive) && !absolute)
            out += prefix;
        out += name;
        out += u'"';
        from = close + 1;
    }
    out += line.mid(from);
    return out;
}

std::optional<QByteArray> rewriteEngineLines(const QStringList& lines, const LineRule& rule)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& line : lines) {
        const CommentSplit split = splitAtComment(line);
        // Comment lines are copied byte for byte and the rule never sees them, so they do not
        // advance a rule's counters.
        if (split.untouched) {
            out.append(line);
            continue;
        }
        const std::optional<QString> head = rule(split.head);
        // One failing line fails the whole file; no partial text is returned.
        if (!head)
            return std::nullopt;
        out.append(*head + split.tail);
    }
    return writeMstsLines(out);
}

SourceReadResult readCabSource(const QStringList& lines)
{
    SourceReadResult result;
    for (const QString& line : lines) {
        const CommentSplit split = splitAtComment(line);
        // Only the first own CabView line is read; with none the result is Ok with an empty name.
        if (split.untouched || !hasOwnKeyword(split.head, u"CabView"))
            continue;
        const std::optional<QString> name = between(split.head, u'(', u')');
        if (!name) {
            result.status = SourceReadResult::BadLine;
            return result;
        }
        result.cabViewName = unquoted(*name);
        break;
    }
    return result;
}

SourceReadResult readSoundSource(const QStringList& lines)
{
    SourceReadResult result;
    // Stops once two names are found.
    for (qsizetype i = 0; i < lines.size() && result.soundNames.size() < 2; ++i) {
        const CommentSplit split = splitAtComment(lines[i]);
        if (split.untouched)
            continue;
        QString current = split.head;
        // The passenger view's block: its own sound is not the engine's.
        // Near the end of the file the last line reached is the one tested.
        if (containsKeywordUpper(current, u"INSIDE ")) {
            const qsizetype last = std::min(i + 6, lines.size() - 1);
            if (last > i)
                current = lines[last];
            i = last;
        }
        if (!hasOwnKeyword(current, u"Sound"))
            continue;
        const std::optional<QString> name = between(current, u'"', u'"');
        if (!name) {
            result.status = SourceReadResult::BadLine;
            return result;
        }
        result.soundNames.append(*name);
    }
    return result;
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
        && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':') && !name.contains(u'"');
}

QString targetReference(const QString& name, const QString& prefix)
{
    // A plain name is kept as it is.
    if (isPlainFileName(name))
        return name;
    QString steps = name;
    steps.replace(u'/', u'\\');
    // Runs of backslashes are collapsed so doubled separators are tested like single ones; the
    // name returned is still the original spelling.
    while (steps.contains(QLatin1String("\\\\")))
        steps.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    // Every engine folder lies right below TRAINSET, so two steps up lead there from
    // the target's sub-folders as from the source's.
    if (steps.startsWith(QLatin1String("..\\..\\")) || steps.contains(u':') || steps.startsWith(u'\\'))
        return name;
    // E.g. "SUB\a.wav" becomes the prefix followed by "SUB\a.wav", while a name starting with two
    // steps up stays.
    return prefix + name;
}

QString cabViewValue(const QString& name)
{
    return name.contains(u' ') ? u'"' + name + u'"' : name;
}

LineRule engineAliasRule(const QString& cabViewName, const QStringList& soundNames)
{
    // Every copy of the returned function shares this counter, so a rule used for a second file
    // carries on counting from the first.
    auto soundLinesSeen = std::make_shared<int>(0);
    return [cabViewName, soundNames, soundLinesSeen](const QString& head) -> std::optional<QString> {
        QString line = head;
        if (!soundNames.isEmpty() && hasOwnKeyword(line, u"Sound")) {
            if (!between(line, u'"', u'"'))
                return std::nullopt;
            // First Sound line gets name 0; later ones name 1, or name 0 again when only one name
            // exists.
            const QString& name = (*soundLinesSeen == 0 || soundNames.size() < 2) ? soundNames[0] : soundNames[1];
            ++*soundLinesSeen;
            // The whole head is replaced with the tab-indented form; anything else on it is lost,
            // while the comment tail is still appended.
            line = QStringLiteral("\tSound ( \"") + name + QStringLiteral("\" )");
        }
        // Tested on the line after any Sound rewrite, so a line just turned into a Sound line is
        // never also taken for CabView.
        if (!cabViewName.isEmpty() && hasOwnKeyword(line, u"CabView")) {
            if (!between(line, u'(', u')'))
                return std::nullopt;
            line = QStringLiteral("\tCabView ( ") + cabViewValue(cabViewName) + QStringLiteral(" )");
        }
        return line;
    };
}

LineRule cabFolderRule(const QString& reference, std::shared_ptr<int> matched)
{
    return [reference, matched](const QString& head) -> std::optional<QString> {
        if (!hasIndentedKeyword(head, u"CabView"))
            return head;
        // Counted before the delimiter check, so a line that fails the rewrite is counted too.
        if (matched)
            ++*matched;
        if (!between(head, u'(', u')'))
            return std::nullopt;
        return QStringLiteral("\tCabView ( ") + cabViewValue(reference) + QStringLiteral(" )");
    };
}

LineRule soundFolderRule(const QString& engineSoundReference, const QString& cabSoundReference,
                         std::shared_ptr<int> matched)
{
    // The counter belongs to this rule: the first indented Sound line it sees gets the
    // engine-sound reference, every later one the cab-sound reference.
    auto soundLinesSeen = std::make_shared<int>(0);
    return [engineSoundReference, cabSoundReference, soundLinesSeen, matched](const QString& head) -> std::optional<QString> {
        if (!hasIndentedKeyword(head, u"Sound"))
            return head;
        if (matched)
            ++*matched;
        if (!between(head, u'"', u'"'))
            return std::nullopt;
        const QString& reference = *soundLinesSeen == 0 ? engineSoundReference : cabSoundReference;
        ++*soundLinesSeen;
        return QStringLiteral("\tSound ( \"") + reference + QStringLiteral("\" )");
    };
}
