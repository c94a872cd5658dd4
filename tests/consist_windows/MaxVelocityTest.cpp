/*
 * Tests the max velocity calculator and how the consist keeps its result. The helpers open a
 * calculator on a MaxVelocity box value and type text the way the window does. This matters
 * because keyPressed records which speed box was typed in last, and calculate converts from that
 * box. Results are cut, not rounded, to four decimals.
 */
#include "WindowsTestSupport.h"

#include "common/MstsText.h"
#include "consist/MaxVelocity.h"
#include "tests/support/ListLineUnits.h"

#include <QFile>

using namespace conwin;

namespace {

// Opens a fresh calculator on the given MaxVelocity text, which is empty by default.
MaxVelocity opened(const QString& box = QString())
{
    MaxVelocity calculator;
    calculator.open(box);
    return calculator;
}

// Typing a text into a box the way the window does: a key per character, then the
// text set.
void type(MaxVelocity& calculator, MaxVelocity::Box box, const QString& text)
{
    // Each character goes through keyPressed, which records the typed box, and only then does
    // setText fill the box.
    for (QChar c : text)
        calculator.keyPressed(box, c.unicode());
    calculator.setText(box, text);
}

TEST(MaxVelocityCalc, ConvertsTheTopSpeedBoxTypedInLast)
{
    MaxVelocity mph = opened();
    type(mph, MaxVelocity::Text1, "100");
    ASSERT_TRUE(mph.calculate());
    // 100 mph times 1.609344 gives 160.9344 km/h. The other way, 100 / 1.609344 = 62.13711, cut to
    // 62.1371.
    EXPECT_EQ(mph.text(MaxVelocity::Text2), "160.9344");
    EXPECT_EQ(mph.maxSpeedSource(), "");

    MaxVelocity kmh = opened();
    type(kmh, MaxVelocity::Text2, "100");
    ASSERT_TRUE(kmh.calculate());
    EXPECT_EQ(kmh.text(MaxVelocity::Text1), "62.1371");

    // km/h typed first, then mph: the mph box counts.
    MaxVelocity both = opened();
    type(both, MaxVelocity::Text2, "50");
    type(both, MaxVelocity::Text1, "100");
    ASSERT_TRUE(both.calculate());
    EXPECT_EQ(both.text(MaxVelocity::Text2), "160.9344");
}

TEST(MaxVelocityCalc, ResultsOfTheExample)
{
    MaxVelocity calculator = opened();
    // Top speed 160 km/h, bottom speed 40 km/h. Text7 is 40 / 160 = 0.25, Text1 is 160 / 1.609344
    // = 99.41939 cut to 99.4193, and Text4 is 40 / 1.609344 = 24.85484 cut to 24.8548.
    type(calculator, MaxVelocity::Text2, "160");
    type(calculator, MaxVelocity::Text5, "40");
    ASSERT_TRUE(calculator.calculate());
    EXPECT_EQ(calculator.text(MaxVelocity::Text6), "59.2592");
    EXPECT_EQ(calculator.text(MaxVelocity::Text7), "0.25");
    EXPECT_EQ(calculator.text(MaxVelocity::Text1), "99.4193");
    EXPECT_EQ(calculator.text(MaxVelocity::Text4), "24.8548");

    // A second press converts nothing: an mph box edited from code is not typing.
    calculator.setText(MaxVelocity::Text1, "10");
    ASSERT_TRUE(calculator.calculate());
    EXPECT_EQ(calculator.text(MaxVelocity::Text2), "160");
    EXPECT_EQ(calculator.text(MaxVelocity::Text6), "59.2592");
}

TEST(MaxVelocityCalc, FirstResultTakesTheTopSpeedAsRead)
{
    // single(V x 1000) with V as read: 50.0769 km/h gives 18.5469, where a top speed
    // first squeezed into single precision would give 18.547.
    struct Case {
        QString top;
        QString expected;
    };
    for (const Case& c : {Case{"50.0769", "18.5469"}, Case{"50.1201", "18.563"}, Case{"160", "59.2592"}}) {
        MaxVelocity calculator = opened();
        type(calculator, MaxVelocity::Text2, c.top);
        ASSERT_TRUE(calculator.calculate());
        EXPECT_EQ(calculator.text(MaxVelocity::Text6), c.expected) << c.top.toStdString();
    }
}

TEST(MaxVelocityCalc, BottomSpeedInMph)
{
    MaxVelocity calculator = opened();
    type(calculator, MaxVelocity::Text2, "100");
    type(calculator, MaxVelocity::Text4, "25");
    ASSERT_TRUE(calculator.calculate());
    // 25 mph becomes 40.2336 km/h, and 40.2336 / 100 = 0.402336 is cut to 0.4023.
    EXPECT_EQ(calculator.text(MaxVelocity::Text5), "40.2336");
    EXPECT_EQ(calculator.text(MaxVelocity::Text7), "0.4023");
}

TEST(MaxVelocityCalc, EfficiencyMustBeAboveZero)
{
    // Zero, empty and non-numeric efficiency are each refused. calculate returns false and leaves
    // the opened values alone, so Text1 is never filled.
    for (const QString efficiency : {QString("0"), QString(""), QString("abc")}) {
        MaxVelocity calculator = opened("40.00000 1.00000");
        type(calculator, MaxVelocity::Text2, "160");
        calculator.setText(MaxVelocity::Text3, efficiency);
        EXPECT_FALSE(calculator.calculate());
        EXPECT_EQ(calculator.text(MaxVelocity::Text6), "40.00000");
        EXPECT_EQ(calculator.text(MaxVelocity::Text1), "");
    }
    EXPECT_EQ(MaxVelocity::efficiencyMessage(), "The efficiency factor must be greater than 0");
}

TEST(MaxVelocityCalc, ZeroTopSpeedGivesNoNumber)
{
    MaxVelocity calculator = opened();
    type(calculator, MaxVelocity::Text5, "40");
    // With no top speed typed, Text6 shows 0, the ratio box stays empty and resultValue reports no
    // value.
    ASSERT_TRUE(calculator.calculate());
    EXPECT_EQ(calculator.text(MaxVelocity::Text6), "0");
    EXPECT_EQ(calculator.text(MaxVelocity::Text7), "");
    QString value;
    EXPECT_FALSE(calculator.resultValue(value));
}

TEST(MaxVelocityCalc, OpeningTakesTheConsistsValues)
{
    // Opening splits the box value at its blank into Text6 and Text7 and sets the efficiency to
    // 75, and resultValue gives back the same text. A value without a blank fills neither box and
    // gives no result.
    MaxVelocity calculator = opened("40.00000 1.00000");
    EXPECT_EQ(calculator.text(MaxVelocity::Text3), "75");
    EXPECT_EQ(calculator.text(MaxVelocity::Text6), "40.00000");
    EXPECT_EQ(calculator.text(MaxVelocity::Text7), "1.00000");
    QString value;
    ASSERT_TRUE(calculator.resultValue(value));
    EXPECT_EQ(value, "40.00000 1.00000");

    MaxVelocity noBlank = opened("40");
    EXPECT_EQ(noBlank.text(MaxVelocity::Text6), "");
    EXPECT_EQ(noBlank.text(MaxVelocity::Text7), "");
    EXPECT_FALSE(noBlank.resultValue(value));
}

TEST(MaxVelocityCalc, KeyFilterAndMarkers)
{
    for (int code = 0; code < 128; ++code) {
        // The allowed codes are backspace (8), '.' (46), and 47 through 57, which are '/' and the
        // digits.
        const bool expected = code == 8 || code == 46 || (code >= 47 && code <= 57);
        EXPECT_EQ(MaxVelocity::keyAllowed(code), expected) << code;
    }
    MaxVelocity calculator = opened();
    EXPECT_FALSE(calculator.keyPressed(MaxVelocity::Text4, 'x'));
    EXPECT_EQ(calculator.minSpeedSource(), "mphmin"); // set although refused
    // setText on Text5 switches the bottom-speed marker to km/h, and a key in Text2 sets the
    // top-speed marker to km/h.
    calculator.setText(MaxVelocity::Text5, "3");
    EXPECT_EQ(calculator.minSpeedSource(), "kmhmin");
    EXPECT_TRUE(calculator.keyPressed(MaxVelocity::Text2, '7'));
    EXPECT_EQ(calculator.maxSpeedSource(), "kmhmax");
}

TEST(MaxVelocityCalc, Round4KeepsFourDecimals)
{
    // round4 cuts toward zero: 0.99999 gives 0.9999 and -1.23456 gives -1.2345. singleText prints
    // no trailing zeros.
    EXPECT_FLOAT_EQ(MaxVelocity::round4(59.259258f), 59.2592f);
    EXPECT_FLOAT_EQ(MaxVelocity::round4(-1.23456f), -1.2345f);
    EXPECT_FLOAT_EQ(MaxVelocity::round4(0.99999f), 0.9999f);
    EXPECT_FLOAT_EQ(MaxVelocity::round4(0.25f), 0.25f);
    EXPECT_EQ(MaxVelocity::singleText(0.25f), "0.25");
    EXPECT_EQ(MaxVelocity::singleText(160.9344f), "160.9344");
}

class MaxVelocityResultTest : public WindowsFixture {};

TEST_F(MaxVelocityResultTest, ResultBelongsToTheConsistBeingEdited)
{
    addWagon(makeWagon(trainset, "w1"));
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));
    model->setHeaderText(ConsistModel::FileNameBox, "fast");
    // The pending result is written as the consist's MaxVelocity line when the consist is saved as
    // "fast".
    model->setMaxVelocityResult("59.2592 0.25");
    ASSERT_TRUE(model->saveConsistFile());
    QFile written(consistPath("fast.con"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(decodeUtf16Le(written.readAll()).contains("MaxVelocity ( 59.2592 0.25 )"));

    // Emptying the consist forgets it; so does loading another one.
    model->clearAll();
    EXPECT_EQ(model->maxVelocityResult(), "");
    model->setMaxVelocityResult("59.2592 0.25");
    writeBytes(consistPath("other.con"), mstsFile(consistLines("Other", {"w1"})));
    model->setConsistFilePath(consistPath("other.con"));
    model->loadConsistFile();
    EXPECT_EQ(model->maxVelocityResult(), "");
    EXPECT_EQ(model->headerText(ConsistModel::MaxVelocityBox), "40.00000 1.00000");
}

} // namespace
