/*
 * Tests for the settings editor, the about box and the help page. The settings tests turn a
 * SettingsRecord into one text per setting with SettingsEditor::boxTexts, edit those texts and
 * store them back with storeBoxTexts, checking field widths, integer rounding and range rules. The
 * frmSettings tests write through writeSettings and read back with stored(). The about-box tests
 * send mouse and enter events straight to the widgets, and a ModalScript records which dialog
 * opens. The help tests run outside Windows only; they swap the desktop URL opener for a lambda
 * and check the page written and the message shown when it cannot be opened.
 */
#include "TestSupport.h"

#include "common/AppState.h"
#include "common/Questions.h"
#include "shell/HelpFile.h"
#include "shell/HelpFileUi.h"
#include "shell/SettingsEditor.h"
#include "shell/frmAbout.h"
#include "shell/frmSettings.h"

#include "ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QCoreApplication>

namespace {

// Sends a press and then a release at the widget's centre through sendEvent, so they are handled
// at once without an event loop. The press reports the button as held, and the release reports no
// buttons held.
void pressOn(QWidget* widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

// The Setting value is the index of its text in boxTexts lists and in the frmSettings Text1 array,
// as every lookup below relies on.
int box(Setting member)
{
    return static_cast<int>(member);
}

// Reads the record from disk on each call, so a test sees only what was actually written.
SettingsRecord stored()
{
    SettingsRecord record;
    readSettings(record);
    return record;
}

// home and state are members, built with the fixture before SetUp runs. ensureApplication provides
// the application object that the widget tests need.
class SettingsEditorTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
    ScopedProgramHome home;
    AppState state;
};

} // namespace

// A default record holds NULs and zeros. An unset text field shows as empty and an unset integer
// shows as "0". Padding is trimmed, so "  /games/msts  " shows as "/games/msts".
TEST_F(SettingsEditorTest, BoxesShowMembersTrimmedAndCutAtNul)
{
    SettingsRecord record; // never written: NULs and zeros
    record.setText(Setting::mstsPath, QStringLiteral("  /games/msts  "));
    record.setInteger(Setting::mainFormLeft, -120);
    const QStringList texts = SettingsEditor::boxTexts(record);
    ASSERT_EQ(texts.size(), kSettingCount);
    EXPECT_EQ(texts[box(Setting::mstsPath)], QStringLiteral("/games/msts"));
    EXPECT_EQ(texts[box(Setting::viewerPath)], QString());
    EXPECT_EQ(texts[box(Setting::mainFormLeft)], QStringLiteral("-120"));
    EXPECT_EQ(texts[box(Setting::aliasWarningOff)], QStringLiteral("0"));
}

