#pragma once

#include <QString>

struct AppState;

// What the MSTS folder dialog does with the folder the user names, without the window.
namespace MstsFolderChoice {

// Doubled backslashes typed by the user become single ones.
QString normalizeTypedFolder(const QString& text);

// The text box's first content when the dialog opens: the stored MSTS folder when it
// exists, else the root folder when nothing is stored, else empty.
QString initialFolder(AppState& state);

enum class SetResult { Stored, InvalidFolder };
// Set: checks the folder first and only then stores it and the three folders derived
// from it in the settings record, settings.bin and the path variables. A folder that
// does not exist changes nothing. The light edition takes the text as typed (no
// doubled separators repaired) and keeps a refused text in mstsPath for the run.
SetResult setFolder(AppState& state, const QString& text);

inline QString invalidFolderText() { return QStringLiteral("Invalid folder!"); }

} // namespace MstsFolderChoice
