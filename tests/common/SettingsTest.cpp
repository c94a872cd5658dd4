/*
 * Tests the settings record: a fixed 1664-byte block made of blank-padded single-byte text members
 * and signed little-endian 16-bit integers, and how it is read from and written to settings.bin.
 * kExpected restates the layout apart from the code's own table. The layout tests check
 * settingsLayout() against it and compare record bytes with bytes built by hand. Further tests
 * cover how text is encoded and cut, half-even rounding and the range of integers, and file
 * handling for missing, short, long, folder, FIFO and huge files. The rest covers the default path
 * under VANTOREL_HOME, the isNotSet rule, and PathVariables taking trimmed values from a record.
 */
#include "common/Settings.h"

#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The record as the file holds it, written out independently of the code's own table.
struct Expected {
    Setting member;
    // offset is the byte position from the start of the record and width is the member size in
    // bytes. isText is true for blank-padded characters and false for a two-byte signed integer.
    int offset;
    int width;
    bool isText;
};
// Entries follow the enum order, and each offset is the previous offset plus its width. For
// example, reserved1 at 1400 with width 3 puts descFormLeft at 1403, so the integers from there to
// reserved2 sit on odd offsets. The last member, depFormWidth at 1662 with width 2, ends the
// record at 1664.
const Expected kExpected[] = {
    {Setting::viewerPath, 0, 200, true},        {Setting::consistsPath, 200, 200, true},
    {Setting::editorPath, 400, 200, true},      {Setting::mstsPath, 600, 200, true},
    {Setting::screenshotsPath, 800, 200, true}, {Setting::soundPath, 1000, 200, true},
    {Setting::trainsetPath, 1200, 200, true},   {Setting::reserved1, 1400, 3, true},
    {Setting::descFormLeft, 1403, 2, false},    {Setting::descFormTop, 1405, 2, false},
    {Setting::reserved2, 1407, 2, false},       {Setting::lastConsist, 1409, 200, true},
    {Setting::looseFormLeft, 1609, 2, false},   {Setting::looseFormTop, 1611, 2, false},
    {Setting::mainFormHeight, 1613, 2, false},  {Setting::mainFormLeft, 1615, 2, false},
    {Setting::mainFormTop, 1617, 2, false},     {Setting::previewFormLeft, 1619, 2, false},
    {Setting::previewFormTop, 1621, 2, false},  {Setting::randomFormLeft, 1623, 2, false},
    {Setting::randomFormTop, 1625, 2, false},   {Setting::showPicture, 1627, 3, true},
    {Setting::engineFilter, 1630, 10, true},    {Setting::wagonFilter, 1640, 10, true},
    {Setting::aliasWarningOff, 1650, 2, false}, {Setting::descPictureWidth, 1652, 2, false},
    {Setting::descPictureHeight, 1654, 2, false}, {Setting::depFormHeight, 1656, 2, false},
    {Setting::depFormLeft, 1658, 2, false},     {Setting::depFormTop, 1660, 2, false},
    {Setting::depFormWidth, 1662, 2, false},
};

class SettingsFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("settings.bin")); }
};

} // namespace

TEST(SettingsLayout, MembersArePackedInRecordOrder)
{
    // The counts must match because entry i of kExpected is compared with layout entry i.
    ASSERT_EQ(std::size(kExpected), size_t(kSettingCount));
    int next = 0;
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingInfo& info = settingsLayout()[i];
        const Expected& e = kExpected[i];
        EXPECT_EQ(info.member, e.member) << i;
        // Comparing addresses requires settingInfo(member) to return the very table entry that
        // settingsLayout() holds.
        EXPECT_EQ(&settingInfo(e.member), &info) << info.name;
        EXPECT_EQ(info.offset, e.offset) << info.name;
        EXPECT_EQ(info.width, e.width) << info.name;
        EXPECT_EQ(info.isText, e.isText) << info.name;
        // next holds the end of the previous member, so any gap or overlap between neighbours
        // fails here.
        EXPECT_EQ(info.offset, next) << info.name << " leaves a gap or overlaps";
        next = info.offset + info.width;
    }
    EXPECT_EQ(next, 1664);
    EXPECT_EQ(SettingsRecord().bytes().size(), 1664);
}

