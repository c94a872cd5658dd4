#pragma once

#include "common/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class QFile;

// Removes leading and trailing blanks (U+0020) only: MSTS trims blanks, and a tab at
// either end of a value is the value's own.
QStringView trimBlanks(QStringView text);
QString trimBlanks(const QString& text);

// The header line of MSTS text files.
inline constexpr char kMstsHeader[] = "SIMISA@@@@@@@@@@JINX0D0t______";

// The first-line test: the bytes before the first CR, zero bytes not counted, must
// number exactly 32 (byte-order mark + 30 header characters). Only the count is
// tested. An empty or unreadable file fails.
bool unicodeFirstLineTest(const QString& path);
bool unicodeFirstLineTestBytes(QByteArrayView bytes);

// UTF-16LE decoding as MSTS files need it: pairs low byte first, a last odd byte
// dropped, a byte-order mark kept as U+FEFF in the text.
QString decodeUtf16Le(QByteArrayView bytes);

// The UTF-16LE bytes of a text (no byte-order mark). Every character is written in
// full, including those above U+00FF.
QByteArray makeUnicode(QStringView text);

// FF FE followed by makeUnicode(text).
QByteArray encodeMstsUnicode(QStringView text);

// Writes a whole MSTS Unicode file atomically (FF FE + UTF-16LE of text).
WriteResult writeMstsUnicodeFile(const QString& path, QStringView text);

// ---- Whole texts in every form MSTS reads --------------------------------------------
// MSTS reads its text files as UTF-16 in either byte order after the mark, as UTF-8
// with or without its mark, or else as 8-bit (Windows-1252) text. A file read in its
// form and written back in it gives every character it did not change the same bytes.
enum class MstsTextForm { Ansi, Utf8, Utf8Marked, Utf16Le, Utf16Be };

struct MstsFormText {
    QString text; // without the byte-order mark
    MstsTextForm form = MstsTextForm::Ansi;
};

// The characters of a file's bytes and its form: a mark (FF FE, FE FF, EF BB BF) names
// it; unmarked bytes that are whole UTF-8 and not all ASCII are UTF-8; anything else is
// 8-bit text. nullopt when writing the text again in that form would not give the
// same bytes (an odd last byte after a UTF-16 mark, broken UTF-8 after its mark) and
// for unmarked bytes holding a zero byte (UTF-16 without its mark, or no text).
std::optional<MstsFormText> decodeMstsText(QByteArrayView bytes);

// The bytes of text in a form, its mark first; nullopt when the form cannot hold one
// of its characters (8-bit text holds only Windows-1252).
std::optional<QByteArray> encodeMstsText(QStringView text, MstsTextForm form);

// Every line end CR LF, as MSTS writes them: a CR LF stays, a CR alone and an LF alone
// become CR LF.
QString withCrLfLineEnds(QStringView text);

// Text files read line by line: the bytes up to each CR form a line, zero bytes are
// dropped, an LF after the CR (zero bytes between allowed) is skipped, and every
// other byte is one Windows-1252 character. A UTF-16LE file of plain text thus reads
// as its plain characters, its first line starting with the two byte-order-mark
// characters (U+00FF U+00FE). An LF without a CR stays part of the line. Nothing
// after the last line end but zero bytes gives no further line. A line keeps at most
// MstsLineReader::kMaxLineLength characters. (MstsLineReader::splitRule.)
QStringList splitTextLines(QByteArrayView bytes);

// ---- Case-insensitive keyword search ------------------------------------------------
// MSTS reads keywords in any letter case. A text is compared with an upper-case
// keyword character by character, each character upper-cased on its own so the text
// keeps its length and a position found is a position in the text itself
// (QString::toUpper turns "ß" into "SS" and would shift every later position).

// Upper case one character at a time; the result has the length of the input.
QString upperSameLength(QStringView text);

// Where upperKeyword first occurs in upperSameLength(text) at or after from (a negative
// from counts as 0), without making that copy; -1 when it does not occur.
qsizetype indexOfUpper(QStringView text, QStringView upperKeyword, qsizetype from = 0);
inline bool containsUpper(QStringView text, QStringView upperKeyword)
{
    return indexOfUpper(text, upperKeyword) >= 0;
}

