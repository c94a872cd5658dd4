#pragma once

#include "catalogue/StartErrorReport.h"

#include <QString>
#include <QStringList>

struct AppState;

// What the command line asks for: exactly "/D" or "/d" switches debug mode on; any
// other non-empty command line names a consist file.
struct CommandLine {
    QString text;             // the whole command line as given
    bool debugMode = false;
    QString consistFilePath;  // empty when no consist is named
};

// The arguments after the program name, joined by blanks, make the command line.
QString commandLineText(const QStringList& argumentsAfterProgram);
// A relative consist path is taken from currentFolder (empty: the current folder now),
// the folder the program was started in: start-up later moves to the reports folder.
CommandLine parseCommandLine(const QString& text, const QString& currentFolder = {});

// The shape viewer's folder: viewerPath up to its last separator, a backslash or a
// slash on every system (stored paths may come from either); empty when it has none.
QString viewerFolder(const QString& viewerPath);

// The menu items that carry the check mark for a filter value; exact comparison, so
// "steam" or "all" check nothing (empty result).
QString engineFilterMenuItem(const QString& engineFilter);
QString wagonFilterMenuItem(const QString& wagonFilter);

// Reports/StartErrors.txt in the program folder; the catalogue owns the report.
inline QString startErrorsPath()
{
    return startErrorReportPath();
}

// Whether the MSTS trainset folder can be listed (any letter case on disk).
bool mstsFolderUsable(const QString& trainsetPath);

// The message of the MSTS folder loop.
QString cannotFindMstsText();

// The window side of the initialisation sequence. The sequence itself (order, settings
// reads and writes, defaults) is StartUp::initProg; each step that needs a window or
// another subsystem is one call here.
class StartUpSteps {
public:
    virtual ~StartUpSteps() = default;
    virtual void setBusyPointer(bool busy) = 0;
    // The MSTS folder dialog; false when the user ended the program from it.
    virtual bool showFrmPath() = 0;
    virtual void showDefeditor() = 0;
    virtual void showSFVOption() = 0;
    virtual void showFrmScrshots() = 0;
    virtual void set3DViewButton(bool enabled, const QString& toolTip) = 0;
    virtual void readEngineFiles() = 0;
    virtual void readWagonFiles() = 0;
    virtual void emptyStripPictures() = 0;
    virtual void checkEngineFilterItem(const QString& menuItem) = 0;
    virtual void checkWagonFilterItem(const QString& menuItem) = 0;
    virtual void readEngFilter() = 0;
    virtual void readWagFilter() = 0;
    virtual void setHelpFile(const QString& path) = 0;
    // "on" / "off"; any other value leaves the item as it is and is not passed.
    virtual void applyShowPicture(bool on) = 0;
    virtual void resetSelection() = 0;
    virtual void closeSplashAndDebug() = 0;
    // Shows the main window, lets the event loop run once and loads the consist.
    virtual void loadCommandLineConsist(const QString& consistFilePath) = 0;
};

namespace StartUp {
// Runs the initialisation sequence on state (its settings and path variables).
// Returns false when the user ended the program in the MSTS folder dialog.
bool initProg(AppState& state, const CommandLine& commandLine, StartUpSteps& steps);
} // namespace StartUp
