#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdlib>

// The folder for pictures a test leaves for a person to look at: the one named by
// VANTOREL_ARTEFACT_DIR, else `preferred`. Where that cannot be made or written (a
// checkout of another user, a read-only tree), a fresh folder of this run's own under
// the temporary folder takes its place, so the verdict never depends on where the
// checkout lies or who runs the tests.
inline QString artefactFolder(const QString& preferred)
{
    const QString wanted = qEnvironmentVariable("VANTOREL_ARTEFACT_DIR", preferred);
    if (QDir().mkpath(wanted) && QFileInfo(wanted).isWritable())
        return wanted;
    static const QString own = [] {
        QByteArray pattern = QDir::temp().filePath(QStringLiteral("vantorel-artefacts-XXXXXX")).toLocal8Bit();
        return mkdtemp(pattern.data()) ? QString::fromLocal8Bit(pattern) : QString();
    }();
    return own;
}