// The last place where upperKeyword occurs in upperSameLength(text), -1 when none.
qsizetype lastIndexOfUpper(QStringView text, QStringView upperKeyword);

// MSTS takes a tab wherever it takes a blank, so a keyword written with a blank after
// it ("SOUND ", "MASS (") is found with blanks and tabs alike: each blank of
// upperKeyword stands for a run of one or more blanks or tabs in the text. Otherwise
// as indexOfUpper; *length, when given, receives the length of the text matched.
qsizetype indexOfKeywordUpper(QStringView text, QStringView upperKeyword, qsizetype from = 0,
                              qsizetype* length = nullptr);
inline bool containsKeywordUpper(QStringView text, QStringView upperKeyword)
{
    return indexOfKeywordUpper(text, upperKeyword) >= 0;
}
// The same in the keyword's own letter case.
qsizetype indexOfKeyword(QStringView text, QStringView keyword, qsizetype from = 0, qsizetype* length = nullptr);
inline bool containsKeyword(QStringView text, QStringView keyword)
{
    return indexOfKeyword(text, keyword) >= 0;
}
// A blank or a tab: what MSTS reads between a keyword and what follows it.
inline bool isBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The values of a unit reference are split and trimmed at blanks and tabs alike, as
// MSTS reads them: the first blank or tab at or after from (a negative from counts as
// 0), -1 when none; and a text less the blanks and tabs at both ends.
qsizetype indexOfBlankOrTab(QStringView text, qsizetype from = 0);
QStringView trimBlanksAndTabs(QStringView text);
QString trimBlanksAndTabs(const QString& text);

// text.indexOf(piece, from) for the long texts of unit files (a negative from counts as 0).
qsizetype indexOfExact(QStringView text, QStringView piece, qsizetype from = 0);

// ---- Unit references -----------------------------------------------------------------

// The two values of a unit reference ("EngineData ( name folder )"), read after the "("
// at position open: each in double quotes or bare. A bare value ends at a blank or a tab,
// less any ")" it does not open itself (so a wagon folder "Box(2)" stays whole and
// "folder)" loses its ")"). A value the line does not give is empty. The views point
// into line; each flag tells whether its value stood in double quotes.
struct UnitReferenceValues {
    QStringView name;
    QStringView folder;
    bool nameQuoted = false;
    bool folderQuoted = false;
};
UnitReferenceValues unitReferenceValues(QStringView line, qsizetype open);

// ---- Unit file text ------------------------------------------------------------------

// The decoded and normalised text of a unit file's bytes: UTF-16LE (byte-order mark
// kept as U+FEFF, a last odd byte dropped; a file marked FE FF is read in that byte
// order, its mark kept as U+FEFF too), tabs as blanks, and every CR and every LF
// widened as the scan's line rules need (CR -> CR CR LF, LF -> CR LF).
QString unitTextFromBytes(QByteArrayView bytes);

// The text of one unit file while the scan takes pieces out of it. Cutting off the
// front or the back costs nothing; blanking pieces out shortens it in place.
// Positions are 0-based indices into text().
class WorkingText {
public:
    WorkingText() = default;
    explicit WorkingText(QString text) : m_text(std::move(text)) {}
    // unitTextFromBytes(bytes) as a working text.
    static WorkingText fromBytes(QByteArrayView bytes) { return WorkingText(unitTextFromBytes(bytes)); }

    QStringView text() const { return QStringView(m_text).sliced(m_begin); }
    qsizetype size() const { return m_text.size() - m_begin; }

    // Keeps only the characters before / after the given position.
    void keepBefore(qsizetype position);
    void keepAfter(qsizetype position);
    // Replaces every occurrence of the exact piece, searching from start, by one blank.
    void blankOut(QStringView piece, qsizetype start = 0);

private:
    QString m_text;
    qsizetype m_begin = 0; // what lies before it was cut off
};

// ---- Bounded reads of users' files -------------------------------------------------
// An installation may hold anything under an expected name: a pipe left by a crashed
// copy, a link to a device, a huge sparse file. Only regular files are ever read, the
// open never blocks, and a whole-file read has a size cap.

enum class ReadFailure {
    None,
    CannotOpen, // missing, not a regular file (folder, FIFO, device, link to one), no permission, read error
    TooLarge,   // larger than the cap of the read
};

