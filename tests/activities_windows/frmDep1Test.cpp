/*
 * Tests the dependency window frmDep1 by calling its slots and reading its widgets, against route,
 * activity, consist and service files that plant() writes to disk. Each test opens the window with
 * frmDep1::open on the fixture's state, picks a route through Combo1 and Combo1_Click, and then
 * calls Start_Click, which scans and fills TreeView; tests find nodes by key through node(). The
 * fixture puts in an in-memory SettingsStore and a consist loader that records the paths it is
 * given. To interrupt a scan, a test queues a zero-delay timer before Start_Click, which only
 * fires if the scan turns the event loop.
 */
#include "ActWindowFixture.h"

#include "activities/frmDep1.h"
#include "common/SettingsStore.h"
#include "common/WindowPlacement.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <initializer_list>

namespace {

// Settings kept in a hash keyed by the integer value of SettingKey, so a test can seed values
// before a window reads them and can inspect what the window wrote back.
class MemoryStore : public SettingsStore {
public:
    // A key never inserted gives nullopt, so an absent setting is told apart from one stored as an
    // empty string.
    std::optional<QString> value(SettingKey key) const override
    {
        return values.contains(int(key)) ? std::optional<QString>(values.value(int(key))) : std::nullopt;
    }
    // Each call counts as a write, even one that stores an unchanged value, and each call reports
    // success.
    bool setValue(SettingKey key, const QString& value) override
    {
        values.insert(int(key), value);
        ++writes;
        return true;
    }
    QHash<int, QString> values;
    // Tests compare this count before and after a close to show that nothing was stored.
    int writes = 0;
};

class frmDep1Test : public ActWindowFixture {
public:
    // The store is installed before any window opens, so the placement the window reads comes from
    // it. The loader is replaced so a double-click appends its path to loaded and opens nothing.
    void SetUp() override
    {
        ActWindowFixture::SetUp();
        setSettingsStore(&store);
        frmDep1::setConsistLoader([this](const QString& path) { loaded.append(path); });
    }
    void TearDown() override
    {
        // The window is deleted while the store and loader still point at live members of this
        // fixture. Flushing deferred deletes then removes windows closed through deleteLater
        // before the hooks are reset.
        delete frmDep1::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An empty function drops the lambda, which captures this fixture.
        frmDep1::setConsistLoader({});
        setSettingsStore(nullptr);
        ActWindowFixture::TearDown();
    }
    // Route "Main": one activity with two loose consists, many services.
    void plant(int services = 40)
    {
        // Route folder Other is named Another, so the sorted combo lists it first. The activity
        // holds two loose consists: wagon "gone" has no file, and "here" gets one below. Services
        // z1 and z2 name a consist that was never written and a name with parent-folder steps. The
        // default of 40 services makes a scan long enough to stop part-way.
        writeRoute(QStringLiteral("Main"), QStringLiteral("Name ( Main )"));
        writeRoute(QStringLiteral("Other"), QStringLiteral("Name ( Another )"));
        writeActivity(QStringLiteral("Main"), QStringLiteral("a.act"), QStringLiteral("Yard"),
                      {QStringLiteral("\tRouteID ( Main )"), QStringLiteral("\tName ( Yard )"),
                       QStringLiteral("\t\tTrain_Config ("), QStringLiteral("\t\tWagonData ( gone F )"),
                       QStringLiteral("\t\tTrain_Config ("), QStringLiteral("\t\tWagonData ( here F )")});
        writeRaw(QStringLiteral("TRAINS/TRAINSET/F/here.wag"), "x");
        writeConsist(QStringLiteral("Coal.con"), QStringLiteral("c"), {QStringLiteral("\t\tWagonData ( here F )")});
        // The padding gives s=7 the name "s007.srv", so sorting by name keeps the numeric order.
        for (int s = 1; s <= services; ++s)
            writeService(QStringLiteral("Main"), QStringLiteral("s%1.srv").arg(s, 3, 10, QLatin1Char('0')), QStringLiteral("Coal"));
        writeService(QStringLiteral("Main"), QStringLiteral("z1.srv"), QStringLiteral("Lost"));
        writeService(QStringLiteral("Main"), QStringLiteral("z2.srv"), QStringLiteral("..\\..\\Coal"));
    }
    // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
    // void. Combo1_Click is called directly after the index is set, as every test here does when
    // it chooses a route.
    frmDep1* openOn(const QString& route)
    {
        frmDep1* w = frmDep1::open(state, nullptr);
        const int index = w->Combo1->findText(route);
        EXPECT_GE(index, 0);
        w->Combo1->setCurrentIndex(index);
        w->Combo1_Click();
        return w;
    }
    static int nodeCount(const QTreeWidget* tree)
    {
        int n = 0;
        // The iterator visits items at every depth, collapsed or not, so the count covers the
        // whole tree. The const_cast is needed because the iterator's constructor takes a
        // non-const tree.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
            ++n;
        return n;
    }
    // Runs f once, at the first turn of the event loop inside the scan.
    static void duringScan(std::function<void()> f) { QTimer::singleShot(0, f); }

