/*
 * Removes the two font options from the command line and points fontconfig at the named file, then
 * checks that the families the program asks for resolve to the chosen one.
 */
#include "FontChoice.h"

#include <QFont>
#include <QFontInfo>

#include <cstdio>
#include <cstring>

FontChoice takeFontChoice(int& argc, char** argv)
{
    FontChoice choice;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // Both prefixes are 14 characters long, so argv[i] + 14 is the value after the "=".
        if (std::strncmp(argv[i], "--font-config=", 14) == 0)
            choice.config = argv[i] + 14;
        else if (std::strncmp(argv[i], "--font-family=", 14) == 0)
            choice.family = QString::fromUtf8(argv[i] + 14);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // Keeps argv[argc] null after the kept arguments move down, as in the vector main receives.
    argv[argc] = nullptr;
    if (!choice.config.isEmpty())
        qputenv("FONTCONFIG_FILE", choice.config);
    return choice;
}

bool resolvesToChosenFamily(const QString& family)
{
    for (const char* asked : {"Arial", "MS Sans Serif"}) {
        const QString resolved = QFontInfo(QFont(QString::fromLatin1(asked))).family();
        // startsWith lets a resolved name pass when it begins with the chosen family.
        if (!resolved.startsWith(family)) {
            std::fprintf(stderr, "\"%s\" resolves to %s, not to the chosen %s: tools/install-deps.sh installs it\n",
                         asked, qPrintable(resolved), qPrintable(family));
            return false;
        }
    }
    return true;
}