struct UserFileRead {
    QByteArray bytes;
    ReadFailure failure = ReadFailure::CannotOpen;
    // Why it could not be opened, where known: nothing there, a link where a link is
    // not followed, or something other than a regular file.
    bool missing = false;
    bool link = false;
    bool notRegular = false;
    bool ok() const { return failure == ReadFailure::None; }
};

// Consist, activity, service, route and unit files are never near this size.
inline constexpr qint64 kMstsFileCap = 64LL * 1024 * 1024;

// Reads the whole file when it is a regular file of at most maxBytes bytes.
UserFileRead readUserFile(const QString& path, qint64 maxBytes = kMstsFileCap);
// The same for a file of the program's own at a checked path (its settings file): a
// link in its place is never followed (it was put there after the check), and what is
// not a regular file is not even opened.
UserFileRead readOwnFileNoLinks(const QString& path, qint64 maxBytes);
#ifdef Q_OS_UNIX
// The same for the file `name` in the open folder `folder` (a checked folder, reached
// through its descriptor, never by a path again). `opened`, when given, receives the
// state of the very file read (its device, inode and owner), for callers that must
// tell one file from another name of it.
UserFileRead readOwnFileNoLinksAt(int folder, const QString& name, qint64 maxBytes, struct stat* opened = nullptr);
#endif

// Opens path read-only for reading piece by piece (line readers) when it is a regular
// file; the open does not block on a FIFO. false leaves file closed.
bool openUserFile(QFile& file, const QString& path);
#ifdef Q_OS_UNIX
// The same open as a file descriptor, for readers that read the file themselves;
// -1 when it is not a regular file that can be opened. size: its length at the open.
int openUserFileDescriptor(const QString& path, qint64* size = nullptr);
#endif

// Reads a whole file of at most maxBytes; ok=false when it cannot be opened or is larger.
struct ReadResult {
    bool ok = false;
    QByteArray bytes;
    ReadFailure failure = ReadFailure::CannotOpen;
};
ReadResult readWholeFile(const QString& path, qint64 maxBytes = kMstsFileCap);

// splitTextLines of a whole file; nullopt when it cannot be opened or is larger than maxBytes.
std::optional<QStringList> readTextLines(const QString& path, qint64 maxBytes = kMstsFileCap);

// ---- MSTS statements -----------------------------------------------------------------
// MSTS reads its text files as tokens, not lines. Blanks, tabs, CR and LF alike part
// them (and the byte-order mark where it stands in the text); "(" and ")" are tokens of
// their own wherever they stand; a double-quoted text is one token, to the next double
// quote that a backslash does not take as its own; any other run of characters is a
// word. A statement is a word followed by "(": its keyword (read in any letter case),
// then the values and statements inside, to its own ")". This is the one bracket rule
// of the program's MSTS readers.

struct MstsToken {
    enum class Kind { Word, Quoted, Open, Close };
    Kind kind = Kind::Word;
    qsizetype begin = 0; // first character (a quoted text's opening quote)
    qsizetype end = 0;   // one past the last (past a quoted text's closing quote)
};

class MstsStatements {
public:
    // What keeps a text from being whole statements. The first problem found is kept.
    enum class Problem {
        None,
        StrayClose,     // a ")" with no statement open
        Unclosed,       // the text ends inside a statement
        UnclosedQuote,  // the text ends inside a quoted text
        TooManyTokens,  // reading stopped at kMaxTokens
        TooDeep,        // reading stopped at a statement nested deeper than kMaxDepth
    };

    // Bounds of one reading: no MSTS file comes near them.
    static constexpr qsizetype kMaxTokens = 2'000'000;
    static constexpr int kMaxDepth = 64;

    struct Statement {
        int parent = -1;               // the enclosing statement, -1 at the top
        int depth = 0;                 // 0 at the top
        qsizetype keyword = -1;        // token of the keyword; -1 for a "(" after no word
        qsizetype open = -1;           // token of its "("
        qsizetype close = -1;          // token of its own ")"; -1 when the text ends first
        QVector<qsizetype> values;     // tokens of the words and quoted texts directly inside
        QVector<int> children;         // statements directly inside, in text order
    };

    // Reads text (kept by reference: it must outlive this object). Never recurses.
    static MstsStatements read(QStringView text);
    // A text that ends with the call would leave the reading pointing at freed memory.
    static MstsStatements read(QString&& text) = delete;

