#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers every modal window that comes up while the object lives, the way a user
// would: message boxes by a key chosen from their text, other windows by a function
// of the test's (typing and clicking on them). Records what came up, in order: a
// message box by its text, any other window by its object name. Watches by polling,
// since each window opens inside the call under test and blocks it.
class ModalAnswers {
public:
    // The key that answers a message box with this text (default: Return, the box's
    // default button).
    std::function<int(const QString& text)> keyFor = [](const QString&) { return int(Qt::Key_Return); };
    // Acts on a window that is not a message box (default: Escape).
    std::function<void(QWidget*)> act;

    QStringList seen;

    ModalAnswers() : m_alive(std::make_shared<bool>(true)) { schedule(); }
    ~ModalAnswers() { *m_alive = false; }
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

private:
    void schedule()
    {
        std::weak_ptr<bool> alive = m_alive;
        QTimer::singleShot(2, qApp, [this, alive] {
            if (alive.expired() || !*alive.lock())
                return;
            poll();
        });
    }

    void poll()
    {
        // The next look is set up first: answering one window may open the next one
        // inside this call.
        schedule();
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_answered || !modal->isVisible())
            return;
        m_answered = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen << box->text();
            const int key = keyFor(box->text());
            QTest::keyClick(box, Qt::Key(key));
            return;
        }
        seen << modal->objectName();
        if (act)
            act(modal);
        else
            QTest::keyClick(modal, Qt::Key_Escape);
    }

    std::shared_ptr<bool> m_alive;
    QPointer<QWidget> m_answered;
};
