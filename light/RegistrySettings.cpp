#include "light/RegistrySettings.h"

#include "common/ProgramFolder.h"
#include "common/Questions.h"

#include "common/AtomicFile.h"
#include "common/MstsText.h"
#include "light/SettingsFileLock.h"
#include "light/SettingsFileText.h"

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

// What the user can be told about the settings file. Each is said once per file and
// run: a trouble that lasts would otherwise come back with every value.
enum class Trouble { NotAFile, TooLarge, Damaged, NotStored, Unreadable, Busy };

QSet<QString>& toldTroubles()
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

void tellOnce(const QString& file, Trouble trouble, const QString& text)
{
    const QString key = file + u'\n' + QString::number(int(trouble));
    if (toldTroubles().contains(key))
        return;
    toldTroubles().insert(key);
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

QString unreadableText(const QString& file)
{
    return QStringLiteral("Your choices cannot be stored: the settings file\n%1\ncannot be read, and "
                          "writing it would lose the choices it holds. Choices made now are lost when "
                          "the program ends.")
        .arg(QDir::toNativeSeparators(file));
}

QString busyText(const QString& file, int seconds)
{
    return QStringLiteral("A choice could not be stored: another copy of %2 kept the settings file\n%1\n"
                          "busy for more than %3 seconds. Later choices are stored as usual once it is "
                          "done; a choice that was not stored is kept until this copy of the program ends.")
        .arg(QDir::toNativeSeparators(file), programTitle())
        .arg(seconds);
}

enum class FileState { Usable, NotAFile, TooLarge };

// Whether `path` may be opened: absent, or a regular file of a settings file's size.
// A FIFO would block the open for good, a directory or a device reads as nothing.
FileState fileState(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return FileState::Usable;
    if (!info.isFile())
        return FileState::NotAFile;
    if (info.size() > kMaxSettingsFileBytes)
        return FileState::TooLarge;
    return FileState::Usable;
}

// The bytes of the store's file, nullopt (after telling the user once) when it must not
// be read. An absent file reads as no bytes; so does one that cannot be read, unless the
// bytes are wanted for writing the file again, which would lose what it holds.
std::optional<QByteArray> storeBytes(const QString& file, bool forWriting = false)
{
    switch (fileState(file)) {
    case FileState::NotAFile: tellOnce(file, Trouble::NotAFile, notAFileText(file)); return std::nullopt;
    case FileState::TooLarge: tellOnce(file, Trouble::TooLarge, tooLargeText(file)); return std::nullopt;
    case FileState::Usable: break;
    }
    // Read without blocking or following a swap to a pipe made after the look above.
    UserFileRead in = readUserFile(file, kMaxSettingsFileBytes);
    if (in.failure == ReadFailure::TooLarge) {
        tellOnce(file, Trouble::TooLarge, tooLargeText(file));
        return std::nullopt;
    }
    if (in.ok())
        return std::move(in.bytes);
    if (forWriting && QFileInfo::exists(file)) {
        tellOnce(file, Trouble::Unreadable, unreadableText(file));
        return std::nullopt;
    }
    return QByteArray();
}

// The store's text, parsed in memory (no copy anywhere, so a full or unusable temporary
// folder changes nothing), and parsed once for each content it has: a start-up reads
// many values, and the file changes only when one is written.
const SettingsFileText& textOf(const QString& file, const QByteArray& bytes)
{
    static std::optional<std::pair<QByteArray, SettingsFileText>> parsed;
    if (!parsed || parsed->first != bytes)
        parsed.emplace(bytes, SettingsFileText(bytes));
    if (parsed->second.hasUnreadableLines())
        tellOnce(file, Trouble::Damaged, damagedText(file));
    return parsed->second;
}

// How long a write waits for its turn while other copies of the program write.
constexpr std::chrono::seconds kTurnWait(3);

// Writes one value into the store's file: re-read, changed and written back while this
// writer holds its turn, so values another copy wrote meanwhile are kept, and through
// the atomic writer, so a failure leaves the old file whole.
bool writeStoreFile(const QString& file, const QString& section, const QString& name, const QString& text)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        tellOnce(file, Trouble::NotStored, notStoredText(file));
        return false;
    }
    SettingsFileLock turn(file + QStringLiteral(".lock"));
    switch (turn.acquire(kTurnWait)) {
    case SettingsFileLock::Outcome::Held:
        break;
    case SettingsFileLock::Outcome::NotLockable:
        // Nothing to take turns with here (the file itself tells whether it can be written).
        break;
    case SettingsFileLock::Outcome::NotAFile:
        tellOnce(file, Trouble::NotStored, notStoredText(file));
        return false;
    case SettingsFileLock::Outcome::Busy:
        tellOnce(file, Trouble::Busy, busyText(file, int(kTurnWait.count())));
        return false;
    }
    const std::optional<QByteArray> bytes = storeBytes(file, true);
    if (!bytes)
        return false;
    const QByteArray changed = textOf(file, *bytes).withValue(section, name, text);
    if (changed == *bytes) // it holds the text already
        return true;
    if (!writeFileAtomically(file, changed)) {
        tellOnce(file, Trouble::NotStored, notStoredText(file));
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
    const QHash<QString, QString>& values = textOf(file, *bytes).values();
    const auto value = values.constFind(key);
    if (value == values.constEnd())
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
            tellOnce(store.fileName(), Trouble::NotStored, notStoredText(store.fileName()));
    } else {
        written = writeStoreFile(file, section, name, text);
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