    QStringView text() const { return m_text; }
    // The lists belong to the reading: asking a reading that ends with the statement
    // for one (as a range-for over read(...).tokens() does) would hand out freed memory.
    const QVector<MstsToken>& tokens() const& { return m_tokens; }
    const QVector<MstsToken>& tokens() const&& = delete;
    // Every statement, in the order their keywords stand in the text.
    const QVector<Statement>& statements() const& { return m_statements; }
    const QVector<Statement>& statements() const&& = delete;
    // The statements at the top, in text order.
    const QVector<int>& topLevel() const& { return m_top; }
    const QVector<int>& topLevel() const&& = delete;

    Problem problem() const { return m_problem; }
    // Where the problem stands (a character position), -1 without one.
    qsizetype problemAt() const { return m_problemAt; }
    bool isWhole() const { return m_problem == Problem::None; }

    // A token's text; a quoted text without its quotes (and as written inside them).
    QStringView tokenText(qsizetype token) const;
    QStringView keyword(int statement) const;
    // Whether the statement's keyword is upperKeyword in any letter case.
    bool is(int statement, QStringView upperKeyword) const;
    // From the keyword's first character (the "(" without one) to past its own ")"
    // (to the end of the text when unclosed).
    qsizetype begin(int statement) const;
    qsizetype end(int statement) const;
    // The text between its "(" and its own ")".
    QStringView inside(int statement) const;
    // Its first direct child with the keyword, -1 when none.
    int child(int statement, QStringView upperKeyword) const;
    // Whether a statement with one of the keywords encloses it.
    bool within(int statement, std::initializer_list<QStringView> upperKeywords) const;

    // The 1-based line of a character position (lines end at LF, or at a CR not
    // followed by LF).
    int lineOf(qsizetype position) const;

private:
    QStringView m_text;
    QVector<MstsToken> m_tokens;
    QVector<Statement> m_statements;
    QVector<int> m_top;
    Problem m_problem = Problem::None;
    qsizetype m_problemAt = -1;
};

// Blanks, tabs, CR, LF and the byte-order mark: what parts MSTS tokens.
inline bool isMstsSeparator(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0xFEFF);
}

// Why a text written between double quotes would not read back as itself, at the first
// character at fault (0-based). A double quote, a backslash or a line break cannot be
// typed there: a double quote would end the text early, a backslash takes the character
// after it as its own, and a line break parts the statement's line. What a file held
// between its quotes goes back as it was written, escapes and all, but the whole must
// still read back as the statement reader reads a quoted text: no double quote that a
// backslash does not take, no backslash at the end, which would take the closing quote.
struct QuotedTextFault {
    enum Kind { TypedQuote, TypedBackslash, TypedLineBreak, QuoteWithoutBackslash, EndBackslash };
    Kind kind = TypedQuote;
    qsizetype at = 0;
};
// fromFile: per character, whether the file it goes back into held it (missing flags
// count as typed). The typed characters are looked at first, then the whole. The rule for
// every text this program writes in quotes.
std::optional<QuotedTextFault> quotedTextFault(QStringView text, const QList<bool>& fromFile = {});

// Whether a value written bare reads back as that one word: it is not empty and holds
// nothing that ends a word (a separator, a bracket, a double quote), no backslash, which
// MSTS takes as an escape, and no "+" at either end, where MSTS joins texts.
bool readsBackBare(QStringView value);
// A value written so that it reads back as itself: bare when it does (readsBackBare),
// else between double quotes with a backslash before each double quote and backslash.
// nullopt for a value holding a line break, which no quoting keeps on its line.
std::optional<QString> mstsWrittenValue(QStringView value);

// Which characters of a text still are those it held before an edit (origin, one flag
// per character of before) once the edit made it after: one edit replaces one stretch, so
// what both share at their ends keeps its flags and what stands between is typed (false).
QList<bool> originAfterEdit(QStringView before, const QList<bool>& origin, QStringView after);

// The characters of an MSTS file's bytes for reading its statements: UTF-16 in the byte
// order its mark names, UTF-8 after its mark, and otherwise every byte one Windows-1252
// character with zero bytes dropped (as the line readers take unmarked files).
QString mstsStatementText(QByteArrayView bytes);
