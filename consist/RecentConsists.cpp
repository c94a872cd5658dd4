/*
 * m_replace holds the number (1 to 4) of the next item add() overwrites once all four are filled,
 * wrapping to 1 after item 4.
 */
#include "consist/RecentConsists.h"

bool RecentConsists::add(const QString& name)
{
    if (m_items.contains(name))
        return false;
    if (m_replace >= 4) {
        m_items[3] = name;
        m_replace = 0;
    } else if (m_full) {
        m_items[qBound(0, m_replace - 1, 3)] = name;
    } else {
        const qsizetype empty = m_items.indexOf(QString());
        if (empty >= 0)
            m_items[empty] = name;
        if (!m_items[3].isEmpty()) {
            m_full = true;
            m_replace = 0;
        }
    }
    ++m_replace;
    return true;
}
