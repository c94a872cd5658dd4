#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The main window's small pictures, drawn at run time.
namespace ShellIcons {
QIcon toolbarIcon(const QString& key);            // one per toolbar key
QPixmap parameterIcon(bool wagon, bool highlighted, QSize size); // Image1..Image4
QPixmap logo(QSize size);                          // Picture2
QIcon startErrorsIcon();                           // cmdStartErrors
QIcon programIcon();
} // namespace ShellIcons
