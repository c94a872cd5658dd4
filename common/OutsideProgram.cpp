#include "common/OutsideProgram.h"

#include "common/Questions.h"
#include "common/TextSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <memory>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

int g_watchedRunning = 0;
std::chrono::milliseconds g_quickEndWindow{0};
constexpr std::chrono::milliseconds kUsualQuickEndWindow{5000};

// What is kept of a program's output: its last bytes, and of those the last lines told.
constexpr qsizetype kKeptOutputBytes = 8 * 1024;
constexpr int kToldLines = 8;
constexpr qsizetype kToldLineChars = 240;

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

// A failure, not an end someone asked for: closing the viewer after its screenshot, the
// user's Ctrl+C or logging out end a program with these signals.
bool endedWithFailure(bool crashed, int exitCode)
{
    if (!crashed)
        return exitCode != 0;
#if defined(Q_OS_WIN)
    return true;
#else
    return exitCode != SIGTERM && exitCode != SIGINT && exitCode != SIGHUP;
#endif
}

// The last lines of what a program wrote, for a message: escape sequences and other
// control characters dropped, blank lines skipped, long lines cut.
QString lastLinesOf(const QByteArray& output, bool cut)
{
    QByteArray bytes = output;
    if (cut) // the first line kept may be the end of a longer one
        bytes.remove(0, bytes.indexOf('\n') + 1);
    static const QRegularExpression escapes(QStringLiteral("\x1b(\\[[0-?]*[ -/]*[@-~]|\\][^\x07\x1b]*(\x07|\x1b\\\\)?|[@-_])"));
    QString text = QString::fromLocal8Bit(bytes);
    text.remove(escapes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines;
    for (QString line : text.split(u'\n')) {
        line.removeIf([](QChar c) { return c.category() == QChar::Other_Control && c != u'\t'; });
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.size() > kToldLineChars)
            line = line.left(kToldLineChars - 3) + QStringLiteral("...");
        lines.append(line);
    }
    return lines.mid(qMax(0, int(lines.size()) - kToldLines)).join(u'\n');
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

// What a running program wrote, its last bytes only.
struct Output {
    QByteArray kept;
    bool cut = false;
    void append(const char* data, qsizetype size)
    {
        kept.append(data, size);
        if (kept.size() > kKeptOutputBytes) {
            kept.remove(0, kept.size() - kKeptOutputBytes);
            cut = true;
        }
    }
};

class ProcessLauncher : public ProgramLauncher {
public:
    qint64 startDetached(const QString& program, const QStringList& arguments, WindowShow show,
                         FailedAtOnce failedAtOnce) override
    {
        return start(program, arguments, show, {}, std::move(failedAtOnce));
    }

    qint64 startWatched(const QString& program, const QStringList& arguments, WindowShow show,
                        std::function<void()> foundNoProgram, FailedAtOnce failedAtOnce) override
    {
        return start(program, arguments, show, std::move(foundNoProgram), std::move(failedAtOnce));
    }

private:
    static qint64 start(const QString& program, const QStringList& arguments, WindowShow show,
                        std::function<void()> foundNoProgram, FailedAtOnce failedAtOnce)
    {
        // Never owned and never deleted while it runs: a process object that goes ends
        // its process, and the user's editor must not close with this program (some
        // desktops' openers, too, run the program they found in the foreground).
        auto* process = new QProcess;
        prepare(*process, program, arguments, show);
        // No input: started from a terminal, a program that reads its input (a text
        // browser the opener falls back to) would take the lines the user types there.
        process->setStandardInputFile(QProcess::nullDevice());
        auto output = std::make_shared<Output>();
#if defined(Q_OS_WIN)
        process->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, output] {
            const QByteArray bytes = process->readAllStandardOutput();
            output->append(bytes.constData(), bytes.size());
        });
#else
        // Output and error output go into a pipe this program drains, never to its
        // terminal. The program keeps a reading end of its own, so that when this
        // program has ended a write there neither kills it (SIGPIPE) nor, with the
        // writing end not blocking, makes it wait once the pipe is full: the user's
        // editor outlives this program unharmed.
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            delete process;
            return 0;
        }
        const int readEnd = pipeEnds[0];
        const int writeEnd = pipeEnds[1];
        ::fcntl(writeEnd, F_SETFL, ::fcntl(writeEnd, F_GETFL) | O_NONBLOCK);
        ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        // A session of its own, without a controlling terminal: it cannot open /dev/tty,
        // Ctrl+C or a hang-up in this program's terminal does not reach it, and the opener
        // starts an editor that needs a terminal in a terminal window of its own.
        process->setChildProcessModifier([readEnd, writeEnd] {
            ::setsid();
            for (const int channel : {STDOUT_FILENO, STDERR_FILENO}) {
                if (writeEnd == channel) // this program had no such channel: it is the pipe
                    ::fcntl(channel, F_SETFD, 0);
                else
                    ::dup2(writeEnd, channel);
            }
            [[maybe_unused]] const int kept = ::fcntl(readEnd, F_DUPFD, 3); // without close-on-exec
        });
