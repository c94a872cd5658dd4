#pragma once

#include "tests/common/TestFiles.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/SaveQuestionGestures.h"

#include "common/MstsText.h"
#include "consist/ConsistModel.h"
#include "shell/frmMain.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

// A consist whose file name and Name are longer than a user may type into the header
// boxes, as real consists have them, edited in the boxes by keys and saved; shared by
// the full and light editions' tests.
namespace LongHeaderTexts {

// 42 characters, from a real consist.
inline const QString kLongText = QStringLiteral("C-YCMC1 First section York Canyon - McCook");

// The text of a consist file with its Name line (if any) replaced by one holding name.
inline QString withName(const QString& consistText, const QString& name)
{
    QStringList lines = consistText.split(QStringLiteral("\r\n"));
    lines.removeIf([](const QString& line) { return line.startsWith(QLatin1String("\t\tName (")); });
    const qsizetype cfg = lines.indexOf(QRegularExpression(QStringLiteral("^\tTrainCfg .*")));
    lines.insert(cfg + 1, QStringLiteral("\t\tName ( \"") + name + QStringLiteral("\" )"));
    return lines.join(QStringLiteral("\r\n"));
}

// Writes the generated consist at `from` into the consists folder as `fileName`.con with
// the Name kLongText; the new file's path.
inline QString writeLongConsist(const QString& from, const QString& fileName)
{
    const QByteArray bytes = readBytes(from);
    const QString text = decodeUtf16Le(QByteArrayView(bytes).sliced(2));
    const QString path = QFileInfo(from).absolutePath() + u'/' + fileName + QStringLiteral(".con");
    EXPECT_TRUE(writeMstsUnicodeFile(path, withName(text, kLongText)).ok);
    return path;
}

inline QString nameLineOf(const QString& path)
{
    const QByteArray bytes = readBytes(path);
    if (bytes.size() < 2)
        return {};
    for (const QString& line : decodeUtf16Le(QByteArrayView(bytes).sliced(2)).split(QStringLiteral("\r\n")))
        if (line.startsWith(QLatin1String("\t\tName (")))
            return line;
    return {};
}

inline QString nameLine(const QString& name)
{
    return QStringLiteral("\t\tName ( \"") + name + QStringLiteral("\" )");
}

// Loads a consist whose file name and Name are both 42 characters; each edit of the
// table is typed into a box and the consist saved over its file with the toolbar:
// the boxes show the loaded texts whole, an edit keeps the rest, a letter deleted can
// be typed back, and typing never makes an edited text longer than it was loaded nor
// a text typed in its place longer than 40 characters.
inline void editAndSaveLongTexts(frmMain& window, ConsistModel& model, const QString& generatedConsist)
{
    const QString path = writeLongConsist(generatedConsist, kLongText);
    const QString consistsFolder = QFileInfo(path).absolutePath();
    const QStringList consistsBefore = QDir(consistsFolder).entryList({QStringLiteral("*.con")}, QDir::Files);
    QLineEdit* fileNameBox = window.Text2[0];
    QLineEdit* description = window.Text2[1];

    const auto keys = [](std::initializer_list<Qt::Key> list, const QString& typed = {}) {
        return [list, typed](QLineEdit* box) {
            for (Qt::Key key : list)
                QTest::keyClick(box, key);
            QTest::keyClicks(box, typed);
        };
    };
    const QString typedOver = QStringLiteral("Forty-four characters typed into the box!!!!");
    struct Edit {
        const char* what;
        std::function<void(QLineEdit*)> type;
        QString saved;
    };
    const Edit edits[] = {
        {"first character replaced", [](QLineEdit* box) {
             QTest::keyClick(box, Qt::Key_Home);
             QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
             QTest::keyClicks(box, QStringLiteral("D"));
         },
         u'D' + kLongText.mid(1)},
        {"last character deleted", keys({Qt::Key_End, Qt::Key_Backspace}), kLongText.chopped(1)},
        {"a middle character deleted", keys({Qt::Key_Home, Qt::Key_Right, Qt::Key_Delete}),
         kLongText.left(1) + kLongText.mid(2)},
        {"typing at the end of the whole text", keys({Qt::Key_End}, QStringLiteral("xy")), kLongText},
        {"one deleted, then two typed", keys({Qt::Key_End, Qt::Key_Backspace}, QStringLiteral("xy")),
         kLongText.chopped(1) + u'x'},
        // "McCook": its small c taken out with Backspace and typed again.
        {"a letter deleted and typed back",
         keys({Qt::Key_End, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Backspace},
              QStringLiteral("c")),
         kLongText},
        {"every letter deleted, then a new text typed", [typedOver](QLineEdit* box) {
             QTest::keyClick(box, Qt::Key_End);
             for (qsizetype i = 0; i < kLongText.size(); ++i)
                 QTest::keyClick(box, Qt::Key_Backspace);
             QTest::keyClicks(box, typedOver);
         },
         typedOver.left(ConsistHeader::kTypingLimit)},
        {"new text typed over it", [typedOver](QLineEdit* box) {
             QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(box, typedOver);
         },
         typedOver.left(ConsistHeader::kTypingLimit)},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        ASSERT_EQ(writeLongConsist(generatedConsist, kLongText), path);
        model.setConsistChanged(false);
        model.clearAll();
        model.setConsistFilePath(QDir::toNativeSeparators(path));
        model.loadConsistFile();
        ASSERT_EQ(fileNameBox->text().toStdString(), kLongText.toStdString());
        ASSERT_EQ(description->text().toStdString(), kLongText.toStdString());

        QTest::mouseClick(description, Qt::LeftButton);
        edit.type(description);
        EXPECT_EQ(description->text().toStdString(), edit.saved.toStdString());
        EXPECT_EQ(fileNameBox->text().toStdString(), kLongText.toStdString());
        // The file-name box as well: typing cannot lengthen its long name.
        QTest::mouseClick(fileNameBox, Qt::LeftButton);
        QTest::keyClick(fileNameBox, Qt::Key_End);
        QTest::keyClicks(fileNameBox, QStringLiteral("z"));
        EXPECT_EQ(fileNameBox->text().toStdString(), kLongText.toStdString());

        {
            ModalAnswers answers;
            answers.keyFor = SaveQuestionGestures::keys(Qt::Key_Y, Qt::Key_Y);
            QWidget* save = window.Toolbar1->widgetForAction(window.toolButton(QStringLiteral("save")));
            ASSERT_TRUE(save);
            QTest::mouseClick(save, Qt::LeftButton);
            EXPECT_EQ(answers.seen, QStringList{SaveQuestionGestures::kOverwrite});
        }
        EXPECT_EQ(nameLineOf(path).toStdString(), nameLine(edit.saved).toStdString());
        // Saved over its own file: no consist of a cut name appeared.
        EXPECT_EQ(QDir(consistsFolder).entryList({QStringLiteral("*.con")}, QDir::Files), consistsBefore);
    }
}

// The real consist whose Name kLongText is, from the corpus: loaded into the editor from
// a copy in the consists folder, its Name shows whole, and McCook's small c deleted and
// typed again gives the Name back. False when the corpus is not there.
inline bool retypeALetterOfTheRealName(ConsistModel& model, QLineEdit* description, const QString& consistsFolder)
{
    const QString real = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/CONSISTS/C-YCMC1.con");
    if (!QFileInfo::exists(real))
        return false;
    const QString copy = consistsFolder + QStringLiteral("/C-YCMC1.con");
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(real, copy));
    model.setConsistChanged(false);
    model.clearAll();
    model.setConsistFilePath(QDir::toNativeSeparators(copy));
    model.loadConsistFile();
    EXPECT_EQ(description->text().toStdString(), kLongText.toStdString());

    QTest::mouseClick(description, Qt::LeftButton);
    QTest::keyClick(description, Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(description, Qt::Key_Left);
    QTest::keyClick(description, Qt::Key_Backspace);
    EXPECT_TRUE(description->text().endsWith(QStringLiteral("MCook")));
    QTest::keyClicks(description, QStringLiteral("c"));
    EXPECT_EQ(description->text().toStdString(), kLongText.toStdString());
    EXPECT_EQ(model.headerText(ConsistModel::DescriptionBox).toStdString(), kLongText.toStdString());
    // Its units are not installed here: the consist is left unsaved, and the copy goes.
    model.setConsistChanged(false);
    model.clearAll();
    QFile::remove(copy);
    return true;
}

} // namespace LongHeaderTexts
