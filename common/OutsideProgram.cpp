#include "common/OutsideProgram.h"

#include "common/Questions.h"
#include "common/TextSource.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

int g_watchedRunning = 0;

#if defined(Q_OS_MACOS)
const char kOpenerName[] = "open";
#else
const char kOpenerName[] = "xdg-open";
#endif

// True when the desktop's opener ended saying it found no program for the file. Killed
// or crashed, it tells nothing of what it found.
bool openerFoundNoProgram(bool crashed, int exitCode)
{
    if (crashed)
        return false;
#if defined(Q_OS_MACOS)
    // open hands the file over and never waits for the program, so any failure it
    // reports is about finding one.
    return exitCode != 0;
#else
    // xdg-open: 3 is "no method available for opening" the file. 4 is the program it
    // found, or the desktop's own tool it handed the file to, ending with an error after
    // it ran; 1, 2 and 5 are a refused call (arguments, a missing or unreadable file).
    return exitCode == 3;
#endif
}

void prepare(QProcess& process, const QString& program, const QStringList& arguments, WindowShow show)
{
    process.setProgram(program);
    process.setArguments(arguments);
#if defined(Q_OS_WIN)
    if (show == WindowShow::Maximised) {
        process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
            args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            args->startupInfo->wShowWindow = SW_SHOWMAXIMIZED;
        });
    }
#else
    Q_UNUSED(show);
#endif
}

class ProcessLauncher : public ProgramLauncher {
public:
    qint64 startDetached(const QString& program, const QStringList& arguments, WindowShow show) override
    {
        QProcess process;
        prepare(process, program, arguments, show);
        // Not this program's input: started from a terminal, a program that reads its
        // input would go on taking the lines the user types there after this one ended.
        process.setStandardInputFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (!process.startDetached(&pid))
            return 0;
        return pid > 0 ? pid : 1;
    }

    qint64 startWatched(const QString& program, const QStringList& arguments, WindowShow show,
                        std::function<void()> foundNoProgram) override
    {
        // Never owned and never deleted while it runs: a process object that goes ends
        // its process, and some desktops' openers run the program they found in the
        // foreground, so the user's editor would close with this program.
        auto* process = new QProcess;
        ++g_watchedRunning;
        prepare(*process, program, arguments, show);
        // No input: started from a terminal, the opener, or a text browser it falls back
        // to, would read the lines the user types there, and go on taking them from the
        // shell after this program ended. A program that needs a terminal gets a window
        // of its own from the opener. Its messages go where this program's go.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
#if !defined(Q_OS_WIN)
        // A session of its own, without this program's terminal: Ctrl+C or a hang-up
        // there reaches this program alone, and the opener starts an editor that needs a
        // terminal in a terminal window of its own instead of sharing this one.
        process->setChildProcessModifier([] { ::setsid(); });
#endif
        QObject::connect(process, &QProcess::finished, process,
                         [process, foundNoProgram = std::move(foundNoProgram)](int exitCode,
                                                                              QProcess::ExitStatus status) {
                             process->deleteLater();
                             --g_watchedRunning;
                             if (openerFoundNoProgram(status != QProcess::NormalExit, exitCode) && foundNoProgram)
                                 foundNoProgram();
                         });
        process->start();
        if (!process->waitForStarted()) {
            delete process;
            --g_watchedRunning;
            return 0;
        }
        const qint64 pid = process->processId();
        return pid > 0 ? pid : 1;
    }
};

ProgramLauncher* g_launcher = nullptr;
} // namespace

qint64 ProgramLauncher::startWatched(const QString& program, const QStringList& arguments, WindowShow show,
                                     std::function<void()>)
{
    return startDetached(program, arguments, show);
}

ProgramLauncher& launcher()
{
    static ProcessLauncher real;
    return g_launcher ? *g_launcher : real;
}

void setLauncher(ProgramLauncher* instance)
{
    g_launcher = instance;
}

int watchedProgramsRunning()
{
    return g_watchedRunning;
}

QString desktopOpenerPath()
{
#if defined(Q_OS_WIN)
    return {};
#else
    return QStandardPaths::findExecutable(QString::fromLatin1(kOpenerName));
#endif
}

bool isDesktopOpener(const QString& program)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(program);
    return false;
#else
    return QFileInfo(program.trimmed()).fileName() == QLatin1String(kOpenerName);
#endif
}

QString openerFoundNoProgramText(const QString& file)
{
    return QStringLiteral("No program was found to open the file\n%1\n"
                          "Install a program for files of this kind, or choose another one in the %2 menu.")
        .arg(QDir::toNativeSeparators(file), uiText(527, u"Options"));
}

bool startOutsideProgram(const QString& program, const QString& argument, qint64* pid, WindowShow show)
{
    if (program.trimmed().isEmpty())
        return false;
    // Handed over as one list element, so blanks, quotes or ';' in a file name stay
    // part of the name; no argument at all when there is no file to open.
    const QStringList arguments = argument.isEmpty() ? QStringList() : QStringList{argument};
    const qint64 started = isDesktopOpener(program)
        ? launcher().startWatched(program, arguments, show,
                                  [argument] { showMessage(openerFoundNoProgramText(argument), MessageIcon::Exclamation); })
        : launcher().startDetached(program, arguments, show);
    if (pid)
        *pid = started;
    return started != 0;
}
