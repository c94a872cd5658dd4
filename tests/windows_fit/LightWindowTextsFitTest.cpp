// The light edition's windows in each of its seven languages: every caption, label
// and button text whole, at 96 and 144 dpi.
#include "TextFit.h"
#include "WindowFitFixture.h"

#include "catalogue/frmDesc.h"
#include "common/SettingsRouting.h"
#include "common/SettingsStore.h"
#include "common/TextSource.h"
#include "consist/frmDep.h"
#include "consist/frmLoadCon.h"
#include "consist/frmMaxVelocity.h"
#include "consist/frmPreview.h"
#include "consist/frmRand.h"
#include "light/LightMainWindowUi.h"
#include "light/RegistrySettings.h"
#include "light/UiStringTable.h"
#include "light/frmLang.h"
#include "shell/DefeditorWindow.h"
#include "shell/frm3DViewer.h"
#include "shell/frmAbout.h"
#include "shell/frmDebug.h"
#include "shell/frmEditor.h"
#include "shell/frmPath.h"
#include "shell/frmScrshots.h"
#include "shell/frmSplash.h"
#include "shell/frmWait.h"

#include <QSettings>

namespace {

// One run's language: the name used in test names and failure messages, and the offset given both
// to the stored language setting and to setLanguageOffset, e.g. 3000 for German.
struct Language {
    const char* name;
    int offset;
};

// Lets googletest print the parameter by its name instead of as raw bytes.
void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.name;
}

class LightWindowTextsFit : public WindowFitFixture, public ::testing::WithParamInterface<Language> {
protected:
    // Settings paths, the settings store, the text source and the language are all in place before
    // frmMain is constructed and loaded.
    void SetUp() override
    {
        WindowFitFixture::SetUp();
        // The base SetUp may already have failed fatally; building the window on a half-ready
        // fixture would only add confusing failures.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(config.isValid());
        // User-scope settings of both formats go into the run's own temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
        setSettingsStore(&registry);
        routeSettingsToStore(true);
        setTextSource(&texts);
        registry.setValue(SettingKey::mstsPath, generated.mstsPath);
        registry.setValue(SettingKey::consistsPath, generated.consistsPath);
        registry.setValue(SettingKey::trainsetPath, generated.trainsetPath);
        registry.setValue(SettingKey::soundPath, generated.soundPath);
        registry.setValue(SettingKey::editorPath, QStringLiteral("/usr/bin/editor"));
        registry.setValue(SettingKey::language, QString::number(GetParam().offset));
        setLanguageOffset(GetParam().offset);

        main = std::make_unique<frmMain>(state);
        connectLightEdition(*main, state, {});
        // Every test of the run depends on a loaded main window, so a failed load stops the test
        // here.
        ASSERT_TRUE(main->load({}));
        main->show();
        fillStripAndCounters();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the window goes first, while the text source and settings store
        // are still installed, and the language offset returns to 0.
        main.reset();
        setTextSource(nullptr);
        routeSettingsToStore(false);
        setSettingsStore(nullptr);
        setLanguageOffset(0);
        WindowFitFixture::TearDown();
    }

    // The language name, put into failure messages to tell which run failed.
    QString where() const { return QString::fromLatin1(GetParam().name); }

    QTemporaryDir config;
    RegistrySettingsStore registry;
    StringTableTextSource texts;
};

// The longest of the numbered texts in the language of the run.
QString longestText(std::initializer_list<int> textIds)
{
    // Starts empty, so an empty list gives an empty text; only a strictly longer text replaces the
    // current one, so on a tie the first id wins.
    QString longest;
    for (int id : textIds) {
        const QString text = uiText(id, {});
        if (text.size() > longest.size())
            longest = text;
    }
    return longest;
}

} // namespace

TEST_P(LightWindowTextsFit, MainWindow)
{
    // Checks that the run has the screen it expects, then every text of the main window.
    expectScreenOfThisRun();
    expectAllTextsFit(QStringLiteral("light frmMain in ") + where(), main.get());
}

