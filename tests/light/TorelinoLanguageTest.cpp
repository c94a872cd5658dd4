#include "TorelinoFixture.h"

#include "catalogue/frmDesc.h"
#include "common/QtQuestions.h"
#include "consist/StripImageListUi.h"
#include "consist/StripWidget.h"
#include "light/ProgramLanguage.h"
#include "shell/HelpFile.h"
#include "shell/HelpFileUi.h"
#include "shell/frmAbout.h"
#include "tests/support/ModalCatcher.h"

#include <QKeySequence>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QTranslator>
#include <QUrl>

#include <algorithm>

// Torelino started in one of its languages, looked at as the user sees it: the texts its
// windows, message boxes and help page show.
namespace {

struct Language {
    const char* name;
    int offset;
    // Qt's catalogues the distribution ships for the language; the first present one
    // speaks. None for English.
    QStringList qtCatalogues;
};

void PrintTo(const Language& language, std::ostream* out)
{
    *out << language.name;
}

const Language kEnglish{"English", 0, {}};
const Language kPortuguese{"Portuguese", 1000, {QStringLiteral("qtbase_pt_PT"), QStringLiteral("qtbase_pt_BR")}};
const Language kFrench{"French", 2000, {QStringLiteral("qtbase_fr")}};
const Language kGerman{"German", 3000, {QStringLiteral("qtbase_de")}};
const Language kSpanish{"Spanish", 4000, {QStringLiteral("qtbase_es")}};
const Language kItalian{"Italian", 5000, {QStringLiteral("qtbase_it")}};
const Language kDutch{"Dutch", 6000, {QStringLiteral("qtbase_nl")}};

// The words Qt's own catalogue gives a standard button in the language; empty when the
// catalogue is not installed.
QString qtButtonText(const Language& language, const char* english)
{
    if (language.qtCatalogues.isEmpty())
        return QString::fromLatin1(english);
    for (const QString& name : language.qtCatalogues) {
        QTranslator catalogue;
        if (QFile::exists(ProgramLanguage::qtCatalogueFolder() + u'/' + name + QStringLiteral(".qm"))
            && catalogue.load(name, ProgramLanguage::qtCatalogueFolder()))
            return catalogue.translate("QPlatformTheme", english);
    }
    return {};
}

QString missingCatalogue(const Language& language)
{
    return QStringLiteral("Qt's own %1 texts (%2 in %3) are not installed: tools/install-deps.sh installs "
                          "qt6-translations-l10n")
        .arg(QString::fromLatin1(language.name), language.qtCatalogues.join(QStringLiteral(" or ")),
             ProgramLanguage::qtCatalogueFolder());
}

// The desktop's opener replaced while the object lives.
struct UrlOpenerStandIn {
    explicit UrlOpenerStandIn(UrlOpener opener) { setUrlOpener(std::move(opener)); }
    ~UrlOpenerStandIn() { setUrlOpener({}); }
};

class TorelinoLanguageTest : public TorelinoTest, public ::testing::WithParamInterface<Language> {
protected:
    void TearDown() override
    {
        setQuestions(&m_questions.script);
        TorelinoTest::TearDown();
    }

