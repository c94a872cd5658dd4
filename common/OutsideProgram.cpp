#include "common/OutsideProgram.h"

#include <QProcess>

namespace {
class ProcessLauncher : public ProgramLauncher {
public:
    qint64 startDetached(const QString& program, const QStringList& arguments) override
    {
        qint64 pid = 0;
        if (!QProcess::startDetached(program, arguments, QString(), &pid))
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

bool startOutsideProgram(const QString& program, const QString& argument, qint64* pid)
{
    if (program.trimmed().isEmpty())
        return false;
    // Handed over as one list element, so blanks, quotes or ';' in a file name stay
    // part of the name; no argument at all when there is no file to open.
    const QStringList arguments = argument.isEmpty() ? QStringList() : QStringList{argument};
    const qint64 started = launcher().startDetached(program, arguments);
    if (pid)
        *pid = started;
    return started != 0;
}
