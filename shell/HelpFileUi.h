#pragma once

#include "shell/HelpFile.h"

#include <QUrl>

#include <functional>

// F1 and Help > Help: opens the help with the desktop's handler for it. When nothing
// could be opened the user is told why, and false comes back; when the desktop's opener
// reports later that it found no program for the page, the user is told then. Without a
// page: the full edition's.
bool openHelpFile(const HelpFile::HelpPage& page);
bool openHelpFile();

// The About box's link: the home page in the default browser.
bool openHomePage();

// What hands a file or an address to the desktop (QDesktopServices::openUrl unless
// set). Tests put a stand-in here; an empty function restores the desktop's own.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpener(UrlOpener opener);
