// The light edition's settings store where links lie in its way and where other users
// could reach its folder: a link of the user's own to a folder or file of the user's
// own is used where it leads, a link that appears after the check is never written
// through, a link into another user's folder is never followed, and only the user's
// own copies take turns. Each is tried by the super-user and by an ordinary user.
#include "light/RegistrySettings.h"

#include "common/OwnHome.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/SafeRewrite.h"

#include "AccessAcl.h"
#include "AsAnotherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QString kTurnsFile = QStringLiteral(".Vantorel Light.turns");

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool put(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QString modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                  : QStringLiteral("absent");
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Points the user's settings folder at `configFolder`, as $HOME or $XDG_CONFIG_HOME do.
void settingsFolderAt(const QString& configFolder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configFolder);
}

QString saidFirst(const ScriptedQuestions& told)
{
    return told.asked.isEmpty() ? QStringLiteral("nothing") : told.asked[0].text;
}

// `count` choices stored by this process and by a child at the same moment: every
// choice of both kept and nothing said. Empty when all is so.
QString twoCopiesKeepEveryChoice(int count)
{
    const auto name = [](char copy, int i) { return QStringLiteral("Copy %1 value %2").arg(QLatin1Char(copy)).arg(i); };
    const auto store = [&](char copy) {
        ScopedScriptedQuestions told;
        for (int i = 0; i < count; ++i) {
            if (!RegistrySettings::write(RegistrySettings::kSettings, name(copy, i), QString::number(i)))
                return QStringLiteral("a choice of copy %1 was not stored: %2").arg(QLatin1Char(copy)).arg(saidFirst(told.script));
        }
        return told.script.asked.isEmpty() ? QString() : QStringLiteral("said: ") + saidFirst(told.script);
    };
    const pid_t other = ::fork();
    if (other == 0)
        ::_exit(store('B').isEmpty() ? 0 : 1);
    const QString failure = store('A');
    int status = 0;
    ::waitpid(other, &status, 0);
    if (!failure.isEmpty())
        return failure;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the other copy failed");
    for (char copy : {'A', 'B'}) {
        for (int i = 0; i < count; ++i) {
            if (RegistrySettings::stored(RegistrySettings::kSettings, name(copy, i)) != QString::number(i))
                return QStringLiteral("a choice of copy %1 was lost").arg(QLatin1Char(copy));
        }
    }
    return {};
}

// A folder every user can reach, whatever folder the checkout lies in, and in it a
// home of the user the checks run as.
class SettingsPlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(m_base.path()).constData(), 0755), 0);
    }
    void TearDown() override { OwnHome::setPasswordHomeForTesting(std::nullopt); }

    QString at(const QString& relative) const { return m_base.filePath(relative); }

    // Runs `check` as an ordinary user in a child and as the super-user here, after
    // `layout` has laid out the files in a home of each (they are that user's). The
    // child first: it starts from this run's state as it is now, nothing told yet.
    void asEachUser(const QString& name, const std::function<void(const QString& home)>& layout,
                    const std::function<QString(const QString& home)>& check)
    {
        if (::geteuid() != 0) {
            std::cout << "not tried as another ordinary user: that needs the super-user\n";
        } else if (const QString why = m_base.whyOthersCannotReach(); !why.isEmpty()) {
            std::cout << "not tried as another ordinary user: " << why.toStdString() << '\n';
        } else {
            SCOPED_TRACE("an ordinary user");
            const QString home = at(name + QStringLiteral("-nobody"));
            ASSERT_TRUE(QDir().mkpath(home));
            ASSERT_NO_FATAL_FAILURE(layout(home));
            ASSERT_TRUE(giveTree(home, kNobody));
            QString whyNot;
            const std::optional<QString> failure = checkedAsUser(kNobody, [&] { return check(home); }, &whyNot);
            ASSERT_TRUE(failure.has_value()) << whyNot.toStdString();
            EXPECT_EQ(failure->toStdString(), "");
        }
        SCOPED_TRACE("the running user");
        const QString home = at(name + QStringLiteral("-own"));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_NO_FATAL_FAILURE(layout(home));
        EXPECT_EQ(check(home).toStdString(), "");
    }

    TemporaryDirOthersReach m_base;
};

const QByteArray kStored = "[Paths]\nProgram%20Path=/games/msts\n";

struct LinkedLayout {
    const char* what;
    bool folderLinked; // .config/Vantorel Light -> dotfiles/light
    bool fileLinked;   // Vantorel Light.conf -> the file in dotfiles
};

} // namespace

