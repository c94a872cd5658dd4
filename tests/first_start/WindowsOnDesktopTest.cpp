// Run on an X server with a window manager (on-desktop.sh): there windows get real
// frames, and a title bar placed above the screen cannot be grabbed any more.
#include "TorelinoFixture.h"
#include "tests/shell_main/ShellFixture.h"
#include "tests/windows_fit/ControlsOnScreen.h"
#include "tests/windows_fit/FontChoice.h"
#include "tests/windows_fit/TextFit.h"

#include "common/AppState.h"
#include "common/QtQuestions.h"
#include "common/Questions.h"
#include "common/WindowPlacement.h"
#include "shell/MainWiringUi.h"
#include "shell/OutsideSetupUi.h"
#include "shell/frmMain.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(3000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window's frame as the X server has it, once the window manager framed it. Qt
// learns the frame lazily and may keep a size it took before the frame existed.
std::optional<QRect> frameOnScreen(const QWidget* window)
{
    const QString id = QString::number(window->winId());
    const QString extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const qsizetype equals = extents.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QStringList sides = extents.mid(equals + 1).split(u',');
    if (sides.size() != 4)
        return std::nullopt;
    // xwininfo gives the window's own top-left on the screen (xdotool adds the frame
    // to it under some window managers).
    QMap<QString, int> info;
    for (const QString& line : run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed().toInt());
    }
    if (!info.contains(QStringLiteral("Width")))
        return std::nullopt;
    const int left = sides[0].trimmed().toInt(), right = sides[1].trimmed().toInt();
    const int top = sides[2].trimmed().toInt(), bottom = sides[3].trimmed().toInt();
    // The X server counts device pixels; at 150 % Qt's are half as large again.
    const qreal ratio = window->devicePixelRatio();
    const auto dip = [ratio](int pixels) { return qRound(pixels / ratio); };
    return QRect(dip(info[QStringLiteral("Absolute upper-left X")] - left), dip(info[QStringLiteral("Absolute upper-left Y")] - top),
                 dip(info[QStringLiteral("Width")] + left + right), dip(info[QStringLiteral("Height")] + top + bottom));
}

// Windows drawn without minimise and maximise buttons: fixed dialogs, tool windows,
// the set-up pickers and the waiting windows.
const QStringList& withoutMinMaxButtons()
{
    static const QStringList names{
        QStringLiteral("frmAbout"), QStringLiteral("frmSettings"), QStringLiteral("frmDesc"),
        QStringLiteral("frmStats"), QStringLiteral("frmBigOnes"), QStringLiteral("frmDebug"),
        QStringLiteral("frmWait"), QStringLiteral("frmPath"), QStringLiteral("Defeditor"),
        QStringLiteral("frmEditor"), QStringLiteral("frm3DViewer"), QStringLiteral("frmQtd"),
        QStringLiteral("frmLoadCon"), QStringLiteral("frmPreview"), QStringLiteral("frmRand"),
        QStringLiteral("frmMaxVelocity"), QStringLiteral("frmDiag"), QStringLiteral("frmErrTyp"),
        QStringLiteral("frmAct"), QStringLiteral("frmDep"), QStringLiteral("frmLoose"),
        QStringLiteral("frmAlias"), QStringLiteral("Dialog"), QStringLiteral("frmAliasEngCab"),
        QStringLiteral("frmAliasCabSnd"), QStringLiteral("frmAliasEngSnd"), QStringLiteral("frmEngEdit"),
        QStringLiteral("frmWagEdit"), QStringLiteral("frmUnicode"), QStringLiteral("frmLang")};
    return names;
}

// Windows the user sizes; every other window keeps its size, and a resize handle
// the window manager draws along its lower border only looks like a control cut off.
const QStringList& sizable()
{
    static const QStringList names{QStringLiteral("frmMain"), QStringLiteral("frmDep1"),
                                   QStringLiteral("frmScrshots")};
    return names;
}

