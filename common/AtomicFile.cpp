#include "common/AtomicFile.h"

#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

WriteResult replaceFileAtomically(const QString& path, QByteArrayView bytes, unsigned mode)
{
    const QByteArray target = QFile::encodeName(path);
    const ScratchFolder::Temporary temporary = ScratchFolder::makeTemporaryOfThisRun(path, 0600, true);
    const auto failed = [](int error) {
        const bool full = error == ENOSPC || error == EFBIG || error == EDQUOT;
        return WriteResult{false,
                           full ? QStringLiteral("The disk is full: only part of the file could be written.")
                                : QString::fromLocal8Bit(std::strerror(error)),
                           full};
    };
    if (temporary.fd < 0)
        return failed(temporary.error);
    const QByteArray made = QFile::encodeName(temporary.path);
    struct stat madeSt {};
    const bool known = ::fstat(temporary.fd, &madeSt) == 0;
    // Each step reports to the test probe, which may fail it or end the run there.
    int error = probedFileOperation("create");
    for (qsizetype done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(temporary.fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            error = ENOSPC;
        else if (errno != EINTR)
            error = errno;
    }
    if (error == 0)
        error = probedFileOperation("write");
    if (error == 0 && ::fsync(temporary.fd) != 0)
        error = errno;
    if (error == 0)
        error = probedFileOperation("sync");
    if (error == 0 && ::fchmod(temporary.fd, mode_t(mode)) != 0)
        error = errno;
    if (error == 0)
        error = probedFileOperation("mode");
    if (::close(temporary.fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = probedFileOperation("close");
    if (error == 0 && ::rename(made.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        // Removed only while it is still the file made above.
        struct stat now {};
        if (known && ::lstat(made.constData(), &now) == 0 && now.st_dev == madeSt.st_dev && now.st_ino == madeSt.st_ino)
            ::unlink(made.constData());
        return failed(error);
    }
    probedFileOperation("rename"); // the new file is in place: from here on only a kill matters
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    probedFileOperation("sync folder"); // likewise
    return {true, {}};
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