// Each box text is cut or padded to its field's width. Integers are rounded and range-checked, and
// a value that does not fit keeps the old one and is reported in the returned list. Reserved
// members ignore their boxes.
TEST_F(SettingsEditorTest, StoringKeepsWidthsRangesAndReservedMembers)
{
    SettingsRecord record;
    // What the program never writes itself, as a file from elsewhere may hold it.
    QByteArray bytes = record.bytes();
    // The asserts below expect these three bytes back unchanged and expect reserved2 to read 77,
    // even though the boxes say "zzz" and "5".
    bytes.replace(1400, 3, "R1!");
    bytes[1407] = char(77);
    record = SettingsRecord::fromBytes(bytes);
    record.setInteger(Setting::mainFormTop, 500);

    QStringList texts = SettingsEditor::boxTexts(record);
    const QString longPath = QString(210, u'x');
    texts[box(Setting::mstsPath)] = longPath;
    texts[box(Setting::showPicture)] = QStringLiteral("on");
    texts[box(Setting::reserved1)] = QStringLiteral("zzz");
    texts[box(Setting::reserved2)] = QStringLiteral("5");
    texts[box(Setting::mainFormTop)] = QStringLiteral("40000");
    texts[box(Setting::mainFormLeft)] = QStringLiteral("2.5");
    texts[box(Setting::mainFormHeight)] = QStringLiteral("3.5");
    texts[box(Setting::descFormLeft)] = QStringLiteral("  120px");
    texts[box(Setting::descFormTop)] = QStringLiteral("left");
    texts[box(Setting::depFormLeft)] = QStringLiteral("-32768");
    texts[box(Setting::depFormTop)] = QStringLiteral("-32769");

    const QList<Setting> kept = SettingsEditor::storeBoxTexts(record, texts);

    // 210 x's are cut to 200. "on" is padded with a blank to "on ", the width of showPicture.
    EXPECT_EQ(record.text(Setting::mstsPath), QString(200, u'x'));
    EXPECT_EQ(record.text(Setting::showPicture), QStringLiteral("on "));
    // Never written before, shown empty, stored as blanks: still "not set".
    EXPECT_EQ(record.text(Setting::viewerPath), QString(200, u' '));
    EXPECT_TRUE(isNotSet(record.text(Setting::viewerPath)));
    EXPECT_EQ(record.bytes().mid(1400, 3), QByteArray("R1!"));
    EXPECT_EQ(record.integer(Setting::reserved2), 77);
    EXPECT_EQ(record.integer(Setting::mainFormTop), 500);
    // "2.5" becomes 2 and "3.5" becomes 4, so a half rounds to the even integer.
    EXPECT_EQ(record.integer(Setting::mainFormLeft), 2);
    EXPECT_EQ(record.integer(Setting::mainFormHeight), 4);
    // A leading number is taken from "  120px". "left" has none and stores 0.
    EXPECT_EQ(record.integer(Setting::descFormLeft), 120);
    EXPECT_EQ(record.integer(Setting::descFormTop), 0);
    // -32768 fits. -32769 does not, so depFormTop keeps its old 0, just as mainFormTop kept 500
    // against "40000".
    EXPECT_EQ(record.integer(Setting::depFormLeft), -32768);
    EXPECT_EQ(record.integer(Setting::depFormTop), 0);
    // Only the out-of-range members are listed, in Setting order.
    EXPECT_EQ(kept, (QList<Setting>{Setting::mainFormTop, Setting::depFormTop}));
}

// Closing the window discards edits. Command1 stores every box, and the file keeps its fixed size.
TEST_F(SettingsEditorTest, WindowStoresOnOkAndNothingOnClose)
{
    SettingsRecord record;
    record.setText(Setting::editorPath, QStringLiteral("/usr/bin/editor"));
    writeSettings(record);

    {
        frmSettings editor(state);
        EXPECT_EQ(editor.Text1[box(Setting::editorPath)]->text(), QStringLiteral("/usr/bin/editor"));
        EXPECT_EQ(editor.Text1[box(Setting::depFormHeight)]->toolTip(), QStringLiteral("Dependencies form height"));
        EXPECT_EQ(editor.Text1[box(Setting::descFormTop)]->toolTip(), QStringLiteral("Descripton form top"));
        editor.Text1[box(Setting::editorPath)]->setText(QStringLiteral("/opt/other"));
        // reject goes the way of the close box, so nothing may be written to disk.
        editor.reject(); // the close box
    }
    EXPECT_EQ(stored().trimmed(Setting::editorPath), QStringLiteral("/usr/bin/editor"));

    frmSettings editor(state);
    editor.Text1[box(Setting::editorPath)]->setText(QStringLiteral("/opt/other"));
    editor.Text1[box(Setting::previewFormLeft)]->setText(QStringLiteral("40000"));
    editor.Text1[box(Setting::previewFormTop)]->setText(QStringLiteral("300"));
    editor.Command1->click();
    const SettingsRecord after = stored();
    EXPECT_EQ(after.trimmed(Setting::editorPath), QStringLiteral("/opt/other"));
    // "40000" does not fit, so previewFormLeft keeps the value it had on disk, 0 in a
    // never-written field.
    EXPECT_EQ(after.integer(Setting::previewFormLeft), 0);
    EXPECT_EQ(after.integer(Setting::previewFormTop), 300);
    EXPECT_EQ(QFile(settingsFilePath()).size(), kSettingsRecordSize);
    // The path variables wait for their readers.
    EXPECT_TRUE(state.paths.editorPath.isEmpty());
}

