/*
 * Checks wordpadPathFor against a table of platform, major and minor version triples with their
 * expected results. On Linux it also checks that defaultWordpadPath proposes the xdg-open found on
 * PATH.
 */
#include "shell/DefaultEditor.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

using DefaultEditor::wordpadPathFor;

TEST(DefaultWordpadPath, FollowsTheWindowsVersionTable)
{
    const QString nine5 = QStringLiteral("C:\\Program Files\\Accessories\\wordpad.exe");
    const QString nt = QStringLiteral("C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe");
    struct Case {
        int platform, major, minor;
        QString expected;
    } cases[] = {
        {1, 4, 0, nine5},                          // 95
        {1, 4, 10, nine5},                         // 98
        {1, 4, 90, nine5},                         // Me
        {1, 4, 3, QString()},                      // unknown 9x
        {2, 3, 51, QStringLiteral("Not supported")},
        {2, 4, 0, nt},
        {2, 5, 1, nt},
        {2, 6, 1, QString()},                      // 7 and later store an empty path
        {2, 10, 0, QString()},
        {0, 4, 0, QStringLiteral("Failed")},
        {3, 5, 0, QStringLiteral("Failed")},
    };
    // Version 4.3 on platform 1, and platforms 0 and 3, are the cases outside the known table.
    for (const Case& c : cases) {
        // The streamed triple names the case that failed.
        EXPECT_EQ(wordpadPathFor({c.platform, c.major, c.minor}), c.expected)
            << c.platform << " " << c.major << "." << c.minor;
    }
}

#if defined(Q_OS_LINUX)
TEST(DefaultWordpadPath, ProposesTheDesktopOpenerFoundOnPath)
{
    // The comparison is against findExecutable, so the test also holds when xdg-open is absent and
    // both sides are empty.
    EXPECT_EQ(defaultWordpadPath(), QStandardPaths::findExecutable(QStringLiteral("xdg-open")));
}
#endif
