/*
 * Classifies strip picture keys by exact string tests built on one list of six unit prefixes, and
 * maps unit type words to prefixes through ConsistFile::baseKeyOfType. The selected and flipped
 * tests strip a suffix and then reuse the unselected test, so every key form is checked against
 * the same prefixes.
 */
#include "consist/StripKeys.h"

#include "consist/ConsistFile.h"

namespace StripKeys {

const QStringList& unitPrefixes()
{
    static const QStringList prefixes{QStringLiteral("ENG"), QStringLiteral("CAR"), QStringLiteral("WAG"),
                                      QStringLiteral("TEN"), QStringLiteral("DSL"), QStringLiteral("ELE")};
    return prefixes;
}

bool isUnselectedUnitKey(const QString& key)
{
    for (const QString& prefix : unitPrefixes()) {
        if (key == prefix || key == prefix + kInv)
            return true;
    }
    return false;
}

bool isSelectedUnitKey(const QString& key)
{
    // chopped(3) drops the three letters of kSel, so ENGINVSEL is tested as ENGINV; EMPSEL fails
    // here because EMP is no unit prefix.
    return key.endsWith(kSel) && isUnselectedUnitKey(key.chopped(3));
}

bool isFlippedUnitKey(const QString& key)
{
    const QString plain = unselected(key);
    // Judged on the unselected form, so ENGINV and ENGINVSEL both pass, while an unknown prefix
    // ending in INV does not.
    return isUnselectedUnitKey(plain) && plain.endsWith(kInv);
}

bool isKnownKey(const QString& key)
{
    return isUnselectedUnitKey(key) || isSelectedUnitKey(key) || key == kEmp || key == kEmpSel
        || key == kNotFound || key == kDel;
}

QString unselected(const QString& key)
{
    // NOTFOUND, DEL and unknown keys come back unchanged.
    return isSelectedUnitKey(key) || key == kEmpSel ? key.chopped(3) : key;
}

QString prefixOfType(const QString& unitType)
{
    return ConsistFile::baseKeyOfType(unitType);
}

bool isEngineType(const QString& unitType)
{
    const QString prefix = prefixOfType(unitType);
    return prefix == QStringLiteral("ENG") || prefix == QStringLiteral("DSL") || prefix == QStringLiteral("ELE");
}

bool isWagonType(const QString& unitType)
{
    const QString prefix = prefixOfType(unitType);
    return prefix == QStringLiteral("CAR") || prefix == QStringLiteral("WAG") || prefix == QStringLiteral("TEN");
}

} // namespace StripKeys
