#pragma once

#include <QString>
#include <QStringList>

// Reports/StartErrors.txt: every problem the catalogue scans meet, one block each, as
// 8-bit text. Each block is its lines (each ended by CR LF); an empty line follows it.

// Full native path of the report in the program folder's Reports folder.
QString startErrorReportPath();

// Appends one block and the empty line after it. A report that cannot be written
// loses the block without a message.
bool appendStartError(const QString& block);

// Appends the blocks of one scan pass in one write; the file ends up exactly as if
// each block had been appended by appendStartError in turn.
bool appendStartErrors(const QStringList& blocks);

// The question after a pass that wrote blocks, for engine or wagon files.
QString startErrorQuestionText(bool engines);

// Asks the question (OK / Cancel, exclamation, the program's title). Cancel deletes
// the whole report, blocks of earlier passes included; a missing file is no error.
// Returns true when the report was kept.
bool askToKeepStartErrors(bool engines);

// Deletes the report; any failure is ignored.
void deleteStartErrorReport();
