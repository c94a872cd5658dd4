#include "common/Recycle.h"

#include "common/Questions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

RecycleResult recycleFile(const QString& path, bool confirm)
{
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return RecycleResult::Missing;
    if (confirm) {
        const QString what = info.isDir() ? QStringLiteral("the folder") : QStringLiteral("the file");
        const Answer answer = askQuestion(
            QStringLiteral("Are you sure you want to send %1 \"%2\" to the trash?")
                .arg(what, QDir::toNativeSeparators(path)),
            MessageButtons::YesNo, MessageIcon::Question);
        if (answer != Answer::Yes)
            return RecycleResult::Refused;
    }
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash)) {
        // Deleting for good instead would lose what the user may want back; say so
        // and leave the item where it is.
        showMessage(QStringLiteral("\"%1\" could not be moved to the trash and was not deleted.")
                        .arg(QDir::toNativeSeparators(path)),
                    MessageIcon::Critical);
        return RecycleResult::Failed;
    }
    return RecycleResult::Recycled;
}
