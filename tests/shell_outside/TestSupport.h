#pragma once

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

// Readable Qt strings in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// One QApplication for the whole test program (offscreen).
void ensureApplication();

// Points VANTOREL_HOME at a fresh temporary folder for the life of the object.
class ScopedProgramHome {
public:
    ScopedProgramHome();
    ~ScopedProgramHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_had = false;
};

// Answers modal windows as they appear: each new modal window's object name is
// recorded and the action given for that name runs on it (or it is rejected).
class ModalScript : public QObject {
public:
    using Action = std::function<void(QWidget*)>;
    ModalScript();
    void on(const QString& objectName, Action action) { m_actions.append({objectName, action}); }
    QStringList seen;

private:
    void tick();
    QTimer m_timer;
    QList<QPointer<QWidget>> m_handled;
    QList<QPair<QString, Action>> m_actions;
};

// Writes bytes to path, creating folders; returns path.
QString writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
