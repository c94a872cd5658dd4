/*
 * Loads a BMP, encodes it as JPEG into memory and only then writes the bytes atomically, so a
 * failed load or encoding leaves jpegPath untouched.
 */
#include "shell/PictureConvertUi.h"

#include "common/AtomicFile.h"

#include <QBuffer>
#include <QImage>

bool convertBmpToJpeg(const QString& bmpPath, const QString& jpegPath, int quality)
{
    QImage image;
    if (!image.load(bmpPath, "BMP") || image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality))
        return false;
    return writeFileAtomically(jpegPath, bytes).ok;
}
