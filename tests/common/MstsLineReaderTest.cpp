/*
 * Exercises MstsLineReader, which turns bytes from a byte array, a QIODevice or a file on disk
 * into lines under the named tester, consist and split rules, and the free helpers splitTextLines
 * and unicodeFirstLineTestBytes, which must agree with it. Lines come out either through next,
 * which also reports End or TooLong, or through the atEnd/readLine loop, and the tests run both
 * loops over the same bytes. Other tests bound what the reader takes from a device that never
 * ends, by maxBytes or kMstsFileCap. The rest cover the first-line header test, the pause
 * callback, growth after open and, on Linux, descriptors given back.
 */
#include "common/MstsLineReader.h"

#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Options = MstsLineReader::Options;
using Next = MstsLineReader::Next;

// Encodes by hand as little-endian UTF-16, low byte first, with no BOM, so for example U+4E2D
// becomes the bytes 0x2D 0x4E.
QByteArray utf16(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// The little-endian UTF-16 byte order mark, put in front of utf16() output to mark a file as
// UTF-16.
const QByteArray kBom("\xFF\xFE", 2);

// A device that never ends: endless zeros, or one byte repeated.
class EndlessDevice : public QIODevice {
public:
    // Opens itself in the constructor, so a reader can attach to it straight away.
    explicit EndlessDevice(char fill = '\0') : m_fill(fill) { open(QIODevice::ReadOnly); }
    // Sequential, so there is no size to read ahead of time, and the reader has to stop by
    // counting what it takes.
    bool isSequential() const override { return true; }
    // Total bytes handed out, checked against the byte cap plus 64 KiB of slack.
    qint64 served = 0;

protected:
    // Fills every request in full and never returns 0 or -1, so the end of the data never comes.
    qint64 readData(char* data, qint64 maxSize) override
    {
        std::memset(data, m_fill, size_t(maxSize));
        served += maxSize;
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    char m_fill;
};

// Every line through next(), as a device would deliver the bytes.
QStringList readAll(const QByteArray& bytes, Options options)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    MstsLineReader reader(options);
    reader.attach(buffer);
    QStringList lines;
    QString line;
    while (reader.next(line) == Next::Line)
        lines.append(line);
    return lines;
}

// The same through atEnd()/readLine(), the way the checkers loop.
QStringList readAllByAtEnd(const QByteArray& bytes, Options options)
{
    MstsLineReader reader(options);
    reader.attachBytes(bytes);
    QStringList lines;
    while (!reader.atEnd())
        lines.append(reader.readLine());
    return lines;
}

} // namespace

