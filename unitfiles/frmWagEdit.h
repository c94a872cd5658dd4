#pragma once

#include "unitfiles/ParameterEditWindow.h"

// "Modify Wagon parameters": name, mass and couplers of the wagon selected in wagList,
// written into its wagon file.
class frmWagEdit : public ParameterEditWindow {
    Q_OBJECT
public:
    frmWagEdit(UnitTable& wagonTable, QListWidget* wagList, QWidget* parent = nullptr, TableIndexOf tableIndexOf = {});

    // The rewrite of the wagon file with the boxes as they stand.
    bool writeToWagFile() { return editor().writeToUnitFile(); }

    // Opens the window modally for wagList's selected line.
    static void open(UnitTable& wagonTable, QListWidget* wagList, QWidget* parent, TableIndexOf tableIndexOf = {});
};
