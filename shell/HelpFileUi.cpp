#include "shell/HelpFileUi.h"

#include "common/OutsideProgram.h"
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

// A file goes to the desktop's opener where there is one, which tells only once it has
// looked for a program whether it found one: when it found none, `foundNoProgram` runs.
// Qt's own hand-over starts the same opener but never hears its answer.
bool openUrl(const QUrl& url, std::function<void()> foundNoProgram = {})
{
    if (urlOpener())
        return urlOpener()(url);
    if (url.isLocalFile()) {
        const QString opener = desktopOpenerPath();
        if (!opener.isEmpty())
            return launcher().startWatched(opener, {url.toLocalFile()}, WindowShow::Normal,
                                           std::move(foundNoProgram)) != 0;
    }
    return QDesktopServices::openUrl(url);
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
    const auto notOpened = [target] { showMessage(HelpFile::helpNotOpenedText(target), MessageIcon::Exclamation); };
    if (!openUrl(QUrl::fromLocalFile(target), notOpened)) {
        notOpened();
        return false;
    }
    return true;
}

bool openHomePage()
{
    return openUrl(QUrl(HelpFile::homePageAddress()));
}
