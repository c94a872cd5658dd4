/*
 * Decides what the desktop is given as help and supplies the texts around it. helpTargetPath
 * prefers the compiled help file where the platform can view it. Otherwise it takes an HTML page,
 * built from the embedded page by withNativePaths, and makes sure a byte-identical copy lies in
 * the program folder, falling back to a scratch folder kept for the run. The message texts show
 * folders and files with this system's separators.
 */
#include "shell/HelpFile.h"

#include "common/AtomicFile.h"
#include "common/MstsText.h"
#include "common/ProgramFolder.h"
#include "common/ScratchFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace HelpFile {
namespace {
// Compiled help needs the Windows help viewer; other systems get the HTML page.
bool compiledHelpViewerExists()
{
#if defined(Q_OS_WIN)
    // Only the platform test decides; whether a viewer is actually installed is not checked.
    return true;
#else
    return false;
#endif
}

// The only place the address is kept; homePageAddress converts it as Latin-1.
const char kHomePage[] = "https://vantorel.example.org/";

// The help page in UTF-8, with paths inside <code> written with backslashes. ownHelpPage converts
// them, while the note inside <samp> keeps the backslash form because the conversion touches only
// <code>.
const char kOwnHelp[] = R"(<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Vantorel help</title></head>
<body>
<h1>Vantorel</h1>
<p>Vantorel builds consists for Microsoft Train Simulator from the engines and wagons
installed in its <code>TRAINS\TRAINSET</code> folder, and tests and repairs those files.</p>
<p>Contents: <a href="#first-start">First start</a> -
<a href="#building">Building a consist</a> -
<a href="#loading">Loading and saving consists</a> -
<a href="#pictures">Unit pictures</a> -
<a href="#testing">Testing files</a> -
<a href="#error-messages">Error messages</a> -
<a href="#activities">Activities and loose consists</a> -
<a href="#aliasing">Aliasing</a> -
<a href="#unit-files">Unit parameters and non-Unicode files</a> -
<a href="#paths">Paths in this help</a></p>

<h2 id="first-start">First start</h2>
<p>Choose the Train Simulator folder (the folder that holds <code>TRAINS</code>,
<code>ROUTES</code> and <code>SOUND</code>), then the text editor in which reports and unit
files are opened, and, if you have one, a 3D shape viewer and the folder where it saves its
screenshots. All of these can be changed later in the <b>Options</b> menu.</p>

<h2 id="building">Building a consist</h2>
<p>Double-click an engine or a wagon in the lists to add it to the strip. Click a unit on
the strip to select it, Ctrl-click to select more, Shift-click to mark a unit for deletion
and right-click to turn it round. Type a file name and a description and choose
<b>Save</b>; the consist is written into <code>TRAINS\CONSISTS</code>.</p>

<h2 id="loading">Loading and saving consists</h2>
<p>A consist reaches the strip from <b>Consists - Load</b>, the recent consists at the foot
of that menu, the list of consists that use a unit, the activity windows, the tester and
the random consist. Whenever the consist on the strip has changes that are not saved, you
are asked "Save changes to the consist?" before it is replaced. Answer Yes to save it under
the file name typed in the strip's header first.</p>

<h2 id="pictures">Unit pictures</h2>
<p>Select a unit in a list and choose <b>View - 3D view</b>. Take a screenshot in the shape
viewer: Vantorel stores it beside the unit file as its picture and closes the viewer.</p>

<h2 id="testing">Testing files</h2>
<p>The tester checks engine, wagon and consist files and the files they refer to, and
writes its findings into the <code>Reports</code> folder beside the program. The window
<b>Error reports by type</b> opens each report in your text editor.</p>

<h2 id="error-messages">Error messages</h2>
<p>Each report lists the files with errors, one block per file: the file tested, the line
that holds the error and what is wrong with it. Where a unit has no <code>SOUND</code>
folder for the sound definition it names, the line after "The complete path is the
following:" names the folder where it was looked for.</p>
<h3>Missing files</h3>
<p>A file named by another one is not there. Sometimes the file is there under a slightly
different name: look into the folder where it was expected and correct the name, either of
the file or of the line that names it. A reference that begins with <code>..\..\</code>
leads out of the unit's folder; the report names the folder it leads to, so look for the
file there.</p>
<h3>Syntax errors</h3>
<p>Usually a missing delimiter: MSTS marks the start and end of a value with quotes and
brackets. Open another file of the same kind and compare it with the one in error.</p>
<h3>Shape files</h3>
<p>A shape file ends in <code>.s</code>, its shape definition in <code>.sd</code>; only the
<code>.sd</code> file can be edited. When the <code>.sd</code> file names a shape that is
not in its folder, change the line to name the <code>.s</code> file that is there.</p>
<h3>Cabview files</h3>
<p>Most errors of cab views (<code>.cvf</code>) are missing textures (<code>.ace</code>).
The report names the folder in which each texture was looked for: the
<code>CABVIEW</code> folder of the unit, where the cab view lies, or, for a name that
leads out of it with <code>..</code>, the folder that name leads to.</p>
<h3>Sound files</h3>
<p>Most errors of sound definitions (<code>.sms</code>) are missing sounds
(<code>.wav</code>). A sound is looked for beside its <code>.sms</code> file, then in the
installation's <code>SOUND</code> folder.</p>
<h3>Other errors</h3>
<p>For example the name on the "Wagon" or "Engine" line of a unit file that is not the
file's own name (without its extension): make the name in brackets match the file.</p>
<h3>Duplicate files</h3>
<p>Engine or wagon files of the same name in different folders confuse MSTS and its
activity editor. Rename or remove all but one.</p>
<h3>Files that are not Unicode</h3>
<p>MSTS text files are UTF-16 with the header line
<code>SIMISA@@@@@@@@@@JINX0D0t______</code>. Files in another form are reported;
<b>Tests - Check for non-Unicode files</b> can convert them.</p>

<h2 id="activities">Activities and loose consists</h2>
<p><b>Activities</b> lists the consists each activity of a route uses, including those
that are not installed; <b>Dependencies</b> shows a tree of them. The loose consist editor
exchanges units of the loose consists stored inside an activity file; <b>Cancel</b> puts
the activity back as it was when it was opened.</p>

<h2 id="aliasing">Aliasing</h2>
<p>Aliasing makes an engine use the cab view and the sounds of another engine, or of a
common folder, instead of its own. Choose the source cab view and sounds on the left and
the engine to alias on the right, then one of the Alias buttons. With <b>Backup aliased
engine</b> ticked, the engine file is first kept beside it under its name followed by
<code>.bk</code>; <b>Restore engine</b> puts that copy back. The first backup is never
overwritten, so keep the box ticked.</p>

<h2 id="unit-files">Unit parameters and non-Unicode files</h2>
<p>The parameter editors change an engine's name and power or a wagon's name, mass and
couplers inside its unit file. The check for non-Unicode files lists unit files that are
not UTF-16 and converts those you choose.</p>

<h2 id="paths">Paths in this help</h2>
<p>Paths are written here as this system writes them. On Windows, and inside MSTS files,
the same paths are written with backslashes, for example
<samp>TRAINS\TRAINSET</samp>.</p>
</body>
</html>
)";
} // namespace

