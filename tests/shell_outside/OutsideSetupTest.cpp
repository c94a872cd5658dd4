#include "TestSupport.h"

#include "common/AppState.h"
#include "common/OutsideProgram.h"
#include "common/Questions.h"
#include "shell/DefaultEditor.h"
#include "shell/OutsideSetupUi.h"
#include "shell/OutsideSetupRules.h"
#include "shell/PathPickerWidget.h"
#include "shell/DefeditorWindow.h"
#include "shell/HelpFile.h"
#include "shell/HelpFileUi.h"
#include "shell/SFVOptionWindow.h"
#include "shell/StartUp.h"
#include "shell/frm3DViewer.h"

#include "shell/frmEditor.h"
#include "shell/frmScrshots.h"
#include "shell/frmSettings.h"

#include "FakeDesktopOpener.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <csignal>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString makeProgram(const QString& path, bool executable = true)
{
    writeFile(path, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(path, executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// PATH holds only a temporary folder, with a stand-in for the desktop's opener in it
// when asked: what "Wordpad" proposes then does not depend on this machine.
class ScopedSearchPath {
public:
    explicit ScopedSearchPath(bool withOpener) : m_old(qgetenv("PATH"))
    {
#if defined(Q_OS_MACOS)
        const QString name = QStringLiteral("open");
#else
        const QString name = QStringLiteral("xdg-open");
#endif
        if (withOpener)
            opener = makeProgram(m_dir.path() + u'/' + name);
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~ScopedSearchPath() { qputenv("PATH", m_old); }
    QString opener;

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

SettingsRecord storedSettings()
{
    SettingsRecord record;
    readSettings(record);
    return record;
}

void click(QWidget* window, const char* name)
{
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

void setPathBox(QWidget* window, const QString& text)
{
    auto* box = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
    ASSERT_NE(box, nullptr);
    box->setText(QDir::toNativeSeparators(text));
}

class OutsideSetupTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    ScopedProgramHome home;
    ScopedScriptedQuestions answers;
    AppState state;
};

// The window side of start-up, doing only what the outside-program questions need.
class SetupOnlySteps : public StartUpSteps {
public:
    explicit SetupOnlySteps(AppState& s) : state(s) {}
    void setBusyPointer(bool) override {}
    bool showFrmPath() override { return false; }
    void showDefeditor() override { OutsideSetup::showDefeditor(state, nullptr); }
    void showSFVOption() override { OutsideSetup::showSFVOption(state, nullptr); }
    void showFrmScrshots() override { OutsideSetup::showFrmScrshots(state, nullptr); }
    void set3DViewButton(bool enabled, const QString& toolTip) override
    {
        buttonEnabled = enabled;
        buttonToolTip = toolTip;
    }
    void readEngineFiles() override {}
    void readWagonFiles() override {}
    void emptyStripPictures() override {}
    void checkEngineFilterItem(const QString&) override {}
    void checkWagonFilterItem(const QString&) override {}
    void readEngFilter() override {}
    void readWagFilter() override {}
    void setHelpFile(const QString&) override {}
    void applyShowPicture(bool) override {}
    void resetSelection() override {}
    void closeSplashAndDebug() override {}
    void loadCommandLineConsist(const QString&) override {}

    AppState& state;
    bool buttonEnabled = false;
    QString buttonToolTip;
};

// A first start with the MSTS folder already chosen.
void storeMstsFolder(const QString& home)
{
    const QString msts = home + QStringLiteral("/msts");
    QDir().mkpath(msts + QStringLiteral("/TRAINS/TRAINSET"));
    SettingsRecord record;
    record.setText(Setting::mstsPath, msts);
    record.setText(Setting::trainsetPath, msts + QStringLiteral("/TRAINS/TRAINSET"));
    record.setText(Setting::consistsPath, msts + QStringLiteral("/TRAINS/CONSISTS"));
    writeSettings(record);
}

} // namespace

TEST_F(OutsideSetupTest, FirstStartAsksEditorThenViewerThenScreenshotFolder)
{
    ScopedSearchPath path(true);
    storeMstsFolder(home.path());
    const QString viewer = makeProgram(home.path() + QStringLiteral("/SFV/sfv"));

    ModalScript script;
    script.on(QStringLiteral("Defeditor"), [](QWidget* w) { click(w, "Check1"); });
    script.on(QStringLiteral("SFVOption"), [](QWidget* w) { click(w, "Check1"); });
    script.on(QStringLiteral("frm3DViewer"), [&](QWidget* w) {
        setPathBox(w, viewer);
        click(w, "Command1");
    });
    script.on(QStringLiteral("frmScrshots"), [](QWidget* w) { click(w, "Command2"); });

    SetupOnlySteps steps(state);
    StartUp::initProg(state, CommandLine{}, steps);

    // The viewer dialog's own offer of the folder dialog waits for start-up's.
    EXPECT_EQ(script.seen, (QStringList{"Defeditor", "SFVOption", "frm3DViewer", "frmScrshots"}));
    EXPECT_EQ(answers.script.asked.size(), 0);
    const SettingsRecord stored = storedSettings();
    EXPECT_EQ(stored.trimmed(Setting::editorPath), path.opener);
    EXPECT_EQ(state.paths.editorPath, path.opener);
    EXPECT_EQ(stored.trimmed(Setting::viewerPath), viewer);
    // Cancel in the folder dialog: the viewer's own folder.
    EXPECT_EQ(stored.trimmed(Setting::screenshotsPath), home.path() + QStringLiteral("/SFV"));
    EXPECT_EQ(state.paths.screenshotsPath, home.path() + QStringLiteral("/SFV"));
    EXPECT_TRUE(steps.buttonEnabled);
    EXPECT_EQ(steps.buttonToolTip, QStringLiteral("3D view"));
}

TEST_F(OutsideSetupTest, FirstStartWithNoViewerAsksNoScreenshotFolder)
{
    ScopedSearchPath path(true);
    storeMstsFolder(home.path());
    ModalScript script;
    script.on(QStringLiteral("Defeditor"), [](QWidget* w) { click(w, "Check1"); });
    script.on(QStringLiteral("SFVOption"), [](QWidget* w) { click(w, "Check2"); });

    SetupOnlySteps steps(state);
    StartUp::initProg(state, CommandLine{}, steps);

    EXPECT_EQ(script.seen, (QStringList{"Defeditor", "SFVOption"}));
    const SettingsRecord stored = storedSettings();
    EXPECT_EQ(stored.trimmed(Setting::viewerPath), QStringLiteral("NO"));
    EXPECT_TRUE(isNotSet(stored.trimmed(Setting::screenshotsPath)));
    EXPECT_FALSE(steps.buttonEnabled);
    EXPECT_EQ(steps.buttonToolTip, QStringLiteral("3D view (not installed)"));
}

TEST_F(OutsideSetupTest, ClosingTheViewerQuestionStoresNothing)
{
    ModalScript script; // rejects: the close box
    EXPECT_FALSE(OutsideSetup::showSFVOption(state, nullptr));
    EXPECT_TRUE(isNotSet(storedSettings().text(Setting::viewerPath)));
}

TEST_F(OutsideSetupTest, OtherEditorIsPickedAndCheckedForExistence)
{
    const QString editor = makeProgram(home.path() + QStringLiteral("/bin/myeditor"));
    ModalScript script;
    script.on(QStringLiteral("Defeditor"), [](QWidget* w) { click(w, "Other"); });
    script.on(QStringLiteral("frmEditor"), [&](QWidget* w) {
        setPathBox(w, home.path() + QStringLiteral("/bin/missing"));
        click(w, "Command1"); // refused, the dialog stays
        EXPECT_TRUE(w->isVisible());
        setPathBox(w, home.path() + QStringLiteral("/bin//myeditor"));
        click(w, "Command1");
    });
    OutsideSetup::showDefeditor(state, nullptr);

    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text,
              QStringLiteral("Invalid file or folder!\nYou must enter a valid path i.e. "
                             "\"C:\\Program Files\\Accessories\\Wordpad.exe\"."));
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
    EXPECT_EQ(state.paths.editorPath, editor);
    EXPECT_EQ(storedSettings().trimmed(Setting::editorPath), editor);
}

TEST_F(OutsideSetupTest, WordpadWithNoStandInFoundSaysSoAndLetsTheUserChoose)
{
    ScopedSearchPath path(false);
    const QString editor = makeProgram(home.path() + QStringLiteral("/bin/myeditor"));
    const QString told = QStringLiteral("No text editor was found to stand in for Wordpad.\n"
                                        "Please choose the text editor program yourself.");

    // The editor dialog closed without a choice: nothing is stored, not even an empty path.
    {
        ModalScript script;
        script.on(QStringLiteral("Defeditor"), [](QWidget* w) { click(w, "Check1"); });
        EXPECT_FALSE(OutsideSetup::showDefeditor(state, nullptr));
        EXPECT_EQ(script.seen, (QStringList{"Defeditor", "frmEditor"}));
    }
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text, told);
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(state.paths.editorPath.isEmpty());
    EXPECT_TRUE(isNotSet(storedSettings().text(Setting::editorPath)));

    {
        ModalScript script;
        script.on(QStringLiteral("Defeditor"), [](QWidget* w) { click(w, "Check1"); });
        script.on(QStringLiteral("frmEditor"), [&](QWidget* w) {
            setPathBox(w, editor);
            click(w, "Command1");
        });
        EXPECT_TRUE(OutsideSetup::showDefeditor(state, nullptr));
    }
    EXPECT_EQ(answers.script.asked.size(), 2);
    EXPECT_EQ(state.paths.editorPath, editor);
    EXPECT_EQ(storedSettings().trimmed(Setting::editorPath), editor);
}

TEST_F(OutsideSetupTest, ViewerMustBeAnExistingProgram)
{
    const QString notProgram = makeProgram(home.path() + QStringLiteral("/v/readme"), false);
    const QString program = makeProgram(home.path() + QStringLiteral("/v/viewer"));

    EXPECT_FALSE(OutsideSetup::setViewerPath(state, home.path() + QStringLiteral("/v/none")));
    EXPECT_FALSE(OutsideSetup::setViewerPath(state, notProgram));
    ASSERT_EQ(answers.script.asked.size(), 2);
    EXPECT_TRUE(answers.script.asked[0].text.startsWith(QStringLiteral("Invalid file or folder!\n")));
    EXPECT_EQ(answers.script.asked[1].text,
              QStringLiteral("You must also choose the executable file!\n"
                             "Please click on the bottom box and choose the program file."));
    EXPECT_TRUE(isNotSet(storedSettings().text(Setting::viewerPath)));

    EXPECT_TRUE(OutsideSetup::setViewerPath(state, program));
    EXPECT_EQ(storedSettings().trimmed(Setting::viewerPath), program);
}

TEST_F(OutsideSetupTest, ViewerDialogFromTheMenuOffersTheScreenshotFolder)
{
    const QString viewer = makeProgram(home.path() + QStringLiteral("/SFV/sfv"));
    ModalScript script;
    script.on(QStringLiteral("frm3DViewer"), [&](QWidget* w) {
        setPathBox(w, viewer);
        click(w, "Command1");
    });
    EXPECT_TRUE(OutsideSetup::showFrm3DViewer(state, nullptr));

    // Not waited for: it is open, not modal, after the viewer dialog closed.
    frmScrshots* folders = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<frmScrshots*>(w); f && f->isVisible())
            folders = f;
    }
    ASSERT_NE(folders, nullptr);
    EXPECT_FALSE(folders->isModal());
    folders->Command2->click();
    EXPECT_EQ(storedSettings().trimmed(Setting::screenshotsPath), home.path() + QStringLiteral("/SFV"));
}

