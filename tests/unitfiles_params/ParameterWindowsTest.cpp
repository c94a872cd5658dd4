/*
 * Drives the engine and wagon parameter windows, the non-Unicode files window and the main
 * window's way to them with real keys, clicks and temporary files, and checks what each leaves in
 * files, tables and list lines. EditWindowTest writes each unit file in MSTS Unicode form, adds
 * its record to a table and its line to a sorted list; a window loads the current line's unit, and
 * OK writes the file and rewrites that line in place. Modal windows opened through open() are
 * worked by an armed ModalCatcher, and messages are read back from the scripted questions' asked
 * list. MainWindowTest loads the main window over a generated MSTS tree whose settings live under
 * a temporary home.
 */
#include "tests/support/ModalCatcher.h"
#include "unitfiles/frmEngEdit.h"
#include "unitfiles/frmUnicode.h"
#include "unitfiles/frmWagEdit.h"

#include "catalogue/UnitListItemUi.h"
#include "catalogue/UnitLists.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "common/Settings.h"
#include "shell/MainWiringUi.h"
#include "shell/frmMain.h"
#include "shell/frmWait.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "ReadOnlyFolder.h"
#include "UnitTextShapes.h"
#include "TypedNameRefusal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <initializer_list>
#include <gtest/gtest.h>

namespace {

// The MSTS header as text, put in front of every unit text these tests write.
const QString H = QString::fromLatin1(kMstsHeader);

// A file that cannot be opened gives an empty array, so a missing file compares equal to an empty
// one in the byte checks.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folder is made first, so a path such as "Bravo/Bravo.eng" can be written into a fresh
// temporary folder; true only when every byte went out.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Each test gets a fresh temporary folder, an empty AppState and its own sorted list, so units
// added in one test never show up in another.
class EditWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Cleared so that nothing an earlier test left in MstsPath's cache is used against this
        // test's folders.
        MstsPath::clearCache();
        // With sorting on, each line is placed by its text; the tests rely on this to show that an
        // edited line keeps its row even when its new name would sort elsewhere.
        list.setSortingEnabled(true);
    }

    // Units in the table and their lines in the sorted list, each line carrying its index.
    int addUnit(UnitTable& table, bool engine, const QString& name, const QString& text, UnitRecord unit)
    {
        const QString folder = dir.filePath(name);
        const QString fileName = name + (engine ? ".eng" : ".wag");
        // The file is written before the record is added, so a window opened on this line finds
        // real text to read and rewrite.
        EXPECT_TRUE(writeFile(folder + '/' + fileName, encodeMstsUnicode(text)));
        unit.folderPath = QDir::toNativeSeparators(folder);
        unit.folderName = name;
        unit.fileName = fileName;
        unit.displayName = name;
        EXPECT_TRUE(table.add(unit));
        // The item carries the kind, the index the record just took in the table and the file
        // name; with three units added, the third one gets index 2 whatever row sorting puts its
        // line on.
        auto* item = makeUnitListItem(unitListLine(unit, engine),
                                      {engine ? UnitKind::Engine : UnitKind::Wagon, table.count() - 1, fileName});
        list.addItem(item);
        // The table index is returned, not the row: in a sorted list the two can differ.
        return table.count() - 1;
    }

    // The name must be followed by a space, which the padded line always has, so "Alpha" does not
    // match a line for "AlphaBeta"; null when no line matches.
    QListWidgetItem* itemOf(const QString& name)
    {
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->text().startsWith(name + ' '))
                return list.item(row);
        return nullptr;
    }

    QTemporaryDir dir;
    AppState state;
    QListWidget list;
    // Every message the code under test raises is recorded in questions.script.asked, where the
    // tests read and clear it.
    ScopedScriptedQuestions questions;
};

// What the test does in the engine window once it runs modally; any other modal window
// is closed.
void actOnEngineWindow(ModalCatcher& catcher, std::function<void(frmEngEdit*)> act)
{
    // Any other modal window, such as a message box, is closed at once, so the modal loop that
    // opened it returns and the test cannot hang.
    catcher.act = [act = std::move(act)](QWidget* modal) {
        auto* window = qobject_cast<frmEngEdit*>(modal);
        if (!window) {
            modal->close();
            return;
        }
        act(window);
    };
}

// One Wagon block with a single Automatic coupling and one Engine block with a 1491kW MaxPower and
// a quoted Name, all with CRLF line ends; the name goes in unchanged, so a caller can pass escapes
// as the file would hold them.
QString engineText(const QString& name)
{
    return H + "\r\nWagon ( x\r\n\tCoupling (\r\n\t\tType ( Automatic )\r\n\t)\r\n)\r\nEngine ( x\r\n"
               "\tMaxPower ( 1491kW )\r\n\tName ( \"" + name + "\" )\r\n)\r\n";
}

} // namespace

