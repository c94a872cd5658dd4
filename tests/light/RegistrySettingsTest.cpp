/*
 * Checks RegistrySettings and RegistrySettingsStore, which keep the program's choices in an
 * INI-style file in the user's settings folder, one entry per choice under a section such as Paths
 * or Settings. The fixture points Qt's user settings path at a fresh folder, so
 * RegistrySettings::storeFile() resolves there. BrokenStoreFile adds helpers that put damaged,
 * huge, unreadable or non-file things at that path and expect exactly one message naming it. Tests
 * that need a hang to fail, a second writer or another user run the work in forked children and
 * read back exit codes, or text through pipes. Later groups cover taking turns between copies,
 * other users' homes, and failures injected through a file-operation probe.
 */
#include "light/RegistrySettings.h"
#include "light/SettingsFileLock.h"

#include "common/OwnHome.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"
#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "ReadOnlyFolder.h"
#include "ScopedEnvironment.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSettings>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <iostream>
#include <fcntl.h>
#include <functional>
#include <future>
#include <thread>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Points the user's settings at a fresh folder and restores the number format.
class RegistrySettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Redirects both settings formats for the user scope, so nothing a test writes reaches the
        // real settings folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
    }
    // Restores the C locale that PlacesUseTheUsersDecimalSeparator changes, since
    // QLocale::setDefault lasts for the whole process.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The raw text as the system store holds it.
    static std::optional<QString> raw(const QString& section, const QString& name)
    {
        return RegistrySettings::stored(section, name);
    }

    QTemporaryDir m_folder;
    RegistrySettingsStore m_store;
};

} // namespace

TEST_F(RegistrySettingsTest, AbsentIsToldApartFromEmpty)
{
    // Nothing is stored under MainLeft yet, so stored gives nullopt and read gives back the
    // default passed in, 1000.
    EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("MainLeft")), std::nullopt);
    EXPECT_EQ(RegistrySettings::read(RegistrySettings::kSettings, QStringLiteral("MainLeft"), QStringLiteral("1000")),
              QStringLiteral("1000"));

    // An empty value counts as a stored value: stored gives "" and read gives "" rather than its
    // default.
    ASSERT_TRUE(RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("MainLeft"), QString()));
    EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("MainLeft")), QString());
    EXPECT_EQ(RegistrySettings::read(RegistrySettings::kSettings, QStringLiteral("MainLeft"), QStringLiteral("1000")),
              QString());

    // Through the store both count as not set, so the reader's default applies.
    EXPECT_EQ(m_store.value(SettingKey::mainFormLeft), std::nullopt);
    EXPECT_EQ(m_store.integer(SettingKey::mainFormLeft), std::nullopt);
}

TEST_F(RegistrySettingsTest, ValuesLandUnderTheirSectionAndNameAsTyped)
{
    // Each case holds the key, the section and name it must land under, and the text that must be
    // written and read back unchanged. The raw string keeps both backslashes, and the blanks
    // around " shots " are kept.
    const std::tuple<SettingKey, const char*, const char*, const char*> cases[] = {
        {SettingKey::mstsPath, "Paths", "Program Path", R"(C:\\MSTS\)"},
        {SettingKey::viewerPath, "Paths", "3Dpath", R"(D:\Tools\sfv.exe)"},
        {SettingKey::screenshotsPath, "Paths", "scrShotsPath", " shots "},
        {SettingKey::engineFilter, "Settings", "Show Locomotives", "Diesel"},
        {SettingKey::lastConsist, "Settings", "Last loaded", "Freight 12    (34 wagons)"},
        {SettingKey::debugMode, "Settings", "Dbg mode", "on"},
        {SettingKey::language, "Settings", "Language", "3000"},
        {SettingKey::descPictureHeight, "Settings", "SliderV", "2463"},
    };
    for (const auto& [key, section, name, text] : cases) {
        ASSERT_TRUE(m_store.setValue(key, QString::fromLatin1(text))) << name;
        EXPECT_EQ(raw(QString::fromLatin1(section), QString::fromLatin1(name)), QString::fromLatin1(text)) << name;
        EXPECT_EQ(m_store.value(key), QString::fromLatin1(text)) << name;
    }
}

TEST_F(RegistrySettingsTest, OneValueWrittenAtATimeAndNothingCached)
{
    // A second store on the same file. Each sees at once what the other wrote, which holds only if
    // neither keeps values in memory.
    RegistrySettingsStore other;
    ASSERT_TRUE(m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam")));
    ASSERT_TRUE(other.setInteger(SettingKey::descFormLeft, 2500));
    EXPECT_EQ(m_store.value(SettingKey::descFormLeft), QStringLiteral("2500"));
    EXPECT_EQ(other.value(SettingKey::engineFilter), QStringLiteral("Steam"));
    EXPECT_EQ(m_store.value(SettingKey::wagonFilter), std::nullopt); // never written
}

TEST_F(RegistrySettingsTest, PlacesUseTheUsersDecimalSeparator)
{
    // German uses a comma as its decimal separator, so 1234.5 is written as 1234,5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(m_store.setPlace(SettingKey::mainFormLeft, 1234.5f));
    EXPECT_EQ(raw(RegistrySettings::kSettings, QStringLiteral("MainLeft")), QStringLiteral("1234,5"));
    EXPECT_EQ(m_store.place(SettingKey::mainFormLeft), 1234.5f);
    // integer() rounds the place, so 1234.5 reads as 1235.
    EXPECT_EQ(m_store.integer(SettingKey::mainFormLeft), 1235);

    // Whole numbers read as they always did, with no group separator.
    ASSERT_TRUE(m_store.setInteger(SettingKey::mainFormHeight, 12540));
    // Written without a group separator, although German would group 12540 as 12.540.
    EXPECT_EQ(raw(RegistrySettings::kSettings, QStringLiteral("MainHeight")), QStringLiteral("12540"));
    EXPECT_EQ(m_store.integer(SettingKey::mainFormHeight), 12540);
    ASSERT_TRUE(m_store.setValue(SettingKey::previewFormTop, QStringLiteral("-15")));
    EXPECT_EQ(m_store.integer(SettingKey::previewFormTop), -15);

    // Slider values are whole numbers in plain digits.
    ASSERT_TRUE(m_store.setInteger(SettingKey::descPictureWidth, 3840));
    EXPECT_EQ(raw(RegistrySettings::kSettings, QStringLiteral("SliderH")), QStringLiteral("3840"));
}

TEST_F(RegistrySettingsTest, PlaceThatIsNoNumberGivesTheDefault)
{
    // Text that is not a number, that overflows (1e40), that is nan or that has two separators
    // gives no integer, so the caller's default of 800 applies.
    for (const char* text : {"left", "1e40", "nan", "12,5,5"}) {
        ASSERT_TRUE(RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("RandTop"), QString::fromLatin1(text)));
        EXPECT_EQ(m_store.integer(SettingKey::randomFormTop).value_or(800), 800) << text;
    }
}

TEST_F(RegistrySettingsTest, SettingsOnlyTheFullEditionHasAreNeitherReadNorWritten)
{
    // Keys that only the full edition has: each is refused on write and never found on read.
    for (SettingKey key : {SettingKey::looseFormLeft, SettingKey::aliasWarningOff, SettingKey::depFormHeight,
                           SettingKey::reserved1}) {
        EXPECT_FALSE(m_store.setValue(key, QStringLiteral("1")));
        EXPECT_EQ(m_store.value(key), std::nullopt);
    }
    // The native store under the program's own names must hold nothing, so none of these keys went
    // there either.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantorel Light"),
                    QStringLiteral("Vantorel Light"));
    EXPECT_TRUE(store.allKeys().isEmpty());
}

namespace {

// Runs `step` on a thread of its own and says whether it came back in time. A step
// stuck opening a FIFO is let go by opening the FIFO's other end, so a failing test
// ends instead of hanging the run.
bool finishesWithin(const std::function<void()>& step, const QString& fifoToRelease = {})
{
    // std::async with launch::async starts step on its own thread at once, and the wait gives it
    // ten seconds.
    auto done = std::async(std::launch::async, step);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    if (!fifoToRelease.isEmpty()) {
        // Opening the FIFO read-write without blocking gives a step stuck in open() its other end,
        // so that open can return. The wait that follows lets the step end before the descriptor
        // is closed.
        const int fd = ::open(QFile::encodeName(fifoToRelease).constData(), O_RDWR | O_NONBLOCK);
        done.wait();
        if (fd >= 0)
            ::close(fd);
    }
    return false;
}

// Makes the parent folders and writes the bytes over any earlier content. An ASSERT in a void
// helper only leaves the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE where stopping
// matters.
void putFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

class BrokenStoreFile : public RegistrySettingsTest {
protected:
    // The path the store itself resolves.
    QString file() const { return RegistrySettings::storeFile(); }
    // The same before the store's first use, which opens its folder for the run.
    QString placedFile() const { return m_folder.path() + QStringLiteral("/Vantorel Light/Vantorel Light.conf"); }
    void makeFolder() const { ASSERT_TRUE(QDir().mkpath(QFileInfo(file()).absolutePath())); }

