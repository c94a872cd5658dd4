#pragma once

#include "common/MstsPath.h"
#include "consist/ConsistFile.h"

#include <QLocale>
#include <QString>

// Where the editor's consist files are on disk and how they are opened: the file read
// for a load, the name its file-name box shows, and the file a save writes.
namespace ConsistFileAccess {

// Reads the consist at resolved. Only a regular file is read (a pipe or device under a
// consist's name would block or never end); one that cannot be opened reads as
// NotUnicode, one beyond any consist's size as ContentError. Units are looked for in
// the folders their lines name below trainsetPath.
ConsistFile::ReadResult read(const MstsPath::Resolved& resolved, const UnitTable& engines,
                             const UnitTable& wagons, const QLocale& locale, bool unicodeFirstLineTest,
                             const QString& trainsetPath = QString());

// The file-name box for a loaded path: what follows the installation's consists folder
// consistsFolder (in any letter case), less the extension, so a consist of a sub-folder
// keeps "sub\name". A path outside it is cut after its last folder named CONSISTS.
QString fileNameBoxText(const QString& consistFilePath, const QString& consistsFolder);

// A plain name only: whatever is typed or handed over, the file stays directly in the
// consists folder.
bool isPlainName(const QString& name);

// The file a save of fileName writes: an existing file of that name in another letter
// case is the same consist, so that one.
QString savePath(const QString& consistsFolder, const QString& fileName);

} // namespace ConsistFileAccess
