#include "TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void ensureApplication()
{
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "shell_outside_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

ScopedProgramHome::ScopedProgramHome()
{
    m_had = qEnvironmentVariableIsSet("VANTOREL_HOME");
    m_old = qgetenv("VANTOREL_HOME");
    qputenv("VANTOREL_HOME", m_dir.path().toLocal8Bit());
}

ScopedProgramHome::~ScopedProgramHome()
{
    if (m_had)
        qputenv("VANTOREL_HOME", m_old);
    else
        qunsetenv("VANTOREL_HOME");
}

ModalScript::ModalScript()
{
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::tick);
    m_timer.start(5);
}

void ModalScript::tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    // A window comes back on top when the one it opened closes: it is not new.
    for (const QPointer<QWidget>& handled : std::as_const(m_handled)) {
        if (handled == modal)
            return;
    }
    m_handled.append(modal);
    const QString name = modal->objectName();
    seen.append(name);
    Action action = [](QWidget* w) {
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->done(QDialog::Rejected);
    };
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        if (m_actions[i].first == name) {
            action = m_actions.takeAt(i).second;
            break;
        }
    }
    // Run outside this timer's slot: an action may open a nested modal window, and a
    // timer does not fire again while its own slot runs.
    QPointer<QWidget> target = modal;
    QTimer::singleShot(0, this, [target, action] {
        if (target)
            action(target);
    });
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
