#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Outside programs (text editor, shape viewer, the desktop's opener) are started with an
// argument list, never through a shell, so no file name can change the command; and
// apart from this program's terminal: no input, their output and error output taken in
// by a reader that never lets them wait or fail, before or after this program ends, of
// which only the last lines come back here, and a session of their own without a
// controlling terminal. Started from a shell, none of them takes the lines the user
// types there or writes over it, during this program's run or after it.
enum class WindowShow { Normal, Maximised };

// How an outside program ended.
struct ProgramEnd {
    bool crashed = false; // ended by a signal
    int exitCode = 0;     // its exit status; the signal's number when crashed
    QString lastLines;    // the last lines of its output and error output (bounded)
};
// Runs (on this thread, later) when a program ends with a failure soon after its start
// (within quickEndWindow()): a non-zero status or a crash, but not an end it was asked
// for (SIGTERM, SIGINT, SIGHUP).
using FailedAtOnce = std::function<void(const ProgramEnd&)>;

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Returns the process id, or 0 when the program could not be started. Maximised is
    // a wish the system passes to the program where it has a way to (Windows); other
    // desktops place the program's window themselves. The program is not waited for,
    // and it is left running when this program ends.
    virtual qint64 startDetached(const QString& program, const QStringList& arguments,
                                 WindowShow show = WindowShow::Normal, FailedAtOnce failedAtOnce = {}) = 0;
    // As startDetached, for the desktop's opener, whose exit status tells whether it found
    // a program for the file: `foundNoProgram` runs (on this thread, later) when it ends
    // saying it found none, whenever that is; any other failure soon after its start runs
    // `failedAtOnce`.
    virtual qint64 startWatched(const QString& program, const QStringList& arguments, WindowShow show,
                                std::function<void()> foundNoProgram, FailedAtOnce failedAtOnce = {});
};

ProgramLauncher& launcher();
void setLauncher(ProgramLauncher* instance); // not owned; nullptr restores the real one

// Programs the real launcher started, and the readers of their output, whose end has
// not been heard of yet.
int watchedProgramsRunning();

// How soon after its start an ending counts as a failure to open the file; tests
// shorten it (zero or less restores the usual few seconds).
std::chrono::milliseconds quickEndWindow();
void setQuickEndWindow(std::chrono::milliseconds window);

// The desktop's own opener for files (xdg-open; open on macOS), as found on the search
// path; empty where the system has none (Windows) or it is not installed.
QString desktopOpenerPath();
// True when program names the desktop's opener (by its file name, wherever it lies).
bool isDesktopOpener(const QString& program);

// Starts program with the single argument (a file path; none when empty), without
// waiting; false when it failed. When it ends with a failure soon after its start, the
// user is told so (outsideProgramFailedText), as when it cannot be started at all. The
// desktop's opener finds the program for the file only after it started: when it
// reports that it found none the user is told that (openerFoundNoProgramText).
bool startOutsideProgram(const QString& program, const QString& argument, qint64* pid = nullptr,
                         WindowShow show = WindowShow::Normal);

// What the user is told when the desktop's opener found no program for a file.
QString openerFoundNoProgramText(const QString& file);
// What the user is told when an outside program ended with a failure at once; `file`
// is what it was handed (none: empty).
QString outsideProgramFailedText(const QString& program, const QString& file, const ProgramEnd& end);
// The last lines of what a program wrote, as that message gives them: its text only,
// without terminal control sequences (a control string left open ends at its line),
// other control characters but the tab, or the marks that turn the text's direction;
// Unicode's line and paragraph separators end a line as a line feed does; a line
// overwritten after a carriage return as the text written over it last; blank lines
// left out; at most the last 8, each cut at 240 characters, never inside a character.
// `cut`: the output's start was dropped, so its first line may be the end of a longer
// one and is left out.
QString lastLinesToTell(const QByteArray& output, bool cut);
// The usual way of telling it: outsideProgramFailedText through the questions interface.
FailedAtOnce tellFailureOf(const QString& program, const QString& file);

// Records the calls instead of starting anything, for tests.
class RecordingLauncher : public ProgramLauncher {
public:
    qint64 startDetached(const QString& program, const QStringList& arguments,
                         WindowShow show = WindowShow::Normal, FailedAtOnce failedAtOnce = {}) override
    {
        calls.append({program, arguments, show, {}, std::move(failedAtOnce)});
        return succeed ? ++lastPid : 0;
    }
    qint64 startWatched(const QString& program, const QStringList& arguments, WindowShow show,
                        std::function<void()> foundNoProgram, FailedAtOnce failedAtOnce = {}) override
    {
        calls.append({program, arguments, show, std::move(foundNoProgram), std::move(failedAtOnce)});
        return succeed ? ++lastPid : 0;
    }
    struct Call {
        QString program;
        QStringList arguments;
        WindowShow show = WindowShow::Normal;
        std::function<void()> foundNoProgram; // a watched start: what its "found none" runs
        FailedAtOnce failedAtOnce;            // what a failure right after the start runs
    };
    QList<Call> calls;
    bool succeed = true;
    qint64 lastPid = 1000;
};