// Controls that lie one over the other by design ("window:below|above").
QStringList stackedOnPurpose(const QString& window)
{
    // The dependency tree's "Loading data from route..." lies under the tree and is
    // seen only while the tree is hidden for a scan.
    static const QStringList pairs{QStringLiteral("frmDep1:Label2|TreeView")};
    QStringList own;
    for (const QString& pair : pairs)
        if (pair.startsWith(window + u':'))
            own << pair.mid(window.size() + 1);
    return own;
}

// The title-bar buttons of a window: those its Motif hints ask every window manager
// for ("minimise", "maximise"), and those openbox drew ("maximise drawn", "resize
// handle"). Openbox never drops a dialog's minimise button for the hints (only for
// tool bars and menus, which it does not give the focus), but it draws no maximise
// button and no resize handle for a window of fixed size.
QStringList titleBarButtons(const QWidget* window)
{
    const QString id = QString::number(window->winId());
    const QString actions = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    const QString motif = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_MOTIF_WM_HINTS")});
    if (qEnvironmentVariableIsSet("VANTOREL_DESKTOP_TRACE"))
        std::fprintf(stderr, "%s: %s %s\n", qPrintable(window->objectName()), qPrintable(actions.trimmed()),
                     qPrintable(motif.trimmed()));
    QStringList buttons;
    // flags, functions, decorations: functions 1 all, 8 minimise, 16 maximise;
    // decorations 1 all, 32 minimise, 64 maximise.
    const QStringList fields = motif.mid(motif.indexOf(u'=') + 1).split(u',');
    if (motif.contains(u'=') && fields.size() >= 3) {
        bool ok = false;
        const uint flags = fields[0].trimmed().toUInt(&ok, 16);
        // A window manager draws no button for a function the hints leave out.
        const bool byFunctions = flags & 1;
        const uint bits = byFunctions ? fields[1].trimmed().toUInt(&ok, 16)
                                      : ((flags & 2) ? fields[2].trimmed().toUInt(&ok, 16) : 1);
        if ((bits & 1) || (bits & (byFunctions ? 8 : 32)))
            buttons << QStringLiteral("minimise");
        if ((bits & 1) || (bits & (byFunctions ? 16 : 64)))
            buttons << QStringLiteral("maximise");
    } else {
        buttons << QStringLiteral("minimise") << QStringLiteral("maximise");
    }
    if (actions.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE")))
        buttons << QStringLiteral("maximise drawn");
    if (actions.contains(QLatin1String("_NET_WM_ACTION_RESIZE")))
        buttons << QStringLiteral("resize handle");
    return buttons;
}

QString windowName(const QWidget* window)
{
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

// What the user would see wrong in a window on this desktop; empty when nothing.
QStringList lookAt(const QWidget* window, const QStringList& unwantedButtons = {})
{
    QStringList problems;
    const QString name = windowName(window);
    for (const ControlsOnScreen::Problem& p : ControlsOnScreen::hiddenControls(window, stackedOnPurpose(name)))
        problems << QStringLiteral("%1: %2 %3").arg(name, p.control, p.what);
    for (const ControlsOnScreen::Problem& p : ControlsOnScreen::elidedRows(window))
        problems << QStringLiteral("%1: %2 %3").arg(name, p.control, p.what);
    for (const TextFit::Clipped& c : TextFit::clippedTexts(window))
        problems << QStringLiteral("%1: %2 \"%3\" does not fit (needs %4x%5, shows %6x%7)")
                        .arg(name, c.control, c.text)
                        .arg(c.needed.width()).arg(c.needed.height())
                        .arg(c.available.width()).arg(c.available.height());
    for (const QString& button : titleBarButtons(window)) {
        if (button == QLatin1String("resize handle")) {
            if (!sizable().contains(name))
                problems << QStringLiteral("%1: the window manager drew a resize handle along its lower border").arg(name);
        } else if (unwantedButtons.contains(button) || withoutMinMaxButtons().contains(name)) {
            problems << QStringLiteral("%1: the window has a %2 button").arg(name, button);
        }
    }
    // Seen by eye when asked for: VANTOREL_DESKTOP_SHOTS names a folder for pictures.
    if (const QString shots = qEnvironmentVariable("VANTOREL_DESKTOP_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        static int shot = 0;
        const QRect frame = frameOnScreen(window).value_or(window->frameGeometry()).adjusted(-8, -8, 8, 8);
        window->screen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(QStringLiteral("%1/%2-%3.png").arg(shots).arg(++shot, 2, 10, QLatin1Char('0')).arg(name));
    }
    return problems;
}

bool hasFrame(const QWidget* window)
{
    return frameOnScreen(window).has_value();
}

// Catches every window that comes up while it runs (modal ones open inside the call
// that shows them), waits until the window manager has framed it, notes where its
// frame lies and closes it.
class FrameWatcher {
public:
    explicit FrameWatcher(const QRect& screen) : m_screen(screen)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_known.append(w);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(100);
    }

    // Waits for the window the action opens, however late a busy machine shows it, and
    // a moment more for windows opened without blocking.
    void settle()
    {
        (void)QTest::qWaitFor([this] { return !seen.isEmpty() || !m_pending.isEmpty(); }, 15000);
        (void)QTest::qWaitFor([this] { return m_pending.isEmpty(); }, 15000);
        QTest::qWait(300);
        (void)QTest::qWaitFor([this] { return m_pending.isEmpty(); }, 15000);
    }

    QStringList seen;
    QStringList offScreen;
    QStringList problems;

private:
    // Never waits inside: a window may open from a timer of the program, and a wait
    // here would run it inside this call.
    void look()
    {
        m_known.removeAll(nullptr);
        if (qEnvironmentVariableIsSet("VANTOREL_DESKTOP_TRACE") && ++m_ticks % 20 == 0)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    std::fprintf(stderr, "  shown: %s\n", qPrintable(w->objectName()));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (m_known.contains(w) || !w->isVisible())
                continue;
            const Qt::WindowType type = w->windowType();
            if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
                || w->windowFlags().testFlag(Qt::FramelessWindowHint))
                continue;
            m_known.append(w);
            m_pending.append({w, QDeadlineTimer(10000), {}});
        }
        for (qsizetype i = 0; i < m_pending.size(); ++i) {
            Pending& p = m_pending[i];
            if (!p.window) {
                m_pending.removeAt(i--);
                continue;
            }
            const std::optional<QRect> onScreen = frameOnScreen(p.window);
            const bool framed = onScreen.has_value();
            if (framed && p.settled.isForever())
                p.settled = QDeadlineTimer(150); // the window manager's last move
            if (!(framed && p.settled.hasExpired()) && !p.noFrame.hasExpired())
                continue;
            QWidget* window = p.window;
            m_pending.removeAt(i--);
            const QString name = windowName(window);
            seen << name;
            if (framed)
                problems << lookAt(window);
            const QRect frame = onScreen.value_or(window->frameGeometry());
            if (!framed || !m_screen.contains(frame))
                offScreen << QStringLiteral("%1 at %2,%3 %4x%5 (frame %6)")
                                 .arg(name).arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                                 .arg(framed ? QStringLiteral("known") : QStringLiteral("never known"));
            if (qEnvironmentVariableIsSet("VANTOREL_DESKTOP_TRACE"))
                std::fprintf(stderr, "closing %s\n", qPrintable(name));
            // Some set-up dialogs have no close box and ignore a close.
            QPointer<QWidget> guard = window;
            window->close();
            if (auto* dialog = qobject_cast<QDialog*>(guard.data()); dialog && dialog->isVisible())
                dialog->done(QDialog::Rejected);
            if (guard && guard->isVisible())
                guard->hide();
        }
    }

    struct Pending {
        QPointer<QWidget> window;
        QDeadlineTimer noFrame;
        QDeadlineTimer settled{QDeadlineTimer::Forever};
    };
    QList<Pending> m_pending;
    int m_ticks = 0;
    QRect m_screen;
    // Guarded: a window deleted meanwhile may leave its address to the next one.
    QList<QPointer<QWidget>> m_known;
    QTimer m_timer;
};

