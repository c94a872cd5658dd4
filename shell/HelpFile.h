#pragma once

#include <QByteArray>
#include <QString>

// Where the program's help and home page are.
namespace HelpFile {

// One of the program's own HTML help pages: the name it is written under beside the
// program, and its text.
struct HelpPage {
    QString fileName;
    QByteArray html;
};

// The program folder's "Vantorel.chm".
QString helpFilePath();

// The product's home page, opened from the About box. Kept here and nowhere else.
QString homePageAddress();

// The file to hand to the desktop for help: the compiled help file where the system
// has a viewer for it and the file is there; otherwise the program's own HTML help,
// written into the program folder first (a temporary folder when that cannot be
// written). Empty when neither can be had. Without a page: the full edition's.
QString helpTargetPath(const HelpPage& page);
QString helpTargetPath();

// What the user is told when the help cannot be shown: its page could not be written
// (into folder), or no program on this system opens it (target).
QString helpNotWrittenText(const QString& folder);
QString helpNotOpenedText(const QString& target);

// The program's own short HTML help page.
QByteArray ownHelpPage();
HelpPage fullEditionPage(); // "Vantorel help.html"

// A page's text with every path inside <code> in this system's form.
QByteArray withNativePaths(const QString& html);

} // namespace HelpFile
