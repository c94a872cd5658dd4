/*
 * Runs the whole main window on two generated MSTS installations and checks what happens around
 * the save-changes question. It covers the case where the user wants the consist saved but the
 * save fails, switching to another MSTS folder, deleting a unit, and long header texts. SetUp
 * generates both installations with identical options, so their consist files share names, and it
 * installs real on-screen questions. start() points the settings at installation A and opens the
 * window. Each case then runs a command inside a ModalAnswers scope, which answers every modal and
 * records its text in seen, so the order and count of the questions can be asserted.
 */
#include "ShellFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SaveQuestionGestures.h"
#include "tests/support/LongHeaderTexts.h"
#include "tests/common/TestFiles.h"
#include "tests/support/ScopedEnvironment.h"

#include "catalogue/UnitListItemUi.h"
#include "common/AppState.h"
#include "common/ElidedLabel.h"
#include "common/QtQuestions.h"
#include "consist/ConsistModel.h"
#include "consist/StripWidget.h"
#include "shell/MainWiringUi.h"
#include "shell/frmMain.h"
#include "shell/frmPath.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <optional>

namespace {

using namespace SaveQuestionGestures;


// The full program on a generated installation, every message box a real one that the
// test answers with keys; a second installation holds consists of the same names.
class SaveQuestionTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(m_mstsA.isValid());
        ASSERT_TRUE(m_mstsB.isValid());
        // Both installations use the same counts and seed 11, which gives them consist files of
        // the same names; the check after the loop relies on this.
        for (auto [dir, result] : {std::pair{&m_mstsA, &a}, std::pair{&m_mstsB, &b}}) {
            GeneratorOptions options;
            options.outDir = dir->path();
            options.engines = 4;
            options.wagons = 6;
            options.consists = 2;
            options.seed = 11;
            *result = MstsGenerator().generate(options);
            ASSERT_TRUE(result->ok) << qPrintable(result->error);
        }
        ASSERT_EQ(QFileInfo(a.consists[0].filePath).fileName(), QFileInfo(b.consists[0].filePath).fileName());
        // Message boxes go through m_onScreen, so the modals are real widgets that the test
        // answers with keys.
        setQuestions(&m_onScreen);
    }

    void TearDown() override
    {
        // The window is destroyed before the question object is unset and before the fixture's own
        // teardown.
        window.reset();
        setQuestions(nullptr);
        ShellFixture::TearDown();
    }

    void start()
    {
        // The consists and trainset paths are set explicitly to A's generated folders, so lists
        // and saves use installation A.
        SettingsRecord s = goodSettings(a.mstsPath);
        s.setText(Setting::consistsPath, a.consistsPath);
        s.setText(Setting::trainsetPath, a.trainsetPath);
        writeSettings(s);
        window = std::make_unique<frmMain>(state);
        // Subsystems are connected before load, so loading runs with the full wiring.
        connectSubsystems(*window, state);
        ASSERT_TRUE(window->load({}));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Later cases click list rows, so the wagon list must not be empty.
        ASSERT_GT(window->wagList->count(), 0);
    }

    ConsistModel* model() const { return window->findChild<ConsistModel*>(); }
    // The strip is found by its object name "stripArea".
    StripWidget* strip() const { return window->findChild<StripWidget*>(QStringLiteral("stripArea")); }

    QString addWagon() { return SaveQuestionGestures::addWagon(*window); }

    // A changed consist with one wagon and the name typed into the file-name box.
    QString editConsist(const QString& name)
    {
        const QString wagon = SaveQuestionGestures::editConsist(*window, name);
        EXPECT_EQ(window->Text2[0]->text(), name);
        EXPECT_TRUE(model()->consistChanged());
        return wagon;
    }

    void clickMenuItem(const char* menuName, const char* itemName)
    {
        QMenu* menu = window->findChild<QMenu*>(QString::fromLatin1(menuName));
        ASSERT_TRUE(menu);
        QMenuBar* bar = window->menuBar();
        // The menu is opened by clicking its title in the menu bar, as a user would. The test
        // waits for the popup to be exposed before clicking the item, since the item's geometry is
        // only meaningful then.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QAction* item = window->menuItem(QString::fromLatin1(itemName));
        ASSERT_TRUE(item);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    void clickToolButton(const char* key)
    {
        // The click goes to the toolbar's widget for the action, not to the action itself.
        QWidget* button = window->Toolbar1->widgetForAction(window->toolButton(QString::fromLatin1(key)));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The folder dialog: the folder typed over the box's text and Set clicked, or Cancel.
    static std::function<void(QWidget*)> folderDialog(const std::optional<QString>& folder)
    {
        return [folder](QWidget* modal) {
            auto* dialog = qobject_cast<frmPath*>(modal);
            ASSERT_TRUE(dialog);
            if (!folder) {
                // With no folder given, Command2 (Cancel) is clicked.
                QTest::mouseClick(dialog->Command2, Qt::LeftButton);
                return;
            }
            QTest::mouseClick(dialog->Text1, Qt::LeftButton);
            // Ctrl+A selects the prefilled text, so the typed folder replaces it; native
            // separators make it look as a user on the platform would type it.
            QTest::keyClick(dialog->Text1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog->Text1, QDir::toNativeSeparators(*folder));
            QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        };
    }

    void expectKept(const QString& wagon, const QString& name)
    {
        // Slot 0 still holds the added wagon, and the strip still labels it with a non-empty
        // display name.
        EXPECT_EQ(model()->slot(0).fileName, wagon);
        EXPECT_EQ(strip()->Label1[0]->text(), model()->slot(0).displayName);
        EXPECT_FALSE(strip()->Label1[0]->text().isEmpty());
        EXPECT_EQ(window->Text2[0]->text(), name);
        EXPECT_TRUE(model()->consistChanged());
    }

    // Back to an empty, unchanged consist for the next case.
    void emptyConsist()
    {
        // The changed flag is cleared before clearAll, so the next case starts with no pending
        // changes.
        model()->setConsistChanged(false);
        model()->clearAll();
    }

    QString consistFileOf(const GeneratorResult& installation, const QString& name) const
    {
        // Builds the path "<consists folder>/<name>.con" in the given installation.
        return QDir(installation.consistsPath).filePath(name + QStringLiteral(".con"));
    }

    GeneratorResult a;
    GeneratorResult b;
    AppState state;
    std::unique_ptr<frmMain> window;

private:
    QtQuestions m_onScreen;
    QTemporaryDir m_mstsA;
    QTemporaryDir m_mstsB;
};

} // namespace

