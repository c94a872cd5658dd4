#include "light/RegistrySettings.h"

#include "common/CheckedFolder.h"
#include "common/OwnHome.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"

#include "common/AtomicFile.h"
#include "common/MstsText.h"
#include "light/SettingsFileLock.h"
#include "light/SettingsFileText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kApplication = QStringLiteral("Vantorel Light");

// A settings file is a few kilobytes; anything far larger is not ours to parse.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// What the user can be told about the settings file. Each is said once per file and
// run: a trouble that lasts would otherwise come back with every value.
enum class Trouble { NotAFile, TooLarge, Damaged, NotStored, Unreadable, Busy, NoTurns, NoOwnPlace, NotKept, NowALink };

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

// Messages held back while this copy has its turn at the settings file: a message box
// waits for the user, and another copy must not wait for the box.
QStringList*& heldBack()
{
    static QStringList* messages = nullptr;
    return messages;
}

class MessagesAfterTurn {
public:
    MessagesAfterTurn() { heldBack() = &m_messages; }
    ~MessagesAfterTurn()
    {
        heldBack() = nullptr;
        for (const QString& text : std::as_const(m_messages))
            showMessage(text, MessageIcon::Exclamation);
    }
    MessagesAfterTurn(const MessagesAfterTurn&) = delete;
    MessagesAfterTurn& operator=(const MessagesAfterTurn&) = delete;

private:
    QStringList m_messages;
};

void tellOnce(const QString& file, Trouble trouble, const QString& text)
{
    const QString key = file + u'\n' + QString::number(int(trouble));
    if (toldTroubles().contains(key))
        return;
    toldTroubles().insert(key);
    if (heldBack())
        heldBack()->append(text);
    else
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

QString nowALinkText(const QString& file)
{
    return QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\n"
                          "was replaced by a link while %2 was running, and a link put there after the start "
                          "is not followed. Start %2 again to use the file the link leads to. Choices made now "
                          "are lost when the program ends.")
        .arg(QDir::toNativeSeparators(file), programTitle());
}

QString tooLargeText(const QString& file)
{
    return QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\n"
                          "is larger than 1 MiB, far more than a settings file ever needs, so it is "
                          "not read. Remove or rename it so that %2 can store your choices again.")
        .arg(QDir::toNativeSeparators(file), programTitle());
}

QString damagedText(const QString& file, const QStringList& lines)
{
    return QStringLiteral("The settings file\n%1\nis damaged: the choices that could not be read "
                          "from it start from their defaults.\n%2")
        .arg(QDir::toNativeSeparators(file), lines.join(u'\n'));
}

// The file or its folder when another user owns it, as a run of the super-user with
// this user's home may have left them; empty when both are the user's. `folder`: the
// file's folder, open (-1: none yet).
QString ownedByAnother(const QString& file, int folder)
{
    if (folder < 0)
        return {};
    const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
    struct stat st {};
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (%2)")
            .arg(QDir::toNativeSeparators(file), OwnHome::userName(st.st_uid));
    if (::fstat(folder, &st) == 0 && st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (%2)")
            .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()), OwnHome::userName(st.st_uid));
    return {};
}

// `diskFull`: the write itself ran out of room, so no guess at the cause is needed.
QString notStoredText(const QString& file, int folder = -1, bool diskFull = false)
{
    const QString owner = ownedByAnother(file, folder);
    return QStringLiteral("Your choices cannot be stored: the settings file\n%1\ncannot be written "
                          "(%2). Choices made now are lost when the program ends.")
        .arg(QDir::toNativeSeparators(file),
             diskFull               ? QStringLiteral("the disk is full")
                 : owner.isEmpty() ? QStringLiteral("it or its folder may be read-only")
                                   : owner);
}

QString unreadableText(const QString& file)
{
    return QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\ncannot be read, "
                          "and writing it would lose the choices it holds. Choices made now are lost when "
                          "the program ends.")
        .arg(QDir::toNativeSeparators(file));
}

