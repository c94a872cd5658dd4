/*
 * Runs LightStartUp::initProg against an in-memory settings store and a fake that records each
 * window step it is asked for. Each test then checks the order of those steps, the questions
 * asked, the state left in AppState and which settings were written. The fixture installs the
 * memory store as the process settings store for each test, then removes it and resets the
 * language offset and the program-home variable afterwards. FakeSteps plays both step interfaces,
 * and its folder and editor dialogs write into the same store that start-up reads. A loop that
 * re-reads settings therefore sees what a user would have chosen. Some tests go past start-up to
 * noteDebugSwitch, MstsPath confinement and the real registry store.
 */
#include "light/LightStartUp.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/Questions.h"
#include "common/SettingsStore.h"
#include "light/RegistrySettings.h"
#include "light/UiStringTable.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QScopeGuard>
#include <QMap>
#include <QTemporaryDir>

namespace {

// Settings in memory, counting as not set when absent or empty, as the registry does.
class MemoryStore : public SettingsStore {
public:
    // An empty stored string counts the same as a missing one, so a test that stores "" checks the
    // not-set path.
    std::optional<QString> value(SettingKey key) const override
    {
        const auto it = values.constFind(key);
        if (it == values.constEnd() || it->isEmpty())
            return std::nullopt;
        return *it;
    }
    bool setValue(SettingKey key, const QString& value) override
    {
        // Every write is appended to written in order, repeats included, so a test can compare the
        // exact sequence start-up wrote.
        values.insert(key, value);
        written.append(key);
        return true;
    }
    QMap<SettingKey, QString> values;
    QList<SettingKey> written;
};

// Records what start-up asked of the window; the dialogs store what a user would set.
class FakeSteps : public StartUpSteps, public LightStartUpSteps {
public:
    // mstsFolder is what the folder dialog stores once no scripted answer is left. It is empty for
    // the fixture's first FakeSteps.
    FakeSteps(MemoryStore& store, const QString& mstsFolder) : m_store(store), m_msts(mstsFolder) {}

    void setBusyPointer(bool) override {}
    bool showFrmPath() override
    {
        calls << QStringLiteral("frmPath");
        if (endInPathDialog)
            return false;
        // Scripted answers are used first, one per call. After them the dialog falls back to the
        // working MSTS folder, so a loop over bad folders ends.
        const QString folder = pathAnswers.isEmpty() ? m_msts : pathAnswers.takeFirst();
        m_store.setValue(SettingKey::mstsPath, folder);
        // The trainset folder is derived from the chosen folder in the fixture's layout, as
        // <folder>/TRAINS/TRAINSET.
        m_store.setValue(SettingKey::trainsetPath, folder + QStringLiteral("/TRAINS/TRAINSET"));
        return true;
    }
    void showDefeditor() override
    {
        calls << QStringLiteral("Defeditor");
        // With editorAnswer false nothing is stored, so start-up finds no editor again.
        if (editorAnswer)
            m_store.setValue(SettingKey::editorPath, QStringLiteral("wordpad.exe"));
    }
    void showSFVOption() override { calls << QStringLiteral("SFVOption"); }
    void showFrmScrshots() override { calls << QStringLiteral("frmScrshots"); }
    void set3DViewButton(bool, const QString&) override { calls << QStringLiteral("3DViewButton"); }
    void readEngineFiles() override { calls << QStringLiteral("readEngineFiles"); }
    void readWagonFiles() override { calls << QStringLiteral("readWagonFiles"); }
    void emptyStripPictures() override {}
    // Filter items are kept in their own fields rather than in calls.
    void checkEngineFilterItem(const QString& item) override { engineItem = item; }
    void checkWagonFilterItem(const QString& item) override { wagonItem = item; }
    void readEngFilter() override {}
    void readWagFilter() override {}
    void setHelpFile(const QString&) override {}
    void applyShowPicture(bool on) override { calls << (on ? QStringLiteral("picture on") : QStringLiteral("picture off")); }
    void resetSelection() override {}
    void closeSplashAndDebug() override { calls << QStringLiteral("closeSplashAndDebug"); }
    void loadCommandLineConsist(const QString& path) override { loaded << path; }

