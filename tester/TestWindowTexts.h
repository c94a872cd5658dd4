/*
 * Holds every caption and message of the unit test window as inline constants, so each text exists
 * once however many files include it. The rules functions, such as countCaption and
 * recycleConsists, build their messages from these constants. Some constants are arrays indexed by
 * an enum, so their order is part of their meaning.
 */
#pragma once

#include <QString>

// Every caption and message of the "Test units" window and of its test run, in one
// place. The run (TestRun) and the window (frmDiag) both take their texts from here.
namespace TestWindowTexts {

inline const QString caption = QStringLiteral("Test units");

// An ampersand marks the letter Qt underlines and binds to Alt, so here Alt+E picks engines; the
// letters must stay distinct within one window.
inline const QString engines = QStringLiteral("&Engines");
inline const QString wagons = QStringLiteral("&Wagons");
inline const QString consists = QStringLiteral("&Consists");
inline const QString checkAllTip = QStringLiteral("Check all");
inline const QString uncheckAllTip = QStringLiteral("Uncheck all");
inline const QString testCabViews = QStringLiteral("Test cab views");
inline const QString testSoundFiles = QStringLiteral("Test sound files");
inline const QString checkDuplicatedFiles = QStringLiteral("Check duplicated files");
inline const QString startTest = QStringLiteral("  Start &test                     ");
inline const QString stopTest = QStringLiteral("&Stop test");
inline const QString exit = QStringLiteral("E&xit");
inline const QString sendConsistToEditor = QStringLiteral("Send consist to e&ditor");
inline const QString deleteConsistsWithErrors = QStringLiteral("Delete consists with e&rrors");
inline const QString showLists = QStringLiteral("show lists");
inline const QString showListsTip = QStringLiteral("Show error lists");
inline const QString delReports = QStringLiteral("Del Reports");
inline const QString delReportsTip = QStringLiteral("Delete all error reports");
inline const QString filesWithErrors = QStringLiteral("Files with errors:");
inline const QString errorIconTip = QStringLiteral("Double-click the icon to view errors again");
inline const QString errorCount = QStringLiteral("Error count");
inline const QString testedFiles = QStringLiteral("Tested files");
inline const QString testedShapesTip = QStringLiteral("Files already tested (1)");
inline const QString testedSoundsTip = QStringLiteral("Files already tested (2)");
inline const QString criticalErrors = QStringLiteral("Critical errors");
inline const QString seriousErrors = QStringLiteral("Serious errors");
inline const QString minorErrors = QStringLiteral("Minor errors");
inline const QString errorLevel = QStringLiteral("Error level");
// Kept in the order of categoryLabelIndex: 0 Syntax, 1 Missing, 2 Cabview, 3 Sounds, 4 Shapes, 5
// Others.
inline const QString categoryHeadings[6] = {QStringLiteral("Syntax"), QStringLiteral("Missing"),
                                           QStringLiteral("Cabview"), QStringLiteral("Sounds"),
                                           QStringLiteral("Shapes"),  QStringLiteral("Others")};

// Ends with a blank because countCaption places the number straight after it.
inline const QString found = QStringLiteral("Found ");
// Indexed by Section (Engines 0, Wagons 1, Consists 2); each word begins with a blank to follow
// the number.
inline const QString sectionWords[3] = {QStringLiteral(" engines"), QStringLiteral(" wagons"),
                                        QStringLiteral(" consists")};

// Messages.
inline const QString consistFolderMissing = QStringLiteral("The consist folder doesn't exist!");
inline const QString errorTitle = QStringLiteral("ERROR");
inline const QString chooseEditor =
    QStringLiteral("Please select \"Options\" from the menu and choose a text editor program.");
inline const QString selectOneToTest = QStringLiteral("You must select at least one item to test!");
inline const QString selectOneToTestTitle = QStringLiteral("Error");
inline const QString provideSection =
    QStringLiteral("First, you must provide a section to test (engines, wagons or consists)");
inline const QString selectOneFromList = QStringLiteral("You must select at least one item from the list!");
inline const QString cannotShowErrorList = QStringLiteral("It isn't possible to show the error list.");
inline const QString selectEditor =
    QStringLiteral("Please select \"Options\" from the menu and select a text editor program.");
inline const QString reportsDeleted = QStringLiteral("Reports deleted!");
inline const QString reportsNotDeleted = QStringLiteral("These reports could not be deleted:");
inline const QString editorNotFound = QStringLiteral("The specified path for the editing program could not be found!");
inline const QString editorFailed = QStringLiteral("The text editor could not be started on this file:");
// recycleConsists follows this with a blank line and then one consist name per CR LF line.
inline const QString recycleConsistsQuestion =
    QStringLiteral("Send these consists with errors to the trash?");
// Followed by CR LF and the refused entries, each written as "name (reason)".
inline const QString consistsNotRecycled = QStringLiteral("These consists were not sent to the trash:");
// The four reasons below are placed in the parentheses after a refused consist name; this one
// covers bad names, a folder that cannot be resolved, and links that lead out of the folder.
inline const QString notAPlainName = QStringLiteral("not a file name of the consists folder");
inline const QString notFound = QStringLiteral("not found");
// Used when recycleFile reports Refused.
inline const QString refused = QStringLiteral("kept at your request");
inline const QString moveFailed = QStringLiteral("could not be moved to the trash");
inline const QString duplicateReportFailed = QStringLiteral("The duplicate file names could not be written to");

} // namespace TestWindowTexts
