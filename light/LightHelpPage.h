#pragma once

#include "shell/HelpFile.h"

// The light edition's own help page: its commands and its strip clicks only, each
// command named as the menus and tool tips show it in the language of the run.
namespace LightHelpPage {

HelpFile::HelpPage page(); // "Vantorel Light help.html"

} // namespace LightHelpPage