TEST_F(EditWindowTest, EngineWindowShowsTheUnitAndWritesItsLineInPlace)
{
    UnitRecord unit;
    unit.maxPower = QStringLiteral("1491kW");
    unit.frontCoupler = QStringLiteral("B");
    unit.rearCoupler = QStringLiteral("A");
    addUnit(state.engineTable, true, "Alpha", engineText("Alpha"), unit);
    // Bravo is the middle of three units, so its table index is 1 and its row lies between Alpha's
    // and Charlie's.
    const int index = addUnit(state.engineTable, true, "Bravo", engineText("Bravo"), unit);
    addUnit(state.engineTable, true, "Charlie", engineText("Charlie"), unit);
    QListWidgetItem* item = itemOf("Bravo");
    // The window reads its unit from the list's current line, so the line is selected before the
    // window is built.
    list.setCurrentItem(item);
    const int row = list.row(item);

    frmEngEdit window(state.engineTable, &list);
    ASSERT_TRUE(window.loadUnit());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Modify Locomotive parameters"));
    EXPECT_EQ(window.Label3->text(), QStringLiteral("Power"));
    EXPECT_EQ(window.Label5->text(), QStringLiteral("WARNING: this option will modify the engine file."));
    EXPECT_EQ(window.Text1->text(), QStringLiteral("Bravo"));
    EXPECT_EQ(window.Text1->maxLength(), 64);
    // The power text "1491kW" is split into the number in the box and its unit in the label beside
    // it.
    EXPECT_EQ(window.Text2->text(), QStringLiteral("1491"));
    EXPECT_EQ(window.Label4->text(), QStringLiteral("kW"));
    // The unit's front coupler "B" is shown as Bar and the rear "A" as Automatic.
    EXPECT_EQ(window.Combo1->currentText(), QStringLiteral("Bar"));
    EXPECT_EQ(window.Combo2->currentText(), QStringLiteral("Automatic"));
    EXPECT_TRUE(window.Combo1->isEditable());
    EXPECT_TRUE(window.Command1->isDefault());

    // The power box drops the comma and letters; "/" passes.
    window.Text2->clear();
    // Typed one key at a time, so the key filter sees each character: the comma and the letter are
    // dropped.
    QTest::keyClicks(window.Text2, QStringLiteral("1,/2a5"));
    EXPECT_EQ(window.Text2->text(), QStringLiteral("1/25"));
    window.Text2->setText(QStringLiteral("1500"));
    window.Text1->setText(QStringLiteral("Zulu"));
    window.Combo2->setCurrentIndex(2);
    // setCurrentIndex alone does not emit textActivated, which Qt sends only for a user's choice,
    // so the signal is sent by hand to act as the user picking the third entry, Chain.
    emit window.Combo2->textActivated(window.Combo2->currentText());

    window.Command1->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // The line keeps its row although "Zulu" sorts last.
    ASSERT_EQ(list.item(row), item);
    // The padded name, the couplers front then rear (B kept, C for Chain), the new power and the
    // file name after "^".
    EXPECT_EQ(item->text(), QStringLiteral("Zulu                           [BC] 1500kW        ^Bravo.eng"));
    EXPECT_EQ(unitOfItem(item)->tableIndex, index);
    EXPECT_EQ(state.engineTable.at(index).displayName, QStringLiteral("Zulu"));
    EXPECT_EQ(state.engineTable.at(index).rearCoupler, QStringLiteral("C"));
    // mid(2) skips the two-byte mark in front of the UTF-16 LE text.
    const QString written = decodeUtf16Le(bytesOf(dir.filePath("Bravo/Bravo.eng")).mid(2));
    EXPECT_TRUE(written.contains(QStringLiteral("\tMaxPower ( 1500kW )\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\t\tType ( Chain )\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\tName ( \"Zulu\" )\r\n")));
}