    void setDebugItemChecked(bool checked) override { debugChecked = checked; }
    void closeDebugWindow() override { calls << QStringLiteral("closeDebug"); }
    void closeSplash() override { calls << QStringLiteral("closeSplash"); }

    QStringList calls;
    QStringList loaded;
    QStringList pathAnswers;
    bool endInPathDialog = false;
    bool editorAnswer = true;
    QString engineItem = QStringLiteral("<none>");
    QString wagonItem = QStringLiteral("<none>");
    // Stays nullopt unless setDebugItemChecked is called.
    std::optional<bool> debugChecked;

private:
    MemoryStore& m_store;
    QString m_msts;
};

class LightStartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_msts = m_root.filePath(QStringLiteral("MSTS"));
        ASSERT_TRUE(QDir().mkpath(m_msts + QStringLiteral("/TRAINS/TRAINSET")));
        // The program-home variable points into the temporary root, so start-up looks for the
        // program folder there.
        qputenv("VANTOREL_HOME", m_root.filePath(QStringLiteral("program")).toUtf8());
        // Start-up reads and writes settings through this process-wide store. TearDown removes it
        // again.
        setSettingsStore(&m_store);
    }
    void TearDown() override
    {
        setSettingsStore(nullptr);
        // Undoes any setLanguageOffset call a test made, so the next test starts from offset 0.
        setLanguageOffset(0);
        qunsetenv("VANTOREL_HOME");
    }
    // Stores a working installation directly in the map, bypassing written, so written records
    // only what start-up itself writes.
    void storeInstallation()
    {
        m_store.values.insert(SettingKey::mstsPath, m_msts);
        m_store.values.insert(SettingKey::trainsetPath, m_msts + QStringLiteral("/TRAINS/TRAINSET"));
        m_store.values.insert(SettingKey::editorPath, QStringLiteral("editor.exe"));
    }
    bool run(const QString& commandLine = {})
    {
        // The same FakeSteps object is passed for both step interfaces that initProg takes.
        return LightStartUp::initProg(m_state, parseCommandLine(commandLine), *m_steps, *m_steps);
    }

    QTemporaryDir m_root;
    QString m_msts;
    MemoryStore m_store;
    AppState m_state;
    ScopedScriptedQuestions m_questions;
    // Built before SetUp sets m_msts, so its folder is empty. makeSteps replaces it once m_msts is
    // known.
    std::unique_ptr<FakeSteps> m_steps = std::make_unique<FakeSteps>(m_store, QString());

    void makeSteps() { m_steps = std::make_unique<FakeSteps>(m_store, m_msts); }
};

} // namespace

TEST_F(LightStartUpTest, FirstStartAsksOnlyForTheFolderAndTheEditorAndWritesNoDefault)
{
    // With nothing stored, start-up shows the folder dialog and then the editor dialog before it
    // reads the units.
    makeSteps();
    ASSERT_TRUE(run());
    EXPECT_EQ(m_steps->calls, (QStringList{QStringLiteral("frmPath"), QStringLiteral("Defeditor"),
                                           QStringLiteral("readEngineFiles"), QStringLiteral("readWagonFiles"),
                                           QStringLiteral("closeDebug"), QStringLiteral("closeSplash")}));
    EXPECT_TRUE(m_questions.script.asked.isEmpty());
    // Both filters fall back to All and the matching menu items are checked, without either being
    // written.
    EXPECT_EQ(m_state.paths.engineFilter, QStringLiteral("All"));
    EXPECT_EQ(m_state.paths.wagonFilter, QStringLiteral("All"));
    EXPECT_EQ(m_steps->engineItem, QStringLiteral("mnuLocAll"));
    EXPECT_EQ(m_steps->wagonItem, QStringLiteral("mnuWagAll"));
    EXPECT_FALSE(m_state.debugMode);
    EXPECT_EQ(m_steps->debugChecked, std::nullopt);
    // Only what the two dialogs stored.
    EXPECT_EQ(m_store.written, (QList<SettingKey>{SettingKey::mstsPath, SettingKey::trainsetPath, SettingKey::editorPath}));
    // With nothing stored, the main window's place is the default: 1000, 1000 and 6540 twips.
    const LightStartUp::MainPlace place = LightStartUp::storedMainPlace();
    EXPECT_EQ(std::tuple(place.left, place.top, place.height), std::tuple(1000, 1000, 6540));
}

