#pragma once

#include <QString>

// The editor proposed when the user picks "Wordpad" in the default-editor choice.
namespace DefaultEditor {

// Version numbers as the Windows version query reports them: platform 1 is the
// Windows 95 family, 2 the NT family.
struct WindowsVersion {
    int platformId = 0;
    int majorVersion = 0;
    int minorVersion = 0;
};

// WordPad's path for a given Windows version; empty, "Not supported" or "Failed" for
// versions the program does not know (stored as they are by the caller).
QString wordpadPathFor(const WindowsVersion& version);

} // namespace DefaultEditor

// On Windows: wordpadPathFor the running version. Elsewhere: the desktop's own opener
// for text files found on PATH (xdg-open on Linux, open on macOS); empty when none.
QString defaultWordpadPath();
