#pragma once

// F1 and Help > Help: opens the help with the desktop's handler for it. False when
// nothing could be opened.
bool openHelpFile();

// The About box's link: the home page in the default browser.
bool openHomePage();
