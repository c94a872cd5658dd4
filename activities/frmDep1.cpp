/*
 * Builds the single modeless "Dependencies" window, held in g_window: a tree of a chosen route's
 * consists and the engines and wagons they use. DependencyScan::scanOne fills the tree by calling
 * back into the window through addNode, scrollLastIntoView, showRouteName, yieldBeforeLine and
 * stopRequested. Size and place are stored in settings in twips of the outer frame, and every
 * resize lays the controls out again by hand in those twips. The scan and the tree expansion both
 * run inside a click handler and let the event loop run as they go, so a close during either only
 * hides the window and sets m_closing; the running handler sees it at its next step and deletes
 * the window later. Double-clicking a .con line hands its file to the loader given to
 * setConsistLoader.
 */
#include "activities/frmDep1.h"

#include "activities/RouteScan.h"
#include "activities/RouteTables.h"
#include "activities/RouteText.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/SettingsStore.h"
#include "common/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// One window for the program; the loader is kept outside it so it outlives any one instance.
QPointer<frmDep1> g_window;
std::function<void(const QString&)> g_loader;

// Holds the picture index of a tree line, beside its key in Qt::UserRole.
constexpr int kIconRole = Qt::UserRole + 1;
// Outer size in twips, used when the settings hold no size or one that is not positive.
constexpr int kDefaultHeight = 6540;
constexpr int kDefaultWidth = 6630;

const char* const kLegend[] = {"Route", "Normal consist related with a service", "Loose consist inside an activity",
                               "Engine or wagon used on a consist", "Missing engine or wagon", "Missing consist"};
// kLegendPictures[row] is the picture shown beside kLegend[row]: row 3, an engine or wagon in use,
// shows picture 5, the green octagon, and row 4, a missing one, shows picture 4, the red one.
const int kLegendPictures[] = {1, 2, 3, 5, 4, 6};

void drawLetter(QPainter& p, const QString& letter)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
}

QPolygonF octagon()
{
    QPolygonF shape;
    // Corners cut 4.5 pixels in on a 16-pixel square; half-pixel coordinates put the 1-pixel pen
    // on pixel centres.
    const qreal a = 4.5, b = 11.5, lo = 0.5, hi = 15.5;
    shape << QPointF(a, lo) << QPointF(b, lo) << QPointF(hi, a) << QPointF(hi, b) << QPointF(b, hi) << QPointF(a, hi)
          << QPointF(lo, b) << QPointF(lo, a);
    return shape;
}

} // namespace

// Index 0 or any index outside 1..6 gives a fully transparent picture.
QPixmap frmDep1::picture(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case 1: // black track on orange
        p.fillRect(pixmap.rect(), QColor(255, 153, 0));
        p.setPen(QPen(Qt::black, 1));
        // Ties at x 2, 6, 10 and 14 under two 2-pixel rails at y 5 and 11.
        for (int x = 2; x < 16; x += 4)
            p.drawLine(x, 2, x, 13);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(0, 5, 16, 5);
        p.drawLine(0, 11, 16, 11);
        break;
    case 2: // C on blue
    case 3: // L on blue
    case 6: // C on red
        p.fillRect(pixmap.rect(), index == 6 ? QColor(220, 0, 0) : QColor(80, 140, 255));
        drawLetter(p, index == 3 ? QStringLiteral("L") : QStringLiteral("C"));
        break;
    case 4: // red octagon with "!"
    case 5: { // green octagon with "OK"
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(index == 4 ? QColor(230, 0, 0) : QColor(0, 190, 0));
        p.drawPolygon(octagon());
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(index == 4 ? 12 : 7);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, index == 4 ? QStringLiteral("!") : QStringLiteral("OK"));
        break;
    }
    default:
        break;
    }
    return pixmap;
}

void frmDep1::setConsistLoader(std::function<void(const QString&)> loader)
{
    g_loader = std::move(loader);
}

frmDep1* frmDep1::existing()
{
    return g_window.data();
}

frmDep1* frmDep1::open(AppState& state, QWidget* mainWindow)
{
    if (!g_window) {
        g_window = new frmDep1(state, mainWindow);
        // Only a newly made window reads the settings and lists the routes; one shown again keeps
        // its tree.
        g_window->Form_Load(mainWindow);
    }
    QPointer<frmDep1> window = g_window;
    window->show();
    if (!window)
        return nullptr;
    window->raise();
    window->activateWindow();
    return window.data();
}

