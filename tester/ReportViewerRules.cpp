/*
 * Maps each of the seven report-type indices (0 Missing files through 6 Duplicate files) to a
 * button caption, a help text and, for each test section, a report file name, and finds which of
 * those reports exist on disk. buttonCaption, helpText and reportName return an empty string for
 * any index outside 0 to kReportTypes-1. availableReports builds on reportName and reportPath, so
 * a button is enabled only when its section has that report type and the file is present.
 */
#include "tester/ReportViewerRules.h"

#include "common/ProgramFolder.h"

#include <QFileInfo>

namespace ReportViewerRules {

QString buttonCaption(int index)
{
    // The order of this array fixes what each index means, and helpText and reportName's suffixes
    // follow the same order. The "&" marks the Qt accelerator key of the Duplicate button.
    static const QString captions[kReportTypes] = {
        QStringLiteral("Missing files"), QStringLiteral("Syntax errors"), QStringLiteral("Shape files"),
        QStringLiteral("Cabview files"), QStringLiteral("Sound files"),   QStringLiteral("Other errors"),
        QStringLiteral("&Duplicate files")};
    // An index of -1 or 7 falls outside the array and gives an empty caption rather than reading
    // past it.
    return index >= 0 && index < kReportTypes ? captions[index] : QString();
}

QString helpText(int index)
{
    // Same order as the captions: index 3 is the cabview help, index 4 the sound help, and so on.
    static const QString texts[kReportTypes] = {
        QStringLiteral("If any file is missing then it will be listed in this report. Please note that sometimes a "
                       "file isn't really missing, only the name is wrong. To correct this error check the folder "
                       "where the file was supposed to be and rename it if necessary."),
        QStringLiteral("Syntax errors are often caused by missing delimiters. A delimiter is any character marking "
                       "the beginning and the end of a field. Quotes and parenthesis are the delimiters MSTS uses. "
                       "Edit another file with the same extension and compare it with the one giving the error."),
        QStringLiteral("A shape file has the extension .s and a shape definition file the extension .sd . Only the "
                       ".sd files can be edited. Sometimes it happens that the .sd file is stating a shape file that "
                       "doesn't exist in the same folder. Check what's the name of the .s file inside that folder "
                       "and make the line to state the same name."),
        QStringLiteral("With CabView files (.cvf extension) there can happen several errors, but most of them are "
                       "related with missing texture files (.ace). Also syntax errors can sometimes happen. Any "
                       "error related with CabView files will be reported here."),
        QStringLiteral("With Sound files (.sms extension) there can happen several errors, but most of them are "
                       "related with missing sound files (.wav). Also syntax errors can sometimes happen. Any error "
                       "related with Sound files will be reported here."),
        QStringLiteral("Several kinds of errors will be reported here. If the line \"Wagon\" or \"Engine\" inside a "
                       "file doesn't have the same name as the file it will be considered as an error. To correct "
                       "this, check for the line stating \"Wagon ( xxxxx )\" inside the file and make the name "
                       "enclosed to be the same as the file (without the extension)."),
        QStringLiteral("Duplicate engine or wagon file names can cause problems with MSTS and/or the Activity "
                       "Editor. This report will list any file with the same name as any other one in a different "
                       "folder.")};
    return index >= 0 && index < kReportTypes ? texts[index] : QString();
}

QString reportName(int index, const QString& testSection)
{
    // Each suffix is joined to a section prefix; for example, index 2 in section "eng" gives
    // "EngShapes.txt".
    static const char* const suffixes[kReportTypes] = {"Missing.txt", "Syntax.txt", "Shapes.txt", "CabViews.txt",
                                                       "Sounds.txt",  "Others.txt", "Duplicate.txt"};
    if (index < 0 || index >= kReportTypes)
        return {};
    QString prefix;
    // The section is compared exactly, so "ENG" or "Eng" matches no branch and gets no report.
    if (testSection == QLatin1String("eng")) {
        prefix = QStringLiteral("Eng");
    } else if (testSection == QLatin1String("wag")) {
        // Wagons have no cabview report, so index 3 gives no name for "wag".
        if (index == 3)
            return {};
        prefix = QStringLiteral("Wag");
    } else if (testSection == QLatin1String("con")) {
        // Consists keep only the Missing (0) and Syntax (1) reports; for example, "con" with index
        // 2 gives an empty name.
        if (index > 1)
            return {};
        prefix = QStringLiteral("Con");
    } else if (testSection == QLatin1String("act")) {
        if (index > 1)
            return {};
        prefix = QStringLiteral("Act");
    } else {
        return {};
    }
    // For example, index 6 in "wag" gives "WagDuplicate.txt".
    return prefix + QLatin1String(suffixes[index]);
}

QString reportPath(const QString& name)
{
    // The name is joined with a forward slash on every platform; Qt's file classes accept "/" on
    // Windows too.
    return reportsFolder() + u'/' + name;
}

Availability availableReports(const QString& testSection)
{
    Availability result;
    for (int i = 0; i < kReportTypes; ++i) {
        const QString name = reportName(i, testSection);
        // A type is enabled only when the section has a name for it and that path is a regular
        // file; a folder with the report's name does not count. Every index is assigned, so the
        // struct's false defaults are always overwritten.
        result.enabled[i] = !name.isEmpty() && QFileInfo(reportPath(name)).isFile();
    }
    return result;
}

} // namespace ReportViewerRules
