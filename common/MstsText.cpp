/*
 * Turns the bytes of MSTS files into text and back, reads user files, searches text without regard
 * to case, and splits MSTS statements into tokens and nested statements. Files are read through
 * openRegularFd and readOpened, which refuse anything but a regular file and cap the size, and
 * then decoded by decodeMstsText, which records the form so that encodeMstsText can write back the
 * same bytes, or by the more lenient mstsStatementText. MstsStatements::read records token and
 * statement positions into the text it is given, and its accessors slice that text again. The
 * keyword searches expect the keyword already upper-cased with upperOf's mapping, as
 * upperSameLength produces it.
 */
#include "common/MstsText.h"

#include "common/AnsiText.h"
#include "common/MstsLineReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QtAlgorithms>

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Only U+0020 counts as a blank here, not tabs; the result is a view into text, e.g. "  a b "
// gives "a b".
QStringView trimBlanks(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.sliced(from, to - from);
}

QString trimBlanks(const QString& text)
{
    const QStringView trimmed = trimBlanks(QStringView(text));
    // When nothing was trimmed the original string is returned, so no new string is built.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

// A negative from is taken as 0; -1 when no blank or tab stands at or after from.
qsizetype indexOfBlankOrTab(QStringView text, qsizetype from)
{
    for (qsizetype i = qMax<qsizetype>(0, from); i < text.size(); ++i) {
        if (isBlankOrTab(text[i]))
            return i;
    }
    return -1;
}

// Like trimBlanks, but tabs are dropped from both ends as well.
QStringView trimBlanksAndTabs(QStringView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlankOrTab(text[from]))
        ++from;
    while (to > from && isBlankOrTab(text[to - 1]))
        --to;
    return text.sliced(from, to - from);
}

QString trimBlanksAndTabs(const QString& text)
{
    const QStringView trimmed = trimBlanksAndTabs(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

namespace {

// One value of a unit reference from position at on; at moves past it. quoted tells
// whether it stood in double quotes.
QStringView referenceValue(QStringView line, qsizetype& at, bool& quoted)
{
    // Leading blanks and tabs are skipped; an end of line or the ")" that closes the reference
    // gives an empty view and leaves quoted unchanged.
    while (at < line.size() && isBlankOrTab(line[at]))
        ++at;
    if (at >= line.size() || line[at] == u')')
        return {};
    quoted = line[at] == u'"';
    if (quoted) {
        // An unclosed quote takes the rest of the line as the value, and at moves to the end of
        // the line.
        const qsizetype close = line.indexOf(u'"', at + 1);
        const qsizetype end = close < 0 ? line.size() : close;
        const QStringView value = line.sliced(at + 1, end - at - 1);
        at = close < 0 ? line.size() : close + 1;
        return trimBlanks(value);
    }
    // A bare value runs to the next blank or tab, or to an unbalanced ")"; parentheses that pair
    // up stay inside it, so "a(b)c)" gives "a(b)c".
    const qsizetype from = at;
    int open = 0;
    while (at < line.size() && !isBlankOrTab(line[at])) {
        if (line[at] == u'(') {
            ++open;
        } else if (line[at] == u')') {
            if (open == 0)
                break; // the ")" that closes the reference
            --open;
        }
        ++at;
    }
    return line.sliced(from, at - from);
}

} // namespace

// open is the index of the "(" of the reference, and reading starts just after it. The folder is
// read only when a name was found, so an empty quoted name leaves the folder empty. Example: in `(
// "my car" Stock )` the name is "my car" (quoted) and the folder is "Stock" (bare).
UnitReferenceValues unitReferenceValues(QStringView line, qsizetype open)
{
    UnitReferenceValues values;
    if (open < 0 || open >= line.size())
        return values;
    qsizetype at = open + 1;
    values.name = referenceValue(line, at, values.nameQuoted);
    if (!values.name.isEmpty())
        values.folder = referenceValue(line, at, values.folderQuoted);
    return values;
}

// Counts the non-zero bytes before the first CR, or in the whole view when there is none. It
// passes only when there are exactly 32, and it stops as soon as a 33rd is seen. An empty view
// fails.
bool unicodeFirstLineTestBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    int counted = 0;
    for (const char b : bytes) {
        if (b == '\r')
            break;
        if (b != '\0' && ++counted > 32)
            return false;
    }
    return counted == 32;
}

bool unicodeFirstLineTest(const QString& path)
{
    // Only the first line is read, and no more of it than the test needs.
    MstsLineReader reader;
    // A file that cannot be opened fails the test.
    return reader.open(path) && reader.firstLinePasses();
}

namespace {

// The character of one pair of bytes, its high byte first (big-endian) or last: the
// one UTF-16 reader of every text read here.
inline char16_t utf16Unit(const unsigned char* pair, bool bigEndian)
{
    // In big-endian order byte 0 is the high byte, otherwise byte 1 is; e.g. 0x41 0x00 read
    // little-endian gives U+0041.
    const int high = bigEndian ? 0 : 1;
    return char16_t((pair[high] << 8) | pair[1 - high]);
}

// One character of every pair of bytes (an odd last byte is no character), its high
// byte first or last.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    // pairs rounds down, so an odd last byte is dropped without notice.
    const qsizetype pairs = bytes.size() / 2;
    QString text(pairs, Qt::Uninitialized);
    QChar* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < pairs; ++i)
        out[i] = QChar(utf16Unit(in + 2 * i, bigEndian));
    return text;
}

