#pragma once

#include <QString>
#include <QStringList>

// Outside programs (text editor, shape viewer) are started detached with an argument
// list, never through a shell, so no file name can change the command.
enum class WindowShow { Normal, Maximised };

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Returns the process id, or 0 when the program could not be started. Maximised is
    // a wish the system passes to the program where it has a way to (Windows); other
    // desktops place the program's window themselves.
    virtual qint64 startDetached(const QString& program, const QStringList& arguments,
                                 WindowShow show = WindowShow::Normal) = 0;
};

ProgramLauncher& launcher();
void setLauncher(ProgramLauncher* instance); // not owned; nullptr restores the real one

// Starts program with the single argument (a file path; none when empty), without
// waiting; false when it failed.
bool startOutsideProgram(const QString& program, const QString& argument, qint64* pid = nullptr,
                         WindowShow show = WindowShow::Normal);

// Records the calls instead of starting anything, for tests.
class RecordingLauncher : public ProgramLauncher {
public:
    qint64 startDetached(const QString& program, const QStringList& arguments,
                         WindowShow show = WindowShow::Normal) override
    {
        calls.append({program, arguments, show});
        return succeed ? ++lastPid : 0;
    }
    struct Call {
        QString program;
        QStringList arguments;
        WindowShow show = WindowShow::Normal;
    };
    QList<Call> calls;
    bool succeed = true;
    qint64 lastPid = 1000;
};
