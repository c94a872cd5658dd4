/*
 * Turns text into numbers, numbers into whole or two-decimal values, and twips into pixels and
 * back. leadingNumber copies only the characters it accepts (ASCII digits, one sign, one point, an
 * exponent) into a string before converting it, so the locale never decides the decimal point.
 * toInt16 goes through roundHalfEven, and numberText shows values at single precision.
 */
#include "common/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    // Holds only the accepted characters; " -1.5e3x" yields "-1.5e3", read as -1500.
    QString number;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        number += text[i++];
    qsizetype digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        number += text[i++];
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        number += u'.';
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            number += text[i++];
            ++digits;
        }
    }
    // A sign or point without any digit is no number: "-.x" gives 0.
    if (digits == 0)
        return 0.0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            exponent += text[j++];
        qsizetype expDigits = 0;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) {
            exponent += text[j++];
            ++expDigits;
        }
        // An "e" with no digits after it is left out, so "2e" reads as 2.
        if (expDigits > 0)
            number += exponent;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0.0;
    return value;
}

qint64 roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Clamped inside the qint64 range so the cast cannot overflow; 2.5 gives 2, 3.5 gives 4.
    const double clamped = std::clamp(value, -9.0e18, 9.0e18);
    return static_cast<qint64>(std::nearbyint(clamped)); // default FE_TONEAREST is half-even
}

std::optional<qint16> toInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const qint64 whole = roundHalfEven(value);
    if (whole < std::numeric_limits<qint16>::min() || whole > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(whole);
}

float round2(float x)
{
    const double d = x;
    if (!std::isfinite(d))
        return 0.0f;
    const double sign = d > 0 ? 1.0 : (d < 0 ? -1.0 : 0.0);
    // The 0.05 absorbs float error: 0.29f times 100 is 28.99999…, plus 0.05 floors to 29, giving
    // 0.29.
    return static_cast<float>(sign * std::floor(std::fabs(d) * 100.0 + 0.05) / 100.0);
}

QString numberText(double value, const QLocale& locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Shown as the single-precision value the program holds, never as "-0".
    const double shown = double(float(value));
    return l.toString(shown == 0.0 ? 0.0 : shown, 'g', 7);
}

int twipsToPixels(int twips, qreal logicalDpi)
{
    // 1440 twips is one inch: 1440 twips at 96 DPI gives 96 pixels.
    return int(std::lround(twips * logicalDpi / 1440.0));
}

int pixelsToTwips(int pixels, qreal logicalDpi)
{
    return int(std::lround(pixels * 1440.0 / logicalDpi));
}
