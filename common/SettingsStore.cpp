/*
 * Provides the program-wide SettingsStore, which is a SettingsFileStore on the settings file until
 * another is installed. The file store maps each key to the record member at the same position.
 * Every value and setValue call reads the whole record from disk, and setValue writes it back
 * whole. Keys past the record's members have no place there: they read as not set and fail to
 * write.
 */
#include "common/SettingsStore.h"

#include "common/Settings.h"

namespace {
SettingsStore* g_store = nullptr;

// The record's members in the order of SettingKey.
std::optional<Setting> recordMember(SettingKey key)
{
    const int index = static_cast<int>(key);
    if (index < 0 || index >= kSettingCount)
        return std::nullopt;
    return static_cast<Setting>(index);
}
} // namespace

// Makes sure the record keys end on the same member at the same position, so recordMember's index
// check matches.
static_assert(static_cast<int>(SettingKey::depFormWidth) == static_cast<int>(Setting::depFormWidth)
              && static_cast<int>(Setting::depFormWidth) == kSettingCount - 1);

std::optional<int> SettingsStore::integer(SettingKey key) const
{
    const std::optional<QString> text = value(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Text is trimmed before parsing: "12 " gives 12, while "12.5" or "" give nullopt.
    const int number = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

bool SettingsStore::setInteger(SettingKey key, int value)
{
    return setValue(key, QString::number(value));
}

SettingsFileStore::SettingsFileStore(const QString& path)
    : m_path(path)
{
}

QString SettingsFileStore::file() const
{
    return m_path.isEmpty() ? settingsFilePath() : m_path;
}

std::optional<QString> SettingsFileStore::value(SettingKey key) const
{
    const std::optional<Setting> member = recordMember(key);
    if (!member)
        return std::nullopt;
    SettingsRecord record;
    if (!readSettings(record, file()))
        return std::nullopt;
    // A number member always yields a value, e.g. "0" when its bytes are zero, never nullopt.
    if (!settingInfo(*member).isText)
        return QString::number(record.integer(*member));
    QString text = record.trimmed(*member);
    if (isNotSet(text))
        return std::nullopt;
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) {
        text.truncate(nul);
        while (text.endsWith(u' '))
            text.chop(1);
    }
    return text;
}

bool SettingsFileStore::setValue(SettingKey key, const QString& value)
{
    const std::optional<Setting> member = recordMember(key);
    if (!member)
        return false;
    SettingsRecord record;
    if (!readSettings(record, file()))
        return false;
    if (settingInfo(*member).isText) {
        record.setText(*member, value);
    } else {
        bool ok = false;
        // "300.4" is parsed as a double and rounded by setInteger. "abc", or 40000 (outside 16
        // bits), returns false before anything is written.
        const double number = value.trimmed().toDouble(&ok);
        if (!ok || !record.setInteger(*member, number))
            return false;
    }
    return writeSettings(record, file());
}

SettingsStore& settingsStore()
{
    // Built on first use and kept for the program's life; setSettingsStore(nullptr) falls back to
    // it.
    static SettingsFileStore fallback;
    return g_store ? *g_store : fallback;
}

void setSettingsStore(SettingsStore* store)
{
    g_store = store;
}