    // What the user was told: one warning naming the file.
    void expectToldOnceAboutTheFile(const ScriptedQuestions& told) const
    {
        // Expects exactly one message, naming the file with the platform's separators and using
        // the exclamation icon.
        ASSERT_EQ(told.asked.size(), 1);
        EXPECT_TRUE(told.asked[0].text.contains(QDir::toNativeSeparators(file()))) << told.asked[0].text.toStdString();
        EXPECT_EQ(told.asked[0].icon, MessageIcon::Exclamation);
    }
};

} // namespace

TEST_F(BrokenStoreFile, TheFileLiesInTheUsersSettingsFolder)
{
    // storeFile resolves to the program's own folder and file under the settings folder set in
    // SetUp, and the first write creates the file.
    EXPECT_EQ(file(), m_folder.path() + QStringLiteral("/Vantorel Light/Vantorel Light.conf"));
    ASSERT_TRUE(m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam")));
    EXPECT_TRUE(QFileInfo(file()).isFile());
}

// Something that is not a file in the settings file's place is never opened: nothing
// reads, nothing is stored, nothing hangs, the thing stays as it was, and the user
// hears about it once.
class NotAFileInPlace : public BrokenStoreFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotAFileInPlace, IsNeverOpened)
{
    // "fifo" puts a named pipe at the file's path, and any other parameter makes a folder there.
    const QByteArray kind = GetParam();
    const QString fifo = file();
    makeFolder();
    if (kind == "fifo") {
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    } else {
        ASSERT_TRUE(QDir().mkpath(file()));
    }

    ScopedScriptedQuestions told;
    // Both start with values that the calls can only replace, so nullopt and false below show the
    // calls ran and returned them.
    std::optional<QString> read = QStringLiteral("unset");
    bool stored = true;
    ASSERT_TRUE(finishesWithin([&] {
        read = m_store.value(SettingKey::editorPath);
        stored = m_store.setValue(SettingKey::mstsPath, QStringLiteral("/games/msts"));
        // A second failing write must not add a second message.
        m_store.setValue(SettingKey::engineFilter, QStringLiteral("Diesel"));
    }, fifo));
    EXPECT_EQ(read, std::nullopt);
    EXPECT_FALSE(stored);
    expectToldOnceAboutTheFile(told.script);
    EXPECT_EQ(told.script.asked[0].text.toStdString(),
              QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\n"
                             "is not an ordinary file: it is a folder, a named pipe, a device, or a link "
                             "that does not lead to an ordinary file. Remove or rename it so that %2 can "
                             "store your choices again.")
                  .arg(QDir::toNativeSeparators(file()), programTitle())
                  .toStdString());
    // The run goes on with what was chosen (start-up must not ask for it again).
    EXPECT_EQ(m_store.value(SettingKey::mstsPath), QStringLiteral("/games/msts"));
    // The pipe or folder is still there and still not a file, so the store neither removed nor
    // replaced it.
    const QFileInfo after(fifo);
    EXPECT_TRUE(after.exists());
    EXPECT_FALSE(after.isFile());
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFileInPlace, ::testing::Values("fifo", "folder"));

TEST_F(BrokenStoreFile, HugeFileIsNeitherReadNorReplaced)
{
    // The file starts with a readable entry, then resize() pads it with zero bytes to 8 MiB, past
    // the 1 MiB limit named in the message, so even that first entry must not be read.
    makeFolder();
    QFile big(file());
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.write("[Paths]\nProgram%20Path=/games/msts\n") > 0);
    ASSERT_TRUE(big.resize(8 * 1024 * 1024));
    big.close();

    ScopedScriptedQuestions told;
    EXPECT_EQ(m_store.value(SettingKey::mstsPath), std::nullopt);
    EXPECT_FALSE(m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam")));
    expectToldOnceAboutTheFile(told.script);
    EXPECT_EQ(told.script.asked[0].text.toStdString(),
              QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\n"
                             "is larger than 1 MiB, far more than a settings file ever needs, so it is "
                             "not read. Remove or rename it so that %2 can store your choices again.")
                  .arg(QDir::toNativeSeparators(file()), programTitle())
                  .toStdString());
    // The size is unchanged, so the write did not replace the file.
    EXPECT_EQ(QFileInfo(file()).size(), 8 * 1024 * 1024);
}

TEST_F(BrokenStoreFile, DamagedFileIsMentionedOnceAndWhatReadsIsUsed)
{
    makeFolder();
    QFile damaged(file());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    ASSERT_TRUE(damaged.write("[Paths]\nProgram%20Path=/games/msts\nEditor Path /usr/bin/kate\n[Settings]\n"
                              "Show%20Wagons=Freight\n") > 0);
    damaged.close();

    ScopedScriptedQuestions told;
    EXPECT_EQ(m_store.value(SettingKey::mstsPath), QStringLiteral("/games/msts"));
    EXPECT_EQ(m_store.value(SettingKey::editorPath), std::nullopt);
    EXPECT_EQ(m_store.value(SettingKey::wagonFilter), QStringLiteral("Freight"));
    // Stops the test if the count is wrong, before asked[0] is read below.
    ASSERT_NO_FATAL_FAILURE(expectToldOnceAboutTheFile(told.script));
    EXPECT_EQ(told.script.asked[0].text.toStdString(),
              QStringLiteral("The settings file\n%1\nis damaged: the choices that could not be read from it start "
                             "from their defaults.\nLine 3 holds no \"=\": Editor Path /usr/bin/kate")
                  .arg(QDir::toNativeSeparators(file()))
                  .toStdString());
}

