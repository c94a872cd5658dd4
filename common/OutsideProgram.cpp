#include "common/OutsideProgram.h"

#include "common/Questions.h"
#include "common/TextSource.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <optional>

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
// How long a failure at once waits for its last lines after the program ended: they come
// when every writer has closed the program's output, which something the failed program
// left running may never do.
constexpr std::chrono::milliseconds kLastLinesWait{2000};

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

// Text as a UTF-8 terminal takes it in: UTF-8 where the bytes are UTF-8, any other byte
// the Latin-1 character of its value, but for 0x80-0x9F: a stray byte there (a letter of
// a Windows code page) is no 8-bit control to a UTF-8 terminal, and taken for one it
// could open a control string that swallows the rest of the text.
QString decodedAsATerminalDoes(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes[i]);
        const qsizetype length = lead >= 0xC2 && lead <= 0xDF ? 2
            : lead >= 0xE0 && lead <= 0xEF                  ? 3
            : lead >= 0xF0 && lead <= 0xF4                  ? 4
                                                            : 1;
        if (length > 1 && i + length <= bytes.size() && bytes.sliced(i, length).isValidUtf8()) {
            text += QString::fromUtf8(bytes.sliced(i, length));
            i += length;
        } else {
            text += lead >= 0x80 && lead <= 0x9F ? QChar(QChar::ReplacementCharacter) : QChar(lead);
            ++i;
        }
    }
    return text;
}

bool within(char16_t c, char16_t first, char16_t last)
{
    return c >= first && c <= last;
}

// Where a line ends: LF, and VT and FF, which move down a line as LF does, and the line
// and paragraph separators of Unicode.
bool endsALine(char16_t c)
{
    return c == u'\n' || c == 0x0B || c == 0x0C || c == 0x2028 || c == 0x2029;
}