    // Torelino on the generated installation in the language under test; its message
    // boxes on screen.
    bool startInLanguage(const QString& commandLine = {})
    {
        storeInstallation();
        m_registry.setValue(SettingKey::language, QString::number(GetParam().offset));
        if (!start(commandLine))
            return false;
        setQuestions(&m_onScreen);
        m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    // Opens a menu of the menu bar with the mouse and clicks one of its items.
    void clickMenuItem(const char* menuName, const QString& itemName)
    {
        QMenu* menu = m_window->findChild<QMenu*>(QString::fromLatin1(menuName));
        QAction* item = m_window->menuItem(itemName);
        ASSERT_TRUE(menu && item);
        QMenuBar* bar = m_window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // F1 as the user presses it; the page handed to the desktop, and its path.
    QString helpPageOnF1(QString* pagePath = nullptr)
    {
        QList<QUrl> handed;
        UrlOpenerStandIn standIn([&](const QUrl& url) {
            handed << url;
            return true;
        });
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        if (handed.size() != 1) {
            ADD_FAILURE() << "F1 handed " << handed.size() << " pages to the desktop";
            return {};
        }
        const QString path = handed[0].toLocalFile();
        if (pagePath)
            *pagePath = path;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "the help page " << qPrintable(path) << " cannot be read";
            return {};
        }
        return QString::fromUtf8(file.readAll());
    }

    QtQuestions m_onScreen;
};

// The page's paragraphs and list items as a browser shows their text.
QStringList shownBlocks(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (!block.text().trimmed().isEmpty())
            blocks << block.text().simplified();
    return blocks;
}

// A modifier key as Qt names it in a shortcut: in the run's language (as the menus show
// it) or in English.
QString modifierAsShortcutsName(Qt::Modifier modifier, QKeySequence::SequenceFormat format = QKeySequence::NativeText)
{
    const QString withKey = QKeySequence(modifier | Qt::Key_X).toString(format);
    const QString key = QKeySequence(Qt::Key_X).toString(format);
    QString name = withKey.chopped(key.size());
    if (name.endsWith(u'+'))
        name.chop(1);
    return name;
}

using TorelinoMessageButtons = TorelinoLanguageTest;

TEST_P(TorelinoMessageButtons, YesAndNoAreQtsOwnWordsOfTheChosenLanguage)
{
    const Language& language = GetParam();
    const QString yes = qtButtonText(language, "&Yes");
    const QString no = qtButtonText(language, "&No");
    ASSERT_FALSE(yes.isEmpty()) << qPrintable(missingCatalogue(language));
    if (language.offset != 0) {
        ASSERT_NE(yes, QStringLiteral("&Yes")); // the catalogue really speaks the language
    }
    ASSERT_TRUE(startInLanguage());

    // A wagon added, then New: the save question, answered No with the mouse.
    QListWidget* wagons = m_window->wagList;
    ASSERT_GT(wagons->count(), 0);
    const QPoint row = wagons->visualItemRect(wagons->item(0)).center();
    QTest::mouseClick(wagons->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(wagons->viewport(), Qt::LeftButton, {}, row);
    QString question;
    QStringList buttons;
    ModalCatcher box;
    box.act = [&](QWidget* modal) {
        auto* message = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(message);
        question = message->text();
        for (QAbstractButton* button : message->buttons())
            buttons << button->text();
        QTest::mouseClick(message->button(QMessageBox::No), Qt::LeftButton);
    };
    box.arm();
    QTest::mouseClick(m_window->Toolbar1->widgetForAction(m_window->toolButton(QStringLiteral("new"))),
                      Qt::LeftButton);
    EXPECT_EQ(question, light::text(570));
    std::ranges::sort(buttons);
    QStringList expected{yes, no};
    std::ranges::sort(expected);
    EXPECT_EQ(buttons, expected);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguageOfTheTable, TorelinoMessageButtons,
                         ::testing::Values(kEnglish, kPortuguese, kFrench, kGerman, kSpanish, kItalian, kDutch),
                         [](const auto& info) { return std::string(info.param.name); });

using TorelinoInLanguage = TorelinoLanguageTest;

TEST_P(TorelinoInLanguage, AboutBoxShowsTheTablesLinesInTheirOrderAndNoEnglishRightsLine)
{
    ASSERT_TRUE(startInLanguage());
    clickMenuItem("mnuHelp", QStringLiteral("mnuAbout"));
    frmAbout* about = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (about = m_window->findChild<frmAbout*>()) && about->isVisible(); }));

