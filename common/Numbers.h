#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

// The number a text begins with, '.' as the decimal point whatever the locale:
// blanks skipped, optional sign, digits, optional fraction and exponent; 0 when the
// text does not start with a number.
double leadingNumber(QStringView text);

// Conversion to a whole number as the original runtime did it: halfway goes to the
// even neighbour.
qint64 roundHalfEven(double value);

// Fits a value into a 16-bit member: rounded half-even, nullopt when out of range.
std::optional<qint16> toInt16(double value);

// Cuts a value to two decimals: sign(x) * floor(|x| * 100 + 0.05) / 100, computed in
// double from the single-precision input and stored as single precision.
float round2(float x);

// Text of a single-precision number as the user's locale writes it (at most seven
// significant digits, no trailing zeros), the form the captions and tool tips use.
QString numberText(double value, const QLocale& locale = QLocale());

// Window geometry in the stored records is in twips (1440 per inch). Windows use the
// forms of common/WindowPlacement.h, which take the DPI from the widget's screen.
int twipsToPixels(int twips, qreal logicalDpi);
int pixelsToTwips(int pixels, qreal logicalDpi);
