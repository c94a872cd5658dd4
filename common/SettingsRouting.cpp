/*
 * Chooses, through one program-wide flag, where shared windows remember a member. With the flag
 * off, the value goes into the caller's record, which is then written whole to the settings file.
 * With it on, the value goes to the installed settings store under the key at the member's enum
 * position.
 */
#include "common/SettingsRouting.h"

#include "common/SettingsStore.h"

namespace {
bool g_routed = false;

// The store's keys follow the record's members in order.
SettingKey keyOf(Setting member)
{
    return static_cast<SettingKey>(static_cast<int>(member));
}
} // namespace

void routeSettingsToStore(bool on)
{
    g_routed = on;
}

bool settingsRoutedToStore()
{
    return g_routed;
}

bool rememberSetting(SettingsRecord& record, Setting member, const QString& value)
{
    if (g_routed)
        return settingsStore().setValue(keyOf(member), value);
    record.setText(member, value);
    return writeSettings(record);
}

std::optional<QString> storedSetting(Setting member)
{
    if (!g_routed)
        return std::nullopt;
    return settingsStore().value(keyOf(member));
}
