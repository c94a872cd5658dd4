#include "light/RegistrySettings.h"

#include "common/ProgramFolder.h"
#include "common/Questions.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QSettings>
#include <cmath>

namespace {

const QString kApplication = QStringLiteral("Vantorel Light");

// A settings file is a few kilobytes; anything far larger is not ours to parse.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// Files whose trouble the user was told about in this run: once per file is enough.
QSet<QString>& toldFiles()
{
    static QSet<QString> told;
    return told;
}

// Values that could not reach the store in this run, by file and value name: the run
// goes on with them (a folder chosen must not be asked for again at every pass of the
// start-up loop) and they are gone when it ends, as the user was told.
QHash<QString, QString>& unsavedValues()
{
    static QHash<QString, QString> values;
    return values;
}

QString unsavedKey(const QString& key)
{
    return RegistrySettings::storeFile() + u'\n' + key;
}

void tellOnce(const QString& file, const QString& text)
{
    if (toldFiles().contains(file))
        return;
    toldFiles().insert(file);
    showMessage(text, MessageIcon::Exclamation);
}

QString unreadableText(const QString& file)
{
    return QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\n"
                          "is not an ordinary file of a settings file's size. Remove or rename it so "
                          "that %2 can store your choices again.")
        .arg(QDir::toNativeSeparators(file), programTitle());
}

QString damagedText(const QString& file)
{
    return QStringLiteral("The settings file\n%1\nis damaged: the choices that could not be read "
                          "from it start from their defaults.")
        .arg(QDir::toNativeSeparators(file));
}

QString notStoredText(const QString& file)
{
    return QStringLiteral("Your choices cannot be stored: the settings file\n%1\ncannot be written "
                          "(it or its folder may be read-only). Choices made now are lost when the "
                          "program ends.")
        .arg(QDir::toNativeSeparators(file));
}

// Whether `path` may be opened: absent, or a regular file of a settings file's size.
// A FIFO would block the open for good, a directory or a device reads as nothing.
bool usableAsFile(const QString& path, bool sizeMatters)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return info.isFile() && (!sizeMatters || info.size() <= kMaxSettingsFileBytes);
}

// Opens the store, or gives nullptr (after telling the user once) when its file must
// not be opened. `writing` also checks the lock file that storing creates beside it.
std::unique_ptr<QSettings> openStore(bool writing)
{
    const QString file = RegistrySettings::storeFile();
    if (file.isEmpty()) // the registry: no file of ours to check
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           kApplication, kApplication);
    if (!usableAsFile(file, true)) {
        tellOnce(file, unreadableText(file));
        return nullptr;
    }
    if (writing && !usableAsFile(file + QStringLiteral(".lock"), false)) {
        tellOnce(file, notStoredText(file));
        return nullptr;
    }
    auto store = std::make_unique<QSettings>(file, QSettings::NativeFormat);
    if (store->status() == QSettings::FormatError)
        tellOnce(file, damagedText(file));
    return store;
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

QString RegistrySettings::storeFile()
{
#ifdef Q_OS_WIN
    return {};
#else
    // Qt decides where a user's settings live (and tests move that place with
    // QSettings::setPath). Asking a store under a name no file has tells the folder
    // without opening ours, and without reading the folder-wide fallback files a
    // store under our own name would read as well.
    static const QString probeName = QStringLiteral(".vantorel-settings-place");
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, probeName, probeName);
    QString userFolder = QFileInfo(probe.fileName()).absolutePath();
    userFolder.chop(probeName.size());
    return userFolder + kApplication + u'/' + kApplication + QStringLiteral(".conf");
#endif
}

std::optional<QString> RegistrySettings::stored(const QString& section, const QString& name)
{
    const QString key = valueKey(section, name);
    const auto unsaved = unsavedValues().constFind(unsavedKey(key));
    if (unsaved != unsavedValues().constEnd())
        return *unsaved;
    const auto store = openStore(false);
    if (!store)
        return std::nullopt;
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
    const QString key = valueKey(section, name);
    const auto store = openStore(true);
    if (store) {
        store->setValue(key, text);
        store->sync();
        if (store->status() == QSettings::NoError) {
            unsavedValues().remove(unsavedKey(key));
            return true;
        }
        const QString file = storeFile().isEmpty() ? store->fileName() : storeFile();
        tellOnce(file, notStoredText(file));
    }
    unsavedValues().insert(unsavedKey(key), text);
    return false;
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
