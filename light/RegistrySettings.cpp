#include "light/RegistrySettings.h"

#include <QLocale>
#include <QSettings>
#include <cmath>

namespace {

const QString kApplication = QStringLiteral("Vantorel Light");

std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       kApplication, kApplication);
}

QString valueKey(const QString& section, const QString& name)
{
    return section + u'/' + name;
}

QLocale userNumbers()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

std::optional<QString> RegistrySettings::stored(const QString& section, const QString& name)
{
    const auto store = openStore();
    const QString key = valueKey(section, name);
    if (!store->contains(key))
        return std::nullopt;
    return store->value(key).toString();
}

QString RegistrySettings::read(const QString& section, const QString& name, const QString& fallback)
{
    return stored(section, name).value_or(fallback);
}

bool RegistrySettings::write(const QString& section, const QString& name, const QString& text)
{
    const auto store = openStore();
    store->setValue(valueKey(section, name), text);
    store->sync();
    return store->status() == QSettings::NoError;
}

std::optional<RegistryValueName> registryValueName(SettingKey key)
{
    const QString& paths = RegistrySettings::kPaths;
    const QString& settings = RegistrySettings::kSettings;
    switch (key) {
    case SettingKey::mstsPath: return RegistryValueName{paths, QStringLiteral("Program Path")};
    case SettingKey::consistsPath: return RegistryValueName{paths, QStringLiteral("Consists Path")};
    case SettingKey::trainsetPath: return RegistryValueName{paths, QStringLiteral("Trainset Path")};
    case SettingKey::soundPath: return RegistryValueName{paths, QStringLiteral("Sound Path")};
    case SettingKey::editorPath: return RegistryValueName{paths, QStringLiteral("Editor Path")};
    case SettingKey::viewerPath: return RegistryValueName{paths, QStringLiteral("3Dpath")};
    case SettingKey::screenshotsPath: return RegistryValueName{paths, QStringLiteral("scrShotsPath")};
    case SettingKey::mainFormLeft: return RegistryValueName{settings, QStringLiteral("MainLeft")};
    case SettingKey::mainFormTop: return RegistryValueName{settings, QStringLiteral("MainTop")};
    case SettingKey::mainFormHeight: return RegistryValueName{settings, QStringLiteral("MainHeight")};
    case SettingKey::descFormLeft: return RegistryValueName{settings, QStringLiteral("DescLeft")};
    case SettingKey::descFormTop: return RegistryValueName{settings, QStringLiteral("DescTop")};
    case SettingKey::descPictureHeight: return RegistryValueName{settings, QStringLiteral("SliderV")};
    case SettingKey::descPictureWidth: return RegistryValueName{settings, QStringLiteral("SliderH")};
    case SettingKey::previewFormLeft: return RegistryValueName{settings, QStringLiteral("PreviewLeft")};
    case SettingKey::previewFormTop: return RegistryValueName{settings, QStringLiteral("PreviewTop")};
    case SettingKey::randomFormLeft: return RegistryValueName{settings, QStringLiteral("RandLeft")};
    case SettingKey::randomFormTop: return RegistryValueName{settings, QStringLiteral("RandTop")};
    case SettingKey::lastConsist: return RegistryValueName{settings, QStringLiteral("Last loaded")};
    case SettingKey::engineFilter: return RegistryValueName{settings, QStringLiteral("Show Locomotives")};
    case SettingKey::wagonFilter: return RegistryValueName{settings, QStringLiteral("Show Wagons")};
    case SettingKey::showPicture: return RegistryValueName{settings, QStringLiteral("Show Description")};
    case SettingKey::debugMode: return RegistryValueName{settings, QStringLiteral("Dbg mode")};
    case SettingKey::language: return RegistryValueName{settings, QStringLiteral("Language")};
    default: return std::nullopt;
    }
}

bool RegistrySettingsStore::isPlace(SettingKey key)
{
    switch (key) {
    case SettingKey::mainFormLeft: case SettingKey::mainFormTop: case SettingKey::mainFormHeight:
    case SettingKey::descFormLeft: case SettingKey::descFormTop:
    case SettingKey::previewFormLeft: case SettingKey::previewFormTop:
    case SettingKey::randomFormLeft: case SettingKey::randomFormTop:
        return true;
    default:
        return false;
    }
}

std::optional<QString> RegistrySettingsStore::value(SettingKey key) const
{
    const std::optional<RegistryValueName> where = registryValueName(key);
    if (!where)
        return std::nullopt;
    std::optional<QString> text = RegistrySettings::stored(where->section, where->name);
    if (!text || text->isEmpty())
        return std::nullopt;
    if (isPlace(key)) {
        // Callers take places as whole numbers of twips.
        const std::optional<float> twips = place(key);
        if (twips && std::fabs(*twips) < 1e9f)
            return QString::number(std::lround(*twips));
    }
    return text;
}

bool RegistrySettingsStore::setValue(SettingKey key, const QString& value)
{
    const std::optional<RegistryValueName> where = registryValueName(key);
    if (!where)
        return false;
    if (isPlace(key)) {
        bool isNumber = false;
        const float twips = value.toFloat(&isNumber);
        if (isNumber)
            return setPlace(key, twips);
    }
    return RegistrySettings::write(where->section, where->name, value);
}

std::optional<float> RegistrySettingsStore::place(SettingKey key) const
{
    const std::optional<RegistryValueName> where = registryValueName(key);
    if (!where)
        return std::nullopt;
    const std::optional<QString> text = RegistrySettings::stored(where->section, where->name);
    if (!text)
        return std::nullopt;
    bool isNumber = false;
    const float twips = userNumbers().toFloat(*text, &isNumber);
    if (!isNumber || !std::isfinite(twips))
        return std::nullopt;
    return twips;
}

bool RegistrySettingsStore::setPlace(SettingKey key, float twips)
{
    const std::optional<RegistryValueName> where = registryValueName(key);
    if (!where || !std::isfinite(twips))
        return false;
    return RegistrySettings::write(where->section, where->name,
                                   userNumbers().toString(twips, 'g', 7));
}