// The reverse of decodeUtf16, one pair per UTF-16 unit (a surrogate pair gives two pairs); no byte
// order mark is written.
QByteArray utf16Bytes(QStringView text, bool bigEndian)
{
    const int high = bigEndian ? 0 : 1;
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        p[2 * i + high] = char(c >> 8);
        p[2 * i + 1 - high] = char(c & 0xFF);
    }
    return out;
}

} // namespace

QString decodeUtf16Le(QByteArrayView bytes)
{
    return decodeUtf16(bytes, false);
}

QByteArray makeUnicode(QStringView text)
{
    return utf16Bytes(text, false);
}

QByteArray encodeMstsUnicode(QStringView text)
{
    // The FF FE mark comes first, followed by the text in little-endian order.
    QByteArray out("\xFF\xFE", 2);
    out += makeUnicode(text);
    return out;
}

WriteResult writeMstsUnicodeFile(const QString& path, QStringView text)
{
    // The bytes written are the marked little-endian form from encodeMstsUnicode.
    return writeFileAtomically(path, encodeMstsUnicode(text));
}

namespace {

bool allAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char b) { return uchar(b) < 0x80; });
}

} // namespace

// The forms are tried in this order: a UTF-16 mark, the UTF-8 mark, unmarked UTF-8, and ANSI.
// nullopt means the bytes would not be written back unchanged in the form found, so the caller
// cannot edit them safely.
std::optional<MstsFormText> decodeMstsText(QByteArrayView bytes)
{
    MstsFormText out;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The first byte tells which of the two marks was matched.
        out.form = uchar(bytes[0]) == 0xFF ? MstsTextForm::Utf16Le : MstsTextForm::Utf16Be;
        const QByteArrayView body = bytes.sliced(2);
        // A marked UTF-16 body with an odd number of bytes is refused rather than cut short.
        if (body.size() % 2 != 0)
            return std::nullopt;
        out.text = out.form == MstsTextForm::Utf16Le ? decodeUtf16Le(body) : decodeUtf16(body, true);
        return out;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.form = MstsTextForm::Utf8Marked;
        out.text = QString::fromUtf8(bytes.sliced(3));
        // Bytes that are not valid UTF-8 decode to replacement characters, which do not encode
        // back to the same bytes, so the text is refused.
        if (out.text.toUtf8() != bytes.sliced(3))
            return std::nullopt;
        return out;
    }
    // Zero bytes in unmarked text: UTF-16 without its mark, or no text at all. Read as
    // 8-bit text, a change written into it would break it up.
    if (bytes.contains('\0'))
        return std::nullopt;
    // Pure ASCII is never labelled Utf8: it falls through to Ansi. Only non-ASCII bytes that
    // survive the UTF-8 round trip are taken as Utf8.
    if (!allAscii(bytes)) {
        QString utf8 = QString::fromUtf8(bytes);
        if (utf8.toUtf8() == bytes) {
            out.form = MstsTextForm::Utf8;
            out.text = std::move(utf8);
            return out;
        }
    }
    out.form = MstsTextForm::Ansi;
    out.text = fromAnsi(bytes);
    // Every byte has a character of its own (the five the code page leaves undefined
    // read as the C1 controls of their number), so this holds; it is checked all the same.
    if (toAnsi(out.text) != bytes)
        return std::nullopt;
    return out;
}

// Every form but Ansi always succeeds. Ansi gives nullopt when some character of the text has no
// place in the code page, which the round trip through fromAnsi shows.
std::optional<QByteArray> encodeMstsText(QStringView text, MstsTextForm form)
{
    switch (form) {
    case MstsTextForm::Utf16Le:
        return encodeMstsUnicode(text);
    case MstsTextForm::Utf16Be:
        return QByteArray("\xFE\xFF", 2) + utf16Bytes(text, true);
    case MstsTextForm::Utf8Marked:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case MstsTextForm::Utf8:
        return text.toUtf8();
    case MstsTextForm::Ansi:
        break;
    }
    QByteArray bytes = toAnsi(text);
    if (fromAnsi(bytes) != text)
        return std::nullopt;
    return bytes;
}

