#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTest>
#include <QToolTip>

#include <functional>

// Every item of a main window's menus, opened and pointed at with the mouse as a user
// does, given the tool-tip request Qt sends after the pointer rests: the items whose
// tool tip then shows, each with what it shows.
inline QStringList menuItemsShowingToolTips(QMainWindow& window)
{
    QStringList showing;
    std::function<void(QMenu*)> pointAtItems = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (item->isSeparator() || !item->isVisible())
                continue;
            const QPoint at = menu->actionGeometry(item).center();
            QTest::mouseMove(menu, at);
            QHelpEvent rest(QEvent::ToolTip, at, menu->mapToGlobal(at));
            QApplication::sendEvent(menu, &rest);
            if (QToolTip::isVisible()) {
                showing << item->text() + QStringLiteral(" shows ") + QToolTip::text();
                QToolTip::hideText();
            }
            if (item->menu() && item->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                if (QTest::qWaitForWindowExposed(item->menu()))
                    pointAtItems(item->menu());
                else
                    showing << item->text() + QStringLiteral(" did not open");
            }
        }
    };
    QMenuBar* bar = window.menuBar();
    for (QAction* top : bar->actions()) {
        if (!top->isVisible() || !top->menu())
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        if (QTest::qWaitForWindowExposed(top->menu()))
            pointAtItems(top->menu());
        else
            showing << top->text() + QStringLiteral(" did not open");
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    return showing;
}
