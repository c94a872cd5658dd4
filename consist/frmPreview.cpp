/*
 * Shows the unit pictures of six strip slots in a tool window that open reuses through the guarded
 * pointer s_current, building a hidden one only when there is none. Command3_Click toggles it.
 * Closing stores its place, clears the pointer and, with delete-on-close, destroys it, so the next
 * open builds a fresh one. While it lives, model signals call Command2_Click, which fills each box
 * with the first loadable candidate picture of the slot it shows, or call clearPictures, which
 * empties all six boxes.
 */
#include "consist/frmPreview.h"

#include "common/TextSource.h"
#include "common/AppState.h"
#include "common/SettingsStore.h"
#include "common/WindowPlacement.h"
#include "consist/ConsistModel.h"
#include "consist/PreviewPictures.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// The window's texts.
const QString kCaption = QStringLiteral("Preview");
const QString kRefresh = QStringLiteral("R");
const QString kRefreshTip = QStringLiteral("Refresh");

// The light edition's first place (twips), before anything is stored.
constexpr int kLightDefaultLeft = 990;
constexpr int kLightDefaultTop = 9600;

} // namespace

QPointer<frmPreview> frmPreview::s_current;

frmPreview::frmPreview(AppState& state, ConsistModel& model, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_state(state), m_model(model)
{
    setObjectName(QStringLiteral("frmPreview"));
    // Closing destroys the window; s_current is a QPointer, so it is never left pointing at the
    // deleted window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(uiText(715, kCaption));
    setFixedSize(twipsToPixels(8685), twipsToPixels(1020));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Button, Qt::white);
    setPalette(white);

    for (int k = 0; k < 6; ++k) {
        Picture1[k] = new QLabel(this);
        Picture1[k]->setObjectName(QStringLiteral("Picture1_%1").arg(k));
        // Boxes start every 1380 twips but are 1395 wide, so neighbours overlap by 15; the sixth
        // ends at 8295, left of the refresh button at 8340.
        Picture1[k]->setGeometry(twipsRect(k * 1380, 0, 1395, 1005));
        Picture1[k]->setScaledContents(true);
    }
    Command2 = new QPushButton(kRefresh, this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setToolTip(kRefreshTip);
    Command2->setGeometry(twipsRect(8685 - 345, 0, 345, 1000));
    connect(Command2, &QPushButton::clicked, this, &frmPreview::Command2_Click);

    // A refresh request is followed even while the window is hidden, as long as it is not
    // minimised, whereas a strip repaint refreshes only a shown window.
    connect(&m_model, &ConsistModel::previewRefreshRequested, this, [this] {
        if (!isMinimized())
            Command2_Click();
    });
    connect(&m_model, &ConsistModel::stripChanged, this, [this] {
        if (isVisible())
            Command2_Click();
    });
    connect(&m_model, &ConsistModel::previewCleared, this, &frmPreview::clearPictures);
}

frmPreview* frmPreview::open(AppState& state, ConsistModel& model, QWidget* mainWindow)
{
    if (!s_current)
        s_current = new frmPreview(state, model, mainWindow);
    return s_current;
}

void frmPreview::Command3_Click(AppState& state, ConsistModel& model, QWidget* mainWindow)
{
    // Closing here ends in deletion, so the next press builds a new window through open.
    if (s_current && s_current->isVisible()) {
        s_current->close();
        return;
    }
    frmPreview* window = open(state, model, mainWindow);
    window->show();
    window->Command2_Click();
}

frmPreview* frmPreview::current()
{
    return s_current;
}

void frmPreview::closeCurrent()
{
    if (s_current)
        s_current->close();
}

void frmPreview::Command2_Click()
{
    // Each box is emptied first, so a slot with no loadable candidate shows nothing and
    // shownPicture returns empty for it; candidates are tried in the order given and the first
    // that loads wins.
    for (int k = 0; k < 6; ++k) {
        Picture1[k]->clear();
        m_shown[k].clear();
        const UnitRecord& unit = m_model.slot(m_model.slotOfPicture(k));
        for (const QString& candidate : PreviewPictures::candidates(unit)) {
            QPixmap picture;
            if (!picture.load(candidate))
                continue; // not a picture after all: the next one may be
            Picture1[k]->setPixmap(picture);
            m_shown[k] = candidate;
            break;
        }
    }
}

void frmPreview::clearPictures()
{
    for (int k = 0; k < 6; ++k) {
        Picture1[k]->clear();
        m_shown[k].clear();
    }
}

bool frmPreview::event(QEvent* event)
{
    // The base handling runs first and its result is kept, so activation only adds the move back
    // to the stored place.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        activate();
    return handled;
}

void frmPreview::activate()
{
    if (!isMinimized()) {
        // A small tool window: never over the main window's menu and toolbar.
        const SettingsStore& settings = settingsStore();
        const bool light = m_state.lightEdition;
        // Stored places are kept in twips; with none stored, the light edition starts at 990, 9600
        // and any other at 0, 0.
        placeWindow(this,
                    QPoint(twipsToPixels(settings.integer(SettingKey::previewFormLeft).value_or(light ? kLightDefaultLeft : 0), this),
                           twipsToPixels(settings.integer(SettingKey::previewFormTop).value_or(light ? kLightDefaultTop : 0), this)),
                    parentWidget(), true);
    }
}

void frmPreview::closeEvent(QCloseEvent* event)
{
    // A place that does not fit the record is not stored; closing goes on anyway.
    settingsStore().setInteger(SettingKey::previewFormLeft, pixelsToTwips(x(), this));
    settingsStore().setInteger(SettingKey::previewFormTop, pixelsToTwips(y(), this));
    // The pointer is cleared only when it names this window.
    if (s_current == this)
        s_current = nullptr;
    event->accept();
}
