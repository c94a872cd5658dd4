#pragma once

#include <QtGlobal>
#include <memory>

// A program this one started detached, known by its process id and by the moment it
// began, so that a recycled process id is never mistaken for it. Only a process whose
// identity could be established is ever reported as running or asked to close.
class LaunchedProcess {
public:
    LaunchedProcess();
    ~LaunchedProcess();
    LaunchedProcess(LaunchedProcess&&) noexcept;
    LaunchedProcess& operator=(LaunchedProcess&&) noexcept;

    // Notes the moment just before the start; call adopt with the id the start gave.
    static LaunchedProcess beforeStart();
    void adopt(qint64 pid);

    // True when the id belongs to a process that began at or after beforeStart().
    bool isKnown() const;
    qint64 pid() const { return m_pid; }

    // Known and still that same process (not ended, not a zombie).
    bool isRunning() const;
    // Asks the process to end (SIGTERM; WM_CLOSE to its windows on Windows), only when
    // it is still the process that was started. True when the request was sent.
    bool requestClose() const;

private:
    struct Identity;
    qint64 m_pid = 0;
    std::unique_ptr<Identity> m_identity;
    quint64 m_startedAfter = 0;
};
