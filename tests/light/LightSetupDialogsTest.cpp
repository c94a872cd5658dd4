/*
 * Exercises the light edition's set-up dialogs for the installation folder, editor, 3D viewer and
 * screenshot folder on the fixture's temporary registry. It checks what each dialog stores, what
 * it keeps only in AppState for the run, and which message it shows on refusal. SetUp stores
 * "3000" as the language and starts in it as the program does, so titles and messages come from
 * the German block. Scripted questions record each message instead of showing it.
 */
#include "LightFixture.h"
#include "ModalCatcher.h"

#include "common/AppState.h"
#include "common/Questions.h"
#include "shell/DefeditorWindow.h"
#include "shell/OutsideSetupUi.h"
#include "shell/OutsideSetupRules.h"
#include "shell/PathPickerWidget.h"
#include "shell/frm3DViewer.h"
#include "shell/frmEditor.h"
#include "shell/frmPath.h"
#include "shell/frmScrshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Creates missing parent folders and a one-byte file, and returns the path so it can be used
// inside initialisers.
QString makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
    return path;
}

// The light edition's set-up dialogs, in German, on a temporary registry store.
class LightSetupDialogsTest : public LightFixture {
protected:
    void SetUp() override
    {
        LightFixture::SetUp();
        ASSERT_TRUE(m_files.isValid());
        m_root = m_files.path();
        // The value must be stored before startInStoredLanguage, which reads it from the store.
        m_registry.setValue(SettingKey::language, QStringLiteral("3000"));
        startInStoredLanguage();
        m_state.lightEdition = true;
    }

    // nullopt means the key was never written; a key written empty comes back as an empty string,
    // as the screenshot tests rely on.
    std::optional<QString> stored(const char* section, const char* name) const
    {
        return RegistrySettings::stored(QString::fromLatin1(section), QString::fromLatin1(name));
    }

    QTemporaryDir m_files;
    QString m_root;
    AppState m_state;
    ScopedScriptedQuestions m_questions;
};

// Whatever is typed goes into AppState unchanged, but only a valid folder is written to the store,
// together with three paths built on it. Each invalid case shows one critical message and leaves
// the dialog not accepted.
TEST_F(LightSetupDialogsTest, MstsFolderIsStoredAsTypedAndAMissingOneIsKeptOnlyInMemory)
{
    QDir().mkpath(m_root + QStringLiteral("/msts"));
    const QString doubled = m_root + QStringLiteral("//msts");
    struct Case {
        QString typed;
        bool valid;
    } cases[] = {
        {doubled, true},                               // doubled separators are not repaired
        {m_root + QStringLiteral("/gone"), false},
        {makeFile(m_root + QStringLiteral("/a-file")), false},
        {QString(), false},                            // an empty box is no folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Cleared per case so the question count belongs to this case alone.
        m_questions.script.asked.clear();
        frmPath dialog(m_state, false);
        dialog.Text1->setText(c.typed);
        dialog.clickSet();
        EXPECT_EQ(dialog.Text1->text(), c.typed);
        EXPECT_EQ(m_state.paths.mstsPath, c.typed);
        if (c.valid) {
            EXPECT_TRUE(m_questions.script.asked.isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(stored("Paths", "Program Path"), c.typed);
            // The sub-paths are appended to the typed text as it is, so the doubled separator
            // carries into each of them.
            EXPECT_EQ(stored("Paths", "Consists Path"), c.typed + QStringLiteral("/TRAINS/CONSISTS"));
            EXPECT_EQ(stored("Paths", "Trainset Path"), c.typed + QStringLiteral("/TRAINS/TRAINSET"));
            EXPECT_EQ(stored("Paths", "Sound Path"), c.typed + QStringLiteral("/SOUND"));
        } else {
            ASSERT_EQ(m_questions.script.asked.size(), 1);
            EXPECT_EQ(m_questions.script.asked[0].text, QStringLiteral("Ungültiger Ordner!"));
            EXPECT_EQ(m_questions.script.asked[0].icon, MessageIcon::Critical);
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        }
    }
    // Only the valid folder reached the store.
    EXPECT_EQ(stored("Paths", "Program Path"), doubled);
}

// Makes PATH hold only a folder with an executable file named xdg-open, so ticking Check1 stores
// that file's path both in the store and in AppState.
TEST_F(LightSetupDialogsTest, WordpadStoresTheStandInAsItIsInTheStore)
{
    const QString opener = makeFile(m_root + QStringLiteral("/bin/xdg-open"));
    QFile::setPermissions(opener, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFileInfo(opener).absolutePath().toLocal8Bit());
    Defeditor dialog(m_state);
    dialog.Check1->click();
    // PATH is put back right after the click, before any check runs.
    qputenv("PATH", oldPath);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored("Paths", "Editor Path"), opener);
    EXPECT_EQ(m_state.paths.editorPath, opener);
}