TEST_F(OutsideSetupTest, ViewerDialogOpensAtTheStoredProgram)
{
    const QString viewer = makeProgram(home.path() + QStringLiteral("/SFV/sfv"));
    SettingsRecord record;
    record.setText(Setting::viewerPath, viewer);
    writeSettings(record);

    frm3DViewer dialog(state);
    EXPECT_EQ(dialog.picker->folder(), home.path() + QStringLiteral("/SFV"));
    EXPECT_EQ(dialog.picker->text(), viewer);
    EXPECT_EQ(state.paths.viewerPath, viewer);
    EXPECT_EQ(dialog.picker->File1->findItems(QStringLiteral("sfv"), Qt::MatchExactly).size(), 1);
}

TEST_F(OutsideSetupTest, ViewerDialogWithNoViewerStoredLeavesTheListsAndRefusesThatName)
{
    SettingsRecord record;
    record.setText(Setting::viewerPath, QStringLiteral("NO"));
    writeSettings(record);

    frm3DViewer dialog(state);
    // "NO" is no path: the lists stay where they were and the box names it after their folder.
    EXPECT_EQ(dialog.picker->text(), dialog.picker->folder() + QStringLiteral("/NO"));
    dialog.Command1->click();
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(answers.script.asked[0].text.startsWith(QStringLiteral("Invalid file or folder!\n")));
    EXPECT_EQ(storedSettings().trimmed(Setting::viewerPath), QStringLiteral("NO"));
}

