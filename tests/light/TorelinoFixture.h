/*
 * Each test gets a generated installation of 4 engines, 6 wagons and 1 consist in a temporary
 * folder of its own. storeInstallation writes that installation's paths and an editor path into
 * m_registry. start then builds the main window on m_state, joins the light edition to it and
 * loads the command line. Tests read the window and light edition through m_window and m_light.
 */
#pragma once

#include "LightFixture.h"

#include "common/AppState.h"
#include "common/Numbers.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "light/LightMainWindowUi.h"
#include "shell/frmMain.h"
#include "shell/frmPath.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

// The light program on a generated installation, as its entry point builds it.
class TorelinoTest : public LightFixture {
protected:
    void SetUp() override
    {
        LightFixture::SetUp();
        setProgramTitle(QStringLiteral("Vantorel Light"));
        ASSERT_TRUE(m_msts.isValid());
        GeneratorOptions options;
        options.outDir = m_msts.path();
        options.engines = 4;
        options.wagons = 6;
        options.consists = 1;
        options.seed = 7;
        m_generated = MstsGenerator().generate(options);
        ASSERT_TRUE(m_generated.ok) << qPrintable(m_generated.error);
    }
    void TearDown() override
    {
        frmPath::testDriver = {};
        // The window goes here, before the title is set back and the base fixture is torn down.
        m_window.reset();
        setProgramTitle(QStringLiteral("Vantorel"));
        LightFixture::TearDown();
    }

    void storeInstallation()
    {
        m_registry.setValue(SettingKey::mstsPath, m_generated.mstsPath);
        m_registry.setValue(SettingKey::consistsPath, m_generated.consistsPath);
        m_registry.setValue(SettingKey::trainsetPath, m_generated.trainsetPath);
        m_registry.setValue(SettingKey::soundPath, m_generated.soundPath);
        m_registry.setValue(SettingKey::editorPath, QStringLiteral("/usr/bin/editor"));
    }

    // The hooks are set before load, so the window is built and wired before it reads anything.
    // When load fails, false is returned and the window stays in m_window unshown.
    bool start(const QString& commandLine = {})
    {
        startInStoredLanguage();
        m_window = std::make_unique<frmMain>(m_state);
        m_light = connectLightEdition(*m_window, m_state, parseCommandLine(commandLine));
        frmMain::SetupHooks setup;
        // Records the question in m_asked and stores the same editor path storeInstallation
        // stores, so a test can tell whether the window asked for an editor.
        setup.defeditor = [this] {
            m_asked << QStringLiteral("Defeditor");
            m_registry.setValue(SettingKey::editorPath, QStringLiteral("/usr/bin/editor"));
        };
        m_window->setSetupHooks(setup);
        if (!m_window->load(parseCommandLine(commandLine)))
            return false;
        m_window->show();
        return true;
    }

    // Finds a menu by its object name; null when the window has no such menu.
    QMenu* menu(const char* name) const { return m_window->findChild<QMenu*>(QString::fromLatin1(name)); }

    QTemporaryDir m_msts;
    GeneratorResult m_generated;
    AppState m_state;
    ScopedScriptedQuestions m_questions;
    std::unique_ptr<frmMain> m_window;
    // Null until start has run.
    LightMainWindow* m_light = nullptr;
    QStringList m_asked;
};

