/*
 * Checks SettingsFileText, which reads settings text into section and name values and rewrites one
 * value at a time. Each test builds a SettingsFileText from raw bytes. withValue returns the
 * rewritten bytes as an optional, values() maps "Section/Name" to the text read, and
 * linesWithoutKey() lists lines that hold no key by number and trimmed text. The first test reads
 * every rewrite back through a fresh SettingsFileText, so each change must survive the class's own
 * parsing.
 */
#include "light/SettingsFileText.h"

#include <gtest/gtest.h>

namespace {

// One rewrite case: the bytes before, the section, name and text handed to withValue, and the
// exact bytes expected after. `what` names the case in a failure trace.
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
        {"a file of carriage returns alone keeps them", "[Paths]\rA=1\r", "Settings", "B", "2",
         "[Paths]\rA=1\r\r[Settings]\rB=2\r"},
        // A line ending in a backslash goes on in the next one: an empty line ends it
        // before anything new.
        {"after a folder typed with a trailing backslash", "[Paths]\nConsists%20Path=D:\\Trains\\\n", "Paths",
         "Program Path", "/games/msts",
         "[Paths]\nConsists%20Path=D:\\Trains\\\n\nProgram%20Path=/games/msts\n"},
        {"after a trailing backslash and no last line break", "[Paths]\nConsists%20Path=D:\\Trains\\", "Paths",
         "Program Path", "/games/msts",
         "[Paths]\nConsists%20Path=D:\\Trains\\\n\nProgram%20Path=/games/msts\n"},
        {"after a section header ending in a backslash", "[Settings]\\\n", "Settings", "Dbg mode", "on",
         "[Settings]\\\n\nDbg%20mode=on\n"},
        {"after a trailing backslash, Windows line ends", "[Paths]\r\nA=D:\\\r\n", "Paths", "B", "2",
         "[Paths]\r\nA=D:\\\r\n\r\nB=2\r\n"},
        {"after a trailing backslash, carriage returns alone", "[Paths]\rA=D:\\\r", "Paths", "B", "2",
         "[Paths]\rA=D:\\\r\rB=2\r"},
        {"a new section after a trailing backslash, carriage returns alone", "[Paths]\rA=D:\\\r", "Settings", "B", "2",
         "[Paths]\rA=D:\\\r\r[Settings]\rB=2\r"},
        {"a carriage return alone after a backslash in a file of line feeds", "[Paths]\nX=1\nA=D:\\\r", "Paths", "B",
         "2", "[Paths]\nX=1\nA=D:\\\r\r\nB=2\n"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const SettingsFileText text(c.before);
        // value_or puts a readable marker where withValue gives no result, so that case fails the
        // comparison below as visible text rather than as empty bytes.
        const QByteArray after = text.withValue(QString::fromUtf8(c.section), QString::fromUtf8(c.name),
                                                QString::fromUtf8(c.text)).value_or("<not added>");
        EXPECT_EQ(after.toStdString(), c.after.toStdString());
        // Values are keyed by section, a slash and the unescaped name, e.g. "Paths/Program Path",
        // though the file stores "Program%20Path".
        const QString key = QString::fromUtf8(c.section) + u'/' + QString::fromUtf8(c.name);
        // Reading the rewritten bytes back must give exactly the text passed in, including the
        // case where the file was left unchanged.
        EXPECT_EQ(SettingsFileText(after).values().value(key), QString::fromUtf8(c.text));
    }
}

TEST(SettingsFileText, TextsTypedByHandReadAsMeant)
{
    // Each pair is the raw value typed after the key and the text values() is expected to give for
    // it.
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
        // Each value is wrapped in a one-key [Paths] file, so any misparse shows up either as a
        // wrong value or as a line without key.
        const SettingsFileText text("[Paths]\nProgram%20Path=" + value + "\n");
        EXPECT_EQ(text.values().value(QStringLiteral("Paths/Program Path")), QString::fromUtf8(meant));
        EXPECT_TRUE(text.linesWithoutKey().isEmpty());
    }
}

TEST(SettingsFileText, ALineWithoutKeyIsKeptAndNamedByItsNumber)
{
    const SettingsFileText text("# mine\r\n[Paths]\r\nProgram%20Path=/games/msts\r\n  remember to back up  \r\n"
                                "[Settings]\rEditor Path /usr/bin/kate\n");
    EXPECT_EQ(text.values().value(QStringLiteral("Paths/Program Path")), QStringLiteral("/games/msts"));
    ASSERT_EQ(text.linesWithoutKey().size(), 2);
    EXPECT_EQ(text.linesWithoutKey()[0].number, 4);
    // The listed text has the blanks around it trimmed.
    EXPECT_EQ(text.linesWithoutKey()[0].text, QByteArray("remember to back up"));
    EXPECT_EQ(text.linesWithoutKey()[1].number, 6);
    EXPECT_EQ(text.linesWithoutKey()[1].text, QByteArray("Editor Path /usr/bin/kate"));
    const QByteArray after = text.withValue(QStringLiteral("Paths"), QStringLiteral("Sound Path"), QStringLiteral("/s"))
                                 .value_or("<not added>");
    // Adding a value to [Paths] must keep the keyless line byte for byte, its blanks and CRLF
    // included.
    EXPECT_TRUE(after.contains("\r\n  remember to back up  \r\n")) << after.toStdString();
}