// The marks and embeddings that set the direction of the text after them (up to the
// end of the paragraph, or of the line as shown): a program's line must not turn the
// message's next words, nor the words of the next line it wrote.
bool setsDirection(char16_t c)
{
    return within(c, 0x202A, 0x202E) || within(c, 0x2066, 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

// A program's text without anything a terminal would take as a command: control
// sequences (CSI: colours, cursor moves, private modes such as ESC [ ? 1049 h), control
// strings (OSC titles and links, DCS, SOS, PM, APC), ended by ST, BEL, CAN or SUB or cut
// off by the next ESC or line break (a string left open would otherwise take every line
// after it, the very lines that say why the program failed), character-set designations
// and other escapes (ESC, intermediates, a final), each also in its 8-bit form, and every
// other control character but the tab and line breaks, and the marks and embeddings that
// turn the direction of the text. Line breaks become LF; a carriage return is kept for
// the caller, and ends a control string too.
QString withoutTerminalControls(QStringView in)
{
    const qsizetype size = in.size();
    QString out;
    out.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = in[i].unicode();
        char16_t kind = 0; // what follows ESC; an 8-bit control is ESC and its code less 0x40
        if (c == 0x1B) {
            if (i + 1 == size || !within(in[i + 1].unicode(), 0x20, 0x7E)) {
                ++i; // an ESC that starts nothing
                continue;
            }
            kind = in[i + 1].unicode();
            i += 2;
        } else if (within(c, 0x80, 0x9F)) {
            kind = char16_t(c - 0x40);
            ++i;
        } else {
            if (endsALine(c))
                out += u'\n';
            else if (c == u'\r' || c == u'\t' || (c >= 0x20 && c != 0x7F && !setsDirection(c)))
                out += in[i];
            ++i;
            continue;
        }
        if (kind == u'[') {
            // Parameters and intermediates, then the final; any other character breaks it off.
            while (i < size && within(in[i].unicode(), 0x20, 0x3F))
                ++i;
            if (i < size && within(in[i].unicode(), 0x40, 0x7E))
                ++i;
        } else if (kind == u']' || kind == u'P' || kind == u'X' || kind == u'^' || kind == u'_') {
            while (i < size) {
                const char16_t s = in[i].unicode();
                if (s == 0x1B) {
                    if (i + 1 < size && in[i + 1] == u'\\')
                        i += 2;
                    break;
                }
                if (endsALine(s) || s == u'\r')
                    break; // left for the text: the lines after it are the program's
                ++i;
                if (s == 0x07 || s == 0x9C || s == 0x18 || s == 0x1A)
                    break;
            }
        } else if (within(kind, 0x20, 0x2F)) {
            // ESC ( B, ESC ) 0, ESC # 8, ESC % G ...: more intermediates, then the final.
            while (i < size && within(in[i].unicode(), 0x20, 0x2F))
                ++i;
            if (i < size && within(in[i].unicode(), 0x30, 0x7E))
                ++i;
        }
        // Anything else is ESC and one final (ESC =, ESC 7, ESC M ...) or a one-character
        // 8-bit control: gone already.
    }
    return out;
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

// What a program wrote, its last bytes only.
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

#if !defined(Q_OS_WIN)
// Where an outside program's output and error output go: a pipe that the system's tail
// (tail -c) reads, started beside the program in a session of its own. The program's
// end stays blocking, as every program expects of its output, and never fills: tail
// reads on whatever this program does (busy, ended or killed), keeps only the last
// bytes, and hands them back when every writer has closed the pipe, that is when the
// program and anything it left running have ended; then it ends too. So the program
// never waits on its output, is never refused a write (EAGAIN) and never writes into a
// pipe without a reader (SIGPIPE), and nothing keeps more than a few KB however long it
// logs. Rather than reading the pipe here, which stops when this program ends (and a
// non-blocking end, to spare the program a full pipe, is the program's end too: the
// same open pipe), or a file in the scratch place (memory, where that is the runtime
// folder), which grows for as long as an editor logs after this program ended, with
// nobody left to cut it short.
// Without a tail the output goes to the null device, and a failure is told without lines.

// A descriptor of this program's own: closed at every exec, so that no other child
// started meanwhile holds an end, and never one of the standard three, so that a
// program's channel is never a descriptor this program happened to lack.
int keptApart(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

void closeEnd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool make()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read = keptApart(ends[0]);
        write = keptApart(ends[1]);
        if (read >= 0 && write >= 0)
            return true;
        closeEnd(read);
        closeEnd(write);
        return false;
    }
};

// The system's own tail, never one that the search path finds first: that path is set
// for the user's programs, and may hold stand-ins.
QString systemTail()
{
    for (const char* path : {"/usr/bin/tail", "/bin/tail"}) {
        if (::access(path, X_OK) == 0)
            return QString::fromLatin1(path);
    }
    return {};
}

// One started program and the tail that takes its output, until both have ended and a
// failure at once has been told with its last lines.
class Watch : public QObject {
public:
    explicit Watch(FailedAtOnce failedAtOnce) : m_failedAtOnce(std::move(failedAtOnce)) {}

    // Reads what the tail hands back on `fd`, ours alone (the tail writes to the other
    // end), so making it non-blocking touches no other program's channel.
    void listen(int fd)
    {
        m_tailRunning = true;
        m_fromTail = fd;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { read(); });
    }

    void tailEnded()
    {
        m_tailRunning = false;
        read();
        stopReading();
        if (m_failure) {
            tell();
            return;
        }
        endIfDone();
    }

    // `failure`: it ended with a failure at once, to be told.
    void programEnded(std::optional<ProgramEnd> failure)
    {
        m_programRunning = false;
        if (!failure || !m_failedAtOnce) {
            stopReading(); // its lines are not needed
            endIfDone();
            return;
        }
        m_failure = std::move(failure);
        if (!m_tailRunning) {
            tell();
            return;
        }
        QTimer::singleShot(kLastLinesWait, this, [this] {
            if (m_failure)
                tell();
        });
    }

private:
    void read()
    {
        char buffer[4096];
        while (m_fromTail >= 0) {
            const ssize_t got = ::read(m_fromTail, buffer, sizeof buffer);
            if (got > 0)
                m_output.append(buffer, got);
            else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                stopReading();
            else if (errno != EINTR)
                return;
        }
    }

    void stopReading()
    {
        if (m_notifier) {
            m_notifier->setEnabled(false);
            m_notifier->deleteLater(); // it may be the one calling
            m_notifier = nullptr;
        }
        closeEnd(m_fromTail);
    }

    // The last thing done with this object: the message may run an event loop in which
    // the object goes.
    void tell()
    {
        read();
        stopReading();
        ProgramEnd end = *m_failure;
        m_failure.reset();
        end.lastLines = lastLinesToTell(m_output.kept, m_output.cut);
        const FailedAtOnce failedAtOnce = std::move(m_failedAtOnce);
        m_failedAtOnce = {};
        endIfDone();
        failedAtOnce(end);
    }

    void endIfDone()
    {
        if (!m_programRunning && !m_tailRunning && !m_failure)
            deleteLater();
    }

    FailedAtOnce m_failedAtOnce;
    Output m_output;
    int m_fromTail = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_programRunning = true;
    bool m_tailRunning = false;
    std::optional<ProgramEnd> m_failure;
};

