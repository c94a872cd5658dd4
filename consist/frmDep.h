#pragma once

#include "consist/ConsistsUsingUnit.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The window's texts, so that the light program can give its own.
struct frmDepTexts {
    QString deleteButton = QStringLiteral("&Delete");
    QString cancelButton = QStringLiteral("&Cancel");
    QString label = QStringLiteral("Double-click on a consist to edit it.");
    QString engineCaption = QStringLiteral("Engine dependencies...");
    QString wagonCaption = QStringLiteral("Wagon dependencies...");
    QString noConsists = QStringLiteral("There are no consists using this unit!");
    QString listToolTip = QStringLiteral("Double-click to edit highlighted consist");
    QString deleteQuestion =
        QStringLiteral("Do you really want to send these consists to the Recycle Bin?");
    // The captions, the label and the message from the program's text source (the
    // light program's table); the tool tip and the question stay in English, the table
    // has no text for them.
    static frmDepTexts fromTextSource();
};
// What sets the two programs' windows apart.
struct frmDepOptions {
    ConsistsUsingUnit::Edition edition = ConsistsUsingUnit::Edition::Full;
    bool deleteIsDefault = false; // Enter presses Delete instead of Cancel
    frmDepTexts texts;
    // The light program's window: each consist once, Enter on Delete, its texts from the
    // text source.
    static frmDepOptions light();
    static frmDepOptions light(frmDepTexts texts);
};

// "Engine dependencies..." / "Wagon dependencies...": the consists of the consists
// folder that load one unit, each with a check box, checked where a line names the
// unit's folder and unchecked where only the file name leads to the unit. Delete sends
// the checked ones to the trash (after one question listing them), a double click
// opens one in the editor. The search runs when the window is made; with nothing found
// open() says so and never shows it.
class frmDep : public QDialog {
    Q_OBJECT

public:
    using Texts = frmDepTexts;
    using Options = frmDepOptions;
    // Loads a consist into the editor: consistFilePath := path, then loadConsistFile.
    using ConsistLoader = std::function<void(const QString& path)>;

    // Runs the search for unit (its kind picks the caption).
    frmDep(const ConsistsUsingUnit::UnitToFind& unit, const QString& consistsPath, QWidget* owner,
           Options options = {});

    // What the unit lists' gestures run: the search, then either the message that no
    // consist uses the unit or the window, modal, with the focus on its list. After a
    // double click the chosen consist is loaded once the window has gone.
    static void open(const ConsistsUsingUnit::UnitToFind& unit, const QString& consistsPath,
                     const ConsistLoader& loadConsist, QWidget* owner, Options options = {});

    bool foundNone() const;
    QStringList entries() const;        // every line, in list order
    QStringList checkedEntries() const; // the checked lines, in list order
    // The consist a double click chose; empty when none.
    QString chosenConsist() const { return m_chosen; }

    void Command1_Click(); // Delete
    void Command2_Click(); // Cancel
    void conList_DblClick(QListWidgetItem* item);

    QLabel* Label1 = nullptr;
    QListWidget* conList = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

private:
    QString m_consistsPath;
    Options m_options;
    QString m_chosen;
};
