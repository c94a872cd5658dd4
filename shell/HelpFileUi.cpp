#include "shell/HelpFileUi.h"

#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "shell/HelpFile.h"

#include <QDesktopServices>

namespace {

UrlOpener& urlOpener()
{
    static UrlOpener opener;
    return opener;
}

bool openUrl(const QUrl& url)
{
    return urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
}

} // namespace

void setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

bool openHelpFile()
{
    return openHelpFile(HelpFile::fullEditionPage());
}

bool openHelpFile(const HelpFile::HelpPage& page)
{
    const QString target = HelpFile::helpTargetPath(page);
    if (target.isEmpty()) {
        showMessage(HelpFile::helpNotWrittenText(programFolder()), MessageIcon::Exclamation);
        return false;
    }
    if (!openUrl(QUrl::fromLocalFile(target))) {
        showMessage(HelpFile::helpNotOpenedText(target), MessageIcon::Exclamation);
        return false;
    }
    return true;
}

bool openHomePage()
{
    return openUrl(QUrl(HelpFile::homePageAddress()));
}