TEST_F(BrokenStoreFile, ChoicesThatCannotBeStoredAreMentionedOnce)
{
    // Read-only from before the first use: the folder opened then is the one written.
    putFile(placedFile(), "[Paths]\nProgram%20Path=/games/msts\n");
    VANTOREL_READ_ONLY_FOLDER(readOnly, QFileInfo(placedFile()).absolutePath());
    ScopedScriptedQuestions told;
    EXPECT_FALSE(m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam")));
    EXPECT_FALSE(m_store.setValue(SettingKey::wagonFilter, QStringLiteral("Tender")));
    expectToldOnceAboutTheFile(told.script);
    EXPECT_TRUE(told.script.asked[0].text.contains(QStringLiteral("cannot be stored")));
    // What was stored before still reads, and so does, for this run, what was not.
    EXPECT_EQ(m_store.value(SettingKey::mstsPath), QStringLiteral("/games/msts"));
    EXPECT_EQ(m_store.value(SettingKey::wagonFilter), QStringLiteral("Tender"));
}

namespace {

// The exit codes of a child that checks a write for the parent.
enum ChildVerdict : int {
    AllWell = 0,
    StoredAnyway = 10,
    NotToldOnce = 11,
    WrongMessage = 12,
    ValueLost = 13,
    NoReadOnlyFolder = 14,
};

// A child process that runs `work` and ends with its result; -1 when it could not be made.
pid_t startChild(const std::function<int()>& work)
{
    // The child runs work and leaves through _exit, which skips atexit handlers and static
    // destructors of the copied test process. If fork fails, -1 goes back to the caller.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    return child;
}

// The child's exit code, or nullopt when it did not end within a minute: then it is
// killed, so a hang fails the test instead of stalling the run.
std::optional<int> exitCodeWithin(pid_t child)
{
    if (child < 0)
        return -1;
    // Polls every 100 ms for 600 rounds, a minute in all. A child ended by a signal gives -1.
    for (int tenths = 0; tenths < 600; ++tenths) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(100 * 1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return std::nullopt;
}

// Runs `check` in a child process and gives its verdict (nullopt: it hung).
std::optional<int> verdictWithin(const std::function<int()>& check)
{
    return exitCodeWithin(startChild(check));
}

} // namespace

TEST_F(BrokenStoreFile, AStaleLockInAReadOnlyFolderDoesNotHangAWrite)
{
    // The settings file can be written, its folder cannot, and a lock file left by a
    // program that died lies beside it, which therefore can never be removed. Every
    // write ends, the user hears once that choices cannot be stored, and the run goes
    // on with them.
    ASSERT_TRUE(m_store.setValue(SettingKey::mstsPath, QStringLiteral("/games/msts")));
    // A normal write first creates the folder and the file, so both exist before the lock file is
    // added beside them.
    const QString folder = QFileInfo(file()).absolutePath();
    {
        QFile lock(file() + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("2147483646\nTorelino\n\n"); // no such process, on this machine
    }
    QTemporaryDir writable; // as root, where the file's own writable mount comes from
    ASSERT_TRUE(writable.isValid());
    const QString outside = writable.filePath(QStringLiteral("settings.conf"));
    ASSERT_TRUE(QFile::copy(file(), outside));

    const std::optional<int> verdict = verdictWithin([&]() -> int {
        // Made inside the child, so the read-only folder lasts only while the child runs.
        ReadOnlyFolder readOnly(folder);
        if (!readOnly.active())
            return NoReadOnlyFolder;
        // Root writes anywhere but on a read-only mount: the file gets a writable one.
        if (::geteuid() == 0 &&
            ::mount(QFile::encodeName(outside).constData(), QFile::encodeName(file()).constData(), nullptr,
                    MS_BIND, nullptr) != 0)
            return NoReadOnlyFolder;
        // If the file cannot be written after all, the setup this test needs could not be made,
        // and the test is skipped instead of failed.
        if (::access(QFile::encodeName(file()).constData(), W_OK) != 0)
            return NoReadOnlyFolder;
        ScopedScriptedQuestions told;
        // Both writes must fail, the second as well, and only one message may be given.
        if (m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam")) ||
            m_store.setValue(SettingKey::wagonFilter, QStringLiteral("Tender")))
            return StoredAnyway;
        if (told.script.asked.size() != 1)
            return NotToldOnce;
        const QString text = told.script.asked[0].text;
        if (!text.contains(QStringLiteral("cannot be written")) || !text.contains(QDir::toNativeSeparators(file())))
            return WrongMessage;
        if (m_store.value(SettingKey::wagonFilter) != QStringLiteral("Tender") ||
            m_store.value(SettingKey::mstsPath) != QStringLiteral("/games/msts"))
            return ValueLost;
        return AllWell;
    });
    // A child killed after a hang never ran ReadOnlyFolder's destructor, so an ordinary user gives
    // the folder back its owner permissions and the temporary folder can be removed.
    if (::geteuid() != 0)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(verdict.has_value()) << "a settings write did not end";
    // NoReadOnlyFolder from the child becomes a skip here, not a failure.
    if (*verdict == NoReadOnlyFolder)
        GTEST_SKIP() << "a read-only folder with a writable file in it cannot be made here";
    EXPECT_EQ(*verdict, AllWell);
    // Nothing of the user's was changed.
    EXPECT_EQ(QSettings(file(), QSettings::IniFormat).value(QStringLiteral("Settings/Show Wagons")), QVariant());
}

namespace {

// A settings file as the program writes it, before someone edits it by hand.
const QByteArray kWrittenByTheProgram = "[Paths]\n"
                                        "Program%20Path=/games/msts\n"
                                        "Editor%20Path=/usr/bin/kate\n"
                                        "\n"
                                        "[Settings]\n"
                                        "Show%20Wagons=Freight\n"
                                        "MainLeft=1200\n";

// Returns the whole content of the file, or empty when it cannot be opened.
QByteArray fileBytes(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// edit names the case in the trace, and bytes is the whole file as edited.
struct EditedFile {
    const char* edit;
    QByteArray bytes;
    QByteArrayList kept; // the person's own lines, which must still be there after writes
    bool damaged;        // a line that holds nothing the program can read
};

} // namespace

TEST_F(BrokenStoreFile, AFilePeopleEditedTakesNewChoicesAndKeepsWhatItHolds)
{
    // The UTF-8 byte-order mark, which must stay first and appear only once after the writes.
    const QByteArray bom = "\xEF\xBB\xBF";
    // Only the line that lacks its "=" counts as damaged. Comments, a note that is not a key, an
    // unclosed section and keys typed by hand with CRLF line ends are all expected to read or be
    // kept without any message.
    const EditedFile cases[] = {
        {"a UTF-8 byte-order mark", bom + kWrittenByTheProgram, {bom}, false},
        {"# comments",
         "# where my MSTS lives\n[Paths]\n#Program%20Path=/old/msts\nProgram%20Path=/games/msts\n"
         "Editor%20Path=/usr/bin/kate\n[Settings]\nShow%20Wagons=Freight\nMainLeft=1200\n# the end\n",
         {"# where my MSTS lives\n", "#Program%20Path=/old/msts\n", "# the end\n"}, false},
        {"; comments, also after a value",
         "; mine\n[Paths]\nProgram%20Path=/games/msts\nEditor%20Path=/usr/bin/kate ; kate, not vi\n"
         "[Settings]\nShow%20Wagons=Freight\nMainLeft=1200\n",
         {"; mine\n", "; kate, not vi\n"}, false},
        {"a note that is not a key: every choice is read",
         "[Paths]\nProgram%20Path=/games/msts\nEditor%20Path=/usr/bin/kate\nremember to back up\n"
         "[Settings]\nShow%20Wagons=Freight\nMainLeft=1200\n",
         {"remember to back up\n"}, false},
        {"a choice without its \"=\"",
         "[Paths]\nProgram%20Path=/games/msts\nEditor%20Path=/usr/bin/kate\n3Dpath /opt/sfv\n"
         "[Settings]\nShow%20Wagons=Freight\nMainLeft=1200\n",
         {"3Dpath /opt/sfv\n"}, true},
        {"a folder typed with a trailing backslash, last in the file",
         "[Settings]\nShow%20Wagons=Freight\nMainLeft=1200\n\n"
         "[Paths]\nProgram%20Path=/games/msts\nEditor%20Path=/usr/bin/kate\nConsists%20Path=D:\\Trains\\\n",
         {"Consists%20Path=D:\\Trains\\\n"}, false},
        {"a section left open",
         "[Paths]\nProgram%20Path=/games/msts\nEditor%20Path=/usr/bin/kate\n[Settings\n"
         "Show%20Wagons=Freight\nMainLeft=1200\n",
         {"[Settings\n"}, false},
        {"keys typed by hand, Windows line ends",
         "[Paths]\r\nProgram Path = /games/msts\r\nEditor Path=/usr/bin/kate\r\n\r\n[Settings]\r\n"
         "Show Wagons = Freight\r\nMainLeft=1200\r\n",
         {"\r\nEditor Path=/usr/bin/kate\r\n", "Show Wagons = Freight\r\n"}, false},
    };
    for (const EditedFile& c : cases) {
        SCOPED_TRACE(c.edit);
        // Removed first, so each case starts from its own bytes rather than the previous case's
        // writes.
        QFile::remove(file());
        putFile(file(), c.bytes);
        ScopedScriptedQuestions told;

        // All four choices must read from every variant before anything is written.
        EXPECT_EQ(m_store.value(SettingKey::mstsPath), QStringLiteral("/games/msts"));
        EXPECT_EQ(m_store.value(SettingKey::editorPath), QStringLiteral("/usr/bin/kate"));
        EXPECT_EQ(m_store.value(SettingKey::wagonFilter), QStringLiteral("Freight"));
        EXPECT_EQ(m_store.integer(SettingKey::mainFormLeft), 1200);

        // A changed value, a new one in each section, one through each kind of writer.
        EXPECT_TRUE(m_store.setValue(SettingKey::mstsPath, QStringLiteral("/games/msts2")));
        EXPECT_TRUE(m_store.setValue(SettingKey::engineFilter, QStringLiteral("Diesel")));
        EXPECT_TRUE(m_store.setValue(SettingKey::viewerPath, QStringLiteral("/opt/viewer")));
        // setPlace takes the place path, and 900 must read back as the integer 900.
        EXPECT_TRUE(m_store.setPlace(SettingKey::mainFormTop, 900));

        const QByteArray after = fileBytes(file());
        for (const QByteArray& line : c.kept)
            EXPECT_TRUE(after.contains(line)) << "lost " << line.toStdString() << " from\n" << after.toStdString();
        // A mark at the start is kept exactly once: the rewrite neither drops it nor adds a second
        // one.
        if (c.bytes.startsWith(bom)) {
            EXPECT_TRUE(after.startsWith(bom));
            EXPECT_EQ(after.count(bom), 1);
        }
        EXPECT_EQ(m_store.value(SettingKey::mstsPath), QStringLiteral("/games/msts2"));
        EXPECT_EQ(m_store.value(SettingKey::editorPath), QStringLiteral("/usr/bin/kate"));
        EXPECT_EQ(m_store.value(SettingKey::viewerPath), QStringLiteral("/opt/viewer"));
        EXPECT_EQ(m_store.value(SettingKey::wagonFilter), QStringLiteral("Freight"));
        EXPECT_EQ(m_store.value(SettingKey::engineFilter), QStringLiteral("Diesel"));
        EXPECT_EQ(m_store.integer(SettingKey::mainFormLeft), 1200);
        EXPECT_EQ(m_store.integer(SettingKey::mainFormTop), 900);

        // Only a line that holds nothing readable is mentioned, once, and nothing is
        // said to be unwritable.
        ASSERT_EQ(told.script.asked.size(), c.damaged ? 1 : 0);
        if (c.damaged) {
            EXPECT_TRUE(told.script.asked[0].text.contains(QStringLiteral("damaged")));
            EXPECT_TRUE(told.script.asked[0].text.contains(QStringLiteral("Line 4 holds no \"=\": 3Dpath /opt/sfv")));
            EXPECT_TRUE(told.script.asked[0].text.contains(QDir::toNativeSeparators(file())));
        }
    }
}

TEST_F(BrokenStoreFile, ValuesReadAndWriteAsQtsOwnSettingsFilesHoldThem)
{
    // Files written before by Qt's settings classes must read as they did, and what the
    // store writes must read the same through them.
    const QString values[] = {
        QString(),
        QStringLiteral(" leading and trailing blanks "),
        QStringLiteral(R"(C:\MSTS\TRAINS\)"),
        QStringLiteral(R"(say "hi")"),
        QStringLiteral("semi;colon, comma = equals"),
        QStringLiteral("@home"),
        QStringLiteral("@@twice"),
        QStringLiteral("@Invalid()"),
        QStringLiteral("#not a comment"),
        QStringLiteral("[not a section]"),
        QStringLiteral("tab\there, line\nbreak"),
        QString(QChar(1)) + QStringLiteral("1f after a control character"),
        QStringLiteral("Züge Ünïcödé 中文 ") + QString::fromUtf8("\xF0\x9F\x9A\x82"),
        QStringLiteral("Freight 12    (34 wagons)"),
    };
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString qtFile = elsewhere.filePath(QStringLiteral("qt.conf"));
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        // Written by the store, each value must read back both through the store and through
        // QSettings on the same file.
        ASSERT_TRUE(RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("Last loaded"), value));
        EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, QStringLiteral("Last loaded")), value);
        EXPECT_EQ(QSettings(file(), QSettings::IniFormat).value(QStringLiteral("Settings/Last loaded")).toString(),
                  value);
        {
            QSettings qt(qtFile, QSettings::IniFormat);
            qt.setValue(QStringLiteral("Paths/Program Path"), value);
            qt.setValue(QStringLiteral("Settings/Last loaded"), QStringLiteral("before"));
            qt.sync();
            ASSERT_EQ(qt.status(), QSettings::NoError);
        }
        putFile(file(), fileBytes(qtFile));
        EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kPaths, QStringLiteral("Program Path")), value);
    }
}

