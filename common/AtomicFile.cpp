#include "common/AtomicFile.h"

#include "common/SafeRewrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace {

WriteResult writeRegularFile(const QString& path, QByteArrayView bytes)
{
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile flushes inside commit() and takes a short write
    // there (disk full, file size limit) for success, committing a cut-off file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, file.errorString()};
    errno = 0;
    const qint64 written = bytes.isEmpty() ? 0 : file.write(bytes.data(), bytes.size());
    // A write cut short after some bytes leaves no error on the file, only in errno.
    const int writeError = errno;
    if (written != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        QString why = file.errorString();
        if (file.error() == QFileDevice::NoError || why.isEmpty())
            why = writeError == ENOSPC || writeError == EFBIG || writeError == EDQUOT
                ? QStringLiteral("The disk is full: only part of the file could be written.")
                : QStringLiteral("Only part of the file could be written.");
        file.cancelWriting();
        return {false, why};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

} // namespace

WriteResult writeFileAtomically(const QString& path, QByteArrayView bytes)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return writeRegularFile(path, bytes);
    // QSaveFile would write to the link's target, wherever that lies. The bytes go to
    // a new file beside the link instead, which then replaces the link itself.
    return replaceWithNewFile(path, bytes);
}

WriteResult appendFileAtomically(const QString& path, QByteArrayView bytes)
{
    QByteArray content;
    QFile old(path);
    if (old.exists()) {
        if (!old.open(QIODevice::ReadOnly))
            return {false, old.errorString()};
        content = old.readAll();
        old.close();
    }
    content.append(bytes.data(), bytes.size());
    return writeFileAtomically(path, content);
}
