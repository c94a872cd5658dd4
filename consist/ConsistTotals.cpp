/*
 * Keeps the running length, mass and wagon count as units are added or taken off, with set
 * clamping length and mass at zero. Feet, imperial tons, the caption texts and their font sizes
 * are all derived from the stored values. Every number is formatted with format(), which gives the
 * C locale when the point format is set.
 */
#include "consist/ConsistTotals.h"

#include "common/Numbers.h"
#include "consist/StripKeys.h"

namespace {

bool isWagonTypeExact(const QString& unitType)
{
    // A case-sensitive match, used only when wagonByExactType is set; otherwise
    // StripKeys::isWagonType decides.
    return unitType == QStringLiteral("Carriage") || unitType == QStringLiteral("Freight")
        || unitType == QStringLiteral("Tender");
}

} // namespace

void ConsistTotals::set(float length, float mass, qint64 wagons)
{
    m_length = length < 0 ? 0 : length;
    m_mass = mass < 0 ? 0 : mass;
    m_wagons = wagons;
}

void ConsistTotals::add(const UnitRecord& unit, int sign, bool rounded, bool wagonByExactType)
{
    float length = m_length;
    float mass = m_mass;
    if (rounded) {
        // The total is rounded before and after the step: 10.126 + 2.5 becomes round2(10.13 + 2.5)
        // = 12.63.
        length = round2(round2(length) + sign * unit.length);
        mass = round2(round2(mass) + sign * unit.mass);
    } else {
        // The sum is done in double and converted to float once.
        length = float(double(length) + sign * double(unit.length));
        mass = float(double(mass) + sign * double(unit.mass));
    }
    const bool wagon = wagonByExactType ? isWagonTypeExact(unit.unitType) : StripKeys::isWagonType(unit.unitType);
    set(length, mass, m_wagons + (wagon ? sign : 0));
}

float ConsistTotals::lengthInFeet() const
{
    // Metres become feet through double division: 10 m gives 32.81.
    return round2(float(double(m_length) / 0.3048));
}

float ConsistTotals::massInImperialTons() const
{
    // 100 tonnes gives 98.42 imperial tons.
    return round2(float(double(m_mass) * 0.9842065));
}

QString ConsistTotals::lengthText() const { return numberText(m_length, format()); }
QString ConsistTotals::weightText() const { return numberText(m_mass, format()); }
QString ConsistTotals::feetText() const { return numberText(lengthInFeet(), format()); }
QString ConsistTotals::impTonText() const { return numberText(massInImperialTons(), format()); }
QString ConsistTotals::wagonsText() const { return QString::number(m_wagons); }
// All three captions drop to 8 points at eight characters or more; the weight test only writes
// that comparison the other way round.
int ConsistTotals::weightFontPoints() const { return weightText().size() < 8 ? 10 : 8; }
int ConsistTotals::feetFontPoints() const { return feetText().size() > 7 ? 8 : 10; }
int ConsistTotals::impTonFontPoints() const { return impTonText().size() > 7 ? 8 : 10; }