QString noTurnsText(const QString& folder, const QString& why)
{
    return QStringLiteral("Copies of %2 cannot take turns at storing choices in the folder\n%1\n"
                          "as %3. Your choices are stored all the same; should two copies store choices "
                          "at the same moment, one of them may be lost.")
        .arg(QDir::toNativeSeparators(folder), programTitle(), why);
}

QString noOwnPlaceText(const QString& why)
{
    return QStringLiteral("Your choices cannot be read or stored: %1. Choices made now are lost when the "
                          "program ends.")
        .arg(why);
}

QString notKeptText(const QString& file)
{
    return QStringLiteral("Your choices cannot be stored: a new choice cannot be added to the settings file\n%1\n"
                          "without changing what it holds. Choices made now are lost when the program ends.")
        .arg(QDir::toNativeSeparators(file));
}

QString busyText(const QString& file, int seconds)
{
    // Only the user's own programs can open the file turns are taken at, so the holder
    // is one of them, not necessarily a copy of this one.
    return QStringLiteral("A choice could not be stored: the settings file\n%1\nwas kept busy for more than "
                          "%3 seconds by another program running as you, such as another copy of %2. Later "
                          "choices are stored as usual once it is done; a choice that was not stored is kept "
                          "until this copy of the program ends.")
        .arg(QDir::toNativeSeparators(file), programTitle())
        .arg(seconds);
}

// The bytes of the store's file `file`, reached through its folder `folder` (open, as
// checked; -1 when the folder is not made yet), nullopt (after telling the user once)
// when it must not be read. An absent file reads as no bytes; so
// does one that cannot be read (the user is told), unless the bytes are wanted for
// writing the file again, which would lose what it holds. Only an ordinary file is
// opened, never through a link (one there now was put there after the check: the user
// is told), never a FIFO that would block the open, and never more than a settings
// file's size is read.
std::optional<QByteArray> storeBytes(const QString& file, int folder, bool forWriting = false)
{
    const auto notAFile = [&file] {
        tellOnce(file, Trouble::NotAFile, notAFileText(file));
        return std::nullopt;
    };
    const auto nowALink = [&file] {
        tellOnce(file, Trouble::NowALink, nowALinkText(file));
        return std::nullopt;
    };
    const auto tooLarge = [&file] {
        tellOnce(file, Trouble::TooLarge, tooLargeText(file));
        return std::nullopt;
    };
    const auto unreadable = [&file, forWriting]() -> std::optional<QByteArray> {
        // Said when it is first read, before the user answers questions whose
        // answers cannot be kept.
        tellOnce(file, Trouble::Unreadable, unreadableText(file));
        if (forWriting)
            return std::nullopt;
        return QByteArray();
    };
    if (folder < 0)
        return QByteArray(); // no folder yet, so no file
    // The one capped reader of users' files, in its variant that never follows a link.
    UserFileRead read = readOwnFileNoLinksAt(folder, QFileInfo(file).fileName(), kMaxSettingsFileBytes);
    if (read.ok())
        return std::move(read.bytes);
    if (read.failure == ReadFailure::TooLarge)
        return tooLarge();
    if (read.missing)
        return QByteArray();
    if (read.link)
        return nowALink();
    if (read.notRegular)
        return notAFile();
    return unreadable();
}

