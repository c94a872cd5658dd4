#pragma once

#include <QString>
#include <optional>

// A remembered value by name (window places, slider values, filters, the last
// consist, warnings switched off); the window asking does not know which file holds
// it. The full edition keeps them in the settings.bin record.
enum class SettingKey {
    // The members of the settings.bin record, same names and order as `Setting`.
    viewerPath, consistsPath, editorPath, mstsPath, screenshotsPath, soundPath, trainsetPath,
    reserved1, descFormLeft, descFormTop, reserved2, lastConsist,
    looseFormLeft, looseFormTop, mainFormHeight, mainFormLeft, mainFormTop,
    previewFormLeft, previewFormTop, randomFormLeft, randomFormTop,
    showPicture, engineFilter, wagonFilter, aliasWarningOff,
    descPictureWidth, descPictureHeight, depFormHeight, depFormLeft, depFormTop, depFormWidth,
    // Keys other stores add go below; settings.bin has no place for them.
    language,  // the light edition's language block offset
    debugMode, // the light edition's stored debug mode
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // nullopt: not set (by the store's own rule) or not readable.
    virtual std::optional<QString> value(SettingKey key) const = 0;
    // Writes one value; false on failure.
    virtual bool setValue(SettingKey key, const QString& value) = 0;

    std::optional<int> integer(SettingKey key) const; // nullopt when not set or not a number
    bool setInteger(SettingKey key, int value);
};

// The settings.bin record as a store. Text members read trimmed, with NULs after a
// set value cut off, and are not set when empty or starting with NUL; number members
// always read as their 16-bit value. Every write keeps the record's other bytes.
class SettingsFileStore : public SettingsStore {
public:
    explicit SettingsFileStore(const QString& path = {}); // empty: settingsFilePath() at each use
    std::optional<QString> value(SettingKey key) const override;
    bool setValue(SettingKey key, const QString& value) override;

private:
    QString file() const;
    QString m_path;
};

SettingsStore& settingsStore();        // program-wide instance
void setSettingsStore(SettingsStore*); // not owned; nullptr restores the settings.bin store
