#pragma once

#include "catalogue/Statistics.h"

#include <QDialog>

struct AppState;
class QLabel;
class QPushButton;
class QRadioButton;

// "Allocated space": the catalogue's counts and disk space, and the three exports.
// Modal; the figures are computed when the window is made.
class frmStats : public QDialog {
    Q_OBJECT

public:
    frmStats(AppState& state, QWidget* mainWindow);

    // Opens the window modal over the main window.
    static void open(AppState& state, QWidget* mainWindow);

    const CatalogueStatistics& figures() const { return m_figures; }
    // The shown text of a row's figure (row 1..9) and of its megabyte figure.
    QString figureText(int row) const;
    QString megabyteFigureText(int row) const;

    // The option buttons' clicks.
    void exportAs(ExportLayout layout);

private:
    AppState& m_state;
    CatalogueStatistics m_figures;
    QList<QLabel*> m_figureLabels;
    QList<QLabel*> m_megabyteLabels; // nullptr for count rows
    QRadioButton* Normal = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QPushButton* cmdExit = nullptr;
};