// The lines without "=" that begin with the name of one of the program's values: a
// choice typed or cut short so that it cannot be read. Other such lines are notes,
// kept and passed over. Each as the user is shown it, a few at most.
QStringList linesOfLostChoices(const SettingsFileText& text)
{
    static const QStringList names = [] {
        QStringList all;
        for (int key = 0; key <= int(SettingKey::debugMode); ++key) {
            if (const std::optional<RegistryValueName> where = registryValueName(SettingKey(key)))
                all << where->name;
        }
        return all;
    }();
    constexpr int kShown = 5;
    constexpr int kLineShown = 120;
    QStringList lines;
    int more = 0;
    for (const SettingsFileText::LineWithoutKey& line : text.linesWithoutKey()) {
        // Names as typed ("Editor Path") or as written ("Editor%20Path").
        const QString typed = QString::fromUtf8(line.text).replace(QStringLiteral("%20"), QStringLiteral(" "));
        const bool lost = std::any_of(names.cbegin(), names.cend(), [&typed](const QString& name) {
            return typed.startsWith(name, Qt::CaseInsensitive)
                && (typed.size() == name.size() || !typed[name.size()].isLetterOrNumber());
        });
        if (!lost)
            continue;
        if (lines.size() == kShown) {
            ++more;
            continue;
        }
        const QString asInFile = QString::fromUtf8(line.text);
        const QString shown = asInFile.size() > kLineShown ? asInFile.left(kLineShown) + QStringLiteral("...") : asInFile;
        lines << QStringLiteral("Line %1 holds no \"=\": %2").arg(line.number).arg(shown);
    }
    if (more > 0)
        lines << QStringLiteral("and %1 more such lines").arg(more);
    return lines;
}

// The store's text, parsed in memory (no copy anywhere, so a full or unusable temporary
// folder changes nothing), and parsed once for each content it has: a start-up reads
// many values, and the file changes only when one is written.
const SettingsFileText& textOf(const QString& file, const QByteArray& bytes)
{
    struct Parsed {
        QByteArray bytes;
        SettingsFileText text;
        QStringList lostChoices;
    };
    static std::optional<Parsed> parsed;
    if (!parsed || parsed->bytes != bytes) {
        SettingsFileText text(bytes);
        QStringList lost = linesOfLostChoices(text);
        parsed.emplace(Parsed{bytes, std::move(text), std::move(lost)});
    }
    if (!parsed->lostChoices.isEmpty())
        tellOnce(file, Trouble::Damaged, damagedText(file, parsed->lostChoices));
    return parsed->text;
}

// How long a write waits for its turn while other copies of the program write.
constexpr std::chrono::seconds kTurnWait(3);

// A folder checked once and kept open from then on: the deepest part of it that
// existed at the check, and the names of the folders below it still to be made.
struct Reach {
    CheckedFolder folder;
    QStringList missing;

    // The folder's descriptor; -1 while it is not there (with `make`: it is made now,
    // each new folder for the user alone, and `why` says why not). What is missing is
    // looked for, and made, through the open part, never by the path.
    int fd(bool make, QString* why = nullptr)
    {
        while (!missing.isEmpty()) {
            CheckedFolder next = folder.sub(missing.first(), make, QStringLiteral("the settings folder"));
            if (!next.isOpen()) {
                if (why)
                    *why = next.whyNot();
                return -1;
            }
            folder = std::move(next);
            missing.removeFirst();
        }
        return folder.fd();
    }
    QString path() const
    {
        const QString top = folder.path() == u'/' ? QString() : folder.path();
        return missing.isEmpty() ? folder.path() : top + u'/' + missing.join(u'/');
    }
};

// The file and the settings folder behind the store, checked once: the paths are for
// messages and records, and every read, write and turn goes through the folders as
// they were opened at the check, never again through a path.
struct StoreFile {
    QString folder; // the settings folder, where copies take turns
    QString file;   // the settings file, or the file a link of the user's own names
    QString whyNot; // empty when there is a file
    std::shared_ptr<Reach> turnsIn; // the settings folder
    std::shared_ptr<Reach> fileIn;  // the file's folder: the same one unless the file is a link
};

