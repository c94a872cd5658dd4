#include "unitfiles/UnicodeFiles.h"

#include "common/MstsText.h"
#include "common/SafeRewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class FirstLine { Passes, Fails, Unreadable };

// The first-line test on a regular file, reading only as far as the verdict needs.
// Opened without following a link and without blocking, so a FIFO or device put in
// the file's place is never waited on.
FirstLine firstLineOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return FirstLine::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FirstLine::Unreadable;
    }
    QByteArray head;
    int counted = 0;
    bool lineEnded = false;
    char buffer[4096];
    while (!lineEnded && counted <= 32 && head.size() < kMstsFileCap) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return FirstLine::Unreadable;
        }
        if (n == 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            head.append(buffer[i]);
            if (buffer[i] == '\r') {
                lineEnded = true;
                break;
            }
            if (buffer[i] != '\0')
                ++counted;
        }
    }
    ::close(fd);
    return unicodeFirstLineTestBytes(head) ? FirstLine::Passes : FirstLine::Fails;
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
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.contains('\0')) {
        result.outcome = UnicodeConversion::Outcome::Refused;
        result.reason = QStringLiteral("it already holds 16-bit text");
        return result;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.outcome = UnicodeConversion::Outcome::Refused;
        result.reason = QStringLiteral("it holds UTF-8 text");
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
    return QStringLiteral("These files were left as they are, since they are not 8-bit text:\n") +
           nativePathsWithReasons.join(u'\n');
}
