#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <string>

class QWidget;

// What a user sees of a window's controls: each one whole inside the window and not
// hidden under another, and no list row shortened with an ellipsis.
namespace ControlsOnScreen {

struct Problem {
    QString control; // object names from the window down, "Frame1/Option1_0"
    QString what;    // what is wrong, for the failure message
};

// Controls that lie outside their window or are cut by a parent, and controls that
// another control of the window covers. stackedOnPurpose names pairs
// "below|above" (paths as in Problem::control) that a window places one over the
// other by design.
QList<Problem> hiddenControls(const QWidget* window, const QStringList& stackedOnPurpose = {});

// Rows of the window's lists and trees whose text is drawn shortened with an
// ellipsis. A list that leaves part of its lines out of sight clips them instead.
QList<Problem> elidedRows(const QWidget* window);

std::string describe(const QList<Problem>& problems);

} // namespace ControlsOnScreen
