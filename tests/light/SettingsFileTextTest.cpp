#include "light/SettingsFileText.h"

#include <gtest/gtest.h>

namespace {

struct Change {
    const char* what;
    QByteArray before;
    const char* section;
    const char* name;
    const char* text;
    QByteArray after;
};

} // namespace

TEST(SettingsFileText, AChangeTouchesOnlyItsValueOrAddsOneLine)
{
    const Change changes[] = {
        {"a value replaced in place, blanks and comment kept", "[Paths]\nProgram Path =  /old ; mine\nA=1\n",
         "Paths", "Program Path", "/new dir", "[Paths]\nProgram Path =  /new dir ; mine\nA=1\n"},
        {"the later of two equal names is the one read and replaced", "[Settings]\nA=1\n[Paths]\nB=2\n[Settings]\nA=3\n",
         "Settings", "A", "4", "[Settings]\nA=1\n[Paths]\nB=2\n[Settings]\nA=4\n"},
        {"a new name after the section's last value, before its closing comment",
         "[Paths]\nA=1\n# about Settings\n[Settings]\nB=2\n", "Paths", "Editor Path", "/bin/ed",
         "[Paths]\nA=1\nEditor%20Path=/bin/ed\n# about Settings\n[Settings]\nB=2\n"},
        {"a new name in an empty section", "[Settings]\n[Paths]\nA=1\n", "Settings", "X", "y",
         "[Settings]\nX=y\n[Paths]\nA=1\n"},
        {"a new name at the end of a file without a last line break", "[Settings]\r\nB=2", "Settings", "C", "3",
         "[Settings]\r\nB=2\r\nC=3\r\n"},
        {"a new section with Windows line ends", "\xEF\xBB\xBF[Paths]\r\nA=1\r\n", "Settings", "Dbg mode", "on",
         "\xEF\xBB\xBF[Paths]\r\nA=1\r\n\r\n[Settings]\r\nDbg%20mode=on\r\n"},
        {"a new section in an empty file", "", "Settings", "Language", "2000", "[Settings]\nLanguage=2000\n"},
        {"a value that holds the text already leaves the file alone", "[Paths]\nA = \"x\"\n", "Paths", "A", "x",
         "[Paths]\nA = \"x\"\n"},
        {"an open quote does not swallow the next lines", "[Settings]\nLast%20loaded=My \"best\nB=2\n", "Settings",
         "B", "3", "[Settings]\nLast%20loaded=My \"best\nB=3\n"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const SettingsFileText text(c.before);
        const QByteArray after = text.withValue(QString::fromUtf8(c.section), QString::fromUtf8(c.name),
                                                QString::fromUtf8(c.text));
        EXPECT_EQ(after.toStdString(), c.after.toStdString());
        const QString key = QString::fromUtf8(c.section) + u'/' + QString::fromUtf8(c.name);
        EXPECT_EQ(SettingsFileText(after).values().value(key), QString::fromUtf8(c.text));
    }
}

TEST(SettingsFileText, TextsTypedByHandReadAsMeant)
{
    const std::pair<QByteArray, const char*> lines[] = {
        {R"(C:\MSTS\TRAINS)", R"(C:\MSTS\TRAINS)"}, // unknown escapes stay as typed
        {R"(C:\\MSTS)", R"(C:\MSTS)"},
        {"Freight 12, 34 wagons", "Freight 12, 34 wagons"},
        {"  spaced out  ", "spaced out"},
        {"\" quoted \"", " quoted "},
        {"\\x41\\102c", "ABc"},
        {"cut ; here", "cut"},
        {"\"kept ; here\"", "kept ; here"},
        {"Z\xC3\xBCge", "Z\xC3\xBCge"},
    };
    for (const auto& [value, meant] : lines) {
        SCOPED_TRACE(value.toStdString());
        const SettingsFileText text("[Paths]\nProgram%20Path=" + value + "\n");
        EXPECT_EQ(text.values().value(QStringLiteral("Paths/Program Path")), QString::fromUtf8(meant));
        EXPECT_FALSE(text.hasUnreadableLines());
    }
}
