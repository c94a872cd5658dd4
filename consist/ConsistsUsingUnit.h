#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// The consists of the consists folder that name one engine or wagon: what the
// consists-using-a-unit window (frmDep) lists, checks and deletes.
namespace ConsistsUsingUnit {

// Which spellings of a unit reference count. The full program also finds the quoted
// ones; the light program only NAME FOLDER without quotes.
enum class Forms { All, BareOnly };

// The unit looked for: its kind and its names as the catalogue had them (after a Del
// the unit is no longer in the catalogue, so the names travel on their own).
struct UnitToFind {
    bool engine = true;
    QString fileName;   // with its four-character extension
    QString folderName; // the folder below TRAINSET
    // Only when the unit is the catalogue's first of its file name: every folder holding
    // a unit of that name. A consist loads this unit also through a reference to the file
    // name that names none of these folders (or no folder), so such consists use it too.
    QStringList foldersHoldingName;
};

// One spelling of a reference: its name and its folder, each quoted or bare, with
// blanks or tabs between them (MSTS takes either, one or more).
struct ReferenceForm {
    QString name;
    QString folder;
};

// The spellings searched for, in the order they are tested: NAME FOLDER, "NAME" FOLDER,
// NAME "FOLDER", "NAME" "FOLDER" (BareOnly: the first one), where NAME is the unit's
// file name less its four-character extension and both are in upper case. Empty when
// the file name or the folder name gives no unit.
QVector<ReferenceForm> referenceForms(const QString& fileName, const QString& folderName, Forms forms);

// How many of the forms occur in a consist's text; letter case is ignored.
int formsFoundIn(QStringView consistText, const QVector<ReferenceForm>& forms);

// True when the consist's text holds a reference of the unit's kind to its file name
// whose folder is none of unit.foldersHoldingName (never when that list is empty): the
// consist then loads the unit though it names no folder of it.
bool loadsUnitByFileName(QStringView consistText, const UnitToFind& unit);

// The consists folder's "*.con" files, one entry per form found in each and one more
// when it loads the unit by its file name alone: the file's name as the folder lists
// it, sorted without regard to case. A consist naming the unit in two spellings stands
// twice. Files that cannot be read, that are no UTF-16 text, or that are links leading
// out of the folder are passed over.
QStringList findConsists(const QString& consistsPath, const UnitToFind& unit, Forms forms);
QStringList findConsists(const QString& consistsPath, const QString& fileName,
                         const QString& folderName, Forms forms);

// The file an entry stands for, directly in the consists folder; empty unless the
// entry is a plain file name.
QString consistPathOf(const QString& consistsPath, const QString& entry);

// The names to ask about: each checked entry once, in list order.
QStringList distinctEntries(const QStringList& checkedEntries);

// The question asked before anything goes to the trash: questionText, then the
// consists one per line (a long list ends with how many more there are).
QString deleteQuestion(const QString& questionText, const QStringList& names);

// What Delete does with the checked entries: nothing to delete does nothing; otherwise
// asks deleteQuestion (Yes / No) and, on Yes, sends each consist to the trash. false
// when the user said No (nothing was touched).
bool deleteConsists(const QString& consistsPath, const QStringList& checkedEntries,
                    const QString& questionText);

} // namespace ConsistsUsingUnit
