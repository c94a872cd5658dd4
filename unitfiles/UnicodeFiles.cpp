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

QString unicodeBackupPath(const QString& path, int number)
{
    if (number <= 1)
        return path + QStringLiteral(".bak");
    return path + QLatin1Char('.') + QString::number(number) + QStringLiteral(".bak");
}

namespace {

UnicodeForm refused(const QString& reason)
{
    UnicodeForm form;
    form.reason = reason;
    return form;
}

// The most characters whose MSTS Unicode text every window can still read whole.
constexpr qint64 kMostConvertedCharacters = (kMstsFileCap - 2) / 2;

} // namespace

UnicodeForm mstsUnicodeFormOf(QByteArrayView bytes)
{
    const bool sixteenBitMark = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    // A mark before 8-bit text: read as 16-bit text it is nonsense, and read as 8-bit
    // text the mark would become two characters of it.
    if (sixteenBitMark && bytes.size() > 2 && !bytes.contains('\0'))
        return refused(kStrayByteOrderMark);
    // The scan takes the file as it is; whatever else it holds, there is nothing to
    // convert, and MSTS's own form is never touched.
    if (unicodeFirstLineTestBytes(bytes)) {
        UnicodeForm form;
        form.verdict = UnicodeForm::Verdict::AlreadyUnicode;
        return form;
    }
    if (sixteenBitMark && bytes.size() % 2 != 0)
        return refused(kHalfCharacter);
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    if (!sixteenBitMark && !utf8Mark && bytes.contains('\0'))
        return refused(kUnmarkedSixteenBit);
    const std::optional<MstsFormText> read = decodeMstsText(bytes);
    if (!read)
        return refused(utf8Mark ? kBrokenUtf8 : kHalfCharacter);
    if (read->text.size() > kMostConvertedCharacters)
        return refused(kConvertedTooLarge);
    const QString text = withCrLfLineEnds(read->text);
    if (text.size() > kMostConvertedCharacters)
        return refused(kConvertedTooLarge);
    UnicodeForm form;
    form.bytes = encodeMstsUnicode(text);
    // 8-bit text is converted whatever its first line, as it always was; text in a
    // form that names itself is rewritten only to be taken by the scan.
    if (read->form != MstsTextForm::Ansi && !unicodeFirstLineTestBytes(form.bytes))
        return refused(kNoHeaderLine);
    form.verdict = UnicodeForm::Verdict::Convert;
    return form;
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
    const UnicodeForm form = mstsUnicodeFormOf(snapshot.bytes);
    if (form.verdict == UnicodeForm::Verdict::AlreadyUnicode) {
        result.outcome = UnicodeConversion::Outcome::AlreadyUnicode;
        return result;
    }
    if (form.verdict == UnicodeForm::Verdict::Refuse) {
        result.outcome = UnicodeConversion::Outcome::Refused;
        result.reason = form.reason;
        return result;
    }
    if (!QFileInfo(path).isWritable()) {
        result.reason = QStringLiteral("The file ") + native + QStringLiteral(" is read-only.");
        return result;
    }
    // The backup must hold these very bytes: a backup of an earlier conversion that
    // holds others is kept, and the next free name is taken. One that holds them
    // already serves as it is.
    QString backup;
    for (int number = 1; number < 1000 && backup.isEmpty(); ++number) {
        const QString candidate = unicodeBackupPath(path, number);
        const QFileInfo info(candidate);
        if (info.isSymLink())
            continue; // what a link holds can change under us: never the only backup
        if (!info.exists()) {
            backup = candidate;
        } else {
            const UserFileRead existing = readUserFile(candidate, snapshot.bytes.size());
            if (existing.ok() && existing.bytes == snapshot.bytes)
                backup = candidate;
        }
    }
    if (backup.isEmpty()) {
        result.reason = QStringLiteral("No free name was left for the backup of ") + native + QLatin1Char('.');
        return result;
    }
    const RewriteResult written = rewriteUserFile(snapshot, form.bytes, backup, BackupRule::KeepFirst);
    if (written.outcome == RewriteOutcome::Failed) {
        result.reason = written.error;
        return result;
    }
    result.outcome = UnicodeConversion::Outcome::Converted;
    result.backupPath = backup;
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
