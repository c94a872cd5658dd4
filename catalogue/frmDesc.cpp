/*
 * Runs a modeless window that shows the picture and description of the unit selected in the engine
 * or wagon list. Only one such window is kept: open creates it on demand into s_current, a
 * QPointer that empties itself once the delete-on-close window is gone. closeEvent first stores
 * the window's place and the slider sizes in the settings store. showPic resolves a list selection
 * to a table record, fills Text1 with the description (engines only) followed by getInfo's lines,
 * and has showPicOnScreen load the picture into Image1 or show the placeholder Image2 instead. The
 * two sliders resize both image labels around fixed centres, and the arrow buttons emit
 * stepRequested so the main window moves the list.
 */
#include "catalogue/frmDesc.h"

#include "common/FittedText.h"
#include "common/TextSource.h"
#include "catalogue/UnitDescription.h"
#include "common/AppState.h"
#include "common/SettingsStore.h"
#include "common/WindowPlacement.h"

#include <QCloseEvent>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

namespace {

// The window's texts.
const QString kCaption = QStringLiteral("Description of this unit");
const QString kPictureSize = QStringLiteral("Picture size");
const QString kNoDescription = QStringLiteral("No description available for this unit!\n");
const QString kVerticalTip = QStringLiteral("Vertical picture size");
const QString kHorizontalTip = QStringLiteral("Horizontal picture size");
const QString kPlaceholderTip = QStringLiteral(
    "To display the image, make the .jpg/.gif/.bmp image name to be the same as the "
    ".eng/.wag file name and place it inside its folder");
const QString kPlaceholderText = QStringLiteral("No picture");

// Design sizes, in twips.
constexpr int kFormWidth = 4110;
constexpr int kFormHeight = 7305;
constexpr int kPictureHeightMin = 500;
constexpr int kPictureHeightMax = 3060;
constexpr int kPictureWidthMin = 500;
constexpr int kPictureWidthMax = 3840;
// Used when no picture size is stored or the stored value is 0.
constexpr int kDefaultPictureHeight = 2463;
constexpr int kDefaultPictureWidth = 3840;
// Twips between the main window's right frame edge and this window when it opens beside it.
constexpr int kGapBesideMain = 6;
constexpr int kLightDefaultLeft = 2000; // twips
constexpr int kLightDefaultTop = 800;

} // namespace

// Because a QPointer becomes null when its widget is deleted, open makes a fresh window after a
// close.
QPointer<frmDesc> frmDesc::s_current;

