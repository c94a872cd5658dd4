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

// Text files read line by line: the bytes up to each CR form a line, zero bytes are
// dropped, an LF after the CR (zero bytes between allowed) is skipped, and every
// other byte is one Windows-1252 character. A UTF-16LE file of plain text thus reads
// as its plain characters, its first line starting with the two byte-order-mark
// characters (U+00FF U+00FE). An LF without a CR stays part of the line. Nothing
// after the last line end but zero bytes gives no further line. A line keeps at most
// MstsLineReader::kMaxLineLength characters. (MstsLineReader::splitRule.)
QStringList splitTextLines(QByteArrayView bytes);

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
    bool ok() const { return failure == ReadFailure::None; }
};

// Consist, activity, service, route and unit files are never near this size.
inline constexpr qint64 kMstsFileCap = 64LL * 1024 * 1024;

// Reads the whole file when it is a regular file of at most maxBytes bytes.
UserFileRead readUserFile(const QString& path, qint64 maxBytes = kMstsFileCap);

// Opens path read-only for reading piece by piece (line readers) when it is a regular
// file; the open does not block on a FIFO. false leaves file closed.
bool openUserFile(QFile& file, const QString& path);

// Reads a whole file of at most maxBytes; ok=false when it cannot be opened or is larger.
struct ReadResult {
    bool ok = false;
    QByteArray bytes;
    ReadFailure failure = ReadFailure::CannotOpen;
};
ReadResult readWholeFile(const QString& path, qint64 maxBytes = kMstsFileCap);

// splitTextLines of a whole file; nullopt when it cannot be opened or is larger than maxBytes.
std::optional<QStringList> readTextLines(const QString& path, qint64 maxBytes = kMstsFileCap);