TEST_F(LightStartUpTest, FolderLoopRepeatsUntilTheTrainsetCanBeListedInTheRunsLanguage)
{
    setLanguageOffset(3000);
    makeSteps();
    m_store.values.insert(SettingKey::mstsPath, m_root.filePath(QStringLiteral("gone")));
    m_store.values.insert(SettingKey::trainsetPath, m_root.filePath(QStringLiteral("gone/TRAINS/TRAINSET")));
    // The stored folder is missing. The first dialog pass answers "still gone", which is also
    // missing, and the second pass falls back to m_msts. That makes two folder dialogs and two
    // error messages.
    m_steps->pathAnswers = {m_root.filePath(QStringLiteral("still gone"))};
    ASSERT_TRUE(run());
    EXPECT_EQ(m_steps->calls.count(QStringLiteral("frmPath")), 2);
    // No editor stored: asked on every pass of the loop.
    EXPECT_EQ(m_steps->calls.count(QStringLiteral("Defeditor")), 1);
    ASSERT_EQ(m_questions.script.asked.size(), 2);
    const Message& message = m_questions.script.asked.first();
    // The title and text come in the language of the offset set above.
    EXPECT_EQ(message.title, QStringLiteral("FEHLER"));
    EXPECT_EQ(message.icon, MessageIcon::Critical);
    EXPECT_TRUE(message.text.startsWith(QStringLiteral("MSTS wurde im angegebenen Ordner nicht gefunden!\n")));
    // The folder that finally worked is the one left in the running state.
    EXPECT_EQ(m_state.paths.mstsPath, m_msts);
}

TEST_F(LightStartUpTest, EditorDialogComesBackWhileNoEditorIsSet)
{
    makeSteps();
    m_steps->editorAnswer = false;
    // Only the MSTS folder is stored, and it is missing, so the folder dialog runs. The editor
    // dialog, which never stores an editor here, is expected exactly twice.
    m_store.values.insert(SettingKey::mstsPath, m_root.filePath(QStringLiteral("gone")));
    ASSERT_TRUE(run());
    EXPECT_EQ(m_steps->calls.count(QStringLiteral("Defeditor")), 2);
}

TEST_F(LightStartUpTest, EndingTheFolderDialogEndsStartUp)
{
    makeSteps();
    // A false from the folder dialog makes initProg return false before any unit files are read.
    m_steps->endInPathDialog = true;
    EXPECT_FALSE(run());
    EXPECT_FALSE(m_steps->calls.contains(QStringLiteral("readEngineFiles")));
}