frmDesc::frmDesc(AppState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state)
{
    setObjectName(QStringLiteral("frmDesc"));
    // Closing deletes the window; closeEvent stores its settings before that happens.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(uiText(692, kCaption));
    setFixedSize(twipsToPixels(kFormWidth), twipsToPixels(kFormHeight));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    // Only the starting rectangle: the slider handlers below replace the y and height, and the x
    // and width.
    Image1->setGeometry(twipsRect(160, 100, 3840, 3060));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setScaledContents(true);
    // Image2 shares Image1's rectangle so the placeholder sits exactly where a picture would, and
    // both are resized together.
    Image2->setGeometry(Image1->geometry());
    Image2->setPixmap(placeholderPixmap());
    Image2->setToolTip(kPlaceholderTip);
    Image2->hide();

    Label4 = new QLabel(uiText(693, kPictureSize), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(twipsRect(160, 3250, 2000, 240));

    auto* labelV = new QLabel(QStringLiteral("V"), this);
    labelV->setGeometry(twipsRect(160, 3560, 240, 240));
    sliderV = new QSlider(Qt::Horizontal, this);
    sliderV->setObjectName(QStringLiteral("sliderV"));
    sliderV->setRange(kPictureHeightMin, kPictureHeightMax);
    sliderV->setSingleStep(50);
    sliderV->setPageStep(250);
    sliderV->setToolTip(uiText(766, kVerticalTip));
    sliderV->setGeometry(twipsRect(400, 3500, 3600, 360));

    auto* labelH = new QLabel(QStringLiteral("H"), this);
    labelH->setGeometry(twipsRect(160, 3960, 240, 240));
    SliderH = new QSlider(Qt::Horizontal, this);
    SliderH->setObjectName(QStringLiteral("SliderH"));
    SliderH->setRange(kPictureWidthMin, kPictureWidthMax);
    SliderH->setSingleStep(50);
    SliderH->setPageStep(250);
    SliderH->setToolTip(uiText(767, kHorizontalTip));
    SliderH->setGeometry(twipsRect(400, 3900, 3600, 360));

    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSizeF(8.25);
    courier.setStyleHint(QFont::TypeWriter);
    Text1->setFont(courier);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Text1->setPlainText(uiText(694, kNoDescription));
    Text1->setGeometry(twipsRect(160, 4400, 3840, 2200));

    const QStyle::StandardPixmap arrows[2] = {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown};
    for (int i = 0; i < 2; ++i) {
        Command1[i] = new QPushButton(this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        Command1[i]->setIcon(style()->standardIcon(arrows[i]));
        Command1[i]->setGeometry(twipsRect(i == 0 ? 1440 : 2100, 6720, 540, 420));
        Command1[i]->setAutoDefault(false);
        // Button 0 (up arrow) asks for the previous line (-1); button 1 (down arrow) asks for the
        // next (+1).
        const int step = i == 0 ? -1 : 1;
        // descShowType is read at click time, so the arrows follow whichever list was used last;
        // an empty or other value emits nothing.
        connect(Command1[i], &QPushButton::clicked, this, [this, step] {
            const QString& showType = m_state.descShowType;
            if (showType == QStringLiteral("locList") || showType == QStringLiteral("wagList"))
                emit stepRequested(showType, step);
        });
    }

    FittedText::giveLabelsTheirLineHeight(this);

    // These are connected before the stored sizes are applied, so setting the slider values below
    // resizes the images.
    connect(sliderV, &QSlider::valueChanged, this, &frmDesc::sizePictureHeight);
    connect(SliderH, &QSlider::valueChanged, this, &frmDesc::sizePictureWidth);

    // Loading: the stored place, or beside the main window; the stored picture size.
    // The light edition has fixed first places and never goes beside the main window.
    const SettingsStore& settings = settingsStore();
    const std::optional<int> left = settings.integer(SettingKey::descFormLeft);
    const std::optional<int> top = settings.integer(SettingKey::descFormTop);
    std::optional<QPoint> place;
    // The light edition uses the stored place or fixed defaults (2000 and 800 twips), never a
    // place relative to the main window.
    if (state.lightEdition) {
        place = QPoint(twipsToPixels(left.value_or(kLightDefaultLeft), this),
                       twipsToPixels(top.value_or(kLightDefaultTop), this));
    } else if (left.value_or(0) != 0) {
        place = QPoint(twipsToPixels(*left, this), twipsToPixels(top.value_or(0), this));
    } else if (mainWindow) {
        const QRect main = mainWindow->frameGeometry();
        place = QPoint(main.x() + main.width() + twipsToPixels(kGapBesideMain, this), main.y());
    }
    // place stays empty when nothing is stored, the edition is not light and there is no main
    // window; placeWindow then gets nullopt.
    placeWindow(this, place, mainWindow);
    const int height = settings.integer(SettingKey::descPictureHeight).value_or(0);
    const int width = settings.integer(SettingKey::descPictureWidth).value_or(0);
    // A stored 0 means "not stored", so the defaults apply.
    sliderV->setValue(height != 0 ? height : kDefaultPictureHeight);
    SliderH->setValue(width != 0 ? width : kDefaultPictureWidth);
    // A stored value equal to the slider's start does not signal a change.
    sizePictureHeight(sliderV->value());
    sizePictureWidth(SliderH->value());
}

frmDesc::~frmDesc() = default;

frmDesc* frmDesc::open(AppState& state, QWidget* mainWindow)
{
    // The window is created hidden; callers decide when to show it.
    if (!s_current)
        s_current = new frmDesc(state, mainWindow);
    return s_current;
}

frmDesc* frmDesc::current()
{
    return s_current;
}

void frmDesc::closeCurrent()
{
    // close runs closeEvent, which stores the settings, and delete-on-close then removes the
    // window.
    if (s_current)
        s_current->close();
}

void frmDesc::fillGestureHooks(UnitListGestures::Hooks& hooks, AppState& state,
                               QWidget* mainWindow)
{
    // These lambdas keep references to state, so the AppState must outlive the hooks.
    hooks.closeDescription = [] { closeCurrent(); };
    hooks.openDescription = [&state, mainWindow] { open(state, mainWindow)->show(); };
    // A window that was created by open but never shown does not count as open.
    hooks.descriptionOpen = [] { return s_current && s_current->isVisible(); };
    // The unit is loaded before show, so the window appears with the new content rather than the
    // old.
    hooks.showDescription = [&state, mainWindow](UnitKind kind, const UnitListSelection& line) {
        frmDesc* window = open(state, mainWindow);
        window->showPic(UnitListGestures::tableNameOf(kind), line);
        window->show();
    };
}

void frmDesc::closeEvent(QCloseEvent* event)
{
    // Unloading: keep the place (not when minimised) and the picture size.
    SettingsStore& settings = settingsStore();
    // A minimised window's x and y are not its normal place, so they are not stored.
    if (!isMinimized()) {
        settings.setInteger(SettingKey::descFormLeft, pixelsToTwips(x(), this));
        settings.setInteger(SettingKey::descFormTop, pixelsToTwips(y(), this));
    }
    settings.setInteger(SettingKey::descPictureHeight, sliderV->value());
    settings.setInteger(SettingKey::descPictureWidth, SliderH->value());
    // Clearing now, rather than waiting for the deferred deletion, lets open create a new window
    // at once; this happens only if this is the current window.
    if (s_current == this)
        s_current = nullptr;
    event->accept();
}

void frmDesc::sizePictureHeight(int twips)
{
    // The vertical centre is 7305/4.712 ≈ 1550 twips. The default height 2463 gives top =
    // int(1550.3 - 1231.5) = 318.
    const int top = int(kFormHeight / 4.712 - twips / 2.0);
    for (QLabel* image : {Image1, Image2}) {
        QRect r = image->geometry();
        image->setGeometry(r.x(), twipsToPixels(top), r.width(), twipsToPixels(twips));
    }
}

void frmDesc::sizePictureWidth(int twips)
{
    // The horizontal centre is 4110/2.05 ≈ 2005 twips. The default width 3840 gives left =
    // int(2004.9 - 1920) = 84, and the minimum 500 gives 1754.
    const int left = int(kFormWidth / 2.05 - twips / 2.0);
    for (QLabel* image : {Image1, Image2}) {
        QRect r = image->geometry();
        image->setGeometry(twipsToPixels(left), r.y(), twipsToPixels(twips), r.height());
    }
}

int frmDesc::showPic(const QString& showtype, const UnitListSelection& selection)
{
    Text1->clear();
    // found is reset here, so a wagon or an early return leaves it at 0; Text1 is already empty on
    // those returns.
    found = 0;
    UnitKind kind;
    if (showtype == QStringLiteral("wagList"))
        kind = UnitKind::Wagon;
    else if (showtype == QStringLiteral("locList"))
        kind = UnitKind::Engine;
    else
        return -1;
    if (!selection.selected())
        return -1;
    const UnitTable& table = kind == UnitKind::Engine ? m_state.engineTable : m_state.wagonTable;
    // The match against the selected line ignores letter case.
    const int index = UnitListGestures::unitIndexFor(table, selection, Qt::CaseInsensitive);
    if (index < 0)
        return -1;
    const UnitRecord& unit = table.at(index);
    // Engines get their display name as title plus the description block; wagons get their file
    // name and no description, so Text1 holds only getInfo's lines.
    if (kind == UnitKind::Engine) {
        setWindowTitle(unit.displayName);
        getDescription(unit.folderPath, unit.fileName);
    } else {
        setWindowTitle(unit.fileName);
    }
    getInfo(unit.folderPath, unit.fileName);
    showPicOnScreen(unit);
    return index;
}

void frmDesc::getDescription(const QString& modelPath, const QString& e)
{
    const UnitDescription::Description description =
        UnitDescription::getDescription(modelPath, e);
    if (description.found)
        found = -1;
    // This replaces Text1's content, and getInfo appends afterwards, so the call order in showPic
    // matters.
    Text1->setPlainText(description.text);
}

void frmDesc::getInfo(const QString& modelPath, const QString& e)
{
    const QString info = UnitDescription::getInfo(modelPath, e);
    // The info is appended directly; no separator is added here.
    Text1->setPlainText(Text1->toPlainText() + info);
}

void frmDesc::showPicOnScreen(const UnitRecord& unit)
{
    // The placeholder is hidden first; if the picture fails, showPlaceholder shows it again.
    Image2->hide();
    const QString file = UnitDescription::pictureFile(unit);
    // An empty file name skips loading, and a null image covers both missing and undecodable
    // files.
    const QImage picture = file.isEmpty() ? QImage() : QImage(file);
    if (picture.isNull()) {
        // Missing, empty or undecodable: ours instead of a stale picture.
        showPlaceholder();
        return;
    }
    // This is the path shownPicture reports; showPlaceholder clears it.
    m_picturePath = file;
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->show();
}

void frmDesc::setUnitPicture(const QString& path)
{
    const QImage picture(path);
    // An unreadable capture leaves whatever is currently shown, placeholder included.
    if (picture.isNull())
        return;
    m_picturePath = path;
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->show();
    Image2->hide();
}

void frmDesc::showPlaceholder()
{
    // Clearing the path makes shownPicture report an empty string while the placeholder shows.
    m_picturePath.clear();
    Image1->clear();
    Image1->hide();
    Image2->show();
}

QString frmDesc::descriptionText() const
{
    return Text1->toPlainText();
}

bool frmDesc::placeholderShown() const
{
    // isHidden is used rather than isVisible so the answer holds even while the window itself is
    // not shown.
    return !Image2->isHidden() && Image1->isHidden();
}

QString frmDesc::placeholderToolTip()
{
    return kPlaceholderTip;
}

QPixmap frmDesc::placeholderPixmap()
{
    // A plain drawing of a wagon on a light ground, so the window never looks broken.
    QPixmap pixmap(256, 204);
    pixmap.fill(QColor(236, 236, 236));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 2));
    p.drawRect(1, 1, 253, 201);
    p.setPen(QPen(QColor(110, 110, 110), 3));
    p.setBrush(QColor(200, 200, 200));
    p.drawRoundedRect(QRect(38, 60, 180, 62), 6, 6);
    p.setBrush(QColor(120, 120, 120));
    for (int x : {70, 100, 156, 186})
        p.drawEllipse(QPoint(x, 132), 11, 11);
    p.drawLine(20, 146, 236, 146);
    // The light edition's text table has no words for it: there the drawing alone says it.
    if (!textsFromTable()) {
        QFont font = p.font();
        font.setPointSize(11);
        p.setFont(font);
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRect(0, 160, 256, 30), Qt::AlignCenter, kPlaceholderText);
    }
    return pixmap;
}