// Where the readers of the program differ, one row per difference, each rule side by side.
TEST(MstsLineReader, NamedRulesDifferOnlyWhereTheyShould)
{
    // An empty line: a row of {e} expects one empty line, while {} expects no lines at all.
    const QString e;
    // Each row gives the lines expected under the tester, consist and split rules; the tester and
    // split rules also go through the atEnd loop, and splitTextLines must give the split lines.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList tester, consist, split;
    } cases[] = {
        {"common rule: CR LF, CR alone, LF alone", QByteArray("a\r\nb\rc\nd"),
         {"a", "b", "c\nd"}, {"a", "b", "c\nd"}, {"a", "b", "c\nd"}},
        {"NULs between CR and LF", QByteArray("a\r\0\0\nb", 6), {"a", "b"}, {"a", "b"}, {"a", "b"}},
        {"NULs after the last CR make a line only by the tester's rule", QByteArray("a\r\0\0", 4),
         {"a", e}, {"a", e}, {"a"}},
        {"a file of NULs", QByteArray(5, '\0'), {e}, {e}, {}},
        {"empty lines kept", QByteArray("\r\n\r\nx"), {e, e, "x"}, {e, e, "x"}, {e, e, "x"}},
        {"UTF-16 marked: the consist rule keeps every character",
         kBom + utf16(QStringLiteral("\u4E2D\u00E9\r\nx")),
         {QStringLiteral("\u00FF\u00FE-N\u00E9"), "x"},
         {QStringLiteral("\uFEFF\u4E2D\u00E9"), "x"},
         {QStringLiteral("\u00FF\u00FE-N\u00E9"), "x"}},
        {"UTF-16 marked, odd last byte dropped", kBom + utf16(QStringLiteral("ab")) + "c",
         {QStringLiteral("\u00FF\u00FEabc")}, {QStringLiteral("\uFEFFab")}, {QStringLiteral("\u00FF\u00FEabc")}},
        {"not marked: bytes even for the consist rule", QByteArray("\x80\xE9\r\n"),
         {QStringLiteral("\u20AC\u00E9")}, {QStringLiteral("\u20AC\u00E9")}, {QStringLiteral("\u20AC\u00E9")}},
    };
    // In the UTF-16 rows only the consist rule decodes, keeping the BOM as U+FEFF; the other rules
    // take one character per byte and drop the NULs, so 0x2D 0x4E reads as "-N".
    for (const auto& c : cases) {
        EXPECT_EQ(readAll(c.bytes, MstsLineReader::testerRule()), c.tester) << c.name;
        EXPECT_EQ(readAllByAtEnd(c.bytes, MstsLineReader::testerRule()), c.tester) << c.name;
        EXPECT_EQ(readAll(c.bytes, MstsLineReader::consistRule()), c.consist) << c.name;
        EXPECT_EQ(readAll(c.bytes, MstsLineReader::splitRule()), c.split) << c.name;
        EXPECT_EQ(readAllByAtEnd(c.bytes, MstsLineReader::splitRule()), c.split) << c.name;
        EXPECT_EQ(splitTextLines(c.bytes), c.split) << c.name;
    }
}

// A line of exactly kMaxLineLength characters passes under every rule; one character more is cut
// to the cap by the tester rule and by splitTextLines, but refused by the consist rule.
TEST(MstsLineReader, OverlongLineIsCutOrRefused)
{
    const qsizetype cap = MstsLineReader::kMaxLineLength;
    const QByteArray atCap = QByteArray(cap, 'x') + "\r\nnext";
    const QByteArray overCap = QByteArray(cap + 1, 'y') + "\r\nnext";
    // cap characters after the BOM, so the line only goes over the cap under the consist rule,
    // which decodes the BOM into the line.
    const QByteArray utf16Over = kBom + utf16(QString(cap, u'z') + QStringLiteral("\r\nnext"));

    EXPECT_EQ(readAll(atCap, MstsLineReader::consistRule()), QStringList({QString(cap, u'x'), "next"}));
    EXPECT_EQ(readAll(atCap, MstsLineReader::testerRule()), QStringList({QString(cap, u'x'), "next"}));
    EXPECT_EQ(readAll(overCap, MstsLineReader::testerRule()), QStringList({QString(cap, u'y'), "next"}));
    EXPECT_EQ(splitTextLines(overCap), QStringList({QString(cap, u'y'), "next"}));

    // After TooLong, line holds at most cap characters and the reader reports End and atEnd, so
    // nothing past the long line is read.
    for (const QByteArray& bytes : {overCap, utf16Over}) {
        MstsLineReader reader(MstsLineReader::consistRule());
        reader.attachBytes(bytes);
        QString line;
        EXPECT_EQ(reader.next(line), Next::TooLong); // with UTF-16 the BOM is the one too many
        EXPECT_LE(line.size(), cap);
        EXPECT_EQ(reader.next(line), Next::End); // reading stops there
        EXPECT_TRUE(reader.atEnd());
    }
}