TEST_F(OutsideSetupTest, ScreenshotFolderDefaultsAndCancel)
{
    // No folder stored: the dialog starts at the program's Pics folder; the record
    // stays unset.
    QDir().mkpath(home.path() + QStringLiteral("/Pics"));
    {
        frmScrshots dialog(state);
        EXPECT_EQ(dialog.picker->folder(), home.path() + QStringLiteral("/Pics"));
        EXPECT_EQ(dialog.picker->text(), home.path() + QStringLiteral("/Pics"));
        EXPECT_EQ(state.paths.screenshotsPath, home.path() + QStringLiteral("/Pics"));
    }
    // Cancel with no viewer or "NO": nothing stored.
    state.paths.viewerPath.clear();
    EXPECT_FALSE(OutsideSetup::cancelScreenshots(state));
    state.paths.viewerPath = QStringLiteral("NO");
    EXPECT_FALSE(OutsideSetup::cancelScreenshots(state));
    EXPECT_TRUE(isNotSet(storedSettings().text(Setting::screenshotsPath)));

    // Cancel with a viewer: its folder.
    state.paths.viewerPath = QStringLiteral("/opt/Shape Viewer/sfv");
    EXPECT_TRUE(OutsideSetup::cancelScreenshots(state));
    EXPECT_EQ(state.paths.screenshotsPath, QStringLiteral("/opt/Shape Viewer"));
    EXPECT_EQ(storedSettings().trimmed(Setting::screenshotsPath), QStringLiteral("/opt/Shape Viewer"));

    // A viewer path without a folder gives no default.
    state.paths.viewerPath = QStringLiteral("sfv");
    state.paths.screenshotsPath.clear();
    EXPECT_FALSE(OutsideSetup::applyScreenshotsDefault(state));
}

TEST_F(OutsideSetupTest, ScreenshotFolderSetNeedsAnExistingFolder)
{
    const QString shots = home.path() + QStringLiteral("/shots");
    QDir().mkpath(shots);
    EXPECT_FALSE(OutsideSetup::setScreenshotsPath(state, home.path() + QStringLiteral("/nowhere")));
    EXPECT_FALSE(OutsideSetup::setScreenshotsPath(state, QStringLiteral("   ")));
    EXPECT_EQ(answers.script.asked.size(), 2);
    EXPECT_TRUE(isNotSet(storedSettings().text(Setting::screenshotsPath)));

    EXPECT_TRUE(OutsideSetup::setScreenshotsPath(state, QStringLiteral("  ") + shots + QStringLiteral("/  ")));
    EXPECT_EQ(state.paths.screenshotsPath, shots);
    EXPECT_EQ(storedSettings().trimmed(Setting::screenshotsPath), shots);
}

TEST_F(OutsideSetupTest, PickerFollowsFolderAndFileChoices)
{
    makeProgram(home.path() + QStringLiteral("/tools/a/prog"));
    makeProgram(home.path() + QStringLiteral("/tools/b/other"));
    PathPickerWidget picker(PathPickerWidget::Mode::Programs);
    ASSERT_TRUE(picker.setFolder(home.path() + QStringLiteral("/tools/a")));
    ASSERT_EQ(picker.File1->count(), 1);
    picker.File1->setCurrentRow(0);
    emit picker.File1->itemClicked(picker.File1->item(0));
    EXPECT_EQ(picker.text(), home.path() + QStringLiteral("/tools/a/prog"));

    // A folder change keeps the selected name until a new one is picked.
    ASSERT_TRUE(picker.setFolder(home.path() + QStringLiteral("/tools/b")));
    EXPECT_EQ(picker.text(), home.path() + QStringLiteral("/tools/b/prog"));
    EXPECT_EQ(picker.File1->count(), 1);
    // A folder that cannot be listed leaves everything where it was.
    EXPECT_FALSE(picker.setFolder(home.path() + QStringLiteral("/tools/none")));
    EXPECT_EQ(picker.folder(), home.path() + QStringLiteral("/tools/b"));
}

