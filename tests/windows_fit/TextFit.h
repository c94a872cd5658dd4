#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <string>

class QWidget;

// Checks that every text a window shows fits the control that shows it: labels,
// push buttons, check boxes, radio buttons and group-box titles, measured with the
// control's own font and style. Windows are checked as they are; a test that wants
// other texts (a translation, the longest figure a counter can show) puts them into
// the controls first, through setTexts.
namespace TextFit {

struct Clipped {
    QString control;  // object names from the window down, "Frame1/Label7"
    QString text;
    QRect needed;     // where the text is drawn, in the control's coordinates
    QRect available;  // the part of the control that shows it
};

// Every visible control of window whose text does not fit.
QList<Clipped> clippedTexts(const QWidget* window);

// Every visible control of window that shows its text in a font smaller than points
// (needed and available are left empty).
QList<Clipped> smallTexts(const QWidget* window, qreal points);

// A control's object names from the window down, "Frame1/Label7" (class names where a
// control has none).
QString controlPath(const QWidget* control, const QWidget* window);

// One line per clipped text, for a failure message.
std::string describe(const QList<Clipped>& clipped);

// Gives each control of window (the window included) a new text where textFor
// returns one; textFor gets the control and its present text and returns the
// text to show, or the present one to leave it.
using TextSource = std::function<QString(const QWidget* control, const QString& present)>;
void setTexts(QWidget* window, const TextSource& textFor);

} // namespace TextFit
