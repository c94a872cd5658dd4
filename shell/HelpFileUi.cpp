#include "shell/HelpFileUi.h"

#include "shell/HelpFile.h"

#include <QDesktopServices>
#include <QUrl>

bool openHelpFile()
{
    const QString target = HelpFile::helpTargetPath();
    return !target.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

bool openHomePage()
{
    return QDesktopServices::openUrl(QUrl(HelpFile::homePageAddress()));
}
