#include "tests/support/ArtefactFolder.h"
#include "TorelinoFixture.h"
#include "tests/support/MenuToolTips.h"

#include "light/UiStringTable.h"
#include "common/OutsideProgram.h"
#include "shell/HelpFile.h"
#include "shell/StartUp.h"
#include "FakeDesktopOpener.h"
#include "common/WindowPlacement.h"
#include "light/LightStartUp.h"
#include "shell/frm3DViewer.h"

#include <QMouseEvent>
#include "tests/support/ModalCatcher.h"
#include "consist/ConsistModel.h"
#include "consist/StripWidget.h"
#include "consist/frmDep.h"
#include "consist/frmLoadCon.h"
#include "catalogue/frmDesc.h"
#include "ScopedEnvironment.h"
#include "StoredPlacesOffTheScreen.h"

#include <QFileInfo>
#include <QToolButton>
#include <QScopeGuard>
#include <QTest>

TEST_F(TorelinoTest, FirstStartAsksForFolderAndEditorThenOpensAtTheDefaultPlace)
{
    frmPath::testDriver = [this](frmPath& dialog) {
        m_asked << QStringLiteral("frmPath");
        dialog.Text1->setText(m_generated.mstsPath);
        dialog.clickSet();
    };
    ASSERT_TRUE(start());
    EXPECT_EQ(m_asked, (QStringList{QStringLiteral("frmPath"), QStringLiteral("Defeditor")}));
    EXPECT_TRUE(m_questions.script.asked.isEmpty());
    const qreal dpi = m_window->logicalDpiY();
    EXPECT_EQ(m_window->pos(), QPoint(twipsToPixels(1000, dpi), twipsToPixels(1000, dpi)));
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuLocAll"))->isChecked());
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuWagAll"))->isChecked());
    EXPECT_FALSE(m_light->mnuDebug->isChecked());
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuShowPic"))->isChecked());
    EXPECT_GT(m_window->locList->count(), 0);
    // The filters' "All" is for this run only.
    EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("Show Locomotives")), std::nullopt);
    EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("Show Wagons")), std::nullopt);
    EXPECT_TRUE(RegistrySettings::stored(RegistrySettings::kPaths, QStringLiteral("Program Path")).has_value());
    // The light edition keeps no settings file.
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("settings.bin"))));
}

// A place stored at a larger scale or on a larger screen: the window opens whole on this
// screen, not with only its title bar's corner on it; a place on the screen is kept.
TEST_F(TorelinoTest, StoredPlaceOffTheScreenOpensTheWindowWholeOnIt)
{
    std::vector<StoredPlacesOffTheScreen::Stored> places;
    ASSERT_NO_FATAL_FAILURE(StoredPlacesOffTheScreen::fill(places, LightStartUp::kDefaultLeft,
                                                           LightStartUp::kDefaultTop, LightStartUp::kDefaultHeight));
    storeInstallation();
    for (const StoredPlacesOffTheScreen::Stored& place : places) {
        SCOPED_TRACE(place.what);
        m_registry.setInteger(SettingKey::mainFormLeft, place.left);
        m_registry.setInteger(SettingKey::mainFormTop, place.top);
        m_registry.setInteger(SettingKey::mainFormHeight, place.height);
        ASSERT_TRUE(start());
        StoredPlacesOffTheScreen::expectWholeOnIt(*m_window);
        m_window.reset();
    }
    // A place and height the screen holds stay as stored.
    m_registry.setInteger(SettingKey::mainFormLeft, 1500);
    m_registry.setInteger(SettingKey::mainFormTop, 750);
    m_registry.setInteger(SettingKey::mainFormHeight, 7000);
    ASSERT_TRUE(start());
    EXPECT_EQ(m_window->pos(), QPoint(twipsToPixels(1500), twipsToPixels(750)));
    EXPECT_NEAR(m_window->outerHeightTwips(), 7000, 15); // whole pixels
}

