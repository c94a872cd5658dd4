/*
 * Drives the language chooser against LightFixture with scripted questions. OK stores the chosen
 * block offset under the Language setting and shows a restart notice, while Cancel stores nothing.
 * The choice takes effect only after the next startInStoredLanguage, so the running program keeps
 * its offset. Option1[3] and Option1[1] store 3000 and 1000.
 */
#include "LightFixture.h"

#include "common/Questions.h"
#include "light/frmLang.h"

#include <QPushButton>
#include <QRadioButton>

namespace {
class frmLangTest : public LightFixture {
protected:
    // Records each message the dialog would show instead of opening a box, so tests can read its
    // text, icon and buttons.
    ScopedScriptedQuestions m_questions;
};
} // namespace

TEST_F(frmLangTest, ChosenLanguageIsStoredAndUsedAtTheNextStart)
{
    // Nothing is stored yet, so the dialog opens in English with the first option checked.
    startInStoredLanguage();
    {
        frmLang chooser;
        EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Languages"));
        EXPECT_TRUE(chooser.Option1[0]->isChecked());
        EXPECT_EQ(chooser.Option1[6]->text(), QStringLiteral("Dutch"));
        chooser.Option1[3]->click();
        chooser.OKButton->click();
        // OK asks exactly one question, the restart notice.
        ASSERT_EQ(m_questions.script.asked.size(), 1);
        const Message& message = m_questions.script.asked.first();
        EXPECT_EQ(message.text, QStringLiteral("You'll need to restart Vantorel after changing the language"));
        EXPECT_EQ(message.icon, MessageIcon::Information);
        EXPECT_EQ(message.buttons, MessageButtons::Ok);
    }
    EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("Language")), QStringLiteral("3000"));
    // The running program keeps its language.
    EXPECT_EQ(languageOffset(), 0);

    startInStoredLanguage(); // the next start
    EXPECT_EQ(languageOffset(), 3000);
    EXPECT_EQ(light::text(503), QStringLiteral("Laden"));
    frmLang again;
    // The dialog now takes its texts from the German block and checks the option of the stored
    // offset.
    EXPECT_EQ(again.windowTitle(), QStringLiteral("Sprachen"));
    EXPECT_TRUE(again.Option1[3]->isChecked());
    EXPECT_EQ(again.CancelButton->text(), QStringLiteral("&Abbrechen"));
    again.Option1[1]->click();
    again.OKButton->click();
    // The restart notice appears in the language running now, German, not the newly chosen
    // Portuguese.
    EXPECT_EQ(m_questions.script.asked.last().text,
              QStringLiteral("Nach einem Sprachwechsel müssen Sie Vantorel neu starten"));
    EXPECT_EQ(m_registry.value(SettingKey::language), QStringLiteral("1000"));
}

TEST_F(frmLangTest, CancelStoresNothing)
{
    frmLang chooser;
    chooser.Option1[1]->click();
    chooser.CancelButton->click();
    EXPECT_TRUE(m_questions.script.asked.isEmpty());
    EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("Language")), std::nullopt);
}

TEST_F(frmLangTest, DutchBlockSelectsNoOptionAndIsKept)
{
    // With 6000 stored no option starts checked, and clicking Option1[8] and then OK leaves 6000
    // stored.
    RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("Language"), QStringLiteral("6000"));
    frmLang chooser;
    for (QRadioButton* option : chooser.Option1)
        EXPECT_FALSE(option->isChecked());
    chooser.Option1[8]->click();
    chooser.OKButton->click();
    EXPECT_EQ(m_registry.value(SettingKey::language), QStringLiteral("6000"));
}