TEST_F(LightSetupDialogsTest, PickersStartFromTheStoredPathAsItIs)
{
    const QString editorFolder = m_root + QStringLiteral("/Tools/Editors");
    const QString shots = m_root + QStringLiteral("/Pictures/Shots");
    QDir().mkpath(editorFolder);
    QDir().mkpath(shots);
    const QString editor = makeFile(editorFolder + QStringLiteral("/ed"));

    // An empty expected folder means the test takes whatever folder the picker already shows.
    struct Case {
        QString stored;
        QString folder; // where the folder list stands; empty: where it was
        QString box;
    } cases[] = {
        {editor, editorFolder, editor},
        // A program in a root folder: the root's separator and one more.
        {QStringLiteral("/ed"), QStringLiteral("/"), QStringLiteral("//ed")},
        // Nothing stored: the lists stay, the box shows their folder and a separator.
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        if (!c.stored.isEmpty())
            m_registry.setValue(SettingKey::editorPath, c.stored);
        else
            RegistrySettings::write(RegistrySettings::kPaths, QStringLiteral("Editor Path"), QString());
        frmEditor dialog(m_state);
        const QString folder = c.folder.isEmpty() ? dialog.picker->folder() : c.folder;
        EXPECT_EQ(dialog.picker->folder(), folder);
        // With an empty stored path the box shows the list's folder followed by '/'.
        EXPECT_EQ(dialog.picker->text(), c.box.isEmpty() ? folder + u'/' : c.box);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Editor-Pfad"));
    }

    // The screenshot folder is a folder: the list shows its parent, the box the folder.
    m_registry.setValue(SettingKey::screenshotsPath, shots);
    frmScrshots dialog(m_state);
    // For a folder the list stands at its parent, "/Pictures", and the box shows the folder
    // itself.
    EXPECT_EQ(dialog.picker->folder(), m_root + QStringLiteral("/Pictures"));
    EXPECT_EQ(dialog.picker->text(), shots);

    // No "Pics" folder stands in when nothing is stored.
    RegistrySettings::write(RegistrySettings::kPaths, QStringLiteral("scrShotsPath"), QString());
    frmScrshots empty(m_state);
    // With an empty stored value, AppState's screenshot path stays empty too.
    EXPECT_EQ(m_state.paths.screenshotsPath, QString());
    EXPECT_EQ(empty.picker->text(), empty.picker->folder() + u'/');
}