TEST_F(TorelinoTest, GermanStartShowsTheLightMenusAndClosesCleanly)
{
    storeInstallation();
    m_registry.setValue(SettingKey::language, QStringLiteral("3000"));
    ASSERT_TRUE(start(QStringLiteral("/d")));
    EXPECT_EQ(m_registry.value(SettingKey::debugMode), QStringLiteral("on"));
    EXPECT_TRUE(m_state.debugMode);
    EXPECT_TRUE(m_light->mnuDebug->isChecked());

    for (const char* hidden : {"mnuEdit", "mnuTests", "mnuMisc"})
        EXPECT_FALSE(menu(hidden)->menuAction()->isVisible()) << hidden;
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuConsUse"))->isVisible());
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuActsUse"))->isVisible());
    EXPECT_EQ(menu("mnuConsists")->title(), QStringLiteral("Zugverbände"));
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuLoad"))->text(), QStringLiteral("Laden"));
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuLocAI"))->text(), QStringLiteral("AI engines"));
    EXPECT_EQ(m_light->mnuDebug->text(), QStringLiteral("Debug-Modus"));
    EXPECT_EQ(m_light->mnuLang->text(), QStringLiteral("Sprachen"));
    // No access keys on any item the light window shows.
    for (QAction* top : m_window->menuBar()->actions()) {
        if (!top->isVisible())
            continue;
        EXPECT_FALSE(top->text().contains(u'&')) << qPrintable(top->text());
        QList<QAction*> items = top->menu()->actions();
        while (!items.isEmpty()) {
            QAction* item = items.takeFirst();
            if (!item->isVisible())
                continue;
            EXPECT_FALSE(item->text().contains(u'&')) << qPrintable(item->text());
            if (item->menu())
                items += item->menu()->actions();
        }
    }
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuExit"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));

    // Fourteen toolbar places: eleven buttons and three separators.
    QStringList shown;
    for (QAction* action : m_window->Toolbar1->actions())
        if (action->isVisible())
            shown << (action->isSeparator() ? QStringLiteral("|") : action->data().toString());
    EXPECT_EQ(shown.size(), 14) << qPrintable(shown.join(u' '));
    EXPECT_EQ(shown.count(QStringLiteral("|")), 3);
    EXPECT_EQ(m_window->toolButton(QStringLiteral("exit"))->toolTip(), QStringLiteral("Programm beenden"));
    EXPECT_EQ(m_window->toolButton(QStringLiteral("3dview"))->toolTip(), QStringLiteral("3D-Ansicht"));
    // The light window has no parameter editors, so no pictures for them and no tip
    // that speaks of commands to come.
    for (QLabel* picture : {m_window->Image1, m_window->Image2, m_window->Image3, m_window->Image4})
        EXPECT_TRUE(picture->isHidden()) << qPrintable(picture->objectName());
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), m_window->centralWidget()->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window->centralWidget(), &move);
    EXPECT_TRUE(m_window->Image1->isHidden());
    for (QAction* action : m_window->findChildren<QAction*>())
        EXPECT_FALSE(action->toolTip().contains(QStringLiteral("available"))) << qPrintable(action->toolTip());
    {
        frm3DViewer viewer(m_state);
        EXPECT_EQ(viewer.Command1->text(), light::text(670));
        EXPECT_EQ(viewer.Command2->text(), light::text(671));
    }
    EXPECT_EQ(m_window->Command3->text(), QStringLiteral("Vorschau"));
    EXPECT_EQ(m_window->findChild<QLabel*>(QStringLiteral("Label12"))->text(), QStringLiteral("Installierte Fahrzeuge"));

    // A picture of the window for whoever looks at the test's results.
    const QString artefacts = artefactFolder(QStringLiteral(VANTOREL_ARTEFACT_DIR));
    ASSERT_FALSE(artefacts.isEmpty());
    EXPECT_TRUE(m_window->grab().save(artefacts + QStringLiteral("/torelino-main-de.png")));

    m_window->close();
    EXPECT_TRUE(m_window->programEnded());
    EXPECT_TRUE(m_registry.integer(SettingKey::mainFormLeft).has_value());
    EXPECT_TRUE(m_registry.integer(SettingKey::mainFormHeight).has_value());
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("settings.bin"))));
}

TEST_F(TorelinoTest, DebugItemChangesOnlyTheStoredValue)
{
    storeInstallation();
    ASSERT_TRUE(start());
    EXPECT_FALSE(m_state.debugMode);
    m_light->mnuDebug->trigger();
    EXPECT_EQ(m_registry.value(SettingKey::debugMode), QStringLiteral("on"));
    EXPECT_TRUE(m_light->mnuDebug->isChecked());
    m_light->mnuDebug->trigger();
    EXPECT_EQ(m_registry.value(SettingKey::debugMode), QStringLiteral("off"));
    EXPECT_FALSE(m_state.debugMode);
}

