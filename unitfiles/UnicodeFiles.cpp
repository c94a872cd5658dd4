#include "unitfiles/UnicodeFiles.h"

#include "common/MstsLineReader.h"
#include "common/MstsText.h"
#include "common/SafeRewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

enum class FirstLine { Passes, Fails, Unreadable };

// The first-line test on a regular file, reading only as far as the verdict needs.
FirstLine firstLineOf(const QString& path)
{
    MstsLineReader reader(MstsLineReader::splitRule());
    if (!reader.open(path))
        return FirstLine::Unreadable;
    return reader.firstLinePasses() ? FirstLine::Passes : FirstLine::Fails;
}

bool lessAlphabetically(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

} // namespace

bool isUnicodeCheckedFileName(const QString& fileName)
{
    static const char* const extensions[] = {".wag", ".eng", ".sd", ".cvf", ".sms"};
    for (const char* extension : extensions) {
        const QLatin1StringView ext(extension);
        if (fileName.size() > ext.size() && fileName.endsWith(ext, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList findNonUnicodeFiles(const QString& trainsetPath)
{
    QStringList found;
    const QDir trainset(trainsetPath);
    const QFileInfoList folders =
        trainset.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& folder : folders) {
        const QFileInfoList files =
            QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& file : files) {
            if (!isUnicodeCheckedFileName(file.fileName()))
                continue;
            if (firstLineOf(file.absoluteFilePath()) == FirstLine::Fails)
                found.append(QDir::toNativeSeparators(file.absoluteFilePath()));
        }
    }
    std::sort(found.begin(), found.end(), lessAlphabetically);
    return found;
}

QString unicodeBackupPath(const QString& path)
{
    return path + QStringLiteral(".bak");
}

QByteArray widenedToUnicode(QByteArrayView eightBitText)
{
    QByteArray out;
    out.reserve(2 + 2 * eightBitText.size());
    out.append("\xFF\xFE", 2);
    for (const char b : eightBitText) {
        out.append(b);
        out.append('\0');
    }
    return out;
}

UnicodeConversion convertToUnicode(const QString& path)
{
    UnicodeConversion result;
    const QString native = QDir::toNativeSeparators(path);
    const FileSnapshot snapshot = snapshotUserFile(path, kMstsFileCap);
    if (!snapshot.ok) {
        result.reason = snapshot.error;
        return result;
    }
    // Widening is only right for 8-bit text; 16-bit text widened again is ruined.
    const QByteArray& bytes = snapshot.bytes;
    const bool marked = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (marked && bytes.size() > 2 && !bytes.contains('\0')) {
        result.outcome = UnicodeConversion::Outcome::Refused;
        result.reason = kStrayByteOrderMark;
        return result;
    }
    if (marked || bytes.contains('\0')) {
        result.outcome = UnicodeConversion::Outcome::Refused;
        result.reason = QStringLiteral("it already holds 16-bit text");
        return result;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.outcome = UnicodeConversion::Outcome::Refused;
        result.reason = QStringLiteral("it holds UTF-8 text");
        return result;
    }
    // Every window reads files of at most kMstsFileCap bytes; a converted file beyond
    // that could never be opened again.
    if (2 + 2 * qint64(bytes.size()) > kMstsFileCap) {
        result.outcome = UnicodeConversion::Outcome::Refused;
        result.reason = kConvertedTooLarge;
        return result;
    }
    if (!QFileInfo(path).isWritable()) {
        result.reason = QStringLiteral("The file ") + native + QStringLiteral(" is read-only.");
        return result;
    }
    const RewriteResult written =
        rewriteUserFile(snapshot, widenedToUnicode(bytes), unicodeBackupPath(path), BackupRule::KeepFirst);
    if (written.outcome == RewriteOutcome::Failed) {
        result.reason = written.error;
        return result;
    }
    result.outcome = UnicodeConversion::Outcome::Converted;
    result.backupPath = written.backupMade ? written.backupPath : QString();
    return result;
}

QString conversionStoppedText(const QString& nativePath, const QString& error)
{
    return QStringLiteral("The file:\n") + nativePath +
           QStringLiteral("\ncould not be converted because of the following error:\n") + error;
}

QString conversionRefusedText(const QStringList& nativePathsWithReasons)
{
    return QStringLiteral("These files were left as they are:\n") +
           nativePathsWithReasons.join(u'\n');
}
