#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Outside programs (text editor, shape viewer) are started detached with an argument
// list, never through a shell, so no file name can change the command, and without
// input, so none takes the lines typed in the terminal this program was started from.
enum class WindowShow { Normal, Maximised };

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Returns the process id, or 0 when the program could not be started. Maximised is
    // a wish the system passes to the program where it has a way to (Windows); other
    // desktops place the program's window themselves.
    virtual qint64 startDetached(const QString& program, const QStringList& arguments,
                                 WindowShow show = WindowShow::Normal) = 0;
    // As startDetached, for the desktop's opener, whose exit status tells whether it found
    // a program for the file: `foundNoProgram` runs (on this thread, later) when it ends
    // saying it found none, and on no other end. Like a detached program it has a session
    // of its own, away from this program's terminal, no input (never the terminal's) and
    // this program's output; it is not waited for, and it is left running when this
    // program ends.
    virtual qint64 startWatched(const QString& program, const QStringList& arguments, WindowShow show,
                                std::function<void()> foundNoProgram);
};

ProgramLauncher& launcher();
void setLauncher(ProgramLauncher* instance); // not owned; nullptr restores the real one

// Programs the real launcher started watched whose end has not been heard of yet.
int watchedProgramsRunning();

// The desktop's own opener for files (xdg-open; open on macOS), as found on the search
// path; empty where the system has none (Windows) or it is not installed.
QString desktopOpenerPath();
// True when program names the desktop's opener (by its file name, wherever it lies).
bool isDesktopOpener(const QString& program);

// Starts program with the single argument (a file path; none when empty), without
// waiting; false when it failed. The desktop's opener is watched: it finds the program
// for the file only after it started, and when it reports that it found none the user
// is told so (openerFoundNoProgramText); whatever else it reports, the program it found
// speaks for itself.
bool startOutsideProgram(const QString& program, const QString& argument, qint64* pid = nullptr,
                         WindowShow show = WindowShow::Normal);

// What the user is told when the desktop's opener found no program for a file.
QString openerFoundNoProgramText(const QString& file);

// Records the calls instead of starting anything, for tests.
class RecordingLauncher : public ProgramLauncher {
public:
    qint64 startDetached(const QString& program, const QStringList& arguments,
                         WindowShow show = WindowShow::Normal) override
    {
        calls.append({program, arguments, show, {}});
        return succeed ? ++lastPid : 0;
    }
    qint64 startWatched(const QString& program, const QStringList& arguments, WindowShow show,
                        std::function<void()> foundNoProgram) override
    {
        calls.append({program, arguments, show, std::move(foundNoProgram)});
        return succeed ? ++lastPid : 0;
    }
    struct Call {
        QString program;
        QStringList arguments;
        WindowShow show = WindowShow::Normal;
        std::function<void()> foundNoProgram; // a watched start: what its "found none" runs
    };
    QList<Call> calls;
    bool succeed = true;
    qint64 lastPid = 1000;
};