TEST_F(TorelinoTest, FilterCommandsAndPictureOptionAreStoredOneByOne)
{
    storeInstallation();
    m_registry.setValue(SettingKey::wagonFilter, QStringLiteral("Tender"));
    ASSERT_TRUE(start());
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuTenders"))->isChecked());
    m_window->menuItem(QStringLiteral("mnuDiesel"))->trigger();
    EXPECT_EQ(m_registry.value(SettingKey::engineFilter), QStringLiteral("Diesel"));
    EXPECT_EQ(m_registry.value(SettingKey::wagonFilter), QStringLiteral("Tender"));
    m_window->menuItem(QStringLiteral("mnuShowPic"))->trigger();
    EXPECT_EQ(m_registry.value(SettingKey::showPicture), QStringLiteral("on"));
}

TEST_F(TorelinoTest, ListDelOpensTheLightWindowOfConsistsUsingTheUnit)
{
    storeInstallation();
    ASSERT_TRUE(start());
    QListWidget* list = m_window->wagList;
    ASSERT_GT(list->count(), 0);
    // A wagon whose name and folder hold no blank can be named bare.
    int row = 0;
    auto blankFree = [this, list](int i) {
        const UnitRecord& unit = m_state.wagonTable.at(m_window->unitIndexOf(list->item(i)));
        return !unit.fileName.contains(u' ') && !unit.folderName.contains(u' ');
    };
    while (row < list->count() && !blankFree(row))
        ++row;
    ASSERT_LT(row, list->count());
    const UnitRecord& wagon = m_state.wagonTable.at(m_window->unitIndexOf(list->item(row)));
    const QString name = wagon.fileName.chopped(4);
    // One consist names the wagon bare, one only in quotes.
    auto writeConsist = [this](const QString& file, const QString& reference) {
        const QString text =
            QStringLiteral("SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\t\tDurability ( 1.00000 )\r\n"
                           "\t\tWagon (\r\n\t\t\t")
            + reference + QStringLiteral("\r\n\t\t)\r\n)\r\n");
        QFile out(m_generated.consistsPath + u'/' + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("\xFF\xFE");
        out.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    writeConsist(QStringLiteral("bare.con"), QStringLiteral("WagonData ( %1 %2 )").arg(name, wagon.folderName));
    writeConsist(QStringLiteral("quoted.con"), QStringLiteral("WagonData ( \"%1\" \"%2\" )").arg(name, wagon.folderName));

    list->setFocus();
    list->setCurrentRow(row);
    m_questions.script.queue(Answer::No);  // keep the wagon
    m_questions.script.queue(Answer::Yes); // but look for its consists
    QStringList listed;
    QString caption;
    bool deleteIsDefault = false;
    ModalCatcher catcher;
    catcher.act = [&](QWidget* modal) {
        if (auto* dep = qobject_cast<frmDep*>(modal)) {
            listed = dep->entries();
            caption = dep->windowTitle();
            deleteIsDefault = dep->Command1->isDefault();
        }
        modal->close();
    };
    catcher.arm();
    QTest::keyClick(list, Qt::Key_Delete);

    EXPECT_EQ(catcher.className, QStringLiteral("frmDep"));
    EXPECT_EQ(caption, QStringLiteral("Wagon dependencies..."));
    // The quoted reference loads the wagon as the bare one does; each consist stands once.
    EXPECT_EQ(listed.count(QStringLiteral("bare.con")), 1);
    EXPECT_EQ(listed.count(QStringLiteral("quoted.con")), 1);
    EXPECT_TRUE(deleteIsDefault);
    EXPECT_TRUE(QFile::exists(m_generated.consistsPath + QStringLiteral("/bare.con")));
    EXPECT_EQ(m_questions.script.unscripted, 0);
}

// Del where the trash refuses: told, and nothing more; the unit stays on its list.
TEST_F(TorelinoTest, DelThatTheTrashRefusesStopsAfterTheMessage)
{
    storeInstallation();
    const QString data = m_msts.filePath(QStringLiteral("refusing-data"));
    ASSERT_TRUE(QDir().mkpath(data));
    QFile blocker(data + QStringLiteral("/Trash"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScopedEnvironment trashHome("XDG_DATA_HOME", data);
    ASSERT_TRUE(start());
    QListWidget* list = m_window->wagList;
    ASSERT_GT(list->count(), 1);
    const int count = list->count();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    const UnitRecord wagon = m_state.wagonTable.at(m_window->unitIndexOf(list->item(0)));
    const QString status = m_window->statusPanel1->text();

    list->setFocus();
    m_questions.script.asked.clear();
    m_questions.script.queue(Answer::Yes); // delete the folder
    m_questions.script.queue(Answer::No);  // were a search offered: no window that waits
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(m_questions.script.asked.size(), 2);
    EXPECT_TRUE(m_questions.script.asked[1].text.contains(QStringLiteral("could not be moved to the trash and was not deleted")))
        << qPrintable(m_questions.script.asked[1].text);
    EXPECT_TRUE(QFileInfo::exists(m_generated.trainsetPath + u'/' + wagon.folderName));
    EXPECT_EQ(list->count(), count);
    EXPECT_EQ(m_window->statusPanel1->text(), status);
    // Never opened, it is not opened by the refused Del either.
    EXPECT_FALSE(frmDesc::current() && frmDesc::current()->isVisible());
    frmDesc::closeCurrent();
}

// Del, Yes: the picture window ("Description of this unit") comes back after the unit
// went only when it was open before; with "Always show picture" off and the window
// never opened, it stays closed.
TEST_F(TorelinoTest, DelLeavesThePictureWindowOpenOrClosedAsItWas)
{
    QTemporaryDir trash;
    ScopedEnvironment trashHome("XDG_DATA_HOME", trash.path());
    storeInstallation();
    ASSERT_TRUE(start());
    const auto pictureShown = [] { return frmDesc::current() && frmDesc::current()->isVisible(); };
    const auto guard = qScopeGuard([] { frmDesc::closeCurrent(); });
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        for (QListWidget* list : {m_window->locList, m_window->wagList}) {
            SCOPED_TRACE(list->objectName().toStdString());
            ASSERT_GT(list->count(), 0);
            const QPoint first = list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
            if (open)
                QTest::mouseClick(list->viewport(), Qt::RightButton, {}, first);
            ASSERT_EQ(pictureShown(), open);
            const UnitRecord unit = list == m_window->locList
                ? m_state.engineTable.at(m_window->unitIndexOf(list->item(0)))
                : m_state.wagonTable.at(m_window->unitIndexOf(list->item(0)));
            list->setFocus();
            m_questions.script.queue(Answer::Yes); // delete the folder
            m_questions.script.queue(Answer::No);  // no search of the consists
            QTest::keyClick(list, Qt::Key_Delete);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(QFileInfo::exists(unit.folderPath + u'/' + unit.fileName));
            EXPECT_EQ(pictureShown(), open);
        }
    }
    EXPECT_EQ(m_questions.script.unscripted, 0);
}

// After Del sent a unit's folder to the trash, the status line no longer names it.
TEST_F(TorelinoTest, DelLeavesTheStatusLineNamingNoDeletedUnit)
{
    QTemporaryDir trash;
    ScopedEnvironment trashHome("XDG_DATA_HOME", trash.path());
    storeInstallation();
    ASSERT_TRUE(start());
    QListWidget* list = m_window->wagList;
    ASSERT_GT(list->count(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    const UnitRecord wagon = m_state.wagonTable.at(m_window->unitIndexOf(list->item(0)));
    ASSERT_TRUE(m_window->statusPanel1->text().endsWith(QStringLiteral(" -- ") + wagon.displayName));

    list->setFocus();
    m_questions.script.queue(Answer::Yes); // delete the folder
    m_questions.script.queue(Answer::No);  // no search of the consists
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_FALSE(QFileInfo::exists(m_generated.trainsetPath + u'/' + wagon.folderName));
    EXPECT_TRUE(m_window->statusPanel1->text().isEmpty()) << qPrintable(m_window->statusPanel1->text());
    EXPECT_EQ(m_questions.script.unscripted, 0);
    frmDesc::closeCurrent();
}

#if defined(Q_OS_LINUX)
// F1 and the start-errors report in an editor chosen as "Wordpad" both go to the desktop's
// opener; when it ends reporting that it found no program, the user is told so; when the
// program it found ran and failed at once, the user is told that, naming the opener and
// the file.
TEST_F(TorelinoTest, HelpAndReportTellWhenTheDesktopsOpenerFoundNoProgram)
{
    FakeDesktopOpener opener;
    storeInstallation();
    m_registry.setValue(SettingKey::editorPath, opener.path());
    ASSERT_TRUE(start());
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    QFile report(startErrorsPath());
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write("Folder X\r\n\r\n");
    report.close();
    m_window->cmdStartErrors->show();

    struct Ending {
        const char* how;
        bool foundNoProgram;
    };
    for (const Ending& ending : {Ending{"4", false}, Ending{"3", true}, Ending{"0", false}}) {
        SCOPED_TRACE(ending.how);
        opener.endWith(QString::fromLatin1(ending.how));
        m_questions.script.asked.clear();
        const qsizetype before = opener.handed().size();

        QTest::keyClick(m_window.get(), Qt::Key_F1);
        ASSERT_TRUE(QTest::qWaitFor([] { return watchedProgramsRunning() == 0; }, 30000));
        ASSERT_EQ(opener.handed().size(), before + 1);
        const QString page = opener.handed().last();
        EXPECT_TRUE(page.endsWith(QStringLiteral("/Vantorel Light help.html"))) << qPrintable(page);
        // The start-errors button opens the report in the editor.
        QTest::mouseClick(m_window->cmdStartErrors, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([] { return watchedProgramsRunning() == 0; }, 30000));
        EXPECT_EQ(opener.handed().mid(before), (QStringList{page, startErrorsPath()}));

        QStringList told;
        for (const Message& message : std::as_const(m_questions.script.asked)) {
            told << message.text;
            EXPECT_EQ(message.icon, MessageIcon::Exclamation);
        }
        QStringList expected;
        if (ending.foundNoProgram)
            expected << HelpFile::helpNotOpenedText(page) << openerFoundNoProgramText(startErrorsPath());
        else if (QLatin1String(ending.how) != QLatin1String("0"))
            expected << outsideProgramFailedText(opener.path(), page, {false, 4, {}})
                     << outsideProgramFailedText(opener.path(), startErrorsPath(), {false, 4, {}});
        EXPECT_EQ(told, expected);
    }
}
#endif

TEST_F(TorelinoTest, StripPressesFollowTheLightRules)
{
    storeInstallation();
    ASSERT_TRUE(start());
    auto* strip = m_window->findChild<StripWidget*>(QStringLiteral("stripArea"));
    ASSERT_NE(strip, nullptr);
    ConsistModel& model = strip->model();
    ASSERT_GE(m_window->wagList->count(), 1);
    m_window->wagList->setCurrentRow(0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(model.addUnitFromList(false, m_window->unitIndexOf(m_window->wagList->item(0))));
    model.cmdHome();

    QTest::mouseClick(strip->Picture1[1], Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(strip->Picture1[2], Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(model.selectedUnits().size(), 3); // two units and the end entry
    // A plain click only selects the look; the full strip's click would start a new buffer.
    QTest::mouseClick(strip->Picture1[0], Qt::LeftButton);
    EXPECT_EQ(model.selectedUnits().size(), 3);
    EXPECT_TRUE(model.slot(0).imageKey.endsWith(QStringLiteral("SEL")));
    EXPECT_FALSE(model.slot(1).imageKey.endsWith(QStringLiteral("SEL")));
    EXPECT_EQ(strip->Picture1[0]->shownKey(), model.slot(0).imageKey);
    // Paste needs no selection flag in the light editor.
    model.pasteUnits();
    EXPECT_EQ(model.slot(4).displayName, model.slot(2).displayName);
    EXPECT_TRUE(m_questions.script.asked.isEmpty());
}

TEST_F(TorelinoTest, EveryHandOffAsksInTheRunsLanguageBeforeAChangedConsistIsReplaced)
{
    storeInstallation();
    m_registry.setValue(SettingKey::language, QStringLiteral("3000"));
    ASSERT_TRUE(start());
    ConsistModel* model = m_window->findChild<ConsistModel*>();
    ASSERT_TRUE(model);
    QListWidget* wagons = m_window->wagList;
    ASSERT_GT(wagons->count(), 0);
    const QString saveQuestion = light::text(570);
    auto rowCentre = [](QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); };
    // A wagon added; the save question to come is answered No unless told otherwise.
    auto edit = [&](bool queueNo = true) {
        QTest::mouseClick(wagons->viewport(), Qt::LeftButton, {}, rowCentre(wagons, 0));
        QTest::mouseDClick(wagons->viewport(), Qt::LeftButton, {}, rowCentre(wagons, 0));
        ASSERT_TRUE(model->consistChanged());
        m_questions.script.asked.clear();
        if (queueNo)
            m_questions.script.queue(Answer::No);
    };
    auto askedFirst = [&] {
        ASSERT_FALSE(m_questions.script.asked.isEmpty());
        EXPECT_EQ(m_questions.script.asked[0].text, saveQuestion);
        EXPECT_EQ(m_questions.script.asked[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(m_questions.script.unscripted, 0);
    };

    // The chooser.
    edit();
    ModalCatcher chooser;
    chooser.act = [](QWidget* modal) {
        auto* window = qobject_cast<frmLoadCon*>(modal);
        ASSERT_TRUE(window);
        ASSERT_GT(window->conList->count(), 0);
        QTest::mouseClick(window->conList->viewport(), Qt::LeftButton, {},
                          window->conList->visualItemRect(window->conList->item(0)).center());
        QTest::mouseClick(window->OKButton, Qt::LeftButton);
    };
    chooser.arm();
    m_window->menuItem(QStringLiteral("mnuLoad"))->trigger();
    EXPECT_EQ(chooser.className, QStringLiteral("frmLoadCon"));
    askedFirst();
    EXPECT_FALSE(model->consistChanged());

    // The consists that use a unit: Del on a wagon the generated consist names, No to
    // deleting it, Yes to the search, and a double click on the consist found.
    int row = -1;
    for (int i = 0; i < wagons->count() && row < 0; ++i) {
        const UnitRecord& wagon = m_state.wagonTable.at(m_window->unitIndexOf(wagons->item(i)));
        for (const ConsistUnitRef& ref : m_generated.consists[0].units)
            if (!ref.isEngine && ref.name.compare(wagon.fileName.chopped(4), Qt::CaseInsensitive) == 0)
                row = i;
    }
    ASSERT_GE(row, 0);
    edit(false);
    QTest::mouseClick(wagons->viewport(), Qt::LeftButton, {}, rowCentre(wagons, row));
    m_questions.script.queue(Answer::No);  // keep the wagon
    m_questions.script.queue(Answer::Yes); // look for its consists
    m_questions.script.queue(Answer::No);  // do not save the changed consist
    ModalCatcher dependencies;
    dependencies.act = [](QWidget* modal) {
        auto* dep = qobject_cast<frmDep*>(modal);
        ASSERT_TRUE(dep);
        ASSERT_GT(dep->conList->count(), 0);
        const QPoint at = dep->conList->visualItemRect(dep->conList->item(0)).center();
        QTest::mouseClick(dep->conList->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dep->conList->viewport(), Qt::LeftButton, {}, at);
    };
    dependencies.arm();
    m_questions.script.asked.clear();
    QTest::keyClick(wagons, Qt::Key_Delete);
    EXPECT_EQ(dependencies.className, QStringLiteral("frmDep"));
    // The save question comes when the consist is about to be replaced, after the two
    // questions of the Delete key.
    ASSERT_EQ(m_questions.script.asked.size(), 3);
    EXPECT_EQ(m_questions.script.asked[2].text, saveQuestion);
    EXPECT_FALSE(model->consistChanged());
    EXPECT_EQ(m_window->Text2[0]->text(), m_generated.consists[0].name);

    // New.
    edit();
    m_window->toolButton(QStringLiteral("new"))->trigger();
    askedFirst();
    EXPECT_FALSE(model->consistChanged());
}

// Menu items carry no tool tips, the light edition's own Options items included: only
// the toolbar's buttons say what they do.
TEST_F(TorelinoTest, MenuItemsShowNoToolTips)
{
    storeInstallation();
    ASSERT_TRUE(start());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    EXPECT_EQ(menuItemsShowingToolTips(*m_window).join(QStringLiteral("; ")).toStdString(), "");
    EXPECT_FALSE(m_window->toolButton(QStringLiteral("save"))->toolTip().isEmpty());
}
