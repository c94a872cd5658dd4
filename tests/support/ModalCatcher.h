#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs once the next modal window is up: records its class and lets act answer it
// (default: closes it). Polls briefly, since the window opens inside the call under test.
struct ModalCatcher {
    QString className;
    std::function<void(QWidget*)> act;

    void arm()
    {
        QTimer::singleShot(0, qApp, [this] { poll(0); });
    }

private:
    void poll(int tries)
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (tries < 200)
                QTimer::singleShot(5, qApp, [this, tries] { poll(tries + 1); });
            return;
        }
        className = QString::fromLatin1(modal->metaObject()->className());
        if (act)
            act(modal);
        else
            modal->close();
    }
};
