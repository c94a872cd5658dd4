/*
 * Writes the start-error report and asks whether to keep it. Blocks are turned into 8-bit text and
 * appended to the old content in one atomic rewrite. After a scan pass, the question names the
 * engine or wagon files, and Cancel removes the file. startErrorReportPath is the one source of
 * the file's location for writing, asking and deleting.
 */
#include "catalogue/StartErrorReport.h"

#include "common/TextSource.h"
#include "common/AnsiText.h"
#include "common/AtomicFile.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"

#include <QFile>
#include <QDir>

QString startErrorReportPath()
{
    return reportsFolder() + QStringLiteral("/StartErrors.txt");
}

bool appendStartError(const QString& block)
{
    return appendStartErrors({block});
}

bool appendStartErrors(const QStringList& blocks)
{
    // An empty list succeeds without touching the file, so a pass with no errors neither creates
    // nor rewrites the report.
    if (blocks.isEmpty())
        return true;
    QByteArray bytes;
    for (const QString& block : blocks) {
        bytes += toAnsi(block);
        // This CR LF comes after the block's own text; a block already ending in a line end thus
        // gets the empty separator line.
        bytes += "\r\n";
    }
    // Old content + new blocks in one atomic rewrite: a pass costs one write however
    // many blocks it found, and an editor showing the report never sees half a block.
    return appendFileAtomically(startErrorReportPath(), bytes).ok;
}

QString startErrorQuestionText(bool engines)
{
    // The warning line ends in CR LF, the save question in LF, and the native-separator reports
    // folder closes the last sentence.
    return (engines ? uiText(620, u"WARNING: one or more errors have been found while reading engine files.")
                    : uiText(640, u"WARNING: one or more errors have been found while reading wagon files."))
        + QStringLiteral("\r\n") + uiText(621, u"Do you wish to save these errors to a file?")
        + u'\n' + uiText(622, u"The report will be saved with the name StartErrors.txt under ")
        + QDir::toNativeSeparators(reportsFolder());
}

bool askToKeepStartErrors(bool engines)
{
    const Answer answer = askQuestion(startErrorQuestionText(engines), MessageButtons::OkCancel,
                                      MessageIcon::Exclamation);
    // Only Cancel deletes; every other answer keeps the report and returns true.
    if (answer == Answer::Cancel) {
        deleteStartErrorReport();
        return false;
    }
    return true;
}

void deleteStartErrorReport()
{
    QFile::remove(startErrorReportPath());
}
