#include "light/LightMainWindowUi.h"

#include "common/AppState.h"
#include "common/Numbers.h"
#include "common/SettingsStore.h"
#include "light/LightHelpPage.h"
#include "light/UiStringTable.h"
#include "light/frmLang.h"
#include "shell/SharedWiringUi.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

// A modifier as a shortcut names it: Qt names one only together with a key, so the key's
// own name is cut off again.
QString modifierName(Qt::Modifier modifier, QKeySequence::SequenceFormat format)
{
    const QString withKey = QKeySequence(modifier | Qt::Key_X).toString(format);
    QString name = withKey.chopped(QKeySequence(Qt::Key_X).toString(format).size());
    if (name.endsWith(u'+'))
        name.chop(1);
    return name;
}

// A modifier named as the tool tip the page quotes for it names it, so the page never
// calls one key two ways: the menus' word in the language of the run, or the English
// word where the table leaves that tool tip English while Qt's texts are translated.
QString modifierNameOfTip(Qt::Modifier modifier, int tipTextId)
{
    const QString tip = light::text(tipTextId);
    const QString native = modifierName(modifier, QKeySequence::NativeText);
    const QString english = modifierName(modifier, QKeySequence::PortableText);
    if (!tip.contains(native, Qt::CaseInsensitive) && tip.contains(english, Qt::CaseInsensitive))
        return english;
    return native;
}

// Read when the page is made, after Qt's texts of the chosen language were loaded.
LightHelpPage::KeyNames keyNamesOf(const frmMain& window)
{
    // 543 and 544: the paste and delete buttons' tool tips, which name Ctrl- and Shift-clicks.
    const QString ctrl = modifierNameOfTip(Qt::CTRL, 543);
    const QString shift = modifierNameOfTip(Qt::SHIFT, 544);
    // The Exit keys as the menu shows them, its modifier named as everywhere on the page.
    const QAction* exit = window.menuItem(QStringLiteral("mnuExit"));
    QString exitKeys = exit ? exit->shortcut().toString(QKeySequence::NativeText) : QString();
    const QString menusCtrl = modifierName(Qt::CTRL, QKeySequence::NativeText) + u'+';
    if (exitKeys.startsWith(menusCtrl))
        exitKeys.replace(0, menusCtrl.size(), ctrl + u'+');
    return {exitKeys, ctrl, shift, QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText)};
}

} // namespace

QStringList LightMainWindow::fullEditionMenus()
{
    return {QStringLiteral("mnuEdit"), QStringLiteral("mnuTests"), QStringLiteral("mnuMisc")};
}

QStringList LightMainWindow::fullEditionMenuItems()
{
    return {QStringLiteral("mnuConsUse"), QStringLiteral("mnuActsUse")};
}

QStringList LightMainWindow::fullEditionToolButtons()
{
    return {QStringLiteral("test"), QStringLiteral("activity"), QStringLiteral("alias"),
            QStringLiteral("activitydependencies"), QStringLiteral("dependencies"), QStringLiteral("loose")};
}

LightMainWindow::LightMainWindow(frmMain& window, AppState& state)
    : QObject(&window), m_window(window), m_state(state)
{
    for (const QString& name : fullEditionMenus())
        if (QMenu* menu = window.findChild<QMenu*>(name))
            menu->menuAction()->setVisible(false);
    for (const QString& name : fullEditionMenuItems())
        if (QAction* item = window.menuItem(name))
            item->setVisible(false);

    // Fourteen buttons: the separator behind the tester's group goes with it.
    const QStringList dropped = fullEditionToolButtons();
    const QList<QAction*> actions = window.Toolbar1->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions.at(i);
        const bool afterDropped = i > 0 && dropped.contains(actions.at(i - 1)->data().toString());
        if (dropped.contains(action->data().toString()) || (action->isSeparator() && afterDropped))
            action->setVisible(false);
    }

    QMenu* options = window.findChild<QMenu*>(QStringLiteral("mnuOptions"));
    mnuDebug = options->addAction(light::text(533));
    mnuDebug->setObjectName(QStringLiteral("mnuDebug"));
    mnuDebug->setCheckable(true);
    connect(mnuDebug, &QAction::triggered, this, [this] { mnuDebug_Click(); });
    mnuLang = options->addAction(light::text(736));
    mnuLang->setObjectName(QStringLiteral("mnuLang"));
    connect(mnuLang, &QAction::triggered, this, [this] { mnuLang_Click(); });
}

void LightMainWindow::mnuDebug_Click()
{
    // QAction has flipped the mark already: it now shows the new setting. The running
    // mode stays as it is until start-up reads the setting again: the next start, or the
    // next change of the MSTS folder.
    settingsStore().setValue(SettingKey::debugMode,
                             mnuDebug->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
}

void LightMainWindow::mnuLang_Click()
{
    frmLang chooser(&m_window);
    chooser.exec();
}

void LightMainWindow::setDebugItemChecked(bool checked)
{
    mnuDebug->setChecked(checked);
}

void LightMainWindow::closeDebugWindow()
{
    m_window.debugWindow()->close();
}

void LightMainWindow::closeSplash()
{
    if (frmSplash* splash = m_window.splash())
        splash->close();
}

LightMainWindow* connectLightEdition(frmMain& window, AppState& state, const CommandLine& commandLine)
{
    state.lightEdition = true;
    connectSharedSubsystems(window, state);
    auto* lightWindow = new LightMainWindow(window, state);

    frmMain::EditionHooks edition;
    edition.placeWindow = [&window, commandLine] {
        const LightStartUp::MainPlace place = LightStartUp::storedMainPlace();
        window.placeAt(place.left, place.top, place.height);
        LightStartUp::noteDebugSwitch(commandLine);
    };
    edition.initProg = [lightWindow](AppState& appState, const CommandLine& line, StartUpSteps& steps) {
        return LightStartUp::initProg(appState, line, steps, *lightWindow);
    };
    edition.storePlace = [&window] {
        if (window.isMinimized())
            return;
        const qreal dpi = window.logicalDpiY();
        settingsStore().setInteger(SettingKey::mainFormLeft, pixelsToTwips(window.pos().x(), dpi));
        settingsStore().setInteger(SettingKey::mainFormTop, pixelsToTwips(window.pos().y(), dpi));
        settingsStore().setInteger(SettingKey::mainFormHeight, window.outerHeightTwips());
    };
    edition.helpPage = [&window] { return LightHelpPage::page(keyNamesOf(window)); };
    window.setEditionHooks(edition);
    return lightWindow;
}