TEST_F(OutsideSetupTest, QuestionsAndFolderDialogsStandInTheMiddleOfTheScreen)
{
    // The owner sits in a corner; these windows centre on the screen, not on it.
    QWidget owner;
    owner.setGeometry(0, 0, 120, 90);
    owner.show();
    const QPoint middle = owner.screen()->availableGeometry().center();

    Defeditor defeditor(state, &owner);
    SFVOption sfv(state, &owner);
    frm3DViewer viewer(state, &owner);
    frmScrshots shots(state, &owner);
    frmSettings settings(state, &owner);
    for (QDialog* dialog : {static_cast<QDialog*>(&defeditor), static_cast<QDialog*>(&sfv),
                            static_cast<QDialog*>(&viewer), static_cast<QDialog*>(&shots),
                            static_cast<QDialog*>(&settings)}) {
        dialog->show();
        const QPoint centre = dialog->geometry().center();
        EXPECT_LE((centre - middle).manhattanLength(), 4) << dialog->objectName().toStdString() << " at " << centre.x() << "," << centre.y();
        dialog->hide();
    }
}

// What a program wrote is told as its text only: every terminal control sequence goes
// whole, in its 7-bit and 8-bit forms, and so does every other control character but
// the tab and line breaks; a control string never ended goes up to its line's end, so
// the lines after it are told. A carriage return alone starts its line again: the line
// is told as it reads after the last text written over it. Nothing in a line turns the
// direction of the text or breaks it but where a line ends, and a line cut at its
// length is cut between characters.
TEST(OutsideProgramOutput, TheLinesToldAreTheProgramsTextWithoutControlSequences)
{
    struct Case {
        const char* what;
        QByteArray written;
        QString told;
    };
    const Case cases[] = {
        {"colours", "\x1b[1;31mred\x1b[0m and \x1b[38;5;208mmore\x1b[m", QStringLiteral("red and more")},
        {"private modes", "\x1b[?1049h\x1b[?25l\x1b[>4;1m\x1b[=5uscreen\x1b[?1049l", QStringLiteral("screen")},
        {"cursor moves", "\x1b[24;1Hbottom\x1b[2J\x1b[K\x1b[1 q", QStringLiteral("bottom")},
        {"a title ended by BEL", "\x1b]0;GNU nano\x07text", QStringLiteral("text")},
        {"a title ended by ESC \\", "\x1b]2;title\x1b\\text", QStringLiteral("text")},
        {"a link", "\x1b]8;;file:///x\x1b\\shown\x1b]8;;\x1b\\", QStringLiteral("shown")},
        {"device, privacy, application and start strings",
         "\x1bP1$r0m\x1b\\a\x1b^private\x1b\\b\x1b_application\x1b\\c\x1bXstart\x1b\\d", QStringLiteral("abcd")},
        {"character sets", "\x1b(B\x1b)0\x1b*A\x1b+<\x1b-A\x1b.A\x1b/A\x1b(%5\x1b%Gtext\x1b#8", QStringLiteral("text")},
        {"single escapes", "\x1b=\x1b>\x1b" "7\x1b" "8\x1bM\x1b" "c\x1b" "D\x1bNtext\x1b", QStringLiteral("text")},
        {"bytes of no UTF-8 in 0x80-0x9F are no controls", "caf\x90 one\nbad file \x9ex\n\x9b" "31mred\xf4\x90\x80\x80 then\nlast",
         QStringLiteral(u"caf\ufffd one\nbad file \ufffdx\n\ufffd31mred\u00f4\ufffd\ufffd\ufffd then\nlast")},
        {"8-bit forms in UTF-8", "\xc2\x9b" "31mred\xc2\x9b" "0m \xc2\x9d" "0;t\xc2\x9c" "x\xc2\x9f" "a\xc2\x9c\xc2\x84",
         QStringLiteral("red x")},
        {"other controls", QByteArray("a\x07" "b\x08" "c\x00" "d\x7f" "e\x0e" "f\x18" "g\x1a" "h", 15),
         QStringLiteral("abcdefgh")},
        {"tabs and line breaks", "a\tb\r\nc\nd\x0b" "e\x0c" "f", QStringLiteral("a\tb\nc\nd\ne\nf")},
        {"a control inside a sequence breaks it off", "\x1b[12\nnext", QStringLiteral("next")},
        {"carriage returns", "10%\r20%\r100%\nReading file...\rDone\nfailed\r\n\nlast\r", QStringLiteral("100%\nDone\nfailed\nlast")},
        {"a return followed by blanks", "error text\r   \x1b[K\n", QStringLiteral("error text")},
        {"UTF-8 and stray bytes", "Gr\xc3\xbc\xc3\x9f" "e caf\xe9 \xe2\x82\xac", QStringLiteral(u"Grüße café €")},
        {"nano without a terminal",
         "\x1b[?1049h\x1b[22;0;0t\x1b[1;24r\x1b(B\x1b[m\x1b[4l\x1b[?7h\x1b[?1h\x1b=\x1b[H\x1b[2J\x1b]0;GNU nano 7.2\x07"
         "\x1b)0\x1b[7m  GNU nano 7.2 \x1b[27m\x1b(B\x1b[m\x1b(B\x1b[m\x1b[23;1H\x1b[7m[ Reading... ]\x1b[27m\r"
         "\x1b[?12l\x1b[?25h\x1b[24;1H\x1b[?1049l\x1b[23;0;0t\r\x1b[?1l\x1b>Too many errors from stdin\n",
         QStringLiteral("Too many errors from stdin")},
        {"a title never ended, then the lines that say why",
         "\x1b]2;vim - notes.txt\nE325: ATTENTION\nFound a swap file\n", QStringLiteral("E325: ATTENTION\nFound a swap file")},
        {"strings never ended, broken off by every kind of line break",
         "a\x1b]0;t\r\nb\x1bPq\x0b" "c\x1b_x\x0c" "d\x1b^p\xe2\x80\xa8" "e\xc2\x9d" "8;;u\xe2\x80\xa9" "f\x1bXs\r\ng\n",
         QStringLiteral("a\nb\nc\nd\ne\nf\ng")},
        {"Unicode's line and paragraph separators", "one\xe2\x80\xa8two\xe2\x80\xa9three",
         QStringLiteral("one\ntwo\nthree")},
        {"marks and embeddings that turn the text",
         "\xe2\x80\xae" "elif\xe2\x80\xac \xe2\x81\xa6x\xe2\x81\xa9\xe2\x81\xa7y\xe2\x81\xa8z\xe2\x81\xa9 \xe2\x80\xaa" "a"
         "\xe2\x80\xab\xe2\x80\xad" "b\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c" "c\n\xe2\x80\xae\n",
         QStringLiteral("elif xyz abc")},
        {"right-to-left letters stay", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7",
         QStringLiteral(u"\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lastLinesToTell(c.written, false), c.told);
    }
    // The first line of output whose start was dropped may be the end of a longer one.
    EXPECT_EQ(lastLinesToTell("part of a line\nwhole\n", true), QStringLiteral("whole"));

    // A line cut at its length keeps a character outside the basic plane whole or leaves
    // it out, wherever it falls.
    const QByteArray face = "\xf0\x9f\x98\x80"; // U+1F600: two UTF-16 units
    for (int before = 230; before <= 240; ++before) {
        SCOPED_TRACE(before);
        const QString told = lastLinesToTell(QByteArray(before, 'a') + face + QByteArray(20, 'b'), false);
        ASSERT_EQ(told.right(3), QStringLiteral("..."));
        const QString kept = told.chopped(3);
        EXPECT_LE(kept.size(), 237);
        EXPECT_GE(kept.size(), 236);
        EXPECT_EQ(kept, QString::fromUtf8(QByteArray(before, 'a') + face + QByteArray(20, 'b')).left(kept.size()));
        EXPECT_FALSE(kept.back().isHighSurrogate());
    }
}

#if defined(Q_OS_LINUX)
namespace {

// "Wordpad" makes the desktop's opener the text editor, and F1 hands the help page to the
// same opener. The opener tells only when it ends whether it found a program for the
// file: when it says it found none (its status 3), the user is told so. Any other
// failure right after the start is told with what the opener said: the program it found
// ran and failed (4), it refused the call (1, 2, 5), or it was killed. Success says
// nothing.
TEST_F(OutsideSetupTest, WhatTheDesktopsOpenerReportsIsToldToTheUser)
{
    FakeDesktopOpener opener;
    {
        ModalScript script;
        script.on(QStringLiteral("Defeditor"), [](QWidget* w) { click(w, "Check1"); });
        EXPECT_TRUE(OutsideSetup::showDefeditor(state, nullptr));
    }
    ASSERT_EQ(state.paths.editorPath, opener.path());
    const QString report = writeFile(home.path() + QStringLiteral("/Reports/StartErrors.txt"), "Folder x\r\n");
    const QString page = home.path() + QStringLiteral("/Vantorel help.html");

    enum class Told { Nothing, FoundNoProgram, Failed };
    struct Ending {
        const char* how;
        Told told;
        ProgramEnd end;
    };
    const Ending endings[] = {{"0", Told::Nothing, {}},
                              {"1", Told::Failed, {false, 1, {}}},
                              {"2", Told::Failed, {false, 2, {}}},
                              {"3", Told::FoundNoProgram, {}},
                              {"4", Told::Failed, {false, 4, {}}},
                              {"5", Told::Failed, {false, 5, {}}},
                              {"killed", Told::Failed, {true, SIGKILL, {}}}};
    QStringList handed;
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.how);
        opener.endWith(QString::fromLatin1(ending.how));
        answers.script.asked.clear();
        EXPECT_TRUE(openHelpFile());
        EXPECT_TRUE(startOutsideProgram(state.paths.editorPath, report));
        handed << page << report;
        ASSERT_TRUE(QTest::qWaitFor([] { return watchedProgramsRunning() == 0; }, 30000));
        QStringList told;
        for (const Message& message : std::as_const(answers.script.asked)) {
            told << message.text;
            EXPECT_EQ(message.icon, MessageIcon::Exclamation);
        }
        QStringList expected;
        if (ending.told == Told::FoundNoProgram)
            expected << HelpFile::helpNotOpenedText(page) << openerFoundNoProgramText(report);
        if (ending.told == Told::Failed)
            expected << outsideProgramFailedText(opener.path(), page, ending.end)
                     << outsideProgramFailedText(opener.path(), report, ending.end);
        // The two openers end in either order.
        told.sort();
        expected.sort();
        EXPECT_EQ(told, expected);
    }
    // Each file handed over once each time; the two openers run side by side.
    QStringList seen = opener.handed();
    seen.sort();
    handed.sort();
    EXPECT_EQ(seen, handed);
}

// An editor chosen with "Other" that ends at once with a failure is told to the user,
// naming it and the file, with the last lines it wrote; one that succeeds, runs on past
// the first seconds, or is asked to end says nothing. A terminal editor (nano) started
// without a terminal is the usual case.
TEST_F(OutsideSetupTest, AnEditorThatFailsAtOnceIsToldWithWhatItSaid)
{
    QTemporaryDir bin;
    const QString report = writeFile(home.path() + QStringLiteral("/Reports/StartErrors.txt"), "Folder x\r\n");
    // Many lines, of which only the last few are told, the last one cut.
    QByteArray longLine(1000, 'y');
    const QByteArray chatty = "i=0; while [ $i -lt 5000 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                              "printf '\\033[1mbold\\033[0m\\r\\n\\n   \\n%s\\n' " + longLine + " >&2\nexit 2\n";
    struct Editor {
        const char* what;
        QByteArray body;
        std::optional<ProgramEnd> told;
    };
    const Editor editors[] = {
        {"a terminal editor without a terminal",
         "[ -t 0 ] || { echo 'Standard input is not a terminal' >&2; exit 1; }\n",
         ProgramEnd{false, 1, QStringLiteral("Standard input is not a terminal")}},
        {"an editor that prints and fails", chatty,
         ProgramEnd{false, 2,
                    QStringLiteral("line 4994\nline 4995\nline 4996\nline 4997\nline 4998\nline 4999\nbold\n")
                        + QString(237, u'y') + QStringLiteral("...")}},
        {"nano without a terminal",
         "printf '\\033[?1049h\\033[1;24r\\033(B\\033[m\\033[?1h\\033=\\033[H\\033[2J\\033]0;GNU nano\\007\\033)0'\n"
         "printf '\\033[7m  GNU nano 7.2 \\033[27m\\033(B\\033[m\\033[23;1H[ Reading... ]\\r\\033[?1049l\\r'\n"
         "printf '\\033[?1l\\033>Too many errors from stdin\\n'\nexit 1\n",
         ProgramEnd{false, 1, QStringLiteral("Too many errors from stdin")}},
        {"an editor that crashes", "echo 'segfault ahead'\nkill -SEGV $$\n",
         ProgramEnd{true, SIGSEGV, QStringLiteral("segfault ahead")}},
        {"an editor that succeeds", "echo 'opened'\nexit 0\n", std::nullopt},
        {"an editor that is asked to end", "kill -TERM $$\n", std::nullopt},
        {"an editor that runs on and then fails", "sleep 1\necho late >&2\nexit 1\n", std::nullopt},
    };
    setQuickEndWindow(std::chrono::milliseconds(400));
    for (const Editor& editor : editors) {
        SCOPED_TRACE(editor.what);
        const QString path = bin.filePath(QString::fromLatin1(editor.what).replace(u' ', u'-'));
        writeFile(path, "#!/bin/sh\n" + editor.body);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        answers.script.asked.clear();
        EXPECT_TRUE(startOutsideProgram(path, report));
        ASSERT_TRUE(QTest::qWaitFor([] { return watchedProgramsRunning() == 0; }, 30000));
        if (!editor.told) {
            EXPECT_TRUE(answers.script.asked.isEmpty());
            continue;
        }
        ASSERT_EQ(answers.script.asked.size(), 1);
        EXPECT_EQ(answers.script.asked[0].text, outsideProgramFailedText(path, report, *editor.told));
        EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Exclamation);
    }
    setQuickEndWindow(std::chrono::milliseconds::zero());
    EXPECT_EQ(outsideProgramFailedText(QStringLiteral("/usr/bin/nano"), QStringLiteral("/msts/a b.eng"),
                                       {false, 1, QStringLiteral("Standard input is not a terminal")}),
              QStringLiteral("The program\n/usr/bin/nano\nended at once with the error status 1 while opening\n"
                             "/msts/a b.eng\nIt said:\nStandard input is not a terminal"));
    EXPECT_EQ(outsideProgramFailedText(QStringLiteral("/usr/bin/viewer"), {}, {true, 11, {}}),
              QStringLiteral("The program\n/usr/bin/viewer\nbroke off at once (signal 11)."));
}

