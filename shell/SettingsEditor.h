#pragma once

#include "common/Settings.h"

#include <QList>
#include <QStringList>

// The raw settings editor's rules: one box per member of the record, in record order.
namespace SettingsEditor {

// Box texts: text members without blanks at both ends and cut at their first NUL
// (a member never written shows an empty box), integers as decimal text.
QStringList boxTexts(const SettingsRecord& settings);

// Stores the boxes into the record: texts padded or cut to their width, integers from
// the number a box begins with, rounded half-even. The two reserved members are never
// stored; an integer outside the 16-bit range leaves its member as it was. Returns the
// members that were left as they were for that reason.
QList<Setting> storeBoxTexts(SettingsRecord& settings, const QStringList& texts);

} // namespace SettingsEditor