// A device without end (a link to /dev/zero, a file still growing) is read no further
// than the byte cap: every call returns.
TEST(MstsLineReader, EndlessInputEndsAtTheByteCap)
{
    Options options = MstsLineReader::testerRule();
    // 8 << 20 is 8,388,608 bytes.
    options.maxBytes = 8 << 20;
    // Endless NULs, one endless line, and an endless run of empty lines.
    for (const char fill : {'\0', 'x', '\r'}) {
        EndlessDevice device(fill);
        MstsLineReader reader(options);
        reader.attach(device);
        qsizetype lines = 0;
        qsizetype longest = 0;
        while (!reader.atEnd()) {
            longest = std::max(longest, reader.readLine().size());
            ++lines;
        }
        // The 64 KiB slack lets the device serve one last read past the cap.
        EXPECT_LE(device.served, options.maxBytes + 64 * 1024) << int(fill);
        EXPECT_LE(longest, MstsLineReader::kMaxLineLength) << int(fill);
        // Even all-NUL input gives at least one line, matching the "a file of NULs" row.
        EXPECT_GE(lines, 1) << int(fill);
    }
    // maxBytes is left as the rule sets it here, and kMstsFileCap bounds the reading; a first line
    // of zeros fails the header test.
    for (const Options& rule : {MstsLineReader::consistRule(), MstsLineReader::splitRule()}) {
        EndlessDevice zeros;
        MstsLineReader reader(rule);
        reader.attach(zeros);
        EXPECT_FALSE(reader.firstLinePasses());
        EXPECT_LE(zeros.served, kMstsFileCap + 64 * 1024);
    }

    // NULs after a CR are looked through to find an LF, but never held.
    const QByteArray bytes = QByteArray("a\r") + QByteArray(20 << 20, '\0') + "\nb";
    // Twenty MiB of NULs between CR and LF still makes a single line break, so only "a" and "b"
    // come out.
    EXPECT_EQ(readAll(bytes, MstsLineReader::testerRule()), QStringList({"a", "b"}));
}

// NUL bytes are not counted, so an ASCII character in UTF-16 counts one and U+4E2D counts two; the
// 8-bit rows place the limit between 32 and 33 characters, and unicodeFirstLineTestBytes must
// agree with the default reader.
TEST(MstsLineReader, FirstLineTestCountsBytesOtherThanNul)
{
    const QByteArray header(kMstsHeader);
    const struct {
        const char* name;
        QByteArray bytes;
        bool ansi, utf16Marked;
    } cases[] = {
        {"UTF-16 header", kBom + utf16(QString::fromLatin1(header) + "\r\nx"), true, true},
        {"8-bit 32 characters", QByteArray(32, 's') + "\r\n", true, true},
        {"8-bit 33 characters", QByteArray(33, 's') + "\r\n", false, false},
        {"31 after the BOM", kBom + utf16(QString(31, u'h')), false, false},
        {"a character with two bytes counts two", kBom + utf16(QString(29, u'h') + QChar(0x4E2D)), false, false},
        {"empty", QByteArray(), false, false},
    };
    for (const auto& c : cases) {
        MstsLineReader ansi;
        ansi.attachBytes(c.bytes);
        EXPECT_EQ(ansi.firstLinePasses(), c.ansi) << c.name;
        MstsLineReader marked(MstsLineReader::consistRule());
        marked.attachBytes(c.bytes);
        EXPECT_EQ(marked.firstLinePasses(), c.utf16Marked) << c.name;
        EXPECT_EQ(unicodeFirstLineTestBytes(c.bytes), c.ansi) << c.name;
    }
    // After the test the reader stands at the second line.
    MstsLineReader reader(MstsLineReader::consistRule());
    const QByteArray file = kBom + utf16(QString::fromLatin1(header) + QStringLiteral("\r\n\r\nTrain (\r\n"));
    reader.attachBytes(file);
    ASSERT_TRUE(reader.firstLinePasses());
    EXPECT_EQ(reader.readLine(), QString());
    EXPECT_EQ(reader.readLine(), QStringLiteral("Train ("));
}

TEST(MstsLineReader, PausesWhileReadingALongLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.sd"));
    // A 4 MiB line, well over kMaxLineLength, so the default rule cuts it and the pause callback
    // fires during it.
    ASSERT_TRUE(writeBytes(path, QByteArray(4 << 20, 'q') + "\r\nend"));
    MstsLineReader reader;
    int pauses = 0;
    reader.setPause([&] { ++pauses; });
    ASSERT_TRUE(reader.open(path));
    EXPECT_EQ(reader.readLine().size(), MstsLineReader::kMaxLineLength);
    EXPECT_GE(pauses, 16); // several times within the one line
    EXPECT_EQ(reader.readLine(), QStringLiteral("end"));
    EXPECT_TRUE(reader.atEnd());

    // Opening a folder fails and leaves the reader closed and at its end.
    EXPECT_FALSE(reader.open(dir.path()));
    EXPECT_FALSE(reader.isOpen());
    EXPECT_TRUE(reader.atEnd());
}

