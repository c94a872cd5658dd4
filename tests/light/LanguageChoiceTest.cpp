/*
 * Tests LanguageChoice against the built-in text table. It checks how a stored language value
 * becomes a current language offset, an initially checked option and window texts. It checks which
 * option clicks change the value written back, and that the restart message keeps the language the
 * window opened in. Most tests loop over a table of rows and label each failure with the stored
 * value.
 */
#include "light/LanguageChoice.h"
#include "light/UiStringTable.h"

#include <gtest/gtest.h>

namespace {
// Every check reads the built-in table, so the expected texts depend only on the language offset
// and not on any text source set for the run.
const UiStringTable& table()
{
    return UiStringTable::builtIn();
}
} // namespace

TEST(LanguageChoice, OpensOnTheStoredLanguage)
{
    struct Case {
        std::optional<QString> stored;
        int current;
        std::optional<int> option;
        const char* caption;
        const char* seventhOption;
    };
    // In rows with an option, the option is the offset divided by 1000; for example "3000" gives
    // option 3 and German texts. "6000" keeps offset 6000 with no option and English texts. An
    // absent or empty value gives the design captions ("Dutch" as option 6), while "0" gives the
    // English block's texts ("Language 1").
    const Case cases[] = {
        {std::nullopt, 0, 0, "Languages", "Dutch"},        // design captions
        {QString(), 0, 0, "Languages", "Dutch"},
        {QStringLiteral("0"), 0, 0, "Languages", "Language 1"}, // the English block's texts
        {QStringLiteral("1000"), 1000, 1, "Idiomas", "Idioma 1"},
        {QStringLiteral("3000"), 3000, 3, "Sprachen", "Sprache 1"},
        {QStringLiteral("5000"), 5000, 5, "Languages", "Language 1"},
        {QStringLiteral("6000"), 6000, std::nullopt, "Languages", "Language 1"},
        // No block offset or no number: English with the design captions.
        {QStringLiteral("2500"), 0, 0, "Languages", "Dutch"},
        {QStringLiteral("German"), 0, 0, "Languages", "Dutch"},
    };
    for (const Case& c : cases) {
        const LanguageChoice choice(c.stored);
        // An absent value is labelled "<absent>" so its failures can be told apart from those of
        // an empty string.
        const std::string label = c.stored.value_or(QStringLiteral("<absent>")).toStdString();
        EXPECT_EQ(choice.currentLanguage(), c.current) << label;
        // Before any click the chosen language equals the one the window opened on.
        EXPECT_EQ(choice.chosenLanguage(), c.current) << label;
        EXPECT_EQ(choice.initialOption(), c.option) << label;
        EXPECT_EQ(choice.caption(table()), QString::fromUtf8(c.caption)) << label;
        // Index 6 is the first option past the six that choose a language, so its text shows
        // whether design captions or a block's texts are in use.
        EXPECT_EQ(choice.optionText(table(), 6), QString::fromUtf8(c.seventhOption)) << label;
    }
}

TEST(LanguageChoice, ButtonsInTheStoredLanguage)
{
    // In the German block the buttons carry ampersand mnemonics; with nothing stored, the design
    // texts have none.
    const LanguageChoice german(QStringLiteral("3000"));
    EXPECT_EQ(german.okText(table()), QStringLiteral("&OK"));
    EXPECT_EQ(german.cancelText(table()), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(german.optionText(table(), 1), QStringLiteral("Portugiesisch"));
    const LanguageChoice none(std::nullopt);
    EXPECT_EQ(none.okText(table()), QStringLiteral("OK"));
    EXPECT_EQ(none.cancelText(table()), QStringLiteral("Cancel"));
    EXPECT_EQ(none.optionText(table(), 10), QStringLiteral("Language 5"));
}

TEST(LanguageChoice, OnlyTheFirstSixOptionsChooseALanguage)
{
    // Each tuple is the stored value, the clicked option and the expected value to store. Options
    // 0 to 5 store option times 1000, so "1000" with option 5 gives "5000". Later options leave
    // the opened offset, so "6000" with option 8 stays "6000". "2500" opened on offset 0, so it
    // writes back "0".
    const std::tuple<const char*, int, const char*> cases[] = {
        {"0", 1, "1000"}, {"0", 3, "3000"}, {"3000", 0, "0"}, {"1000", 5, "5000"},
        {"3000", 6, "3000"}, {"3000", 10, "3000"}, {"6000", 8, "6000"}, {"2500", 7, "0"}};
    for (const auto& [stored, option, expected] : cases) {
        LanguageChoice choice(QString::fromLatin1(stored));
        choice.optionClicked(option);
        EXPECT_EQ(choice.valueToStore(), QString::fromLatin1(expected)) << stored << " option " << option;
    }
}

TEST(LanguageChoice, RestartMessageInTheLanguageTheWindowOpenedIn)
{
    LanguageChoice choice(QStringLiteral("3000"));
    // The click changes the chosen language but not the message: it stays in German, the language
    // the window opened in.
    choice.optionClicked(1);
    EXPECT_EQ(choice.restartMessage(table()),
              QStringLiteral("Nach einem Sprachwechsel müssen Sie Vantorel neu starten"));
    EXPECT_EQ(LanguageChoice(std::nullopt).restartMessage(table()),
              QStringLiteral("You'll need to restart Vantorel after changing the language"));
    // An offset with no block in the table gets the English message.
    EXPECT_EQ(LanguageChoice(QStringLiteral("9000")).restartMessage(table()),
              QStringLiteral("You'll need to restart Vantorel after changing the language"));
}