QRect screenOf(const QWidget& window)
{
    return window.screen()->geometry();
}

// Opens each window through its menu item (or toolbar button) and checks where its frame went.
void openEveryWindow(frmMain& window, const QStringList& menuItems, const QStringList& commands)
{
    ASSERT_TRUE(QTest::qWaitFor([&window] { return hasFrame(&window); }, 3000)) << "no window manager frames windows here";
    const QRect screen = screenOf(window);
    EXPECT_TRUE(screen.contains(frameOnScreen(&window).value_or(QRect())));
    // The main window has a minimise button and asks for no maximise button (openbox
    // draws one for a window whose height the user sets).
    QTest::qWait(300);
    const QStringList mainProblems = lookAt(&window, {QStringLiteral("maximise")});
    EXPECT_TRUE(mainProblems.isEmpty()) << mainProblems.join(u'\n').toStdString();
    int opened = 0;
    for (const QString& name : menuItems + commands) {
        SCOPED_TRACE(name.toStdString());
        // Windows about a unit want one chosen in a list.
        window.locList->setCurrentRow(0);
        window.locList->setFocus();
        FrameWatcher watcher(screen);
        QAction* item = commands.contains(name) ? window.toolButton(name) : window.menuItem(name);
        if (!item)
            item = window.findChild<QAction*>(name);
        if (!item)
            continue;
        item->trigger();
        watcher.settle();
        EXPECT_FALSE(watcher.seen.isEmpty()) << "no window opened";
        EXPECT_TRUE(watcher.offScreen.isEmpty()) << watcher.offScreen.join(u'\n').toStdString();
        EXPECT_TRUE(watcher.problems.isEmpty()) << watcher.problems.join(u'\n').toStdString();
        opened += int(watcher.seen.size());
    }
    EXPECT_GE(opened, menuItems.size());
}