TEST(SettingsLayout, EveryMemberLandsOnItsBytes)
{
    // Each member gets a value of its own; the expected file is then built byte by
    // byte from the table above and compared whole.
    SettingsRecord record;
    QByteArray expected(1664, '\0');
    for (int i = 0; i < kSettingCount; ++i) {
        const Expected& e = kExpected[i];
        if (e.isText) {
            // The text is a letter plus the index, such as "D3" for i = 3. It is cut to the member
            // width and padded with blanks, so reserved1 (i = 7, width 3) expects "H7 ".
            const QByteArray value = QByteArray(1, char('A' + i % 26)) + QByteArray::number(i);
            record.setText(e.member, QString::fromLatin1(value));
            QByteArray stored = value.left(e.width);
            stored.append(QByteArray(e.width - stored.size(), ' '));
            expected.replace(e.offset, e.width, stored);
        } else {
            // Odd indexes get negative values and even ones positive values. For example, i = 8
            // (descFormLeft) gives 8*259+1 = 2073 = 0x0819, stored as 0x19 then 0x08. The largest,
            // i = 30, gives 7771, which stays within 16 bits.
            const qint16 value = qint16(i % 2 ? -(i * 257) : i * 259 + 1);
            ASSERT_TRUE(record.setInteger(e.member, value));
            // The cast to quint16 gives the two's-complement bits, so a negative value splits into
            // bytes the same way, low byte first.
            const auto u = quint16(value);
            expected[e.offset] = char(u & 0xFF);
            expected[e.offset + 1] = char(u >> 8);
        }
    }
    EXPECT_EQ(record.bytes(), expected);
    for (const Expected& e : kExpected) {
        if (!e.isText) {
            // Reading back must give the same 16 bits that were laid into the expected bytes.
            EXPECT_EQ(quint16(record.integer(e.member)),
                      quint16(uchar(expected[e.offset]) | uchar(expected[e.offset + 1]) << 8));
        }
    }
}

TEST(SettingsLayout, IntegersAreSignedLittleEndianOnOddOffsets)
{
    SettingsRecord record;
    // 0x1234 is stored low byte first as 0x34, 0x12. -2 is 0xFFFE, stored as 0xFE, 0xFF. -32768 is
    // 0x8000, stored as 0x00, 0x80 at 1662, the last two bytes of the record.
    ASSERT_TRUE(record.setInteger(Setting::descFormLeft, 0x1234));
    ASSERT_TRUE(record.setInteger(Setting::descFormTop, -2));
    ASSERT_TRUE(record.setInteger(Setting::depFormWidth, -32768));
    const QByteArray& b = record.bytes();
    EXPECT_EQ(uchar(b[1403]), 0x34);
    EXPECT_EQ(uchar(b[1404]), 0x12);
    EXPECT_EQ(uchar(b[1405]), 0xFE);
    EXPECT_EQ(uchar(b[1406]), 0xFF);
    EXPECT_EQ(uchar(b[1662]), 0x00);
    EXPECT_EQ(uchar(b[1663]), 0x80);
    EXPECT_EQ(record.integer(Setting::descFormTop), -2);
    EXPECT_EQ(record.integer(Setting::depFormWidth), -32768);
}

TEST(SettingsRecordText, PaddedCutAndEncoded)
{
    // Text is cut to the width and padded with blanks, so "offx" becomes "off" and an empty value
    // becomes ten blanks. Characters with a single-byte code are stored as that byte (ü as 0xFC, €
    // as 0x80), and the rest become '?'. The emoji takes two UTF-16 units but becomes a single
    // '?', so "a?b" still fits in three bytes.
    const struct {
        QString value;
        Setting member;
        QByteArray stored;
    } cases[] = {
        {QStringLiteral("on"), Setting::showPicture, "on "},
        {QStringLiteral("off"), Setting::showPicture, "off"},
        {QStringLiteral("offx"), Setting::showPicture, "off"},
        {QStringLiteral("Electric"), Setting::engineFilter, "Electric  "},
        {QString(), Setting::wagonFilter, "          "},
        {QStringLiteral("Zürich €"), Setting::wagonFilter, "Z\xFCrich \x80  "},
        {QStringLiteral("Ā\u4E2D"), Setting::showPicture, "?? "},
        {QStringLiteral("a\U0001F600b"), Setting::showPicture, "a?b"},
    };
    for (const auto& c : cases) {
        SettingsRecord record;
        record.setText(c.member, c.value);
        const SettingInfo& info = settingInfo(c.member);
        EXPECT_EQ(record.bytes().mid(info.offset, info.width), c.stored) << c.value.toStdString();
        // text() always returns the full member width, padding included.
        EXPECT_EQ(record.text(c.member).size(), info.width);
    }
}