// CR, LF and CR LF each become one CR LF, e.g. "a\rb\nc\r\nd" gives "a\r\nb\r\nc\r\nd".
QString withCrLfLineEnds(QStringView text)
{
    QString out;
    // The reserve is only an estimate of one line end per 16 characters; appends past it still
    // grow the string.
    out.reserve(text.size() + text.size() / 16 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += QStringLiteral("\r\n");
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

#ifdef Q_OS_UNIX
namespace {

// Opens a regular file without blocking; -1 for anything else. O_NONBLOCK makes the
// open of a FIFO return at once, and fstat then turns it away.
// `noLinks`: a link in the file's place is not followed. -1 with errno set: ENOENT for
// nothing there, ELOOP for a link, EFTYPE-like EINVAL for what is not a regular file.
// `at`: the folder a relative `path` is taken in.
int openRegularFd(const QString& path, struct stat& st, bool noLinks = false, int at = AT_FDCWD)
{
    const QByteArray name = QFile::encodeName(path);
    // A path that encodes to nothing counts as nothing there (ENOENT).
    if (name.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    if (noLinks) {
        // Looked at before the open, so a device or a FIFO is never opened at all.
        if (::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) {
            errno = S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
            return -1;
        }
    }
    int fd;
    // An open cut short by a signal is tried again.
    do
        fd = ::openat(at, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (noLinks ? O_NOFOLLOW : 0));
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // Also checked after the open, because whatever sits at the path may have changed since the
    // fstatat; st then describes the file actually opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Declared here so that readUserFile and readOwnFileNoLinksAt, defined above it, can call it.
UserFileRead readOpened(int fd, const struct stat& st, qint64 maxBytes);

} // namespace
#endif

// On Unix a failed open sets missing for ENOENT and notRegular for EINVAL; any other error sets
// neither flag. Elsewhere a file larger than maxBytes is turned away before it is read.
UserFileRead readUserFile(const QString& path, qint64 maxBytes)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    const int fd = openRegularFd(path, st);
    if (fd < 0) {
        UserFileRead out;
        out.missing = errno == ENOENT;
        out.notRegular = errno == EINVAL;
        return out;
    }
    return readOpened(fd, st, maxBytes);
#else
    UserFileRead out;
    QFile file;
    if (!openUserFile(file, path))
        return out;
    if (file.size() > maxBytes) {
        out.failure = ReadFailure::TooLarge;
        return out;
    }
    // One byte past the cap is asked for, so a file that grew after size() was taken is still
    // reported as TooLarge.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return out;
    if (bytes.size() > maxBytes) {
        out.failure = ReadFailure::TooLarge;
        return out;
    }
    out.bytes = std::move(bytes);
    out.failure = ReadFailure::None;
    return out;
#endif
}

UserFileRead readOwnFileNoLinks(const QString& path, qint64 maxBytes)
{
#ifdef Q_OS_UNIX
    // Elsewhere this falls back to readUserFile.
    return readOwnFileNoLinksAt(AT_FDCWD, path, maxBytes);
#else
    return readUserFile(path, maxBytes);
#endif
}

#ifdef Q_OS_UNIX
// name is taken relative to the open folder descriptor folder. A symbolic link in its place sets
// link, and opened, when given, receives the state of the file that was opened.
UserFileRead readOwnFileNoLinksAt(int folder, const QString& name, qint64 maxBytes, struct stat* opened)
{
    struct stat st {};
    const int fd = openRegularFd(name, st, true, folder);
    if (fd < 0) {
        UserFileRead out;
        out.missing = errno == ENOENT;
        out.link = errno == ELOOP;
        out.notRegular = errno == EINVAL;
        return out;
    }
    if (opened)
        *opened = st;
    return readOpened(fd, st, maxBytes);
}
#endif

#ifdef Q_OS_UNIX
namespace {
// Reads the whole of an open regular file (`st` its state at the open) and closes it.
UserFileRead readOpened(int fd, const struct stat& st, qint64 maxBytes)
{
    UserFileRead out;
    // A file already larger than the cap at the open is not read at all.
    if (st.st_size > maxBytes) {
        ::close(fd);
        out.failure = ReadFailure::TooLarge;
        return out;
    }
    // Read one byte past the cap at most: a file growing while we read is still caught.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        // When the buffer is full and still within the cap it grows to min(maxBytes + 1, 2 * got +
        // 4096). Example: st_size 10 and maxBytes 100 give a buffer of 11; if the file grew to
        // fill it, it becomes min(101, 4118) = 101, and filling that too ends the loop with
        // TooLarge.
        if (got == bytes.size()) {
            if (got > maxBytes)
                break;
            bytes.resize(std::min<qint64>(maxBytes + 1, qint64(got) * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            // A read error other than EINTR returns with no bytes and failure left as UserFileRead
            // sets it.
            return out;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        out.failure = ReadFailure::TooLarge;
        return out;
    }
    bytes.truncate(got);
    out.bytes = std::move(bytes);
    out.failure = ReadFailure::None;
    return out;
}
} // namespace
#endif

#ifdef Q_OS_UNIX
// The caller owns the returned descriptor and must close it; size, when given, is the length at
// the open. -1 on failure, as openRegularFd gives it.
int openUserFileDescriptor(const QString& path, qint64* size)
{
    struct stat st {};
    const int fd = openRegularFd(path, st);
    if (fd >= 0 && size)
        *size = qint64(st.st_size);
    return fd;
}
#endif

// An open file is closed first. On Unix the QFile takes over the descriptor and closes it when it
// is closed (AutoCloseHandle); only if QFile refuses it is it closed here.
bool openUserFile(QFile& file, const QString& path)
{
    if (file.isOpen())
        file.close();
#ifdef Q_OS_UNIX
    struct stat st {};
    const int fd = openRegularFd(path, st);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    file.setFileName(path);
    // Elsewhere only a regular file as QFileInfo sees it is opened, with a plain QFile open.
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
#endif
}

ReadResult readWholeFile(const QString& path, qint64 maxBytes)
{
    // Keeps only ok, failure and the bytes; the missing, link and notRegular flags are dropped.
    UserFileRead read = readUserFile(path, maxBytes);
    ReadResult out;
    out.ok = read.ok();
    out.failure = read.failure;
    out.bytes = std::move(read.bytes);
    return out;
}

QStringList splitTextLines(QByteArrayView bytes)
{
    // Lines are split by the rule MstsLineReader splits by, so both give the same lines.
    return splitLines(bytes, MstsLineReader::splitRule());
}

std::optional<QStringList> readTextLines(const QString& path, qint64 maxBytes)
{
    // Any read failure, a file that is too large among them, gives nullopt.
    const ReadResult read = readWholeFile(path, maxBytes);
    if (!read.ok)
        return std::nullopt;
    return splitTextLines(read.bytes);
}

// ---- Case-insensitive keyword search ------------------------------------------------

namespace {

inline char16_t upperOf(char16_t c)
{
    // ASCII is handled without the Unicode table; each UTF-16 unit is mapped on its own, so
    // surrogate halves stay as they are.
    if (c < 128)
        return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    const char32_t u = QChar::toUpper(char32_t(c));
    // A mapping that leaves the basic plane would change the length: keep the character.
    return u > 0xFFFF ? c : char16_t(u);
}

// Upper case of n characters from in to out. The ASCII form is a loop the compiler
// vectorises; only texts with other characters take the table lookup.
void upperInto(const char16_t* in, char16_t* out, qsizetype n)
{
    // any gathers the bits of every unit, and a result below 128 means all were ASCII. char16_t(c
    // - 'a') < 26 holds only for 'a'..'z', because smaller values wrap around to large ones: 'q'
    // gives 16 and becomes 'Q', while '@' gives 0xFFDF and stays.
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        any |= c;
        out[i] = char16_t(c - (char16_t(c - u'a') < 26 ? 32 : 0));
    }
    if (any < 128)
        return;
    // Units of 128 and above were left unchanged by the first loop and are mapped here one by one.
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] >= 128)
            out[i] = upperOf(in[i]);
    }
}

// Starts at index 1 because every caller has already matched the first character; keyword must
// already be upper case.
inline bool restMatches(const char16_t* text, const char16_t* keyword, qsizetype length)
{
    for (qsizetype j = 1; j < length; ++j) {
        if (upperOf(text[j]) != keyword[j])
            return false;
    }
    return true;
}

} // namespace

// from is clamped to 0; an empty piece is found at from while from is at most the length of text,
// else -1.
qsizetype indexOfExact(QStringView text, QStringView piece, qsizetype from)
{
    const qsizetype n = text.size();
    const qsizetype m = piece.size();
    if (from < 0)
        from = 0;
    if (m == 0)
        return from <= n ? from : -1;
    if (from > n - m)
        return -1;
    const char16_t* s = text.utf16();
    const char16_t* k = piece.utf16();
    const qsizetype lastStart = n - m;
    qsizetype i = from;
    const auto matches = [&](qsizetype at) { return std::memcmp(s + at, k, size_t(m) * sizeof(char16_t)) == 0; };
#if defined(__SSE2__)
    // Each of the eight start positions in a block is kept only if both the first and the last
    // character of the piece match there; memcmp then confirms it.
    const __m128i first = _mm_set1_epi16(short(k[0]));
    const __m128i last = _mm_set1_epi16(short(k[m - 1]));
    // With i + 8 <= lastStart + 1, the last unit read, s[i + m - 1 + 7], is at most s[n - 1], so
    // the loads stay inside text.
    while (i + 8 <= lastStart + 1) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(v, first), _mm_cmpeq_epi16(w, last))));
        while (mask) {
            // movemask gives two bits per 16-bit lane, so half the count of trailing zeros is the
            // lane; clearing both of its bits moves on to the next candidate.
            const qsizetype j = qCountTrailingZeroBits(mask) / 2;
            if (matches(i + j))
                return i + j;
            mask &= ~(3u << (2 * j));
        }
        i += 8;
    }