// An editor that logs a line for each thing it does: 20,000 lines, written 100 at a time
// by seq, which ends with a failure at any write that does not succeed (EAGAIN, EPIPE).
// After the first half it notes "half" and, while a file "wait" lies beside it, waits
// for "go"; at its end it notes in "end" how far it came.
QString makeChattyEditor(const QString& folder)
{
    const QString path = folder + QStringLiteral("/chatty-editor");
    writeFile(path, "#!/bin/sh\n"
                    "notes=${0%/*}\n"
                    "burst() {\n"
                    "    seq -f 'line %.0f of what the editor logs as it works' $1 $(($1 + 99)) ||\n"
                    "        { echo \"a write failed in lines $1 to $(($1 + 99))\" >\"$notes/end\"; exit 1; }\n"
                    "}\n"
                    "i=1\n"
                    "while [ $i -le 10000 ]; do burst $i; i=$((i + 100)); done\n"
                    ": >\"$notes/half\"\n"
                    "while [ -e \"$notes/wait\" ] && [ ! -e \"$notes/go\" ]; do sleep 0.05; done\n"
                    "while [ $i -le 20000 ]; do burst $i; i=$((i + 100)); done\n"
                    "echo 'wrote 20000 lines' >\"$notes/end\"\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// The editor's output never fills and never refuses a write: it writes every line while
// this program is busy (its thread away from the event loop) and while it idles, and
// nothing is said.
TEST_F(OutsideSetupTest, AnEditorThatLogsMuchWritesEveryLineWhileThisProgramIsBusyOrIdle)
{
    QTemporaryDir notes;
    const QString editor = makeChattyEditor(notes.path());
    writeFile(notes.filePath(QStringLiteral("wait")), {});
    const QString report = writeFile(home.path() + QStringLiteral("/Reports/StartErrors.txt"), "Folder x\r\n");
    ASSERT_TRUE(startOutsideProgram(editor, report));
    // Busy for the first half: this thread does not return to the event loop meanwhile.
    QElapsedTimer busy;
    busy.start();
    while (!QFile::exists(notes.filePath(QStringLiteral("half"))) && !QFile::exists(notes.filePath(QStringLiteral("end")))
           && busy.elapsed() < 60000)
        ::usleep(10000);
    // Idle for the second half.
    writeFile(notes.filePath(QStringLiteral("go")), {});
    ASSERT_TRUE(QTest::qWaitFor([] { return watchedProgramsRunning() == 0; }, 60000));
    EXPECT_EQ(readFile(notes.filePath(QStringLiteral("end"))), QByteArray("wrote 20000 lines\n"));
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

// The same editor, opened by a program that ends when the editor is half way: it writes
// the second half after that program has ended, and that program said nothing.
TEST_F(OutsideSetupTest, AnEditorThatLogsMuchWritesEveryLineAfterTheProgramThatOpenedItEnded)
{
    QTemporaryDir notes;
    const QString editor = makeChattyEditor(notes.path());
    writeFile(notes.filePath(QStringLiteral("wait")), {});
    const QString report = writeFile(home.path() + QStringLiteral("/Reports/StartErrors.txt"), "Folder x\r\n");
    QProcess program;
    program.start(QStringLiteral(OUTSIDE_PROGRAM_STARTER), {editor, report, notes.filePath(QStringLiteral("half"))});
    ASSERT_TRUE(program.waitForFinished(90000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.readAllStandardOutput(), QByteArray()) << "the program said something";
    writeFile(notes.filePath(QStringLiteral("go")), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(notes.filePath(QStringLiteral("end"))); }, 60000));
    // Its last write has been made; "end" may still be being written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(notes.filePath(QStringLiteral("end"))).endsWith('\n'); }, 10000));
    EXPECT_EQ(readFile(notes.filePath(QStringLiteral("end"))), QByteArray("wrote 20000 lines\n"));
}

// Every process and descriptor that holds `target` (as /proc names it: "pipe:[123]"),
// as "<pid> <descriptor>", with the process's name for a process other than `known`.
QStringList holdersOf(const QByteArray& target, qint64 known)
{
    QStringList holders;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool isProcess = false;
        const qint64 pid = process.toLongLong(&isProcess);
        if (!isProcess)
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char link[256];
            const ssize_t size = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), link, sizeof link);
            if (size <= 0 || QByteArray(link, size) != target)
                continue;
            const QString name = pid == known ? QStringLiteral("it")
                                              : QString::fromUtf8(readFile(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
            holders << QStringLiteral("%1 %2").arg(name, fd);
        }
    }
    holders.sort();
    return holders;
}

