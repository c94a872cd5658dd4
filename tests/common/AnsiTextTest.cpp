/*
 * Checks fromAnsi and toAnsi, which turn single bytes into characters and back. All 256 byte
 * values survive a round trip, one character each, and a fixed table of bytes maps both ways. Any
 * character the encoding lacks becomes a single '?'.
 */
#include "common/AnsiText.h"

#include <gtest/gtest.h>

TEST(AnsiText, EveryByteRoundTrips)
{
    QByteArray all;
    // Every byte value, 0x00 included, in ascending order.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromAnsi(all);
    // There must be one character per byte, or toAnsi could not give back the same 256 bytes.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toAnsi(text), all);
}

TEST(AnsiText, Windows1252Table)
{
    // The bytes 0x80..0x9F that differ from Latin-1, and the undefined ones.
    const struct { uchar byte; char16_t ch; } cases[] = {
        {0x41, u'A'},    {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x83, 0x0192},
        {0x84, 0x201E},  {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021}, {0x88, 0x02C6},
        {0x89, 0x2030},  {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x008D},
        {0x8E, 0x017D},  {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018}, {0x92, 0x2019},
        {0x93, 0x201C},  {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014},
        {0x98, 0x02DC},  {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153},
        {0x9D, 0x009D},  {0x9E, 0x017E}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9},
        {0xFF, 0x00FF},  {0x00, 0x0000},
    };
    // Each pair is checked both ways; the byte is streamed as an int so a failure prints its
    // number.
    for (const auto& c : cases) {
        EXPECT_EQ(fromAnsi(QByteArray(1, char(c.byte))), QString(QChar(c.ch))) << int(c.byte);
        EXPECT_EQ(toAnsi(QString(QChar(c.ch))), QByteArray(1, char(c.byte))) << int(c.byte);
    }
}

TEST(AnsiText, UnrepresentableCharactersBecomeQuestionMarks)
{
    const struct { QString text; QByteArray bytes; } cases[] = {
        {QStringLiteral("\u0100"), "?"},                 // Latin Extended-A not in the table
        {QStringLiteral("\u0080"), "?"},                 // a C1 control the euro sign took
        {QStringLiteral("Gr\u00FC\u00DF \u4E2D"), "Gr\xFC\xDF ?"},
        {QStringLiteral("a\U0001F600b"), "a?b"},         // one character, one '?'
        {QString(QChar(0xD800)) + u'x', "?x"},           // lone surrogate
    };
    // A character outside the table becomes one '?', even one written as a surrogate pair, and the
    // bytes around it are kept.
    for (const auto& c : cases)
        EXPECT_EQ(toAnsi(c.text), c.bytes) << c.text.toStdString();
}
