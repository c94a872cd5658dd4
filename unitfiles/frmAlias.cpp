/*
 * The aliasing window and its first-run warning. open shows the warning unless a stored setting
 * turns it off, then builds the window, clears scratch engines and fills three lists from the
 * engine table through sortEnginesForAliasing, and runs it modally. Each list line keeps its
 * engine-table index in its UserRole data, so the click and button handlers pass both the shown
 * name and that index to the alias rules through an AliasContext built from the shared app state.
 * The busy cursor is a single override cursor guarded by m_busy; every action handler and the
 * destructor turn it off again.
 */
#include "unitfiles/frmAlias.h"

#include "common/AppState.h"
#include "common/FittedText.h"
#include "common/MstsPath.h"
#include "common/Numbers.h"
#include "common/Questions.h"
#include "common/SettingsStore.h"
#include "common/WindowPlacement.h"
#include "unitfiles/AliasPickerWindow.h"
#include "unitfiles/AliasRules.h"
#include "unitfiles/AliasTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace AliasTexts;

// Set by the two folder-alias handlers on each pick and kept afterwards; a cancelled pick leaves
// them empty until the next pick.
QString aliasCabPath;
QString aliasCabSoundPath;
QString aliasEngineSoundPath;

namespace {

const char* const kYellow = "background-color: rgb(229, 241, 159);";

// Only the first selected item counts; an empty result means nothing is selected, and callers read
// it as "no choice made".
QString selectedText(const QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

// The engineTable index a line carries; -1 for "-- NO ALIAS --" or no selection.
int selectedUnit(const QListWidget* list)
{
    // The "-- NO ALIAS --" line is added without UserRole data, so its QVariant is invalid and it
    // yields -1, like an empty selection.
    const QList<QListWidgetItem*> items = list->selectedItems();
    if (items.isEmpty())
        return -1;
    const QVariant unit = items.first()->data(Qt::UserRole);
    return unit.isValid() ? unit.toInt() : -1;
}

// Each line carries its own engine, and its tool tip names the engine's folder, so two
// engines of one file name in two folders can be told apart.
void addEngineLines(QListWidget* list, const UnitTable& engines, const QStringList& names, const QList<int>& units)
{
    // names and units are parallel lists; a name past the end of units gets no index and no tool
    // tip, so selectedUnit returns -1 for it and callers fall back to a lookup by name.
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(names[i], list);
        if (i < units.size()) {
            item->setData(Qt::UserRole, units[i]);
            item->setToolTip(QDir::toNativeSeparators(engines[units[i]].folderPath));
        }
    }
}

// The picture between the lists: an arrow from the sources to the engine to alias.
QPixmap arrowPicture(QSize size)
{
    // The arrow is drawn from fractions of the size: at 100 by 100 the shaft runs from x 10 to 60
    // between y 44 and 56, and the head widens to y 34 and 66 and ends at the tip (90, 50).
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 192));
    const qreal w = size.width();
    const qreal h = size.height();
    QPainterPath arrow;
    arrow.moveTo(w * 0.1, h * 0.44);
    arrow.lineTo(w * 0.6, h * 0.44);
    arrow.lineTo(w * 0.6, h * 0.34);
    arrow.lineTo(w * 0.9, h * 0.5);
    arrow.lineTo(w * 0.6, h * 0.66);
    arrow.lineTo(w * 0.6, h * 0.56);
    arrow.lineTo(w * 0.1, h * 0.56);
    arrow.closeSubpath();
    painter.drawPath(arrow);
    return picture;
}

} // namespace