// An outside program's output is held by it, as its output and error output, and by the
// tail that reads it, as its input: by no other program started meanwhile, by nothing
// it keeps beside, and not by this program, so the tail sees its end when it ends.
TEST_F(OutsideSetupTest, AnOutsideProgramsOutputIsHeldByItAndItsReaderAlone)
{
    QTemporaryDir notes;
    const QString report = writeFile(home.path() + QStringLiteral("/Reports/StartErrors.txt"), "Folder x\r\n");
    const QStringList editors{QStringLiteral("first-editor"), QStringLiteral("second-editor")};
    for (const QString& name : editors) {
        const QString path = notes.filePath(name);
        writeFile(path, "#!/bin/sh\n"
                        "output=$(readlink /proc/$$/fd/1)\n"
                        "echo \"$output\" >\"$0.output\"\n"
                        "echo $$ >\"$0.pid\"\n"
                        "read -r _ <\"$0.hold\"\n");
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_EQ(::mkfifo(QFile::encodeName(path + QStringLiteral(".hold")).constData(), 0600), 0);
        ASSERT_TRUE(startOutsideProgram(path, report));
        ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(path + QStringLiteral(".pid")).endsWith('\n'); }, 30000));
    }
    for (const QString& name : editors) {
        SCOPED_TRACE(qPrintable(name));
        const QByteArray output = readFile(notes.filePath(name + QStringLiteral(".output"))).trimmed();
        ASSERT_TRUE(output.startsWith("pipe:")) << output.toStdString();
        const qint64 pid = readFile(notes.filePath(name + QStringLiteral(".pid"))).trimmed().toLongLong();
        EXPECT_EQ(holdersOf(output, pid), (QStringList{QStringLiteral("it 1"), QStringLiteral("it 2"),
                                                       QStringLiteral("tail 0")}));
    }
    for (const QString& name : editors) // let go
        writeFile(notes.filePath(name + QStringLiteral(".hold")), "\n");
    ASSERT_TRUE(QTest::qWaitFor([] { return watchedProgramsRunning() == 0; }, 30000));
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