// Every command that empties or replaces the consist on view keeps it when the user
// wanted it saved and the save did not happen.
TEST_F(SaveQuestionTest, AWantedSaveThatFailsKeepsTheConsistWhateverEmptiesIt)
{
    start();
    struct Command {
        const char* name;
        std::function<void()> press;
    };
    // Six commands are each tried against three failures, giving 18 cases in all.
    const Command commands[] = {
        {"engine list R", [&] { QTest::mouseClick(window->Command1, Qt::LeftButton); }},
        {"wagon list R", [&] { QTest::mouseClick(window->Command2, Qt::LeftButton); }},
        {"toolbar new", [&] { clickToolButton("new"); }},
        {"Consists > New", [&] { clickMenuItem("mnuConsists", "mnuNew"); }},
        {"toolbar exit", [&] { clickToolButton("exit"); }},
        {"Consists > Exit", [&] { clickMenuItem("mnuConsists", "mnuExit"); }},
    };
    enum class Failure { FolderInPlace, ReadOnlyFolder, NoToOverwrite };
    const std::pair<Failure, const char*> failures[] = {{Failure::FolderInPlace, "a folder in the file's place"},
                                                        {Failure::ReadOnlyFolder, "read-only consists folder"},
                                                        {Failure::NoToOverwrite, "No to overwriting"}};
    // Using an existing consist's base name makes the save meet the overwrite question.
    const QString existing = QFileInfo(a.consists[0].filePath).completeBaseName();
    const QByteArray existingBytes = readBytes(a.consists[0].filePath);
    for (const Command& command : commands) {
        for (const auto& [failure, failureName] : failures) {
            SCOPED_TRACE(std::string(command.name) + ", " + failureName);
            const QString name = failure == Failure::NoToOverwrite ? existing : QStringLiteral("Blocked");
            const QString wagon = editConsist(name);
            if (failure == Failure::FolderInPlace) {
                // A directory named Blocked.con takes the file's place, so writing the consist
                // fails.
                ASSERT_TRUE(QDir(a.consistsPath).mkdir(QStringLiteral("Blocked.con")));
            }
            // The list counts are taken so the check after the command can show the lists were not
            // refreshed.
            const int engines = window->locList->count();
            const int wagons = window->wagList->count();

            QStringList seen;
            auto press = [&] {
                ModalAnswers answers;
                // Yes to the save question and No to the question that follows; for NoToOverwrite
                // that second question is the overwrite prompt.
                answers.keyFor = keys(Qt::Key_Y, Qt::Key_N);
                command.press();
                seen = answers.seen;
            };
            if (failure == Failure::ReadOnlyFolder) {
                // When withoutWriteAccess returns false, the whole test returns here and the
                // remaining cases are not run.
                if (!withoutWriteAccess(a.consistsPath, press))
                    return;
            } else {
                press();
            }

            ASSERT_FALSE(seen.isEmpty());
            EXPECT_EQ(seen[0], kSaveChanges);
            // The save question appears exactly once, even for commands that could ask again, such
            // as exit.
            EXPECT_EQ(seen.count(kSaveChanges), 1);
            expectKept(wagon, name);
            EXPECT_TRUE(window->isVisible());
            // The exit commands must leave the program running because the wanted save did not
            // happen.
            EXPECT_FALSE(window->programEnded());
            EXPECT_EQ(window->locList->count(), engines);
            EXPECT_EQ(window->wagList->count(), wagons);
            // The existing consist file keeps its bytes, so a refused overwrite wrote nothing.
            EXPECT_EQ(readBytes(a.consists[0].filePath), existingBytes);
            EXPECT_FALSE(QFileInfo(consistFileOf(a, QStringLiteral("Blocked"))).isFile());

            // The blocking directory is removed; rmdir simply fails for the cases that never
            // created it.
            QDir(a.consistsPath).rmdir(QStringLiteral("Blocked.con"));
            emptyConsist();
        }
    }
}

