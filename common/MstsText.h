#pragma once

#include "common/AtomicFile.h"

#include <QByteArray>
#include <QString>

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

// Reads a whole file; nullopt-like empty + ok=false when it cannot be opened.
struct ReadResult {
    bool ok = false;
    QByteArray bytes;
};
ReadResult readWholeFile(const QString& path);