// The power box filters typed characters only: Enter presses OK, Esc Cancel, Tab moves
// on and the clipboard's shortcuts work there as in any box.
TEST_F(EditWindowTest, PowerBoxPassesEnterEscTabAndClipboardKeys)
{
    UnitRecord unit;
    unit.maxPower = QStringLiteral("1491kW");
    addUnit(state.engineTable, true, "Kilo", engineText("Kilo"), unit);
    const QString path = dir.filePath("Kilo/Kilo.eng");
    const QByteArray before = bytesOf(path);
    list.setCurrentRow(0);

    {
        frmEngEdit window(state.engineTable, &list);
        ASSERT_TRUE(window.loadUnit());
        window.show();
        window.activateWindow();
        window.Text2->setFocus();
        // Tab must move focus out of the box, not be taken as typed text.
        QTest::keyClick(window.Text2, Qt::Key_Tab);
        EXPECT_FALSE(window.Text2->hasFocus());
        window.Text2->setFocus();
        // Select all, copy and cut leave the box empty and the old value on the clipboard.
        QTest::keyClick(window.Text2, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window.Text2, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(window.Text2, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(window.Text2->text(), QString());
        QTest::keyClick(window.Text2, Qt::Key_V, Qt::ControlModifier);
        // Two pastes of "1491" give "14911491": the clipboard keys pass the filter.
        QTest::keyClick(window.Text2, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(window.Text2->text(), QStringLiteral("14911491"));
        QTest::keyClick(window.Text2, Qt::Key_Escape);
        EXPECT_EQ(window.result(), QDialog::Rejected);
        EXPECT_FALSE(window.isVisible());
    }
    // The scoped window is gone by now; Esc must have left the file byte for byte as it was.
    EXPECT_EQ(bytesOf(path), before);

    frmEngEdit window(state.engineTable, &list);
    ASSERT_TRUE(window.loadUnit());
    window.show();
    window.activateWindow();
    window.Text2->setFocus();
    window.Text2->selectAll();
    // Typed over the selection; the space is filtered out, giving "1600".
    QTest::keyClicks(window.Text2, QStringLiteral("1 600"));
    EXPECT_EQ(window.Text2->text(), QStringLiteral("1600"));
    // Return acts as OK, the window's default button.
    QTest::keyClick(window.Text2, Qt::Key_Return);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_TRUE(decodeUtf16Le(bytesOf(path).mid(2)).contains(QStringLiteral("\tMaxPower ( 1600kW )\r\n")));
}

TEST_F(EditWindowTest, AFailedWriteGivesTheLineItsOldText)
{
    UnitRecord unit;
    unit.maxPower = QStringLiteral("1491kW");
    const int index = addUnit(state.engineTable, true, "Echo", engineText("Echo"), unit);
    list.setCurrentRow(0);
    const QString oldLine = list.item(0)->text();
    const UnitRecord before = state.engineTable.at(index);

    frmEngEdit window(state.engineTable, &list);
    ASSERT_TRUE(window.loadUnit());
    window.Text1->setText(QStringLiteral("Foxtrot"));
    window.Text2->setText(QStringLiteral("99"));
    // The unit's folder is read-only only for the rest of this test, so writing the file fails
    // when OK is clicked.
    VANTOREL_READ_ONLY_FOLDER(readOnly, dir.filePath("Echo"));
    window.Command1->click();
    // The line gets back the text it had before OK, and the table entry is the same as before the
    // edit.
    EXPECT_EQ(list.item(0)->text(), oldLine);
    EXPECT_EQ(state.engineTable.at(index), before);
    ASSERT_EQ(questions.script.asked.size(), 1);
    // Exactly one message, with the critical icon, tells of the failed write.
    EXPECT_EQ(questions.script.asked[0].icon, MessageIcon::Critical);
}

TEST_F(EditWindowTest, WagonWindowTakesAnyKeyAndMassAsTyped)
{
    UnitRecord unit;
    // A wagon's second box holds its mass in tonnes instead of a power.
    unit.mass = 80;
    unit.unitType = QStringLiteral("Freight");
    const int index =
        addUnit(state.wagonTable, false, "Golf", H + "\r\nWagon ( Golf\r\n\tMass ( 80t )\r\n)\r\n", unit);
    list.setCurrentRow(0);
    frmWagEdit window(state.wagonTable, &list);
    ASSERT_TRUE(window.loadUnit());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Modify Wagon parameters"));
    EXPECT_EQ(window.Label3->text(), QStringLiteral("Weight"));
    EXPECT_EQ(window.Label4->text(), QStringLiteral("t"));
    EXPECT_EQ(window.Text2->text(), QStringLiteral("80"));
    window.Text2->clear();
    // The wagon's box has no key filter: the space and the letter stay as typed.
    QTest::keyClicks(window.Text2, QStringLiteral("80 t"));
    EXPECT_EQ(window.Text2->text(), QStringLiteral("80 t"));
    window.Command1->click();
    // The mass kept in the table is 80 although the box held "80 t".
    EXPECT_FLOAT_EQ(state.wagonTable.at(index).mass, 80.0f);
    EXPECT_TRUE(list.item(0)->text().contains(QStringLiteral("] Freight        ^Golf.wag")));
    // The name was never in the file and was left as the window showed it: no Name
    // line is added.
    EXPECT_TRUE(decodeUtf16Le(bytesOf(dir.filePath("Golf/Golf.wag")).mid(2))
                    .endsWith(QStringLiteral("\tMass ( 80..t )\r\n)\r\n")));
}

// A double quote typed into the name or a bracket pasted into the power box would open
// a quote or a bracket in the engine file: OK says why and the window stays open until
// the box is put right.
TEST_F(EditWindowTest, OkRefusesWhatWouldOpenAQuoteOrABracketInTheFile)
{
    UnitRecord unit;
    unit.maxPower = QStringLiteral("1491kW");
    addUnit(state.engineTable, true, "Lima", engineText("Lima"), unit);
    const QString path = dir.filePath("Lima/Lima.eng");
    const QByteArray before = bytesOf(path);
    list.setCurrentRow(0);
    const QString oldLine = list.item(0)->text();

    // What OK left at each stage: whether the window stayed open, the messages raised, the file
    // bytes and the list line.
    struct Seen {
        bool open = false;
        QStringList asked;
        QByteArray file;
        QString line;
    };
    Seen afterName;
    Seen afterPower;
    QString pasted;
    auto seen = [&](QWidget* window) {
        // Messages are taken and cleared here, so each stage's check sees only what that stage
        // raised.
        Seen s{window->isVisible(), {}, bytesOf(path), list.item(0)->text()};
        for (const Message& m : questions.script.asked)
            s.asked.append(m.text);
        questions.script.asked.clear();
        return s;
    };
    ModalCatcher catcher;
    actOnEngineWindow(catcher, [&](frmEngEdit* window) {
        window->Text1->setFocus();
        window->Text1->selectAll();
        // The double quote in "12\" gun car" is typed in the name box, where the key filter does
        // not stop it.
        QTest::keyClicks(window->Text1, QStringLiteral("12\" gun car"));
        QTest::mouseClick(window->Command1, Qt::LeftButton);
        afterName = seen(window);

        window->Text1->selectAll();
        QTest::keyClicks(window->Text1, QStringLiteral("12 in gun car"));
        // The closing bracket comes in by paste, which passes the power box's key filter.
        QApplication::clipboard()->setText(QStringLiteral("1000)"));
        window->Text2->setFocus();
        window->Text2->selectAll();
        QTest::keyClick(window->Text2, Qt::Key_V, Qt::ControlModifier);
        pasted = window->Text2->text();
        QTest::keyClick(window->Text2, Qt::Key_Return);
        afterPower = seen(window);

        // Backspace removes the ")" at the end of the pasted "1000)", leaving "1000", which OK
        // then writes.
        QTest::keyClick(window->Text2, Qt::Key_Backspace);
        QTest::mouseClick(window->Command1, Qt::LeftButton);
    });
    // Armed before open(), so the catcher acts on the window once its modal loop is running.
    catcher.arm();
    frmEngEdit::open(state.engineTable, &list, nullptr);
    // The modal window the catcher saw was the engine window, not a message box.
    EXPECT_EQ(catcher.className, QStringLiteral("frmEngEdit"));

    EXPECT_TRUE(afterName.open);
    // One message, naming the double quote and the number 3.
    EXPECT_EQ(afterName.asked, QStringList{typedRefused("double quote", 3)});
    EXPECT_EQ(afterName.file, before);
    EXPECT_EQ(afterName.line, oldLine);
    EXPECT_EQ(pasted, QStringLiteral("1000)")) << "pasting passes the key filter";
    EXPECT_TRUE(afterPower.open);
    EXPECT_EQ(afterPower.asked, QStringList{powerRefusedText()});
    EXPECT_EQ(afterPower.file, before);
    EXPECT_EQ(afterPower.line, oldLine);

    EXPECT_TRUE(questions.script.asked.isEmpty());
    EXPECT_TRUE(list.item(0)->text().startsWith(QStringLiteral("12 in gun car")));
    const QString written = decodeUtf16Le(bytesOf(path).mid(2));
    EXPECT_TRUE(written.contains(QStringLiteral("\tMaxPower ( 1000kW )\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\tName ( \"12 in gun car\" )\r\n)")));
}

// The name box shows the name as the unit file writes it, \" and \\ included, so the user
// sees them and keeps them: " 2" typed after it writes them back as they were. Taking
// away the backslash of an escape is refused until it is put back (here by undo); a name
// longer than the typing limit opens whole and, left as it is, leaves the file as it was.
TEST_F(EditWindowTest, TheNameBoxShowsTheEscapesItsFileWritesAndOkKeepsThem)
{
    // The name as the file holds it: each quote and each backslash in it is preceded by a
    // backslash.
    const QString escaped = QStringLiteral(R"(Big \"Boy\" C:\\x)");
    UnitRecord unit;
    unit.maxPower = QStringLiteral("1491kW");
    unit.frontCoupler = unit.rearCoupler = QStringLiteral("A");
    addUnit(state.engineTable, true, "Echo", engineText(escaped), unit);
    const QString path = dir.filePath("Echo/Echo.eng");
    const QByteArray before = bytesOf(path);
    list.setCurrentRow(0);

    QString shown;
    QStringList refused;
    QByteArray fileWhenRefused;
    ModalCatcher catcher;
    actOnEngineWindow(catcher, [&](frmEngEdit* window) {
        shown = window->Text1->text();
        window->Text1->setFocus();
        QTest::keyClick(window->Text1, Qt::Key_End);
        QTest::keyClicks(window->Text1, QStringLiteral(" 2"));
        // Home and four Right keys put the cursor just after "Big ", in front of the backslash
        // that escapes the first quote.
        QTest::keyClick(window->Text1, Qt::Key_Home);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(window->Text1, Qt::Key_Right);
        QTest::keyClick(window->Text1, Qt::Key_Delete); // the backslash before the first quote
        QTest::mouseClick(window->Command1, Qt::LeftButton);
        for (const Message& m : questions.script.asked)
            refused.append(m.text);
        questions.script.asked.clear();
        fileWhenRefused = bytesOf(path);
        // Undo puts back the deleted backslash; the " 2" typed before stays, and this OK succeeds.
        QTest::keyClick(window->Text1, Qt::Key_Z, Qt::ControlModifier);
        QTest::mouseClick(window->Command1, Qt::LeftButton);
    });
    catcher.arm();
    frmEngEdit::open(state.engineTable, &list, nullptr);
    EXPECT_EQ(catcher.className, QStringLiteral("frmEngEdit"));

    EXPECT_EQ(shown, escaped);
    EXPECT_EQ(refused, QStringList{nameEscapesRefusedText()});
    EXPECT_EQ(fileWhenRefused, before);
    EXPECT_TRUE(questions.script.asked.isEmpty());
    // The whole file is what engineText gives for the escaped name with " 2" added: the escapes
    // were written back untouched.
    EXPECT_EQ(bytesOf(path), encodeMstsUnicode(engineText(escaped + QStringLiteral(" 2"))));
    // In the list line each double quote shows as a space, while the backslashes remain.
    EXPECT_TRUE(list.item(0)->text().startsWith(QStringLiteral(R"(Big \ Boy\  C:\\x 2 )"))) << qPrintable(list.item(0)->text());

    // "A long name " has 12 characters, the x's 70 and the escaped name 17, so 99 in all, well
    // over the 64 the name box lets be typed.
    const QString longName = QStringLiteral("A long name ") + QString(70, u'x') + escaped;
    addUnit(state.engineTable, true, "Foxtrot", engineText(longName), unit);
    const QString longPath = dir.filePath("Foxtrot/Foxtrot.eng");
    const QByteArray longBefore = bytesOf(longPath);
    list.setCurrentItem(itemOf("Foxtrot"));
    frmEngEdit window(state.engineTable, &list);
    ASSERT_TRUE(window.loadUnit());
    // The whole 99-character name is shown although it is over the typing limit.
    EXPECT_EQ(window.Text1->text(), longName);
    window.Command1->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // OK with nothing changed leaves the long name's file byte for byte as it was.
    EXPECT_EQ(bytesOf(longPath), longBefore);
}

TEST_F(EditWindowTest, AnUnknownUnitOpensNothing)
{
    // A plain line with no unit data behind it, so the window has nothing to look up.
    list.addItem(QStringLiteral("Ghost                          [AA] 1kW        ^ghost.eng"));
    list.setCurrentRow(0);
    frmEngEdit window(state.engineTable, &list);
    EXPECT_FALSE(window.loadUnit());
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].text, QStringLiteral("This engine could not be found"));
    // The line is not touched when its unit is not found.
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Ghost                          [AA] 1kW        ^ghost.eng"));
}

namespace {

class UnicodeWindowTest : public ::testing::Test {
protected:
    // The wait window's show and close are replaced by callbacks that append to waits, so each
    // test can check the order in which they came.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        trainset = dir.filePath(QStringLiteral("TRAINSET"));
        ASSERT_TRUE(QDir().mkpath(trainset));
        frmUnicode::WaitWindow wait;
        wait.show = [this](const QString& text) { waits.append(text); };
        wait.close = [this] { waits.append(QStringLiteral("closed")); };
        // Built with the trainset folder created just before, so each scan sees only the files a
        // test puts there.
        window = std::make_unique<frmUnicode>(trainset, wait);
    }
    // Writes relative to the trainset and gives back the full path for later byte checks.
    QString put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = trainset + '/' + relative;
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    QStringList listed() const
    {
        QStringList out;
        for (int row = 0; row < window->List1->count(); ++row)
            out.append(window->List1->item(row)->text());
        return out;
    }
    // Listed entries and messages use native separators, so expectations are built the same way.
    QString native(const QString& relative) const { return QDir::toNativeSeparators(trainset + '/' + relative); }

    QTemporaryDir dir;
    QString trainset;
    QStringList waits;
    std::unique_ptr<frmUnicode> window;
    ScopedScriptedQuestions questions;
};

// Widens each byte to a two-byte little-endian unit with a zero high byte: "AB" becomes 'A', 0,
// 'B', 0. Only right for ASCII text, which is all it is given here.
QByteArray utf16(const QByteArray& latin1)
{
    QByteArray out;
    for (const char c : latin1) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

} // namespace

TEST_F(UnicodeWindowTest, VerifyListsAndConvertWidensOnlyThe8BitFiles)
{
    const QByteArray header = QByteArray(kMstsHeader) + "\r\n";
    // Four cases: an 8-bit file, UTF-16 text with no mark, a marked file whose text is only
    // "SIMISA" and a line end instead of the header, and a marked file with the full header, the
    // only one that passes.
    put("A/eight.wag", header + "Wagon ( x )\r\n");
    put("B/nobom.eng", utf16(header));
    put("C/short.sd", "\xFF\xFE" + utf16("SIMISA\r\n"));
    put("D/fine.eng", "\xFF\xFE" + utf16(header));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Non-Unicode files"));

    window->checkUnicode();
    EXPECT_EQ(listed(), (QStringList{native("A/eight.wag"), native("B/nobom.eng"), native("C/short.sd")}));
    EXPECT_EQ(waits, (QStringList{"Please wait. Checking files...", "closed"}));
    EXPECT_TRUE(questions.script.asked.isEmpty());

    const QByteArray nobom = bytesOf(trainset + "/B/nobom.eng");
    const QByteArray shortHeader = bytesOf(trainset + "/C/short.sd");
    waits.clear();
    // Only the 8-bit file is converted and leaves the list; the unmarked and the short files keep
    // their bytes and stay listed, and one exclamation message names both.
    window->Command3_Click();
    EXPECT_EQ(waits, (QStringList{"Please wait. Converting files...", "closed"}));
    EXPECT_EQ(listed(), (QStringList{native("B/nobom.eng"), native("C/short.sd")}));
    EXPECT_EQ(bytesOf(trainset + "/B/nobom.eng"), nobom);
    EXPECT_EQ(bytesOf(trainset + "/C/short.sd"), shortHeader);
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(questions.script.asked[0].text.contains(native("B/nobom.eng")));
    EXPECT_TRUE(questions.script.asked[0].text.contains(native("C/short.sd")));

    // The converted file is not listed again on the next check.
    window->checkUnicode();
    EXPECT_EQ(listed(), (QStringList{native("B/nobom.eng"), native("C/short.sd")})) << "the 8-bit file passes now";
}

// Unit files saved with LF line ends, in UTF-16 and in UTF-8 with its mark: Verify
// lists them, Convert takes them all out of the list without a word, and the next
// Verify finds every file in Unicode format.
TEST_F(UnicodeWindowTest, ConvertMakesFilesWithLineFeedEndsPass)
{
    // LF line ends and a non-ASCII letter in the name, so both the line ends and the text encoding
    // must be changed on conversion.
    const QString text = QString::fromLatin1(kMstsHeader) + QStringLiteral("\nWagon ( x\n\tName ( \"K\u00e4se\" )\n)\n");
    put("A/sixteen.wag", encodeMstsText(text, MstsTextForm::Utf16Le).value());
    put("B/eight.eng", encodeMstsText(text, MstsTextForm::Utf8Marked).value());
    window->show();
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    EXPECT_EQ(listed(), (QStringList{native("A/sixteen.wag"), native("B/eight.eng")}));

    QTest::mouseClick(window->Command3, Qt::LeftButton);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(questions.script.asked.isEmpty()) << qPrintable(questions.script.asked.value(0).text);
    // The form both files must end in: CRLF line ends in MSTS Unicode, whichever form they were in
    // before.
    const QByteArray mstsForm = encodeMstsUnicode(QString(text).replace(u'\n', QStringLiteral("\r\n")));
    EXPECT_EQ(bytesOf(trainset + "/A/sixteen.wag"), mstsForm);
    EXPECT_EQ(bytesOf(trainset + "/B/eight.eng"), mstsForm);

    QTest::mouseClick(window->Command1, Qt::LeftButton);
    EXPECT_TRUE(listed().isEmpty());
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].text, QStringLiteral("All scanned files are in Unicode format"));
}

