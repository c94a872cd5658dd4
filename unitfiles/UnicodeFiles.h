#pragma once

#include <QString>
#include <QStringList>

// The rolling-stock files that are not MSTS Unicode text, and their conversion.

// True for a file name that ends in .wag, .eng, .sd, .cvf or .sms, in any letter case.
bool isUnicodeCheckedFileName(const QString& fileName);

// checkUnicode without the window: the files lying directly in the sub-folders of
// trainsetPath whose names match the five patterns and whose first line is not 32
// characters long (zero bytes not counted). Native full paths, sorted alphabetically
// without regard to case. Links, files that cannot be read and folders that cannot be
// listed are passed over.
QStringList findNonUnicodeFiles(const QString& trainsetPath);

// What converting one listed file came to.
struct UnicodeConversion {
    enum class Outcome {
        Converted,      // the file now holds MSTS Unicode text: FF FE, UTF-16LE, CR LF
        AlreadyUnicode, // it passes the first-line test now: left as it is, no longer listed
        Refused,        // cannot be made to pass: left byte for byte as it was
        Failed,         // could not be read or replaced: left as it was
    };
    Outcome outcome = Outcome::Failed;
    QString reason;      // Refused / Failed: why, for the user (native paths)
    QString backupPath;  // Converted: the backup holding the file's old bytes
};

// Why a listed file is left alone.
inline const QString kStrayByteOrderMark =
    QStringLiteral("it begins with the byte-order mark of 16-bit text, but 8-bit text follows it");
inline const QString kConvertedTooLarge =
    QStringLiteral("converted, it would be larger than 64 MiB, the most this program reads");
inline const QString kUnmarkedSixteenBit = QStringLiteral("it holds 16-bit text without a byte-order mark");
inline const QString kHalfCharacter = QStringLiteral("its 16-bit text ends in half a character");
inline const QString kBrokenUtf8 =
    QStringLiteral("it begins with the byte-order mark of UTF-8, but not all of its text is UTF-8");
inline const QString kNoHeaderLine =
    QStringLiteral("its first line is not the 30-character header line of MSTS files");

// The name of the backup kept beside a converted file: "<file>.bak", and when that
// holds other bytes, "<file>.2.bak", "<file>.3.bak" and so on.
QString unicodeBackupPath(const QString& path, int number = 1);

// What Convert makes of a listed file's bytes.
struct UnicodeForm {
    enum class Verdict { Convert, AlreadyUnicode, Refuse };
    Verdict verdict = Verdict::Refuse;
    QByteArray bytes; // Convert: the new content
    QString reason;   // Refuse: why
};

// MSTS Unicode text of the same characters, every line end made CR LF: 16-bit text in
// either byte order after its mark and UTF-8 with or without its mark are decoded,
// 8-bit text is read as Windows-1252 (a file of CR LF lines and no byte from 0x80 to
// 0x9F thus becomes its bytes widened to 16 bits). Bytes that already pass the
// first-line test are left alone; text in a named form whose result would still
// fail it is refused (8-bit text is converted all the same, an empty file to FF FE).
UnicodeForm mstsUnicodeFormOf(QByteArrayView bytes);

// Converts one listed file, read again right before the conversion, to
// mstsUnicodeFormOf its bytes. The file is replaced through the safe rewrite
// (refused when it changed since it was read), with its old bytes kept as a backup:
// an existing backup is never overwritten; when it holds other bytes, the next free
// numbered name is used.
UnicodeConversion convertToUnicode(const QString& path);

// The message of a conversion that stopped: "The file:", the path, "could not be
// converted because of the following error:" and the error, one per line.
QString conversionStoppedText(const QString& nativePath, const QString& error);
// The message listing files left alone, each with its reason.
QString conversionRefusedText(const QStringList& nativePathsWithReasons);
