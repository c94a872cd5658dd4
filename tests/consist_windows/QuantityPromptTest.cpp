/*
 * Tests the prompt for adding several copies of one wagon. It checks the key filter, how a count
 * and a wagon name are read from text, and insMultiple, which asks for a count through a supplied
 * function and inserts that many copies. The fixture's answer function records each name it is
 * asked about.
 */
#include "WindowsTestSupport.h"

#include "consist/QuantityPrompt.h"
#include "consist/StripOperations.h"
#include "tests/support/ListLineUnits.h"

using namespace conwin;
using namespace QuantityPrompt;
using StripOperations::insMultiple;

namespace {

TEST(QuantityKeys, SlashDigitsAndBackspacePass)
{
    for (int code = 0; code < 128; ++code) {
        // Unlike the speed boxes, '.' (46) is refused here.
        const bool expected = code == 8 || (code >= 47 && code <= 57);
        EXPECT_EQ(keyAllowed(code), expected) << code;
    }
}

TEST(QuantityCount, LeadingDigits)
{
    // Only leading digits are read: "7x" gives 7, "099" gives 99, and text starting with "-" or
    // "/" gives 0.
    const std::pair<QString, int> cases[] = {{"1/2", 1}, {"", 0}, {"/5", 0}, {"099", 99},
                                             {"12", 12}, {"100", 100}, {"-5", 0}, {"7x", 7}};
    for (const auto& [text, count] : cases)
        EXPECT_EQ(countOf(text), count) << text.toStdString();
}

TEST(QuantityName, TextBeforeTheBracket)
{
    // The name is the text before "[" with blanks trimmed; without a bracket, the whole text is
    // trimmed.
    EXPECT_EQ(wagonNameOf("Box car 40ft                   [AA] Freight        ^box.wag"), "Box car 40ft");
    EXPECT_EQ(wagonNameOf("  plain  "), "plain");
}

class InsMultipleTest : public WindowsFixture {
protected:
    void SetUp() override
    {
        addWagon(makeWagon(trainset, "base"));
        addWagon(makeWagon(trainset, "extra"));
    }
    QString baseLine() { return listLineOf(state.wagonTable.at(0)); }
    QString extraLine() { return listLineOf(state.wagonTable.at(1)); }
    // Stands in for the prompt: it records the name shown and answers with a fixed count.
    std::function<int(const QString&)> answer(int count)
    {
        return [this, count](const QString& name) {
            askedFor << name;
            return count;
        };
    }
    QStringList askedFor;
};

TEST_F(InsMultipleTest, NoWagonSelected)
{
    insMultiple(*model, QString(), -1, answer(3));
    EXPECT_EQ(messages(), QStringList{"You must select a wagon from the list"});
    EXPECT_TRUE(askedFor.isEmpty());
    EXPECT_EQ(model->slot(0).displayName, "");
}

TEST_F(InsMultipleTest, CountsOfAHundredAndMoreAreRefused)
{
    // 100 and 999 are each refused with the same message after the prompt shows the display name.
    // 0 adds nothing and leaves the consist unchanged. 99 fills slots 0 to 98, each with a uid
    // equal to its slot.
    for (int count : {100, 999}) {
        insMultiple(*model, extraLine(), 1, answer(count));
        EXPECT_EQ(model->slot(0).displayName, "") << count;
    }
    EXPECT_EQ(messages(), QStringList(2, "That number is too big! The maximum you can\n"
                                         "add this way must be less than 100."));
    EXPECT_EQ(askedFor, QStringList(2, "extra display"));

    insMultiple(*model, extraLine(), 1, answer(0));
    EXPECT_EQ(model->slot(0).displayName, "");
    EXPECT_FALSE(model->consistChanged());

    insMultiple(*model, extraLine(), 1, answer(99));
    EXPECT_EQ(model->slot(98).fileName, "extra.wag");
    EXPECT_EQ(model->slot(99).fileName, "");
    EXPECT_EQ(model->slot(98).uid, 98.0f);
}

TEST_F(InsMultipleTest, CopiesGoInFrontOfTheSelectedPicture)
{
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(addWagonOfLine(*model, state, baseLine()));
    // Pressing then clicking picture 2 selects it, so the copy goes into slot 2 and the wagons
    // behind it move back one, with each uid renumbered to its slot.
    model->picturePressed(2, ConsistModel::LeftButton, ConsistModel::NoModifier);
    model->pictureClicked(2);
    ASSERT_EQ(model->pictureKey(2), "WAGSEL");

    insMultiple(*model, extraLine(), 1, answer(1));
    EXPECT_EQ(model->slot(2).fileName, "extra.wag");
    for (int s : {0, 1, 3, 4, 5, 6})
        EXPECT_EQ(model->slot(s).fileName, "base.wag") << s;
    EXPECT_TRUE(model->rightArrowVisible());
    for (int s = 0; s < 7; ++s)
        EXPECT_EQ(model->slot(s).uid, float(s)) << s;
}

TEST_F(InsMultipleTest, WithoutSelectionCopiesAreAppended)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(addWagonOfLine(*model, state, baseLine()));
    // With no picture selected, the two copies follow the three base wagons in slots 3 and 4.
    insMultiple(*model, extraLine(), 1, answer(2));
    EXPECT_EQ(model->slot(2).fileName, "base.wag");
    EXPECT_EQ(model->slot(3).fileName, "extra.wag");
    EXPECT_EQ(model->slot(4).fileName, "extra.wag");
    EXPECT_EQ(model->slot(5).fileName, "");
    EXPECT_EQ(model->wagonCount(), 5);
}

} // namespace