// A listed file that the scan takes by the time Convert runs (saved again in MSTS's own
// form meanwhile) leaves the list without a word and is not touched.
TEST_F(UnicodeWindowTest, AFileThatPassesByNowLeavesTheListUntouched)
{
    const QString text = QString::fromLatin1(kMstsHeader) + QStringLiteral("\nWagon ( x )\n");
    const QString path = put("A/later.wag", encodeMstsText(text, MstsTextForm::Utf16Le).value());
    window->show();
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    ASSERT_EQ(listed(), QStringList{native("A/later.wag")});

    // Rewritten in MSTS form between the check and Convert, so by Convert's time the file no
    // longer needs converting.
    const QByteArray saved = encodeMstsUnicode(QString(text).replace(u'\n', QStringLiteral("\r\n")));
    ASSERT_TRUE(writeFile(path, saved));
    QTest::mouseClick(window->Command3, Qt::LeftButton);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(questions.script.asked.isEmpty()) << qPrintable(questions.script.asked.value(0).text);
    EXPECT_EQ(bytesOf(path), saved);
    // No backup is left beside a file that Convert did not touch.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));
}

TEST_F(UnicodeWindowTest, NothingToListSaysSo)
{
    put("A/fine.eng", "\xFF\xFE" + utf16(QByteArray(kMstsHeader) + "\r\n"));
    window->checkUnicode();
    ASSERT_EQ(questions.script.asked.size(), 1);
    EXPECT_EQ(questions.script.asked[0].text, QStringLiteral("All scanned files are in Unicode format"));
    EXPECT_EQ(questions.script.asked[0].icon, MessageIcon::Information);
    questions.script.asked.clear();
    // With nothing listed, Convert raises no message.
    window->Command3_Click();
    EXPECT_TRUE(questions.script.asked.isEmpty());
}

