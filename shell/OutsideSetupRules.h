#pragma once

#include "common/Settings.h"

#include <QString>

struct AppState;

// What the outside-program set-up windows do with their input, without the windows.
// Every function that stores a choice puts it into the settings member and the path
// variable of the same name and writes settings.bin; refusals are shown through the
// questions interface and store nothing.
namespace OutsideSetup {

// The folder a program lies in: its path up to its last separator; empty
// when the path has none.
QString folderOf(const QString& programPath);

// Doubled separators (a root folder joined with "/" and a name) made single.
QString collapseSeparators(const QString& path);

// Where the light edition's editor, viewer and screenshot dialogs put their lists for a
// stored path: the folder list takes `folder` (the path up to and with its last
// separator; empty when it has none, and the list then stays where it is), and the
// text box the folder list's path, a separator and `rest`. Nothing is repaired, so a
// file in a root folder shows a doubled separator.
struct StoredPathPlace {
    QString folder;
    QString rest;
};
StoredPathPlace storedPathPlace(const QString& stored);

// True when viewerPath names a viewer: set and not "NO".
bool hasViewer(const QString& viewerPath);

// Defeditor "Wordpad": editorPath = defaultWordpadPath() when that names a program
// file. Otherwise nothing is stored, the user is told, and false comes back so the
// window can let the user choose one.
bool chooseWordpad(AppState& state);

// SFVOption "No": viewerPath = "NO".
void answerNoViewer(AppState& state);

// SFVOption "Yes": takes viewerPath from its member; true when one is already stored.
bool takeStoredViewer(AppState& state);

// Opening frmEditor / frm3DViewer: reads the record and sets the path variable from
// the member; returns the stored program path (may be empty or "NO").
QString openProgramPicker(AppState& state, Setting member);

// The light edition takes every path below as typed (no separators repaired) and
// tests only what its own dialogs test; those differences are told with each.

// Set in frmEditor: the text must name an existing file.
bool setEditorPath(AppState& state, const QString& text);

// Set in frm3DViewer: the text must name a program file (".EXE" on Windows, an
// executable file elsewhere) that exists. The light edition asks only that the file
// exists.
bool setViewerPath(AppState& state, const QString& text);

// Opening frmScrshots: reads the record; the path variable from the member or, when
// that is not set, the program folder's "Pics" (the member is not touched; the light
// edition has no such default). Returns it.
QString openScreenshotsPicker(AppState& state);

// Set in frmScrshots: the trimmed text must name an existing folder. The light edition
// takes the text untrimmed and keeps a refused text as the folder for the run (the
// stored one stays).
bool setScreenshotsPath(AppState& state, const QString& text);

// Cancel in frmScrshots: with a viewer stored as a path, the screenshots folder becomes
// the viewer's folder; otherwise nothing is stored. True when stored. The light
// edition's Cancel never stores.
bool cancelScreenshots(AppState& state);

// After the start-up questions: a viewer with no screenshots folder gets the viewer's
// own folder, stored. True when stored.
bool applyScreenshotsDefault(AppState& state);

} // namespace OutsideSetup
