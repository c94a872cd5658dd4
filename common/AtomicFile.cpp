#include "common/AtomicFile.h"

#include <QFile>
#include <QSaveFile>

WriteResult writeFileAtomically(const QString& path, QByteArrayView bytes)
{
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile flushes inside commit() and takes a short write
    // there (disk full, file size limit) for success, committing a cut-off file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, file.errorString()};
    const qint64 written = bytes.isEmpty() ? 0 : file.write(bytes.data(), bytes.size());
    if (written != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        QString why = file.errorString();
        if (file.error() == QFileDevice::NoError || why.isEmpty())
            why = QStringLiteral("Only part of the file could be written.");
        file.cancelWriting();
        return {false, why};
    }
    if (!file.commit())
        return {false, file.errorString()};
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