namespace {

// Fills `folder` until the disk it lies on has no room left.
void fillUp(const QString& folder)
{
    // Unbuffered, so each write reaches the disk and a short write shows the disk is full.
    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // Stops at the first short or failed write.
    while (filler.write(block) == block.size()) {
    }
    QFile one(folder + QStringLiteral("/one more"));
    // Even one more byte must not fit: a new file cannot be opened, written and flushed.
    ASSERT_FALSE(one.open(QIODevice::WriteOnly) && one.write("x", 1) == 1 && one.flush());
}

// Stored choices read, and new ones are stored, whatever the temporary folder is like.
void expectTheStoreWorksWithoutATemporaryFolder(RegistrySettingsStore& store, const QString& file)
{
    ScopedScriptedQuestions told;
    EXPECT_EQ(store.value(SettingKey::mstsPath), QStringLiteral("/games/msts"));
    EXPECT_EQ(store.value(SettingKey::wagonFilter), QStringLiteral("Freight"));
    EXPECT_TRUE(store.setValue(SettingKey::engineFilter, QStringLiteral("Electric")));
    // The new choice is in the file itself, not only in memory.
    EXPECT_TRUE(fileBytes(file).contains("Show%20Locomotives=Electric"));
    EXPECT_EQ(store.value(SettingKey::engineFilter), QStringLiteral("Electric"));
    EXPECT_EQ(store.integer(SettingKey::mainFormLeft), 1200);
    // The streamed message is only built when the expectation fails, so asked[0] is only read when
    // something was said.
    EXPECT_TRUE(told.script.asked.isEmpty()) << told.script.asked[0].text.toStdString();
}

} // namespace

TEST_F(BrokenStoreFile, AFullTemporaryFolderDoesNotMatter)
{
    putFile(file(), kWrittenByTheProgram);
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString temporary = base.filePath(QStringLiteral("tmp"));
    // A 64 KiB file system mounted at the temporary folder's path, which fillUp then fills.
    SmallDisk disk(temporary, 64 * 1024);
    if (!disk.active())
        GTEST_SKIP() << "no small disk can be mounted here: " << disk.whyNot().toStdString();
    fillUp(temporary);
    ScopedEnvironment tmpdir("TMPDIR", temporary);
    expectTheStoreWorksWithoutATemporaryFolder(m_store, file());
}

TEST_F(BrokenStoreFile, AnUnusableTemporaryFolderDoesNotMatter)
{
    putFile(file(), kWrittenByTheProgram);
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString notAFolder = base.filePath(QStringLiteral("tmp"));
    // A plain file stands where TMPDIR points, so no temporary file can be made under it.
    putFile(notAFolder, "a file where the temporary folder should be");
    ScopedEnvironment tmpdir("TMPDIR", notAFolder);
    expectTheStoreWorksWithoutATemporaryFolder(m_store, file());
}

namespace {

enum WriterVerdict : int { Wrote = 0, AWriteFailed = 20, SomethingWasSaid = 21 };

QString valueName(char copy, int i)
{
    return QStringLiteral("Copy %1 value %2").arg(QLatin1Char(copy)).arg(i);
}

} // namespace

TEST_F(BrokenStoreFile, TwoCopiesWritingAtOnceKeepEveryValueOfBoth)
{
    // One copy writes without a pause while the other stores its 20 values: both get
    // their turns, nothing is lost and nobody is told anything.
    constexpr int kValues = 20;
    putFile(file(), kWrittenByTheProgram);
    // started tells the parent that the busy copy has finished its first round, and stop tells the
    // busy copy to end.
    int started[2];
    int stop[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(stop), 0);
    // The stop pipe does not block, so the busy copy checks it after each round and keeps writing
    // while it is empty.
    ASSERT_EQ(::fcntl(stop[0], F_SETFL, O_NONBLOCK), 0);

    const pid_t busy = startChild([&]() -> int {
        ScopedScriptedQuestions told;
        bool stopAsked = false;
        // Each round rewrites the 20 A values with the round number, and reading one byte from
        // stop ends the loop.
        for (int round = 0; !stopAsked; ++round) {
            for (int i = 0; i < kValues; ++i) {
                if (!RegistrySettings::write(RegistrySettings::kSettings, valueName('A', i),
                                             QStringLiteral("round %1").arg(round)))
                    return AWriteFailed;
            }
            if (round == 0)
                (void)!::write(started[1], "r", 1);
            char c;
            stopAsked = ::read(stop[0], &c, 1) == 1;
        }
        // After the stop every A value is set to "last", so the final check knows what the busy
        // copy left.
        for (int i = 0; i < kValues; ++i) {
            if (!RegistrySettings::write(RegistrySettings::kSettings, valueName('A', i), QStringLiteral("last")))
                return AWriteFailed;
        }
        return told.script.asked.isEmpty() ? Wrote : SomethingWasSaid;
    });
    ASSERT_GT(busy, 0);
    char c;
    // Blocks until the busy copy has written a full round, so the other copy starts while writes
    // are under way.
    ASSERT_EQ(::read(started[0], &c, 1), 1); // the busy copy is under way

    const pid_t other = startChild([&]() -> int {
        ScopedScriptedQuestions told;
        for (int i = 0; i < kValues; ++i) {
            if (!RegistrySettings::write(RegistrySettings::kSettings, valueName('B', i), QStringLiteral("b%1").arg(i)))
                return AWriteFailed;
        }
        return told.script.asked.isEmpty() ? Wrote : SomethingWasSaid;
    });
    ASSERT_GT(other, 0);
    // The busy copy keeps writing until the other copy has ended, so every B write had to compete
    // with it.
    const std::optional<int> otherVerdict = exitCodeWithin(other);
    (void)!::write(stop[1], "s", 1);
    const std::optional<int> busyVerdict = exitCodeWithin(busy);
    for (int fd : {started[0], started[1], stop[0], stop[1]})
        ::close(fd);

    EXPECT_EQ(otherVerdict, std::optional<int>(Wrote));
    EXPECT_EQ(busyVerdict, std::optional<int>(Wrote));
    for (int i = 0; i < kValues; ++i) {
        EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, valueName('B', i)), QStringLiteral("b%1").arg(i));
        EXPECT_EQ(RegistrySettings::stored(RegistrySettings::kSettings, valueName('A', i)), QStringLiteral("last"));
    }
    // What was there before either copy began is kept too.
    EXPECT_EQ(m_store.value(SettingKey::mstsPath), QStringLiteral("/games/msts"));
}