// The title of the box of installed units stays on one line inside the box, in every
// language, as drawn: a longer wording widens the box rather than wrapping against its
// edge, and the file name and description captions and boxes beside it move along.
TEST_P(LightWindowTextsFit, InstalledUnitsTitleOnOneLineInsideItsBox)
{
    auto* title = main->findChild<QLabel*>(QStringLiteral("Label12"));
    auto* box = main->findChild<QWidget*>(QStringLiteral("Shape4"));
    ASSERT_TRUE(title && box);
    // Makes sure the label found shows text 561, so the checks below measure that wording.
    ASSERT_EQ(title->text(), uiText(561, {}));
    // Handles pending events so that the geometry measured is the one after anything queued.
    QApplication::processEvents();
    const QFontMetrics metrics(title->font());
    // The flags QLabel draws with, its alignment plus word wrap when set, so boundingRect breaks
    // the text as the label would.
    const int flags = int(title->alignment()) | (title->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect drawn = metrics.boundingRect(title->contentsRect(), flags, title->text());
    // One line is less than two line heights tall; a wrap onto a second line makes it at least
    // two.
    EXPECT_LT(drawn.height(), 2 * metrics.height()) << "the title wraps onto a second line";
    EXPECT_GE(title->contentsRect().width(), metrics.horizontalAdvance(title->text()));
    EXPECT_TRUE(box->geometry().contains(title->geometry()))
        << "title " << title->x() << "," << title->y() << " " << title->width() << "x" << title->height() << ", box "
        << box->x() << "," << box->y() << " " << box->width() << "x" << box->height();
    // What lies right of the box stays clear of it.
    for (const char* name : {"Label5", "Label6", "Text2_0", "Text2_1"}) {
        const QWidget* beside = main->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(beside) << name;
        // Each neighbour must start right of the box's right edge, so a wider box must have pushed
        // it along.
        EXPECT_GT(beside->x(), box->geometry().right()) << name;
    }
    expectAllTextsFit(QStringLiteral("light frmMain in ") + where(), main.get());
}

// The program and folder pickers, opened from the Options menu, show whole lines
// only, in the window size of their design.
TEST_P(LightWindowTextsFit, ProgramPickersShowWholeLines)
{
    const QString programs = crowdedProgramsFolder();
    registry.setValue(SettingKey::editorPath, programs + QStringLiteral("/tool01"));
    registry.setValue(SettingKey::viewerPath, programs + QStringLiteral("/tool02"));
    // Its folder list shows the folder that holds the stored one.
    registry.setValue(SettingKey::screenshotsPath, programs + QStringLiteral("/Folder 01"));
    expectPickerListsShowWholeRows(where());
}

TEST_P(LightWindowTextsFit, EveryOtherWindow)
{
    QWidget* parent = main.get();
    // With an empty engine table the dependency window gets empty file and folder names instead of
    // an entry that is not there.
    const QString firstEngine = state.engineTable.count() > 0 ? state.engineTable.at(0).fileName : QString();
    const QString firstFolder = state.engineTable.count() > 0 ? state.engineTable.at(0).folderName : QString();
    // Each entry names a window and a factory that builds it; the [&] factories capture parent and
    // the fixture's state and model by reference, all alive while expectAllWindowsFit calls them.
    const QList<NamedWindow> windows = {
        {"frmSplash", [] { return new frmSplash; }},
        {"frmSplash during the scans", [] {
             auto* w = new frmSplash;
             // The splash gets the longest of the four status texts, so its status line is checked
             // at its widest.
             w->setStatus(longestText({574, 578, 623, 625}));
             return w;
         }},
        {"frmWait", [] { return new frmWait; }},
        {"frmWait given a longer text while shown", [] {
             auto* w = new frmWait;
             // Shown first and given a longer text afterwards, so the check sees how the window
             // handles a text changed while on screen.
             w->show();
             QApplication::processEvents();
             w->Label1->setText(uiText(734, {}) + u' ' + uiText(641, {}));
             return w;
         }},
        {"frmDebug", [] { return new frmDebug; }},
        {"frmLang", [&] { return new frmLang(parent); }},
        {"frmAbout", [&] { return new frmAbout(state, parent); }},
        {"frmPath", [&] { return new frmPath(state, false, parent); }},
        {"frmPath at start-up", [&] { return new frmPath(state, true, parent); }},
        {"Defeditor", [&] { return new Defeditor(state, parent); }},
        {"frmEditor", [&] { return new frmEditor(state, parent); }},
        {"frm3DViewer", [&] { return new frm3DViewer(state, parent); }},
        {"frmScrshots", [&] { return new frmScrshots(state, parent); }},
        {"frmDesc", [&] { return new frmDesc(state, parent); }},
        {"frmLoadCon", [&] { return new frmLoadCon(state, *model, parent); }},
        {"frmMaxVelocity", [&] { return new frmMaxVelocity(*model, parent); }},
        {"frmPreview", [&] { return new frmPreview(state, *model, parent); }},
        {"frmQtd", [&] { return longestQuantityPrompt(parent); }},
        {"frmRand", [&] { return new frmRand(state, *model, parent); }},
        {"frmDep", [&] {
             // Built with the light options, the first engine of the table and the fixture's
             // trainset and consists paths.
             return new frmDep({true, firstEngine, firstFolder, &state.engineTable, state.paths.trainsetPath}, state.paths.consistsPath, parent,
                               frmDepOptions::light());
         }},
    };
    expectAllWindowsFit(windows);
}

// One run per language; the name generator puts the language into each test name, e.g.
// Languages/LightWindowTextsFit.MainWindow/German.
INSTANTIATE_TEST_SUITE_P(Languages, LightWindowTextsFit,
                         ::testing::Values(Language{"English", 0}, Language{"Portuguese", 1000},
                                           Language{"French", 2000}, Language{"German", 3000},
                                           Language{"Spanish", 4000}, Language{"Italian", 5000},
                                           Language{"Dutch", 6000}),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.name); });
