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
    const auto failed = [](int error) {
        const bool full = error == ENOSPC || error == EFBIG || error == EDQUOT;
        return WriteResult{false,
                           full ? QStringLiteral("The disk is full: only part of the file could be written.")
                                : QString::fromLocal8Bit(std::strerror(error)),
                           full};
    };
    // The folder is opened once: the new file is found, renamed and, on failure, removed
    // through it, so nothing done after the check goes by the path again.
    const QFileInfo info(path);
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return failed(errno);
    const QByteArray target = QFile::encodeName(info.fileName());
    const ScratchFolder::Temporary temporary = ScratchFolder::makeTemporaryOfThisRun(path, 0600, true);
    if (temporary.fd < 0) {
        ::close(folder);
        return failed(temporary.error);
    }
    const QByteArray made = QFile::encodeName(QFileInfo(temporary.path).fileName());
    // The file made is the one the folder holds under its name: only then is it ours to
    // rename or remove. Otherwise it is left for the next start-up, which checks again.
    struct stat madeSt {};
    struct stat listed {};
    const bool ours = ::fstat(temporary.fd, &madeSt) == 0
        && ::fstatat(folder, made.constData(), &listed, AT_SYMLINK_NOFOLLOW) == 0
        && listed.st_dev == madeSt.st_dev && listed.st_ino == madeSt.st_ino;
    // Each step reports to the test probe, which may fail it or end the run there.
    int error = ours ? probedFileOperation("create") : ESTALE;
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
    if (error == 0 && ::renameat(folder, made.constData(), folder, target.constData()) != 0)
        error = errno;
    if (error != 0) {
        // Removed only while it is still the file made above.
        struct stat now {};
        if (ours && ::fstatat(folder, made.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && now.st_dev == madeSt.st_dev && now.st_ino == madeSt.st_ino)
            ::unlinkat(folder, made.constData(), 0);
        ::close(folder);
        return failed(error);
    }
    probedFileOperation("rename"); // the new file is in place: from here on only a kill matters
    ::fsync(folder);
    ::close(folder);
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
