#pragma once

#include <QString>
#include <QStringList>

// The four recent-consist items of the File menu (mnuEmpty(1..4)): the first four
// different consists fill them from the top; after that each new one overwrites the
// items 1, 2, 3, 4, 1, ... in turn, whatever their age or use.
class RecentConsists {
public:
    // Captions of items 1..4; empty while an item is unused.
    const QStringList& items() const { return m_items; }
    // Takes a consist's file name; false when it is among the items already.
    bool add(const QString& name);

private:
    QStringList m_items{QString(), QString(), QString(), QString()};
    int m_replace = 0;
    bool m_full = false;
};