// Writes one value into the store's file while this writer holds its turn: re-read,
// changed and written back, so values another copy wrote meanwhile are kept, and
// through the atomic writer, so a failure leaves the old file whole.
bool writeInTurn(const StoreFile& place, const QString& section, const QString& name, const QString& text)
{
    const QString& file = place.file;
    const QString& folder = place.folder;
    const int turnsIn = place.turnsIn->fd(true);
    const int fileIn = turnsIn < 0 ? -1 : place.fileIn->fd(true);
    if (fileIn < 0) {
        tellOnce(file, Trouble::NotStored, notStoredText(file));
        return false;
    }
    SettingsFileLock turn(turnsIn);
    switch (turn.acquire(kTurnWait)) {
    case SettingsFileLock::Outcome::Held:
    case SettingsFileLock::Outcome::Unwritable: // and the write below fails there, as it is told
        break;
    case SettingsFileLock::Outcome::NotLockable:
        tellOnce(folder, Trouble::NoTurns, noTurnsText(folder, turn.error()));
        break;
    case SettingsFileLock::Outcome::Busy:
        tellOnce(file, Trouble::Busy, busyText(file, int(kTurnWait.count())));
        return false;
    }
    const std::optional<QByteArray> bytes = storeBytes(file, fileIn, true);
    if (!bytes)
        return false;
    const std::optional<QByteArray> changed = textOf(file, *bytes).withValue(section, name, text);
    if (!changed) {
        tellOnce(file, Trouble::NotKept, notKeptText(file));
        return false;
    }
    // A new settings file is the user's alone, whatever the umask, and takes no ACL the
    // folder would give it: it names the editor program this one starts. One there keeps
    // its mode and its access ACL, or its lack of one, as the atomic writer keeps them for
    // a file it replaces; one of another user's, or one its user made read-only, is not
    // replaced.
    struct stat st {};
    const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
    const bool exists = ::fstatat(fileIn, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && *changed == *bytes) // it holds the text already
        return true;
    const bool mayReplace =
        !exists || (st.st_uid == ::geteuid() && (::geteuid() == 0 || (st.st_mode & S_IWUSR)));
    if (!mayReplace) {
        tellOnce(file, Trouble::NotStored, notStoredText(file, fileIn));
        return false;
    }
    AtomicWriteRules rules;
    if (!exists || !S_ISREG(st.st_mode)) {
        rules.mode = 0600u;
        rules.accessAcl = QByteArray();
    }
    rules.programsOwn = true;
    rules.folder = fileIn;
    if (const WriteResult written = replaceFileWith(file, *changed, rules); !written) {
        tellOnce(file, Trouble::NotStored, notStoredText(file, fileIn, written.diskFull));
        return false;
    }
    return true;
}