TEST_F(UnicodeWindowTest, AnUnwritableFileStopsTheRunThere)
{
    const QByteArray eight = QByteArray(kMstsHeader) + "\r\nWagon ( x )\r\n";
    put("A/first.wag", eight);
    put("B/locked.wag", eight);
    put("C/last.wag", eight);
    window->checkUnicode();
    ASSERT_EQ(listed().size(), 3);
    {
        // Only folder B is read-only, and only inside this block.
        VANTOREL_READ_ONLY_FOLDER(readOnly, trainset + "/B");
        window->Command3_Click();
    }
    // The run stops at the locked file: the first file is converted and left the list, the locked
    // and the last stay listed with their old bytes.
    EXPECT_EQ(listed(), (QStringList{native("B/locked.wag"), native("C/last.wag")}));
    EXPECT_TRUE(bytesOf(trainset + "/A/first.wag").startsWith("\xFF\xFE"));
    EXPECT_EQ(bytesOf(trainset + "/B/locked.wag"), eight);
    EXPECT_EQ(bytesOf(trainset + "/C/last.wag"), eight);
    ASSERT_EQ(questions.script.asked.size(), 1);
    const Message& stop = questions.script.asked[0];
    EXPECT_EQ(stop.icon, MessageIcon::None);
    EXPECT_EQ(stop.buttons, MessageButtons::Ok);
    // The stop message has four lines: a lead-in, the native path, the reason's lead-in and the
    // error text, which is only checked for not being empty.
    const QStringList parts = stop.text.split('\n');
    ASSERT_EQ(parts.size(), 4) << qPrintable(stop.text);
    EXPECT_EQ(parts[0], QStringLiteral("The file:"));
    EXPECT_EQ(parts[1], native("B/locked.wag"));
    EXPECT_EQ(parts[2], QStringLiteral("could not be converted because of the following error:"));
    EXPECT_FALSE(parts[3].isEmpty());
    // The wait window is closed even when the run stops early.
    EXPECT_EQ(waits.last(), QStringLiteral("closed"));
}

