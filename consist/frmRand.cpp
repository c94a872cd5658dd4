/*
 * Builds and runs the random-consist window: a list of the wagon table's lines filtered by coupler
 * code and type, a check box on each line, a count box and a preview picture. Clicking a coupler
 * or type option stores that filter and refills the list through RandomConsist::applyFilter.
 * Clicking a line finds its table index and shows the first preview picture that loads. "Get
 * wagons" turns the checked lines into table indexes, reads the count, draws that many with the
 * window's random source and hands them to RandomConsist::transferConsist. One window at a time is
 * kept in s_current, which open, current and closeCurrent share and closeEvent clears.
 */
#include "consist/frmRand.h"

#include "common/TextSource.h"
#include "common/AppState.h"
#include "common/FittedText.h"
#include "common/Questions.h"
#include "common/SettingsStore.h"
#include "common/WindowPlacement.h"
#include "consist/ConsistModel.h"
#include "consist/PreviewPictures.h"
#include "consist/RandomConsist.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// The window's texts.
const QString kCaption = QStringLiteral("Random consist");
const QString kCoupler = QStringLiteral(" Coupler ");
const QString kType = QStringLiteral(" Type ");
const QString kAutomatic = QStringLiteral("Automatic");
const QString kChain = QStringLiteral("Chain");
const QString kBar = QStringLiteral("Bar");
const QString kFreight = QStringLiteral("Freight");
const QString kCarriage = QStringLiteral("Carriage");
const QString kCountLabel = QStringLiteral("Number of wagons to insert");
const QString kFound = QStringLiteral("Found");
const QString kGetWagons = QStringLiteral("&Get wagons");
const QString kCancel = QStringLiteral("&Cancel");
const QString kCheckAll = QStringLiteral("Check all");
const QString kUncheckAll = QStringLiteral("Uncheck all");
const QString kNote = QStringLiteral(
    "NOTE: For some types of wagons like articulated cars, cranes, cabooses, etc. this feature "
    "may not work correctly and will need some adjustment.");
const QString kTooMany = QStringLiteral("The maximum number of wagons you can add is 150!");

// The light edition's first place (twips), before anything is stored.
constexpr int kLightDefaultLeft = 2000;
constexpr int kLightDefaultTop = 800;

// Coupler codes in the order of Option1's buttons: index 0 (Automatic) gives "A", 1 (Chain) gives
// "C" and 2 (Bar) gives "B"; Option1_Click clamps its index into this range.
const char* const kCouplerCodes[] = {"A", "C", "B"};

// The two picture buttons: a box with a tick, and an empty box.
QIcon checkIcon(bool ticked)
{
    // Drawn at run time on a transparent 16×16 pixmap, so the tool buttons need no image files;
    // the box spans pixels 2 to 13 and the tick is two strokes that meet at (7, 11).
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(2, 2, 11, 11);
    if (ticked) {
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(4, 8, 7, 11);
        p.drawLine(7, 11, 12, 4);
    }
    return QIcon(picture);
}

// Only ever grows a control: a width at or below the current one leaves it as it is, so the design
// width stays the minimum.
void widenTo(QWidget* control, int width)
{
    if (width > control->width())
        control->resize(width, control->height());
}

// Moves a control right until its left edge is gap pixels past the left control's last pixel
// (QRect::right is inclusive, hence the + 1); a control already far enough right stays where it
// is, and nothing ever moves left.
void placeRightOf(QWidget* control, const QWidget* left, int gap)
{
    control->move(std::max(control->x(), left->geometry().right() + 1 + gap), control->y());
}