// Starts the tail for a program's output: the descriptor the program is to write to
// (the pipe's writing end, or the null device without a tail); -1 when there is none.
int startTail(Watch* watch)
{
    const QString tailPath = systemTail();
    Pipe output;  // the program's output, which the tail reads
    Pipe lastBytes; // what the tail hands back
    if (!tailPath.isEmpty() && output.make() && lastBytes.make()) {
        // Never owned and never deleted while it runs, like the program.
        auto* tail = new QProcess;
        tail->setProgram(tailPath);
        tail->setArguments({QStringLiteral("-c"), QString::number(kKeptOutputBytes + 1)});
        tail->setStandardInputFile(QProcess::nullDevice());
        tail->setProcessChannelMode(QProcess::ForwardedChannels);
        tail->setChildProcessModifier([input = output.read, handedBack = lastBytes.write] {
            ::setsid();
            ::dup2(input, STDIN_FILENO);
            ::dup2(handedBack, STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null > STDERR_FILENO) {
                ::dup2(null, STDERR_FILENO);
                ::close(null);
            }
        });
        tail->start();
        const bool started = tail->waitForStarted();
        closeEnd(output.read);
        closeEnd(lastBytes.write);
        if (started) {
            ++g_watchedRunning;
            QObject::connect(tail, &QProcess::finished, tail, [tail, watch] {
                tail->deleteLater();
                watch->tailEnded();
                --g_watchedRunning;
            });
            watch->listen(lastBytes.read);
            return output.write;
        }
        delete tail;
    }
    closeEnd(output.read);
    closeEnd(output.write);
    closeEnd(lastBytes.read);
    closeEnd(lastBytes.write);
    return keptApart(::open("/dev/null", O_WRONLY | O_CLOEXEC));
}
#endif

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
    // A failure soon after the start, as the user is to be told of it; none for an end
    // that tells nothing.
    static std::optional<ProgramEnd> failureAtOnce(const QElapsedTimer& sinceStart, bool crashed, int exitCode)
    {
        if (std::chrono::milliseconds(sinceStart.elapsed()) <= quickEndWindow() && endedWithFailure(crashed, exitCode))
            return ProgramEnd{crashed, exitCode, {}};
        return std::nullopt;
    }

#if defined(Q_OS_WIN)
    static qint64 start(const QString& program, const QStringList& arguments, WindowShow show,
                        std::function<void()> foundNoProgram, FailedAtOnce failedAtOnce)
    {
        // Never owned and never deleted while it runs: a process object that goes ends
        // its process, and the user's editor must not close with this program.
        auto* process = new QProcess;
        prepare(*process, program, arguments, show);
        process->setStandardInputFile(QProcess::nullDevice());
        auto output = std::make_shared<Output>();
        process->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, output] {
            const QByteArray bytes = process->readAllStandardOutput();
            output->append(bytes.constData(), bytes.size());
        });
        ++g_watchedRunning;
        QElapsedTimer sinceStart;
        sinceStart.start();
        process->start();
        if (!process->waitForStarted()) {
            delete process;
            --g_watchedRunning;
            return 0;
        }
        QObject::connect(
            process, &QProcess::finished, process,
            [process, output, sinceStart, foundNoProgram = std::move(foundNoProgram),
             failedAtOnce = std::move(failedAtOnce)](int exitCode, QProcess::ExitStatus status) {
                const QByteArray rest = process->readAllStandardOutput();
                output->append(rest.constData(), rest.size());
                process->deleteLater();
                --g_watchedRunning;
                const bool crashed = status != QProcess::NormalExit;
                if (foundNoProgram && openerFoundNoProgram(crashed, exitCode)) {
                    foundNoProgram();
                    return;
                }
                if (std::optional<ProgramEnd> failure = failureAtOnce(sinceStart, crashed, exitCode);
                    failure && failedAtOnce) {
                    failure->lastLines = lastLinesToTell(output->kept, output->cut);
                    failedAtOnce(*failure);
                }
            });
        const qint64 pid = process->processId();
        return pid > 0 ? pid : 1;
    }