// The main window reaches the editors and the non-Unicode window.
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(msts.isValid());
        // The old value is kept for TearDown, and the settings written below go under the
        // temporary home.
        oldHome = qgetenv("VANTOREL_HOME");
        qputenv("VANTOREL_HOME", home.path().toUtf8());
        GeneratorOptions options;
        options.outDir = msts.path();
        options.engines = 3;
        options.wagons = 3;
        options.consists = 1;
        options.routes = 1;
        options.activitiesPerRoute = 1;
        // A small generated tree with three engines, three wagons, one consist, one route and one
        // activity, so both unit lists have lines to select.
        generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << qPrintable(generated.error);
        SettingsRecord s;
        s.setText(Setting::mstsPath, generated.mstsPath);
        s.setText(Setting::consistsPath, generated.consistsPath);
        s.setText(Setting::trainsetPath, generated.trainsetPath);
        s.setText(Setting::soundPath, generated.soundPath);
        s.setText(Setting::editorPath, QStringLiteral("/usr/bin/editor"));
        s.setText(Setting::viewerPath, QStringLiteral("NO"));
        writeSettings(s);
        // The subsystems are connected before load, so loading fills the lists through them.
        window = std::make_unique<frmMain>(state);
        connectSubsystems(*window, state);
        ASSERT_TRUE(window->load({}));
        window->show();
        ASSERT_GT(window->locList->count(), 0);
        ASSERT_GT(window->wagList->count(), 0);
    }
    void TearDown() override
    {
        // The window is destroyed first, while the variable still names the temporary home.
        window.reset();
        // qgetenv gives a null array for an unset variable, so a variable that was not set before
        // is unset again rather than left empty.
        if (oldHome.isNull())
            qunsetenv("VANTOREL_HOME");
        else
            qputenv("VANTOREL_HOME", oldHome);
    }

    QTemporaryDir home;
    QTemporaryDir msts;
    QByteArray oldHome;
    ScopedScriptedQuestions answers;
    GeneratorResult generated;
    AppState state;
    std::unique_ptr<frmMain> window;
};

} // namespace

TEST_F(MainWindowTest, EditorsOpenOnlyForASelectedLine)
{
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuEditUnit"))->isEnabled());
    EXPECT_EQ(window->Image3->toolTip(), QStringLiteral("Click to change parameters"));
    EXPECT_EQ(window->Image4->toolTip(), QStringLiteral("Click to change parameters"));

    // With no line selected, clicking the engine image raises one message with the edit window's
    // title and opens nothing.
    window->locList->setCurrentItem(nullptr);
    answers.script.asked.clear();
    QTest::mouseClick(window->Image3, Qt::LeftButton);
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text, QStringLiteral("You must select an engine from the list."));
    EXPECT_EQ(answers.script.asked[0].title, QStringLiteral("Change engine parameters"));

    struct Case {
        QListWidget* list;
        QLabel* image;
        const char* window;
    };
    const Case cases[] = {{window->locList, window->Image3, "frmEngEdit"},
                          {window->wagList, window->Image4, "frmWagEdit"}};
    // The image beside each list and the shared Edit menu item both must open the window of that
    // list's kind.
    for (const Case& c : cases) {
        c.list->setCurrentRow(0);
        ModalCatcher byImage;
        byImage.arm();
        QTest::mouseClick(c.image, Qt::LeftButton);
        EXPECT_EQ(byImage.className, QString::fromLatin1(c.window));

        // The list gets focus before the menu item is triggered; the window that opens follows the
        // focused list.
        c.list->setFocus();
        ModalCatcher byMenu;
        byMenu.arm();
        window->menuItem(QStringLiteral("mnuEditUnit"))->trigger();
        EXPECT_EQ(byMenu.className, QString::fromLatin1(c.window));
    }
}

TEST_F(MainWindowTest, TheTestsMenuOpensTheNonUnicodeWindow)
{
    QAction* item = window->menuItem(QStringLiteral("mnuUnicode"));
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    // The window is shown non-modal, and triggering the item again gives back the same window
    // instead of a second one.
    frmUnicode* unicode = frmUnicode::current();
    ASSERT_TRUE(unicode);
    EXPECT_TRUE(unicode->isVisible());
    EXPECT_FALSE(unicode->isModal());
    item->trigger();
    EXPECT_EQ(frmUnicode::current(), unicode) << "one window at a time";

    unicode->checkUnicode();
    // After a check the main window's wait window is hidden again and keeps the checking text it
    // showed.
    EXPECT_FALSE(window->waitWindow()->isVisible());
    EXPECT_EQ(window->waitWindow()->Label1->text(), QStringLiteral("Please wait. Checking files..."));
    // Closing the main window also leaves no visible non-Unicode window once pending events are
    // processed.
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(frmUnicode::current() && frmUnicode::current()->isVisible());
}