// Opens a window that no menu item opens (a start-up question) and looks at it.
void openAndLook(frmMain& window, const std::function<void()>& open)
{
    FrameWatcher watcher(screenOf(window));
    open();
    watcher.settle();
    EXPECT_FALSE(watcher.seen.isEmpty()) << "no window opened";
    EXPECT_TRUE(watcher.offScreen.isEmpty()) << watcher.offScreen.join(u'\n').toStdString();
    EXPECT_TRUE(watcher.problems.isEmpty()) << watcher.problems.join(u'\n').toStdString();
}

// Every stored place at the screen's top edge or off it: where a bare window would put
// its title bar above the screen.
constexpr int kTopEdge = 0;

class FullEditionWindows : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(m_msts.isValid());
        GeneratorOptions options;
        options.outDir = m_msts.path();
        options.engines = 4;
        options.wagons = 6;
        options.consists = 2;
        options.routes = 1;
        options.activitiesPerRoute = 1;
        options.seed = 3;
        m_generated = MstsGenerator().generate(options);
        ASSERT_TRUE(m_generated.ok) << qPrintable(m_generated.error);
        setQuestions(&m_onScreen);
    }
    void TearDown() override
    {
        setQuestions(nullptr);
        m_window.reset();
        ShellFixture::TearDown();
    }

    QTemporaryDir m_msts;
    GeneratorResult m_generated;
    AppState m_state;
    QtQuestions m_onScreen;
    std::unique_ptr<frmMain> m_window;
};

} // namespace

