/*
 * Table-driven tests of the number helpers: two-decimal cutting, reading a leading number from
 * text, half-to-even rounding, the checked 16-bit conversion, locale-dependent number text, and
 * twip/pixel scaling. Each test loops over input/output rows and streams the input into the
 * failure message, so a failing row names itself. Only the locale test changes shared state, and
 * it restores it before returning.
 */
#include "common/Numbers.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(Round2, CutsToTwoDecimals)
{
    // Rows fix cutting toward zero (-3.456 gives -3.45), yet values just under the next hundredth
    // go up: 19.9996 becomes 20.00 while 19.999 stays 19.99.
    const struct { float in; float out; } cases[] = {
        {80.456f, 80.45f}, {19.999f, 19.99f}, {19.9996f, 20.00f}, {12.995f, 12.99f},
        {4.35f, 4.35f}, {-3.456f, -3.45f}, {0.0f, 0.0f}, {-0.0f, 0.0f},
        {0.005f, 0.0f}, {0.0094f, 0.0f}, {0.0099f, 0.01f}, {0.00995f, 0.01f}, {1.1f, 1.1f},
        {-19.9996f, -20.0f}, {123456.789f, 123456.78f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(round2(c.in), c.out) << c.in;
}

TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    // A number is read only at the start, after blanks; an unfinished exponent ("1e+") stops
    // before the e, and no number, an overflow (1e999) or a non-ASCII digit gives 0.
    const struct { const char16_t* text; double value; } cases[] = {
        {u"80", 80},          {u"80t", 80},         {u" 80.456t", 80.456},
        {u"\t 12", 12},       {u"-3.5e2x", -350},   {u"2E-2", 0.02},
        {u"1e", 1},           {u"1e+", 1},          {u"1.5E3kg", 1500},
        {u".5", 0.5},         {u"5.", 5},           {u"+7", 7},
        {u"3.2.1", 3.2},      {u"1,5", 1},          {u"12 34", 12},
        {u"abc", 0},          {u"", 0},             {u"-", 0},
        {u"- 7", 0},          {u".", 0},            {u"e5", 0},
        {u"1e999", 0},        {u"0x1F", 0},         {u"\u0663", 0}, // non-ASCII digit
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(QStringView(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(LeadingNumber, IgnoresTheUsersDecimalComma)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(leadingNumber(u"80.45"), 80.45);
    EXPECT_DOUBLE_EQ(leadingNumber(u"80,45"), 80);
    // Resets the process-wide default so later tests do not run under the German locale.
    QLocale::setDefault(QLocale::c());
}

TEST(RoundHalfEven, HalfwayGoesToTheEvenNeighbour)
{
    // 1e6 + 0.5 still rounds to the even 1000000.
    const struct { double in; qint64 out; } cases[] = {
        {0.5, 0},   {1.5, 2},     {2.5, 2},     {3.5, 4},   {-0.5, 0}, {-1.5, -2},
        {-2.5, -2}, {2.4999, 2},  {2.5001, 3},  {-2.5001, -3}, {0, 0}, {1e6 + 0.5, 1000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(ToInt16, FitsOrRefuses)
{
    // Rounding comes before the range check: 32767.5 rounds to 32768 and is refused, while
    // -32768.5 rounds to the even -32768 and fits.
    const struct { double in; std::optional<qint16> out; } cases[] = {
        {32767.4, 32767},  {32767.5, std::nullopt}, {-32768.5, -32768},
        {-32769, std::nullopt}, {0.5, 0}, {-7.5, -8}, {1e12, std::nullopt},
        {std::nan(""), std::nullopt}, {INFINITY, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toInt16(c.in), c.out) << c.in;
}

TEST(NumberText, FollowsTheLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The float 80.45 widened to double still prints "80.45", and no digit grouping is added.
    const struct { double value; const QLocale& locale; const char* text; } cases[] = {
        {80.45, english, "80.45"},   {80.45, german, "80,45"},
        {1234567, english, "1234567"}, {1234567, german, "1234567"},
        {double(80.45f), english, "80.45"}, {double(round2(4.35f)), german, "4,35"},
        {-3.5, german, "-3,5"},      {20.0, english, "20"},
        {-0.0, english, "0"},        {0.1, english, "0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value, c.locale), QString::fromLatin1(c.text)) << c.text;
}

TEST(Twips, FifteenPerPixelAt96DpiScaledWithTheScreen)
{
    // pixels = twips * dpi / 1440, e.g. 1500 * 120 / 1440 = 125; each row is checked both ways.
    const struct { int twips; qreal dpi; int pixels; } cases[] = {
        {15, 96, 1},   {1440, 96, 96},  {6630, 96, 442}, {-1200, 96, -80},
        {1440, 144, 144}, {1500, 120, 125}, {0, 96, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(twipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " @ " << c.dpi;
        EXPECT_EQ(pixelsToTwips(c.pixels, c.dpi), c.twips) << c.pixels << " @ " << c.dpi;
    }
}
