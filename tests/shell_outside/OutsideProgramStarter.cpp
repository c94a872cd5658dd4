// A program that opens a file in an outside program the way Vantorel does
// (startOutsideProgram) and then ends, for tests of what the outside program meets after
// this program is gone. It runs its event loop until the file named third exists (at most
// a minute) and prints every message it would have shown, one per line.
//
// usage: outside_program_starter PROGRAM FILE UNTIL
#include "common/OutsideProgram.h"
#include "common/Questions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        std::fputs("usage: outside_program_starter PROGRAM FILE UNTIL\n", stderr);
        return 2;
    }
    ScopedScriptedQuestions answers;
    if (!startOutsideProgram(arguments[1], arguments[2])) {
        std::fputs("the program could not be started\n", stderr);
        return 1;
    }
    QElapsedTimer running;
    running.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (QFile::exists(arguments[3]) || running.elapsed() > 60000)
            app.quit();
    });
    poll.start(10);
    app.exec();
    for (const Message& message : std::as_const(answers.script.asked))
        std::printf("%s\n", qPrintable(message.text));
    return 0;
}