    EXPECT_EQ(about->windowTitle(), light::text(685) + QStringLiteral("Vantorel Light"));
    // Every line the box shows, top to bottom and left to right.
    QList<QLabel*> shown;
    for (QLabel* label : about->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            shown << label;
    std::ranges::sort(shown, [about](QLabel* a, QLabel* b) {
        const QPoint pa = a->mapTo(about, QPoint(0, 0));
        const QPoint pb = b->mapTo(about, QPoint(0, 0));
        return pa.y() + a->height() / 2 < pb.y() || (pa.y() == pb.y() && pa.x() < pb.x());
    });
    QStringList lines;
    for (QLabel* label : shown)
        lines << label->text();
    // "Translations by:" heads the acknowledgements, so the box does not end in a
    // heading with nothing under it.
    const QStringList expected{QStringLiteral("Vantorel Light"), QStringLiteral("\u00a9"), frmAbout::versionText(),
                               light::text(675), light::text(677), light::text(678), light::text(768),
                               light::text(679), light::text(680)};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(frmAbout::versionText().startsWith(light::text(674)));

    QPointer<frmAbout> closing(about);
    QTest::keyClick(about, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
}

TEST_P(TorelinoInLanguage, HelpDescribesTheLightEditionWithTheCommandsItShows)
{
    ASSERT_TRUE(startInLanguage());
    QString pagePath;
    const QString page = helpPageOnF1(&pagePath);
    ASSERT_FALSE(page.isEmpty());
    EXPECT_TRUE(pagePath.endsWith(QStringLiteral("/Vantorel Light help.html"))) << qPrintable(pagePath);

    // Every command and tool tip the window shows is named as it shows it.
    QStringList commands;
    QList<QAction*> items = m_window->menuBar()->actions();
    while (!items.isEmpty()) {
        QAction* item = items.takeFirst();
        if (!item->isVisible() || item->isSeparator())
            continue;
        commands << item->text();
        if (item->menu())
            items += item->menu()->actions();
    }
    for (QAction* button : m_window->Toolbar1->actions())
        if (button->isVisible() && !button->isSeparator())
            commands << button->toolTip();
    auto* strip = m_window->findChild<StripWidget*>(QStringLiteral("stripArea"));
    ASSERT_TRUE(strip);
    for (QPushButton* button : strip->findChildren<QPushButton*>())
        if (!button->toolTip().isEmpty())
            commands << button->toolTip();
    commands << m_window->Command3->text() << m_window->Command1->toolTip() << m_window->Command2->toolTip();
    ASSERT_GT(commands.size(), 40);
    for (const QString& command : std::as_const(commands))
        EXPECT_TRUE(page.contains(command.toHtmlEscaped())) << qPrintable(command);
    // Nothing of what only the full edition has: its menus, items and buttons.
    QStringList fullOnly;
    for (const QString& name : LightMainWindow::fullEditionMenus()) {
        QMenu* menu = m_window->findChild<QMenu*>(name);
        ASSERT_TRUE(menu);
        fullOnly << menu->title();
        for (QAction* item : menu->actions())
            if (!item->isSeparator())
                fullOnly << item->text();
    }
    for (const QString& name : LightMainWindow::fullEditionMenuItems())
        fullOnly << m_window->menuItem(name)->text();
    for (const QString& key : LightMainWindow::fullEditionToolButtons())
        fullOnly << m_window->toolButton(key)->toolTip();
    fullOnly.removeAll(QString());
    ASSERT_GE(fullOnly.size(), 10);
    for (QString text : std::as_const(fullOnly)) {
        text.remove(u'&');
        EXPECT_FALSE(page.contains(text, Qt::CaseInsensitive)) << qPrintable(text);
    }

    // When no program opens the page the user is told so, in a box with the language's
    // own button.
    const QString ok = qtButtonText(GetParam(), "OK");
    ASSERT_FALSE(ok.isEmpty()) << qPrintable(missingCatalogue(GetParam()));
    UrlOpenerStandIn nothingOpens([](const QUrl&) { return false; });
    QString message;
    QStringList buttons;
    ModalCatcher box;
    box.act = [&](QWidget* modal) {
        auto* shownBox = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(shownBox);
        message = shownBox->text();
        for (QAbstractButton* button : shownBox->buttons())
            buttons << button->text();
        QTest::keyClick(shownBox, Qt::Key_Return);
    };
    box.arm();
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    EXPECT_EQ(message, HelpFile::helpNotOpenedText(pagePath));
    EXPECT_EQ(buttons, QStringList{ok});
}

// What the page says the program does, against what it does: each sentence the user
// could act on, with what it must tell and what it must not claim.
TEST_P(TorelinoInLanguage, HelpTellsWhatTheProgramDoes)
{
    ASSERT_TRUE(startInLanguage());
    const QString page = helpPageOnF1();
    ASSERT_FALSE(page.isEmpty());
    const QStringList blocks = shownBlocks(page);
    const QString shown = blocks.join(u'\n');

    // Ctrl and Shift as the paste and delete buttons' tool tips, which the page quotes,
    // name them: one name for each key throughout, also where the table leaves those tool
    // tips English while Qt's texts are translated (French "Maj", Spanish "Control"). The
    // Exit keys as its menu shows them, with Ctrl so named.
    const QString menusExitKeys =
        m_window->menuItem(QStringLiteral("mnuExit"))->shortcut().toString(QKeySequence::NativeText);
    const QString del = QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText);
    ASSERT_FALSE(menusExitKeys.isEmpty() || del.isEmpty());
    if (GetParam().offset == kGerman.offset) {
        ASSERT_EQ(menusExitKeys, QStringLiteral("Strg+X")) << qPrintable(missingCatalogue(GetParam()));
    }
    if (GetParam().offset == kFrench.offset) {
        ASSERT_EQ(modifierAsShortcutsName(Qt::SHIFT), QStringLiteral("Maj")) << qPrintable(missingCatalogue(GetParam()));
    }
    QString exitKeys;
    QString shift;
    for (const auto& [modifier, tipId] : {std::pair{Qt::CTRL, 543}, std::pair{Qt::SHIFT, 544}}) {
        const QString tip = light::text(tipId);
        const QString native = modifierAsShortcutsName(modifier);
        const QString english = modifierAsShortcutsName(modifier, QKeySequence::PortableText);
        const QString named = tip.contains(native, Qt::CaseInsensitive) ? native : english;
        ASSERT_TRUE(tip.contains(named, Qt::CaseInsensitive)) << qPrintable(tip);
        EXPECT_TRUE(shown.contains(tip)) << qPrintable(tip);
        EXPECT_TRUE(shown.contains(named + QStringLiteral("+click"))) << qPrintable(named);
        for (const QString& other : {native, english}) {
            if (other.compare(named, Qt::CaseInsensitive) != 0) {
                EXPECT_FALSE(shown.contains(other + u'+')) << qPrintable(other);
            }
        }
        if (modifier == Qt::SHIFT)
            shift = named;
        else
            exitKeys = named + menusExitKeys.mid(native.size());
    }
    EXPECT_TRUE(shown.contains(light::text(506) + QStringLiteral(" (") + exitKeys + u')')) << qPrintable(exitKeys);

    struct Fact {
        const char* what;
        QString sentence;   // names the block the fact is told in
        QStringList tells;  // what that block must say
        QStringList claims; // what it must not
    };
    const Fact facts[] = {
        {"the start-errors button: on the toolbar, its tool tip quoted as one, a click opens the report, "
         "a right-click asks before the report goes to the trash",
         light::text(549),
         {QStringLiteral("toolbar"), QStringLiteral("the tool tip \"") + light::text(549) + u'"',
          QStringLiteral("click on the button opens the report"),
          QStringLiteral("A right-click asks whether to send the report to the trash")},
         {QStringLiteral("beside the lists"), QStringLiteral("right-click sends the report")}},
        {"the report lists problems met in the unit files read, not files that could not be read",
         QStringLiteral("StartErrors.txt"),
         {QStringLiteral("meets problems in the unit files it reads")},
         {QStringLiteral("unit files it cannot read")}},
        {"debug mode counts from the next start or the next change of the MSTS folder",
         light::text(533),
         {QStringLiteral("from the next start, or from the next change of the folder with ") + light::text(527)
              + QStringLiteral(" - ") + light::text(528)},
         {}},
        {"the Delete key sends the unit's whole folder to the trash, other units in it too",
         del + QStringLiteral(" key"),
         {QStringLiteral("whole folder"), QStringLiteral("every other unit kept in that folder")},
         {QStringLiteral("unit's files")}},
        {"Shift+clicks between Ctrl+clicks keep the choice",
         QStringLiteral("starts a new choice"),
         {shift + QStringLiteral("+clicks keep the choice going")},
         {QStringLiteral("after any other click")}},
        {"a click on a name selects the unit's line; the picture shows only in an open picture window",
         light::text(751),
         {QStringLiteral("selects the unit's line in its list"), QStringLiteral("when the picture window is open")},
         {QStringLiteral(": the unit's picture and description")}},
        {"a screenshot becomes a picture only as an SFCAN*.bmp file",
         QStringLiteral("Take a screenshot"),
         {QStringLiteral("BMP file whose name begins with SFCAN"), QStringLiteral("as JPEG files gives no picture")},
         {QStringLiteral("stores it beside the unit file as its picture and closes the viewer")}},
        {"the refresh buttons lie in the installed units box",
         light::text(550),
         {light::text(561)},
         {QStringLiteral("beside the lists")}},
    };
    for (const Fact& fact : facts) {
        SCOPED_TRACE(fact.what);
        const QStringList told = blocks.filter(fact.sentence);
        if (told.size() != 1) {
            ADD_FAILURE() << told.size() << " blocks tell of " << qPrintable(fact.sentence);
            continue;
        }
        for (const QString& phrase : fact.tells)
            EXPECT_TRUE(told[0].contains(phrase)) << qPrintable(phrase) << "\n in: " << qPrintable(told[0]);
        for (const QString& phrase : fact.claims)
            EXPECT_FALSE(shown.contains(phrase)) << qPrintable(phrase);
    }

    // Every sentence ends in its stop, also one that ends in a quoted text: no closing
    // quote ends a block or is followed by the capital of the next sentence.
    for (const QString& block : blocks) {
        bool inQuote = false;
        for (qsizetype i = 0; i < block.size(); ++i) {
            if (block[i] != u'"')
                continue;
            inQuote = !inQuote;
            if (inQuote)
                continue;
            const QString after = block.mid(i + 1).trimmed();
            EXPECT_FALSE(after.isEmpty() || (block.mid(i + 1, 1) == QStringLiteral(" ") && after[0].isUpper()))
                << "a sentence ends in a quote without its stop: " << qPrintable(block);
        }
        EXPECT_FALSE(inQuote) << "an unclosed quote: " << qPrintable(block);
    }
}

TEST_P(TorelinoInLanguage, UnitNotInstalledShowsItsFrameWithoutEnglishWords)
{
    ASSERT_FALSE(m_generated.consists.isEmpty());
    const GeneratedConsist& consist = m_generated.consists[0];
    ASSERT_FALSE(consist.units.isEmpty());
    const ConsistUnitRef& first = consist.units[0];
    const GeneratedUnit* unit =
        m_generated.findUnit(first.name + (first.isEngine ? QStringLiteral(".eng") : QStringLiteral(".wag")));
    ASSERT_TRUE(unit);
    ASSERT_TRUE(QFile::remove(unit->filePath));
    ASSERT_TRUE(startInLanguage(u'"' + consist.filePath + u'"'));

    auto* strip = m_window->findChild<StripWidget*>(QStringLiteral("stripArea"));
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->Picture1[0]->shownKey(), QStringLiteral("NOTFOUND"));
    const QImage picture = strip->Picture1[0]->grab().toImage();
    // The orange of the frame, and of words if there were any.
    auto orange = [](QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 100 && qGreen(pixel) < 200 && qBlue(pixel) < 110; };
    auto orangeIn = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += orange(picture.pixel(x, y)) ? 1 : 0;
        return count;
    };
    const qreal unitSize = picture.height() / qreal(ImageList1::kDesignHeight);
    const int margin = qCeil(8 * unitSize);
    EXPECT_GT(orangeIn(picture.rect()), 0); // the frame is there
    EXPECT_EQ(orangeIn(picture.rect().adjusted(margin, margin, -margin, -margin)), 0);
}

