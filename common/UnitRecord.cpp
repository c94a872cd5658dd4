#include "common/UnitRecord.h"

#include <atomic>

const UnitRecord& UnitTable::at(int index) const
{
    static const UnitRecord empty;
    if (index < 0 || index >= count())
        return empty;
    return m_units[index];
}

bool UnitTable::add(const UnitRecord& unit)
{
    if (isFull())
        return false;
    touch();
    m_units.append(unit);
    return true;
}

int UnitTable::findByFileName(const QString& name) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_units[i].fileName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void UnitTable::touch()
{
    static std::atomic<quint64> stamps{0};
    m_generation = ++stamps;
}