#endif
    // Takes the starts left over after the blocks, and every start in builds without SSE2.
    for (; i <= lastStart; ++i) {
        if (s[i] == k[0] && matches(i))
            return i;
    }
    return -1;
}

// Same length as text, so a position found in the upper-cased copy is the same position in the
// original.
QString upperSameLength(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    upperInto(text.utf16(), reinterpret_cast<char16_t*>(out.data()), text.size());
    return out;
}

// upperKeyword must already be upper-cased as upperSameLength does it, since only the text is
// upper-cased here. Empty and out-of-range cases behave as in indexOfExact.
qsizetype indexOfUpper(QStringView text, QStringView upperKeyword, qsizetype from)
{
    const qsizetype n = text.size();
    const qsizetype m = upperKeyword.size();
    if (from < 0)
        from = 0;
    if (m == 0)
        return from <= n ? from : -1;
    if (from > n - m)
        return -1;
    const char16_t* s = text.utf16();
    const char16_t* k = upperKeyword.utf16();
    const char16_t first = k[0];
    const qsizetype lastStart = n - m;
    qsizetype i = from;
    if (first < 128) {
        // Only these characters upper-case to an ASCII one: itself, its small letter,
        // and dotless i and long s (to I and S).
        const char16_t small = (first >= u'A' && first <= u'Z') ? char16_t(first + 32) : first;
        // For any first character other than 'I' or 'S', other is the character itself, and the
        // third compare adds nothing.
        const char16_t other = first == u'I' ? char16_t(0x131) : first == u'S' ? char16_t(0x17F) : first;
#if defined(__SSE2__)
        // Blocks of eight starts where both the first and the last character of the
        // keyword could match; only those are compared in full.
        const char16_t end = k[m - 1];
        const bool endAscii = end < 128;
        const char16_t endSmall = (end >= u'A' && end <= u'Z') ? char16_t(end + 32) : end;
        const char16_t endOther = end == u'I' ? char16_t(0x131) : end == u'S' ? char16_t(0x17F) : end;
        const __m128i a = _mm_set1_epi16(short(first));
        const __m128i b = _mm_set1_epi16(short(small));
        const __m128i c = _mm_set1_epi16(short(other));
        const __m128i ea = _mm_set1_epi16(short(end));
        const __m128i eb = _mm_set1_epi16(short(endSmall));
        const __m128i ec = _mm_set1_epi16(short(endOther));
        while (i + 8 <= lastStart + 1) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b)), _mm_cmpeq_epi16(v, c));
            // The last character filters the candidates only when it is ASCII and is not also the
            // first; otherwise the first-character hits alone go to restMatches.
            if (endAscii && m > 1) {
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
                hits = _mm_and_si128(hits, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(w, ea), _mm_cmpeq_epi16(w, eb)),
                                                        _mm_cmpeq_epi16(w, ec)));
            }
            unsigned mask = unsigned(_mm_movemask_epi8(hits));
            while (mask) {
                const qsizetype j = qCountTrailingZeroBits(mask) / 2;
                if (restMatches(s + i + j, k, m))
                    return i + j;
                mask &= ~(3u << (2 * j));
            }
            i += 8;
        }