// The edited consist belongs to the installation it came from: it is saved there
// before another MSTS folder takes its place, and nothing is lost when the folder
// dialog is cancelled or the save fails.
TEST_F(SaveQuestionTest, MstsPathSavesTheConsistIntoItsOwnInstallationFirst)
{
    start();
    const QString conName = QFileInfo(a.consists[0].filePath).completeBaseName();
    const QByteArray bBefore = readBytes(b.consists[0].filePath);
    const QByteArray aBefore = readBytes(a.consists[0].filePath);

    // A consist of installation A, loaded and changed; Yes, Yes to overwriting, then B.
    model()->setConsistFilePath(a.consists[0].filePath);
    // After loading the file, the consist is unchanged; adding a wagon then marks it changed.
    model()->loadConsistFile();
    ASSERT_EQ(window->Text2[0]->text(), conName);
    ASSERT_FALSE(model()->consistChanged());
    const QString wagon = addWagon();
    ASSERT_TRUE(model()->consistChanged());
    {
        ModalAnswers answers;
        answers.keyFor = keys(Qt::Key_Y, Qt::Key_Y);
        answers.act = folderDialog(b.mstsPath);
        clickMenuItem("mnuOptions", "mnuMSTSpath");
        // Both questions come before the folder dialog, so the consist is saved while A is still
        // the current installation.
        EXPECT_EQ(answers.seen, (QStringList{kSaveChanges, kOverwrite, QStringLiteral("frmPath")}));
    }
    EXPECT_EQ(QDir(state.paths.mstsPath), QDir(b.mstsPath));
    // B's consist with the same file name is left untouched.
    EXPECT_EQ(readBytes(b.consists[0].filePath), bBefore);
    const QByteArray aAfter = readBytes(a.consists[0].filePath);
    EXPECT_NE(aAfter, aBefore);
    // A's file is read from its third byte on as UTF-16 code units, and it must contain the
    // wagon's file name without its last four characters.
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(aAfter.constData() + 2), (aAfter.size() - 2) / 2)
                    .contains(wagon.chopped(4)));
    // After the switch, the strip is empty and the consist counts as unchanged.
    EXPECT_TRUE(strip()->Label1[0]->text().isEmpty());
    EXPECT_FALSE(model()->consistChanged());
}

