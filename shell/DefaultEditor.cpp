/*
 * Turns a Windows version (platform id, major, minor) into the path of WordPad or a marker text.
 * Outside Windows, the desktop opener is used instead.
 */
#include "shell/DefaultEditor.h"

#include "common/OutsideProgram.h"

#include <QOperatingSystemVersion>

namespace DefaultEditor {

QString wordpadPathFor(const WindowsVersion& version)
{
    // For example, {1,4,10} gives the Accessories path, {2,3,51} gives "Not supported", {2,6,1}
    // gives an empty text, and platform 3 gives "Failed".
    switch (version.platformId) {
    case 1:
        if (version.minorVersion == 0 || version.minorVersion == 10 || version.minorVersion == 90)
            return QStringLiteral("C:\\Program Files\\Accessories\\wordpad.exe");
        return {};
    case 2:
        if (version.majorVersion == 3)
            return QStringLiteral("Not supported");
        if (version.majorVersion == 4 || version.majorVersion == 5)
            return QStringLiteral("C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe");
        return {};
    default:
        return QStringLiteral("Failed");
    }
}

} // namespace DefaultEditor

QString defaultWordpadPath()
{
#if defined(Q_OS_WIN)
    // Every Windows Qt 6 runs on belongs to the NT family.
    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    // Windows 10 and 11 report major version 10, which falls outside 4 and 5, so this returns an
    // empty text there.
    return DefaultEditor::wordpadPathFor({2, os.majorVersion(), os.minorVersion()});
#else
    return desktopOpenerPath();
#endif
}
