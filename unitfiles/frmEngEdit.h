#pragma once

#include "unitfiles/ParameterEditWindow.h"

// "Modify Locomotive parameters": name, power and couplers of the engine selected in
// locList, written into its engine file.
class frmEngEdit : public ParameterEditWindow {
    Q_OBJECT
public:
    frmEngEdit(UnitTable& engineTable, QListWidget* locList, QWidget* parent = nullptr, TableIndexOf tableIndexOf = {});

    // The rewrite of the engine file with the boxes as they stand.
    bool writeToEngFile() { return editor().writeToUnitFile(); }

    // Opens the window modally for locList's selected line.
    static void open(UnitTable& engineTable, QListWidget* locList, QWidget* parent, TableIndexOf tableIndexOf = {});
};