TEST_F(BrokenStoreFile, AWriteKeptFromItsTurnSaysAProgramOfTheUsersHoldsTheFileAndTheNextWriteWaitsAgain)
{
    using namespace std::chrono_literals;
    putFile(file(), kWrittenByTheProgram);
    ScopedScriptedQuestions told;
    // A lock taken through SettingsFileLock on the settings folder plays the other copy.
    // acquire(0ms) takes the lock at once or gives up.
    SettingsFileLock otherCopy(QFileInfo(file()).absolutePath());
    ASSERT_EQ(otherCopy.acquire(0ms), SettingsFileLock::Outcome::Held);

    // The write waits for its turn, for more than 3 seconds as the message says, then fails and
    // the user is told once. The value still reads for this run.
    EXPECT_FALSE(m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam")));
    ASSERT_NO_FATAL_FAILURE(expectToldOnceAboutTheFile(told.script));
    EXPECT_EQ(told.script.asked[0].text.toStdString(),
              QStringLiteral("A choice could not be stored: the settings file\n%1\nwas kept busy for more than "
                             "3 seconds by another program running as you, such as another copy of %2. Later "
                             "choices are stored as usual once it is done; a choice that was not stored is kept "
                             "until this copy of the program ends.")
                  .arg(QDir::toNativeSeparators(file()), programTitle())
                  .toStdString());
    EXPECT_EQ(m_store.value(SettingKey::engineFilter), QStringLiteral("Steam"));

    // The other copy is done a moment later: the next write waits for that.
    auto done = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(300ms);
        otherCopy.release();
    });
    EXPECT_TRUE(m_store.setValue(SettingKey::wagonFilter, QStringLiteral("Tender")));
    done.wait();
    EXPECT_TRUE(fileBytes(file()).contains("Show%20Wagons=Tender"));
    // No second message, because this wait ended in time.
    EXPECT_EQ(told.script.asked.size(), 1);
}

TEST_F(BrokenStoreFile, AWriteThatFailsIsToldAlsoAfterTheDamagedNote)
{
    putFile(placedFile(), "[Paths]\nProgram%20Path=/games/msts\nSound Path\n");
    VANTOREL_READ_ONLY_FOLDER(readOnly, QFileInfo(placedFile()).absolutePath());
    ScopedScriptedQuestions told;
    EXPECT_EQ(m_store.value(SettingKey::mstsPath), QStringLiteral("/games/msts"));
    EXPECT_FALSE(m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam")));
    EXPECT_FALSE(m_store.setValue(SettingKey::wagonFilter, QStringLiteral("Tender")));
    ASSERT_EQ(told.script.asked.size(), 2);
    EXPECT_TRUE(told.script.asked[0].text.contains(QStringLiteral("damaged")));
    EXPECT_TRUE(told.script.asked[1].text.contains(QStringLiteral("cannot be written")));
}

// ---- Started with another user's home, and what the super-user left behind --------

namespace {

QString modeOf(const QString& path)
{
    // lstat reports a link as itself. The mode is given in octal without the file type, for
    // example 600.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                  : QStringLiteral("absent");
}

QString firstMessage(const ScriptedQuestions& told)
{
    return told.asked.isEmpty() ? QStringLiteral("nothing") : told.asked[0].text;
}

// Points the user's settings folder at `configFolder`, as $HOME or $XDG_CONFIG_HOME do.
void settingsFolderAt(const QString& configFolder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder);
}

// The check of a run started with `foreign` as its home: the store is in `own`, made
// for the user alone whatever the umask, and nothing in the other user's home is read,
// made, changed or replaced; nothing is said. Empty when all is so.
QString storesInTheOwnHomeOnly(const QString& foreign, const QString& own)
{
    // With umask 002, a folder made with mode 0777 would come out 775. Expecting 700 and 600 shows
    // the store sets the modes itself.
    const mode_t oldMask = ::umask(002);
    settingsFolderAt(foreign + QStringLiteral("/.config"));
    // OwnHome's home for this user becomes own, while the settings path still names the foreign
    // home.
    OwnHome::setPasswordHomeForTesting(own);
    // A snapshot of the foreign home, compared with a second one after the checks.
    const QMap<QString, QString> before = snapshotOf(foreign);
    const QString expected = own + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf");
    QString failure;
    {
        ScopedScriptedQuestions told;
        RegistrySettingsStore store;
        // The checks run in order and stop at the first failure, so failure names only the first
        // thing that went wrong.
        if (RegistrySettings::storeFile() != expected)
            failure = QStringLiteral("the store is ") + RegistrySettings::storeFile();
        else if (store.value(SettingKey::mstsPath))
            failure = QStringLiteral("the other user's choice was read");
        else if (!store.setValue(SettingKey::engineFilter, QStringLiteral("Steam"))
                 || !store.setValue(SettingKey::debugMode, QStringLiteral("on")))
            failure = QStringLiteral("a choice was not stored: ") + firstMessage(told.script);
        else if (store.value(SettingKey::debugMode) != QStringLiteral("on"))
            failure = QStringLiteral("a choice did not read back");
        else if (!told.script.asked.isEmpty())
            failure = QStringLiteral("said: ") + firstMessage(told.script);
        else if (const QString modes = modeOf(own + QStringLiteral("/.config")) + u' '
                     + modeOf(QFileInfo(expected).absolutePath()) + u' ' + modeOf(expected);
                 modes != QStringLiteral("700 700 600"))
            failure = QStringLiteral("made with the modes ") + modes;
        else if (const QString changed = changesBetween(before, snapshotOf(foreign)); !changed.isEmpty())
            failure = QStringLiteral("the other user's home changed:\n") + changed;
    }
    // Restored whichever way the checks ended, and the umask after it, so later tests and forked
    // checks start from the usual state.
    OwnHome::setPasswordHomeForTesting(std::nullopt);
    ::umask(oldMask);
    return failure;
}

// The check of a run started with `foreign` as its home when the user's own home has
// no place either: said once, nothing stored, nothing made anywhere, and the run goes
// on with what was chosen.
QString storesNothingAndSaysSoOnce(const QString& foreign, const QString& missingHome)
{
    settingsFolderAt(foreign + QStringLiteral("/.config"));
    OwnHome::setPasswordHomeForTesting(missingHome);
    const QMap<QString, QString> before = snapshotOf(foreign);
    QString failure;
    {
        ScopedScriptedQuestions told;
        RegistrySettingsStore store;
        const bool read = store.value(SettingKey::mstsPath).has_value();
        const bool stored = store.setValue(SettingKey::mstsPath, QStringLiteral("/games/msts"))
                            || store.setValue(SettingKey::engineFilter, QStringLiteral("Diesel"));
        const QString expected =
            QStringLiteral("Your choices cannot be read or stored: %1 belongs to another user (%2), and your own "
                           "home folder %3 does not exist. Choices made now are lost when the program ends.")
                .arg(QDir::toNativeSeparators(foreign + QStringLiteral("/.config")))
                .arg(OwnHome::userName(kAnotherUser))
                .arg(QDir::toNativeSeparators(missingHome));
        // Reading or storing anything fails the check before anything else is looked at. storeFile
        // must then be empty.
        if (read || stored)
            failure = QStringLiteral("a choice was read or stored");
        else if (RegistrySettings::storeFile() != QString())
            failure = QStringLiteral("the store is ") + RegistrySettings::storeFile();
        else if (told.script.asked.size() != 1 || told.script.asked[0].text != expected)
            failure = QStringLiteral("said %1 times, first: %2").arg(told.script.asked.size()).arg(firstMessage(told.script));
        else if (store.value(SettingKey::mstsPath) != QStringLiteral("/games/msts"))
            failure = QStringLiteral("the run lost what was chosen");
        else if (QFileInfo::exists(missingHome))
            failure = QStringLiteral("the missing home was made");
        else if (const QString changed = changesBetween(before, snapshotOf(foreign)); !changed.isEmpty())
            failure = QStringLiteral("the other user's home changed:\n") + changed;
    }
    OwnHome::setPasswordHomeForTesting(std::nullopt);
    return failure;
}

struct OtherHome {
    const char* what;
    bool settingsFolder; // the other user's ".config/Vantorel Light"
    bool settingsFile;   // and the settings file in it, 0600
};

class AnotherUsersHome : public RegistrySettingsTest, public ::testing::WithParamInterface<OtherHome> {
protected:
    void SetUp() override
    {
        RegistrySettingsTest::SetUp();
        ASSERT_TRUE(m_base.isValid());
        // 0755 lets the other user and the ordinary user reach their own folders under the base.
        ASSERT_EQ(::chmod(QFile::encodeName(m_base.path()).constData(), 0755), 0);
        m_foreign = m_base.filePath(QStringLiteral("alice"));
        const QString settings = m_foreign + QStringLiteral("/.config/Vantorel Light");
        // Makes either the settings folder inside the home, or only the home itself.
        ASSERT_TRUE(QDir().mkpath(GetParam().settingsFolder ? settings : m_foreign));
        if (GetParam().settingsFile)
            putFile(settings + QStringLiteral("/Vantorel Light.conf"), "[Paths]\nProgram%20Path=/home/alice/msts\n");
        // Folders anyone could write to: only the program's own care keeps it out.
        QDirIterator it(m_foreign, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        ::chmod(QFile::encodeName(m_foreign).constData(), 0777);
        while (it.hasNext())
            ::chmod(QFile::encodeName(it.next()).constData(), 0777);
        if (GetParam().settingsFile)
            ::chmod(QFile::encodeName(settings + QStringLiteral("/Vantorel Light.conf")).constData(), 0600);
        // The layout is made even without the super-user; only handing it to another user needs
        // the super-user.
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving a folder to another user needs the super-user";
        ASSERT_TRUE(giveTree(m_foreign, kAnotherUser));
    }
    void TearDown() override
    {
        OwnHome::setPasswordHomeForTesting(std::nullopt);
        RegistrySettingsTest::TearDown();
    }
    // An empty home of the user's own.
    QString ownHome(uid_t owner, const char* name)
    {
        const QString home = m_base.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkpath(home));
        EXPECT_EQ(::chown(QFile::encodeName(home).constData(), owner, owner), 0);
        return home;
    }

    TemporaryDirOthersReach m_base;
    QString m_foreign;
};

} // namespace

