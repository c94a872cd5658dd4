#pragma once

#include "common/SettingsStore.h"

#include <QString>
#include <optional>

// The light edition's settings: one text value per setting in the user's settings
// store of the system (the registry on Windows, the user's configuration folder
// elsewhere), under "Vantorel Light" in the two sections "Paths" and "Settings".
// Nothing is cached: every read asks the store, every write writes one value, so a
// window never overwrites what another window stored meanwhile.
class RegistrySettings {
public:
    static inline const QString kPaths = QStringLiteral("Paths");
    static inline const QString kSettings = QStringLiteral("Settings");

    // The file behind the store; empty where the store is the registry, and where the
    // user's settings folder belongs to another user (started with that user's $HOME,
    // as "sudo -E" does) and the running user's own home has none either. The file and
    // its folder are made for the user alone (0600 and 0700). A settings folder or file
    // that is the user's own link to a folder or file of the user's own is used where it
    // leads, and this is where: the path holds no link and every folder on it was
    // checked. The path is for messages: the folders are opened at that check, and every
    // read, write and turn goes through them, never by the path again. A link of another
    // user's, or one leading into another user's folder, is never followed: nothing is
    // stored then, and the user is told once why. So is a home in a folder another user
    // may rename it in (see OwnHome::checked).
    static QString storeFile();
    // The folder of that file (a checked path); empty where storeFile() is.
    static QString storeFolder();
    // Before the store's file is opened it is checked: a FIFO, a folder or a huge file
    // in its place is never opened, so no value reads and none is stored. The user is
    // told once per file, naming it, when choices cannot be read or stored (from the
    // first read on), and when a line of the file holds a choice that cannot be read.
    // Every other line of the file, a person's comments included, is kept as it is when
    // a value is written, and the file is replaced whole by a rename: a link put in its
    // place after the check is replaced, never written through. Writers of several
    // copies of the program take turns at a lock only the user can open; a write that
    // waits a few seconds in vain for its turn has failed. Messages are shown only
    // after the turn is given back.
    // The stored text; nullopt when the value is absent (an empty value is present).
    static std::optional<QString> stored(const QString& section, const QString& name);
    // The stored text, or `fallback` when the value is absent.
    static QString read(const QString& section, const QString& name, const QString& fallback = {});
    // Creates what is needed and replaces the old text; false when it did not reach the
    // store, and then the text still reads back until the program ends.
    static bool write(const QString& section, const QString& name, const QString& text);
};

// Where a setting lives; nullopt for the full edition's settings the light edition
// has no window for.
struct RegistryValueName {
    QString section;
    QString name;
};
std::optional<RegistryValueName> registryValueName(SettingKey key);

// The settings store of the light edition. A value counts as not set (nullopt) when it
// is absent or empty. Window places are written as single-precision numbers in the
// user's number format and read back the same way, given to the caller as whole
// numbers; the slider values and the language as plain whole numbers.
class RegistrySettingsStore : public SettingsStore {
public:
    std::optional<QString> value(SettingKey key) const override;
    bool setValue(SettingKey key, const QString& value) override;

    // Places in the store's own form.
    std::optional<float> place(SettingKey key) const; // nullopt: not set or not a number
    bool setPlace(SettingKey key, float twips);
    static bool isPlace(SettingKey key);
};