// The sizes below are given in twips and turned into pixels at the window's vertical logical DPI,
// so the layout keeps its proportions on any scale.
frmAlias::Dialog::Dialog(QWidget* parent)
    : QDialog(parent, fixedDialogFlags())
{
    setObjectName(QStringLiteral("Dialog"));
    const qreal dpi = logicalDpiY();
    auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };
    auto* picture = new QLabel(this);
    const int side = px(480);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    Label1 = new QLabel(kWarning, this);
    Label1->setWordWrap(true);
    QFont font = Label1->font();
    font.setFamily(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(9.75);
    Label1->setFont(font);
    Label1->setMinimumWidth(px(4335));
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    OKButton->setMinimumWidth(px(1215));
    Check1 = new QCheckBox(QStringLiteral("Don't show this warning anymore"), this);

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(Label1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    layout->addWidget(Check1);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    // The wrapped warning is measured at the narrowest the label gets, so no scale or
    // font cuts its first or last line; the window grows beyond its design size if it must.
    Label1->setMinimumHeight(Label1->heightForWidth(Label1->minimumWidth()));
    FittedText::setFixedSizeFitting(this, QSize(px(5280), px(2595)));
    // The warning stands in the middle of the screen, not of its owner.
    placeWindow(this, std::nullopt, nullptr);
}

void frmAlias::Dialog::OKButton_Click()
{
    // The setting is written only when the box is checked. If writing fails, the user is told, but
    // the dialog still closes and the warning returns on the next open.
    if (Check1->isChecked() && !settingsStore().setInteger(SettingKey::aliasWarningOff, 1))
        showMessage(QStringLiteral("The choice could not be stored: the warning will show again next time."),
                    MessageIcon::Exclamation);
    accept();
}

bool frmAlias::warningWanted()
{
    // A missing setting counts as 0, so the warning shows until a nonzero value has been stored.
    return settingsStore().integer(SettingKey::aliasWarningOff).value_or(0) == 0;
}

// The window is built in twips like the warning; the three lists share one style and minimum
// width, and only the target list is taller.
frmAlias::frmAlias(AppState& state, QWidget* parent)
    : QDialog(parent, fixedDialogFlags()),
      m_state(state)
{
    setObjectName(QStringLiteral("frmAlias"));
    setWindowTitle(QStringLiteral("Aliases"));
    const qreal dpi = logicalDpiY();
    auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };
    QFont heading = font();
    heading.setBold(true);
    heading.setPointSizeF(9.75);
    auto makeLabel = [&](const char* text) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setFont(heading);
        return label;
    };
    auto makeList = [&](const char* name, int heightTwips) {
        auto* list = new QListWidget(this);
        list->setObjectName(QString::fromLatin1(name));
        list->setStyleSheet(QString::fromLatin1(kYellow));
        list->setMinimumSize(px(3015), px(heightTwips));
        return list;
    };
    Label2 = makeLabel("Sources for cabviews");
    listBaseEngineCabs = makeList("listBaseEngineCabs", 1620);
    Label1 = makeLabel("Sources for sounds");
    listBaseEngineSounds = makeList("listBaseEngineSounds", 1620);
    Label4 = makeLabel("Engine to alias");
    listNotAliased = makeList("listNotAliased", 2010);
    Image1 = new QLabel(this);
    // The arrow is painted once at its design size and then stretched with the label, because the
    // label scales its contents.
    Image1->setPixmap(arrowPicture(QSize(px(1320), px(2355))));
    Image1->setMinimumSize(px(1320), px(1200));
    Image1->setScaledContents(true);

    auto makeButton = [&](const char* text, const char* tip) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setToolTip(QString::fromLatin1(tip));
        button->setMinimumSize(px(2175), px(375));
        return button;
    };
    cmdEngAlias = makeButton("Alias from &Engine", "Alias cabview and sounds from an existing engine");
    cmdEngSndFolderAlias = makeButton("Alias &sounds from Folder", "Alias only sounds using a common folder");
    cmdEngCabFolderAlias = makeButton("Alias &cabs from Folder", "Alias only sounds using a common folder");
    Command1 = makeButton("E&xit", "");
    cmdRestore = new QToolButton(this);
    cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
    cmdRestore->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    cmdRestore->setAutoRaise(true);
    Label5 = new QLabel(QStringLiteral("Restore engine"), this);
    Check1 = new QCheckBox(QStringLiteral("  Backup aliased engine"), this);
    // The backup box starts checked, and context() reads its state again for every action, so
    // changing it affects the next alias.
    Check1->setChecked(true);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);

    auto* left = new QVBoxLayout;
    left->addWidget(Label2, 0, Qt::AlignHCenter);
    left->addWidget(listBaseEngineCabs);
    left->addWidget(Label1, 0, Qt::AlignHCenter);
    left->addWidget(listBaseEngineSounds);
    auto* restore = new QHBoxLayout;
    restore->addWidget(cmdRestore);
    restore->addWidget(Label5);
    restore->addStretch();
    left->addLayout(restore);
    left->addWidget(Check1);
    auto* right = new QVBoxLayout;
    right->addWidget(Label4, 0, Qt::AlignHCenter);
    right->addWidget(listNotAliased);
    right->addWidget(cmdEngAlias);
    right->addWidget(cmdEngSndFolderAlias);
    right->addWidget(cmdEngCabFolderAlias);
    right->addWidget(Command1);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(Image1, 0, Qt::AlignVCenter);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(px(240), px(120), px(240), 0);
    layout->addLayout(columns);
    layout->addWidget(StatusBar);

    connect(cmdEngAlias, &QPushButton::clicked, this, [this] { cmdEngAlias_Click(); });
    connect(cmdEngSndFolderAlias, &QPushButton::clicked, this, [this] { cmdEngSndFolderAlias_Click(); });
    connect(cmdEngCabFolderAlias, &QPushButton::clicked, this, [this] { cmdEngCabFolderAlias_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cmdRestore, &QToolButton::clicked, this, [this] { cmdRestore_Click(); });
    connect(listBaseEngineCabs, &QListWidget::itemClicked, this, [this] { listBaseEngineCabs_Click(); });
    connect(listBaseEngineSounds, &QListWidget::itemClicked, this, [this] { listBaseEngineSounds_Click(); });
    connect(listNotAliased, &QListWidget::itemClicked, this, [this] { listNotAliased_Click(); });

    // The default pickers open AliasPickerWindow. The cab-sound picker always starts at the
    // trainset path; the other two are given a start folder by their handler.
    pickEngineCab = [this](const QString& start) {
        return AliasPickerWindow::pick(AliasPickerWindow::Kind::EngineCab, start, this);
    };
    pickCabSound = [this] {
        return AliasPickerWindow::pick(AliasPickerWindow::Kind::CabSound, m_state.paths.trainsetPath, this);
    };
    pickEngineSound = [this](const QString& start) {
        return AliasPickerWindow::pick(AliasPickerWindow::Kind::EngineSound, start, this);
    };

    // A fixed border: the window manager then offers no maximise button either.
    FittedText::setFixedSizeFitting(this, QSize(px(7815), px(5100)));
    placeWindow(this, std::nullopt, parent);
}

