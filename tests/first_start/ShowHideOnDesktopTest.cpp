// Run on an X server with a window manager (on-desktop.sh), at any QT_SCALE_FACTOR:
// the buttons that show or hide a part of their window are clicked with the X
// server's own pointer, and the screen is looked at afterwards. A click that another
// widget takes, or a part that lies covered or outside, shows here and nowhere else.
#include "activities/LooseUnitTable.h"
#include "activities/RouteTables.h"
#include "activities/frmDep1.h"
#include "activities/frmLoose.h"
#include "common/AppState.h"
#include "common/QtQuestions.h"
#include "common/Questions.h"
#include "common/SettingsStore.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Where a widget lies on the X screen, in the screen's own pixels.
QRect onScreen(const QWidget* widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    const QPointF topLeft = QPointF(widget->mapToGlobal(QPoint(0, 0))) * ratio;
    return QRect(topLeft.toPoint(), (QSizeF(widget->size()) * ratio).toSize());
}

QImage screenImage()
{
    QImage image;
    // A grab can come back empty while the server is busy.
    for (int attempt = 0; attempt < 20 && image.isNull(); ++attempt) {
        if (attempt > 0)
            QTest::qWait(50);
        image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }
    return image;
}

// The share of pixels, 0 to 1, that differ in any colour by more than a shade between
// `look` and the screen at `place`, for the best of the places a pixel or two away: at
// a fractional scale a widget's place on the screen is rounded either way.
double differing(const QImage& screen, const QRect& place, const QImage& look)
{
    double best = 1.0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QRect shifted = QRect(place.topLeft() + QPoint(dx, dy), look.size());
            if (!screen.rect().contains(shifted))
                continue;
            qint64 count = 0;
            for (int y = 0; y < look.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(look.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(screen.constScanLine(shifted.top() + y)) + shifted.left();
                for (int x = 0; x < look.width(); ++x) {
                    if (std::abs(qRed(a[x]) - qRed(b[x])) > 8 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 8 ||
                        std::abs(qBlue(a[x]) - qBlue(b[x])) > 8)
                        ++count;
                }
            }
            best = qMin(best, double(count) / (double(look.width()) * look.height()));
        }
    }
    return best;
}

// A left click of the X server's pointer on the widget's centre.
void clickOnScreen(const QWidget* widget)
{
    const QPoint at = onScreen(widget).center();
    const int result = QProcess::execute(QStringLiteral("xdotool"),
                                         {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                          QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_EQ(result, 0) << "xdotool could not click";
}

// The widget that a click at the centre of `widget` would reach.
QWidget* topmostAtCentreOf(const QWidget* widget)
{
    return QApplication::widgetAt(widget->mapToGlobal(widget->rect().center()));
}

void waitUntilOnScreen(QWidget* window)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 10000));
    (void)QTest::qWaitForWindowActive(window, 5000);
    // The window manager frames and moves it: settled once it stays put a while.
    QPoint last = window->mapToGlobal(QPoint(0, 0));
    int still = 0;
    for (int tick = 0; tick < 100 && still < 4; ++tick) {
        QTest::qWait(100);
        const QPoint now = window->mapToGlobal(QPoint(0, 0));
        still = now == last ? still + 1 : 0;
        last = now;
    }
}