TEST_F(LightStartUpTest, StoredOptionsAreComparedExactly)
{
    // debug is the stored text, mode and checked are what start-up should make of it, and
    // debugWindowClosed says whether the debug window is closed.
    struct Case {
        const char* debug;
        bool mode;
        std::optional<bool> checked;
        bool debugWindowClosed;
    };
    // Only the exact "on" turns debug mode on and checks the item, and "off" unchecks it. "On" in
    // another letter case, and the empty string (which the store treats as not set), leave the
    // item untouched and close the debug window.
    const Case cases[] = {{"on", true, true, false}, {"off", false, false, true},
                          {"On", false, std::nullopt, true}, {"", false, std::nullopt, true}};
    for (const Case& c : cases) {
        makeSteps();
        storeInstallation();
        // Reset on each pass because m_state lives across the loop, so a true from the "on" case
        // would otherwise carry over.
        m_state.debugMode = false;
        m_store.values.insert(SettingKey::debugMode, QString::fromLatin1(c.debug));
        // A stored engine filter is taken as it is, and checkEngineFilterItem is called with an
        // empty name, unlike the All default.
        m_store.values.insert(SettingKey::engineFilter, QStringLiteral("steam"));
        // With "yes" stored, neither picture call is expected.
        m_store.values.insert(SettingKey::showPicture, QStringLiteral("yes"));
        ASSERT_TRUE(run());
        EXPECT_EQ(m_state.debugMode, c.mode) << c.debug;
        EXPECT_EQ(m_steps->debugChecked, c.checked) << c.debug;
        EXPECT_EQ(m_steps->calls.contains(QStringLiteral("closeDebug")), c.debugWindowClosed) << c.debug;
        EXPECT_EQ(m_state.paths.engineFilter, QStringLiteral("steam"));
        EXPECT_EQ(m_steps->engineItem, QString());
        EXPECT_FALSE(m_steps->calls.contains(QStringLiteral("picture on")));
        EXPECT_FALSE(m_steps->calls.contains(QStringLiteral("picture off")));
    }
}

TEST_F(LightStartUpTest, CommandLineNamesAConsistUnlessItIsTheDebugSwitch)
{
    // Each pair is a command line and the consist expected to be loaded, or null for none. Only
    // the bare /d or /D is the switch. A quoted path loses its quotes, and "/D x.con" and "/X" are
    // taken whole as consist names.
    const std::pair<const char*, const char*> cases[] = {
        {"", nullptr},
        {"/d", nullptr},
        {"/D", nullptr},
        {"\"C:\\MSTS\\TRAINS\\CONSISTS\\My train.con\"", "C:\\MSTS\\TRAINS\\CONSISTS\\My train.con"},
        {"/D x.con", "/D x.con"},
        {"/X", "/X"}};
    for (const auto& [line, consist] : cases) {
        makeSteps();
        storeInstallation();
        ASSERT_TRUE(run(QString::fromLatin1(line)));
        EXPECT_EQ(m_steps->loaded, consist ? QStringList{QString::fromLatin1(consist)} : QStringList()) << line;
    }
}

TEST_F(LightStartUpTest, DebugSwitchIsStoredForLaterStarts)
{
    // /d and /D both store "on". An empty line, a switch followed by a file, and "-d" store
    // nothing.
    for (const char* line : {"/d", "/D"}) {
        m_store.values.clear();
        LightStartUp::noteDebugSwitch(parseCommandLine(QString::fromLatin1(line)));
        EXPECT_EQ(m_store.value(SettingKey::debugMode), QStringLiteral("on")) << line;
    }
    for (const char* line : {"", "/D x.con", "-d"}) {
        m_store.values.clear();
        LightStartUp::noteDebugSwitch(parseCommandLine(QString::fromLatin1(line)));
        EXPECT_EQ(m_store.value(SettingKey::debugMode), std::nullopt) << line;
    }
}

TEST_F(LightStartUpTest, ScreenshotFolderFallsBackToTheViewersFolderForTheRunOnly)
{
    // Each viewer path's folder is the text before its last separator of either kind. For "/opt/My
    // Tools\Viewer/sfv" that is "/opt/My Tools\Viewer", and a bare file name gives an empty
    // folder.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Tools\\Viewer\\sfv.exe", "C:\\Tools\\Viewer"}, {"/opt/viewer/sfv", "/opt/viewer"},
        {"/opt/My Tools\\Viewer/sfv", "/opt/My Tools\\Viewer"}, {"sfv.exe", ""}};
    for (const auto& [viewer, folder] : cases) {
        makeSteps();
        storeInstallation();
        // Cleared so the check after run() sees only this pass's writes. The fallback folder must
        // not be written back.
        m_store.written.clear();
        m_store.values.insert(SettingKey::viewerPath, QString::fromLatin1(viewer));
        m_store.values.remove(SettingKey::screenshotsPath);
        ASSERT_TRUE(run());
        EXPECT_EQ(m_state.paths.screenshotsPath, QString::fromLatin1(folder)) << viewer;
        EXPECT_TRUE(m_store.written.isEmpty()) << viewer;
    }
}

