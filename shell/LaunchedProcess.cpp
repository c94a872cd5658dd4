/*
 * Tells a process this program started apart from one that later got the same id. beforeStart
 * notes the time just before the start. adopt reads the new process's start time and keeps an
 * Identity only when that time is not earlier; on Linux this is the /proc tick count, on Windows
 * the creation time read through a handle. isRunning and requestClose act only through that
 * Identity. On other platforms no Identity is ever made, so nothing is reported as running.
 */
#include "shell/LaunchedProcess.h"

#include <QFile>
#include <QList>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

#if defined(Q_OS_LINUX)
namespace {
// Start time (clock ticks since boot) and state of a process, from /proc/<pid>/stat.
struct ProcStat {
    bool ok = false;
    char state = '?';
    quint64 startTicks = 0;
};

ProcStat readProcStat(qint64 pid)
{
    ProcStat result;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray line = file.readAll();
    // The command name may hold blanks and brackets: the fields start after the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return result;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // fields[0] is field 3 (state); the start time is field 22.
    if (fields.size() < 20)
        return result;
    result.state = fields[0].isEmpty() ? '?' : fields[0][0];
    bool ok = false;
    result.startTicks = fields[19].toULongLong(&ok);
    result.ok = ok;
    return result;
}

quint64 ticksSinceBoot()
{
    QFile file(QStringLiteral("/proc/uptime"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The first number in /proc/uptime is seconds since boot; multiplied by the tick rate it
    // becomes comparable with the stat start time, with 100 ticks a second assumed when sysconf
    // gives no rate.
    const double seconds = file.readAll().split(' ').value(0).toDouble();
    const long perSecond = sysconf(_SC_CLK_TCK);
    return quint64(seconds * double(perSecond > 0 ? perSecond : 100));
}
} // namespace

struct LaunchedProcess::Identity {
    quint64 startTicks = 0;
};
#elif defined(Q_OS_WIN)
struct LaunchedProcess::Identity {
    HANDLE handle = nullptr; // held open so the id cannot be given to another process
    ~Identity()
    {
        if (handle)
            CloseHandle(handle);
    }
};

namespace {
quint64 fileTimeNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (quint64(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

BOOL CALLBACK closeWindowOfProcess(HWND window, LPARAM pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // Only visible windows of that process get WM_CLOSE; returning TRUE lets EnumWindows go on
    // through every top-level window.
    if (owner == DWORD(pid) && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}
} // namespace
#else
struct LaunchedProcess::Identity {};
#endif

LaunchedProcess::LaunchedProcess() = default;
LaunchedProcess::~LaunchedProcess() = default;
LaunchedProcess::LaunchedProcess(LaunchedProcess&&) noexcept = default;
LaunchedProcess& LaunchedProcess::operator=(LaunchedProcess&&) noexcept = default;

LaunchedProcess LaunchedProcess::beforeStart()
{
    LaunchedProcess process;
#if defined(Q_OS_LINUX)
    // One tick of slack: uptime and the start time are rounded separately.
    const quint64 now = ticksSinceBoot();
    process.m_startedAfter = now > 1 ? now - 1 : 0;
#elif defined(Q_OS_WIN)
    process.m_startedAfter = fileTimeNow() - 10'000'000ULL / 10; // 100 ms slack
#endif
    return process;
}

void LaunchedProcess::adopt(qint64 pid)
{
    m_pid = pid;
    // Any earlier identity is dropped first, so a failed adopt leaves the object unknown even when
    // it was known before.
    m_identity.reset();
    if (pid <= 0)
        return;
#if defined(Q_OS_LINUX)
    const ProcStat stat = readProcStat(pid);
    // m_startedAfter is 0 when the object did not come from beforeStart or uptime could not be
    // read; in that case no process is trusted.
    if (!stat.ok || m_startedAfter == 0 || stat.startTicks < m_startedAfter)
        return; // not a process that began with our start: never touch it
    m_identity = std::make_unique<Identity>();
    m_identity->startTicks = stat.startTicks;
#elif defined(Q_OS_WIN)
    HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!handle)
        return;
    FILETIME created, exited, kernel, user;
    // A process created before the noted moment is another process with a reused id; its handle is
    // closed rather than kept.
    if (!GetProcessTimes(handle, &created, &exited, &kernel, &user)
        || ((quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime) < m_startedAfter) {
        CloseHandle(handle);
        return;
    }
    m_identity = std::make_unique<Identity>();
    m_identity->handle = handle;
#endif
}

bool LaunchedProcess::isKnown() const
{
    return m_identity != nullptr;
}

bool LaunchedProcess::isRunning() const
{
    if (!m_identity)
        return false;
#if defined(Q_OS_LINUX)
    const ProcStat stat = readProcStat(m_pid);
    // A zombie or dead entry, or a different start time for the same id, counts as not running.
    return stat.ok && stat.state != 'Z' && stat.state != 'X'
        && stat.startTicks == m_identity->startTicks;
#elif defined(Q_OS_WIN)
    // A process handle becomes signalled when the process ends, so a zero-length wait that times
    // out means it is still alive.
    return WaitForSingleObject(m_identity->handle, 0) == WAIT_TIMEOUT;
#else
    return false;
#endif
}

bool LaunchedProcess::requestClose() const
{
    if (!isRunning())
        return false;
#if defined(Q_OS_LINUX)
    return ::kill(pid_t(m_pid), SIGTERM) == 0;
#elif defined(Q_OS_WIN)
    // Returns true once the windows have been enumerated, whether or not any visible window
    // received WM_CLOSE.
    EnumWindows(closeWindowOfProcess, LPARAM(m_pid));
    return true;
#else
    return false;
#endif
}
