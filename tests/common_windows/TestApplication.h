#pragma once

#include <QApplication>

// The one application of this test program, made before the first widget of any test.
inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "common_windows_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}
