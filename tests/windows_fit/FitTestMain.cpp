#include <QApplication>
#include <QByteArray>
#include <QFont>
#include <QFontInfo>
#include <QString>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace {

// The fonts a run measures with: "--font-config=<fonts.conf>" names a fontconfig file
// listing one desktop family, "--font-family=<name>" the family the program's fonts
// must then resolve to.
struct FontChoice {
    QByteArray config;
    QString family;
};

FontChoice takeFontChoice(int& argc, char** argv)
{
    FontChoice choice;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--font-config=", 14) == 0)
            choice.config = argv[i] + 14;
        else if (std::strncmp(argv[i], "--font-family=", 14) == 0)
            choice.family = QString::fromUtf8(argv[i] + 14);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return choice;
}

// Without the chosen family installed every text would be measured in some other
// font, and the verdict would be the machine's: such a run fails as a whole.
bool resolvesToChosenFamily(const QString& family)
{
    for (const char* asked : {"Arial", "MS Sans Serif"}) {
        const QString resolved = QFontInfo(QFont(QString::fromLatin1(asked))).family();
        if (!resolved.startsWith(family)) {
            std::fprintf(stderr, "\"%s\" resolves to %s, not to the chosen %s: tools/install-deps.sh installs it\n",
                         asked, qPrintable(resolved), qPrintable(family));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const FontChoice fonts = takeFontChoice(argc, argv);
    if (!fonts.config.isEmpty())
        qputenv("FONTCONFIG_FILE", fonts.config);
    // CTest names the platform and its screen; run by hand, the 96 dpi screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VANTOREL_SOURCE_DIR "/tests/windows_fit/screen100.json");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!fonts.family.isEmpty() && !resolvesToChosenFamily(fonts.family))
        return 1;
    return RUN_ALL_TESTS();
}