// Longer wordings (other languages, larger screen fonts) widen their controls; what
// stands right of a widened control moves along, and the window grows by what its
// right-hand column needs beyond the design width.
void fitTexts(frmRand& w)
{
    // Design distances are in twips and are turned into pixels for this window before they are
    // compared with widget geometry.
    const auto px = [&w](int twips) { return twipsToPixels(twips, &w); };
    for (QGroupBox* frame : {w.Frame2, w.Frame1}) {
        // A frame needs room for its title and for each option, with the option's left margin
        // repeated on the right: an option at x = 8 that is 80 pixels wide asks for 2 × 8 + 80 =
        // 96.
        int needed = frame->minimumSizeHint().width();
        for (QRadioButton* option : frame->findChildren<QRadioButton*>()) {
            widenTo(option, option->sizeHint().width());
            needed = std::max(needed, 2 * option->x() + option->width());
        }
        widenTo(frame, needed);
    }
    // Order matters: the frames are widened first, then each control is pushed right of its
    // now-final left neighbour, so the count row and the found row follow their widened labels.
    placeRightOf(w.Frame1, w.Frame2, px(165));
    widenTo(w.Label4, w.Label4->sizeHint().width());
    placeRightOf(w.Text1, w.Label4, px(60));
    widenTo(w.Label2, w.Label2->sizeHint().width());
    placeRightOf(w.lblWag, w.Label2, px(60));
    placeRightOf(w.Label3, w.lblWag, px(60));
    // The word after the count changes with the number, so the label is sized for both the
    // one-wagon and the several-wagon wording before any count is shown.
    for (int count : {1, 2})
        widenTo(w.Label3, FittedText::lineSize(w.Label3->fontMetrics(), RandomConsist::wagonWord(count)).width());
    // The rightmost pixel column used by the right-hand column's last control in each row.
    int right = 0;
    for (const QWidget* c : {static_cast<const QWidget*>(w.Frame1), static_cast<const QWidget*>(w.Text1),
                             static_cast<const QWidget*>(w.Label3), static_cast<const QWidget*>(w.Command2)})
        right = std::max(right, c->geometry().right() + 1);
    // The design keeps 135 twips between the right-hand column and the window edge; only when
    // widened controls eat into that margin do the window and the full-width note below grow by
    // the shortfall, so the window never shrinks here.
    const int extra = right + px(135) - w.width();
    if (extra > 0) {
        w.setFixedSize(w.width() + extra, w.height());
        w.Label1->resize(w.Label1->width() + extra, w.Label1->height());
    }
}

} // namespace

// A QPointer, so it turns null by itself once the window is deleted, besides being cleared in
// closeEvent.
QPointer<frmRand> frmRand::s_current;

