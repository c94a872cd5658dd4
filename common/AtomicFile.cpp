#include "common/AtomicFile.h"

#include <QFile>
#include <QSaveFile>

WriteResult writeFileAtomically(const QString& path, QByteArrayView bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        const QString why = file.errorString();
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
