#include "FontChoice.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const FontChoice fonts = takeFontChoice(argc, argv);
    // CTest names the platform and its screen; run by hand, the 96 dpi screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VANTOREL_SOURCE_DIR "/tests/windows_fit/screen100.json");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!fonts.family.isEmpty() && !resolvesToChosenFamily(fonts.family))
        return 1;
    return RUN_ALL_TESTS();
}