TEST(FrameOnTheScreen, PlacedBeforeAndAfterItsWindowExists)
{
    QMainWindow main;
    main.resize(500, 300);
    main.move(0, 0);
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&main] { return hasFrame(&main); }, 3000)) << "no window manager frames windows here";
    const QRect screen = screenOf(main);
    EXPECT_TRUE(screen.contains(frameOnScreen(&main).value_or(QRect())));

    for (const bool createdFirst : {false, true}) {
        for (const std::optional<QPoint>& stored : {std::optional<QPoint>(QPoint(0, 0)), std::optional<QPoint>(QPoint(-300, -300)),
                                                    std::optional<QPoint>()}) {
            QDialog dialog(&main);
            dialog.resize(300, 150);
            if (createdFirst)
                dialog.winId();
            placeWindow(&dialog, stored, &main);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitFor([&dialog] { return hasFrame(&dialog); }, 3000));
            QTest::qWait(150);
            const QRect frame = frameOnScreen(&dialog).value_or(QRect());
            EXPECT_TRUE(screen.contains(frame)) << createdFirst << " " << frame.x() << "," << frame.y();
            // At 150 % a device pixel is two thirds of Qt's.
            if (stored && *stored == QPoint(0, 0)) {
                EXPECT_LE(frame.topLeft().manhattanLength(), dialog.devicePixelRatio() > 1 ? 1 : 0)
                    << frame.x() << "," << frame.y();
            }
        }
    }
}

TEST_F(FullEditionWindows, EveryWindowsFrameStartsOnTheMainWindowsScreen)
{
    SettingsRecord s = goodSettings(m_generated.mstsPath);
    s.setText(Setting::consistsPath, m_generated.consistsPath);
    s.setText(Setting::trainsetPath, m_generated.trainsetPath);
    for (Setting place : {Setting::mainFormLeft, Setting::mainFormTop, Setting::descFormTop, Setting::previewFormTop,
                          Setting::randomFormTop, Setting::looseFormTop, Setting::depFormLeft, Setting::depFormTop})
        s.setInteger(place, kTopEdge);
    s.setInteger(Setting::descFormLeft, 1);
    ASSERT_TRUE(writeSettings(s));
    m_window = std::make_unique<frmMain>(m_state);
    connectSubsystems(*m_window, m_state);
    ASSERT_TRUE(m_window->load({}));
    m_window->show();
    openEveryWindow(*m_window,
                    {QStringLiteral("mnuLoad"), QStringLiteral("mnuAdd"), QStringLiteral("mnuEditUnit"),
                     QStringLiteral("mnuLoose"), QStringLiteral("mnuMissing"), QStringLiteral("mnuActivities"),
                     QStringLiteral("mnuUnicode"), QStringLiteral("mnuPreview"), QStringLiteral("mnuPicture"),
                     QStringLiteral("mnuConsUse"), QStringLiteral("mnuActsUse"), QStringLiteral("mnuAliasing"),
                     QStringLiteral("mnuMaxvel"), QStringLiteral("mnuAllocated"), QStringLiteral("mnuBigones"),
                     QStringLiteral("mnuAbout"), QStringLiteral("mnuMSTSpath"), QStringLiteral("mnuEditor"),
                     QStringLiteral("mnu3Dviewer"), QStringLiteral("mnuScreenshots")},
                    {QStringLiteral("random")});
    openAndLook(*m_window, [this] { OutsideSetup::showSFVOption(m_state, m_window.get()); });
}