#endif
        ++g_watchedRunning;
        QElapsedTimer sinceStart;
        sinceStart.start();
        process->start();
        const bool started = process->waitForStarted();
#if !defined(Q_OS_WIN)
        ::close(writeEnd);
#endif
        if (!started) {
#if !defined(Q_OS_WIN)
            ::close(readEnd);
#endif
            delete process;
            --g_watchedRunning;
            return 0;
        }
#if !defined(Q_OS_WIN)
        auto* notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, process);
        const auto drain = [notifier, readEnd, output] {
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
                if (got > 0) {
                    output->append(buffer, got);
                    continue;
                }
                if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                    notifier->setEnabled(false); // every writer has gone
                if (got < 0 && errno == EINTR)
                    continue;
                return;
            }
        };
        QObject::connect(notifier, &QSocketNotifier::activated, notifier, drain);
#endif
        QObject::connect(
            process, &QProcess::finished, process,
            [process, output, sinceStart, foundNoProgram = std::move(foundNoProgram),
             failedAtOnce = std::move(failedAtOnce)
#if !defined(Q_OS_WIN)
             , notifier, readEnd, drain
#endif
        ](int exitCode, QProcess::ExitStatus status) {
#if !defined(Q_OS_WIN)
                // What it wrote last; programs it started and left behind may write on,
                // into a pipe that keeps a reader of theirs.
                if (notifier->isEnabled())
                    drain();
                delete notifier;
                ::close(readEnd);
#else
                const QByteArray rest = process->readAllStandardOutput();
                output->append(rest.constData(), rest.size());
#endif
                process->deleteLater();
                --g_watchedRunning;
                const bool crashed = status != QProcess::NormalExit;
                if (foundNoProgram && openerFoundNoProgram(crashed, exitCode)) {
                    foundNoProgram();
                    return;
                }
                if (failedAtOnce && std::chrono::milliseconds(sinceStart.elapsed()) <= quickEndWindow()
                    && endedWithFailure(crashed, exitCode))
                    failedAtOnce({crashed, exitCode, lastLinesOf(output->kept, output->cut)});
            });
        const qint64 pid = process->processId();
        return pid > 0 ? pid : 1;
    }
};

ProgramLauncher* g_launcher = nullptr;
} // namespace

qint64 ProgramLauncher::startWatched(const QString& program, const QStringList& arguments, WindowShow show,
                                     std::function<void()>, FailedAtOnce failedAtOnce)
{
    return startDetached(program, arguments, show, std::move(failedAtOnce));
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

std::chrono::milliseconds quickEndWindow()
{
    return g_quickEndWindow > std::chrono::milliseconds::zero() ? g_quickEndWindow : kUsualQuickEndWindow;
}

void setQuickEndWindow(std::chrono::milliseconds window)
{
    g_quickEndWindow = window;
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

QString outsideProgramFailedText(const QString& program, const QString& file, const ProgramEnd& end)
{
    QString text = QStringLiteral("The program\n%1\n").arg(QDir::toNativeSeparators(program.trimmed()));
    text += end.crashed ? QStringLiteral("broke off at once (signal %1)").arg(end.exitCode)
                        : QStringLiteral("ended at once with the error status %1").arg(end.exitCode);
    text += file.isEmpty() ? QStringLiteral(".") : QStringLiteral(" while opening\n%1").arg(QDir::toNativeSeparators(file));
    if (!end.lastLines.isEmpty())
        text += QStringLiteral("\nIt said:\n%1").arg(end.lastLines);
    return text;
}

FailedAtOnce tellFailureOf(const QString& program, const QString& file)
{
    return [program, file](const ProgramEnd& end) {
        showMessage(outsideProgramFailedText(program, file, end), MessageIcon::Exclamation);
    };
}

bool startOutsideProgram(const QString& program, const QString& argument, qint64* pid, WindowShow show)
{
    if (program.trimmed().isEmpty())
        return false;
    // Handed over as one list element, so blanks, quotes or ';' in a file name stay
    // part of the name; no argument at all when there is no file to open.
    const QStringList arguments = argument.isEmpty() ? QStringList() : QStringList{argument};
    FailedAtOnce failed = tellFailureOf(program, argument);
    const qint64 started = isDesktopOpener(program)
        ? launcher().startWatched(program, arguments, show,
                                  [argument] { showMessage(openerFoundNoProgramText(argument), MessageIcon::Exclamation); },
                                  std::move(failed))
        : launcher().startDetached(program, arguments, show, std::move(failed));
    if (pid)
        *pid = started;
    return started != 0;
}