TEST_P(AnotherUsersHome, TheSuperUserStoresInItsOwnHomeAndLeavesTheOtherAlone)
{
    // Runs in this process as the super-user, whose own home is a fresh folder under the base.
    EXPECT_EQ(storesInTheOwnHomeOnly(m_foreign, ownHome(0, "root")).toStdString(), "");
}

TEST_P(AnotherUsersHome, AnOrdinaryUserStoresInItsOwnHomeAndLeavesTheOtherAlone)
{
    const QString own = ownHome(kNobody, "nobody");
    QString whyNot;
    // checkedAsUser runs the check as kNobody. When that cannot be done here it gives nullopt and
    // puts the reason in whyNot.
    const std::optional<QString> failure = checkedAsUser(kNobody, [&] { return storesInTheOwnHomeOnly(m_foreign, own); }, &whyNot);
    if (!failure)
        GTEST_SKIP() << whyNot.toStdString();
    EXPECT_EQ(failure->toStdString(), "");
}

TEST_P(AnotherUsersHome, WithoutAHomeOfItsOwnNothingIsStoredAndTheUserIsToldOnce)
{
    const QString missing = m_base.filePath(QStringLiteral("no such home"));
    // The ordinary user first: its child starts from this run's state as it is now.
    QString whyNot;
    const std::optional<QString> failure =
        checkedAsUser(kNobody, [&] { return storesNothingAndSaysSoOnce(m_foreign, missing); }, &whyNot);
    // Then the same check runs in this process.
    EXPECT_EQ(storesNothingAndSaysSoOnce(m_foreign, missing).toStdString(), "");
    if (!failure)
        GTEST_SKIP() << whyNot.toStdString();
    EXPECT_EQ(failure->toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnotherUsersHome,
                         ::testing::Values(OtherHome{"the other user's settings file", true, true},
                                           OtherHome{"the other user's settings folder", true, false},
                                           OtherHome{"a home without settings yet", false, false}),
                         [](const auto& info) {
                             // Names each instance after its layout, for example SettingsFile.
                             return std::string(info.param.settingsFile ? "SettingsFile"
                                                : info.param.settingsFolder ? "SettingsFolder"
                                                                            : "NoSettings");
                         });

namespace {

// Two copies store `count` values each at the same moment: every value of both is
// kept and neither is told anything. Empty when all is so.
QString twoCopiesKeepEveryValue(const QString& configFolder, int count)
{
    settingsFolderAt(configFolder);
    int go[2];
    if (::pipe(go) != 0)
        return QStringLiteral("no pipe");
    // Each child closes its copy of the write end and blocks on read. read returns only at end of
    // file, which needs every write end closed, the parent's included.
    const auto copy = [&](char name) {
        return startChild([&, name]() -> int {
            ::close(go[1]);
            char c;
            (void)!::read(go[0], &c, 1); // both start together
            ScopedScriptedQuestions told;
            for (int i = 0; i < count; ++i) {
                // valueName('A', 3) is "Copy A value 3", and each value holds its own index.
                if (!RegistrySettings::write(RegistrySettings::kSettings, valueName(name, i), QString::number(i)))
                    return AWriteFailed;
            }
            return told.script.asked.isEmpty() ? Wrote : SomethingWasSaid;
        });
    };
    const pid_t a = copy('A');
    const pid_t b = copy('B');
    ::close(go[0]);
    ::close(go[1]); // the end of the pipe lets both go
    const std::optional<int> verdictA = exitCodeWithin(a);
    const std::optional<int> verdictB = exitCodeWithin(b);
    // -2 stands for a child that hung and was killed.
    if (verdictA != std::optional<int>(Wrote) || verdictB != std::optional<int>(Wrote))
        return QStringLiteral("the copies ended with %1 and %2").arg(verdictA.value_or(-2)).arg(verdictB.value_or(-2));
    int lost = 0;
    for (char name : {'A', 'B'}) {
        for (int i = 0; i < count; ++i)
            lost += RegistrySettings::stored(RegistrySettings::kSettings, valueName(name, i)) != QString::number(i);
    }
    return lost == 0 ? QString() : QStringLiteral("%1 of %2 values lost").arg(lost).arg(2 * count);
}

struct LeftAtTheLockPath {
    const char* what;
    std::function<void(const QString& lockPath)> make;
    bool asTheOrdinaryUser; // what the super-user left, met by an ordinary user
    // The number of values each copy writes.
    int count;
};

void makeFileWithMode(const QString& path, mode_t mode)
{
    // Created empty, then given its mode with chmod, so the umask does not decide the mode.
    putFile(path, "");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

} // namespace

TEST_F(RegistrySettingsTest, CopiesTakeTurnsWhateverLiesWhereTheLockFileWas)
{
    // Earlier versions kept a lock file beside the settings file. What a run of the
    // super-user or a backup left there, or anything else in its place, must not keep
    // copies from taking turns: taking one writes nothing.
    const LeftAtTheLockPath cases[] = {
        {"the super-user's lock file, 0600", [](const QString& p) { makeFileWithMode(p, 0600); }, true, 200},
        {"the user's own lock file, read-only", [](const QString& p) { makeFileWithMode(p, 0444); }, false, 200},
        {"a FIFO", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, false, 50},
        {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, false, 50},
        {"a link to nowhere", [](const QString& p) { ASSERT_TRUE(QFile::link(p + QStringLiteral(".gone"), p)); }, false,
         50},
    };
    QString untried; // why the case of the super-user's lock could not be tried
    for (const LeftAtTheLockPath& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirOthersReach base;
        ASSERT_TRUE(base.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString config = base.filePath(QStringLiteral("config"));
        const QString settings = config + QStringLiteral("/Vantorel Light");
        ASSERT_TRUE(QDir().mkpath(settings));
        putFile(settings + QStringLiteral("/Vantorel Light.conf"), kWrittenByTheProgram);
        // The lock file's old place, beside the settings file, gets this case's content.
        ASSERT_NO_FATAL_FAILURE(c.make(settings + QStringLiteral("/Vantorel Light.conf.lock")));
        // Cases an ordinary user can make for itself run directly in this process.
        if (!c.asTheOrdinaryUser) {
            EXPECT_EQ(twoCopiesKeepEveryValue(config, c.count).toStdString(), "");
            continue;
        }
        // Only the super-user can make a file that an ordinary user then meets as someone else's.
        // Without it the case is noted and the test skipped at the end.
        if (::geteuid() != 0) {
            untried = QStringLiteral("giving the folders to an ordinary user needs the super-user");
            continue;
        }
        // The user owns the folders and the settings file; the super-user's lock stays its own.
        ASSERT_EQ(::chown(QFile::encodeName(config).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(QFile::encodeName(settings).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(QFile::encodeName(settings + QStringLiteral("/Vantorel Light.conf")).constData(), kNobody,
                          kNobody), 0);
        QString whyNot;
        const std::optional<QString> failure =
            checkedAsUser(kNobody, [&] { return twoCopiesKeepEveryValue(config, c.count); }, &whyNot);
        if (!failure) {
            untried = whyNot;
            continue;
        }
        EXPECT_EQ(failure->toStdString(), "");
    }
    // Skipped rather than passed if the one case that needs an ordinary user could not run.
    if (!untried.isEmpty())
        GTEST_SKIP() << "the super-user's lock file was not tried as an ordinary user: " << untried.toStdString();
}

namespace {

// Makes every later flock() of this process fail as on a file system that keeps no
// locks; false when the system does not let a filter be set.
bool withoutLocksOnTheDisk()
{
    // Loads the system call number. If it is flock, control falls through to return ENOLCK;
    // otherwise the jump skips one instruction and allows the call.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program {};
    program.len = sizeof filter / sizeof filter[0];
    program.filter = filter;
    // No-new-privileges must be set before an unprivileged process may install a filter. The
    // filter then holds for this process and any children it starts later.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

enum LocklessVerdict : int { NoFilter = 30, NotStored = 31, NotSaidOnce = 32 };

} // namespace

TEST_F(BrokenStoreFile, WhereNoTurnCanBeTakenTheUserIsToldOnceAndChoicesAreStored)
{
    putFile(file(), kWrittenByTheProgram);
    QString said;
    int pipeToParent[2];
    // The child's message comes back through this pipe, since what its ScopedScriptedQuestions
    // records is lost when the child exits.
    ASSERT_EQ(::pipe(pipeToParent), 0);
    // Runs in a child, so the filter, which cannot be removed, does not reach the rest of the test
    // run.
    const std::optional<int> verdict = verdictWithin([&]() -> int {
        if (!withoutLocksOnTheDisk())
            return NoFilter;
        ScopedScriptedQuestions told;
        const bool stored = m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam"))
                            && m_store.setValue(SettingKey::wagonFilter, QStringLiteral("Tender"));
        const QByteArray text = told.script.asked.isEmpty() ? QByteArray() : told.script.asked[0].text.toUtf8();
        (void)!::write(pipeToParent[1], text.constData(), size_t(text.size()));
        if (!stored)
            return NotStored;
        return told.script.asked.size() == 1 ? AllWell : NotSaidOnce;
    });
    ::close(pipeToParent[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeToParent[0], buffer, sizeof buffer)) > 0;)
        said += QString::fromUtf8(buffer, n);
    ::close(pipeToParent[0]);
    ASSERT_TRUE(verdict.has_value());
    if (*verdict == NoFilter)
        GTEST_SKIP() << "no system call filter can be set here";
    EXPECT_EQ(*verdict, AllWell);
    EXPECT_EQ(said.toStdString(),
              QStringLiteral("Copies of %2 cannot take turns at storing choices in the folder\n%1\nas the system "
                             "refuses locks there (%3). Your choices are stored all the same; should two copies "
                             "store choices at the same moment, one of them may be lost.")
                  .arg(QDir::toNativeSeparators(QFileInfo(file()).absolutePath()), programTitle(),
                       QString::fromLocal8Bit(std::strerror(ENOLCK)))
                  .toStdString());
    // Both choices reached the file although no lock could be taken.
    EXPECT_TRUE(fileBytes(file()).contains("Show%20Wagons=Tender"));
    EXPECT_TRUE(fileBytes(file()).contains("Show%20Locomotives=Steam"));
}

namespace {

// Takes the turn at the settings folder the moment a message box would be shown.
class TurnWhileShown : public ScriptedQuestions {
public:
    explicit TurnWhileShown(QString folder) : m_folder(std::move(folder)) {}
    Answer ask(const Message& message) override
    {
        // A second lock on the folder is tried with no wait at the moment the message is shown,
        // and its outcome is recorded.
        SettingsFileLock other(m_folder);
        outcomes.append(other.acquire(std::chrono::milliseconds(0)));
        return ScriptedQuestions::ask(message);
    }
    QList<SettingsFileLock::Outcome> outcomes;

private:
    QString m_folder;
};

} // namespace

TEST_F(BrokenStoreFile, AMessageShownDuringAWriteLeavesTheTurnToOthers)
{
    // A file read first for a write: its damaged line is mentioned while the write is
    // under way. Another copy can take its turn while the box is open.
    putFile(file(), "[Paths]\nProgram%20Path=/games/msts\nEditor Path /usr/bin/kate\n");
    TurnWhileShown told(QFileInfo(file()).absolutePath());
    setQuestions(&told);
    const bool stored = m_store.setValue(SettingKey::engineFilter, QStringLiteral("Steam"));
    setQuestions(nullptr);
    EXPECT_TRUE(stored);
    ASSERT_EQ(told.asked.size(), 1);
    EXPECT_TRUE(told.asked[0].text.contains(QStringLiteral("damaged")));
    // Held means the write had given up its turn while the box was open.
    EXPECT_EQ(told.outcomes, QList<SettingsFileLock::Outcome>{SettingsFileLock::Outcome::Held});
}

namespace {

// A settings file the user cannot read: said at the first read, once, and not written over.
QString unreadableIsSaidWhenRead(const QString& configFolder)
{
    settingsFolderAt(configFolder);
    const QString file = RegistrySettings::storeFile();
    const QByteArray before = fileBytes(file);
    ScopedScriptedQuestions told;
    RegistrySettingsStore store;
    const bool read = store.value(SettingKey::mstsPath).has_value();
    if (told.script.asked.size() != 1)
        return QStringLiteral("said %1 times at the first read").arg(told.script.asked.size());
    const QString expected = QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\ncannot be "
                                            "read, and writing it would lose the choices it holds. Choices made now "
                                            "are lost when the program ends.")
                                 .arg(QDir::toNativeSeparators(file));
    if (told.script.asked[0].text != expected)
        return QStringLiteral("said: ") + told.script.asked[0].text;
    // Neither the first read nor a write may succeed, and the write must not add a message.
    if (read || store.setValue(SettingKey::engineFilter, QStringLiteral("Steam")))
        return QStringLiteral("a choice was read or stored");
    if (told.script.asked.size() != 1)
        return QStringLiteral("said again at the write");
    if (store.value(SettingKey::engineFilter) != QStringLiteral("Steam"))
        return QStringLiteral("the run lost what was chosen");
    struct stat st {};
    // The file keeps its 0200 mode, so it was not rewritten or replaced.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || (st.st_mode & 0777) != 0200)
        return QStringLiteral("the file was replaced");
    return {};
}

} // namespace

TEST_F(BrokenStoreFile, AFileThatCannotBeReadIsSaidWhenReadAndNotWrittenOver)
{
    TemporaryDirOthersReach base;
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString config = base.filePath(QStringLiteral("config"));
    const QString settingsFile = config + QStringLiteral("/Vantorel Light/Vantorel Light.conf");
    putFile(settingsFile, kWrittenByTheProgram);
    // 0200 makes the file write-only for its owner.
    ASSERT_EQ(::chmod(QFile::encodeName(settingsFile).constData(), 0200), 0);
    if (::geteuid() != 0) {
        // The ordinary user running the tests is refused the read, so the check runs in this
        // process.
        EXPECT_EQ(unreadableIsSaidWhenRead(config).toStdString(), "");
        return;
    }
    // The super-user can read every file, so the folder goes to an ordinary user, who runs the
    // check.
    ASSERT_TRUE(giveTree(config, kNobody));
    QString whyNot;
    const std::optional<QString> failure = checkedAsUser(kNobody, [&] { return unreadableIsSaidWhenRead(config); }, &whyNot);
    if (!failure)
        GTEST_SKIP() << "the super-user reads every file, and " << whyNot.toStdString();
    EXPECT_EQ(failure->toStdString(), "");
}

namespace {

// What a run of the super-user with the user's home left in the user's settings
// folder, as the user meets it next: what is stored reads, and a choice that cannot be
// stored names whose file it is.
QString leftoversOfTheSuperUser(const QString& configFolder)
{
    settingsFolderAt(configFolder);
    const QString file = RegistrySettings::storeFile();
    ScopedScriptedQuestions told;
    RegistrySettingsStore store;
    if (store.value(SettingKey::mstsPath) != QStringLiteral("/games/msts"))
        return QStringLiteral("the stored choice did not read");
    const bool stored = store.setValue(SettingKey::engineFilter, QStringLiteral("Steam"));
    const QString expected = QStringLiteral("Your choices cannot be stored: the settings file\n%1\ncannot be written "
                                            "(%1 belongs to another user (%2)). Choices made now are lost when the "
                                            "program ends.")
                                 .arg(QDir::toNativeSeparators(file), OwnHome::userName(0));
    if (stored || told.script.asked.size() != 1 || told.script.asked[0].text != expected)
        return QStringLiteral("said: ") + firstMessage(told.script);
    return {};
}

} // namespace

TEST_F(RegistrySettingsTest, WhatTheSuperUserLeftIsNamedWhereAChoiceCannotBeStored)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "leaving files of the super-user's needs the super-user";
    // First the super-user's file in a folder the user owns, then a folder that is the
    // super-user's as well.
    for (const bool folderIsRoots : {false, true}) {
        SCOPED_TRACE(folderIsRoots ? "the super-user's settings folder" : "the super-user's file in the user's folder");
        TemporaryDirOthersReach base;
        ASSERT_TRUE(base.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString config = base.filePath(QStringLiteral("config"));
        const QString settings = config + QStringLiteral("/Vantorel Light");
        putFile(settings + QStringLiteral("/Vantorel Light.conf"), kWrittenByTheProgram);
        // 0644 lets the ordinary user read the file but not write it.
        ASSERT_EQ(::chmod(QFile::encodeName(settings + QStringLiteral("/Vantorel Light.conf")).constData(), 0644), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(config).constData(), kNobody, kNobody), 0);
        if (!folderIsRoots)
            ASSERT_EQ(::chown(QFile::encodeName(settings).constData(), kNobody, kNobody), 0);
        QString whyNot;
        const std::optional<QString> failure =
            checkedAsUser(kNobody, [&] { return leftoversOfTheSuperUser(config); }, &whyNot);
        if (!failure)
            GTEST_SKIP() << whyNot.toStdString();
        EXPECT_EQ(failure->toStdString(), "");
    }
}

namespace {

// Every name in a folder, hidden ones too.
std::string entriesOf(const QString& folder)
{
    // Sorted by name and joined with " | ", so two listings compare as plain strings.
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(QStringLiteral(" | "))
        .toStdString();
}

} // namespace

TEST_F(BrokenStoreFile, AFullDiskOrAKillAfterAnyFileOperationLeavesTheFileWhole)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Points scratch files at scratch, the same folder removeLeftovers is given below.
    ScopedEnvironment privatePlace("VANTOREL_SCRATCH_BASE", scratch.path());
    const QString section = RegistrySettings::kPaths;
    const QString name = QStringLiteral("Editor Path");

    // A fresh settings folder holding a settings file in a mode its user chose, with an
    // access ACL where the disk keeps them, and the lock file a write leaves: the names
    // in it are what must be there after a write, and the file keeps its mode and ACL.
    std::optional<QTemporaryDir> folder;
    std::string before;
    QByteArray acl;
    const auto startFrom = [&] {
        // A fresh folder each time: emplace drops the previous QTemporaryDir together with its
        // contents.
        folder.emplace();
        ASSERT_TRUE(folder->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder->path());
        putFile(file(), kWrittenByTheProgram);
        ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), 0640), 0);
        // An ACL is set only where the disk keeps them. Elsewhere acl holds whatever accessAclOf
        // reports, and it is compared the same way.
        if (whyNoAccessAcls(folder->path()).isEmpty()) {
            ASSERT_EQ(setAccessAcl(file(), {6, 4, 0, {{kAnotherUser, 4}}, {}, 4}), 0);
        }
        acl = accessAclOf(file());
        // Holds that value already: the turn is taken, nothing is written.
        ASSERT_TRUE(RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("MainLeft"), QStringLiteral("1200")));
        ASSERT_EQ(fileBytes(file()), kWrittenByTheProgram);
        before = entriesOf(QFileInfo(file()).absolutePath());
    };

    // A clean write names the operations.
    ASSERT_NO_FATAL_FAILURE(startFrom());
    QList<QByteArray> operations;
    // The probe is called with each file operation's name during a write. The comma expression
    // appends the name and returns 0, which lets the operation go on.
    setFileOperationProbe([&operations](const char* operation) { return operations << operation, 0; });
    EXPECT_TRUE(RegistrySettings::write(section, name, QStringLiteral("/usr/bin/vim")));
    setFileOperationProbe({});
    const QByteArray changed = fileBytes(file());
    ASSERT_TRUE(changed.contains("Editor%20Path=/usr/bin/vim")) << changed.toStdString();
    // From the rename on the new file is in place: a failure reported there is none.
    const qsizetype renamedAt = operations.indexOf("rename");
    // The rename must come after at least one earlier operation.
    ASSERT_GE(renamedAt, 1) << QByteArrayList(operations).join(", ").toStdString();

    // For each operation in turn, one write fails at that operation and one write is killed at it.
    for (qsizetype step = 0; step < operations.size(); ++step) {
        SCOPED_TRACE("after \"" + operations[step].toStdString() + '"');
        {
            // The disk is full right there.
            ASSERT_NO_FATAL_FAILURE(startFrom());
            ScopedScriptedQuestions told;
            qsizetype count = 0;
            // The probe reports ENOSPC only at the step-th operation, counting from 0.
            setFileOperationProbe([&](const char*) { return count++ == step ? ENOSPC : 0; });
            const bool written = RegistrySettings::write(section, name, QStringLiteral("/usr/bin/vim"));
            setFileOperationProbe({});
            // Failing before the rename leaves the old file and gives one message. From the rename
            // on, the write counts as done.
            EXPECT_EQ(written, step >= renamedAt);
            if (written) {
                EXPECT_EQ(fileBytes(file()), changed);
                EXPECT_TRUE(told.script.asked.isEmpty());
            } else {
                EXPECT_EQ(fileBytes(file()), kWrittenByTheProgram);
                expectToldOnceAboutTheFile(told.script);
                EXPECT_TRUE(told.script.asked.value(0).text.contains(QStringLiteral("cannot be stored")));
                EXPECT_TRUE(told.script.asked.value(0).text.contains(QStringLiteral("(the disk is full)")));
            }
            // In both outcomes the mode, the ACL and the folder listing are unchanged.
            EXPECT_EQ(modeOf(file()), QStringLiteral("640"));
            EXPECT_EQ(accessAclOf(file()), acl);
            EXPECT_EQ(entriesOf(QFileInfo(file()).absolutePath()), before);
        }
        {
            // The run is killed right there.
            ASSERT_NO_FATAL_FAILURE(startFrom());
            // Flushes stdio buffers before fork, so the child does not write the parent's buffered
            // output a second time.
            fflush(nullptr);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                qsizetype count = 0;
                setFileOperationProbe([&](const char*) {
                    // Exits at once at the step-th operation, like a kill. Exit code 1 means that
                    // step was never reached.
                    if (count++ == step)
                        ::_exit(0);
                    return 0;
                });
                RegistrySettings::write(section, name, QStringLiteral("/usr/bin/vim"));
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed";
            const QByteArray left = fileBytes(file());
            // The file holds either the old content or the new, never a mix.
            EXPECT_TRUE(left == kWrittenByTheProgram || left == changed) << left.toStdString();
            EXPECT_EQ(modeOf(file()), QStringLiteral("640"));
            EXPECT_EQ(accessAclOf(file()), acl);

            // The next run's start-up removes what the killed one left, and it stores again.
            ScratchFolder::removeLeftovers(scratch.path(), QDateTime::currentDateTimeUtc().addSecs(2),
                                           RegistrySettings::storeFolder());
            EXPECT_EQ(entriesOf(QFileInfo(file()).absolutePath()), before);
            ScopedScriptedQuestions told;
            EXPECT_TRUE(RegistrySettings::write(section, name, QStringLiteral("/usr/bin/nano")));
            EXPECT_TRUE(told.script.asked.isEmpty());
            EXPECT_EQ(RegistrySettings::stored(section, name), QStringLiteral("/usr/bin/nano"));
            // The next write's content is the clean write's content with the new value in place.
            QByteArray expected = changed;
            expected.replace("/usr/bin/vim", "/usr/bin/nano");
            EXPECT_EQ(fileBytes(file()), expected);
            EXPECT_EQ(accessAclOf(file()), acl);
            EXPECT_EQ(entriesOf(QFileInfo(file()).absolutePath()), before);
        }
    }
}