frmDep1::frmDep1(AppState& state, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                              | Qt::WindowCloseButtonHint)
    , m_state(state)
{
    setObjectName(QStringLiteral("frmDep1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Dependencies"));
    buildControls();
}

frmDep1::~frmDep1() = default;

int frmDep1::iconOf(const QTreeWidgetItem* item)
{
    // Zero for a null item and for an item that has no picture index.
    return item ? item->data(0, kIconRole).toInt() : 0;
}

void frmDep1::buildControls()
{
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    // Label2 lies under the tree and shows while the tree is hidden.
    Label2 = new QLabel(QStringLiteral("Loading data from route..."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont big(QStringLiteral("MS Sans Serif"));
    big.setStyleHint(QFont::SansSerif);
    big.setPointSizeF(18);
    big.setBold(true);
    Label2->setFont(big);
    Label2->setStyleSheet(QStringLiteral("color: red; border: 1px solid black;"));
    Label2->setAlignment(Qt::AlignCenter);

    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setIconSize(QSize(16, 16));
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView_DblClick(); });

    // Start and Stop share one place and only one shows at a time (showScanState); both stay
    // disabled until a route is picked.
    Command1[1] = button(QStringLiteral("&Start"), "Command1_1");
    Command1[0] = button(QStringLiteral("&Stop"), "Command1_0");
    Command1[0]->hide();
    Command1[0]->setEnabled(false);
    Command1[1]->setEnabled(false);
    Command2 = button(QStringLiteral("Expand tree"), "Command2");
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false); // the route is picked from the list only
    // Shown while no route is chosen, as getRoutes leaves it.
    Combo1->setPlaceholderText(QStringLiteral("Please select a route..."));
    Command4 = button(QStringLiteral("?"), "Command4");
    QFont bold = Command4->font();
    bold.setBold(true);
    Command4->setFont(bold);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPointSizeF(9.75);
    Label1->setFont(courier);
    // The route's name spans the window's width, across "?": like every label it lies
    // beneath the buttons, or it would take their clicks.
    Label1->lower();

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAutoFillBackground(true);
    auto* legend = new QGridLayout(Frame1);
    for (int row = 0; row < 6; ++row) {
        auto* image = new QLabel(Frame1);
        image->setObjectName(QStringLiteral("Image1_%1").arg(row));
        image->setPixmap(picture(kLegendPictures[row]));
        auto* caption = new QLabel(QString::fromLatin1(kLegend[row]), Frame1);
        caption->setObjectName(QStringLiteral("Label3_%1").arg(row));
        legend->addWidget(image, row, 0);
        legend->addWidget(caption, row, 1);
        // Each row with its spacing is at least 480 twips high, about 32 pixels at 96 dpi.
        legend->setRowMinimumHeight(row, twipsToPixels(480, this) - legend->verticalSpacing());
    }
    Command3 = new QPushButton(QStringLiteral("&OK"), Frame1);
    Command3->setObjectName(QStringLiteral("Command3"));
    legend->addWidget(Command3, 6, 0, 1, 2, Qt::AlignCenter);
    // Hidden until "?" shows it.
    Frame1->hide();

    // activated comes only from a user's choice, which enables Start and Stop.
    connect(Combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });
    Combo1->installEventFilter(this);
    connect(Command1[1], &QPushButton::clicked, this, [this] { Start_Click(); });
    connect(Command1[0], &QPushButton::clicked, this, [this] { Stop_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

void frmDep1::Form_Load(QWidget* mainWindow)
{
    SettingsStore& store = settingsStore();
    // A stored size that is missing, zero or negative falls back to the default in that dimension.
    const int height = store.integer(SettingKey::depFormHeight).value_or(0);
    const int width = store.integer(SettingKey::depFormWidth).value_or(0);
    m_outerTwips = QSize(width > 0 ? width : kDefaultWidth, height > 0 ? height : kDefaultHeight);
    const std::optional<int> left = store.integer(SettingKey::depFormLeft);
    const std::optional<int> top = store.integer(SettingKey::depFormTop);
    // A stored place is used only when both of its values are there; it is converted with the main
    // window's resolution because this window is not shown yet.
    if (left && top)
        m_storedTopLeft = QPoint(twipsToPixels(*left, mainWindow), twipsToPixels(*top, mainWindow));
    m_mainWindow = mainWindow;
    // A first size taken as if the outer size were the inner one; showEvent corrects it once the
    // frame is known.
    resize(twipsToPixels(m_outerTwips.width(), mainWindow), twipsToPixels(m_outerTwips.height(), mainWindow));
    stopScan = 0;
    getRoutes();
    Command1[1]->show();
    // Start shows but stays disabled until Combo1_Click.
    Command1[1]->setEnabled(false);
}

void frmDep1::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing sizes and places the window; later ones keep what the user made of
    // it.
    if (m_placed)
        return;
    m_placed = true;
    // The stored size is the outer one: the frame is known once the window is shown.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    // E.g. 6630 twips are 442 pixels at 96 dpi; with a frame 16 pixels wider than the client area
    // the inner width becomes 426.
    resize(twipsToPixels(m_outerTwips.width(), this) - frameExtra.width(),
           twipsToPixels(m_outerTwips.height(), this) - frameExtra.height());
    placeWindow(this, m_storedTopLeft, m_mainWindow);
}

void frmDep1::getRoutes()
{
    QStringList names = ::getRoutes(m_state.paths.mstsPath, routeTable());
    // Sorted without regard to letter case, then left with no route chosen so that the placeholder
    // shows.
    names.sort(Qt::CaseInsensitive);
    Combo1->clear();
    Combo1->addItems(names);
    Combo1->setCurrentIndex(-1);
}

void frmDep1::layoutControls()
{
    // The designed places, in twips of the outer window.
    const int w = pixelsToTwips(frameGeometry().width(), this);
    const int h = pixelsToTwips(frameGeometry().height(), this);
    auto px = [this](int twips) { return twipsToPixels(twips, this); };
    auto place = [&](QWidget* widget, int left, int top, int width, int height) {
        // A value the window is too small for is left as it was.
        if (width <= 0 || height <= 0)
            return;
        widget->setGeometry(px(left), px(top), px(width), px(height));
    };
    // Designed sizes, grown where a text needs more (larger fonts, higher scaling).
    auto fit = [this](QWidget* widget, int width, int height) {
        const QSize hint = widget->sizeHint();
        // The larger of the designed twips and the widget's size hint converted to twips.
        return QSize(qMax(width, pixelsToTwips(hint.width(), this)), qMax(height, pixelsToTwips(hint.height(), this)));
    };
    place(TreeView, 20, 0, w - 100, h - 1600);
    // The route's name spans the window, a long one too; it lies beneath "?", which
    // takes its own clicks.
    place(Label1, 120, h - 1400, w - 100, fit(Label1, 0, 255).height());
    const int buttonTop = h - 1000;
    for (QPushButton* b : {Command1[0], Command1[1], Command2}) {
        const QSize size = fit(b, 1215, 375);
        // Start and Stop share the place at 240; Expand tree sits at 1920.
        place(b, b == Command2 ? 1920 : 240, buttonTop, size.width(), size.height());
    }
    const QSize combo = fit(Combo1, 2655, 315);
    // The route box keeps its designed width; only its height follows the font.
    place(Combo1, 3600, buttonTop, 2655, combo.height());
    // The "?" button is small by design: grown only as far as its text needs.
    const QFontMetrics metrics(Command4->font());
    // The larger of 255 twips and the wider of the glyph's advance and the font's height, plus 8
    // pixels, as a square.
    const int helpSide = qMax(255, pixelsToTwips(qMax(metrics.horizontalAdvance(QStringLiteral("?")), metrics.height()) + 8, this));
    place(Command4, 6000, h - 1400, helpSide, helpSide);
    const QSize label2 = Label2->sizeHint();
    // Centred near the middle of the window, at least its designed 4545 x 495 twips.
    place(Label2, w / 2 - 2370, h / 2 - 800, qMax(4545, pixelsToTwips(label2.width(), this)),
          qMax(495, pixelsToTwips(label2.height(), this)));
    placeLegend();
}

void frmDep1::placeLegend()
{
    const int w = pixelsToTwips(frameGeometry().width(), this);
    const int h = pixelsToTwips(frameGeometry().height(), this);
    const QSize legend = Frame1->sizeHint();
    const int width = qMax(4455, pixelsToTwips(legend.width(), this));
    const int height = qMax(3855, pixelsToTwips(legend.height(), this));
    const QSize size(twipsToPixels(width, this), twipsToPixels(height, this));
    // The designed place, kept inside the window: a window the manager has not framed
    // or sized yet, or one made small, would otherwise put the legend out of sight.
    const int left = qBound(0, twipsToPixels(w / 2 - 2222, this), qMax(0, this->width() - size.width()));
    const int top = qBound(0, twipsToPixels(h / 2 - 3000, this), qMax(0, this->height() - size.height()));
    Frame1->setGeometry(QRect(QPoint(left, top), size));
}

void frmDep1::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Every resize lays out all controls and the legend again.
    layoutControls();
}