TEST_P(TorelinoInLanguage, PictureWindowShowsNoEnglishWordsForAUnitWithoutPicture)
{
    // The wagons' pictures taken away.
    for (const GeneratedUnit& unit : m_generated.wagons) {
        if (!unit.picturePath.isEmpty()) {
            ASSERT_TRUE(QFile::remove(unit.picturePath));
        }
    }
    ASSERT_TRUE(startInLanguage());
    QListWidget* wagons = m_window->wagList;
    ASSERT_GT(wagons->count(), 0);
    const QPoint line = wagons->visualItemRect(wagons->item(0)).center();
    QTest::mouseClick(wagons->viewport(), Qt::LeftButton, {}, line);
    QTest::mouseClick(wagons->viewport(), Qt::RightButton, {}, line);
    frmDesc* desc = frmDesc::current();
    ASSERT_TRUE(desc && desc->isVisible());
    ASSERT_TRUE(desc->placeholderShown());

    // The placeholder as the window shows it: the drawing of a wagon, and under its rail
    // only the light ground, where a caption would stand.
    auto* placeholder = desc->findChild<QLabel*>(QStringLiteral("Image2"));
    ASSERT_TRUE(placeholder && placeholder->isVisible());
    const QImage picture = placeholder->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QRect underTheRail(picture.width() / 20, picture.height() * 152 / 204, picture.width() * 18 / 20,
                             picture.height() * 46 / 204);
    int ink = 0;
    for (int y = underTheRail.top(); y <= underTheRail.bottom(); ++y)
        for (int x = underTheRail.left(); x <= underTheRail.right(); ++x)
            ink += qGray(picture.pixel(x, y)) < 200 ? 1 : 0;
    EXPECT_EQ(ink, 0) << "words under the placeholder's drawing";
    frmDesc::closeCurrent();
}

INSTANTIATE_TEST_SUITE_P(EveryLanguageOfTheTable, TorelinoInLanguage,
                         ::testing::Values(kEnglish, kPortuguese, kFrench, kGerman, kSpanish, kItalian, kDutch),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
