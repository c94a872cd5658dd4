#pragma once

#include <QString>
#include <QStringList>

// The picture keys of strip slots: six unit prefixes, each plain (X), selected (XSEL),
// flipped (XINV) and flipped and selected (XINVSEL); the free slot "EMP" / "EMPSEL";
// "NOTFOUND" and "DEL". Keys are compared exactly, letter case included.
namespace StripKeys {

inline const QString kEmp = QStringLiteral("EMP");
inline const QString kEmpSel = QStringLiteral("EMPSEL");
inline const QString kNotFound = QStringLiteral("NOTFOUND");
inline const QString kDel = QStringLiteral("DEL");
inline const QString kSel = QStringLiteral("SEL");
inline const QString kInv = QStringLiteral("INV");

const QStringList& unitPrefixes(); // ENG CAR WAG TEN DSL ELE

bool isUnselectedUnitKey(const QString& key); // X or XINV
bool isSelectedUnitKey(const QString& key);   // XSEL or XINVSEL ("EMPSEL" is no unit key)
bool isFlippedUnitKey(const QString& key);    // XINV or XINVSEL
bool isKnownKey(const QString& key);          // one of the 28 keys

// XSEL -> X, XINVSEL -> XINV, "EMPSEL" -> "EMP"; any other key as it is.
QString unselected(const QString& key);

// The prefix of a unit type word ("Steam" -> "ENG", "Diesel" -> "DSL", "Electric" ->
// "ELE", "Carriage" -> "CAR", "Freight" -> "WAG", "Tender" -> "TEN"), any letter case;
// empty for any other type.
QString prefixOfType(const QString& unitType);
bool isEngineType(const QString& unitType); // steam, diesel or electric, any case
bool isWagonType(const QString& unitType);  // carriage, freight or tender, any case

} // namespace StripKeys