TEST_F(LightStartUpTest, StartUpConfinesFileReferencesToTheInstallationInItsOnDiskSpelling)
{
    // The installation root is process-wide. It is cleared before the test and, through the guard,
    // after it, so other tests do not inherit it.
    MstsPath::setInstallationRoot({});
    const auto restore = qScopeGuard([] { MstsPath::setInstallationRoot({}); });
    makeSteps();
    storeInstallation();
    // Stored as a copy from Windows may have left it: another letter case than on disk.
    m_store.values.insert(SettingKey::trainsetPath, m_msts + QStringLiteral("/trains/trainset"));
    ASSERT_TRUE(run());
    // Start-up replaces the stored lower-case spelling with the one on disk and takes the cleaned
    // MSTS folder as the installation root.
    EXPECT_EQ(m_state.paths.trainsetPath, m_msts + QStringLiteral("/TRAINS/TRAINSET"));
    EXPECT_EQ(MstsPath::installationRoot(), QDir::cleanPath(m_msts));
    // A reference that climbs out of the installation is not looked at.
    QFile outside(m_root.filePath(QStringLiteral("outside.wav")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // Three levels up from TRAINS/TRAINSET leads through MSTS to the temporary root, where
    // outside.wav exists. Only the confinement keeps the lookup from finding it.
    EXPECT_NE(MstsPath::resolve(m_msts + QStringLiteral("/TRAINS/TRAINSET"), QStringLiteral("..\\..\\..\\outside.wav")).status,
              MstsPath::Lookup::Found);
}

TEST_F(LightStartUpTest, StoredChoicesAreReadWithoutAUsableTemporaryFolder)
{
    // The user's settings file, as an earlier run left it.
    const QString config = m_root.filePath(QStringLiteral("config"));
    // Both settings formats point at the temporary config folder, so RegistrySettings::storeFile
    // lies inside it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    const QString file = RegistrySettings::storeFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // Keys are written with %20 for blanks, as Qt's INI files hold them.
    settings.write(QStringLiteral("[Paths]\nProgram%20Path=%1\nTrainset%20Path=%1/TRAINS/TRAINSET\n"
                                  "Editor%20Path=/usr/bin/kate\n\n[Settings]\nShow%20Locomotives=Diesel\n")
                       .arg(m_msts)
                       .toUtf8());
    settings.close();
    RegistrySettingsStore registry;
    setSettingsStore(&registry);

    const QString notAFolder = m_root.filePath(QStringLiteral("tmp"));
    // A file stands where the temporary folder should be, so anything that needs TMPDIR would
    // fail.
    QFile(notAFolder).open(QIODevice::WriteOnly);
    ScopedEnvironment tmpdir("TMPDIR", notAFolder);
    makeSteps();
    // If start-up did ask for the folder, run() would return false and the assertion below would
    // fail.
    m_steps->endInPathDialog = true; // the dialog's answers would go to another store
    ASSERT_TRUE(run());
    EXPECT_FALSE(m_steps->calls.contains(QStringLiteral("frmPath")));
    EXPECT_FALSE(m_steps->calls.contains(QStringLiteral("Defeditor")));
    // The engine filter comes from the file's Show Locomotives entry, which shows the file was
    // read.
    EXPECT_EQ(m_state.paths.engineFilter, QStringLiteral("Diesel"));
    EXPECT_TRUE(m_questions.script.asked.isEmpty());
}
