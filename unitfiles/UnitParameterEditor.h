#pragma once

#include "catalogue/UnitKind.h"
#include "unitfiles/UnitParameterRewrite.h"

#include <QLocale>
#include <QString>
#include <QStringList>

class UnitTable;
struct UnitRecord;

// What frmEngEdit and frmWagEdit keep and do, without the window: loading from the
// selected list line, the coupler choices, the power box's key filter and OK (the
// catalogue entry, the list line and the rewrite of the unit file).
class UnitParameterEditor {
public:
    UnitParameterEditor(UnitKind kind, UnitTable& table, QLocale locale = QLocale());

    // The words of both coupler boxes, in list order.
    static QStringList couplerWords(); // "Automatic", "Bar", "Chain"

    // Loads the unit of the selected line. row: the selected line's row in its list;
    // tableIndex: the table entry the line stands for, as the list looked it up (-1
    // when it is not in the table). False, after the critical "could not be found"
    // message, when there is no such entry. The name box shows the name as the unit file
    // writes it (heldUnitName: a double quote as \", a backslash as \\), the list's
    // spelling only when the file gives none it could take back.
    bool load(const QString& selectedLine, int row, int tableIndex = -1);

    const UnitTable& table() const { return m_table; }

    // A word chosen from a coupler box's list sets that box's code; any other text
    // changes nothing. The box's text follows the choice.
    void chooseFront(const QString& word);
    void chooseRear(const QString& word);

    // The power box takes Backspace, "." and the character codes 47 to 57 ("/" and the
    // digits); the wagon's mass box takes every key.
    bool keyPasses(int characterCode) const;

    // Why the boxes as they stand cannot be written into the unit file, or nullopt
    // (editsRefusal): the window tells the user and stays open.
    std::optional<QString> refusal() const;

    // OK: sets the catalogue entry, has the unit file rewritten and gives the text the
    // list line at lineIndex shows afterwards. When the file could not be written the
    // entry goes back to what it was and the line keeps its old text. Once written, the
    // entry and its line are what the catalogue's scan reads from the file now, so they
    // never show a change the file did not take: a coupler word the file has no Type
    // line for says "The Coupling could not be changed!", a power or mass it holds no
    // statement for says so too. The written file is read in whatever form it keeps; when
    // it is not MSTS Unicode text, so that the catalogue's next scan leaves it out, the
    // user is told so. Boxes that are refused change nothing, after the refusal's message.
    QString ok();

    // The rewrite itself (writeToEngFile / writeToWagFile), with its messages; false
    // when the unit file stayed as it was.
    bool writeToUnitFile();

    UnitKind kind() const { return m_kind; }
    const QString& unitFilePath() const { return m_unitFilePath; }

    // Values the window keeps while it is open.
    int unitIndex = -1;
    int lineIndex = -1;
    QString powerUnit;     // engines: "kW", "Hp" or empty
    QString frontCode;
    QString rearCode;
    // The user's edit of the name box: nameBox, and which of its characters are still
    // the unit file's own.
    void editName(const QString& text);

    // The boxes' texts; the window keeps them equal to its boxes (the name through
    // editName; a name set here directly counts as one edit).
    QString nameBox;
    QString valueBox;
    QString frontBox;
    QString rearBox;
    QString oldLine;       // the selected line as it was at load

    // The text of the not-found message.
    QString notFoundText() const;

private:
    UnitRecord& entry();
    // After a written rewrite: the entry as the file now reads in any form; false when
    // the catalogue's scan does not take its text.
    bool takeWrittenFile();
    // The entry as the rewrite left the file when the scan does not take it: a change
    // the file did not take leaves its member as it was before OK.
    void keepWhatTheFileTook(const UnitRecord& before);
    // "The Coupling could not be changed!" when a coupler box the user changed reached
    // no Type line and the file does not read as that word either.
    void tellCouplersNotTaken();

    UnitKind m_kind;
    UnitTable& m_table;
    QLocale m_locale;
    QString m_unitFilePath;
    UnitFileRewrite m_lastRewrite;
    UnitEdits m_loaded; // every box as load filled it (a coupler word that is no reading of the file: empty)
    UnitEdits m_shown;  // every box as the window showed it at load
    QString m_nameSeen;         // the name box as editName last saw it
    QList<bool> m_nameFromFile; // which of its characters the unit file held
    // The boxes, each marked asked where it differs from what load filled it with.
    UnitEdits edits() const;
};
