#include "tester/FileTester.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "tester/LineText.h"
#include "tester/TestObserver.h"
#include "tester/TesterFiles.h"
#include "common/MstsLineReader.h"
#include "consist/ConsistFile.h"
#include "tester/UnitLineRules.h"
#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

using namespace LineText;

namespace {

// The unit folder a consist names, as a native path in the disk's letter case as far
// as it exists.
QString shownTrainsetFolder(const QString& trainsetPath, const QString& folder)
{
    const MstsPath::Resolved r = MstsPath::resolve(trainsetPath, folder);
    return QDir::toNativeSeparators(r.path.isEmpty() ? trainsetPath + u'/' + MstsPath::toNative(folder) : r.path);
}

const QString kSyntaxTag = QStringLiteral("[SYNTAX ERROR]");
const QString kEnterHint1 = QStringLiteral("An incorrect ENTER character can also cause this error, in this case you");
const QString kEnterHint2 = QStringLiteral("won't be able to really see it.");

// The MSTS header line with its byte-order mark reads as exactly 32 characters.
constexpr qsizetype kUnicodeFirstLineLength = 32;

// Syntax findings of one kind a consist's report gives one by one; the rest are counted.
constexpr qsizetype kShownFindingsOfAKind = 200;

struct ReferenceKind {
    QString keyword;     // "EngineData" / "WagonData"
    QString extension;   // ".eng" / ".wag"
    QString missingTag;  // "[ENGINE FILE MISSING]" / "[WAGON FILE MISSING]"
    QString unitWord;    // "engine" / "wagon"
    QString example;     // for the parenthesis hint
    QString spacedExample;
    bool quotesLineInParenthesisFinding;
};

// Statements MSTS passes over with what they hold.
bool isPassedOver(const MstsStatements& read, int statement)
{
    return read.is(statement, u"COMMENT") || read.is(statement, u"SKIP")
        || read.within(statement, {u"COMMENT", u"SKIP"});
}

// The lines of a text, found in one pass when first asked for: the line around a
// keyword is taken without scanning its line again for every keyword on it (a machine-
// made consist may hold all its units on one line).
class LinesOfText {
public:
    explicit LinesOfText(QStringView text) : m_text(text) {}