QString helpFilePath()
{
    // Only the path is built here; helpTargetPath checks whether the file exists.
    return programFolder() + QStringLiteral("/Vantorel.chm");
}

QString homePageAddress()
{
    return QString::fromLatin1(kHomePage);
}

QString helpNotWrittenText(const QString& folder)
{
    // The folder is shown with native separators, so on Windows C:/x reads C:\x and elsewhere it
    // is left as it is.
    return QStringLiteral("The help cannot be shown: its page could not be written into the folder\n%1\n"
                          "nor into a temporary folder. Free some disk space or allow writing there.")
        .arg(QDir::toNativeSeparators(folder));
}

QString helpNotOpenedText(const QString& target)
{
    // Same form as helpNotWrittenText; target is the file that helpTargetPath returned.
    return QStringLiteral("The help cannot be shown: no program was found to open it.\n"
                          "Install a web browser, or open this file in one:\n%1")
        .arg(QDir::toNativeSeparators(target));
}

QByteArray withNativePaths(const QString& page)
{
    // Paths inside <code> are shown with this system's separator; the Windows form
    // stays in the note that names it.
    static const QRegularExpression code(QStringLiteral("<code>([^<]*)</code>"));
    QString shown;
    qsizetype from = 0;
    // Copies the text between matches as it is and rebuilds each match, so only the inside of
    // <code> elements changes; from marks the end of the last match copied.
    for (auto it = code.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        shown += page.mid(from, match.capturedStart() - from);
        shown += QStringLiteral("<code>") + QDir::toNativeSeparators(QString(match.captured(1)).replace(u'\\', u'/'))
                 + QStringLiteral("</code>");
        from = match.capturedEnd();
    }
    // The tail after the last match, or the whole page when nothing matched.
    shown += page.mid(from);
    return shown.toUtf8();
}

QByteArray ownHelpPage()
{
    // Rebuilt on each call; the conversion depends only on the platform, so every call gives the
    // same bytes.
    return withNativePaths(QString::fromUtf8(kOwnHelp));
}

HelpPage fullEditionPage()
{
    // The file name is the one the page is written under, both in the program folder and in the
    // scratch folder.
    return {QStringLiteral("Vantorel help.html"), ownHelpPage()};
}

QString helpTargetPath()
{
    return helpTargetPath(fullEditionPage());
}

QString helpTargetPath(const HelpPage& help)
{
    const QString compiled = helpFilePath();
    // A compiled help file wins only when the platform has its viewer and the path is a regular
    // file; otherwise the HTML page is used even if the compiled file is present.
    if (compiledHelpViewerExists() && QFileInfo(compiled).isFile())
        return compiled;
    const QString page = programFolder() + u'/' + help.fileName;
    // Read no further than the page's own length: a larger file is not the page.
    const UserFileRead existing = readUserFile(page, help.html.size());
    // A copy whose bytes equal the page is returned without writing, so a program folder that
    // already holds the current page serves it from there even if it cannot be written; when the
    // read fails or the bytes differ, the page is written again.
    if (existing.ok() && existing.bytes == help.html)
        return page;
    // The program-folder path is returned only when writing succeeds; a failed write falls through
    // to the scratch folder.
    if (writeFileAtomically(page, help.html).ok)
        return page;
    // A program folder the user cannot write to still gets its help, from this run's
    // scratch folder.
    static ScratchFolder temporary;
    const QString scratch = temporary.filePath(help.fileName);
    // An empty scratch path or a failed write gives an empty string, which openHelpFile turns into
    // the not-written message.
    return !scratch.isEmpty() && writeFileAtomically(scratch, help.html).ok ? scratch : QString();
}

} // namespace HelpFile
