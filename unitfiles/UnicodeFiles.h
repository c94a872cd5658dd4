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
        Converted, // the file now holds FF FE and its bytes widened to 16 bits
        Refused,   // not plain 8-bit text: left byte for byte as it was
        Failed,    // could not be read or replaced: left as it was
    };
    Outcome outcome = Outcome::Failed;
    QString reason;      // Refused / Failed: why, for the user (native paths)
    QString backupPath;  // Converted: the backup kept beside the file
};

// Why a listed file is left alone, besides holding 16-bit or UTF-8 text.
inline const QString kStrayByteOrderMark =
    QStringLiteral("it begins with the byte-order mark of 16-bit text, but 8-bit text follows it");
inline const QString kConvertedTooLarge =
    QStringLiteral("converted, it would be larger than 64 MiB, the most this program reads");

// The name of the backup kept beside a converted file.
QString unicodeBackupPath(const QString& path);

// Converts one file when it is 8-bit text: no byte-order mark and no zero byte, read
// again right before the conversion. The file is replaced through the safe rewrite
// (refused when it changed since it was read), with its old bytes kept as a backup
// (an existing backup is never overwritten).
UnicodeConversion convertToUnicode(const QString& path);

// The widened form: FF FE, then every byte followed by a zero byte.
QByteArray widenedToUnicode(QByteArrayView eightBitText);

// The message of a conversion that stopped: "The file:", the path, "could not be
// converted because of the following error:" and the error, one per line.
QString conversionStoppedText(const QString& nativePath, const QString& error);
// The message listing files left alone, each with its reason.
QString conversionRefusedText(const QStringList& nativePathsWithReasons);