#else
    static qint64 start(const QString& program, const QStringList& arguments, WindowShow show,
                        std::function<void()> foundNoProgram, FailedAtOnce failedAtOnce)
    {
        auto* watch = new Watch(std::move(failedAtOnce));
        const int programsOutput = startTail(watch);
        if (programsOutput < 0) {
            watch->programEnded(std::nullopt);
            return 0;
        }
        // Never owned and never deleted while it runs: a process object that goes ends
        // its process, and the user's editor must not close with this program (some
        // desktops' openers, too, run the program they found in the foreground).
        auto* process = new QProcess;
        prepare(*process, program, arguments, show);
        // No input: started from a terminal, a program that reads its input (a text
        // browser the opener falls back to) would take the lines the user types there.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        // A session of its own, without a controlling terminal: it cannot open /dev/tty,
        // Ctrl+C or a hang-up in this program's terminal does not reach it, and the opener
        // starts an editor that needs a terminal in a terminal window of its own. Its
        // output and error output: the tail's pipe, and nothing else of this program's.
        process->setChildProcessModifier([programsOutput] {
            ::setsid();
            ::dup2(programsOutput, STDOUT_FILENO);
            ::dup2(programsOutput, STDERR_FILENO);
        });
        ++g_watchedRunning;
        QElapsedTimer sinceStart;
        sinceStart.start();
        process->start();
        const bool started = process->waitForStarted();
        ::close(programsOutput);
        if (!started) {
            delete process;
            --g_watchedRunning;
            watch->programEnded(std::nullopt);
            return 0;
        }
        QObject::connect(process, &QProcess::finished, process,
                         [process, watch, sinceStart, foundNoProgram = std::move(foundNoProgram)](
                             int exitCode, QProcess::ExitStatus status) {
                             process->deleteLater();
                             const bool crashed = status != QProcess::NormalExit;
                             if (foundNoProgram && openerFoundNoProgram(crashed, exitCode)) {
                                 foundNoProgram();
                                 watch->programEnded(std::nullopt);
                             } else {
                                 watch->programEnded(failureAtOnce(sinceStart, crashed, exitCode));
                             }
                             --g_watchedRunning;
                         });
        const qint64 pid = process->processId();
        return pid > 0 ? pid : 1;
    }
#endif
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

QString lastLinesToTell(const QByteArray& output, bool cut)
{
    QByteArrayView bytes(output);
    if (cut)
        bytes = bytes.sliced(output.indexOf('\n') + 1);
    const QString text = withoutTerminalControls(decodedAsATerminalDoes(bytes));
    QStringList lines;
    for (const QString& written : text.split(u'\n')) {
        // A carriage return alone starts the line again: the line reads as the text
        // written over it last, not as a mix of that and the longer text before it,
        // whose cursor moves are gone. A return with only blanks after it changes nothing.
        QString line;
        for (const QString& part : written.split(u'\r')) {
            if (const QString shown = part.trimmed(); !shown.isEmpty())
                line = shown;
        }
        if (line.isEmpty())
            continue;
        if (line.size() > kToldLineChars) {
            // Never half of a character outside the basic plane: a lone half shows as a box.
            qsizetype kept = kToldLineChars - 3;
            if (line[kept - 1].isHighSurrogate())
                --kept;
            line = line.left(kept) + QStringLiteral("...");
        }
        lines.append(line);
    }
    return lines.mid(qMax(0, int(lines.size()) - kToldLines)).join(u'\n');
}