#endif
        for (; i <= lastStart; ++i) {
            const char16_t ch = s[i];
            if ((ch == first || ch == small || ch == other) && restMatches(s + i, k, m))
                return i;
        }
        return -1;
    }
    // A keyword starting outside ASCII has each character of the text upper-cased with upperOf,
    // with no block filter.
    for (; i <= lastStart; ++i) {
        if (upperOf(s[i]) == first && restMatches(s + i, k, m))
            return i;
    }
    return -1;
}

// The search runs from the last possible start back to 0; an empty keyword is found at the end of
// the text.
qsizetype lastIndexOfUpper(QStringView text, QStringView upperKeyword)
{
    const qsizetype m = upperKeyword.size();
    if (m > text.size())
        return -1;
    if (m == 0)
        return text.size();
    const char16_t* s = text.utf16();
    const char16_t* k = upperKeyword.utf16();
    for (qsizetype i = text.size() - m; i >= 0; --i) {
        if (upperOf(s[i]) == k[0] && restMatches(s + i, k, m))
            return i;
    }
    return -1;
}

namespace {

// indexOfKeyword and indexOfKeywordUpper: anyCase compares each character of the
// text upper-cased, as indexOfUpper does.
qsizetype findKeyword(QStringView text, QStringView keyword, qsizetype from, qsizetype* length, bool anyCase)
{
    // A keyword without blanks, or one that begins with a blank, is searched as a single piece.
    const qsizetype firstBlank = keyword.indexOf(u' ');
    if (firstBlank <= 0) {
        const qsizetype at = anyCase ? indexOfUpper(text, keyword, from) : indexOfExact(text, keyword, from);
        if (length)
            *length = at < 0 ? 0 : keyword.size();
        return at;
    }
    // The words before the first blank are searched as fast as any piece; the rest is
    // compared where they stand.
    const QStringView head = keyword.first(firstBlank);
    const auto findHead = [&](qsizetype at) {
        return anyCase ? indexOfUpper(text, head, at) : indexOfExact(text, head, at);
    };
    const qsizetype n = text.size();
    // Each run of blanks in the keyword stands for one or more blanks or tabs in the text, and
    // other characters match one for one. Example: keyword "A B" in text "xa \tb" with anyCase:
    // the head "A" is found at 1, the blank run takes " \t", 'b' upper-cases to 'B', and length
    // becomes 5 - 1 = 4.
    for (qsizetype at = findHead(from); at >= 0; at = findHead(at + 1)) {
        qsizetype t = at + head.size();
        qsizetype k = firstBlank;
        bool matches = true;
        while (matches && k < keyword.size()) {
            if (keyword[k] == u' ') {
                while (k < keyword.size() && keyword[k] == u' ')
                    ++k;
                matches = t < n && isBlankOrTab(text[t]);
                while (t < n && isBlankOrTab(text[t]))
                    ++t;
            } else {
                // Index 0 stands in when t has run past the end, so nothing is read out of range;
                // matches is false in that case anyway. A head was found, so the text is not
                // empty.
                const char16_t c = text[t < n ? t : 0].unicode();
                matches = t < n && (anyCase ? upperOf(c) : c) == keyword[k].unicode();
                ++t;
                ++k;
            }
        }
        if (matches) {
            if (length)
                *length = t - at;
            return at;
        }
    }
    // length is 0 when nothing matched.
    if (length)
        *length = 0;
    return -1;
}

} // namespace

qsizetype indexOfKeyword(QStringView text, QStringView keyword, qsizetype from, qsizetype* length)
{
    return findKeyword(text, keyword, from, length, false);
}