// Releases the override cursor if a handler left it set, so the application cursor is not stuck as
// a wait cursor after the window closes.
frmAlias::~frmAlias()
{
    setBusy(false);
}

void frmAlias::open(AppState& state, QWidget* parent, const WaitWindowHooks& wait)
{
    if (warningWanted()) {
        Dialog warning(parent);
        warning.exec();
    }
    frmAlias window(state, parent);
    window.load(wait);
    window.exec();
}

void frmAlias::load(const WaitWindowHooks& wait)
{
    if (wait.show)
        wait.show(QStringLiteral("Please wait. Selecting engines..."));
    // Scratch engines are deleted before sorting. Repainting the owner lets the main window redraw
    // beneath the wait window while the sort runs.
    deleteScratchEngines();
    if (parentWidget())
        parentWidget()->repaint();
    readEngineFiles();
    if (wait.close)
        wait.close();
}

void frmAlias::readEngineFiles()
{
    // sortEnginesForAliasing gets a callback that switches the same busy state. The final
    // setBusy(false) therefore undoes whatever state the sort leaves behind.
    setBusy(true);
    listNotAliased->clear();
    listBaseEngineCabs->clear();
    listBaseEngineSounds->clear();
    // The no-alias line goes in first and carries no index, so it heads both source lists and
    // selecting it yields -1.
    listBaseEngineCabs->addItem(kNoAlias);
    listBaseEngineSounds->addItem(kNoAlias);
    const AliasLists lists = sortEnginesForAliasing(m_state.engineTable, [this](bool on) { setBusy(on); },
                                                     m_state.paths.trainsetPath);
    addEngineLines(listBaseEngineCabs, m_state.engineTable, lists.cabSources, lists.cabSourceUnits);
    addEngineLines(listBaseEngineSounds, m_state.engineTable, lists.soundSources, lists.soundSourceUnits);
    addEngineLines(listNotAliased, m_state.engineTable, lists.notAliased, lists.notAliasedUnits);
    setBusy(false);
}

AliasContext frmAlias::context() const
{
    // The const_cast is needed because the context's callback changes the cursor state. The
    // callback holds a raw pointer to this window, so a context must not be kept after the window
    // is destroyed.
    auto* self = const_cast<frmAlias*>(this);
    return AliasContext{m_state.engineTable, m_state.paths.trainsetPath, Check1->isChecked(),
                        [self](bool on) { self->setBusy(on); }};
}