// A main window place stored at a larger scale or on a larger screen: beyond the screen's
// corner and taller than the screen. Framed by the window manager, the whole window, title
// bar included, lies on the screen.
void expectWholeOnItsScreen(frmMain& window)
{
    ASSERT_TRUE(QTest::qWaitFor([&window] { return hasFrame(&window); }, 3000))
        << "no window manager frames windows here";
    QTest::qWait(300);
    const QRect frame = frameOnScreen(&window).value_or(QRect());
    EXPECT_TRUE(screenOf(window).contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
}

// Twips of a place beyond the screen's corner, and of a height twice the screen's (within
// what a 16-bit stored member holds), at the 96 dpi of the test's screen at any scale.
struct OffTheScreen {
    int left, top, height;
};
OffTheScreen offTheScreen()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int twipsPerPixel = 15;
    return {(available.right() - 40) * twipsPerPixel, (available.bottom() - 10) * twipsPerPixel,
            std::min(2 * available.height() * twipsPerPixel, 32767)};
}

TEST_F(FullEditionWindows, MainWindowStoredOffTheScreenOpensWholeOnIt)
{
    const OffTheScreen place = offTheScreen();
    SettingsRecord s = goodSettings(m_generated.mstsPath);
    s.setText(Setting::consistsPath, m_generated.consistsPath);
    s.setText(Setting::trainsetPath, m_generated.trainsetPath);
    s.setInteger(Setting::mainFormLeft, place.left);
    s.setInteger(Setting::mainFormTop, place.top);
    s.setInteger(Setting::mainFormHeight, place.height);
    ASSERT_TRUE(writeSettings(s));
    m_window = std::make_unique<frmMain>(m_state);
    connectSubsystems(*m_window, m_state);
    ASSERT_TRUE(m_window->load({}));
    m_window->show();
    expectWholeOnItsScreen(*m_window);
}

class LightEditionWindows : public TorelinoTest {};

TEST_F(LightEditionWindows, EveryWindowsFrameStartsOnTheMainWindowsScreen)
{
    storeInstallation();
    for (SettingKey place : {SettingKey::mainFormLeft, SettingKey::mainFormTop, SettingKey::descFormTop,
                             SettingKey::previewFormTop, SettingKey::randomFormTop})
        m_registry.setInteger(place, kTopEdge);
    QtQuestions onScreen;
    setQuestions(&onScreen);
    // As the program starts it, with its own set-up dialogs.
    startInStoredLanguage();
    m_window = std::make_unique<frmMain>(m_state);
    m_light = connectLightEdition(*m_window, m_state, parseCommandLine({}));
    ASSERT_TRUE(m_window->load(parseCommandLine({})));
    m_window->show();
    openEveryWindow(*m_window,
                    {QStringLiteral("mnuLoad"), QStringLiteral("mnuAdd"), QStringLiteral("mnuPreview"),
                     QStringLiteral("mnuPicture"), QStringLiteral("mnuMSTSpath"), QStringLiteral("mnuEditor"),
                     QStringLiteral("mnu3Dviewer"), QStringLiteral("mnuScreenshots"), QStringLiteral("mnuLang"),
                     QStringLiteral("mnuAbout")},
                    {QStringLiteral("random")});
    setQuestions(&m_questions.script);
}

TEST_F(LightEditionWindows, MainWindowStoredOffTheScreenOpensWholeOnIt)
{
    storeInstallation();
    const OffTheScreen place = offTheScreen();
    m_registry.setInteger(SettingKey::mainFormLeft, place.left);
    m_registry.setInteger(SettingKey::mainFormTop, place.top);
    m_registry.setInteger(SettingKey::mainFormHeight, place.height);
    startInStoredLanguage();
    m_window = std::make_unique<frmMain>(m_state);
    m_light = connectLightEdition(*m_window, m_state, parseCommandLine({}));
    ASSERT_TRUE(m_window->load(parseCommandLine({})));
    m_window->show();
    expectWholeOnItsScreen(*m_window);
}

int main(int argc, char** argv)
{
    // Run once per font family (a fontconfig file of its own) and per scale
    // (QT_SCALE_FACTOR), as CTest names them.
    const FontChoice fonts = takeFontChoice(argc, argv);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (!fonts.family.isEmpty() && !resolvesToChosenFamily(fonts.family))
        return 1;
    return RUN_ALL_TESTS();
}