TEST(SettingsRecordText, LongPathKeepsFirst200Characters)
{
    SettingsRecord record;
    QString value;
    // The 210 characters are cut to the first 200. The neighbouring members, editorPath at 400 and
    // screenshotsPath at 800, must still hold their zero bytes.
    for (int i = 0; i < 210; ++i)
        value += QChar(u'a' + i % 26);
    record.setText(Setting::mstsPath, value);
    EXPECT_EQ(record.text(Setting::mstsPath), value.left(200));
    // The neighbours are untouched.
    EXPECT_EQ(record.bytes().mid(800, 200), QByteArray(200, '\0'));
    EXPECT_EQ(record.bytes().mid(400, 200), QByteArray(200, '\0'));
}

TEST(SettingsRecordText, ReadsAtFullWidthWithNulsAndBlanks)
{
    SettingsRecord record;
    // A member never written reads as width NULs, not as an empty string. After a write, text()
    // keeps the leading blank and the padding, while trimmed() strips both.
    EXPECT_EQ(record.text(Setting::engineFilter), QString(10, QChar(0)));
    record.setText(Setting::engineFilter, QStringLiteral(" Steam"));
    EXPECT_EQ(record.text(Setting::engineFilter), QStringLiteral(" Steam    "));
    EXPECT_EQ(record.trimmed(Setting::engineFilter), QStringLiteral("Steam"));
}

TEST(SettingsRecordInteger, RoundsHalfEvenAndKeepsOldValueOutOfRange)
{
    // Rounding is half to even, and the range check comes after rounding. 32767.4 rounds to 32767
    // and is stored, while 32767.5 rounds to 32768 and is refused. -32768.5 rounds to -32768 and
    // is kept. A refused value, including NaN, leaves the old 100 in place.
    const struct {
        double value;
        bool stored;
        qint16 result; // value of the member afterwards (it starts at 100)
    } cases[] = {
        {2.5, true, 2},         {3.5, true, 4},          {-2.5, true, -2},
        {1402.5, true, 1402},   {1403.5, true, 1404},    {7.49, true, 7},
        {-7.51, true, -8},      {32767.0, true, 32767},  {32767.4, true, 32767},
        {32767.5, false, 100},  {32768.0, false, 100},   {-32768.0, true, -32768},
        {-32768.5, true, -32768}, {-32769.0, false, 100}, {-90000.0, false, 100},
        {std::nan(""), false, 100},
    };
    for (const auto& c : cases) {
        SettingsRecord record;
        ASSERT_TRUE(record.setInteger(Setting::mainFormLeft, 100));
        // mstsPath is set so that each case also proves the integer write leaves other members
        // alone.
        record.setText(Setting::mstsPath, QStringLiteral("/msts"));
        EXPECT_EQ(record.setInteger(Setting::mainFormLeft, c.value), c.stored) << c.value;
        EXPECT_EQ(record.integer(Setting::mainFormLeft), c.result) << c.value;
        EXPECT_EQ(record.trimmed(Setting::mstsPath), QStringLiteral("/msts"));
    }
}

TEST_F(SettingsFile, FirstRunCreatesEmptyFileAndReadsZeros)
{
    SettingsRecord record;
    record.setText(Setting::mstsPath, QStringLiteral("stale"));
    // A missing file is created empty and the read still succeeds. The whole record is replaced by
    // zeros, so the "stale" text is gone.
    ASSERT_TRUE(readSettings(record, path()));
    EXPECT_TRUE(QFileInfo::exists(path()));
    EXPECT_EQ(QFileInfo(path()).size(), 0);
    EXPECT_EQ(record.bytes(), QByteArray(1664, '\0'));
    for (const Expected& e : kExpected) {
        // An all-zero record means every text member is not set and every integer is 0.
        if (e.isText)
            EXPECT_TRUE(isNotSet(record.text(e.member)));
        else
            EXPECT_EQ(record.integer(e.member), 0);
    }
}