void frmAlias::setBusy(bool on)
{
    // Because of this guard, repeated calls with the same value never stack override cursors, and
    // each restore matches exactly one set.
    if (on == m_busy)
        return;
    m_busy = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmAlias::cmdEngAlias_Click()
{
    // Both the shown texts and the table indexes are passed on, along with the target count.
    // Checking them is left to aliasFromEngine, and busy is turned off afterwards whatever it did.
    EngineAliasRequest request;
    request.targetCount = listNotAliased->count();
    request.target = selectedText(listNotAliased);
    request.cabSource = selectedText(listBaseEngineCabs);
    request.soundSource = selectedText(listBaseEngineSounds);
    request.targetUnit = selectedUnit(listNotAliased);
    request.cabUnit = selectedUnit(listBaseEngineCabs);
    request.soundUnit = selectedUnit(listBaseEngineSounds);
    aliasFromEngine(context(), request);
    setBusy(false);
}

void frmAlias::cmdEngCabFolderAlias_Click()
{
    const QString target = selectedText(listNotAliased);
    if (target.isEmpty()) {
        showMessage(kNoTarget, MessageIcon::Exclamation);
        return;
    }
    // The cab picker starts in TRAINS\TRAINSET under the MSTS path when that folder resolves, else
    // at the stored trainset path; a cancelled pick ends the action with nothing changed.
    const MstsPath::Resolved trainset = MstsPath::resolve(m_state.paths.mstsPath, QStringLiteral("TRAINS\\TRAINSET"));
    aliasCabPath = trainset.found() ? trainset.path : m_state.paths.trainsetPath;
    aliasCabPath = pickEngineCab(aliasCabPath);
    if (aliasCabPath.isEmpty())
        return;
    const int unit = selectedUnit(listNotAliased);
    // Only after a successful alias is the user offered removal of the target's CABVIEW subfolder;
    // the target is found by its list index, or by name when the line carries none.
    if (aliasCabsFromFolder(context(), target, aliasCabPath, unit))
        offerSubFolderErase(context(), QStringLiteral("CABVIEW"),
                            unit >= 0 ? unit : findEngineEntry(m_state.engineTable, target), {aliasCabPath});
    setBusy(false);
}

void frmAlias::cmdEngSndFolderAlias_Click()
{
    const QString target = selectedText(listNotAliased);
    if (target.isEmpty()) {
        showMessage(kNoTarget, MessageIcon::Exclamation);
        return;
    }
    aliasCabSoundPath = pickCabSound();
    if (aliasCabSoundPath.isEmpty())
        return;
    // The engine-sound picker starts in the folder of the picked cab sound, up to and including
    // its last "/": "C:/x/SOUND/cab.sms" gives "C:/x/SOUND/". A path with no "/" gives an empty
    // start.
    const qsizetype slash = aliasCabSoundPath.lastIndexOf(u'/');
    aliasEngineSoundPath = pickEngineSound(slash < 0 ? QString() : aliasCabSoundPath.left(slash + 1));
    if (aliasEngineSoundPath.isEmpty())
        return;
    const int unit = selectedUnit(listNotAliased);
    // As with cabs, erasing the SOUND subfolder is offered only after success, with both picked
    // paths handed over.
    if (aliasSoundsFromFolder(context(), target, aliasCabSoundPath, aliasEngineSoundPath, unit))
        offerSubFolderErase(context(), QStringLiteral("SOUND"),
                            unit >= 0 ? unit : findEngineEntry(m_state.engineTable, target),
                            {aliasCabSoundPath, aliasEngineSoundPath});
    setBusy(false);
}

void frmAlias::cmdRestore_Click()
{
    // Restoring needs a selected target line; its index is passed on, and -1 leaves the lookup to
    // restoreEngine.
    const QString target = selectedText(listNotAliased);
    if (target.isEmpty()) {
        showMessage(kNoRestoreTarget, MessageIcon::Exclamation);
        return;
    }
    restoreEngine(context(), target, selectedUnit(listNotAliased));
    setBusy(false);
}

void frmAlias::Command1_Click()
{
    // Exit clears scratch engines again before closing, just as loading does.
    deleteScratchEngines();
    accept();
}

void frmAlias::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through the exit handler, so scratch clean-up also happens there and not just
    // through a plain reject.
    if (event->key() == Qt::Key_Escape) {
        Command1_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmAlias::showDisplayName(QListWidget* list, bool noAliasEntry)
{
    const QString text = selectedText(list);
    if (text.isEmpty())
        return;
    // Only the two source lists pass true. There the no-alias line clears the status bar; in the
    // target list the same text would go on to the name lookup.
    if (noAliasEntry && text == kNoAlias) {
        StatusBar->clearMessage();
        return;
    }
    // The line's own index is preferred, so two engines with one file name in different folders
    // show their own display names.
    int index = selectedUnit(list);
    if (index < 0)
        index = findEngineEntry(m_state.engineTable, text);
    // The range check keeps an index that no longer fits engineTable from reaching the table; in
    // that case the status bar keeps its last text.
    if (index >= 0 && index < m_state.engineTable.count())
        StatusBar->showMessage(m_state.engineTable[index].displayName);
}

void frmAlias::listBaseEngineCabs_Click()
{
    showDisplayName(listBaseEngineCabs, true);
}

void frmAlias::listBaseEngineSounds_Click()
{
    showDisplayName(listBaseEngineSounds, true);
}

void frmAlias::listNotAliased_Click()
{
    showDisplayName(listNotAliased, false);
}