qsizetype indexOfKeywordUpper(QStringView text, QStringView upperKeyword, qsizetype from, qsizetype* length)
{
    return findKeyword(text, upperKeyword, from, length, true);
}

// ---- Unit file text ------------------------------------------------------------------

QString unitTextFromBytes(QByteArrayView bytes)
{
    // Read in the byte order its mark names, through the one UTF-16 reader: a
    // big-endian file's mark reads as U+FEFF as well, so both give the same text. The
    // pairs are read straight into the widened text; a decoded copy first would cost
    // an allocation per file.
    const bool bigEndian = bytes.startsWith("\xFE\xFF");
    // Without a mark the bytes are read little-endian. A mark is not skipped: it stays as the
    // first character, U+FEFF. An odd last byte is dropped.
    const qsizetype n = bytes.size() / 2;
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    // A CR becomes three characters, every other character at most two: room for the
    // worst case costs less than counting the line ends first.
    QString out(3 * n, Qt::Uninitialized);
    char16_t* t = reinterpret_cast<char16_t*>(out.data());
    qsizetype o = 0;
    qsizetype i = 0;
    const auto putSpecial = [&](char16_t c) {
        switch (c) {
        // A tab becomes a single blank.
        case u'\t':
            t[o++] = u' ';
            break;
        case u'\r':
            // CR -> CR LF, then that LF -> CR LF.
            t[o++] = u'\r';
            t[o++] = u'\r';
            t[o++] = u'\n';
            break;
        case u'\n':
            t[o++] = u'\r';
            t[o++] = u'\n';
            break;
        default:
            t[o++] = c;
        }
    };
#if defined(__SSE2__)
    // Whole 16-bit lanes are loaded in host order, so the block path is used only on little-endian
    // hosts; a big-endian file has its bytes swapped by the shifts.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // Eight characters at a time (the pairs of a big-endian file swapped in the
        // register): tabs become blanks there, and a CR or LF ends the block there. The
        // output never runs short of the input, so a whole block may be stored even
        // when only part of it counts.
        const __m128i tab = _mm_set1_epi16(short(u'\t'));
        const __m128i tabToBlank = _mm_set1_epi16(short(u'\t' ^ u' '));
        const __m128i cr = _mm_set1_epi16(short(u'\r'));
        const __m128i lf = _mm_set1_epi16(short(u'\n'));
        while (i + 8 <= n) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 2 * i));
            if (bigEndian)
                v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            // Lanes equal to a tab are XORed with tab ^ blank, which turns each of them into a
            // blank and leaves the rest unchanged.
            v = _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi16(v, tab), tabToBlank));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + o), v);
            const unsigned ends = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf))));
            if (ends == 0) {
                i += 8;
                o += 8;
                continue;
            }
            // k is the lane of the first CR or LF; the units before it are kept as stored, that
            // line end is expanded by putSpecial, and the block starts again just after it.
            const qsizetype k = qCountTrailingZeroBits(ends) / 2;
            i += k;
            o += k;
            putSpecial(utf16Unit(raw + 2 * i, bigEndian));
            ++i;
        }
    }
#endif
    for (; i < n; ++i)
        putSpecial(utf16Unit(raw + 2 * i, bigEndian));
    // Cuts the string from its worst-case 3 * n size down to what was written.
    out.truncate(o);
    return out;
}

void WorkingText::keepBefore(qsizetype position)
{
    // position is clamped to the current text, so afterwards size() equals it.
    position = qBound<qsizetype>(0, position, size());
    m_text.truncate(m_begin + position);
}

void WorkingText::keepAfter(qsizetype position)
{
    // Drops the characters up to and including position: position 3 drops the first four
    // characters, and -1 drops none.
    m_begin += qBound<qsizetype>(0, position + 1, size());
}

// Each non-overlapping occurrence of piece from start on shrinks to one blank, e.g. "abXYcdXY"
// becomes "ab cd ". The search goes on after each occurrence, so "aaa" with piece "aa" changes
// only once.
void WorkingText::blankOut(QStringView piece, qsizetype start)
{
    if (piece.isEmpty())
        return;
    const QStringView whole(m_text);
    // A piece that points into m_text would be overwritten while it is still being compared
    // against, so it is copied first.
    if (piece.data() >= whole.data() && piece.data() < whole.data() + whole.size()) {
        // The piece lies in the text that is about to change under it.
        const QString copy = piece.toString();
        blankOut(copy, start);
        return;
    }
    qsizetype hit = indexOfExact(text(), piece, start);
    if (hit < 0)
        return;
    // In place: every write lands before the place the next search starts from.
    char16_t* d = reinterpret_cast<char16_t*>(m_text.data()) + m_begin;
    const qsizetype n = size();
    const QStringView view(d, n);
    // w is where kept text is written and r is where it is read from. w never passes r, so the
    // memmoves only move text towards the front and never touch what is still to be searched.
    qsizetype w = hit;
    qsizetype r = hit;
    while (hit >= 0) {
        if (w != r)
            std::memmove(d + w, d + r, size_t(hit - r) * sizeof(char16_t));
        w += hit - r;
        d[w++] = u' ';
        r = hit + piece.size();
        hit = indexOfExact(view, piece, r);
    }
    // Moves the tail after the last occurrence into place before the text is cut to its new
    // length.
    std::memmove(d + w, d + r, size_t(n - r) * sizeof(char16_t));
    w += n - r;
    m_text.truncate(m_begin + w);
}

