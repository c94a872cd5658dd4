#pragma once

#include <QString>

// The consist editor's messages and warnings (English; the light program's table
// gives the numbered ones in its language).
namespace ConsistTexts {

inline const QString kSaveChanges = QStringLiteral("Save changes to the consist?");
inline const QString kConsistEmpty = QStringLiteral("The consist is empty!");
inline const QString kGapsShifted =
    QStringLiteral("This consist contained gaps and one or more units had to be shifted!");
inline const QString kNoFileName = QStringLiteral("You must provide a file name for this consist!");
inline const QString kNotPlainName = QStringLiteral(
    "The file name must be a plain name: no \"\\\", no \"/\", no \":\", no \"..\" and no control characters!");
// A description a Save would write so that it does not read back from between the quotes
// of its Name, named by the first character at fault and its place in the box (from 1).
inline const QString kDescriptionTypedRefused = QStringLiteral(
    "The description cannot contain the %1 typed at character %2: a double quote, a backslash or a line break "
    "cannot be typed into it.");
inline const QString kDoubleQuote = QStringLiteral("double quote");
inline const QString kBackslash = QStringLiteral("backslash");
inline const QString kLineBreak = QStringLiteral("line break");
inline const QString kDescriptionQuoteRefused =
    QStringLiteral("The description cannot contain the double quote at character %1 without a backslash before it.");
inline const QString kDescriptionEndRefused =
    QStringLiteral("The description cannot end in the backslash at character %1: it would take the closing double quote.");
inline const QString kOverwrite = QStringLiteral("Overwrite this consist?");
inline const QString kUnitsNotFound = QStringLiteral(
    "This consist contains unit(s) not found!\nYou must erase it from the consist before saving.");
inline const QString kSaveFailed = QStringLiteral("The consist could not be saved!");
inline const QString kNoConsistsFolder = QStringLiteral("The consists folder is not set.");
inline const QString kMoreThan300 = QStringLiteral(
    "This consist has more than 300 units: the units after the 300th will not be saved.\n"
    "Do you wish to save it anyway?");
inline const QString kDoesNotExist =
    QStringLiteral("This consist does not exist! Do you wish to create a new one?");
inline const QString kNotUnicode = QStringLiteral("This consist isn't in Unicode format!");
inline const QString kNameError = QStringLiteral("There is an error in the name of this consist!");
inline const QString kContentError = QStringLiteral("This consist contains an error.\nPlease test it!");
inline const QString kCriticalErrorTitle = QStringLiteral("Critical error");
inline const QString kNumberTooBig = QStringLiteral("Number too big! You must choose a smaller one.");
inline const QString kPasteNothing = QStringLiteral(
    "First select a unit in the editor by clicking on it\n"
    "or use Ctrl-Click to select more than one unit at a time.");
inline const QString kDeleteNothing = QStringLiteral("First select a unit in the editor with Shift + Click!");
inline const QString kShiftGaps = QStringLiteral("Do you wish to shift and clear the gaps?");
inline const QString kEngineMissing = QStringLiteral("The unit does not exist!");
inline const QString kUnitMissing = QStringLiteral("This unit does not exist!");
inline const QString kWarningNonDriveable = QStringLiteral("WARNING: Non-driveable engine!");
inline const QString kWarningCoupling = QStringLiteral("WARNING: Different coupling type !");
// A picture's tool tip for a unit that the folder its line names holds but the unit
// lists do not: the unit's file name, this, and that folder.
inline const QString kNotInTheLists = QStringLiteral("   Not in the unit lists   Folder: ");
inline const QString kNoRoomToInsert =
    QStringLiteral("There is no free slot left behind this place!\nThe unit cannot be inserted.");

// A loaded file that holds what the editor cannot place: the first line, one line for
// each thing, then the last line.
inline const QString kNotPlacedIntro = QStringLiteral("This consist file holds what the editor cannot take as it stands:");
inline const QString kStrayCloseAt = QStringLiteral("- the \")\" on line %1 closes no block");
inline const QString kUnclosedAt = QStringLiteral("- the block that opens on line %1 is never closed");
inline const QString kUnclosedQuoteAt = QStringLiteral("- the double quote on line %1 is never closed");
// A quoted value (TrainCfg, Name) whose last double quote on its line follows a backslash,
// which MSTS takes as part of the text; the editor takes the quote as its end.
inline const QString kQuoteAfterBackslash =
    QStringLiteral("- the double quote that ends the text on line %1 follows a backslash, so MSTS reads on past it");
inline const QString kUnreadFrom = QStringLiteral("- the statements from line %1 on are nested too deep or too many");
inline const QString kUnitNotLoaded = QStringLiteral("- a unit not loaded: %1");
inline const QString kMoreUnitsNotLoaded = QStringLiteral("- and %1 more units not loaded");
inline const QString kFlipsNotLoaded = QStringLiteral("- Flip statements not loaded: %1");
// A file read line by line against what its statements give: each unit, UiD, Flip and
// header value a save would write otherwise. A unit is named by its place and its
// name and folder, a value by its statement.
inline const QString kUnitNotInFile = QStringLiteral("- a unit loaded that the file does not hold: %1");
inline const QString kUidOtherwise = QStringLiteral("- unit %1, %2: UiD ( %3 ) loaded, the file gives UiD ( %4 )");
inline const QString kUidNotInFile = QStringLiteral("- unit %1, %2: UiD ( %3 ) loaded, the file gives no UiD");
// The same when the file writes that UiD or Flip in the unit's block but after a ")" that
// closes the block first, so that MSTS gives the unit none.
inline const QString kUidOutsideBlock = QStringLiteral(
    "- unit %1, %2: UiD ( %3 ) loaded, MSTS gives the unit no UiD: the file's stands after a \")\" that closes its block");
inline const QString kFlipOutsideBlock = QStringLiteral(
    "- unit %1, %2: a Flip loaded, MSTS does not turn the unit: the file's Flip stands after a \")\" that closes its block");
inline const QString kFlipNotLoaded = QStringLiteral("- unit %1, %2: the file's Flip not loaded");
inline const QString kFlipNotInFile = QStringLiteral("- unit %1, %2: a Flip loaded that the file does not give");
inline const QString kMoreUnitsOtherwise = QStringLiteral("- and %1 more differences in the units loaded");
inline const QString kUnitsInOtherOrder = QStringLiteral("- the units loaded in another order than the file gives them");
inline const QString kHeaderNotLoaded = QStringLiteral("- the file's %1 ( %2 ) not loaded");
inline const QString kHeaderOtherwise = QStringLiteral("- %1 ( %2 ) loaded, the file gives %1 ( %3 )");
inline const QString kHeaderNotInFile = QStringLiteral("- %1 ( %2 ) loaded, the file gives no %1");
// Units whose blocks MSTS does not take (they are not blocks of TrainCfg): the editor
// places them in the train all the same. Several are named by their places ("3, 7 to 63").
inline const QString kUnitNotRun =
    QStringLiteral("- unit %1, %2: not a block of TrainCfg, so MSTS does not run it now; loaded into the train");
inline const QString kUnitsNotRun =
    QStringLiteral("- units %1: not blocks of TrainCfg, so MSTS does not run them now; loaded into the train");
inline const QString kPlacesFromTo = QStringLiteral("%1 to %2");
inline const QString kNotPlacedOutro = QStringLiteral("Saving writes the consist as it was loaded, not as the file gives it.");
// Asked by a save of such a consist.
inline const QString kSaveWithoutNotPlaced = QStringLiteral(
    "This consist was loaded from a file the editor could not take as it stands.\n"
    "Saving writes the consist as it was loaded, not as the file gives it.\nSave anyway?");
// The same once the consist was changed after the load.
inline const QString kSaveEditedWithoutNotPlaced = QStringLiteral(
    "This consist was loaded from a file the editor could not take as it stands.\n"
    "Saving writes the consist as edited, not as the file gives it.\nSave anyway?");

} // namespace ConsistTexts
