/*
 * Drives the light program's main window through real message boxes answered by key presses,
 * checking the question about saving changes that comes before actions that drop an edited
 * consist. SetUp generates a second installation whose single consist has the same file name as
 * the first one's. It then stores the installation, starts and shows the window, and sends
 * questions to on-screen boxes. TearDown routes questions back to the script before the base
 * tear-down. The tests cover the refresh buttons when a wanted save fails, a change of
 * installation path from the Options menu, and long header texts.
 */
#include "TorelinoFixture.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SaveQuestionGestures.h"
#include "tests/support/LongHeaderTexts.h"
#include "tests/common/TestFiles.h"

#include "common/QtQuestions.h"
#include "consist/ConsistModel.h"
#include "consist/StripWidget.h"

#include <QTest>
#include <optional>

namespace {

using namespace SaveQuestionGestures;


// The light program's save question, answered with keys on real message boxes; a
// second installation holds a consist of the same name as the first one's.
class LightSaveQuestionTest : public TorelinoTest {
protected:
    // The base SetUp runs first because it generates m_generated, which the file-name check below
    // compares against.
    void SetUp() override
    {
        TorelinoTest::SetUp();
        ASSERT_TRUE(m_other.isValid());
        GeneratorOptions options;
        options.outDir = m_other.path();
        // A fixed seed and counts keep the second installation the same each run; one consist
        // means consists[0] is its only consist.
        options.engines = 4;
        options.wagons = 6;
        options.consists = 1;
        options.seed = 7;
        other = MstsGenerator().generate(options);
        ASSERT_TRUE(other.ok) << qPrintable(other.error);
        // With equal file names, a save into the wrong installation would overwrite the other
        // consist, which the path test checks did not happen.
        ASSERT_EQ(QFileInfo(m_generated.consists[0].filePath).fileName(),
                  QFileInfo(other.consists[0].filePath).fileName());
        storeInstallation();
        ASSERT_TRUE(start());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // From here questions appear as real modal boxes, so every test must answer them through
        // ModalAnswers.
        setQuestions(&m_onScreen);
    }
    void TearDown() override
    {
        // Questions go back to the script before the base TearDown, so anything asked during
        // tear-down is not shown on screen.
        setQuestions(&m_questions.script);
        TorelinoTest::TearDown();
    }

    // The model is looked up among the window's children on each call rather than kept in a field.
    ConsistModel* model() const { return m_window->findChild<ConsistModel*>(); }
    StripWidget* strip() const { return m_window->findChild<StripWidget*>(QStringLiteral("stripArea")); }

    QString addWagon() { return SaveQuestionGestures::addWagon(*m_window); }

    QString editConsist(const QString& name)
    {
        const QString wagon = SaveQuestionGestures::editConsist(*m_window, name);
        // The edit must leave the consist marked changed, or no save question would be asked at
        // all.
        EXPECT_TRUE(model()->consistChanged());
        return wagon;
    }

    GeneratorResult other;

private:
    QtQuestions m_onScreen;
    QTemporaryDir m_other;
};

} // namespace

// For each refresh button and each of three failures, Yes is pressed to save the changes and the
// save then fails. Afterwards the consist must still be loaded and marked changed, the list length
// unchanged and the existing consist file untouched.
TEST_F(LightSaveQuestionTest, RefreshButtonsKeepTheConsistWhenAWantedSaveFails)
{
    const QString existing = QFileInfo(m_generated.consists[0].filePath).completeBaseName();
    const QByteArray existingBytes = readBytes(m_generated.consists[0].filePath);
    enum class Failure { FolderInPlace, ReadOnlyFolder, NoToOverwrite };
    const std::pair<Failure, const char*> failures[] = {{Failure::FolderInPlace, "a folder in the file's place"},
                                                        {Failure::ReadOnlyFolder, "read-only consists folder"},
                                                        {Failure::NoToOverwrite, "No to overwriting"}};
    for (QPushButton* button : {m_window->Command1, m_window->Command2}) {
        for (const auto& [failure, failureName] : failures) {
            SCOPED_TRACE(std::string(button == m_window->Command1 ? "engine R, " : "wagon R, ") + failureName);
            // "No to overwriting" saves under the existing consist's name so an overwrite question
            // comes up and N declines it; the other failures use the new name "Blocked".
            const QString name = failure == Failure::NoToOverwrite ? existing : QStringLiteral("Blocked");
            const QString wagon = editConsist(name);
            if (failure == Failure::FolderInPlace) {
                // A folder named like the consist file makes writing that file fail.
                ASSERT_TRUE(QDir(m_generated.consistsPath).mkdir(QStringLiteral("Blocked.con")));
            }
            const int listed = m_window->wagList->count();

            QStringList seen;
            auto press = [&] {
                ModalAnswers answers;
                answers.keyFor = keys(Qt::Key_Y, Qt::Key_N);
                QTest::mouseClick(button, Qt::LeftButton);
                // The seen titles are copied out before the ModalAnswers object is destroyed at
                // the end of the lambda.
                seen = answers.seen;
            };
            if (failure == Failure::ReadOnlyFolder) {
                // If withoutWriteAccess returns false, the whole test ends here, including the
                // remaining rounds.
                if (!withoutWriteAccess(m_generated.consistsPath, press))
                    return;
            } else {
                press();
            }

            ASSERT_FALSE(seen.isEmpty());
            EXPECT_EQ(seen[0], kSaveChanges);
            // The save question is asked exactly once: a failed save does not lead to the question
            // being asked again.
            EXPECT_EQ(seen.count(kSaveChanges), 1);
            EXPECT_EQ(model()->slot(0).fileName, wagon);
            EXPECT_FALSE(strip()->Label1[0]->text().isEmpty());
            EXPECT_EQ(m_window->Text2[0]->text(), name);
            EXPECT_TRUE(model()->consistChanged());
            EXPECT_EQ(m_window->wagList->count(), listed);
            EXPECT_EQ(readBytes(m_generated.consists[0].filePath), existingBytes);

            // Cleanup for each round: rmdir does nothing when no folder was made, and the changed
            // flag is reset before clearAll so the next round starts from an empty, unchanged
            // consist.
            QDir(m_generated.consistsPath).rmdir(QStringLiteral("Blocked.con"));
            model()->setConsistChanged(false);
            model()->clearAll();
        }
    }
}