frmRand::frmRand(AppState& state, ConsistModel& model, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state), m_model(model), m_random(&programRandomSource())
{
    setObjectName(QStringLiteral("frmRand"));
    // Closing deletes the window, so each open after a close builds a fresh one, with filters back
    // to automatic couplers and freight and nothing checked.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(uiText(717, kCaption));
    // The size is fixed; fitTexts below may only enlarge it.
    setFixedSize(twipsToPixels(8310), twipsToPixels(5385));

    // A fixed-pitch font keeps the columns of the table's lines aligned in the list.
    QFont listFont(QStringLiteral("Courier New"));
    listFont.setStyleHint(QFont::Monospace);
    listFont.setPointSizeF(8.25);

    wagList = new QListWidget(this);
    wagList->setObjectName(QStringLiteral("wagList"));
    wagList->setGeometry(twipsRect(120, 120, 4800, 4200));
    wagList->setFont(listFont);
    // The index after the blanks is for the program, not for the eye: the lines are
    // cut at the list's edge, never shortened with an ellipsis.
    wagList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    wagList->setTextElideMode(Qt::ElideNone);

    Frame2 = new QGroupBox(uiText(718, kCoupler), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(twipsRect(5100, 120, 1455, 1215));
    const QString couplerCaptions[] = {uiText(720, kAutomatic), uiText(721, kChain), uiText(722, kBar)};
    for (int k = 0; k < 3; ++k) {
        Option1[k] = new QRadioButton(couplerCaptions[k], Frame2);
        Option1[k]->setObjectName(QStringLiteral("Option1_%1").arg(k));
        // Each option sits 300 twips below the one before it inside its frame; the captured index
        // k tells the shared handler which button was clicked.
        Option1[k]->setGeometry(twipsRect(120, 260 + k * 300, 1215, 255));
        connect(Option1[k], &QRadioButton::clicked, this, [this, k] { Option1_Click(k); });
    }
    Frame1 = new QGroupBox(uiText(719, kType), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(6720, 120, 1455, 915));
    const QString typeCaptions[] = {uiText(723, kFreight), uiText(724, kCarriage)};
    for (int k = 0; k < 2; ++k) {
        Option2[k] = new QRadioButton(typeCaptions[k], Frame1);
        Option2[k]->setObjectName(QStringLiteral("Option2_%1").arg(k));
        Option2[k]->setGeometry(twipsRect(120, 260 + k * 300, 1215, 255));
        connect(Option2[k], &QRadioButton::clicked, this, [this, k] { Option2_Click(k); });
    }

    Label4 = new QLabel(uiText(725, kCountLabel), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(twipsRect(5100, 1440, 2400, 255));
    // The count box starts at 0; Command1_Click reads it through RandomConsist::readCount, which
    // decides what is refused or too many.
    Text1 = new QLineEdit(QStringLiteral("0"), this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(twipsRect(7560, 1400, 615, 315));

    Label2 = new QLabel(uiText(726, kFound), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipsRect(5100, 1860, 600, 255));
    lblWag = new QLabel(QStringLiteral("0"), this);
    lblWag->setObjectName(QStringLiteral("lblWag"));
    lblWag->setGeometry(twipsRect(5760, 1860, 600, 255));
    // Starts with the wording for zero wagons; applyFilter sets the real count and its wording.
    Label3 = new QLabel(RandomConsist::wagonWord(0), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(twipsRect(6420, 1860, 900, 255));

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twipsRect(5100, 2280, 1395, 1005));
    Picture1->setFrameShape(QFrame::Box);
    // Pictures are stretched to the box instead of shown at their own size.
    Picture1->setScaledContents(true);

    cmdCheckAll = new QToolButton(this);
    cmdCheckAll->setObjectName(QStringLiteral("cmdCheckAll"));
    cmdCheckAll->setToolTip(uiText(763, kCheckAll));
    cmdCheckAll->setIcon(checkIcon(true));
    cmdCheckAll->setGeometry(twipsRect(6720, 2280, 420, 420));
    cmdUncheckAll = new QToolButton(this);
    cmdUncheckAll->setObjectName(QStringLiteral("cmdUncheckAll"));
    cmdUncheckAll->setToolTip(uiText(764, kUncheckAll));
    cmdUncheckAll->setIcon(checkIcon(false));
    cmdUncheckAll->setGeometry(twipsRect(7260, 2280, 420, 420));

    Command1 = new QPushButton(uiText(728, kGetWagons), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twipsRect(5100, 3480, 1455, 375));
    Command2 = new QPushButton(uiText(705, kCancel), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twipsRect(6720, 3480, 1455, 375));
    // Escape works like a click on Cancel and goes through the same handler.
    Command2->setShortcut(QKeySequence(Qt::Key_Escape));

    Label1 = new QLabel(uiText(729, kNote), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(twipsRect(120, 4440, 8055, 735));
    Label1->setWordWrap(true);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);

    // Runs once every control it measures and moves exists, and before the window is placed.
    fitTexts(*this);

    connect(wagList, &QListWidget::itemClicked, this, &frmRand::wagList_Click);
    // The list's click also answers a move of the selection by key (Home, arrows).
    connect(wagList, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row of -1 comes from the list being cleared in applyFilter and has no line to show.
        if (row >= 0)
            wagList_Click();
    });
    connect(cmdCheckAll, &QToolButton::clicked, this, &frmRand::cmdCheckAll_Click);
    connect(cmdUncheckAll, &QToolButton::clicked, this, &frmRand::cmdUncheckAll_Click);
    connect(Command1, &QPushButton::clicked, this, &frmRand::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmRand::Command2_Click);

    // Loading: the stored place, automatic couplers and freight wagons. The light
    // edition has its own first place.
    const SettingsStore& settings = settingsStore();
    // With no stored position the light edition uses its own first place and the other edition
    // falls back to 0; stored values are twips and are converted to pixels for placeWindow.
    const bool light = state.lightEdition;
    placeWindow(this,
                QPoint(twipsToPixels(settings.integer(SettingKey::randomFormLeft).value_or(light ? kLightDefaultLeft : 0), this),
                       twipsToPixels(settings.integer(SettingKey::randomFormTop).value_or(light ? kLightDefaultTop : 0), this)),
                mainWindow, true);
    // setChecked does not emit clicked, so the handlers are called by hand to set both filters;
    // each call also refills the list.
    Option1[0]->setChecked(true);
    Option1_Click(0);
    Option2[0]->setChecked(true);
    Option2_Click(0);
    applyFilter();
}

frmRand* frmRand::open(AppState& state, ConsistModel& model, QWidget* mainWindow)
{
    // A window is built only when none exists or the last one has been deleted; otherwise the same
    // window, with its checks and filters, is shown and brought to the front.
    if (!s_current)
        s_current = new frmRand(state, model, mainWindow);
    s_current->show();
    s_current->raise();
    s_current->activateWindow();
    return s_current;
}

frmRand* frmRand::current()
{
    return s_current;
}

void frmRand::closeCurrent()
{
    // close() goes through closeEvent, which stores the position and clears s_current, and
    // WA_DeleteOnClose then deletes the window.
    if (s_current)
        s_current->close();
}

void frmRand::Option1_Click(int index)
{
    // qBound keeps any index inside the code table: -1 gives "A" and 5 gives "B".
    m_couplerFilter = QLatin1String(kCouplerCodes[qBound(0, index, 2)]);
    applyFilter();
}

void frmRand::Option2_Click(int index)
{
    // Index 0 selects freight; any other index selects carriages.
    m_typeFilter = index == 0 ? kFreight : kCarriage;
    applyFilter();
}

void frmRand::applyFilter()
{
    // Clearing drops every check mark and the selection, so each change of filter starts with
    // nothing checked.
    wagList->clear();
    const QStringList lines =
        RandomConsist::applyFilter(m_state.wagonTable, m_couplerFilter, m_typeFilter);
    for (const QString& line : lines) {
        auto* item = new QListWidgetItem(line, wagList);
        // Each line gets a check box, off at first; Command1_Click collects the checked ones.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    lblWag->setText(QString::number(lines.size()));
    // wagonWord gets the same count lblWag shows, so 0, 1 or 12 each get their matching wording.
    Label3->setText(RandomConsist::wagonWord(int(lines.size())));
}

void frmRand::wagList_Click()
{
    // The old picture and its file name are cleared first, so a line without a loadable picture
    // leaves the box and shownPicture empty.
    Picture1->clear();
    m_shownPicture.clear();
    QListWidgetItem* item = wagList->currentItem();
    if (!item)
        return;
    // The table index is read back from the line's own text; a negative result means the line
    // names no table row, and nothing is shown.
    const int index = RandomConsist::tableIndexOfLine(item->text());
    if (index < 0)
        return;
    // Candidates are tried in the order PreviewPictures gives them; files that fail to load are
    // skipped, and the first that loads is shown and its path kept for shownPicture.
    for (const QString& candidate : PreviewPictures::candidates(m_state.wagonTable.at(index))) {
        QPixmap picture;
        if (!picture.load(candidate))
            continue;
        Picture1->setPixmap(picture);
        m_shownPicture = candidate;
        break;
    }
}

void frmRand::setAllChecks(bool checked)
{
    // An empty list has no row 0 to select, so nothing is done.
    if (wagList->count() == 0)
        return;
    // Hidden while every line changes, so it is drawn once.
    wagList->hide();
    for (int i = 0; i < wagList->count(); ++i)
        wagList->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    wagList->show();
    wagList->setFocus();
    // Selecting row 0 fires currentRowChanged when another row was current, which shows that
    // line's picture; the list is then scrolled back to its top.
    wagList->setCurrentRow(0);
    wagList->scrollToTop();
}

void frmRand::cmdCheckAll_Click()
{
    setAllChecks(true);
}

void frmRand::cmdUncheckAll_Click()
{
    setAllChecks(false);
}

void frmRand::Command1_Click()
{
    // The consist is not marked changed up front: the transfer offers to save a changed
    // consist before replacing it, and a mark set here would make it ask about a
    // consist nobody touched.
    if (wagList->count() == 0)
        return;
    // Checked lines become wagon-table indexes in list order; only these are drawn from.
    QVector<int> checked;
    for (int i = 0; i < wagList->count(); ++i) {
        if (wagList->item(i)->checkState() == Qt::Checked)
            checked.append(RandomConsist::tableIndexOfLine(wagList->item(i)->text()));
    }
    // Nothing checked: no draw, no message, and the window stays open.
    if (checked.isEmpty())
        return;
    // A refused count ends here without a message; a count above the limit is reported and the
    // window stays open for another entry.
    const RandomConsist::Count count = RandomConsist::readCount(Text1->text());
    if (count.check == RandomConsist::CountCheck::Refused)
        return;
    if (count.check == RandomConsist::CountCheck::TooMany) {
        showMessage(uiText(765, kTooMany), MessageIcon::Exclamation);
        return;
    }
    // Draws count.value wagons from the checked indexes with the window's generator, which
    // setRandomSource can replace with one of fixed seed.
    const QVector<int> picks = RandomConsist::pickWagons(checked, count.value, *m_random);
    if (!RandomConsist::transferConsist(m_model, m_state.wagonTable, picks, m_typeFilter))
        return; // the old consist was to be saved and was not: it stays, and so does the window
    // The light edition keeps the window open, ready for another draw.
    if (!m_state.lightEdition)
        close();
}

void frmRand::Command2_Click()
{
    close();
}

void frmRand::closeEvent(QCloseEvent* event)
{
    // The position is stored in twips, the unit the constructor reads it back in, before the
    // window goes away.
    settingsStore().setInteger(SettingKey::randomFormLeft, pixelsToTwips(x(), this));
    settingsStore().setInteger(SettingKey::randomFormTop, pixelsToTwips(y(), this));
    // Only the window s_current holds clears it, so closing any other instance does not forget the
    // current one.
    if (s_current == this)
        s_current = nullptr;
    event->accept();
}