// Ctrl with the left button is the only gesture that opens frmSettings. Adding Shift or Alt,
// leaving out Ctrl, or using the right button must do nothing.
TEST_F(SettingsEditorTest, OnlyCtrlAndLeftClickOnThePictureOpensTheEditor)
{
    frmAbout about(state);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Vantorel"));
    EXPECT_EQ(about.lblTitle->text(), QStringLiteral("Vantorel"));
    EXPECT_TRUE(about.lblVersion->text().startsWith(QStringLiteral("Version ")));
    about.show();

    ModalScript script; // records and closes whatever opens modally
    const struct {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
    } gestures[] = {
        {Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier},
        {Qt::LeftButton, Qt::NoModifier},
        {Qt::RightButton, Qt::ControlModifier},
    };
    for (const auto& g : gestures)
        pressOn(about.Image1, g.button, g.modifiers);
    // Lets any queued open run before checking that no dialog was seen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.seen.isEmpty());

    pressOn(about.Image1, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(script.seen, QStringList{QStringLiteral("frmSettings")});
}

// The link starts bold and underlined. Entering it turns it blue and keeps the underline. A move
// over the dialog away from the link removes the underline and sets black again, while it stays
// bold.
TEST_F(SettingsEditorTest, AboutBoxTextsAndTheLinkFollowingThePointer)
{
    frmAbout about(state);
    EXPECT_EQ(about.lblDescription->text(),
              QStringLiteral("Simple consist editor and file testing for Microsoft \u00aeTrain Simulator"));
    EXPECT_EQ(about.LblLink->text(), QStringLiteral("Vantorel homepage"));
    EXPECT_DOUBLE_EQ(about.lblTitle->font().pointSizeF(), 26.25);
    // At rest: bold and underlined.
    EXPECT_TRUE(about.LblLink->font().bold());
    EXPECT_TRUE(about.LblLink->font().underline());
    about.show();

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(about.LblLink, &enter);
    EXPECT_TRUE(about.LblLink->font().underline());
    EXPECT_EQ(about.LblLink->palette().color(QPalette::WindowText), QColor(Qt::blue));

    // The corner of the dialog lies outside the link, so this move stands for the pointer leaving
    // it.
    const QPointF corner(2, 2);
    QMouseEvent move(QEvent::MouseMove, corner, about.mapToGlobal(corner), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&about, &move);
    EXPECT_FALSE(about.LblLink->font().underline());
    EXPECT_TRUE(about.LblLink->font().bold());
    EXPECT_EQ(about.LblLink->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// Outside Windows the compiled help cannot be shown. Even with a .chm file present, the help
// target is an .html file that holds ownHelpPage.
TEST(HelpFileTest, OwnHelpPageIsWrittenWhereNoCompiledHelpCanBeShown)
{
    ScopedProgramHome home;
    EXPECT_EQ(HelpFile::helpFilePath(), home.path() + QStringLiteral("/Vantorel.chm"));
    EXPECT_TRUE(HelpFile::homePageAddress().startsWith(QStringLiteral("https://")));
#if !defined(Q_OS_WIN)
    writeFile(HelpFile::helpFilePath(), "compiled help");
    const QString target = HelpFile::helpTargetPath();
    ASSERT_FALSE(target.isEmpty());
    EXPECT_TRUE(target.endsWith(QStringLiteral(".html")));
    EXPECT_EQ(readFile(target), HelpFile::ownHelpPage());
#endif
}

#if !defined(Q_OS_WIN)
// The desktop's opener replaced for the life of the object.
struct UrlOpenerStandIn {
    explicit UrlOpenerStandIn(UrlOpener opener) { setUrlOpener(std::move(opener)); }
    // Setting an empty opener ends the replacement, so later tests do not call this lambda.
    ~UrlOpenerStandIn() { setUrlOpener({}); }
};

// When the opener returns true, openHelpFile succeeds silently. When it returns false, exactly one
// exclamation message is shown, naming the page path with native separators.
TEST(HelpFileTest, HelpThatCannotBeShownSaysWhy)
{
    ScopedProgramHome home;
    ScopedScriptedQuestions answers;
    QList<QUrl> handed;
    bool opens = true;
    UrlOpenerStandIn standIn([&](const QUrl& url) {
        handed << url;
        return opens;
    });
    const QString page = home.path() + QStringLiteral("/Vantorel help.html");

    // The page is written beside the program as "Vantorel help.html" and handed to the opener as a
    // local-file URL.
    EXPECT_TRUE(openHelpFile());
    EXPECT_EQ(handed, QList<QUrl>{QUrl::fromLocalFile(page)});
    EXPECT_TRUE(answers.script.asked.isEmpty());

    opens = false; // no program on this system opens the page
    EXPECT_FALSE(openHelpFile());
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text,
              QStringLiteral("The help cannot be shown: no program was found to open it.\n"
                             "Install a web browser, or open this file in one:\n")
                  + QDir::toNativeSeparators(page));
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Exclamation);
}

// If the program folder is read-only, the page is written to another folder and opened from there,
// with no message.
TEST(HelpFileTest, HelpPageThatCannotBeWrittenBesideTheProgramComesFromATemporaryFolder)
{
    ScopedProgramHome home;
    ScopedScriptedQuestions answers;
    QList<QUrl> handed;
    UrlOpenerStandIn standIn([&](const QUrl& url) {
        handed << url;
        return true;
    });
    {
        VANTOREL_READ_ONLY_FOLDER(readOnly, home.path());
        EXPECT_TRUE(openHelpFile());
    }
    EXPECT_TRUE(answers.script.asked.isEmpty());
    ASSERT_EQ(handed.size(), 1);
    const QString page = handed[0].toLocalFile();
    EXPECT_FALSE(page.startsWith(home.path()));
    EXPECT_EQ(readFile(page), HelpFile::ownHelpPage());
}

// The section runs from the error-messages heading to the next <h2>. If none follows, indexOf
// gives -1, the length is negative and mid returns the rest of the page.
TEST(HelpFileTest, ErrorMessagesQuoteTheReportsAsTheyAre)
{
    const QString page = QString::fromUtf8(HelpFile::ownHelpPage());
    const QString heading = QStringLiteral("<h2 id=\"error-messages\">");
    ASSERT_TRUE(page.contains(heading));
    const qsizetype from = page.indexOf(heading) + heading.size();
    const QString section = page.mid(from, page.indexOf(QStringLiteral("<h2"), from) - from);
    // Every text the section quotes is one the reports write, word for word.
    const QStringList reportTexts = {QStringLiteral("The complete path is the following:"), QStringLiteral("Wagon"),
                                     QStringLiteral("Engine")};
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    int quotes = 0;
    for (auto it = quoted.globalMatch(section); it.hasNext(); ++quotes) {
        // simplified() collapses line breaks and runs of spaces inside a quote, so an HTML line
        // wrap still matches the report text.
        const QString text = it.next().captured(1).simplified();
        EXPECT_TRUE(reportTexts.contains(text)) << qPrintable(text);
    }
    // Along with the check above, this ties the number of quotes to the three report texts.
    EXPECT_EQ(quotes, reportTexts.size());
    // A cab texture named with ".." is reported missing where the name leads, not in
    // the cab view's folder.
    const qsizetype cab = section.indexOf(QStringLiteral("<h3>Cabview files</h3>"));
    ASSERT_GE(cab, 0);
    // cab + 4 skips this section's own "<h3>", so the search finds the next heading.
    const QString cabText = section.mid(cab, section.indexOf(QStringLiteral("<h3>"), cab + 4) - cab);
    EXPECT_TRUE(cabText.contains(QStringLiteral("<code>..</code>"))) << qPrintable(cabText);
}

// Each topic the program sends the user to is an <h2>, and each #id link has a matching id. On
// this system a path shows with '/' in <code>, while the backslash form appears only once, in a
// <samp>.
TEST(HelpFileTest, EveryTopicTheProgramNamesIsInTheHelpWithNativePaths)
{
    const QString page = QString::fromUtf8(HelpFile::ownHelpPage());
    // The texts that send the user to a topic (tester's report window, aliasing warning).
    const QStringList topics = {QStringLiteral("Error messages"), QStringLiteral("Aliasing")};
    for (const QString& topic : topics)
        EXPECT_TRUE(page.contains(QStringLiteral("\">") + topic + QStringLiteral("</h2>"))) << qPrintable(topic);
    // Each section the contents line names is there.
    static const QRegularExpression link(QStringLiteral("href=\"#([a-z-]+)\""));
    for (auto it = link.globalMatch(page); it.hasNext();) {
        const QString id = it.next().captured(1);
        EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(id))) << qPrintable(id);
    }
    // Paths are this system's; the Windows form is shown once, in its note.
    const QString native = QDir::toNativeSeparators(QStringLiteral("TRAINS/TRAINSET"));
    EXPECT_TRUE(page.contains(QStringLiteral("<code>") + native + QStringLiteral("</code>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<samp>TRAINS\\TRAINSET</samp>")));
#if !defined(Q_OS_WIN)
    EXPECT_FALSE(page.contains(QStringLiteral("<code>TRAINS\\")));
#endif
}
#endif