namespace {

// Lines of a file read from disk, the way the checkers read them.
QStringList readFileLines(const QString& path)
{
    MstsLineReader reader;
    EXPECT_TRUE(reader.open(path));
    QStringList lines;
    QString line;
    while (!reader.atEnd()) {
        reader.next(line);
        lines.append(line);
    }
    return lines;
}

} // namespace

TEST(MstsLineReader, AFileOnDiskReadsAsItsBytesAtEverySizeAroundAChunk)
{
    QTemporaryDir dir;
    // Sizes sit on and around 64 KiB and twice that, so lines and CR LF pairs fall across read
    // boundaries.
    for (const int size : {0, 1, 2, 100, 65535, 65536, 65537, 131073, 200000}) {
        SCOPED_TRACE(size);
        QByteArray bytes;
        for (int i = 0; bytes.size() < size; ++i)
            bytes += "Line " + QByteArray::number(i) + " ( value )\r\n";
        // Cut to the exact size, which usually ends the file partway through a line.
        bytes.truncate(size);
        const QString path = dir.filePath(QStringLiteral("f%1.eng").arg(size));
        ASSERT_TRUE(writeBytes(path, bytes));
        EXPECT_EQ(readFileLines(path), readAllByAtEnd(bytes, Options{}));
    }
}

TEST(MstsLineReader, WhatIsAddedToAFileAfterItsOpenIsStillRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("growing.sms"));
    ASSERT_TRUE(writeBytes(path, "first\r\n"));
    MstsLineReader reader;
    ASSERT_TRUE(reader.open(path));
    QFile more(path);
    ASSERT_TRUE(more.open(QIODevice::Append));
    more.write("second\r\nthird");
    more.close();
    // The lines appended after open are read too: the reader does not stop at the file's size when
    // it was opened.
    EXPECT_EQ(reader.readLine(), QStringLiteral("first"));
    EXPECT_EQ(reader.readLine(), QStringLiteral("second"));
    EXPECT_EQ(reader.readLine(), QStringLiteral("third"));
    EXPECT_TRUE(reader.atEnd());
}

TEST(MstsLineReader, Utf16LinesEndOnlyAtAWholeCarriageReturnUnit)
{
    // U+0D41 and U+010D hold a CR byte that is not a CR unit; a NUL unit is dropped.
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("\u0D41b\u010D\r\nz");
    // The NUL unit is gone, the BOM stays as U+FEFF, and only the whole CR LF units break the
    // line.
    EXPECT_EQ(readAll(kBom + utf16(text), MstsLineReader::consistRule()),
              QStringList({QStringLiteral("\uFEFFa\u0D41b\u010D"), QStringLiteral("z")}));
}

#ifdef Q_OS_LINUX
TEST(MstsLineReader, AReaderLeftWithoutCloseGivesItsDescriptorBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.wag"));
    ASSERT_TRUE(writeBytes(path, "a\r\nb\r\n"));
    // Counts the entries of /proc/self/fd; any descriptor the listing opens for itself is counted
    // the same way both times.
    const auto openDescriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    };
    const qsizetype before = openDescriptors();
    // Fifty readers are destroyed partway through the file, each still open.
    for (int i = 0; i < 50; ++i) {
        MstsLineReader reader;
        ASSERT_TRUE(reader.open(path));
        reader.readLine(); // left open, mid-file
    }
    {
        MstsLineReader reader;
        ASSERT_TRUE(reader.open(path));
        ASSERT_TRUE(reader.open(path)) << "a second open gives the first descriptor back";
    }
    // The count matches the one taken before the loop, so destroying a reader and opening a second
    // time both gave their descriptors back.
    EXPECT_EQ(openDescriptors(), before);
}
#endif
