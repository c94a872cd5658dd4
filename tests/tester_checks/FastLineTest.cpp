// The fast paths of line reading and upper-casing give exactly what the plain rules give.

#include "common/AnsiText.h"
#include "tester/LineText.h"
#include "common/MstsLineReader.h"
#include "tester/UnitLineRules.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// The reading rule one byte at a time: a line ends at CR, NULs are dropped, an LF after
// the CR (NULs between allowed) belongs to the line end, at most kMaxLineLength kept.
QStringList plainLines(const QByteArray& bytes)
{
    QStringList lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        QByteArray kept;
        while (pos < bytes.size()) {
            const char c = bytes.at(pos++);
            if (c == '\r') {
                qsizetype ahead = pos;
                while (ahead < bytes.size() && bytes.at(ahead) == 0)
                    ++ahead;
                if (ahead < bytes.size() && bytes.at(ahead) == '\n')
                    pos = ahead + 1;
                break;
            }
            if (c != 0 && kept.size() < MstsLineReader::kMaxLineLength)
                kept.append(c);
        }
        lines.append(fromAnsi(kept));
    }
    return lines;
}

QStringList readerLines(const QString& path)
{
    MstsLineReader reader(MstsLineReader::testerRule());
    EXPECT_TRUE(reader.open(path));
    QStringList lines;
    while (!reader.atEnd())
        lines.append(reader.readLine());
    return lines;
}

class FastLineTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.path() + QStringLiteral("/f.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FastLineTest, LineEndsAcrossTheReadChunks)
{
    // The reader takes 64 KB at a time; put CR, the NULs of UTF-16 and the LF on both
    // sides of that boundary, and a line that spans it.
    constexpr qsizetype chunk = 64 * 1024;
    for (qsizetype shift = -3; shift <= 3; ++shift) {
        QByteArray bytes(chunk + shift, 'a');
        bytes[10] = '\r';
        bytes += QByteArray("\r\0\n\0b\0\x80\0\r\0\0\0\nend", 17);
        SCOPED_TRACE(shift);
        EXPECT_EQ(readerLines(write(bytes)), plainLines(bytes));
    }
}

TEST_F(FastLineTest, RandomBytesReadAsThePlainRuleReadsThem)
{
    // Mostly line-end bytes, NULs and the 0x80-0x9F range, in files of a few chunks.
    QRandomGenerator rng(5);
    const char pool[] = {'\r', '\n', '\0', '\0', 'x', 'Y', char(0x80), char(0x81), char(0x9F), char(0xE9), '\t', ' '};
    for (int round = 0; round < 20; ++round) {
        QByteArray bytes(qsizetype(rng.bounded(1, 200000)), '\0');
        for (char& c : bytes)
            c = pool[rng.bounded(int(sizeof pool))];
        SCOPED_TRACE(round);
        EXPECT_EQ(readerLines(write(bytes)), plainLines(bytes));
    }
}

TEST_F(FastLineTest, OverlongUnicodeLineKeepsTheLimitInCharacters)
{
    // UTF-16 text without line end: the NULs do not count towards the kept length.
    QByteArray bytes;
    for (qsizetype i = 0; i < MstsLineReader::kMaxLineLength + 5000; ++i)
        bytes += QByteArray("q\0", 2);
    bytes += QByteArray("\r\0\n\0z\0", 6);
    const QStringList lines = readerLines(write(bytes));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString(MstsLineReader::kMaxLineLength, u'q'));
    EXPECT_EQ(lines[1], QStringLiteral("z"));
}

TEST(FastUpperTest, EveryCodeUnitAsTheUnicodeRule)
{
    QString all;
    for (int u = 0; u < 0x10000; ++u)
        all.append(QChar(char16_t(u)));
    QString expected = all;
    for (QChar& c : expected)
        c = c.toUpper();
    EXPECT_EQ(LineText::upper(all), expected);
}

TEST(FastUpperTest, CaseInsensitiveSearchesAsInTheUpperCaseCopy)
{
    // Small alphabet with the two letters beyond ASCII that upper-case to ASCII ones.
    QRandomGenerator rng(11);
    auto randomText = [&](const char16_t* alphabet, int letters, int maxLength) {
        QString t(rng.bounded(maxLength + 1), u' ');
        for (QChar& c : t)
            c = QChar(alphabet[rng.bounded(letters)]);
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        const QString line = randomText(u"sSiI\u0131\u017F.(\t\u00E9", 10, 40);
        const QString what = LineText::upper(randomText(u"sSiI.(\t", 7, 4));
        const qsizetype start = rng.bounded(int(line.size()) + 3);
        const QString copy = LineText::upper(line);
        ASSERT_EQ(LineText::instrUpper(line, what, start), LineText::instr(copy, what, start))
            << line.toStdString() << " / " << what.toStdString();
        ASSERT_EQ(LineText::instrRevUpper(line, what), LineText::instrRev(copy, what));
        ASSERT_EQ(LineText::containsUpper(line, what), copy.contains(what));
    }
}

TEST(FastSearchTest, SameAsTheGeneralSearch)
{
    // Small alphabet, so partial matches, repeats and matches at both ends are common.
    QRandomGenerator rng(9);
    auto randomText = [&](int maxLength) {
        QString t(rng.bounded(maxLength + 1), u' ');
        for (QChar& c : t)
            c = QChar(char16_t(u"AB( \t\u00C9"[rng.bounded(6)]));
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        const QString text = randomText(40);
        const QString what = randomText(4);
        const qsizetype start = rng.bounded(int(text.size()) + 3);
        const qsizetype plain = text.indexOf(what, start - 1 < 0 ? 0 : start - 1);
        const qsizetype expected = start > text.size() + 1 ? 0 : (plain < 0 ? 0 : plain + 1);
        ASSERT_EQ(LineText::instr(text, what, start), expected) << text.toStdString() << " / " << what.toStdString();
        ASSERT_EQ(LineText::contains(text, what), text.contains(what));
    }
}

TEST(FastCommentRulesTest, SameAsLookingAtTheFirstNineCharactersApart)
{
    // The rule as written: a search in the first 9 characters, then one in the whole line.
    auto plain = [](QString line) {
        using namespace LineText;
        if (instr(left(upper(line), 9), u"COMMENT") > 0)
            return std::make_pair(UnitLineRules::CommentResult::Skip, line);
        const qsizetype q = instr(upper(line), u"COMMENT");
        if (q > 0)
            line = left(line, q - 1);
        if (instr(left(line, 9), u"#_") > 0)
            return std::make_pair(UnitLineRules::CommentResult::Skip, line);
        const qsizetype h = instr(line, u"#_");
        if (h > 0)
            line = left(line, h - 2);
        return std::make_pair(UnitLineRules::CommentResult::Keep, line);
    };
    for (const QString& word : {QStringLiteral("Comment"), QStringLiteral("#_"), QStringLiteral("comMENT #_")}) {
        for (int at = 0; at <= 12; ++at) {
            for (const QString& tail : {QString(), QStringLiteral(" Mass ( 1t ) #_x comment")}) {
                const QString original = QString(at, u'\t') + word + tail;
                QString line = original;
                const UnitLineRules::CommentResult got = UnitLineRules::applyCommentRules(line);
                const auto expected = plain(original);
                SCOPED_TRACE(original.toStdString());
                EXPECT_EQ(got, expected.first);
                if (got == UnitLineRules::CommentResult::Keep) {
                    EXPECT_EQ(line, expected.second);
                }
            }
        }
    }
}

} // namespace
