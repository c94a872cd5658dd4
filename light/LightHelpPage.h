#pragma once

#include "shell/HelpFile.h"

// The light edition's own help page: its commands and its strip clicks only, each
// command and key named as the menus and tool tips show it in the language of the run.
namespace LightHelpPage {

// Keys as the window names them in the language of the run (the window knows them).
struct KeyNames {
    QString exit;  // the Exit command's shortcut, as its menu shows it
    QString ctrl;  // the modifiers, alone, as the tool tips quoted on the page name them
    QString shift;
    QString del;   // the key that deletes a unit from a list
};

HelpFile::HelpPage page(const KeyNames& keys); // "Vantorel Light help.html"

} // namespace LightHelpPage
