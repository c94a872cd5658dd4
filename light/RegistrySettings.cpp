#include "light/RegistrySettings.h"

#include "common/ProgramFolder.h"
#include "common/Questions.h"

#include "common/AtomicFile.h"
#include "common/MstsText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QSettings>
#include <cmath>
#include <memory>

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

QString notAFileText(const QString& file)
{
    return QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\n"
                          "is not an ordinary file: it is a folder, a named pipe, a device, or a link "
                          "that does not lead to an ordinary file. Remove or rename it so that %2 can "
                          "store your choices again.")
        .arg(QDir::toNativeSeparators(file), programTitle());
}

QString tooLargeText(const QString& file)
{
    return QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\n"
                          "is larger than 1 MiB, far more than a settings file ever needs, so it is "
                          "not read. Remove or rename it so that %2 can store your choices again.")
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

enum class FileState { Usable, NotAFile, TooLarge };

// Whether `path` may be opened: absent, or a regular file of a settings file's size.
// A FIFO would block the open for good, a directory or a device reads as nothing.
FileState fileState(const QString& path, bool sizeMatters)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileState::Usable;
    if (!info.isFile())
        return FileState::NotAFile;
    if (sizeMatters && info.size() > kMaxSettingsFileBytes)
        return FileState::TooLarge;
    return FileState::Usable;
}

// The bytes of the store's file, nullopt (after telling the user once) when it must not
// be read. An absent file reads as no bytes.
std::optional<QByteArray> storeBytes(const QString& file)
{
    switch (fileState(file, true)) {
    case FileState::NotAFile: tellOnce(file, notAFileText(file)); return std::nullopt;
    case FileState::TooLarge: tellOnce(file, tooLargeText(file)); return std::nullopt;
    case FileState::Usable: break;
    }
    // Read without blocking or following a swap to a pipe made after the look above.
    UserFileRead in = readUserFile(file, kMaxSettingsFileBytes);
    if (in.failure == ReadFailure::TooLarge) {
        tellOnce(file, tooLargeText(file));
        return std::nullopt;
    }
    // An absent or unreadable file reads as no bytes.
    return in.ok() ? std::move(in.bytes) : QByteArray();
}

// The values of a settings file, parsed by QSettings from a private copy of its bytes.
// QSettings never opens the store's own file: writing it there would wait for Qt's
// lock file without end when a stale one cannot be removed, and a file rewritten
// behind a QSettings of this process can read as its cached older self.
class StoreCopy {
public:
    explicit StoreCopy(const QByteArray& bytes)
    {
        if (!m_folder.isValid())
            return;
        const QString path = m_folder.filePath(QStringLiteral("settings.conf"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return;
        out.close();
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    QSettings* settings() const { return m_settings.get(); }
    // The copy's bytes after its changes; nullopt when they could not be made.
    std::optional<QByteArray> bytes()
    {
        m_settings->sync();
        if (m_settings->status() != QSettings::NoError)
            return std::nullopt;
        UserFileRead in = readUserFile(m_settings->fileName(), kMaxSettingsFileBytes);
        if (!in.ok())
            return std::nullopt;
        return std::move(in.bytes);
    }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QSettings> m_settings;
};

std::unique_ptr<StoreCopy> copyOf(const QString& file, const QByteArray& bytes)
{
    auto copy = std::make_unique<StoreCopy>(bytes);
    if (copy->settings() && copy->settings()->status() == QSettings::FormatError)
        tellOnce(file, damagedText(file));
    return copy;
}

// The values of the store's bytes, parsed once for each content they have: a start-up
// reads many values, and the file changes only when one is written.
const QHash<QString, QString>* valuesOf(const QString& file, const QByteArray& bytes)
{
    static std::optional<std::pair<QByteArray, QHash<QString, QString>>> parsed;
    if (!parsed || parsed->first != bytes) {
        const std::unique_ptr<StoreCopy> copy = copyOf(file, bytes);
        if (!copy->settings())
            return nullptr;
        QHash<QString, QString> values;
        for (const QString& key : copy->settings()->allKeys())
            values.insert(key, copy->settings()->value(key).toString());
        parsed.emplace(bytes, std::move(values));
    }
    return &parsed->second;
}

// How long a write waits for another copy of the program to finish its own: a lock
// that cannot be had by then is reported as a write that failed.
constexpr int kLockWaitMs = 3000;

// Files whose lock was waited for in vain in this run: later writes try once and do not
// wait again, so a lock that never goes away costs the run one wait, not one per value.
QSet<QString>& lockNeverCame()
{
    static QSet<QString> files;
    return files;
}

// Writes one value into the store's file: under a lock of the same name Qt's own
// settings writers take, so two copies of the program do not lose each other's values,
// and through the atomic writer.
bool writeStoreFile(const QString& file, const QString& key, const QString& text)
{
    if (fileState(file + QStringLiteral(".lock"), false) != FileState::Usable) {
        tellOnce(file, notStoredText(file));
        return false;
    }
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        tellOnce(file, notStoredText(file));
        return false;
    }
    QLockFile lock(file + QStringLiteral(".lock"));
    if (!lock.tryLock(lockNeverCame().contains(file) ? 0 : kLockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError)
            lockNeverCame().insert(file);
        tellOnce(file, notStoredText(file));
        return false;
    }
    lockNeverCame().remove(file);
    const std::optional<QByteArray> bytes = storeBytes(file);
    if (!bytes)
        return false;
    const std::unique_ptr<StoreCopy> copy = copyOf(file, *bytes);
    std::optional<QByteArray> changed;
    if (copy->settings()) {
        copy->settings()->setValue(key, text);
        changed = copy->bytes();
    }
    if (!changed || !writeFileAtomically(file, *changed)) {
        tellOnce(file, notStoredText(file));
        return false;
    }
    return true;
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
    const QString file = storeFile();
    if (file.isEmpty()) { // the registry
        const QSettings store(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication);
        if (!store.contains(key))
            return std::nullopt;
        return store.value(key).toString();
    }
    const std::optional<QByteArray> bytes = storeBytes(file);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const QHash<QString, QString>* values = valuesOf(file, *bytes);
    if (!values)
        return std::nullopt;
    const auto value = values->constFind(key);
    if (value == values->constEnd())
        return std::nullopt;
    return *value;
}

QString RegistrySettings::read(const QString& section, const QString& name, const QString& fallback)
{
    return stored(section, name).value_or(fallback);
}

bool RegistrySettings::write(const QString& section, const QString& name, const QString& text)
{
    const QString key = valueKey(section, name);
    const QString file = storeFile();
    bool written = false;
    if (file.isEmpty()) { // the registry
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication);
        store.setValue(key, text);
        store.sync();
        written = store.status() == QSettings::NoError;
        if (!written)
            tellOnce(store.fileName(), notStoredText(store.fileName()));
    } else {
        written = writeStoreFile(file, key, text);
    }
    if (written) {
        unsavedValues().remove(unsavedKey(key));
        return true;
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
