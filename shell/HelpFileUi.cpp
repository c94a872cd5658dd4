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

// A file or an address goes to the desktop's opener where there is one, started apart
// from this program's terminal as every outside program is; it tells only once it has
// looked for a program whether it found one: when it found none, `foundNoProgram` runs,
// and when it or what it found failed at once, the user is told what it said. Qt's own
// hand-over starts the same opener on this program's terminal and never hears its answer.
bool openUrl(const QUrl& url, std::function<void()> foundNoProgram = {})
{
    if (urlOpener())
        return urlOpener()(url);
    const QString opener = desktopOpenerPath();
    if (!opener.isEmpty()) {
        const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
        return launcher().startWatched(opener, {target}, WindowShow::Normal, std::move(foundNoProgram),
                                       tellFailureOf(opener, target)) != 0;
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