TEST_F(SettingsFile, WriteThenReadGivesTheSameRecord)
{
    SettingsRecord written;
    written.setText(Setting::mstsPath, QStringLiteral("/home/user/Train Simulator"));
    written.setText(Setting::viewerPath, QStringLiteral("NO"));
    written.setInteger(Setting::depFormWidth, 6630);
    written.setInteger(Setting::descFormTop, -1200);
    ASSERT_TRUE(writeSettings(written, path()));
    // A write always produces the full 1664 bytes, and reading them back gives a record that
    // compares equal to the one written.
    EXPECT_EQ(QFileInfo(path()).size(), 1664);
    EXPECT_EQ(readBytes(path()), written.bytes());
    SettingsRecord read;
    ASSERT_TRUE(readSettings(read, path()));
    EXPECT_EQ(read, written);
}

TEST_F(SettingsFile, ShortFileReadsZerosAndFirstWriteMakesItWhole)
{
    // A 700-byte file fills the first 700 bytes of the record, and the other 964 stay zero.
    // mainFormLeft (1615) and soundPath (1000) lie in the zero part.
    ASSERT_TRUE(writeBytes(path(), QByteArray(700, 'A')));
    SettingsRecord record;
    ASSERT_TRUE(readSettings(record, path()));
    EXPECT_EQ(record.bytes().left(700), QByteArray(700, 'A'));
    EXPECT_EQ(record.bytes().mid(700), QByteArray(964, '\0'));
    EXPECT_EQ(record.integer(Setting::mainFormLeft), 0);
    EXPECT_TRUE(isNotSet(record.text(Setting::soundPath)));

    // The write grows the file to 1664 bytes. Only editorPath (400 to 599) changes; the A's before
    // 400 and from 600 to 699 are kept.
    record.setText(Setting::editorPath, QStringLiteral("/usr/bin/kate"));
    ASSERT_TRUE(writeSettings(record, path()));
    const QByteArray file = readBytes(path());
    ASSERT_EQ(file.size(), 1664);
    EXPECT_EQ(file.left(400), QByteArray(400, 'A'));
    EXPECT_EQ(file.mid(400, 13), QByteArray("/usr/bin/kate"));
    EXPECT_EQ(file.mid(600, 100), QByteArray(100, 'A'));
    EXPECT_EQ(file.mid(700), QByteArray(964, '\0'));
}

TEST_F(SettingsFile, BytesPastTheRecordAreKept)
{
    QByteArray content(1664, '\0');
    QByteArray tail;
    for (int i = 0; i < 500; ++i)
        tail.append(char(i * 7));
    content.append(tail);
    // reserved2 is not set by this test, so its byte must survive the read and write unchanged.
    content[1407] = char(0x5A); // reserved2 as another program left it
    ASSERT_TRUE(writeBytes(path(), content));

    SettingsRecord record;
    ASSERT_TRUE(readSettings(record, path()));
    // 9000 is 0x2328, so mainFormHeight at 1613 must hold 0x28 then 0x23. The 500-byte tail past
    // the record must also come back intact.
    record.setInteger(Setting::mainFormHeight, 9000);
    ASSERT_TRUE(writeSettings(record, path()));
    const QByteArray file = readBytes(path());
    ASSERT_EQ(file.size(), 1664 + 500);
    EXPECT_EQ(file.mid(1664), tail);
    EXPECT_EQ(uchar(file[1407]), 0x5A);
    EXPECT_EQ(file.mid(1613, 2), QByteArray("\x28\x23", 2));
}

// A folder, a FIFO or a huge file where the settings file should be: nothing blocks,
// nothing is read or written, and the thing stays as it was.
TEST_F(SettingsFile, UnreadableFileLeavesTheCopyAlone)
{
    for (const char* kind : {"folder", "fifo", "huge"}) {
        SCOPED_TRACE(kind);
        // The same path holds a folder, a FIFO or a file in turn, so whatever the last pass left
        // is removed both as a file and as a folder.
        QFile::remove(path());
        QDir(path()).removeRecursively();
        const QByteArray k(kind);
        if (k == "folder") {
            ASSERT_TRUE(QDir().mkpath(path()));
        } else if (k == "fifo") {
            // mkfifo comes from POSIX. A FIFO is neither a folder nor a regular file, which is
            // what the checks after the write expect for it.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        } else {
            QFile huge(path());
            ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(64LL * 1024 * 1024));
        }
        SettingsRecord record;
        record.setText(Setting::mstsPath, QStringLiteral("/msts"));
        const SettingsRecord before = record;
        // For the huge file only the write is checked. For the other two, a failed read must also
        // leave the record exactly as it was.
        if (k != "huge") {
            EXPECT_FALSE(readSettings(record, path()));
            EXPECT_EQ(record, before);
        }
        EXPECT_FALSE(writeSettings(record, path()));
        const QFileInfo after(path());
        EXPECT_EQ(after.isDir(), k == "folder");
        EXPECT_EQ(after.isFile(), k == "huge");
        if (k == "huge") {
            EXPECT_EQ(after.size(), 64LL * 1024 * 1024);
        }
    }
}

