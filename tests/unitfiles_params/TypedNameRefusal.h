#pragma once

#include <QString>

// The refusal of a character typed into the name box: it names the character and its
// place in the box.
inline QString typedRefused(const char* character, int at)
{
    return QString("The name cannot contain the %1 typed at character %2: a double quote, a backslash or a line "
                   "break cannot be typed into it.")
        .arg(character)
        .arg(at);
}
