#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class ConsistModel;
class UnitTable;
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

// How the editor's loader reads a consist: the catalogue it finds units in, the number
// format, the edition's first-line test and the TRAINSET folder the unit lines name.
struct LoaderReading {
    const UnitTable* engines = nullptr;
    const UnitTable* wagons = nullptr;
    QLocale locale;
    bool unicodeFirstLineTest = true;
    QString trainsetPath;
};
// The loader's reading for the editor model's edition.
LoaderReading loaderReadingOf(const AppState& state, const ConsistModel& model);

// The wagons a load of the file counts: read by the loader's own reading, so the list
// says what loading it gives; 0 for a file the loader refuses. nullopt when the file
// cannot be read at all (not a regular file, or beyond any consist's size).
std::optional<int> countWagons(const QString& path, const LoaderReading& reading);

struct FolderListing {
    QVector<ListEntry> entries; // sorted by their line, letters compared without case
    int fileCount = 0;          // every "*.con" file, unreadable ones included
    QStringList unreadable;     // file names that could not be read
};
// Lists every "*.con" file of the folder (any letter case of the extension).
FolderListing readConsistFolder(const QString& consistsPath, const LoaderReading& reading);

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
