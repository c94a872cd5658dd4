/*
 * Gives each test its own program folder by pointing VANTOREL_HOME at a temporary directory in
 * SetUp and putting the earlier value back in TearDown, plus a second temporary directory where
 * tests build small MSTS trees. makeMsts builds such a tree under that root, goodSettings fills a
 * record pointing into it, and storedSettings reads back what the code under test wrote. A test
 * therefore writes a record, runs start-up, then inspects the result.
 */
#pragma once

#include "common/Settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A temporary program folder (VANTOREL_HOME) and a place for tiny MSTS trees.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_root.isValid());
        // Kept so TearDown can restore it; an empty saved value is treated as unset, so TearDown
        // removes the variable instead of setting it back.
        m_oldHome = qgetenv("VANTOREL_HOME");
        qputenv("VANTOREL_HOME", m_home.path().toUtf8());
    }
    void TearDown() override
    {
        if (m_oldHome.isEmpty())
            qunsetenv("VANTOREL_HOME");
        else
            qputenv("VANTOREL_HOME", m_oldHome);
    }

    QString home() const { return m_home.path(); }

    // An MSTS folder with TRAINS/TRAINSET (and one unit folder) or without it.
    QString makeMsts(const QString& name, bool withTrainset = true) const
    {
        const QString folder = m_root.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        if (withTrainset) {
            QDir().mkpath(folder + QStringLiteral("/TRAINS/TRAINSET/Unit1"));
            QDir().mkpath(folder + QStringLiteral("/TRAINS/CONSISTS"));
        }
        return folder;
    }

    // A settings.bin that lets start-up run straight through.
    SettingsRecord goodSettings(const QString& msts) const
    {
        SettingsRecord s;
        s.setText(Setting::mstsPath, msts);
        s.setText(Setting::consistsPath, msts + QStringLiteral("/TRAINS/CONSISTS"));
        s.setText(Setting::trainsetPath, msts + QStringLiteral("/TRAINS/TRAINSET"));
        s.setText(Setting::soundPath, msts + QStringLiteral("/SOUND"));
        s.setText(Setting::editorPath, QStringLiteral("/usr/bin/editor"));
        // The value NO leaves the 3D view button disabled with its "not installed" tip, as the
        // start-up tests check.
        s.setText(Setting::viewerPath, QStringLiteral("NO"));
        return s;
    }

    SettingsRecord storedSettings() const
    {
        SettingsRecord s;
        readSettings(s);
        return s;
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_root;
    QByteArray m_oldHome;
};