    // The part of the line around a position that a finding quotes, without its line
    // end: only that part is copied, so thousands of faults on one long line cost no
    // more than the line.
    QString around(qsizetype position)
    {
        if (m_lines.isEmpty())
            m_lines = textLines(m_text);
        const auto next = std::upper_bound(m_lines.cbegin(), m_lines.cend(), position,
                                           [](qsizetype at, const TextLine& line) { return at < line.begin; });
        const TextLine& line = *(next - 1);
        return quotedAround(m_text.sliced(line.begin, line.end - line.begin), position - line.begin);
    }

private:
    QStringView m_text;
    QVector<TextLine> m_lines;
};

bool isReference(const MstsStatements& read, int statement)
{
    return read.is(statement, u"ENGINEDATA") || read.is(statement, u"WAGONDATA");
}

bool isReferenceWord(QStringView word, bool* engine = nullptr)
{
    const bool isEngine = word.size() == 10 && indexOfUpper(word, u"ENGINEDATA") == 0;
    if (engine)
        *engine = isEngine;
    return isEngine || (word.size() == 9 && indexOfUpper(word, u"WAGONDATA") == 0);
}

// Whether a statement stands in no statement but the Train and TrainCfg blocks.
bool standsInTheTrainAlone(const MstsStatements& read, int statement)
{
    for (int p = read.statements()[statement].parent; p >= 0; p = read.statements()[p].parent) {
        if (!read.is(p, u"TRAIN") && !read.is(p, u"TRAINCFG"))
            return false;
    }
    return true;
}

// The reference statements that name a unit of the consist: each unit block's own, as
// the loader takes a block's unit from them, and those standing in no statement but the
// Train and TrainCfg blocks, which the line reading loads as units. A reference inside
// another statement of a block ("Extra ( EngineData ( ... ) )"), however deep, or inside
// a passed-over statement, names none.
QSet<int> unitReferences(const MstsStatements& read)
{
    QSet<int> references;
    for (const int block : ConsistFile::unitBlocks(read)) {
        for (const int child : read.statements()[block].children) {
            if (isReference(read, child))
                references.insert(child);
        }
    }
    for (int s = 0; s < read.statements().size(); ++s) {
        if (isReference(read, s) && !isPassedOver(read, s) && standsInTheTrainAlone(read, s))
            references.insert(s);
    }
    return references;
}

// Whether a word of the line (not a quoted text) holds the keyword, in any letter case.
bool holdsKeywordWord(const MstsStatements& read, QStringView upperKeyword)
{
    for (qsizetype t = 0; t < read.tokens().size(); ++t) {
        if (read.tokens()[t].kind == MstsToken::Kind::Word && indexOfUpper(read.tokenText(t), upperKeyword) >= 0)
            return true;
    }
    return false;
}

// The text between a reference statement's brackets as one line (its line ends read as
// blanks), without the blanks and tabs at its ends.
QString referenceText(const MstsStatements& read, int statement)
{
    QString inside = read.inside(statement).toString();
    inside.replace(u'\r', u' ');
    inside.replace(u'\n', u' ');
    return trimBlanksAndTabs(inside);
}

struct LineReference {
    bool engine = false;
    QString inside; // as referenceText gives it
};

// The references of one line of a file read line by line (read: the line's statements),
// when each EngineData and WagonData word the line holds stands on it as a whole
// statement: a unit block on one line, a block's opening line with its reference, a
// reference with its block's ")" after it. Taking the line's first "(" and last ")" as
// the reference's own would take the brackets around or beside it too, and find a name
// with blanks in it that the line does not hold. Only the references that name a unit
// (unitReferences) are given: one inside another statement on the line, or passed over,
// gives none. false when a keyword on the line is no whole statement there; that line
// keeps the rule of its first "(" and last ")".
bool wholeReferencesOf(const MstsStatements& read, QVector<LineReference>& references)
{
    references.clear();
    qsizetype keywords = 0;
    for (qsizetype t = 0; t < read.tokens().size(); ++t) {
        if (read.tokens()[t].kind == MstsToken::Kind::Word && isReferenceWord(read.tokenText(t)))
            ++keywords;
    }
    if (keywords == 0)
        return false;
    const QSet<int> named = unitReferences(read);
    qsizetype whole = 0;
    for (int s = 0; s < read.statements().size(); ++s) {
        if (!isReference(read, s) || read.statements()[s].close < 0)
            continue;
        ++whole;
        if (named.contains(s))
            references.append({read.is(s, u"ENGINEDATA"), referenceText(read, s)});
    }
    return whole == keywords;
}

// Each EngineData and WagonData of a file read as statements that names a unit of the
// consist (unitReferences), in file order: as a statement, the text between its brackets
// on one line (its line ends read as blanks); as a word without its bracket among a unit
// block's own values, nothing (the line lacks its parenthesis: the loader refuses such a
// block). Any other, a bare word anywhere else among them, is passed over, as the loader
// passes over it. step gets where the keyword stands in the text and returns false to stop.
void checkStatements(const MstsStatements& read,
                     const std::function<bool(qsizetype, bool, const QString*)>& step)
{
    QHash<qsizetype, int> statementOfKeyword;
    for (const int s : unitReferences(read))
        statementOfKeyword.insert(read.statements()[s].keyword, s);
    QSet<qsizetype> unitBlockValues;
    for (const int block : ConsistFile::unitBlocks(read)) {
        for (const qsizetype value : read.statements()[block].values)
            unitBlockValues.insert(value);
    }
    const QVector<MstsToken>& tokens = read.tokens();
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != MstsToken::Kind::Word)
            continue;
        bool engine = false;
        if (!isReferenceWord(read.tokenText(i), &engine))
            continue;
        if (const auto s = statementOfKeyword.constFind(i); s != statementOfKeyword.constEnd()) {
            const QString inside = referenceText(read, *s);
            if (!step(tokens[i].begin, engine, &inside))
                return;
            continue;
        }
        if (unitBlockValues.contains(i) && !step(tokens[i].begin, engine, nullptr))
            return;
    }
}

} // namespace

