#include "common/OutsideProgram.h"

#include <QProcess>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {
class ProcessLauncher : public ProgramLauncher {
public:
    qint64 startDetached(const QString& program, const QStringList& arguments, WindowShow show) override
    {
        QProcess process;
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
        qint64 pid = 0;
        if (!process.startDetached(&pid))
            return 0;
        return pid > 0 ? pid : 1;
    }
};

ProgramLauncher* g_launcher = nullptr;
} // namespace

ProgramLauncher& launcher()
{
    static ProcessLauncher real;
    return g_launcher ? *g_launcher : real;
}

void setLauncher(ProgramLauncher* instance)
{
    g_launcher = instance;
}

bool startOutsideProgram(const QString& program, const QString& argument, qint64* pid, WindowShow show)
{
    if (program.trimmed().isEmpty())
        return false;
    // Handed over as one list element, so blanks, quotes or ';' in a file name stay
    // part of the name; no argument at all when there is no file to open.
    const QStringList arguments = argument.isEmpty() ? QStringList() : QStringList{argument};
    const qint64 started = launcher().startDetached(program, arguments, show);
    if (pid)
        *pid = started;
    return started != 0;
}