TEST_F(SettingsPlaces, LinksOfTheUsersOwnAreUsedWhereTheyLeadAndCopiesTakeTurnsThere)
{
    const LinkedLayout layouts[] = {
        {"a linked settings folder", true, false},
        {"a linked settings file", false, true},
        {"both, the file by a relative link", true, true},
    };
    for (const LinkedLayout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // Where the user's things really are; the settings folder as earlier versions made it (0755).
        const auto lay = [&layout](const QString& home) {
            const QString settings = home + QStringLiteral("/.config/Vantorel Light");
            const QString dotfiles = home + QStringLiteral("/dotfiles/light");
            ASSERT_TRUE(QDir().mkpath(dotfiles));
            ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config")));
            ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0755), 0);
            if (layout.folderLinked)
                ASSERT_TRUE(QFile::link(dotfiles, settings));
            else
                ASSERT_TRUE(QDir().mkpath(settings));
            if (layout.fileLinked) {
                ASSERT_TRUE(put(home + QStringLiteral("/dotfiles/light.conf"), kStored, 0600));
                ASSERT_TRUE(QFile::link(QStringLiteral("../light.conf"), dotfiles + QStringLiteral("/Vantorel Light.conf")));
                if (!layout.folderLinked) {
                    ASSERT_TRUE(QFile::link(home + QStringLiteral("/dotfiles/light.conf"),
                                            settings + QStringLiteral("/Vantorel Light.conf")));
                }
            } else {
                ASSERT_TRUE(put(dotfiles + QStringLiteral("/Vantorel Light.conf"), kStored, 0600));
                if (!layout.folderLinked) {
                    ASSERT_TRUE(QFile::rename(dotfiles + QStringLiteral("/Vantorel Light.conf"),
                                              settings + QStringLiteral("/Vantorel Light.conf")));
                }
            }
        };
        const auto check = [&layout](const QString& home) -> QString {
            settingsFolderAt(home + QStringLiteral("/.config"));
            OwnHome::setPasswordHomeForTesting(home);
            const QString settings = home + QStringLiteral("/.config/Vantorel Light");
            const QString folder = layout.folderLinked ? home + QStringLiteral("/dotfiles/light") : settings;
            const QString file = layout.fileLinked ? home + QStringLiteral("/dotfiles/light.conf")
                                                   : folder + QStringLiteral("/Vantorel Light.conf");
            ScopedScriptedQuestions told;
            RegistrySettingsStore store;
            if (RegistrySettings::storeFile() != file)
                return QStringLiteral("the store is ") + RegistrySettings::storeFile();
            if (store.value(SettingKey::mstsPath) != QStringLiteral("/games/msts"))
                return QStringLiteral("the stored choice did not read: ") + saidFirst(told.script);
            if (const QString failure = twoCopiesKeepEveryChoice(20); !failure.isEmpty())
                return failure;
            if (!told.script.asked.isEmpty())
                return QStringLiteral("said: ") + saidFirst(told.script);
            if ((layout.folderLinked && !isLink(settings))
                || (layout.fileLinked && !isLink(settings + QStringLiteral("/Vantorel Light.conf"))))
                return QStringLiteral("a link was replaced");
            if (!bytesOf(file).startsWith(kStored) || !bytesOf(file).contains("Copy%20B%20value%2019=19"))
                return QStringLiteral("the file the link names holds ") + QString::fromUtf8(bytesOf(file));
            // Turns are taken in the folder the settings folder leads to, made the user's alone.
            if (const QString modes = modeOf(folder) + u' ' + modeOf(file) + u' '
                                      + modeOf(folder + u'/' + kTurnsFile);
                modes != QStringLiteral("700 600 600"))
                return QStringLiteral("modes ") + modes;
            return {};
        };
        asEachUser(QString::fromLatin1(layout.what), lay, check);
    }
}

TEST_F(SettingsPlaces, ASettingsFileTurnedIntoALinkDuringWritesNeverSendsAWriteWhereItLeads)
{
    // Once the store was checked (by its first choice), the settings file is swapped
    // again and again for a link to the user's notes while choices are stored: the
    // notes never change, however the turns fall.
    const QByteArray notes = "Buy coal.\nOil the points.\n";
    const auto lay = [&notes](const QString& home) {
        ASSERT_TRUE(put(home + QStringLiteral("/notes.txt"), notes, 0644));
        ASSERT_TRUE(put(home + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf"), kStored, 0600));
    };
    const auto check = [&notes](const QString& home) -> QString {
        settingsFolderAt(home + QStringLiteral("/.config"));
        OwnHome::setPasswordHomeForTesting(home);
        const QString file = home + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf");
        const QByteArray fileName = QFile::encodeName(file);
        const QByteArray spare = QFile::encodeName(file + QStringLiteral(".spare"));
        if (!RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("First"), QStringLiteral("1")))
            return QStringLiteral("the first choice was not stored");
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            while (!stop) {
                // The file is put aside and a link takes its place; then the file comes back.
                ::unlink(spare.constData());
                if (::link(fileName.constData(), spare.constData()) != 0)
                    continue;
                const QByteArray link = fileName + ".link";
                ::unlink(link.constData());
                if (::symlink(QFile::encodeName(home + QStringLiteral("/notes.txt")).constData(), link.constData()) == 0
                    && ::rename(link.constData(), fileName.constData()) == 0)
                    ++swaps;
                std::this_thread::yield();
                ::rename(spare.constData(), fileName.constData());
            }
        });
        int stored = 0;
        QStringList said;
        {
            ScopedScriptedQuestions told;
            for (int i = 0; i < 300; ++i)
                stored += RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("Value %1").arg(i % 41),
                                                  QString::number(i));
            for (const Message& message : told.script.asked)
                said << message.text;
        }
        stop = true;
        swapper.join();
        // Where a write met the link, the user hears once what happened.
        const QString expected =
            QStringLiteral("Your choices cannot be read or stored: the settings file\n%1\nwas replaced by a link while "
                           "%2 was running, and a link put there after the start is not followed. Start %2 again to "
                           "use the file the link leads to. Choices made now are lost when the program ends.")
                .arg(QDir::toNativeSeparators(file), programTitle());
        if (said.size() > 1 || (said.size() == 1 && said[0] != expected))
            return QStringLiteral("said: ") + said.join(u'\n');
        if (bytesOf(home + QStringLiteral("/notes.txt")) != notes)
            return QStringLiteral("the notes were written: ") + QString::fromUtf8(bytesOf(home + QStringLiteral("/notes.txt")));
        if (swaps == 0)
            return QStringLiteral("the file was never swapped (%1 choices stored)").arg(stored);
        return {};
    };
    asEachUser(QStringLiteral("swapped"), lay, check);
}