// This program's input for a while: a file.
class ScopedInput {
public:
    explicit ScopedInput(const QString& path) : m_saved(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0))
    {
        const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        m_ok = file >= 0 && ::dup2(file, STDIN_FILENO) == STDIN_FILENO;
        if (file >= 0)
            ::close(file);
    }
    ~ScopedInput()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDIN_FILENO);
            ::close(m_saved);
        } else {
            ::close(STDIN_FILENO); // it had none
        }
    }
    bool ok() const { return m_ok; }

private:
    int m_saved;
    bool m_ok = false;
};

// The opener, what it runs, and an editor read nothing of this program's input: started
// from a terminal, they would go on taking the lines the user types there after this
// program ended. Each runs in a session of its own, without this program's terminal: a
// Ctrl+C or hang-up there does not reach it or the program it found, and an editor that
// needs a terminal gets a terminal window of its own.
TEST_F(OutsideSetupTest, OutsideProgramsReadNothingOfThisProgramsInputAndTheOpenerHasASessionOfItsOwn)
{
    FakeDesktopOpener opener;
    opener.readInput();
    // The same stand-in under another name is started detached, as an editor is.
    const QString editor = QFileInfo(opener.path()).absolutePath() + QStringLiteral("/page-editor");
    ASSERT_TRUE(QFile::copy(opener.path(), editor));
    const QString report = writeFile(home.path() + QStringLiteral("/Reports/StartErrors.txt"), "Folder x\r\n");
    const QString typed = writeFile(home.path() + QStringLiteral("/typed.txt"), "first line\nsecond line\n");
    QByteArray leftToThisProgram;
    {
        ScopedInput input(typed);
        ASSERT_TRUE(input.ok());
        EXPECT_TRUE(startOutsideProgram(opener.path(), report));
        EXPECT_TRUE(openHelpFile());
        ASSERT_TRUE(QTest::qWaitFor([] { return watchedProgramsRunning() == 0; }, 30000));
        EXPECT_TRUE(startOutsideProgram(editor, report)); // the third run
        ASSERT_TRUE(QTest::qWaitFor([&opener] { return opener.inputs().size() == 3; }, 30000));
        char buffer[256];
        for (ssize_t n; (n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;)
            leftToThisProgram.append(buffer, n);
    }
    EXPECT_EQ(opener.inputs(), QStringList(3, QString())) << "a line of this program's input was read";
    EXPECT_EQ(leftToThisProgram, QByteArray("first line\nsecond line\n"));

    const QList<FakeDesktopOpener::Run> runs = opener.runs();
    ASSERT_EQ(runs.size(), 3);
    for (const FakeDesktopOpener::Run& run : runs) {
        EXPECT_EQ(run.session, run.pid) << "not the leader of a session of its own";
        EXPECT_NE(run.session, qint64(::getsid(0)));
        EXPECT_NE(run.group, qint64(::getpgrp()));
    }
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

// This program's input, output and error output for a while: a terminal of its own.
class ScopedTerminal {
public:
    ScopedTerminal()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const int terminal = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0)
            return;
        ::fflush(stdout);
        ::fflush(stderr);
        for (int channel : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            m_saved[channel] = ::fcntl(channel, F_DUPFD_CLOEXEC, 3);
            ::dup2(terminal, channel);
        }
        ::close(terminal);
        m_ok = true;
    }
    ~ScopedTerminal()
    {
        for (int channel : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            if (m_saved[channel] >= 0) {
                ::dup2(m_saved[channel], channel);
                ::close(m_saved[channel]);
            }
        }
        if (m_master >= 0)
            ::close(m_master);
    }
    bool ok() const { return m_ok; }
    // What reached the terminal so far.
    QByteArray shown() const
    {
        QByteArray bytes;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        char buffer[256];
        for (ssize_t n; (n = ::read(m_master, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, n);
        return bytes;
    }

private:
    int m_master = -1;
    int m_saved[3] = {-1, -1, -1};
    bool m_ok = false;
};

// Started from a terminal, an outside program gets none of it: its input is the null
// device, its output and error output a pipe this program reads, and it can open no
// /dev/tty (no controlling terminal), so a text browser the opener falls back to can
// neither read the keys typed there nor draw on it; what it writes never shows there.
TEST_F(OutsideSetupTest, OutsideProgramsGetNoTerminal)
{
    QTemporaryDir notes;
    const QString script = notes.filePath(QStringLiteral("xdg-open"));
    writeFile(script, "#!/bin/sh\n"
                      "here=${0%/*}\n"
                      "echo $(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2) >>\"$here/channels\"\n"
                      "if (: </dev/tty) 2>/dev/null; then echo yes; else echo no; fi >>\"$here/tty\"\n"
                      "echo 'output of the outside program'\n"
                      "echo 'error output of the outside program' >&2\n"
                      "exit 0\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ScopedEnvironment path("PATH", notes.path() + QDir::listSeparator() + qEnvironmentVariable("PATH"));
    const QString report = writeFile(home.path() + QStringLiteral("/Reports/StartErrors.txt"), "Folder x\r\n");
    QByteArray shown;
    {
        ScopedTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        EXPECT_TRUE(openHelpFile());                       // the desktop's opener
        EXPECT_TRUE(startOutsideProgram(script, report));  // an editor
        ASSERT_TRUE(QTest::qWaitFor([] { return watchedProgramsRunning() == 0; }, 30000));
        shown = terminal.shown();
    }
    EXPECT_EQ(shown, QByteArray()) << "written on the terminal";
    QFile channels(notes.filePath(QStringLiteral("channels")));
    ASSERT_TRUE(channels.open(QIODevice::ReadOnly));
    // Each run's line: its input, output and error output.
    const QStringList runs = QString::fromUtf8(channels.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(runs.size(), 2);
    for (const QString& run : runs) {
        const QStringList seen = run.split(u' ');
        ASSERT_EQ(seen.size(), 3) << qPrintable(run);
        EXPECT_EQ(seen[0], QStringLiteral("/dev/null"));
        EXPECT_TRUE(seen[1].startsWith(QStringLiteral("pipe:"))) << qPrintable(run);
        EXPECT_EQ(seen[2], seen[1]);
    }
    QFile tty(notes.filePath(QStringLiteral("tty")));
    ASSERT_TRUE(tty.open(QIODevice::ReadOnly));
    EXPECT_EQ(tty.readAll(), QByteArray("no\nno\n")) << "/dev/tty could be opened";
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

} // namespace
#endif
