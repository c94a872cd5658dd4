/*
 * Checks the built-in table of user-interface texts, where each language block sits at an offset
 * and holds ids 501 through 775. The English block must match the kEnglishTexts list exactly, and
 * untranslated blocks must repeat English except for a few French texts. Other tests cover how a
 * stored language setting maps to a block offset, how light::text reads from the offset currently
 * set, when uiText answers from the table instead of the caller's wording, and which JSON
 * readLanguageFile accepts. Tests that change the offset restore 0 through ScopedLanguage, so
 * later tests start in English.
 */
#include "light/UiStringTable.h"
#include "EnglishTexts.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

const UiStringTable& table()
{
    return UiStringTable::builtIn();
}

QString english(int textId)
{
    // Reads the English block (offset 0) and turns an absent id into the marker "<missing>". A gap
    // then shows as a readable string mismatch instead of an empty optional.
    return table().at(textId).value_or(QStringLiteral("<missing>"));
}

int leadingBlanks(const QString& s)
{
    int n = 0;
    // Only the space character counts, not tabs. An all-blank string gives its full length from
    // both helpers.
    while (n < s.size() && s.at(n) == u' ')
        ++n;
    return n;
}

int trailingBlanks(const QString& s)
{
    int n = 0;
    // Walks back from the last character, so "Ab  " gives 2.
    while (n < s.size() && s.at(s.size() - 1 - n) == u' ')
        ++n;
    return n;
}

// Sets the offset for one scope and puts back 0 (English) on exit. This also happens when an
// ASSERT leaves the test early, so no later test inherits a language.
struct ScopedLanguage {
    explicit ScopedLanguage(int offset) { setLanguageOffset(offset); }
    ~ScopedLanguage() { setLanguageOffset(0); }
};

} // namespace

TEST(UiStringTable, EveryNumberOfEveryBlockAndNoOther)
{
    // 1925 is 275 ids (501 through 775) times the seven block offsets, 0 to 6000, named in
    // LanguageNames.
    EXPECT_EQ(table().size(), 1925);
    for (int offset : UiStringTable::kBlockOffsets) {
        for (int id = 501; id <= 775; ++id)
            EXPECT_TRUE(table().at(offset + id).has_value()) << offset + id;
        // The ids just outside the range, 500 and 776, must be absent, so no block has extra
        // entries at either edge.
        EXPECT_FALSE(table().at(offset + 500).has_value()) << offset;
        EXPECT_FALSE(table().at(offset + 776).has_value()) << offset;
    }
}

TEST(UiStringTable, EnglishBlockIsTheListCharacterForCharacter)
{
    QSet<int> seen;
    for (const auto& [id, expected] : kEnglishTexts) {
        seen.insert(id);
        EXPECT_EQ(english(id), QString::fromUtf8(expected)) << id;
    }
    // Counting distinct ids catches a duplicate in kEnglishTexts. A duplicate would pass every
    // per-entry check while leaving one of the 275 ids unchecked.
    EXPECT_EQ(seen.size(), 275);
}

TEST(UiStringTable, LanguageNames)
{
    const std::pair<int, const char*> names[] = {
        {0, "English"}, {1000, "Português"}, {2000, "Français"}, {3000, "Deutsch"},
        {4000, "Castellano"}, {5000, "Italiano"}, {6000, "Dutch"}};
    // Id 501 of each block holds that block's language name as the chooser shows it.
    for (const auto& [offset, name] : names)
        EXPECT_EQ(table().at(offset + 501), QString::fromUtf8(name)) << offset;
}

TEST(UiStringTable, UntranslatedBlocksReadAsEnglish)
{
    const std::map<int, const char*> french = {
        {503, "Charger"}, {505, "Nouveau"},
        {675, "Simple consist editor and file testing for Microsoft ®Train Simulator"}};
    // Blocks 2000, 4000, 5000 and 6000 repeat English for each id from 502 on, and only the three
    // listed French ids differ. Id 501 is left out because it holds the language name.
    for (int offset : {2000, 4000, 5000, 6000}) {
        for (int id = 502; id <= 775; ++id) {
            const QString expected = offset == 2000 && french.contains(id)
                ? QString::fromUtf8(french.at(id)) : english(id);
            EXPECT_EQ(table().at(offset + id), expected) << offset + id;
        }
    }
}

