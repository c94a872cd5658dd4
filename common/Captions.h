#pragma once

#include <QString>

// Captions are written as the user should read them, with "&" before the letter that
// becomes the keyboard shortcut. An "&" that marks no letter ("Picture & description")
// is part of the text: Qt would underline the blank after it and drop the "&", so it is
// doubled here. "&&" stays as it is.
QString captionText(const QString& caption);
