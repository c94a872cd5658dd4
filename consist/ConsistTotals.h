#pragma once

#include "common/UnitRecord.h"

#include <QLocale>
#include <QString>

// The consist's totals as its three captions hold them (length in metres, mass in
// tonnes, number of wagons) and the two derived from them (feet, imperial tons). The
// captions are written in the user's number format, or with a point for the light
// program, whose operations read and write them that way whatever the locale.
class ConsistTotals {
public:
    float length() const { return m_length; }
    float mass() const { return m_mass; }
    qint64 wagons() const { return m_wagons; }
    // The captions' change rule: a negative length or mass becomes 0.
    void set(float length, float mass, qint64 wagons);
    void reset() { set(0, 0, 0); }
    // One unit added (sign +1) or taken off (-1). rounded: every step cut to two
    // decimals, as removing and pasting do; wagonByExactType: only the exact type words
    // "Carriage", "Freight" and "Tender" count as wagons, else any letter case.
    void add(const UnitRecord& unit, int sign, bool rounded, bool wagonByExactType);

    float lengthInFeet() const;
    float massInImperialTons() const;

    void setLocale(const QLocale& locale) { m_locale = locale; }
    void setPointFormat(bool point) { m_point = point; }
    QString lengthText() const; // lblLenght
    QString weightText() const; // lblWeight
    QString feetText() const;   // lblFeet
    QString impTonText() const; // lblImpTon
    QString wagonsText() const; // lblWagons
    // Point sizes of the captions that shrink when their text is long.
    int weightFontPoints() const;
    int feetFontPoints() const;
    int impTonFontPoints() const;

private:
    QLocale format() const { return m_point ? QLocale::c() : m_locale; }

    float m_length = 0;
    float m_mass = 0;
    qint64 m_wagons = 0;
    QLocale m_locale;
    bool m_point = false;
};
