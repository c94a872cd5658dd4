#pragma once

#include "common/SettingsRouting.h"
#include "common/SettingsStore.h"
#include "light/ProgramLanguage.h"
#include "light/RegistrySettings.h"
#include "light/UiStringTable.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The light edition's run-wide set-up on temporary folders: its registry store, the
// text table in a chosen language and a fresh program folder.
class LightFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_home.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
        qputenv("VANTOREL_HOME", m_home.path().toUtf8());
        setSettingsStore(&m_registry);
        routeSettingsToStore(true);
        setTextSource(&m_texts);
    }
    void TearDown() override
    {
        setTextSource(nullptr);
        routeSettingsToStore(false);
        setSettingsStore(nullptr);
        ProgramLanguage::startIn(0);
        qunsetenv("VANTOREL_HOME");
    }
    // What the program does at start, before the first window.
    void startInStoredLanguage()
    {
        ProgramLanguage::startIn(languageOffsetFromStored(m_registry.value(SettingKey::language)));
    }

    QTemporaryDir m_config;
    QTemporaryDir m_home;
    RegistrySettingsStore m_registry;
    StringTableTextSource m_texts;
};