// Portuguese and German translate every text but those that read the same in the
// language (product names, "Diesel", the reserved texts...), keep each text's leading
// and trailing blanks and line breaks, and keep an access key exactly where English
// has one: buttons have it, menu items never do.
TEST(UiStringTable, PortugueseAndGermanTranslateEveryText)
{
    // These ids must read as English in both blocks, while alsoSame adds the per-language ones:
    // 525 only in Portuguese, 565 and 674 only in German.
    const QSet<int> sharedWithEnglish = {520, 667, 676, 704, 748, 750, 773, 774, 775};
    const std::map<int, QSet<int>> alsoSame = {{1000, {525}}, {3000, {565, 674}}};
    for (int offset : {1000, 3000}) {
        for (int id = 502; id <= 775; ++id) {
            const QString en = english(id);
            // An absent text becomes an empty string, so it fails the not-equal and not-blank
            // checks below.
            const QString own = table().at(offset + id).value_or(QString());
            if (sharedWithEnglish.contains(id) || alsoSame.at(offset).contains(id)) {
                EXPECT_EQ(own, en) << offset + id;
                continue;
            }
            EXPECT_NE(own, en) << offset + id << " is not translated";
            EXPECT_FALSE(own.trimmed().isEmpty()) << offset + id;
            EXPECT_EQ(leadingBlanks(own), leadingBlanks(en)) << offset + id;
            EXPECT_EQ(trailingBlanks(own), trailingBlanks(en)) << offset + id;
            EXPECT_EQ(own.count(u'\n'), en.count(u'\n')) << offset + id;
            // Equal "&" counts mean one access key where English has one and none where it has
            // none.
            EXPECT_EQ(own.count(u'&'), en.count(u'&')) << offset + id;
            if (en.startsWith(u'&')) {
                // When English starts with a key, the translation must too, on a letter: English
                // "&Cancel" pairs with German "&Abbrechen".
                EXPECT_TRUE(own.size() > 1 && own.at(0) == u'&' && own.at(1).isLetter()) << offset + id;
            }
        }
    }
}

TEST(UiStringTable, MenuTextsHaveNoAccessKeysInAnyLanguage)
{
    // These ids are menu texts, and none of them may carry an "&" in any block.
    for (int offset : UiStringTable::kBlockOffsets)
        for (int id : {502, 506, 507, 512, 527, 533, 534, 536, 736, 773})
            EXPECT_FALSE(table().at(offset + id)->contains(u'&')) << offset + id;
}

TEST(UiStringTable, StoredLanguageGivesTheOffset)
{
    // Only a whole-number string equal to a block offset is taken. Absence, an empty string, an
    // offset between or beyond the blocks, a negative number, a name or trailing characters all
    // give English (0).
    const std::pair<std::optional<QString>, int> cases[] = {
        {std::nullopt, 0}, {QString(), 0}, {QStringLiteral("0"), 0},
        {QStringLiteral("1000"), 1000}, {QStringLiteral("3000"), 3000}, {QStringLiteral("6000"), 6000},
        // Not a block offset: English.
        {QStringLiteral("1500"), 0}, {QStringLiteral("7000"), 0}, {QStringLiteral("-1000"), 0},
        {QStringLiteral("German"), 0}, {QStringLiteral("3000x"), 0}};
    for (const auto& [stored, offset] : cases)
        EXPECT_EQ(languageOffsetFromStored(stored), offset) << stored.value_or(QStringLiteral("<absent>")).toStdString();
}

TEST(UiStringTable, TextUsesTheOffsetOfTheRun)
{
    {
        // Ids outside 501 to 775 give an empty string, not English text.
        ScopedLanguage german(3000);
        EXPECT_EQ(light::text(503), QStringLiteral("Laden"));
        EXPECT_EQ(light::text(759), QStringLiteral("   Länge: "));
        EXPECT_EQ(light::text(500), QString());
        EXPECT_EQ(light::text(776), QString());
    }
    {
        ScopedLanguage dutch(6000);
        // The Dutch block holds English wording, so the same id reads "Load".
        EXPECT_EQ(light::text(503), QStringLiteral("Load"));
    }
    // An offset that starts no block leaves English active.
    setLanguageOffset(2500); // no block offset: English
    EXPECT_EQ(languageOffset(), 0);
}

TEST(UiStringTable, TextSourceAnswersFromTheTableOnlyWhenInstalled)
{
    // Without an installed source, uiText returns the caller's wording whatever the id.
    EXPECT_EQ(uiText(571, u"Full edition wording"), QStringLiteral("Full edition wording"));
    EXPECT_FALSE(textsFromTable());
    StringTableTextSource source;
    // With the table source installed and Portuguese set, the same call answers from id 1571.
    setTextSource(&source);
    ScopedLanguage portuguese(1000);
    EXPECT_TRUE(textsFromTable());
    EXPECT_EQ(uiText(571, u"Full edition wording"), QStringLiteral("Este veículo não existe!"));
    // Removes the source so later tests get the caller's wording again.
    setTextSource(nullptr);
}

TEST(UiStringTable, LanguageFileRejectsWhatIsNoText)
{
    // Ids must be strings of numbers from 501 to 775 with string values, and an empty object is
    // accepted. Out-of-range or non-numeric keys, non-string values, an array or text that is not
    // JSON are refused.
    const std::pair<const char*, bool> cases[] = {
        {R"({"503": "Laden"})", true},
        {R"({})", true},
        {R"({"500": "x"})", false},
        {R"({"776": "x"})", false},
        {R"({"abc": "x"})", false},
        {R"({"503": 5})", false},
        {R"(["503"])", false},
        {R"(not json)", false}};
    for (const auto& [json, ok] : cases) {
        QHash<int, QString> texts;
        QString error;
        EXPECT_EQ(UiStringTable::readLanguageFile(QByteArray(json), texts, &error), ok) << json;
        // An error message is filled exactly when the file is refused.
        EXPECT_EQ(error.isEmpty(), ok) << json;
    }
}