TEST_F(SettingsPlaces, ALinkIntoAnotherUsersFolderIsNeverFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs the super-user";
    // The user's settings file leads into another user's folder: nothing of theirs is
    // read or written, and the user hears once why choices cannot be stored.
    const QString theirs = at(QStringLiteral("alice"));
    const QByteArray theirBytes = "[Paths]\nEditor%20Path=/home/alice/bin/editor\n";
    ASSERT_TRUE(put(theirs + QStringLiteral("/light.conf"), theirBytes, 0666));
    ASSERT_TRUE(giveTree(theirs, kAnotherUser));
    const auto lay = [&theirs](const QString& home) {
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config/Vantorel Light")));
        ASSERT_TRUE(QFile::link(theirs + QStringLiteral("/light.conf"),
                                home + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf")));
    };
    const auto check = [&](const QString& home) -> QString {
        settingsFolderAt(home + QStringLiteral("/.config"));
        OwnHome::setPasswordHomeForTesting(home);
        ScopedScriptedQuestions told;
        RegistrySettingsStore store;
        const bool read = store.value(SettingKey::editorPath).has_value();
        const bool stored = store.setValue(SettingKey::engineFilter, QStringLiteral("Steam"))
                            || store.setValue(SettingKey::wagonFilter, QStringLiteral("Tender"));
        const QString expected =
            QStringLiteral("Your choices cannot be read or stored: %1 belongs to another user (%2). Choices made now "
                           "are lost when the program ends.")
                .arg(QDir::toNativeSeparators(theirs), OwnHome::userName(kAnotherUser));
        if (read || stored)
            return QStringLiteral("a choice was read or stored");
        if (told.script.asked.size() != 1 || told.script.asked[0].text != expected)
            return QStringLiteral("said %1 times, first: %2").arg(told.script.asked.size()).arg(saidFirst(told.script));
        if (bytesOf(theirs + QStringLiteral("/light.conf")) != theirBytes
            || !isLink(home + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf")))
            return QStringLiteral("the link or what it leads to changed");
        if (store.value(SettingKey::engineFilter) != QStringLiteral("Steam"))
            return QStringLiteral("the run lost what was chosen");
        return {};
    };
    asEachUser(QStringLiteral("into another's"), lay, check);
}

namespace {

// Another user, in a child process, who opened the user's settings folder, or a file in
// it, while it was open to all (0755, 0644: as earlier versions made the folder, as a
// restore without modes leaves both) and holds it locked the ways copies of the
// program take turns.
class ForeignHolder {
public:
    // `held`: the name in `folder` of what is held; empty for the folder itself.
    explicit ForeignHolder(const QString& folder, const QString& held = {})
    {
        int toChild[2];
        int toParent[2];
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0)
            return;
        const QByteArray name = QFile::encodeName(held.isEmpty() ? folder : folder + u'/' + held);
        const QByteArray turnsName = QFile::encodeName(folder + u'/' + kTurnsFile);
        m_child = ::fork();
        if (m_child == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            char said = 'F';
            int fd = -1;
            if (::setgroups(0, nullptr) == 0 && ::setgid(kAnotherUser) == 0 && ::setuid(kAnotherUser) == 0) {
                fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                struct flock waiting {};
                waiting.l_type = F_RDLCK;
                waiting.l_whence = SEEK_SET;
                waiting.l_len = 1;
                if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_OFD_SETLK, &waiting) == 0)
                    said = 'H';
            }
            (void)!::write(toParent[1], &said, 1);
            char c;
            // Asked again later: can the file copies now take turns at be opened too?
            if (::read(toChild[0], &c, 1) == 1) {
                const int turns = fd < 0 ? -1 : ::open(turnsName.constData(), O_RDONLY | O_NONBLOCK);
                said = turns >= 0 ? 'O' : 'D';
                (void)!::write(toParent[1], &said, 1);
                (void)!::read(toChild[0], &c, 1); // held until the parent is done
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        m_toChild = toChild[1];
        m_fromChild = toParent[0];
        char said = 0;
        m_holds = m_child > 0 && ::read(m_fromChild, &said, 1) == 1 && said == 'H';
    }
    ~ForeignHolder()
    {
        if (m_toChild >= 0)
            ::close(m_toChild);
        if (m_fromChild >= 0)
            ::close(m_fromChild);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    bool holds() const { return m_holds; }
    // Whether the other user could open the file copies take turns at.
    bool opensTheTurns()
    {
        char said = 0;
        return ::write(m_toChild, "?", 1) == 1 && ::read(m_fromChild, &said, 1) == 1 && said == 'O';
    }

private:
    pid_t m_child = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    bool m_holds = false;
};

} // namespace

TEST_F(SettingsPlaces, AnotherUserHoldingTheSettingsFolderKeepsNoChoiceWaiting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as another user needs the super-user";
    if (const QString why = m_base.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const auto lay = [](const QString& home) {
        ASSERT_TRUE(put(home + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf"), kStored, 0600));
        ASSERT_EQ(::chmod(QFile::encodeName(home + QStringLiteral("/.config/Vantorel Light")).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(home + QStringLiteral("/.config")).constData(), 0755), 0);
    };
    // Nine choices, as at the end of a run: each is stored, nothing is said.
    const auto nineChoices = [](const QString& home) -> QString {
        settingsFolderAt(home + QStringLiteral("/.config"));
        OwnHome::setPasswordHomeForTesting(home);
        ScopedScriptedQuestions told;
        for (int i = 0; i < 9; ++i) {
            if (!RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("Choice %1").arg(i), QString::number(i)))
                return QStringLiteral("choice %1 was not stored: %2").arg(i).arg(saidFirst(told.script));
        }
        return told.script.asked.isEmpty() ? QString() : QStringLiteral("said: ") + saidFirst(told.script);
    };
    for (const uid_t user : {uid_t(0), kNobody}) {
        SCOPED_TRACE(user == 0 ? "the super-user" : "an ordinary user");
        const QString home = at(QStringLiteral("home-%1").arg(user));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_NO_FATAL_FAILURE(lay(home));
        ASSERT_TRUE(giveTree(home, user));
        const QString folder = home + QStringLiteral("/.config/Vantorel Light");
        ForeignHolder other(folder);
        ASSERT_TRUE(other.holds());
        if (user == 0) {
            EXPECT_EQ(nineChoices(home).toStdString(), "");
        } else {
            QString whyNot;
            const std::optional<QString> failure = checkedAsUser(user, [&] { return nineChoices(home); }, &whyNot);
            ASSERT_TRUE(failure.has_value()) << whyNot.toStdString();
            EXPECT_EQ(failure->toStdString(), "");
        }
        EXPECT_EQ(modeOf(folder).toStdString(), "700");
        EXPECT_EQ(modeOf(folder + u'/' + kTurnsFile).toStdString(), "600");
        EXPECT_FALSE(other.opensTheTurns());
    }
}

namespace {

// Nine choices, as at the end of a run: each is stored, and nothing is said. Empty when
// all is so.
QString nineChoicesStored(const QString& home)
{
    settingsFolderAt(home + QStringLiteral("/.config"));
    OwnHome::setPasswordHomeForTesting(home);
    ScopedScriptedQuestions told;
    for (int i = 0; i < 9; ++i) {
        if (!RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("Choice %1").arg(i), QString::number(i)))
            return QStringLiteral("choice %1 was not stored: %2").arg(i).arg(saidFirst(told.script));
    }
    if (!told.script.asked.isEmpty())
        return QStringLiteral("said: ") + saidFirst(told.script);
    const QByteArray stored = bytesOf(home + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf"));
    if (!stored.startsWith(kStored) || !stored.contains("Choice%208=8"))
        return QStringLiteral("the file holds ") + QString::fromUtf8(stored);
    return {};
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// The file copies take turns at, as a restore without modes leaves it (0644 in a folder
// of 0755), was opened by another user, who holds it the ways copies take turns: no
// choice waits for that user, every one is stored, and no message blames another copy.
// The file is never tightened and used: a fresh one, that user's handle cannot reach,
// takes its place.
TEST_F(SettingsPlaces, AnotherUserHoldingATurnsFileOpenedWhileItWasReadableKeepsNoChoiceWaiting)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as another user needs the super-user";
    if (const QString why = m_base.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (const uid_t user : {uid_t(0), kNobody}) {
        SCOPED_TRACE(user == 0 ? "the super-user" : "an ordinary user");
        const QString home = at(QStringLiteral("restored-%1").arg(user));
        const QString folder = home + QStringLiteral("/.config/Vantorel Light");
        const QString turns = folder + u'/' + kTurnsFile;
        ASSERT_TRUE(put(folder + QStringLiteral("/Vantorel Light.conf"), kStored, 0600));
        ASSERT_TRUE(put(turns, {}, 0644));
        for (const QString& restored : {folder, home + QStringLiteral("/.config"), home})
            ASSERT_EQ(::chmod(QFile::encodeName(restored).constData(), 0755), 0);
        ASSERT_TRUE(giveTree(home, user));
        const ino_t held = inodeOf(turns);
        ForeignHolder other(folder, kTurnsFile);
        ASSERT_TRUE(other.holds());
        if (user == 0) {
            EXPECT_EQ(nineChoicesStored(home).toStdString(), "");
        } else {
            QString whyNot;
            const std::optional<QString> failure = checkedAsUser(user, [&] { return nineChoicesStored(home); }, &whyNot);
            ASSERT_TRUE(failure.has_value()) << whyNot.toStdString();
            EXPECT_EQ(failure->toStdString(), "");
        }
        EXPECT_EQ(modeOf(turns).toStdString(), "600");
        EXPECT_NE(inodeOf(turns), held);
        EXPECT_FALSE(other.opensTheTurns());
    }
}

// What the program finds where copies take turns: its own empty file open to others is
// replaced by a fresh one, even by two copies storing choices at once; one of the
// user's alone is used as it is; a file with something in it is not the program's to
// remove, so it stays, the user is told that copies cannot take turns, and every
// choice is stored all the same.
TEST_F(SettingsPlaces, ATurnsFileOpenToOthersIsReplacedOnlyWhenItIsTheProgramsOwn)
{
    struct Found {
        const char* what;
        QByteArray bytes;
        mode_t mode;
        bool replaced;
        bool told;
    };
    const Found cases[] = {
        {"empty, open to others", {}, 0644, true, false},
        {"empty, readable by the group", {}, 0640, true, false},
        {"empty, the user's alone", {}, 0600, false, false},
        {"holding a note, open to others", "not the program's\n", 0644, false, true},
    };
    for (const Found& found : cases) {
        SCOPED_TRACE(found.what);
        const auto lay = [&found](const QString& home) {
            const QString folder = home + QStringLiteral("/.config/Vantorel Light");
            ASSERT_TRUE(put(folder + QStringLiteral("/Vantorel Light.conf"), kStored, 0600));
            ASSERT_TRUE(put(folder + u'/' + kTurnsFile, found.bytes, found.mode));
        };
        const auto check = [&found](const QString& home) -> QString {
            settingsFolderAt(home + QStringLiteral("/.config"));
            OwnHome::setPasswordHomeForTesting(home);
            const QString folder = home + QStringLiteral("/.config/Vantorel Light");
            const QString turns = folder + u'/' + kTurnsFile;
            // Held open here, so that a fresh file cannot be given its number.
            const int before = ::open(QFile::encodeName(turns).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const auto closeBefore = qScopeGuard([before] { ::close(before); });
            struct stat laidOut {};
            if (::fstat(before, &laidOut) != 0)
                return QStringLiteral("the file laid out cannot be opened");
            ScopedScriptedQuestions told;
            // Two copies at once where they can take turns; where they cannot, the
            // first choice tells so, and once.
            if (!found.told) {
                if (const QString failure = twoCopiesKeepEveryChoice(20); !failure.isEmpty())
                    return failure;
            }
            for (int i = 0; i < 3; ++i) {
                if (!RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("Own %1").arg(i), QStringLiteral("x")))
                    return QStringLiteral("a choice was not stored: ") + saidFirst(told.script);
            }
            if ((inodeOf(turns) != laidOut.st_ino) != found.replaced)
                return found.replaced ? QStringLiteral("the file was used as it stands") : QStringLiteral("the file was replaced");
            const QStringList left = QDir(folder).entryList({kTurnsFile + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System);
            if (left != QStringList{kTurnsFile})
                return QStringLiteral("the folder holds ") + left.join(u' ');
            if (found.replaced && modeOf(turns) != QStringLiteral("600"))
                return QStringLiteral("the fresh file has mode ") + modeOf(turns);
            if (!found.replaced && bytesOf(turns) != found.bytes)
                return QStringLiteral("the file now holds ") + QString::fromUtf8(bytesOf(turns));
            const QString expected = QStringLiteral("Copies of %2 cannot take turns at storing choices in the folder\n%1\n"
                                                    "as the file %3 in it holds something this program did not put "
                                                    "there. Your choices are stored all the same; should two copies "
                                                    "store choices at the same moment, one of them may be lost.")
                                         .arg(QDir::toNativeSeparators(folder), programTitle(), kTurnsFile);
            if (found.told ? told.script.asked.size() != 1 || told.script.asked[0].text != expected
                           : !told.script.asked.isEmpty())
                return QStringLiteral("said %1 times, first: %2").arg(told.script.asked.size()).arg(saidFirst(told.script));
            if (!bytesOf(folder + QStringLiteral("/Vantorel Light.conf")).contains("Own%202=x"))
                return QStringLiteral("the choices were not stored");
            return {};
        };
        asEachUser(QString::fromLatin1(found.what), lay, check);
    }
}

TEST_F(SettingsPlaces, AnotherUsersTurningLinkLeadsNoStartIntoTheirFilesOrThroughTheirLinks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a home to another user needs the super-user";
    // Started with the other user's home while that user turns its ~/.config between
    // the running user's own settings folder, a folder of its own with its own choices,
    // and one whose settings file leads to a file only the running user may write.
    // Each of a hundred starts reads and stores in the running user's own file only.
    constexpr int kStarts = 100;
    const QByteArray secret = "[Paths]\nEditor%20Path=/only/mine\n";
    const QByteArray theirs = "[Paths]\nEditor%20Path=/home/alice/editor\n";
    for (const uid_t user : {kNobody, uid_t(0)}) {
        SCOPED_TRACE(user == 0 ? "the super-user" : "an ordinary user");
        const QString own = at(QStringLiteral("own-%1").arg(user));
        const QString alice = at(QStringLiteral("alice-%1").arg(user));
        const QString mine = at(QStringLiteral("mine-%1.conf").arg(user));
        ASSERT_TRUE(put(own + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf"), kStored, 0600));
        ASSERT_TRUE(put(mine, secret, 0600));
        ASSERT_TRUE(put(alice + QStringLiteral("/theirs/Vantorel Light/Vantorel Light.conf"), theirs, 0644));
        ASSERT_TRUE(QDir().mkpath(alice + QStringLiteral("/trap/Vantorel Light")));
        ASSERT_TRUE(QFile::link(mine, alice + QStringLiteral("/trap/Vantorel Light/Vantorel Light.conf")));
        ASSERT_TRUE(giveTree(own, user));
        ASSERT_TRUE(giveTree(alice, kAnotherUser));
        ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), user, user), 0);
        QMap<QString, QString> before = snapshotOf(alice);

        std::atomic<bool> stop{false};
        std::thread turner([&] {
            const QByteArray targets[] = {QFile::encodeName(own + QStringLiteral("/.config")),
                                          QFile::encodeName(alice + QStringLiteral("/theirs")),
                                          QFile::encodeName(alice + QStringLiteral("/trap"))};
            const QByteArray next = QFile::encodeName(alice + QStringLiteral("/next"));
            const QByteArray config = QFile::encodeName(alice + QStringLiteral("/.config"));
            for (int turn = 0; !stop; ++turn) {
                ::unlink(next.constData());
                if (::symlink(targets[turn % 3].constData(), next.constData()) == 0
                    && ::lchown(next.constData(), kAnotherUser, kAnotherUser) == 0)
                    ::rename(next.constData(), config.constData());
            }
        });
        // Each start a process of its own, as the program's runs are.
        const auto starts = [&]() -> QString {
            QString failures;
            for (int start = 0; start < kStarts && failures.isEmpty(); ++start) {
                const pid_t run = ::fork();
                if (run == 0) {
                    settingsFolderAt(alice + QStringLiteral("/.config"));
                    OwnHome::setPasswordHomeForTesting(own);
                    ScopedScriptedQuestions told;
                    RegistrySettingsStore store;
                    if (store.value(SettingKey::editorPath).has_value())
                        ::_exit(1);
                    if (!store.setValue(SettingKey::debugMode, QStringLiteral("on")))
                        ::_exit(2);
                    ::_exit(told.script.asked.isEmpty() ? 0 : 3);
                }
                int status = 0;
                ::waitpid(run, &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    failures = QStringLiteral("start %1 ended with %2 (1: read an editor, 2: not stored, 3: said something)")
                                   .arg(start)
                                   .arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            }
            return failures;
        };
        QString failure;
        if (user == 0) {
            failure = starts();
        } else {
            QString whyNot;
            const std::optional<QString> asUser = checkedAsUser(user, starts, &whyNot);
            failure = asUser ? *asUser : QStringLiteral("not run: ") + whyNot;
        }
        stop = true;
        turner.join();
        EXPECT_EQ(failure.toStdString(), "");
        EXPECT_EQ(bytesOf(mine), secret);
        EXPECT_EQ(bytesOf(alice + QStringLiteral("/theirs/Vantorel Light/Vantorel Light.conf")), theirs);
        QMap<QString, QString> after = snapshotOf(alice);
        for (QMap<QString, QString>* tree : {&before, &after}) {
            tree->remove(QStringLiteral("."));       // the turns themselves
            tree->remove(QStringLiteral(".config"));
            tree->remove(QStringLiteral("next"));
        }
        EXPECT_EQ(changesBetween(before, after).toStdString(), "");
        EXPECT_TRUE(bytesOf(own + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf")).contains("Dbg%20mode=on"));
    }
}

namespace {

// The folder the running user's home lies in, as another user could find it.
struct HomeFolderCase {
    const char* what;
    uid_t owner;
    mode_t mode;
    bool swappable; // the other user may rename the home and put a tree of its own there
    bool aclForAnother = false; // an access ACL lets the other user write the folder
};

const HomeFolderCase kHomeFolderCases[] = {
    {"a folder of another user's, as a guest account in a colleague's tree is made", kAnotherUser, 0755, true},
    {"a folder of the super-user's that all may write, without the sticky bit", 0, 0777, true},
    {"a folder of the super-user's that all may write, with the sticky bit (as /tmp)", 0, 01777, false},
    {"a folder of the super-user's only he may write (as /home)", 0, 0755, false},
    {"a folder of the super-user's whose ACL lets another user write", 0, 0755, true, true},
};

} // namespace

TEST_F(SettingsPlaces, AHomeAnotherUserCanSwapReadsAndStoresNothingInTheirTreeAndSaysSoOnce)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "homes in other users' folders can be set up only by the super-user";
    if (const QString why = m_base.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The other user swaps the running user's home with a tree of its own, whose settings
    // name an editor of its choice, while each start reads and stores choices. Where the
    // home is the user's own (the system's folders above it) nobody can swap it, and the
    // choices are read and stored as usual.
    constexpr int kStarts = 30;
    const QByteArray theirs = "[Paths]\nEditor%20Path=/home/a/editor\n";
    const QByteArray mine = "[Paths]\nEditor%20Path=/only/mine\n";
    int index = 0;
    for (const HomeFolderCase& c : kHomeFolderCases) {
        SCOPED_TRACE(c.what);
        const QString above = at(QStringLiteral("above-%1").arg(index++));
        const QString home = above + QStringLiteral("/b");
        const QString spare = above + QStringLiteral("/a-tree");
        const QString settings = QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf");
        ASSERT_TRUE(put(home + settings, mine, 0600));
        ASSERT_TRUE(put(spare + settings, theirs, 0644));
        ASSERT_TRUE(giveTree(home, kNobody));
        ASSERT_TRUE(giveTree(spare, kAnotherUser));
        ASSERT_EQ(::chown(QFile::encodeName(above).constData(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), c.mode), 0);
        if (c.aclForAnother) {
            if (const QString why = whyNoAccessAcls(above); !why.isEmpty()) {
                std::cout << "not tried: " << why.toStdString() << '\n';
                continue;
            }
            ASSERT_EQ(setAccessAcl(above, {7, 5, 5, {{kAnotherUser, 7}}, {}, 7}), 0);
        }
        const QMap<QString, QString> theirsBefore = snapshotOf(spare);

        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            const int folder = ::open(QFile::encodeName(above).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            while (c.swappable && !stop) {
                ::renameat2(folder, "b", folder, "a-tree", RENAME_EXCHANGE);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::close(folder);
        });
        const QString notOwn = QStringLiteral("Your choices cannot be read or stored: your home folder %1 is not your own: "
                                              "%2 %3. Choices made now are lost when the program ends.")
                                   .arg(home, above,
                                        c.owner != 0 ? QStringLiteral("belongs to another user (%1)").arg(c.owner)
                                                     : QStringLiteral("can be changed by other users"));
        const auto starts = [&]() -> QString {
            for (int start = 0; start < kStarts; ++start) {
                const pid_t run = ::fork();
                if (run == 0) {
                    settingsFolderAt(home + QStringLiteral("/.config"));
                    OwnHome::setPasswordHomeForTesting(home);
                    ScopedScriptedQuestions told;
                    RegistrySettingsStore store;
                    const std::optional<QString> editor = store.value(SettingKey::editorPath);
                    const bool stored = store.setValue(SettingKey::debugMode, QStringLiteral("on"));
                    store.value(SettingKey::viewerPath);
                    if (c.swappable) {
                        if (editor.has_value())
                            ::_exit(1);
                        if (stored)
                            ::_exit(2);
                        if (told.script.asked.size() != 1 || told.script.asked[0].text != notOwn)
                            ::_exit(3);
                    } else if (editor != QStringLiteral("/only/mine") || !stored || !told.script.asked.isEmpty()) {
                        ::_exit(4);
                    }
                    ::_exit(0);
                }
                int status = 0;
                ::waitpid(run, &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    return QStringLiteral("start %1 ended with %2 (1: read an editor, 2: stored, 3: not told once "
                                          "that the home is not the user's own, 4: the own home not used)")
                        .arg(start)
                        .arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            }
            return {};
        };
        QString whyNot;
        const std::optional<QString> failure = checkedAsUser(kNobody, starts, &whyNot);
        stop = true;
        swapper.join();
        ASSERT_TRUE(failure.has_value()) << whyNot.toStdString();
        EXPECT_EQ(failure->toStdString(), "");
        // Each tree back at its name, then compared.
        struct stat st {};
        if (::stat(QFile::encodeName(home).constData(), &st) == 0 && st.st_uid == kAnotherUser) {
            ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(home).constData(), AT_FDCWD,
                                  QFile::encodeName(spare).constData(), RENAME_EXCHANGE),
                      0);
        }
        EXPECT_EQ(changesBetween(theirsBefore, snapshotOf(spare)).toStdString(), "");
        if (c.swappable)
            EXPECT_EQ(bytesOf(home + settings), mine);
        else
            EXPECT_TRUE(bytesOf(home + settings).contains("Dbg%20mode=on"));
    }
}

TEST_F(SettingsPlaces, AFolderPutInTheSettingsFolderPlaceAfterTheCheckIsNeitherReadNorStoredIn)
{
    // The settings folder is reached as it was checked at the first use, through the
    // folder opened then: what is put in its place later (renamed there, as anyone
    // who could would) steers no read, no write and no turn.
    const QString settings = QStringLiteral("/.config/Vantorel Light");
    const QByteArray other = "[Paths]\nProgram%20Path=/elsewhere\n";
    asEachUser(
        QStringLiteral("swapped"),
        [&](const QString& home) {
            ASSERT_TRUE(put(home + settings + QStringLiteral("/Vantorel Light.conf"), kStored, 0600));
            ASSERT_TRUE(put(home + QStringLiteral("/later/Vantorel Light.conf"), other, 0600));
        },
        [&](const QString& home) -> QString {
            settingsFolderAt(home + QStringLiteral("/.config"));
            OwnHome::setPasswordHomeForTesting(home);
            ScopedScriptedQuestions told;
            RegistrySettingsStore store;
            if (store.value(SettingKey::mstsPath) != QStringLiteral("/games/msts"))
                return QStringLiteral("the stored folder was not read");
            const QByteArray folder = QFile::encodeName(home + settings);
            const QByteArray aside = QFile::encodeName(home + QStringLiteral("/aside"));
            if (::rename(folder.constData(), aside.constData()) != 0
                || ::rename(QFile::encodeName(home + QStringLiteral("/later")).constData(), folder.constData()) != 0)
                return QStringLiteral("could not swap the folders");
            if (store.value(SettingKey::mstsPath) != QStringLiteral("/games/msts"))
                return QStringLiteral("read in the folder put in its place");
            if (!store.setValue(SettingKey::debugMode, QStringLiteral("on")))
                return QStringLiteral("not stored");
            if (bytesOf(home + settings + QStringLiteral("/Vantorel Light.conf")) != other
                || QFileInfo::exists(home + settings + u'/' + kTurnsFile))
                return QStringLiteral("stored or took turns in the folder put in its place");
            if (!bytesOf(home + QStringLiteral("/aside/Vantorel Light.conf")).contains("Dbg%20mode=on"))
                return QStringLiteral("not stored in the folder checked");
            if (!told.script.asked.isEmpty())
                return QStringLiteral("said: ") + saidFirst(told.script);
            return {};
        });
}

// The home, a folder on the way to the settings or the settings file itself, with an
// access ACL that lets another user write: no choice is read from or stored there, and
// the user is told once why, as where a mode opens them to others. Where the ACL's mask
// keeps that user from writing, or the file or the settings folder lies in a folder no
// one else may enter, the choices are read and stored as usual, and the file keeps its
// mode and ACL.
TEST_F(SettingsPlaces, AnAclLettingAnotherUserWriteTheHomeOrTheSettingsKeepsThemUnreadAndUnstored)
{
    if (const QString why = whyNoAccessAcls(m_base.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString settings = QStringLiteral("/.config/Vantorel Light");
    const QString file = settings + QStringLiteral("/Vantorel Light.conf");
    for (const bool othersWrite : {true, false}) {
        for (const QString& withAcl :
             {QString(), QStringLiteral("/.config"), settings, settings + u'|', file, file + u'|'}) {
            // "|": in a folder no one else may enter (the settings folder in its .config,
            // the file in its settings folder).
            const bool closed = withAcl.endsWith(u'|');
            const QString aclOn = closed ? withAcl.chopped(1) : withAcl;
            const std::string what = (withAcl.isEmpty() ? std::string("the home") : withAcl.toStdString())
                + (othersWrite ? ", another user may write" : ", the mask keeps another user from writing");
            SCOPED_TRACE(what);
            const bool isFile = aclOn == file;
            const auto lay = [&](const QString& home) {
                ASSERT_TRUE(put(home + file, kStored, 0600));
                ASSERT_EQ(::chmod(QFile::encodeName(home + settings).constData(), isFile && !closed ? 0711 : 0700), 0);
                if (closed && !isFile) {
                    ASSERT_EQ(::chmod(QFile::encodeName(home + QStringLiteral("/.config")).constData(), 0700), 0);
                }
                const int write = othersWrite ? 7 : 5;
                const AccessAcl acl = isFile ? AccessAcl{6, 0, 0, {{kAnotherUser, 6}}, {}, write - 1}
                                             : AccessAcl{7, 5, 5, {{kAnotherUser, 7}}, {}, write};
                ASSERT_EQ(setAccessAcl(home + aclOn, acl), 0);
            };
            const auto check = [&](const QString& home) -> QString {
                settingsFolderAt(home + QStringLiteral("/.config"));
                OwnHome::setPasswordHomeForTesting(home);
                ScopedScriptedQuestions told;
                const QByteArray aclBefore = accessAclOf(home + file);
                const QString modeBefore = modeOf(home + file);
                RegistrySettingsStore store;
                const std::optional<QString> read = store.value(SettingKey::mstsPath);
                const bool stored = store.setValue(SettingKey::debugMode, QStringLiteral("on"));
                store.value(SettingKey::viewerPath);
                if (!othersWrite || closed) {
                    if (read != QStringLiteral("/games/msts") || !stored)
                        return QStringLiteral("the choices were not read or stored: ") + saidFirst(told.script);
                    if (!told.script.asked.isEmpty())
                        return QStringLiteral("said: ") + saidFirst(told.script);
                    if (!bytesOf(home + file).contains("Dbg%20mode=on"))
                        return QStringLiteral("not stored in the file");
                    if (modeOf(home + file) != modeBefore || accessAclOf(home + file) != aclBefore)
                        return QStringLiteral("the file's mode %1 or its ACL (%2 bytes) changed to %3 (%4 bytes)")
                            .arg(modeBefore)
                            .arg(aclBefore.size())
                            .arg(modeOf(home + file))
                            .arg(accessAclOf(home + file).size());
                    return {};
                }
                const QString expected = QStringLiteral("Your choices cannot be read or stored: %1 can be changed by other "
                                                        "users. Choices made now are lost when the program ends.")
                                             .arg(home + aclOn);
                if (read.has_value() || stored)
                    return QStringLiteral("a choice was read or stored");
                if (told.script.asked.size() != 1 || told.script.asked[0].text != expected)
                    return QStringLiteral("said %1 times, first: %2").arg(told.script.asked.size()).arg(saidFirst(told.script));
                if (bytesOf(home + file) != kStored || QFileInfo::exists(home + settings + u'/' + kTurnsFile))
                    return QStringLiteral("the settings folder or file was changed");
                if (store.value(SettingKey::debugMode) != QStringLiteral("on"))
                    return QStringLiteral("the run lost what was chosen");
                return {};
            };
            asEachUser(QStringLiteral("acl-%1-%2%3").arg(int(othersWrite)).arg(withAcl.count(u'/')).arg(closed ? "-closed" : ""),
                       lay, check);
        }
    }
}

// A settings folder whose default ACL gives another user everything (as a shared
// folder's may, and a folder copied from one keeps): the settings file the program makes
// there is the user's alone, 0600 without an ACL, and one there without an ACL stays
// without one, in its mode, when a choice is stored, so no other user gains the file that
// names the editor this program starts. Nor does the new file before it takes the old
// one's place, at any step of the write: an ACL its folder gave it would let that user
// in as soon as it has its mode, and keep them in the file that takes the place.
TEST_F(SettingsPlaces, ASettingsFileTakesNoAclFromItsFolder)
{
    if (const QString why = whyNoAccessAcls(m_base.path()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString settings = QStringLiteral("/.config/Vantorel Light");
    const QString file = settings + QStringLiteral("/Vantorel Light.conf");
    for (const bool fileThere : {false, true}) {
        SCOPED_TRACE(fileThere ? "a file there, 0640" : "no file yet");
        const auto lay = [&](const QString& home) {
            ASSERT_TRUE(QDir().mkpath(home + settings));
            ASSERT_EQ(::chmod(QFile::encodeName(home + settings).constData(), 0700), 0);
            if (fileThere) {
                ASSERT_TRUE(put(home + file, kStored, 0640));
            }
            ASSERT_EQ(setDefaultAcl(home + settings, {7, 7, 0, {{kAnotherUser, 7}}, {}, 7}), 0);
        };
        const auto check = [&](const QString& home) -> QString {
            settingsFolderAt(home + QStringLiteral("/.config"));
            OwnHome::setPasswordHomeForTesting(home);
            ScopedScriptedQuestions told;
            QStringList withAcl; // the steps at which the new file had an ACL
            setFileOperationProbe([&](const char* operation) {
                const QStringList made = QDir(home + settings).entryList({QStringLiteral(".*.vtmp")}, QDir::Files | QDir::Hidden);
                for (const QString& name : made) {
                    if (!accessAclOf(home + settings + u'/' + name).isEmpty())
                        withAcl << QString::fromLatin1(operation);
                }
                return 0;
            });
            const bool stored =
                RegistrySettings::write(RegistrySettings::kSettings, QStringLiteral("Dbg mode"), QStringLiteral("on"));
            setFileOperationProbe({});
            if (!stored)
                return QStringLiteral("not stored: ") + saidFirst(told.script);
            if (!withAcl.isEmpty())
                return QStringLiteral("the new file had an ACL after: ") + withAcl.join(QStringLiteral(", "));
            if (!bytesOf(home + file).contains("Dbg%20mode=on"))
                return QStringLiteral("not stored in the file");
            const QString expectedMode = fileThere ? QStringLiteral("640") : QStringLiteral("600");
            if (modeOf(home + file) != expectedMode)
                return QStringLiteral("mode ") + modeOf(home + file);
            if (!accessAclOf(home + file).isEmpty())
                return QStringLiteral("the file took an ACL");
            return {};
        };
        asEachUser(QStringLiteral("default-acl-%1").arg(int(fileThere)), lay, check);
    }
}