// Clicks `show`, looks for `part` on the screen with every one of `captions` the
// top-most widget at its centre; clicks `hide` and looks for it gone again.
void showAndHideByClicks(QPushButton* show, QWidget* part, QPushButton* hide, const QList<QWidget*>& captions)
{
    ASSERT_TRUE(part->isHidden());
    for (QWidget* caption : captions)
        EXPECT_NE(topmostAtCentreOf(caption), caption);
    auto placesOfTheOthers = [part] {
        QString places;
        for (QWidget* other : part->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != part)
                places += QStringLiteral("%1 %2,%3 %4x%5; ")
                              .arg(other->objectName())
                              .arg(other->x())
                              .arg(other->y())
                              .arg(other->width())
                              .arg(other->height());
        return places.toStdString();
    };
    const std::string othersBefore = placesOfTheOthers();
    const QImage before = screenImage();

    clickOnScreen(show);
    ASSERT_TRUE(QTest::qWaitFor([part] { return part->isVisible(); }, 5000)) << "the click did not show it";
    EXPECT_EQ(placesOfTheOthers(), othersBefore) << "the rest of the window moved";
    // Its own look, as drawn by itself, against what the screen shows where it lies.
    const QImage look = part->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect place(onScreen(part).topLeft(), look.size());
    ASSERT_FALSE(before.isNull()) << "no picture of the screen";
    ASSERT_TRUE(before.rect().contains(place)) << "it lies outside the screen: " << place.x() << "," << place.y() << " " << place.width() << "x" << place.height() << " window at " << part->window()->x() << "," << part->window()->y();
    // Text and pictures drawn at a fractional scale may round a little differently.
    const bool seen = QTest::qWaitFor([&] { return differing(screenImage(), place, look) < 0.08; }, 5000);
    EXPECT_TRUE(seen) << "not on the screen: " << differing(screenImage(), place, look) << " of it differs";
    // The place looked different before: the comparison means something.
    EXPECT_GT(differing(before, place, look), 0.2);
    for (QWidget* caption : captions)
        EXPECT_EQ(topmostAtCentreOf(caption), caption) << qPrintable(caption->objectName()) << " is covered";
    EXPECT_EQ(topmostAtCentreOf(hide), hide);

    clickOnScreen(hide);
    ASSERT_TRUE(QTest::qWaitFor([part] { return part->isHidden(); }, 5000)) << "the click did not hide it";
    const bool gone = QTest::qWaitFor([&] { return differing(screenImage(), place, look) > 0.2; }, 5000);
    EXPECT_TRUE(gone) << "still on the screen";
    for (QWidget* caption : captions)
        EXPECT_NE(topmostAtCentreOf(caption), caption);
}

class ShowHideOnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_msts.isValid());
        qputenv("VANTOREL_HOME", m_home.path().toUtf8());
        GeneratorOptions options;
        options.outDir = m_msts.path();
        options.engines = 4;
        options.wagons = 6;
        options.consists = 2;
        options.routes = 1;
        options.activitiesPerRoute = 2;
        options.seed = 5;
        m_generated = MstsGenerator().generate(options);
        ASSERT_TRUE(m_generated.ok) << qPrintable(m_generated.error);
        m_state.paths.mstsPath = m_generated.mstsPath;
        m_state.paths.consistsPath = m_generated.consistsPath;
        m_state.paths.trainsetPath = m_generated.trainsetPath;
        m_store = std::make_unique<SettingsFileStore>(m_home.path() + QStringLiteral("/settings.bin"));
        setSettingsStore(m_store.get());
        setQuestions(&m_onScreen);
    }
    void TearDown() override
    {
        setQuestions(nullptr);
        setSettingsStore(nullptr);
        releaseRouteAndActivityTables();
        qunsetenv("VANTOREL_HOME");
    }

    QTemporaryDir m_home;
    QTemporaryDir m_msts;
    GeneratorResult m_generated;
    AppState m_state;
    std::unique_ptr<SettingsFileStore> m_store;
    QtQuestions m_onScreen;
};

} // namespace

TEST_F(ShowHideOnDesktop, DependencyLegendBeforeAndAfterAScan)
{
    QPointer<frmDep1> window = frmDep1::open(m_state, nullptr);
    ASSERT_TRUE(window);
    waitUntilOnScreen(window);
    QList<QWidget*> captions;
    for (int row = 0; row < 6; ++row) {
        captions << window->Frame1->findChild<QLabel*>(QStringLiteral("Label3_%1").arg(row));
        captions << window->Frame1->findChild<QLabel*>(QStringLiteral("Image1_%1").arg(row));
    }
    ASSERT_FALSE(captions.contains(nullptr));
    {
        SCOPED_TRACE("before a route is chosen");
        showAndHideByClicks(window->Command4, window->Frame1, window->Command3, captions);
    }
    {
        SCOPED_TRACE("after a scan");
        ASSERT_GT(window->Combo1->count(), 0);
        window->Combo1->setCurrentIndex(0);
        window->Combo1_Click();
        clickOnScreen(window->Command1[1]);
        ASSERT_TRUE(QTest::qWaitFor([&window] { return window->node(QStringLiteral("A1")) && !window->scanning(); }, 30000));
        QTest::qWait(200);
        showAndHideByClicks(window->Command4, window->Frame1, window->Command3, captions);
    }
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ShowHideOnDesktop, LooseEditorInstructions)
{
    LooseUnitTable table;
    QPointer<frmLoose> window = frmLoose::open(m_state, table, {}, nullptr);
    ASSERT_TRUE(window);
    waitUntilOnScreen(window);
    QList<QWidget*> captions;
    for (QLabel* label : window->Frame1->findChildren<QLabel*>())
        captions << label;
    ASSERT_EQ(captions.size(), 8); // the title and the seven instructions
    showAndHideByClicks(window->Command3, window->Frame1, window->Command4, captions);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