void frmDep1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // A running scan is told to stop before the close, which then goes through closeEvent.
        stopScan = -1;
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmDep1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Combo1 && event->type() == QEvent::KeyPress) {
        // Nothing can be typed into the route box: a letter or an arrow would pick a
        // route. Alt letters, Tab and Esc still do their work.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Every key but Alt combinations, Tab, Shift+Tab and Esc is eaten here, before the combo
        // box sees it.
        if (!(key->modifiers() & Qt::AltModifier) && key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab &&
            key->key() != Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmDep1::storePlace()
{
    // Nothing is stored while minimized, so the last normal place stays stored.
    if (isMinimized())
        return;
    SettingsStore& store = settingsStore();
    const QRect frame = frameGeometry();
    // Stored as the outer frame in twips, the form Form_Load and showEvent read back.
    store.setInteger(SettingKey::depFormLeft, pixelsToTwips(frame.left(), this));
    store.setInteger(SettingKey::depFormTop, pixelsToTwips(frame.top(), this));
    store.setInteger(SettingKey::depFormHeight, pixelsToTwips(frame.height(), this));
    store.setInteger(SettingKey::depFormWidth, pixelsToTwips(frame.width(), this));
}

void frmDep1::closeEvent(QCloseEvent* event)
{
    stopScan = -1;
    // The wait cursor is restored here, and the flag cleared so scanOne does not restore it a
    // second time, because a deleted window's scanOne returns before its own restore.
    if (m_cursorSet) {
        m_cursorSet = false;
        QApplication::restoreOverrideCursor();
    }
    // Only the first close stores the place; after it the window is already hidden.
    if (!m_closing)
        storePlace();
    if (m_scanning || m_expanding) {
        // The work in progress runs inside a handler of this window: it ends at its next
        // step, and the window goes after it.
        m_closing = true;
        hide();
        event->ignore();
        return;
    }
    // The base close event is accepted, and with WA_DeleteOnClose the window is deleted.
    QDialog::closeEvent(event);
}

void frmDep1::showScanState(bool running)
{
    Command1[0]->setVisible(running);
    Command1[1]->setVisible(!running);
    // Expand tree cannot run while a scan is in progress.
    Command2->setEnabled(!running);
}

void frmDep1::Combo1_Click()
{
    Command1[0]->setEnabled(true);
    Command1[1]->setEnabled(true);
}

void frmDep1::Start_Click()
{
    // The scan lets the event loop run, so Start can be clicked again while one is already
    // running; such clicks are ignored.
    if (m_scanning || m_expanding || m_closing)
        return;
    stopScan = 0;
    TreeView->hide();
    // m_keys and m_last point into the tree, so they are emptied together with it.
    TreeView->clear();
    m_keys.clear();
    m_last = nullptr;
    showScanState(true);
    QPointer<frmDep1> self(this);
    scanOne();
    // Events run during the scan can delete the window; then nothing of it may be touched.
    if (!self)
        return;
    if (m_closing) {
        // A close that came during the scan was only a hide; now that the scan has ended, the
        // window goes.
        deleteLater();
        return;
    }
    TreeView->show();
    TreeView->setFocus();
    showScanState(false);
    if (TreeView->topLevelItemCount() > 0)
        TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

void frmDep1::Stop_Click()
{
    // stopRequested answers true from now on, and the scan ends at its next check; the tree shows
    // once scanOne returns in Start_Click.
    stopScan = -1;
    showScanState(false);
    if (TreeView->topLevelItemCount() > 0)
        TreeView->setCurrentItem(TreeView->topLevelItem(0));
}

void frmDep1::scanOne()
{
    m_scanning = true;
    QPointer<frmDep1> self(this);
    DependencyScan::Input input;
    input.mstsPath = m_state.paths.mstsPath;
    input.consistsPath = m_state.paths.consistsPath;
    input.routeName = Combo1->currentText();
    input.routes = &routeTable();
    // The wait cursor is set only when there is an installation path to scan.
    if (!input.mstsPath.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_cursorSet = true;
    }
    // An invalid timer makes yieldBeforeLine process events on its first call.
    m_sinceYield.invalidate(); // the first line of a scan always lets the loop run
    DependencyScan::scanOne(input, *this);
    if (!self)
        return;
    m_scanning = false;
    if (m_cursorSet) {
        m_cursorSet = false;
        QApplication::restoreOverrideCursor();
    }
}

bool frmDep1::addNode(const QString& parentKey, const QString& key, const QString& text, DependencyScan::Icon icon)
{
    // Refused while the window is closing, for a key already in the tree and for a parent key not
    // yet added.
    if (m_closing)
        return false;
    // A line with an empty key is never refused as a repeat, but no later line can hang under it.
    if (!key.isEmpty() && m_keys.contains(key))
        return false;
    QTreeWidgetItem* item = nullptr;
    if (parentKey.isEmpty()) {
        item = new QTreeWidgetItem(TreeView);
    } else {
        QTreeWidgetItem* parent = m_keys.value(parentKey);
        if (!parent)
            return false;
        item = new QTreeWidgetItem(parent);
    }
    item->setText(0, text);
    // The picture index is stored even for NoIcon, so iconOf answers for every line.
    item->setData(0, kIconRole, int(icon));
    item->setData(0, Qt::UserRole, key);
    if (icon != DependencyScan::NoIcon)
        item->setIcon(0, QIcon(picture(int(icon))));
    if (!key.isEmpty())
        m_keys.insert(key, item);
    // Remembered for scrollLastIntoView.
    m_last = item;
    return true;
}

void frmDep1::scrollLastIntoView()
{
    if (!m_last || m_closing)
        return;
    // Every ancestor is opened so that the new line can be scrolled to.
    for (QTreeWidgetItem* up = m_last->parent(); up; up = up->parent())
        up->setExpanded(true);
    TreeView->scrollToItem(m_last);
}

void frmDep1::showRouteName(const QString& name)
{
    Label1->setText(name);
}

bool frmDep1::yieldBeforeLine()
{
    if (m_sinceYield.isValid() && m_sinceYield.elapsed() < 15)
        return !m_closing;
    QPointer<frmDep1> self(this);
    QCoreApplication::processEvents();
    // Events run here can delete the window; false then makes the scan stop without touching it.
    if (!self)
        return false;
    m_sinceYield.start();
    return !m_closing;
}

bool frmDep1::stopRequested()
{
    // True after Stop or Esc (stopScan is -1) and while the window is closing.
    return stopScan == -1 || m_closing;
}

void frmDep1::Command2_Click()
{
    if (m_scanning || m_expanding)
        return;
    m_expanding = true;
    TreeView->hide();
    // The lines are collected first, in tree order, and then opened one by one while events run
    // between them.
    QList<QTreeWidgetItem*> order;
    for (QTreeWidgetItemIterator it(TreeView); *it; ++it)
        order.append(*it);
    QPointer<frmDep1> self(this);
    for (QTreeWidgetItem* item : order) {
        // Keeps the window responsive during a long expansion; a close meanwhile only hides the
        // window and sets m_closing.
        QCoreApplication::processEvents();
        if (!self)
            return;
        if (m_closing)
            break;
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        TreeView->scrollToItem(item);
    }
    m_expanding = false;
    if (m_closing) {
        // The close that came during the expansion is carried out now that the loop is over.
        deleteLater();
        return;
    }
    TreeView->show();
}

void frmDep1::Command3_Click()
{
    Frame1->hide();
}

void frmDep1::Command4_Click()
{
    // Sized for the fonts of now; the other controls stay where they are.
    placeLegend();
    Frame1->show();
    Frame1->raise();
}

void frmDep1::TreeView_DblClick()
{
    QTreeWidgetItem* item = TreeView->currentItem();
    if (!item)
        return;
    const QString text = item->text(0);
    // Only lines whose text ends in ".con", in this letter case, are loaded.
    if (!text.endsWith(QLatin1String(".con")))
        return;
    // The name came from a service file: only a plain name, inside the consists folder.
    if (!RouteText::isPlainName(text))
        return;
    const QString found = RouteText::findFile(m_state.paths.consistsPath, text);
    // The entry as found in any letter case; when none matches, the name as spelled joined to the
    // consists folder goes to the loader.
    const QString path = found.isEmpty() ? MstsPath::join(m_state.paths.consistsPath, text) : found;
    if (g_loader)
        g_loader(path);
}