// The status line names the unit clicked last; after another MSTS folder its lists
// hold other units, and no unit of the old installation stays named there.
TEST_F(SaveQuestionTest, MstsPathLeavesNoUnitOfTheOldInstallationInTheStatusLine)
{
    start();
    QListWidget* list = window->locList;
    ASSERT_GT(list->count(), 0);
    QListWidgetItem* line = list->item(0);
    list->scrollToItem(line);
    // Clicking the first engine row puts that unit's name in the status line, which is recognised
    // by the " -- " separator.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(line).center());
    auto* status = qobject_cast<ElidedLabel*>(window->statusPanel1);
    ASSERT_TRUE(status);
    const QString named = status->shownText();
    ASSERT_TRUE(named.contains(QStringLiteral(" -- "))) << qPrintable(named);

    {
        ModalAnswers answers;
        // No keys are set: the consist is unchanged, so the only modal expected is the folder
        // dialog.
        answers.act = folderDialog(b.mstsPath);
        clickMenuItem("mnuOptions", "mnuMSTSpath");
        EXPECT_EQ(answers.seen, QStringList{QStringLiteral("frmPath")});
    }
    ASSERT_EQ(QDir(state.paths.mstsPath), QDir(b.mstsPath));
    // After the switch, both the status text and the list's current item are cleared.
    EXPECT_EQ(status->shownText(), QString());
    EXPECT_EQ(list->currentItem(), nullptr);

    // The next click names a unit of the new installation.
    line = list->item(0);
    // The list now shows B's units, so clicking its first row names one of them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(line).center());
    EXPECT_TRUE(status->shownText().contains(QStringLiteral(" -- ")));
}

TEST_F(SaveQuestionTest, MstsPathKeepsTheConsistAndTheFolderWhenNothingIsSaved)
{
    start();
    enum class Case { FolderInPlace, ReadOnlyFolder, NoThenCancel, NoThenAnotherFolder };
    const std::pair<Case, const char*> cases[] = {{Case::FolderInPlace, "Yes, a folder in the file's place"},
                                                  {Case::ReadOnlyFolder, "Yes, read-only consists folder"},
                                                  {Case::NoThenCancel, "No, then Cancel"},
                                                  {Case::NoThenAnotherFolder, "No, then another folder"}};
    for (const auto& [which, caseName] : cases) {
        SCOPED_TRACE(caseName);
        const QString name = QStringLiteral("Blocked");
        const QString wagon = editConsist(name);
        if (which == Case::FolderInPlace) {
            ASSERT_TRUE(QDir(a.consistsPath).mkdir(QStringLiteral("Blocked.con")));
        }
        // Only the first two cases answer Yes to saving; their saves fail by a directory in the
        // file's place or by a read-only folder.
        const bool yes = which == Case::FolderInPlace || which == Case::ReadOnlyFolder;

        QStringList seen;
        auto press = [&] {
            ModalAnswers answers;
            answers.keyFor = keys(yes ? Qt::Key_Y : Qt::Key_N);
            // Only NoThenCancel cancels the folder dialog; the other cases type B's folder.
            answers.act = folderDialog(which == Case::NoThenCancel ? std::nullopt : std::optional(b.mstsPath));
            clickMenuItem("mnuOptions", "mnuMSTSpath");
            seen = answers.seen;
        };
        if (which == Case::ReadOnlyFolder) {
            if (!withoutWriteAccess(a.consistsPath, press))
                return;
        } else {
            press();
        }

        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen[0], kSaveChanges);
        EXPECT_EQ(seen.count(kSaveChanges), 1);
        // In every case, neither installation ends up with a Blocked consist file.
        EXPECT_FALSE(QFileInfo(consistFileOf(a, name)).isFile());
        EXPECT_FALSE(QFileInfo(consistFileOf(b, name)).isFile());
        if (which == Case::NoThenAnotherFolder) {
            EXPECT_EQ(seen, (QStringList{kSaveChanges, QStringLiteral("frmPath")}));
            EXPECT_EQ(QDir(state.paths.mstsPath), QDir(b.mstsPath));
            EXPECT_TRUE(strip()->Label1[0]->text().isEmpty());
            EXPECT_FALSE(model()->consistChanged());
            // NoThenAnotherFolder is the last case, so the break skips only its cleanup.
            break; // the program now works on installation B
        }
        // The save was wanted and failed: the dialog never opens; or it was cancelled.
        EXPECT_EQ(seen.contains(QStringLiteral("frmPath")), which == Case::NoThenCancel);
        EXPECT_EQ(QDir(state.paths.mstsPath), QDir(a.mstsPath));
        expectKept(wagon, name);

        QDir(a.consistsPath).rmdir(QStringLiteral("Blocked.con"));
        emptyConsist();
    }
}

