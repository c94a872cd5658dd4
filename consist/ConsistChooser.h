#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class ConsistModel;
struct AppState;

// What the consist chooser (frmLoadCon) knows without a window: the lines of its
// list, the description of a chosen file, the stored last choice and what OK does.
namespace ConsistChooser {

// One line of the list and the file it was made from.
struct ListEntry {
    QString line;
    QString fileName; // the name as the folder lists it, extension included
};

// The file name, blanks up to character 50, then the wagon count: "No wagons",
// " n wagons" (one digit) or "n wagons". A name of 50 characters or more gets no
// blanks at all, so the count follows it directly.
QString consistListLine(const QString& fileName, int wagonCount);

// Lines of the file holding "WagonData" (letter case counts); nullopt when the file
// cannot be read.
std::optional<int> countWagonLines(const QString& path);

struct FolderListing {
    QVector<ListEntry> entries; // sorted by their line, letters compared without case
    int fileCount = 0;          // every "*.con" file, unreadable ones included
    QStringList unreadable;     // file names that could not be read
};
// Lists every "*.con" file of the folder (any letter case of the extension).
FolderListing readConsistFolder(const QString& consistsPath);

// The description a file gives (the Name value), as the chooser's label shows it.
enum class DescriptionStatus { Ok, Unreadable, NameError };
struct DescriptionResult {
    DescriptionStatus status = DescriptionStatus::Ok;
    QString description; // the last one found; empty when none
};
DescriptionResult readDescription(const QString& path);

// The value cut out of one line holding "Name"; nullopt when it cannot be cut out
// or is an unquoted value with a blank in it.
std::optional<QString> descriptionOfLine(const QString& line);

// Label1: the description, or the file name when there is none.
QString labelText(const DescriptionResult& result, const QString& fileName);

// Index of the first line equal to the stored choice (blanks at both ends removed
// unless exact, letter case counts); -1 when none matches or nothing is stored. The
// light edition stores the line as it was and compares it exactly.
int preselectedIndex(const QVector<ListEntry>& entries, const QString& storedChoice, bool exact = false);

// Index of the first line whose first character matches typed, letter case
// ignored; -1 when none.
int firstLetterIndex(const QVector<ListEntry>& entries, QChar typed);

// OK: the chosen line (empty when none) becomes lastConsist and the settings file is
// written.
void storeChoice(AppState& state, const QString& chosenLine);

// After the chooser closed with OK: the editor is emptied (asking to save) and the
// chosen file loaded. Nothing is loaded when the user wanted the old consist saved
// and the save did not happen. true when the load ran.
bool loadChosen(ConsistModel& model);

} // namespace ConsistChooser