// Loads the own installation's consist, adds a wagon, then picks the path item from the Options
// menu. Y answers the save question and Y the overwrite of the loaded file. The path dialog is
// then given the second installation's path. The own file must change while the other's stays
// byte-for-byte the same.
TEST_F(LightSaveQuestionTest, MstsPathSavesTheConsistIntoItsOwnInstallationFirst)
{
    const QByteArray otherBefore = readBytes(other.consists[0].filePath);
    const QByteArray ownBefore = readBytes(m_generated.consists[0].filePath);
    model()->setConsistFilePath(m_generated.consists[0].filePath);
    model()->loadConsistFile();
    ASSERT_FALSE(model()->consistChanged());
    addWagon();
    ASSERT_TRUE(model()->consistChanged());
    {
        ModalAnswers answers;
        answers.keyFor = keys(Qt::Key_Y, Qt::Key_Y);
        // Ctrl+A selects the dialog's current text so the typed path replaces it instead of being
        // appended.
        answers.act = [this](QWidget* modal) {
            auto* dialog = qobject_cast<frmPath*>(modal);
            ASSERT_TRUE(dialog);
            QTest::mouseClick(dialog->Text1, Qt::LeftButton);
            QTest::keyClick(dialog->Text1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog->Text1, QDir::toNativeSeparators(other.mstsPath));
            QTest::mouseClick(dialog->Command1, Qt::LeftButton);
        };
        QMenu* options = menu("mnuOptions");
        QMenuBar* bar = m_window->menuBar();
        // The menu is opened by clicking its title's centre on the menu bar, as a user would, and
        // the popup must be shown before its item can be clicked.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(options->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
        QTest::mouseClick(options, Qt::LeftButton, {},
                          options->actionGeometry(m_window->menuItem(QStringLiteral("mnuMSTSpath"))).center());
        // The order shows that the save, with its overwrite, happened before the path dialog
        // opened.
        EXPECT_EQ(answers.seen, (QStringList{kSaveChanges, kOverwrite, QStringLiteral("frmPath")}));
    }
    EXPECT_EQ(QDir(m_state.paths.mstsPath), QDir(other.mstsPath));
    EXPECT_EQ(readBytes(other.consists[0].filePath), otherBefore);
    EXPECT_NE(readBytes(m_generated.consists[0].filePath), ownBefore);
    EXPECT_TRUE(strip()->Label1[0]->text().isEmpty());
    EXPECT_FALSE(model()->consistChanged());
}

// Real consists have file names and Names longer than a user may type: loaded, they are
// shown whole, and an edit in a box keeps the rest when the consist is saved.
TEST_F(LightSaveQuestionTest, LongLoadedHeaderTextsStayWholeWhenEditedAndSaved)
{
    LongHeaderTexts::editAndSaveLongTexts(*m_window, *model(), m_generated.consists[0].filePath);
    // The second step needs the real consist loaded; without it the test is skipped rather than
    // failed.
    if (!LongHeaderTexts::retypeALetterOfTheRealName(*model(), m_window->Text2[1], QFileInfo(m_generated.consists[0].filePath).absolutePath()))
        GTEST_SKIP() << "no corpus: the real consist was not loaded";
}