// Del sends a unit's folder to the trash and then presses its list's refresh button.
// When the user wants the consist saved and it cannot be, the list is not refreshed and
// the consist stays, but the deleted unit is not offered any longer.
TEST_F(SaveQuestionTest, DelWithAFailedSaveStillTakesTheDeletedUnitOffItsList)
{
    QTemporaryDir trash;
    ASSERT_TRUE(trash.isValid());
    // XDG_DATA_HOME points at a temporary directory, so the trash, kept under that directory on
    // freedesktop systems, does not reach the user's own.
    const ScopedEnvironment trashHere("XDG_DATA_HOME", trash.path());
    start();
    const QString wagon = editConsist(QStringLiteral("Blocked"));
    ASSERT_TRUE(QDir(a.consistsPath).mkdir(QStringLiteral("Blocked.con")));

    QListWidget* list = window->wagList;
    // The last row is deleted; the next check ensures it is not the wagon in the consist.
    const int row = list->count() - 1;
    const UnitRecord deleted = state.wagonTable.at(window->unitIndexOf(list->item(row)));
    ASSERT_NE(deleted.fileName, wagon);
    int linesOfItsFolder = 0;
    // Deleting a folder removes every unit in it, so the rows that share the deleted unit's folder
    // are counted.
    for (int i = 0; i < list->count(); ++i)
        linesOfItsFolder += state.wagonTable.at(window->unitIndexOf(list->item(i))).folderName == deleted.folderName;
    const int rows = list->count();

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    ASSERT_EQ(list->currentRow(), row);
    QStringList seen;
    {
        ModalAnswers answers;
        // Yes to deleting and to saving, No to looking for the consists that use it, and
        // the save's error message closed.
        answers.keyFor = [](const QString& text) {
            if (text == kSaveChanges || text.startsWith(QStringLiteral("Do you really want to delete")))
                return int(Qt::Key_Y);
            if (text.startsWith(QStringLiteral("Do you want to check all consists")))
                return int(Qt::Key_N);
            // Any other message, including the save's error, is closed with Return.
            return int(Qt::Key_Return);
        };
        QTest::keyClick(list, Qt::Key_Delete);
        seen = answers.seen;
    }
    EXPECT_EQ(seen.count(kSaveChanges), 1);
    EXPECT_FALSE(QFileInfo::exists(deleted.folderPath));
    expectKept(wagon, QStringLiteral("Blocked"));
    // The list loses exactly the rows of the deleted folder even though its refresh did not run.
    EXPECT_EQ(list->count(), rows - linesOfItsFolder);
    for (int i = 0; i < list->count(); ++i)
        EXPECT_NE(state.wagonTable.at(window->unitIndexOf(list->item(i))).folderName, deleted.folderName) << i;
    // Label4 shows the list's new row count.
    EXPECT_EQ(window->Label4->text(), QString::number(list->count()));
    QDir(a.consistsPath).rmdir(QStringLiteral("Blocked.con"));
}

// Real consists have file names and Names longer than a user may type: loaded, they are
// shown whole, and an edit in a box keeps the rest when the consist is saved.
TEST_F(SaveQuestionTest, LongLoadedHeaderTextsStayWholeWhenEditedAndSaved)
{
    start();
    LongHeaderTexts::editAndSaveLongTexts(*window, *model(), a.consists[0].filePath);
    // The test is skipped when retypeALetterOfTheRealName returns false, meaning the real consist
    // could not be loaded.
    if (!LongHeaderTexts::retypeALetterOfTheRealName(*model(), window->Text2[1], QFileInfo(a.consists[0].filePath).absolutePath()))
        GTEST_SKIP() << "no corpus: the real consist was not loaded";
}
