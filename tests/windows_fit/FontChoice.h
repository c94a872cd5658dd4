#pragma once

#include <QByteArray>
#include <QString>

// The fonts a test run measures with: "--font-config=<fonts.conf>" names a fontconfig
// file listing one desktop family, "--font-family=<name>" the family the program's
// fonts must then resolve to.
struct FontChoice {
    QByteArray config;
    QString family;
};

// Takes the two arguments out of argv and, when a file is named, has fontconfig use
// it: call before the application object exists.
FontChoice takeFontChoice(int& argc, char** argv);

// Without the chosen family installed every text would be measured in some other
// font, and the verdict would be the machine's: such a run must fail as a whole.
bool resolvesToChosenFamily(const QString& family);
