#pragma once

#include "common/Settings.h"

#include <QString>
#include <optional>

// The windows both editions share remember their values the way their edition does:
// the full edition in its settings record (the memory copy, written whole to
// settings.bin, as always), the light edition one value at a time in the settings
// store it installs. The light program turns the route on at start.
void routeSettingsToStore(bool on);
bool settingsRoutedToStore();

// Remembers one member: in the store when routed there, else in the record and
// settings.bin. False when the value did not reach its place.
bool rememberSetting(SettingsRecord& record, Setting member, const QString& value);
// The store's text of a member when routed there (nullopt: not set); nullopt when not
// routed, so the caller reads its record as before.
std::optional<QString> storedSetting(Setting member);