int main(int argc, char** argv)
{
    // Set before QApplication is built, so the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication must exist before any test builds a widget.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Texts keep their whole width at 100 % and at 150 % (fonts half as large again).
TEST(ParameterWindowTexts, FitTheirControlsAtBothScales)
{
    // For each scale a fresh set of windows is built, so the font growth of one pass does not add
    // to the next.
    for (const qreal scale : {1.0, 1.5}) {
        UnitTable engines(kEngineTableLimit);
        UnitTable wagons(kWagonTableLimit);
        QListWidget list;
        frmEngEdit engine(engines, &list);
        frmWagEdit wagon(wagons, &list);
        // Built with an empty trainset path and default wait callbacks; only its layout is looked
        // at.
        frmUnicode unicode(QString(), {});
        for (QWidget* window : std::initializer_list<QWidget*>{&engine, &wagon, &unicode}) {
            for (QWidget* child : window->findChildren<QWidget*>()) {
                QFont font = child->font();
                // Each child's font is scaled alone: 1.5 makes every font half as large again.
                font.setPointSizeF(font.pointSizeF() * scale);
                child->setFont(font);
            }
            window->adjustSize();
            window->show();
            QApplication::processEvents();
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                if (label->text().isEmpty())
                    continue;
                // A word-wrapped label needs the height its text takes at its present width; any
                // other label needs its size hint in both directions.
                const QSize need = label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width()))
                                                     : label->sizeHint();
                EXPECT_GE(label->width(), need.width()) << qPrintable(label->objectName()) << " at " << scale;
                EXPECT_GE(label->height(), need.height()) << qPrintable(label->objectName()) << " at " << scale;
            }
            for (const QPushButton* button : window->findChildren<QPushButton*>())
                EXPECT_GE(button->width(), button->sizeHint().width()) << qPrintable(button->objectName());
            window->hide();
        }
    }
}

namespace {

// What the user does in the window, with real keys and mouse clicks, and what OK gives.
struct WindowEditCase {
    // Shown through SCOPED_TRACE, so a failure names its case.
    const char* what;
    UnitKind kind;
    QStringList couplings;                // the generated unit's Coupling words
    QString (*shape)(const QString&);     // null: as generated
    QString typedName;                    // typed over the name; empty: left
    QString typedValue;                   // typed over the value; null: left, empty: cleared
    int frontDowns;                       // Down keys in the front box (1: Bar, 2: Chain)
    QString typedRear;                    // typed over the rear box's text; empty: left
    QString couplers;                     // the list line's couplers after OK
    // Every message expected after OK, in order; compared as one text joined with "|".
    QStringList messages;
    bool refused;                         // OK leaves the window open and the file as it was
};

// Wrapper so the shape fits the case's function pointer type.
QString afterBrakes(const QString& text) { return UnitTextShapes::couplingsAfterBrakes(text); }
// Wrapper that passes true, so it fits the case's one-argument function pointer type.
QString withoutCouplers(const QString& text) { return UnitTextShapes::couplingsFromAnInclude(text, true); }

} // namespace

