#pragma once

#include <QString>

// Turns a BMP screenshot into a JPEG file of the given quality (0 to 100), written
// atomically. True when the JPEG is at jpegPath; the BMP is left for the caller.
bool convertBmpToJpeg(const QString& bmpPath, const QString& jpegPath, int quality);
