#include "shell/HelpFile.h"

#include "common/AtomicFile.h"
#include "common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace HelpFile {
namespace {
// Compiled help needs the Windows help viewer; other systems get the HTML page.
bool compiledHelpViewerExists()
{
#if defined(Q_OS_WIN)
    return true;
#else
    return false;
#endif
}

const char kHomePage[] = "https://vantorel.example.org/";

const char kOwnHelp[] = R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Vantorel help</title></head>
<body>
<h1>Vantorel</h1>
<p>Vantorel builds consists for Microsoft Train Simulator from the engines and wagons
installed in its <code>TRAINS\TRAINSET</code> folder, and tests and repairs those files.</p>
<h2>First start</h2>
<p>Choose the Train Simulator folder, then the text editor in which reports and unit files
are opened, and, if you have one, a 3D shape viewer and the folder where it saves its
screenshots. All of these can be changed later in the <b>Options</b> menu.</p>
<h2>Building a consist</h2>
<p>Double-click an engine or a wagon in the lists to add it to the strip. Click a unit on
the strip to select it, Ctrl-click to select more. Type a file name and a description and
choose <b>Save</b>; the consist is written into <code>TRAINS\CONSISTS</code>.</p>
<h2>Unit pictures</h2>
<p>Select a unit in a list and choose <b>View - 3D view</b>. Take a screenshot in the shape
viewer: Vantorel stores it beside the unit file as its picture and closes the viewer.</p>
<h2>Testing files</h2>
<p>The tester checks engine, wagon and consist files and the files they refer to, and
writes its findings into the <code>Reports</code> folder beside the program.</p>
</body>
</html>
)";
} // namespace

QString helpFilePath()
{
    return programFolder() + QStringLiteral("/Vantorel.chm");
}

QString homePageAddress()
{
    return QString::fromLatin1(kHomePage);
}

QString helpNotWrittenText(const QString& folder)
{
    return QStringLiteral("The help cannot be shown: its page could not be written into the folder\n%1")
        .arg(QDir::toNativeSeparators(folder));
}

QString helpNotOpenedText(const QString& target)
{
    return QStringLiteral("The help cannot be shown: no program was found to open\n%1")
        .arg(QDir::toNativeSeparators(target));
}

QByteArray ownHelpPage()
{
    return QByteArray(kOwnHelp);
}

QString helpTargetPath()
{
    const QString compiled = helpFilePath();
    if (compiledHelpViewerExists() && QFileInfo(compiled).isFile())
        return compiled;
    const QString page = programFolder() + QStringLiteral("/Vantorel help.html");
    QFile existing(page);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == ownHelpPage())
        return page;
    existing.close();
    return writeFileAtomically(page, ownHelpPage()).ok ? page : QString();
}

} // namespace HelpFile