// ---- MSTS statements -----------------------------------------------------------------

MstsStatements MstsStatements::read(QStringView text)
{
    MstsStatements result;
    result.m_text = text;
    // Only the first problem is kept, with its position. TooManyTokens and TooDeep stop the
    // reading, StrayClose is skipped and reading goes on, and an unclosed quote takes the rest of
    // the text.
    auto fail = [&result](Problem problem, qsizetype at) {
        if (result.m_problem == Problem::None) {
            result.m_problem = problem;
            result.m_problemAt = at;
        }
    };

    // The statements open at this point, innermost last; bounded by kMaxDepth.
    QVector<int> open;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (isMstsSeparator(c)) {
            ++i;
            continue;
        }
        if (result.m_tokens.size() >= kMaxTokens) {
            fail(Problem::TooManyTokens, i);
            break;
        }
        MstsToken token;
        token.begin = i;
        if (c == u'(' || c == u')') {
            token.kind = c == u'(' ? MstsToken::Kind::Open : MstsToken::Kind::Close;
            token.end = ++i;
        } else if (c == u'"') {
            token.kind = MstsToken::Kind::Quoted;
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash takes the next character with it, so \" does not close the text. A
                // backslash as the very last character is an ordinary one, and the quote then
                // stays unclosed.
                if (text[i] == u'\\' && i + 1 < n) {
                    i += 2;
                } else if (text[i] == u'"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    ++i;
                }
            }
            if (!closed) {
                i = n;
                fail(Problem::UnclosedQuote, token.begin);
            }
            token.end = i;
        } else {
            token.kind = MstsToken::Kind::Word;
            while (i < n && !isMstsSeparator(text[i]) && text[i] != u'(' && text[i] != u')' && text[i] != u'"')
                ++i;
            token.end = i;
        }
        const qsizetype index = result.m_tokens.size();
        result.m_tokens.append(token);

        if (token.kind == MstsToken::Kind::Open) {
            if (open.size() >= kMaxDepth) {
                fail(Problem::TooDeep, token.begin);
                break;
            }
            Statement statement;
            // Statements record their parent, their depth and the token index of their "("; their
            // values are token indices of words and quoted texts.
            statement.parent = open.isEmpty() ? -1 : open.last();
            statement.depth = int(open.size());
            statement.open = index;
            // A word right before the "(" is the statement's keyword, not a value.
            if (index > 0 && result.m_tokens[index - 1].kind == MstsToken::Kind::Word) {
                // The word before "(" was stored as a value of the enclosing statement; it is
                // taken off there and becomes the new statement's keyword. At top level words are
                // stored nowhere but can still be keywords. Example: `A ( B "x" C ( ) )` makes A
                // top, with values B and "x" and a child with keyword C.
                QVector<qsizetype>* values = open.isEmpty() ? nullptr : &result.m_statements[open.last()].values;
                if (!values || values->isEmpty() || values->last() == index - 1) {
                    statement.keyword = index - 1;
                    if (values && !values->isEmpty())
                        values->removeLast();
                }
            }
            const int id = int(result.m_statements.size());
            if (statement.parent < 0)
                result.m_top.append(id);
            else
                result.m_statements[statement.parent].children.append(id);
            result.m_statements.append(statement);
            open.append(id);
        } else if (token.kind == MstsToken::Kind::Close) {
            if (open.isEmpty()) {
                fail(Problem::StrayClose, token.begin);
                // The stray ")" stays among the tokens, though it closes nothing.
                continue;
            }
            result.m_statements[open.last()].close = index;
            open.removeLast();
        } else if (!open.isEmpty()) {
            result.m_statements[open.last()].values.append(index);
        }
    }
    if (!open.isEmpty())
        fail(Problem::Unclosed, result.begin(open.first()));
    return result;
}

QStringView MstsStatements::tokenText(qsizetype token) const
{
    // An index out of range, such as a missing keyword, gives an empty view.
    if (token < 0 || token >= m_tokens.size())
        return {};
    const MstsToken& t = m_tokens[token];
    if (t.kind != MstsToken::Kind::Quoted)
        return m_text.sliced(t.begin, t.end - t.begin);
    // The opening quote is dropped, and the closing one too when there is one. The test to - 1 >=
    // from keeps a lone unclosed quote from being taken as its own closing quote. Escapes are left
    // in the text as written.
    const qsizetype from = t.begin + 1;
    qsizetype to = t.end;
    if (to > from && m_text[to - 1] == u'"' && to - 1 >= from)
        --to;
    return m_text.sliced(from, to - from);
}

QStringView MstsStatements::keyword(int statement) const
{
    // Asked for every statement by every reader's loops: no copy of the statement.
    if (statement < 0 || statement >= m_statements.size())
        return {};
    return tokenText(m_statements[statement].keyword);
}

bool MstsStatements::is(int statement, QStringView upperKeyword) const
{
    // Equal length plus a match at 0 makes this a whole-keyword, case-insensitive compare;
    // upperKeyword must be upper case.
    const QStringView word = keyword(statement);
    return word.size() == upperKeyword.size() && indexOfUpper(word, upperKeyword) == 0;
}

