#include "common/ProgramFolder.h"
#include "common/QtQuestions.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    setProgramTitle(QStringLiteral("Vantorel"));
    QtQuestions questionsOnScreen;
    setQuestions(&questionsOnScreen);
    QMainWindow window;
    window.setWindowTitle(programTitle());
    window.show();
    return app.exec();
}