// The cases of a coupler the file has no place for, of couplers the list read as "?" or
// a typed word, of a Name sharing its block's ")" and of an empty value box, each done
// in the window with keys and the mouse: after OK the list line and the entry are what a
// fresh scan of the written file gives, and what the file could not take is said.
TEST_F(EditWindowTest, AfterOkTheLineIsWhatAScanOfTheFileGives)
{
    using namespace UnitTextShapes;
    const UnitKind E = UnitKind::Engine;
    const UnitKind W = UnitKind::Wagon;
    const QString A = QStringLiteral("Automatic");
    const QString coupling = couplingNotChangedText();
    const QList<WindowEditCase> cases = {
        {"one Coupling block, Bar in the front box", E, {A}, nullptr, {}, {}, 1, {}, "AA", {coupling}, false},
        {"a wagon with one Coupling block, Chain in the front box", W, {A}, nullptr, {}, {}, 2, {}, "AA", {coupling},
         false},
        {"couplers from an include, Bar in the front box", E, {A, A}, withoutCouplers, {}, {}, 1, {}, "??", {coupling},
         false},
        {"Coupling blocks after BrakeEquipmentType, a rear word", W, {A, A}, afterBrakes, {}, {}, 0, "Bar", "AA",
         {coupling}, false},
        {"unknown coupler words, the power left", E, {"Screw", "Screw"}, nullptr, {}, {}, 0, {}, "AA", {}, false},
        {"unknown coupler words, the power changed", E, {"Screw", "Screw"}, nullptr, {}, "1750", 0, {}, "AA", {},
         false},
        {"a typed rear word, the power left", E, {A, A}, nullptr, {}, {}, 0, "Screw", "A?", {}, false},
        {"a typed rear word, the power changed", E, {A, A}, nullptr, {}, "1750", 0, "Screw", "A?", {}, false},
        {"a Name sharing its block's )", E, {A}, nameClosesItsBlock, "Renamed", {}, 0, {}, "AA", {}, false},
        {"an empty power box", E, {A, A}, nullptr, {}, "", 0, {}, "AA", {valueMissingText(E)}, true},
        {"an empty mass box", W, {A, A}, nullptr, {}, "", 1, {}, "AA", {valueMissingText(W)}, true},
    };
    // Counts the cases, so each gets its own folder and file, Unit1 to Unit11.
    int run = 0;
    for (const WindowEditCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool isEngine = c.kind == E;
        const QString name = QStringLiteral("Unit%1").arg(++run);
        QString text = UnitTextShapes::generatedUnitText(isEngine, name, name, c.couplings);
        if (c.shape)
            text = c.shape(text);
        const QString path = dir.filePath(name + '/' + name + (isEngine ? ".eng" : ".wag"));
        ASSERT_TRUE(writeFile(path, encodeMstsUnicode(text)));
        const QByteArray before = bytesOf(path);
        // The table entry and the old line come from a real scan of the written file, the same way
        // the final check reads the file again.
        const UnitFileOutcome first = scanOf(c.kind, path);
        ASSERT_TRUE(first.added) << qPrintable(first.blocks.join(u'\n'));
        UnitTable& table = isEngine ? state.engineTable : state.wagonTable;
        // The table and list are cleared for each case, so the unit always sits at index 0 and row
        // 0.
        table.clear();
        ASSERT_TRUE(table.add(first.unit));
        list.clear();
        const QString oldLine = unitListLine(first.unit, isEngine);
        list.addItem(makeUnitListItem(oldLine, {c.kind, 0, first.unit.fileName}));
        list.setCurrentRow(0);
        questions.script.asked.clear();

        bool openAfterOk = false;
        bool closedByEsc = false;
        ModalCatcher catcher;
        // Each step runs only when the case asks for it: a non-empty name is typed over a selected
        // name, and a value that is not null is cleared with select all and Backspace before the
        // typing, so an empty value leaves the box empty.
        catcher.act = [&](QWidget* modal) {
            auto* window = qobject_cast<ParameterEditWindow*>(modal);
            if (!window) {
                modal->close();
                return;
            }
            if (!c.typedName.isEmpty()) {
                window->Text1->setFocus();
                QTest::keyClick(window->Text1, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(window->Text1, c.typedName);
            }
            if (!c.typedValue.isNull()) {
                window->Text2->setFocus();
                QTest::keyClick(window->Text2, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(window->Text2, Qt::Key_Backspace);
                QTest::keyClicks(window->Text2, c.typedValue);
            }
            window->Combo1->setFocus();
            // Each Down key moves the front box one entry: 1 gives Bar, 2 gives Chain.
            for (int i = 0; i < c.frontDowns; ++i)
                QTest::keyClick(window->Combo1, Qt::Key_Down);
            if (!c.typedRear.isEmpty()) {
                window->Combo2->setFocus();
                // Typed into the rear box's own line edit, since it is editable and takes any
                // word.
                QTest::keyClick(window->Combo2->lineEdit(), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(window->Combo2->lineEdit(), c.typedRear);
            }
            QTest::mouseClick(window->Command1, Qt::LeftButton);
            // A refused OK leaves the window open; Esc must then close it, so both flags are true
            // only for refused cases.
            openAfterOk = window->isVisible();
            if (openAfterOk) {
                QTest::keyClick(window, Qt::Key_Escape);
                closedByEsc = !window->isVisible();
            }
        };
        catcher.arm();
        if (isEngine)
            frmEngEdit::open(state.engineTable, &list, nullptr);
        else
            frmWagEdit::open(state.wagonTable, &list, nullptr);
        ASSERT_FALSE(catcher.className.isEmpty()) << "the window opened";

        QStringList asked;
        for (const Message& m : questions.script.asked)
            asked.append(m.text);
        // Compared as joined text, so a difference shows every message at once.
        EXPECT_EQ(asked.join(u'|').toStdString(), c.messages.join(u'|').toStdString());
        EXPECT_EQ(openAfterOk, c.refused);
        EXPECT_EQ(closedByEsc, c.refused);
        const QString line = list.item(0)->text();
        // The file is scanned again, and the table entry and the line must equal what that scan
        // gives, whatever the window wrote.
        const UnitFileOutcome again = scanOf(c.kind, path);
        ASSERT_TRUE(again.added);
        EXPECT_EQ(table.at(0), again.unit);
        EXPECT_EQ(line.toStdString(), unitListLine(again.unit, isEngine).toStdString());
        EXPECT_TRUE(line.contains('[' + c.couplers + ']')) << qPrintable(line);
        // Every case with a message leaves the file and the line as they were, including those
        // that close on OK.
        if (!c.messages.isEmpty()) {
            EXPECT_EQ(bytesOf(path), before) << "byte for byte as before";
            EXPECT_EQ(line.toStdString(), oldLine.toStdString());
        }
        if (!c.typedName.isEmpty())
            EXPECT_TRUE(line.startsWith(c.typedName)) << qPrintable(line);
        if (!c.typedValue.isEmpty())
            EXPECT_TRUE(line.contains(c.typedValue)) << qPrintable(line);
    }
}

// An engine with one Coupling block, catalogued and then saved by a text editor as UTF-8
// with LF line ends: Chain chosen in both coupler boxes with the keyboard and OK clicked.
// The file takes Chain in its form and line ends, the line shows it at both ends, and the
// user is told that the next loading of the engines leaves the file out, nothing else.
TEST_F(EditWindowTest, AUnitSavedAsUtf8WithLfShowsTheCouplersItTook)
{
    using namespace UnitTextShapes;
    const QString name = QStringLiteral("Saved");
    const QString text = generatedUnitText(true, name, QStringLiteral("K\u00e4se"), {QStringLiteral("Automatic")});
    const QString path = dir.filePath(name + '/' + name + ".eng");
    ASSERT_TRUE(writeFile(path, encodeMstsUnicode(text)));
    const UnitFileOutcome first = scanOf(UnitKind::Engine, path);
    ASSERT_TRUE(first.added) << qPrintable(first.blocks.join(u'\n'));
    ASSERT_TRUE(state.engineTable.add(first.unit));
    list.addItem(makeUnitListItem(unitListLine(first.unit, true), {UnitKind::Engine, 0, first.unit.fileName}));
    list.setCurrentRow(0);
    QString lf = text;
    lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Rewritten after cataloguing as UTF-8 with no mark and LF line ends, so the entry no longer
    // matches the file's form.
    ASSERT_TRUE(writeFile(path, lf.toUtf8()));

    ModalCatcher catcher;
    catcher.act = [&](QWidget* modal) {
        auto* window = qobject_cast<ParameterEditWindow*>(modal);
        if (!window) {
            modal->close();
            return;
        }
        // Two Down keys in each box choose Chain at both ends.
        for (QComboBox* box : {window->Combo1, window->Combo2}) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_Down);
            QTest::keyClick(box, Qt::Key_Down);
        }
        QTest::mouseClick(window->Command1, Qt::LeftButton);
    };
    catcher.arm();
    frmEngEdit::open(state.engineTable, &list, nullptr);
    ASSERT_FALSE(catcher.className.isEmpty()) << "the window opened";

    QString chained = generatedUnitText(true, name, QStringLiteral("K\u00e4se"), {QStringLiteral("Chain")});
    chained.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The written file keeps UTF-8 with LF line ends and differs from the generated text only by
    // Chain in the Coupling block.
    EXPECT_EQ(bytesOf(path), chained.toUtf8());
    ASSERT_EQ(questions.script.asked.size(), 1);
    // One message, naming the engine kind and the native path, is all the user is told.
    EXPECT_EQ(questions.script.asked[0].text, notMstsUnicodeText(UnitKind::Engine, QDir::toNativeSeparators(path)));
    EXPECT_EQ(questions.script.asked[0].icon, MessageIcon::Exclamation);
    // The line and the entry show Chain at both ends.
    EXPECT_TRUE(list.item(0)->text().contains(QStringLiteral("[CC]"))) << qPrintable(list.item(0)->text());
    EXPECT_EQ(state.engineTable.at(0).frontCoupler, QStringLiteral("C"));
    EXPECT_EQ(state.engineTable.at(0).rearCoupler, QStringLiteral("C"));
}