qsizetype MstsStatements::begin(int statement) const
{
    // Starts at the keyword when there is one, else at the "("; statement must be a valid index,
    // since none of these accessors checks it.
    const Statement& s = m_statements[statement];
    return m_tokens[s.keyword >= 0 ? s.keyword : s.open].begin;
}

qsizetype MstsStatements::end(int statement) const
{
    const Statement& s = m_statements[statement];
    return s.close >= 0 ? m_tokens[s.close].end : m_text.size();
}

// The text between the parentheses, neither of them included.
QStringView MstsStatements::inside(int statement) const
{
    const Statement& s = m_statements[statement];
    const qsizetype from = m_tokens[s.open].end;
    const qsizetype to = s.close >= 0 ? m_tokens[s.close].begin : m_text.size();
    return m_text.sliced(from, to - from);
}

int MstsStatements::child(int statement, QStringView upperKeyword) const
{
    // Only direct children are looked at, and the first one that matches wins.
    for (const int c : m_statements[statement].children) {
        if (is(c, upperKeyword))
            return c;
    }
    return -1;
}

bool MstsStatements::within(int statement, std::initializer_list<QStringView> upperKeywords) const
{
    // Only the ancestors are tested, never the statement itself.
    for (int p = m_statements[statement].parent; p >= 0; p = m_statements[p].parent) {
        for (const QStringView k : upperKeywords) {
            if (is(p, k))
                return true;
        }
    }
    return false;
}

int MstsStatements::lineOf(qsizetype position) const
{
    int line = 1;
    const qsizetype to = qMin(position, m_text.size());
    for (qsizetype i = 0; i < to; ++i) {
        if (m_text[i] == u'\n' || (m_text[i] == u'\r' && (i + 1 >= m_text.size() || m_text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

std::optional<QuotedTextFault> quotedTextFault(QStringView text, const QList<bool>& fromFile)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // fromFile marks characters taken from the file as they were; QList::value gives false
        // past its end, so characters beyond the list count as typed.
        if (fromFile.value(i))
            continue;
        const QChar c = text[i];
        if (c == u'"')
            return QuotedTextFault{QuotedTextFault::TypedQuote, i};
        if (c == u'\\')
            return QuotedTextFault{QuotedTextFault::TypedBackslash, i};
        if (c == u'\r' || c == u'\n')
            return QuotedTextFault{QuotedTextFault::TypedLineBreak, i};
    }
    // Read back as the statement reader reads a quoted text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"')
            return QuotedTextFault{QuotedTextFault::QuoteWithoutBackslash, i};
        if (text[i] == u'\\' && ++i >= text.size())
            return QuotedTextFault{QuotedTextFault::EndBackslash, i - 1};
    }
    return std::nullopt;
}

bool readsBackBare(QStringView value)
{
    // A value that would read back as one word: it must not be empty, must not start or end with
    // '+', and must hold no separator, parenthesis, quote or backslash.
    if (value.isEmpty() || value.startsWith(u'+') || value.endsWith(u'+'))
        return false;
    for (const QChar c : value) {
        // What ends a word for the statement reader, and the escape character.
        if (isMstsSeparator(c) || c == u'(' || c == u')' || c == u'"' || c == u'\\')
            return false;
    }
    return true;
}

std::optional<QString> mstsWrittenValue(QStringView value)
{
    if (readsBackBare(value))
        return value.toString();
    // A line break cannot be written inside a value, so none is given back.
    if (value.contains(u'\r') || value.contains(u'\n'))
        return std::nullopt;
    QString quoted;
    quoted.reserve(value.size() + 2);
    quoted += u'"';
    // Quotes and backslashes get a backslash before them, e.g. `my "x"` is written as "my \"x\"".
    for (const QChar c : value) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QList<bool> originAfterEdit(QStringView before, const QList<bool>& origin, QStringView after)
{
    // The common head and tail of before and after keep their flags, and the changed middle is
    // marked as not from the file. tail is bounded by shortest - head, so the two never overlap.
    // Example: "abcd" with all flags true, edited to "abXd", gives true, true, false, true.
    const qsizetype shortest = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shortest && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shortest - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    QList<bool> flags = origin;
    // An origin list shorter than before is padded with false.
    flags.resize(before.size(), false);
    QList<bool> now = flags.mid(0, head);
    now.resize(after.size() - tail, false);
    now += flags.mid(flags.size() - tail);
    return now;
}

QString mstsStatementText(QByteArrayView bytes)
{
    // The FF FE form is decoded directly, with no round-trip check and an odd last byte dropped.
    if (bytes.startsWith("\xFF\xFE"))
        return decodeUtf16Le(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")) {
        // When decodeMstsText refuses a big-endian or UTF-8-marked text, it falls through to the
        // ANSI reading below, and the mark bytes then become characters of the text.
        if (const auto decoded = decodeMstsText(bytes))
            return decoded->text;
    }
    QByteArray plain = bytes.toByteArray();
    // Zero bytes are dropped, so unmarked UTF-16 reads as its 8-bit characters rather than
    // failing.
    plain.removeIf([](char b) { return b == '\0'; });
    return fromAnsi(plain);
}