TEST_F(SettingsFile, DefaultPathIsInTheProgramFolder)
{
    // VANTOREL_HOME chooses the folder, and settingsFilePath adds settings.bin to it.
    // writeSettings and readSettings called without a path use that file. The variable is unset at
    // the end.
    qputenv("VANTOREL_HOME", dir.path().toLocal8Bit());
    EXPECT_EQ(settingsFilePath(), QDir(dir.path()).filePath(QStringLiteral("settings.bin")));
    SettingsRecord record;
    record.setText(Setting::wagonFilter, QStringLiteral("Tender"));
    EXPECT_TRUE(writeSettings(record));
    SettingsRecord read;
    EXPECT_TRUE(readSettings(read));
    EXPECT_EQ(read.trimmed(Setting::wagonFilter), QStringLiteral("Tender"));
    qunsetenv("VANTOREL_HOME");
}

TEST(IsNotSet, BlanksOnlyAndLeadingNul)
{
    // A value is not set when it is empty, all blanks, or when its first non-blank character is
    // NUL; anything after that NUL is ignored. A NUL that follows text does not count, and only
    // U+0020 counts as a blank.
    const QChar nul(0);
    const struct {
        QString value;
        bool notSet;
    } cases[] = {
        {QString(), true},
        {QStringLiteral("   "), true},
        {QString(200, nul), true},
        {QString(nul) + QStringLiteral("abc"), true},
        {QStringLiteral("  ") + nul + QStringLiteral("abc"), true},
        {QStringLiteral("abc"), false},
        {QStringLiteral("  abc  "), false},
        {QStringLiteral("NO"), false},
        {QStringLiteral("a") + nul, false},
        {QStringLiteral("\t"), false},         // only U+0020 counts as a blank
        {QStringLiteral("\u00A0"), false},     // no-break space is not a blank
        {QStringLiteral(" \t "), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isNotSet(c.value), c.notSet) << c.value.toStdString();
}

TEST(PathVariables, TakenTrimmedFromTheRecord)
{
    SettingsRecord record;
    record.setText(Setting::mstsPath, QStringLiteral("  /games/msts  "));
    record.setText(Setting::trainsetPath, QStringLiteral("/games/msts/TRAINS/TRAINSET"));
    record.setText(Setting::viewerPath, QStringLiteral("NO"));
    record.setText(Setting::editorPath, QStringLiteral("    "));
    record.setText(Setting::engineFilter, QStringLiteral("Diesel"));
    // takeFrom copies each member trimmed. A member that is not set, whether all blanks or never
    // written, becomes an empty QString, and "NO" is copied as it is. wagonFilter, which was never
    // written, comes out as "All", while engineFilter keeps its stored "Diesel".
    PathVariables paths;
    paths.takeFrom(record);
    EXPECT_EQ(paths.mstsPath, QStringLiteral("/games/msts"));
    EXPECT_EQ(paths.trainsetPath, QStringLiteral("/games/msts/TRAINS/TRAINSET"));
    EXPECT_EQ(paths.viewerPath, QStringLiteral("NO"));
    EXPECT_EQ(paths.editorPath, QString());
    EXPECT_EQ(paths.soundPath, QString()); // never written: NULs, not set
    EXPECT_EQ(paths.engineFilter, QStringLiteral("Diesel"));
    EXPECT_EQ(paths.wagonFilter, QStringLiteral("All"));
    // The NULs of members that were never written must not reach the copied strings.
    for (const QString* p : {&paths.mstsPath, &paths.soundPath, &paths.screenshotsPath})
        EXPECT_FALSE(p->contains(QChar(0)));
}