// Set checks only that the file exists: a document is accepted, and a path with a doubled
// separator is stored as typed. A missing file is refused with two table texts joined by a
// newline, and the earlier stored value stays.
TEST_F(LightSetupDialogsTest, EditorAndViewerSetTestOnlyThatTheFileExists)
{
    const QString document = makeFile(m_root + QStringLiteral("/Tools/readme.txt")); // not a program
    const QString typed = m_root + QStringLiteral("/Tools//readme.txt");

    frmEditor editor(m_state);
    editor.picker->setText(typed);
    editor.Command1->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(stored("Paths", "Editor Path"), typed);

    frm3DViewer viewer(m_state);
    viewer.picker->setText(document);
    viewer.Command1->click();
    EXPECT_EQ(viewer.result(), QDialog::Accepted);
    EXPECT_EQ(stored("Paths", "3Dpath"), document);
    EXPECT_TRUE(m_questions.script.asked.isEmpty());

    const QString missing = m_root + QStringLiteral("/Tools/none");
    frm3DViewer refused(m_state);
    refused.picker->setText(missing);
    refused.Command1->click();
    EXPECT_NE(refused.result(), QDialog::Accepted);
    ASSERT_EQ(m_questions.script.asked.size(), 1);
    EXPECT_EQ(m_questions.script.asked[0].text,
              light::text(672) + u'\n' + light::text(673));
    EXPECT_EQ(stored("Paths", "3Dpath"), document);
}

// ModalCatcher fills and accepts the viewer dialog when it opens modally. After queued events run,
// no screenshot dialog may be visible, and the screenshot key must still be unwritten.
TEST_F(LightSetupDialogsTest, ViewerSetOpensNoScreenshotDialogAfterwards)
{
    const QString program = makeFile(m_root + QStringLiteral("/Viewer/sfv"));
    ModalCatcher catcher;
    catcher.act = [&program](QWidget* modal) {
        auto* viewer = qobject_cast<frm3DViewer*>(modal);
        ASSERT_NE(viewer, nullptr);
        viewer->picker->setText(program);
        viewer->Command1->click();
    };
    // The catcher is armed before the modal dialog opens, so it can act on it.
    catcher.arm();
    EXPECT_TRUE(OutsideSetup::showFrm3DViewer(m_state, nullptr));
    // Processing events lets any dialog queued by the viewer's Set appear before the check.
    QApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmScrshots*>(window) && window->isVisible());
    EXPECT_EQ(stored("Paths", "scrShotsPath"), std::nullopt);
}

// A refused folder stays in AppState for the run but leaves the stored value as it was. Cancel
// stores nothing and leaves AppState empty. An accepted folder is stored.
TEST_F(LightSetupDialogsTest, ScreenshotFolderSetKeepsARefusedTextForTheRunAndCancelStoresNothing)
{
    const QString shots = m_root + QStringLiteral("/Shots");
    QDir().mkpath(shots);
    m_registry.setValue(SettingKey::screenshotsPath, shots);
    m_registry.setValue(SettingKey::viewerPath, makeFile(m_root + QStringLiteral("/Viewer/sfv")));

    frmScrshots refused(m_state);
    const QString missing = m_root + QStringLiteral("/Gone");
    refused.picker->setText(missing);
    refused.Command1->click();
    ASSERT_EQ(m_questions.script.asked.size(), 1);
    EXPECT_EQ(m_questions.script.asked[0].text, light::text(701) + u'\n' + light::text(733));
    EXPECT_NE(refused.result(), QDialog::Accepted);
    EXPECT_EQ(m_state.paths.screenshotsPath, missing);
    EXPECT_EQ(stored("Paths", "scrShotsPath"), shots);

    // Cancel: not even the viewer's folder is stored, and the variable stays.
    RegistrySettings::write(RegistrySettings::kPaths, QStringLiteral("scrShotsPath"), QString());
    frmScrshots cancelled(m_state);
    cancelled.Command2->click();
    EXPECT_EQ(stored("Paths", "scrShotsPath"), QString());
    EXPECT_EQ(m_state.paths.screenshotsPath, QString());

    // The accepting dialog gets the existing folder, which it stores after the empty value left by
    // cancel.
    frmScrshots accepted(m_state);
    accepted.picker->setText(shots);
    accepted.Command1->click();
    EXPECT_EQ(accepted.result(), QDialog::Accepted);
    EXPECT_EQ(stored("Paths", "scrShotsPath"), shots);
}

} // namespace
