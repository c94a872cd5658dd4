#pragma once

#include <QString>

// What the "Error reports by type" window offers: seven report types, the report of
// each type in each section, and the help text of each button. Its texts live here.
namespace ReportViewerRules {

inline constexpr int kReportTypes = 7;

inline const QString caption = QStringLiteral("Error reports by type");
inline const QString exit = QStringLiteral("E&xit");
inline const QString moreDetails = QStringLiteral(
    "For more details about errors and how to fix them, see the Help file under the topic \"Error messages\".");
inline const QString invalidReferences = QStringLiteral("Invalid references found!");
inline const QString editorNotFound = QStringLiteral("The specified path for the editing program could not be found!");
inline const QString unexpectedError =
    QStringLiteral("An unexpected error ocurred while trying to edit the error file!");
inline const QString errorDescription = QStringLiteral("The description for this error is: ");
inline const QString editorNotStarted = QStringLiteral("The program could not be started.");

// "Missing files", "Syntax errors", ... "&Duplicate files".
QString buttonCaption(int index);
QString helpText(int index);

// The report of a type in a section ("eng", "wag", "con", "act", compared exactly);
// empty where the section has none.
QString reportName(int index, const QString& testSection);

// The report's native path in the Reports folder.
QString reportPath(const QString& name);

// Which buttons the reports now present enable for the section.
struct Availability {
    bool enabled[kReportTypes] = {};
};
Availability availableReports(const QString& testSection);

} // namespace ReportViewerRules