bool writeStoreFile(const StoreFile& place, const QString& section, const QString& name, const QString& text)
{
    const MessagesAfterTurn later; // shown once the turn is given back
    return writeInTurn(place, section, name, text);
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

namespace {

// Where the store's file lies: in the user's settings folder, or, when that belongs to
// another user, in the settings folder of the running user's own home; none when
// neither can be had. Never in the registry's place (Windows). A settings folder or
// file that is the user's own link to a folder or file of the user's own is used
// where it leads.
//
// Checked once for each place asked for, at its first use in the run: every later use
// goes through what was checked, so a link that appears afterwards in the file's
// place, or a turned link on the way, never steers a read or a write.
StoreFile storePlace()
{
    // Qt decides where a user's settings live (and tests move that place with
    // QSettings::setPath). Asking a store under a name no file has tells the folder
    // without opening ours, and without reading the folder-wide fallback files a
    // store under our own name would read as well.
    static const QString probeName = QStringLiteral(".vantorel-settings-place");
    const QSettings probe(QSettings::NativeFormat, QSettings::UserScope, probeName, probeName);
    QString userFolder = QFileInfo(probe.fileName()).absolutePath();
    userFolder.chop(probeName.size() + 1);
    static QHash<QString, StoreFile> checkedPlaces;
    const QString asked = userFolder + u'\n' + OwnHome::passwordHome() + u'\n' + QString::number(::geteuid());
    if (const auto known = checkedPlaces.constFind(asked); known != checkedPlaces.constEnd())
        return *known;
    const StoreFile place = [&userFolder]() -> StoreFile {
        // Started with another user's home (as "sudo -E" does), the file would be made
        // there, the user's own replaced, and both left to the running user.
        const OwnHome::Place config = OwnHome::ownFolder(userFolder, QStringLiteral(".config"));
        if (config.folder.isEmpty())
            return {{}, {}, config.whyNot, {}, {}};
        // Opened here, each part checked on the way, and kept open: a folder renamed or
        // swapped on the way later changes nothing of what is read or stored.
        const auto opened = [](const QString& path, QString* why) -> std::shared_ptr<Reach> {
            auto reach = std::make_shared<Reach>();
            reach->folder = CheckedFolder::open(path, CheckedFolder::Owners::OwnOnly, false, &reach->missing);
            if (!reach->folder.isOpen()) {
                *why = reach->folder.whyNot();
                return {};
            }
            return reach;
        };
        QString why;
        const std::shared_ptr<Reach> turnsIn = opened(config.folder + u'/' + kApplication, &why);
        if (!turnsIn)
            return {{}, {}, why, {}, {}};
        // The file's own place: where a link of the user's own in its place leads.
        std::shared_ptr<Reach> fileIn = opened(turnsIn->path() + u'/' + kApplication + QStringLiteral(".conf"), &why);
        if (!fileIn)
            return {{}, {}, why, {}, {}};
        // A folder in the file's place is taken as the file, which then cannot be read.
        const bool aFolder = fileIn->missing.isEmpty();
        const QString fileName = aFolder ? kApplication + QStringLiteral(".conf") : fileIn->missing.takeLast();
        if (aFolder || fileIn->path() == turnsIn->path())
            fileIn = turnsIn;
        const QString top = fileIn->path() == u'/' ? QString() : fileIn->path();
        return {turnsIn->path(), top + u'/' + fileName, {}, turnsIn, fileIn};
    }();
    checkedPlaces.insert(asked, place);
    return place;
}

// The store's file; empty, after telling the user once, when there is none.
QString usableStoreFile(const StoreFile& place)
{
    if (place.file.isEmpty())
        tellOnce(place.whyNot, Trouble::NoOwnPlace, noOwnPlaceText(place.whyNot));
    return place.file;
}

// A value kept for this run when it could not be stored, by the place it belongs to.
QString unsavedKey(const StoreFile& place, const QString& key)
{
    return (place.file.isEmpty() ? place.whyNot : place.file) + u'\n' + key;
}

} // namespace

QString RegistrySettings::storeFolder()
{
#ifdef Q_OS_WIN
    return {};
#else
    return storePlace().folder;
#endif
}

QString RegistrySettings::storeFile()
{
#ifdef Q_OS_WIN
    return {};
#else
    return storePlace().file;
#endif
}

std::optional<QString> RegistrySettings::stored(const QString& section, const QString& name)
{
    const QString key = valueKey(section, name);
    const StoreFile place = storePlace();
    const auto unsaved = unsavedValues().constFind(unsavedKey(place, key));
    if (unsaved != unsavedValues().constEnd())
        return *unsaved;
#ifdef Q_OS_WIN
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication);
    if (!store.contains(key))
        return std::nullopt;
    return store.value(key).toString();
#else
    const QString file = usableStoreFile(place);
    if (file.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = storeBytes(file, place.fileIn->fd(false));
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const QHash<QString, QString>& values = textOf(file, *bytes).values();
    const auto value = values.constFind(key);
    if (value == values.constEnd())
        return std::nullopt;
    return *value;
#endif
}

QString RegistrySettings::read(const QString& section, const QString& name, const QString& fallback)
{
    return stored(section, name).value_or(fallback);
}

bool RegistrySettings::write(const QString& section, const QString& name, const QString& text)
{
    const QString key = valueKey(section, name);
    const StoreFile place = storePlace();
#ifdef Q_OS_WIN
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication);
    store.setValue(key, text);
    store.sync();
    const bool written = store.status() == QSettings::NoError;
    if (!written)
        tellOnce(store.fileName(), Trouble::NotStored, notStoredText(store.fileName()));
#else
    const QString file = usableStoreFile(place);
    const bool written = !file.isEmpty() && writeStoreFile(place, section, name, text);
#endif
    if (written) {
        unsavedValues().remove(unsavedKey(place, key));
        return true;
    }
    unsavedValues().insert(unsavedKey(place, key), text);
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
