#pragma once

#include "unitfiles/UnitParameterEditor.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The body shared by frmEngEdit and frmWagEdit: a modal window over the unit of the
// selected line of its list. The rules live in UnitParameterEditor.
class ParameterEditWindow : public QDialog {
    Q_OBJECT
public:
    // The table index of the unit a list line stands for (-1 when it is not in the
    // table), as the main window looks it up.
    using TableIndexOf = std::function<int(const QListWidgetItem*)>;

    // list: locList / wagList, which must have a selected line; table: engineTable /
    // wagonTable. Without tableIndexOf the unit the line's item carries is looked up in table.
    ParameterEditWindow(UnitKind kind, UnitTable& table, QListWidget* list, QWidget* parent = nullptr,
                        TableIndexOf tableIndexOf = {});

    // Reads the selected line; false (after the not-found message) when its unit is not
    // in the table: the window then has nothing to edit and closes at once.
    bool loadUnit();

    // OK: the entry, the list line in place and the unit file; then the window closes.
    void Command1_Click();
    // Cancel: closes, nothing changes.
    void Command2_Click();

    UnitParameterEditor& editor() { return m_editor; }

    QLabel* Label1 = nullptr; // "Name"
    QLineEdit* Text1 = nullptr;
    QLabel* Label3 = nullptr; // "Power" / "Weight"
    QLineEdit* Text2 = nullptr;
    QLabel* Label4 = nullptr; // powerUnit / "t"
    QLabel* Label5 = nullptr; // the warning
    QLabel* Label2 = nullptr; // "Coupling"
    QComboBox* Combo1 = nullptr; // front
    QLabel* Label6 = nullptr;
    QComboBox* Combo2 = nullptr; // rear
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr; // the note
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    // Loads the selected line's unit and runs the window modally, centred on parent;
    // nothing is shown when the unit is not in the table.
    void runModal(QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();

    UnitParameterEditor m_editor;
    QListWidget* m_list;
    TableIndexOf m_tableIndexOf;
};

