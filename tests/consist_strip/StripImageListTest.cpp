#include "consist/StripImageListUi.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QImage rendered(const QString& key, const QSize& size = QSize(91, 45))
{
    return ImageList1::picture(key, size).toImage().convertToFormat(QImage::Format_RGB32);
}

// Share of pixels that differ clearly between two pictures of one size.
double differingShare(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue()) > 90)
                ++differing;
        }
    }
    return double(differing) / (a.width() * a.height());
}

TEST(StripImageList, TwentyEightKeysInPictureOrder)
{
    const QStringList& keys = ImageList1::keys();
    ASSERT_EQ(keys.size(), 28);
    EXPECT_EQ(ImageList1::pictureNumber(QStringLiteral("ENG")), 1);
    EXPECT_EQ(ImageList1::pictureNumber(QStringLiteral("EMP")), 17);
    EXPECT_EQ(ImageList1::pictureNumber(QStringLiteral("NOTFOUND")), 19);
    EXPECT_EQ(ImageList1::pictureNumber(QStringLiteral("DSL")), 20);
    EXPECT_EQ(ImageList1::pictureNumber(QStringLiteral("DEL")), 28);
    EXPECT_EQ(ImageList1::pictureNumber(QStringLiteral("eng")), 0); // keys are exact
    EXPECT_EQ(ImageList1::pictureNumber(QStringLiteral("lt")), 0);
}

TEST(StripImageList, EveryKeyHasItsOwnPicture)
{
    QSet<QByteArray> seen;
    for (const QString& key : ImageList1::keys()) {
        const QImage image = rendered(key);
        seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 28);
}

TEST(StripImageList, LooksFollowTheState)
{
    // Engines turned round are their mirror image.
    for (const char* base : {"ENG", "DSL", "ELE"}) {
        const QString key = QString::fromLatin1(base);
        // Edges may round a shade differently either way round.
        EXPECT_LT(differingShare(rendered(key + QStringLiteral("INV")), rendered(key).mirrored(true, false)),
                  0.01)
            << base;
        EXPECT_LT(differingShare(rendered(key + QStringLiteral("INVSEL")),
                                 rendered(key + QStringLiteral("SEL")).mirrored(true, false)),
                  0.01)
            << base;
        EXPECT_GT(differingShare(rendered(key + QStringLiteral("INV")), rendered(key)), 0.03) << base;
    }
    // Turned wagons keep their body and gain an arrow above it.
    EXPECT_GT(differingShare(rendered(QStringLiteral("CARINV")), rendered(QStringLiteral("CAR"))), 0.005);
    EXPECT_LT(differingShare(rendered(QStringLiteral("CARINV")), rendered(QStringLiteral("CAR"))), 0.05);
    // Unknown keys look empty; the empty picture is black.
    EXPECT_EQ(rendered(QStringLiteral("bogus")), rendered(QStringLiteral("EMP")));
    EXPECT_EQ(rendered(QStringLiteral("EMP")).pixelColor(45, 22), QColor(18, 18, 18));
    // Selected pictures are paler than plain ones at the same corner.
    EXPECT_GT(rendered(QStringLiteral("WAGSEL")).pixelColor(1, 1).lightness(),
              rendered(QStringLiteral("WAG")).pixelColor(1, 1).lightness());
    // The deletion mark is a red cross through the middle.
    const QColor centre = rendered(QStringLiteral("DEL")).pixelColor(45, 22);
    EXPECT_GT(centre.red(), 150);
    EXPECT_LT(centre.green(), 80);
}

TEST(StripImageList, StaysSharpWhenScaled)
{
    // Drawn for the screen's pixel ratio, not scaled up from a small bitmap.
    const QPixmap big = ImageList1::picture(QStringLiteral("ENG"), QSize(91, 45), 2.0);
    EXPECT_EQ(big.size(), QSize(182, 90));
    EXPECT_DOUBLE_EQ(big.devicePixelRatio(), 2.0);
    const QImage image = big.toImage();
    // A one-design-unit cut (the cab window edge) resolves to crisp pixels: both the
    // ground and the ink colours appear at full strength.
    int ink = 0;
    int ground = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ink += c == QColor(18, 18, 18);
            ground += c == QColor(245, 140, 30);
        }
    }
    EXPECT_GT(ink, 2000);
    EXPECT_GT(ground, 5000);
}

} // namespace