void FileTester::testThisConsist(const QString& con)
{
    const HoldReports hold(*this);
    m_observer->showCurrentFile(con);
    MstsPath::setInstallationRoot(m_state.paths.mstsPath);
    const QString consistsPath = MstsPath::onDisk(m_state.paths.consistsPath);
    const QString consistsText = QDir::toNativeSeparators(consistsPath);
    const QString trainsetPath = MstsPath::onDisk(m_state.paths.trainsetPath);
    const QString failedPath = MstsPath::join(consistsPath, con);

    MstsLineReader reader(MstsLineReader::testerRule());
    reader.setPause([this] { yieldNow(); }); // a long line or file still lets Stop through
    const MstsPath::Resolved consistFile = TesterFiles::resolve(consistsPath, con);
    if (!consistFile.found() || !reader.open(consistFile.path)) {
        reportFinding(QStringLiteral("[CONSIST FILE MISSING]"), ListType::Missing, FindingLevel::Critical, nullptr, [&] {
            return QStringList{QStringLiteral("The consist file with the name ") + con,
                               QStringLiteral("is missing from the folder "), consistsText};
        });
        m_observer->logFailedConsist(failedPath);
        return;
    }

    bool firstFinding = true;
    // The consist checker quotes its lines as it prepared them, so no line goes through
    // the cleaning of the common finding step.
    auto finding = [&](const QString& tag, ListType type, FindingLevel level, const std::function<QStringList()>& body) {
        reportFinding(tag, type, level, nullptr, body);
        m_observer->logFailedConsist(failedPath);
        if (firstFinding) {
            firstFinding = false;
            logSound(con);
        }
    };
    // A file's report stays within a small multiple of its size, however many faults it
    // holds: past its first findings of one kind, the rest are counted and told in one
    // finding at the end (rest gives its lines for that count).
    struct KindOfFinding {
        QString key;
        QString tag;
        ListType type;
        FindingLevel level;
        std::function<QStringList(qsizetype)> rest;
        qsizetype shown = 0;
        qsizetype more = 0;
    };
    QVector<KindOfFinding> kinds;
    auto limitedFinding = [&](const QString& key, qsizetype shownAtMost, const std::function<QStringList(qsizetype)>& rest,
                              const QString& tag, ListType type, FindingLevel level,
                              const std::function<QStringList()>& body) {
        auto kind = std::find_if(kinds.begin(), kinds.end(), [&key](const KindOfFinding& k) { return k.key == key; });
        if (kind == kinds.end()) {
            kinds.append({key, tag, type, level, rest});
            kind = kinds.end() - 1;
        }
        if (kind->shown >= shownAtMost) {
            ++kind->more;
            return;
        }
        ++kind->shown;
        finding(tag, type, level, body);
    };
    auto tellTheRest = [&] {
        for (const KindOfFinding& kind : std::as_const(kinds)) {
            if (kind.more > 0)
                finding(kind.tag, kind.type, kind.level, [&] { return kind.rest(kind.more); });
        }
    };

    // The first line as MSTS reads it (up to its first CR) decides; an LF alone does
    // not end it.
    const QString firstLine = reader.atEnd() ? QString() : reader.readLine();
    reader.close();
    if (firstLine.size() != kUnicodeFirstLineLength) {
        finding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, [&] {
            return QStringList{QStringLiteral("The consist file with the name ") + con,
                               QStringLiteral("isn't in Unicode format."),
                               QStringLiteral("HINT: Edit this file in a text editor and save it as a Unicode file,"),
                               QStringLiteral("overwriting the old file.")};
        });
    }

    const ReferenceKind engineKind{QStringLiteral("EngineData"), QStringLiteral(".eng"), QStringLiteral("[ENGINE FILE MISSING]"),
                                   QStringLiteral("engine"), QStringLiteral("yourloco yourlocofolder"),
                                   QStringLiteral("engine"), true};
    const ReferenceKind wagonKind{QStringLiteral("WagonData"), QStringLiteral(".wag"), QStringLiteral("[WAGON FILE MISSING]"),
                                  QStringLiteral("wagon"), QStringLiteral("yourwagon yourwagonfolder"),
                                  QStringLiteral("wagon"), false};

    QString line;
    auto parenthesisFinding = [&](const ReferenceKind& kind) {
        const auto rest = [&con, &kind](qsizetype more) {
            return QStringList{QStringLiteral("The consist file with the name ") + con,
                               QStringLiteral("has missing parenthesis in the line \"") + kind.keyword
                                   + QStringLiteral("\" %1 more times, not listed one by one.").arg(more)};
        };
        limitedFinding(QStringLiteral("parenthesis ") + kind.keyword, kShownFindingsOfAKind, rest, kSyntaxTag,
                       ListType::Syntax, FindingLevel::Serious, [&] {
            QStringList body{QStringLiteral("The consist file with the name ") + con,
                             QStringLiteral("has missing parenthesis in the line \"") + kind.keyword + QStringLiteral("\".")};
            if (kind.quotesLineInParenthesisFinding)
                body << QStringLiteral("The error was found on this line: ") + line;
            body << QStringLiteral("HINT: Edit this file and search for a line like: ") + kind.keyword
                        + QStringLiteral(" ( ") + kind.example
                 << QStringLiteral("and add the missing parenthesis so it will be like: ") + kind.keyword
                        + QStringLiteral(" ( ") + kind.example + QStringLiteral(" )")
                 << kEnterHint1 << kEnterHint2;
            return body;
        });
    };
    // The name and folder of a reference from the text between its brackets, checked.
    // Returns false when the reading of the file stops here.
    std::function<bool(const ReferenceKind&, const QString&)> valueSteps;
    // Returns false when the reading of the file stops here.
    auto referenceSteps = [&](const ReferenceKind& kind) -> bool {
        const qsizetype opening = instr(line, u'(');
        const qsizetype closing = instrRev(line, u')');
        if (opening == 0 || closing == 0) {
            parenthesisFinding(kind);
            // The reference cannot be told apart from the rest of such a line; the one
            // finding about it is enough.
            return true;
        }
        // A tab parts and ends the values as a blank does; inside quotes it is the value's own.
        const QString t = trimBlanksAndTabs(UnitLineRules::between(line, opening, closing));
        line = t;
        return valueSteps(kind, t);
    };
    valueSteps = [&](const ReferenceKind& kind, const QString& t) -> bool {
        QString name;
        QString folder;
        const qsizetype quotes = t.count(u'"');
        auto missingQuotes = [&] {
            const QString spaced = QStringLiteral("your ") + kind.unitWord;
            finding(kSyntaxTag, ListType::Syntax, FindingLevel::Serious, [&] {
                return QStringList{
                    QStringLiteral("The consist file with the name ") + con,
                    QStringLiteral("has missing quotes in the line \"") + kind.keyword + QStringLiteral("\"."),
                    QStringLiteral("HINT: Edit this file and search for a line like: ") + kind.keyword + QStringLiteral(" ( ")
                        + spaced + u' ' + spaced + QStringLiteral(" folder"),
                    QStringLiteral("and add the missing quotes so it will be like: ") + kind.keyword + QStringLiteral(" ( \"")
                        + spaced + QStringLiteral("\" \"") + spaced + QStringLiteral(" folder\" )"),
                    QStringLiteral("Names containing spaces must always be between quotes.")};
            });
        };
        if (quotes == 0) {
            // MSTS parts two bare values at any run of blanks and tabs: only a third
            // value, a name or folder holding blanks without quotes, is an error.
            const qsizetype blank = indexOfBlankOrTab(t) + 1;
            qsizetype folderStart = blank;
            while (folderStart > 0 && folderStart < t.size() && isBlankOrTab(t[folderStart]))
                ++folderStart;
            if (blank > 0 && indexOfBlankOrTab(t, folderStart) >= 0) {
                missingQuotes();
                return false;
            }
            if (blank > 0) {
                name = left(t, blank - 1);
                folder = t.mid(folderStart);
            } else {
                // One word: the unit is sought straight in the trainset folder.
                name = t;
            }
        } else if (quotes == 1) {
            // An unmatched double quote cannot delimit a name.
            missingQuotes();
            return false;
        } else {
            const qsizetype a = instr(t, u'"');
            const qsizetype b = instr(t, u'"', a + 1);
            const qsizetype z = instrRev(t, u'"');
            const qsizetype y = instrRev(left(t, z - 1), u'"');
            if (a + b != y + z) {
                name = UnitLineRules::between(t, a, b);
                folder = UnitLineRules::between(t, y, z);
            } else if (a >= 3) {
                name = trimBlanksAndTabs(left(t, a - 1));
                folder = UnitLineRules::between(t, a, b);
            } else {
                name = UnitLineRules::between(t, a, b);
                folder = trimBlanksAndTabs(midToEnd(t, b + 1));
            }
        }

        if (!TesterFiles::fileFound(trainsetPath, folder + u'\\' + name + kind.extension)) {
            const auto rest = [&con, &kind](qsizetype more) {
                return QStringList{QStringLiteral("%1 more ").arg(more) + kind.unitWord
                                       + QStringLiteral(" files of this consist do not exist, not listed one by one."),
                                   QStringLiteral("(CONSIST ") + con + u')'};
            };
            // A consist runs at most its slots' units: a real one never names more missing.
            limitedFinding(kind.missingTag, ConsistFile::kSlotCount, rest, kind.missingTag, ListType::Missing,
                           FindingLevel::Critical, [&] {
                return QStringList{QStringLiteral("The ") + kind.unitWord + QStringLiteral(" file ") + name + kind.extension
                                       + QStringLiteral(" does not exist in the folder"),
                                   shownTrainsetFolder(trainsetPath, folder),
                                   QStringLiteral("(CONSIST ") + con + u')'};
            });
        }
        countTestedFile();
        return true;
    };

    // MSTS reads statements, whatever lines they stand on: a consist the loader takes
    // as its statements (by the loader's own rule, so that what loads whole is checked
    // as the file it is, with or without a Train statement around it) has its references
    // checked as statements; any other file is checked line by line, as the loader reads it.
    const UserFileRead whole = readUserFile(consistFile.path);
    const QString text = whole.ok() ? mstsStatementText(whole.bytes) : QString();
    const MstsStatements statements = MstsStatements::read(text);
    if (whole.ok() && ConsistFile::readsAsStatements(statements)) {
        LinesOfText lines(statements.text());
        checkStatements(statements, [&](qsizetype keyword, bool engine, const QString* inside) {
            yield();
            const ReferenceKind& kind = engine ? engineKind : wagonKind;
            if (!inside) {
                // The finding quotes the line the keyword stands on.
                line = lines.around(keyword);
                parenthesisFinding(kind);
                return true;
            }
            return valueSteps(kind, *inside);
        });
        tellTheRest();
        logShape(con);
        m_observer->showTestedFiles(testedFilesCaption());
        return;
    }

    // Lines end where the loader ends them (at an LF alone too, so a consist whose CRs
    // were lost is its lines, not one line), and are its characters: a UTF-16 character
    // holding the byte of a CR or an LF (U+010D, U+040A) ends no line, and a name is the
    // one the loader reads. A long line is cut, as every line of the tester is. The first
    // line, which the first-line test took, is passed over whatever it holds.
    MstsLineReader::Options lineRule = MstsLineReader::testerRule();
    lineRule.lineFeedEndsLine = ConsistFile::lineRule().lineFeedEndsLine;
    lineRule.characters = ConsistFile::lineRule().characters;
    MstsLineReader lines(lineRule);
    lines.setPause([this] { yieldNow(); });
    if (whole.ok())
        lines.attachBytes(whole.bytes);
    else
        lines.open(consistFile.path);
    // A line the loader reads as inside a statement of another name in a unit block
    // ("Extra (" over lines, a Comment over lines) holds none of the block's references.
    const QVector<int> otherStatementLines = whole.ok()
        ? ConsistFile::linesInOtherStatements(whole.bytes, unicodeFirstLineTestBytes(whole.bytes))
        : QVector<int>();
    auto otherStatementLine = otherStatementLines.cbegin();
    int lineNumber = 0;
    if (!lines.atEnd()) {
        lines.next(line);
        ++lineNumber;
    }
    QVector<LineReference> references;
    bool reading = true;
    while (reading && !lines.atEnd()) {
        lines.next(line);
        ++lineNumber;
        yield();
        while (otherStatementLine != otherStatementLines.cend() && *otherStatementLine < lineNumber)
            ++otherStatementLine;
        if (otherStatementLine != otherStatementLines.cend() && *otherStatementLine == lineNumber)
            continue;
        const qsizetype comment = instrUpper(line, u"COMMENT");
        if (comment > 0)
            line = trimBlanks(left(line, comment - 1));
        const QString statementLine = line; // what lineRead reads, kept while line changes
        const MstsStatements lineRead = MstsStatements::read(statementLine);
        if (wholeReferencesOf(lineRead, references)) {
            for (const LineReference& reference : references) {
                yield();
                if (!valueSteps(reference.engine ? engineKind : wagonKind, reference.inside)) {
                    reading = false;
                    break;
                }
            }
            continue;
        }
        // A keyword in a quoted text (a Name that mentions a reference) is none.
        if (holdsKeywordWord(lineRead, u"ENGINEDATA")) {
            if (!referenceSteps(engineKind))
                break;
        }
        if (holdsKeywordWord(line == statementLine ? lineRead : MstsStatements::read(line), u"WAGONDATA")) {
            if (!referenceSteps(wagonKind))
                break;
        }
    }

    tellTheRest();
    logShape(con);
    m_observer->showTestedFiles(testedFilesCaption());
}