    MemoryStore store;
    QStringList loaded;
};

TEST_F(frmDep1Test, StartWaitsForARouteThenBuildsTheTree)
{
    plant(2);
    frmDep1* w = frmDep1::open(state, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Dependencies"));
    EXPECT_EQ(w->Combo1->count(), 2);
    EXPECT_EQ(w->Combo1->itemText(0), QStringLiteral("Another")); // sorted
    EXPECT_EQ(w->Combo1->currentIndex(), -1);
    EXPECT_FALSE(w->Command1[1]->isEnabled());
    // Proves that a call made with no route chosen returns without failing.
    w->Start_Click(); // still disabled for the user; from code it scans nothing useful
    w = openOn(QStringLiteral("Main"));
    EXPECT_TRUE(w->Command1[1]->isEnabled());
    w->Start_Click();
    EXPECT_FALSE(w->scanning());
    EXPECT_FALSE(w->TreeView->isHidden());
    EXPECT_FALSE(w->Command1[1]->isHidden());
    EXPECT_TRUE(w->Command1[0]->isHidden());
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_EQ(w->TreeView->currentItem(), w->node(QStringLiteral("R")));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Main"));
    ASSERT_NE(w->node(QStringLiteral("B2")), nullptr);
    // B1 is the activity Yard. It is expanded because it holds the wagon "gone", which has no
    // file.
    EXPECT_EQ(w->node(QStringLiteral("B1"))->text(0), QStringLiteral("Yard"));
    EXPECT_EQ(frmDep1::iconOf(w->node(QStringLiteral("C3"))), 6);
    // Only branches holding a missing file are open.
    EXPECT_TRUE(w->node(QStringLiteral("B1"))->isExpanded());
    EXPECT_FALSE(w->node(QStringLiteral("B2"))->isExpanded());
    EXPECT_FALSE(w->node(QStringLiteral("C1"))->isExpanded());

    // Expand tree opens every branch.
    w->Command2_Click();
    EXPECT_TRUE(w->node(QStringLiteral("C1"))->isExpanded());
    EXPECT_FALSE(w->TreeView->isHidden());
}

TEST_F(frmDep1Test, DoubleClickLoadsOnlyConsistNodesOfTheConsistsFolder)
{
    plant(1);
    frmDep1* w = openOn(QStringLiteral("Main"));
    w->Start_Click();
    struct Case {
        QTreeWidgetItem* item;
        QStringList loaded;
    };
    // Each case sets the current item, double-clicks, and compares the paths the loader received.
    // Only C1 and C2 load anything. C2 is built from consistsPath even though Lost.con was never
    // written. A child of C1, the node A1 and no current item at all give nothing.
    const Case cases[] = {
        {w->node(QStringLiteral("C1")), {path(QStringLiteral("TRAINS/CONSISTS/Coal.con"))}},
        // A missing consist still goes to the editor, which asks about it.
        {w->node(QStringLiteral("C2")), {state.paths.consistsPath + QStringLiteral("/Lost.con")}},
        {w->node(QStringLiteral("C3")), {}}, // a name that would leave the consists folder
        {w->node(QStringLiteral("C1"))->child(0), {}},
        {w->node(QStringLiteral("A1")), {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        loaded.clear();
        w->TreeView->setCurrentItem(c.item);
        w->TreeView_DblClick();
        // The item's text is streamed so that a failing case can be identified.
        EXPECT_EQ(loaded, c.loaded) << (c.item ? qPrintable(c.item->text(0)) : "none");
    }
}

TEST_F(frmDep1Test, StopEndsTheScanAndStartIsIgnoredMeanwhile)
{
    plant();
    frmDep1* w = openOn(QStringLiteral("Main"));
    w->Start_Click();
    // The size of an uninterrupted tree, used as the upper bound for the stopped scan and as the
    // target for the rescan.
    const int full = nodeCount(w->TreeView);
    bool sawScanning = false;
    duringScan([&] {
        // During the scan the tree is hidden and Command1[0], the stop button, is shown.
        sawScanning = w->scanning() && w->TreeView->isHidden() && !w->Command1[0]->isHidden();
        w->Start_Click(); // no second scan inside the first
        w->Stop_Click();
    });
    // This Start_Click runs the scan in which the queued callback fires.
    w->Start_Click();
    EXPECT_TRUE(sawScanning);
    EXPECT_FALSE(w->scanning());
    const int stopped = nodeCount(w->TreeView);
    // A stopped scan keeps the nodes it has built: at least three, but fewer than a full scan.
    EXPECT_GE(stopped, 3);
    EXPECT_LT(stopped, full);
    // After the scan returns, stopScan is back at -1, so the next Start_Click is not stopped at
    // once.
    EXPECT_EQ(w->stopScan, -1);
    // Start again: a fresh, complete tree.
    w->Start_Click();
    EXPECT_EQ(nodeCount(w->TreeView), full);
}

TEST_F(frmDep1Test, ClosingDuringAScanEndsItFirst)
{
    plant();
    // QPointer becomes null when the window is deleted, so the test can watch its lifetime without
    // holding a dangling pointer.
    QPointer<frmDep1> w = openOn(QStringLiteral("Main"));
    int atClose = -1;
    duringScan([&] {
        atClose = nodeCount(w->TreeView);
        w->close();
    });
    w->Start_Click();
    // The window must outlive the running scan, which still uses it. Its node count matches the
    // count at close, so no nodes were added after the close.
    ASSERT_TRUE(w); // gone only once the scan has returned
    EXPECT_EQ(nodeCount(w->TreeView), atClose);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    // After the deferred delete, open() has no existing window to return.
    EXPECT_EQ(frmDep1::existing(), nullptr);
}

TEST_F(frmDep1Test, EscapeStopsAndCloses)
{
    plant(1);
    QPointer<frmDep1> w = openOn(QStringLiteral("Main"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once. The window is only deleted when deferred deletes are
    // flushed.
    QCoreApplication::sendEvent(w, &esc);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

TEST_F(frmDep1Test, PlaceAndSizeFromTheStoreWithDefaults)
{
    // A stored height of 0 and width of -3 are rejected, and the defaults checked below, in twips,
    // are used instead.
    store.values.insert(int(SettingKey::depFormHeight), QStringLiteral("0"));
    store.values.insert(int(SettingKey::depFormWidth), QStringLiteral("-3"));
    frmDep1* w = frmDep1::open(state, nullptr);
    EXPECT_NEAR(pixelsToTwips(w->frameGeometry().height(), w), 6540, 30);
    EXPECT_NEAR(pixelsToTwips(w->frameGeometry().width(), w), 6630, 30);
    // After this resize, close writes the new frame size back in twips, together with the left
    // edge.
    w->resize(w->width() + 100, w->height() + 50);
    const QRect frame = w->frameGeometry();
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NEAR(store.integer(SettingKey::depFormHeight).value_or(0), pixelsToTwips(frame.height()), 30);
    EXPECT_NEAR(store.integer(SettingKey::depFormWidth).value_or(0), pixelsToTwips(frame.width()), 30);
    EXPECT_TRUE(store.integer(SettingKey::depFormLeft).has_value());

    // Opened at the stored size; closed while minimised, nothing is stored.
    w = frmDep1::open(state, nullptr);
    // Reopened, the window takes the stored height within 3 pixels.
    EXPECT_NEAR(w->frameGeometry().height(), frame.height(), 3);
    w->showMinimized();
    const int writes = store.writes;
    // Some window systems ignore minimising, so the write count is only checked when the window
    // really is minimised.
    if (w->isMinimized()) {
        w->close();
        EXPECT_EQ(store.writes, writes);
    }
}

TEST_F(frmDep1Test, LegendShowsTheSixPicturesByClicksThatReachItsButtons)
{
    plant(2);
    frmDep1* w = frmDep1::open(state, nullptr);
    // A click given to the window where the button is, as the display gives it: the
    // widget found at that point takes it.
    auto clickAt = [w](QWidget* target) {
        // The click goes to the window handle at the target's centre, so Qt gives it to whichever
        // widget lies on top there. A button covered by another widget would miss it.
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, target->mapTo(w, target->rect().center()));
    };
    auto topmostAtItsCentre = [w](QWidget* target) { return w->childAt(target->mapTo(w, target->rect().center())); };
    const QStringList legend({QStringLiteral("Route"), QStringLiteral("Normal consist related with a service"),
                              QStringLiteral("Loose consist inside an activity"),
                              QStringLiteral("Engine or wagon used on a consist"),
                              QStringLiteral("Missing engine or wagon"), QStringLiteral("Missing consist")});
    // The legend is checked twice, before a route is chosen and after a scan, because the scan
    // shows and hides other widgets.
    for (const bool afterAScan : {false, true}) {
        SCOPED_TRACE(afterAScan ? "after a scan" : "before a route is chosen");
        if (afterAScan) {
            w->Combo1->setCurrentIndex(w->Combo1->findText(QStringLiteral("Main")));
            w->Combo1_Click();
            clickAt(w->Command1[1]);
            ASSERT_FALSE(w->scanning());
            ASSERT_EQ(w->Label1->text(), QStringLiteral("Main"));
        }
        EXPECT_TRUE(w->Frame1->isHidden());
        EXPECT_EQ(topmostAtItsCentre(w->Command4), w->Command4);
        clickAt(w->Command4);
        ASSERT_TRUE(w->Frame1->isVisible());
        QStringList captions;
        for (int row = 0; row < 6; ++row) {
            auto* caption = w->Frame1->findChild<QLabel*>(QStringLiteral("Label3_%1").arg(row));
            captions << caption->text();
            EXPECT_EQ(topmostAtItsCentre(caption), caption) << row;
            auto* image = w->Frame1->findChild<QLabel*>(QStringLiteral("Image1_%1").arg(row));
            EXPECT_EQ(topmostAtItsCentre(image), image) << row;
        }
        EXPECT_EQ(captions, legend);
        EXPECT_EQ(topmostAtItsCentre(w->Command3), w->Command3);
        clickAt(w->Command3);
        EXPECT_TRUE(w->Frame1->isHidden());
    }
    // Checks all 15 pairs of the six pictures, so no two pictures are the same image.
    for (int index = 1; index <= 6; ++index)
        for (int other = index + 1; other <= 6; ++other)
            EXPECT_NE(frmDep1::picture(index).toImage(), frmDep1::picture(other).toImage()) << index << other;

    // Made low, the window still shows the whole legend inside it.
    const QSize legendSize = w->Frame1->size();
    // The window is made only 30 pixels taller than the legend. The Command4 button and the opened
    // legend must still lie fully inside it.
    w->resize(w->width(), legendSize.height() + 30);
    QApplication::processEvents();
    ASSERT_TRUE(w->rect().contains(w->Command4->geometry()));
    clickAt(w->Command4);
    ASSERT_TRUE(w->Frame1->isVisible());
    EXPECT_TRUE(w->rect().contains(w->Frame1->geometry())) << w->Frame1->x() << "," << w->Frame1->y();
}

} // namespace

namespace {

// Texts keep their whole width and height at 100 % and at 150 % (fonts half as large
// again), in the browser and in the dependency window.
TEST_F(frmDep1Test, TextsFitTheirControlsAtBothScales)
{
    plant(1);
    // Each pass opens fresh windows and deletes them at the end, so the 1.5 pass starts again from
    // the default fonts.
    for (const qreal scale : {1.0, 1.5}) {
        QPointer<frmAct> act = frmAct::open(state, nullptr);
        QPointer<frmDep1> dep = frmDep1::open(state, nullptr);
        dep->Label1->setText(QStringLiteral("Main"));
        dep->Frame1->show();
        for (QWidget* window : std::initializer_list<QWidget*>{act, dep}) {
            for (QWidget* child : window->findChildren<QWidget*>()) {
                QFont font = child->font();
                // Each child's point size is multiplied by the scale, for example 8 pt to 12 pt at
                // 1.5.
                font.setPointSizeF(font.pointSizeF() * scale);
                child->setFont(font);
            }
            window->resize(window->size() + QSize(1, 1)); // lays the controls out again
            QApplication::processEvents();
            for (const QLabel* label : window->findChildren<QLabel*>()) {
                // Empty and hidden labels need no room, so they are skipped.
                if (label->text().isEmpty() || label->isHidden())
                    continue;
                const QSize need = label->sizeHint();
                EXPECT_GE(label->width(), need.width()) << qPrintable(label->objectName()) << " at " << scale;
                EXPECT_GE(label->height(), need.height()) << qPrintable(label->objectName()) << " at " << scale;
            }
            for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                const QFontMetrics metrics(button->font());
                // The '&' mnemonic marker is not drawn, so it is removed before the text is
                // measured.
                const QString text = QString(button->text()).remove(u'&');
                EXPECT_GE(button->width(), metrics.horizontalAdvance(text)) << qPrintable(button->objectName()) << " at " << scale;
                EXPECT_GE(button->height(), metrics.height()) << qPrintable(button->objectName()) << " at " << scale;
            }
        }
        delete act;
        delete dep;
    }
}

} // namespace

// A wide window shows a long route name to its end, past "?", which still takes its
// click; the name is drawn there, not only given the room.
TEST_F(frmDep1Test, ALongRouteNameShowsWholeInAWideWindow)
{
    plant(1);
    const QString name = QStringLiteral("Long Valley and Northern Coast Railway of the Eastern Mountains");
    writeRoute(QStringLiteral("Long"), QStringLiteral("Name ( \"%1\" )").arg(name));
    frmDep1* w = openOn(name);
    // 13000 twips is converted to pixels for this window's screen.
    w->resize(twipsToPixels(13000, w), w->height());
    w->show();
    QApplication::processEvents();
    QTest::mouseClick(w->Command1[1], Qt::LeftButton);
    ASSERT_FALSE(w->scanning());
    ASSERT_EQ(w->Label1->text(), name);
    QApplication::processEvents();

    const QFontMetrics metrics(w->Label1->font());
    const int textWidth = metrics.horizontalAdvance(name);
    // Guards the premise: a name shorter than this would not reach past the help button, and the
    // later checks would pass without testing anything.
    ASSERT_GT(textWidth, twipsToPixels(6000 - 120 + 255, w)) << "the name must reach past \"?\"";
    EXPECT_GE(w->Label1->width(), w->Label1->sizeHint().width());
    EXPECT_GE(w->Label1->x() + w->Label1->width(), w->Label1->x() + textWidth);
    // Ink of the name right of "?": the window as drawn, between the button and the
    // name's end, on the label's line.
    const QImage look = w->grab().toImage();
    const QRect help = w->Command4->geometry();
    // Runs from two pixels right of the help button to where the name's text ends, across the
    // label's full height.
    const QRect tail(help.right() + 2, w->Label1->y(), w->Label1->x() + textWidth - help.right() - 2, w->Label1->height());
    // The background colour is sampled eight pixels past the end of the text, on the label's
    // middle line.
    const QRgb background = look.pixel(tail.right() + 8, tail.center().y());
    int ink = 0;
    for (int y = tail.top(); y <= tail.bottom(); ++y)
        for (int x = tail.left(); x <= tail.right(); ++x)
            ink += look.pixel(x, y) != background;
    // More than half as many differing pixels as the strip is wide counts as drawn text.
    EXPECT_GT(ink, tail.width() / 2) << "no text drawn right of \"?\"";

    // "?" takes its click over the name.
    EXPECT_EQ(w->childAt(help.center()), w->Command4);
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, help.center());
    EXPECT_TRUE(w->Frame1->isVisible());
}

TEST_F(frmDep1Test, KeysTypedIntoTheRouteBoxAreDropped)
{
    plant(2);
    frmDep1* w = frmDep1::open(state, nullptr);
    w->Combo1->setFocus();
    for (const Qt::Key key : {Qt::Key_M, Qt::Key_A, Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown})
        QTest::keyClick(w->Combo1, key);
    // Letters, Down, End and PageDown all leave the combo without a choice.
    EXPECT_EQ(w->Combo1->currentIndex(), -1);
    EXPECT_FALSE(w->Command1[1]->isEnabled()); // no route chosen, nothing to start
}
