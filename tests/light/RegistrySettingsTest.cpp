#include "light/RegistrySettings.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Points the user's settings at a fresh folder and restores the number format.
class RegistrySettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The raw text as the system store holds it.
    static std::optional<QString> raw(const QString& section, const QString& name)
    {
        return RegistrySettings::stored(section, name);
    }

    QTemporaryDir m_folder;
    RegistrySettingsStore m_store;
};

} // namespace

TEST_F(RegistrySettingsTest, AbsentIsToldApartFromEmpty)
{
    EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("MainLeft")), std::nullopt);
    EXPECT_EQ(RegistrySettings::read(RegistrySettings::kSettings, QStringLiteral("MainLeft"), QStringLiteral("1000")),
              QStringLiteral("1000"));

    ASSERT_TRUE(RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("MainLeft"), QString()));
    EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("MainLeft")), QString());
    EXPECT_EQ(RegistrySettings::read(RegistrySettings::kSettings, QStringLiteral("MainLeft"), QStringLiteral("1000")),
              QString());

    // Through the store both count as not set, so the reader's default applies.
    EXPECT_EQ(m_store.value(SettingKey::mainFormLeft), std::nullopt);
    EXPECT_EQ(m_store.integer(SettingKey::mainFormLeft), std::nullopt);
}

TEST_F(RegistrySettingsTest, ValuesLandUnderTheirSectionAndNameAsTyped)
{
    const std::tuple<SettingKey, const char*, const char*, const char*> cases[] = {
        {SettingKey::mstsPath, "Paths", "Program Path", R"(C:\\MSTS\)"},
        {SettingKey::viewerPath, "Paths", "3Dpath", R"(D:\Tools\sfv.exe)"},
        {SettingKey::screenshotsPath, "Paths", "scrShotsPath", " shots "},
        {SettingKey::engineFilter, "Settings", "Show Locomotives", "Diesel"},
        {SettingKey::lastConsist, "Settings", "Last loaded", "Freight 12    (34 wagons)"},
        {SettingKey::debugMode, "Settings", "Dbg mode", "on"},
        {SettingKey::language, "Settings", "Language", "3000"},
        {SettingKey::descPictureHeight, "Settings", "SliderV", "2463"},
    };
    for (const auto& [key, section, name, text] : cases) {
        ASSERT_TRUE(m_store.setValue(key, QString::fromLatin1(text))) << name;
        EXPECT_EQ(raw(QString::fromLatin1(section), QString::fromLatin1(name)), QString::fromLatin1(text)) << name;
        EXPECT_EQ(m_store.value(key), QString::fromLatin1(text)) << name;
    }
}

TEST_F(RegistrySettingsTest, OneValueWrittenAtATimeAndNothingCached)
{
    RegistrySettingsStore other;
    ASSERT_TRUE(m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam")));
    ASSERT_TRUE(other.setInteger(SettingKey::descFormLeft, 2500));
    EXPECT_EQ(m_store.value(SettingKey::descFormLeft), QStringLiteral("2500"));
    EXPECT_EQ(other.value(SettingKey::engineFilter), QStringLiteral("Steam"));
    EXPECT_EQ(m_store.value(SettingKey::wagonFilter), std::nullopt); // never written
}

TEST_F(RegistrySettingsTest, PlacesUseTheUsersDecimalSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(m_store.setPlace(SettingKey::mainFormLeft, 1234.5f));
    EXPECT_EQ(raw(RegistrySettings::kSettings, QStringLiteral("MainLeft")), QStringLiteral("1234,5"));
    EXPECT_EQ(m_store.place(SettingKey::mainFormLeft), 1234.5f);
    EXPECT_EQ(m_store.integer(SettingKey::mainFormLeft), 1235);

    // Whole numbers read as they always did, with no group separator.
    ASSERT_TRUE(m_store.setInteger(SettingKey::mainFormHeight, 12540));
    EXPECT_EQ(raw(RegistrySettings::kSettings, QStringLiteral("MainHeight")), QStringLiteral("12540"));
    EXPECT_EQ(m_store.integer(SettingKey::mainFormHeight), 12540);
    ASSERT_TRUE(m_store.setValue(SettingKey::previewFormTop, QStringLiteral("-15")));
    EXPECT_EQ(m_store.integer(SettingKey::previewFormTop), -15);

    // Slider values are whole numbers in plain digits.
    ASSERT_TRUE(m_store.setInteger(SettingKey::descPictureWidth, 3840));
    EXPECT_EQ(raw(RegistrySettings::kSettings, QStringLiteral("SliderH")), QStringLiteral("3840"));
}

TEST_F(RegistrySettingsTest, PlaceThatIsNoNumberGivesTheDefault)
{
    for (const char* text : {"left", "1e40", "nan", "12,5,5"}) {
        ASSERT_TRUE(RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("RandTop"), QString::fromLatin1(text)));
        EXPECT_EQ(m_store.integer(SettingKey::randomFormTop).value_or(800), 800) << text;
    }
}

TEST_F(RegistrySettingsTest, SettingsOnlyTheFullEditionHasAreNeitherReadNorWritten)
{
    for (SettingKey key : {SettingKey::looseFormLeft, SettingKey::aliasWarningOff, SettingKey::depFormHeight,
                           SettingKey::reserved1}) {
        EXPECT_FALSE(m_store.setValue(key, QStringLiteral("1")));
        EXPECT_EQ(m_store.value(key), std::nullopt);
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantorel Light"),
                    QStringLiteral("Vantorel Light"));
    EXPECT_TRUE(store.allKeys().isEmpty());
}
