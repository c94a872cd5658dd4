/*
 * Keeps the maximum-velocity window's boxes as texts and turns them into a MaxVelocity pair: Text1
 * and Text2 hold the top speed in mph and km/h, Text4 and Text5 the bottom speed, Text3 the
 * efficiency percentage, and calculate() writes Text6 and Text7. Key presses and edits record
 * which unit was typed last; calculate() converts from that box to its partner once and clears the
 * mark, and resultValue() joins the two results.
 */
#include "consist/MaxVelocity.h"

#include "common/Numbers.h"

#include <QLocale>
#include <cmath>

void MaxVelocity::open(const QString& maxVelocityBox)
{
    m_text[Text3] = QStringLiteral("75");
    const qsizetype blank = maxVelocityBox.indexOf(u' ');
    if (blank >= 0) {
        m_text[Text6] = maxVelocityBox.left(blank).trimmed();
        m_text[Text7] = maxVelocityBox.mid(blank).trimmed();
    }
}

void MaxVelocity::setText(Box box, const QString& text)
{
    if (box < Text1 || box > Text7)
        return;
    const bool changed = m_text[box] != text;
    m_text[box] = text;
    if (box == Text5 && changed)
        m_minSpeedSource = QStringLiteral("kmhmin");
}

bool MaxVelocity::keyAllowed(int keyCode)
{
    return keyCode == 8 || keyCode == 46 || (keyCode >= 47 && keyCode <= 57);
}

bool MaxVelocity::keyPressed(Box box, int keyCode)
{
    if (box == Text1)
        m_maxSpeedSource = QStringLiteral("mphmax");
    else if (box == Text2)
        m_maxSpeedSource = QStringLiteral("kmhmax");
    else if (box == Text4)
        m_minSpeedSource = QStringLiteral("mphmin");
    return keyAllowed(keyCode);
}

QString MaxVelocity::efficiencyMessage()
{
    return QStringLiteral("The efficiency factor must be greater than 0");
}

double MaxVelocity::number(Box box) const
{
    return leadingNumber(m_text[box]);
}

void MaxVelocity::convert(Box from, Box to, double factor, QString& source)
{
    const float value = float(number(from));
    m_text[to] = singleText(round4(float(double(value) * factor)));
    // Clearing the source stops a second Calculate from converting again until the box is typed in
    // anew.
    source.clear();
}

bool MaxVelocity::calculate()
{
    // The negated test also refuses a reading that is NaN.
    if (!(number(Text3) > 0))
        return false;

    // Each mark is one string, so at most one direction runs for the top speed and one for the
    // bottom speed.
    if (!m_text[Text1].isEmpty() && m_maxSpeedSource == QLatin1String("mphmax"))
        convert(Text1, Text2, 1.609344, m_maxSpeedSource);
    else if (!m_text[Text2].isEmpty() && m_maxSpeedSource == QLatin1String("kmhmax"))
        convert(Text2, Text1, 0.6213712, m_maxSpeedSource);

    if (!m_text[Text4].isEmpty() && m_minSpeedSource == QLatin1String("mphmin")) {
        convert(Text4, Text5, 1.609344, m_minSpeedSource);
    } else if (!m_text[Text5].isEmpty() && m_minSpeedSource == QLatin1String("kmhmin")) {
        convert(Text5, Text4, 0.6213712, m_minSpeedSource);
    }

    // The top speed as read (double precision); only the second result divides by
    // it as a single-precision number.
    const double topSpeed = number(Text2);
    const double efficiency = number(Text3);
    // Top speed in metres per second, divided by the efficiency as a fraction.
    const float a = float(topSpeed * 1000);
    const float b = float(double(a) / 60);
    const float c = float(double(b) / 60);
    const float d = float(double(c) / (efficiency / 100));
    m_text[Text6] = singleText(round4(d));
    const float bottom = float(number(Text5));
    // Bottom over top speed: 30 and 90 km/h give 0.3333.
    m_text[Text7] = singleText(round4(float(double(bottom) / double(float(topSpeed)))));
    return true;
}

bool MaxVelocity::resultValue(QString& value) const
{
    if (m_text[Text6].trimmed().isEmpty() || m_text[Text7].trimmed().isEmpty())
        return false;
    value = m_text[Text6] + u' ' + m_text[Text7];
    return true;
}

float MaxVelocity::round4(float x)
{
    if (std::isnan(x))
        return x;
    // Truncates: 33.33333 gives floor(333333.3 + 0.0005) = 333333, so 33.3333; the sign is put
    // back afterwards.
    const double magnitude = std::floor(std::fabs(double(x)) * 10000.0 + 0.0005);
    const double sign = x > 0 ? 1.0 : (x < 0 ? -1.0 : 0.0);
    return float(magnitude * sign / 10000.0);
}

QString MaxVelocity::singleText(float x)
{
    // A top speed of 0 gives no number; an empty box is better than "inf" in a
    // consist file.
    if (!std::isfinite(x))
        return {};
    return numberText(x, QLocale::c());
}
