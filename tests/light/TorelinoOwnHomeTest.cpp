// The light program itself, started by the super-user with another user's home (as
// "sudo -E" does): its settings go to its own home, and nothing of the other user's
// home is made, changed or replaced. The running user's own home is a fresh folder laid
// over the real one in a mount namespace of the program's own, so nothing of this
// machine's is touched.
#include "common/OwnHome.h"
#include "light/SettingsFileText.h"
#include "tools/mstsgen/MstsGenerator.h"

#include "AsAnotherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kNoNamespace = 77;

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 07777, 8)
                                                                  : QStringLiteral("absent");
}

class TorelinoOwnHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "starting the program as the super-user with another user's home needs the super-user";
        m_realHome = OwnHome::passwordHome();
        if (m_realHome.isEmpty() || !QFileInfo(m_realHome).isDir())
            GTEST_SKIP() << "the super-user has no home folder here to lay a fresh one over";
        ASSERT_TRUE(m_base.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(m_base.path()).constData(), 0755), 0);
        m_foreign = m_base.filePath(QStringLiteral("alice"));
        m_own = m_base.filePath(QStringLiteral("own"));
        m_program = m_base.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(m_foreign + QStringLiteral("/.config/Vantorel Light")));
        ASSERT_TRUE(QDir().mkpath(m_own));
        ASSERT_TRUE(QDir().mkpath(m_program));
        QFile theirs(m_foreign + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf"));
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
        theirs.write("[Paths]\nProgram%20Path=/home/alice/msts\n");
        theirs.close();
        ASSERT_EQ(::chmod(QFile::encodeName(theirs.fileName()).constData(), 0600), 0);
        ASSERT_TRUE(giveTree(m_foreign, kAnotherUser));

        GeneratorOptions options;
        options.outDir = m_base.filePath(QStringLiteral("MSTS"));
        options.engines = 3;
        options.wagons = 4;
        options.consists = 1;
        options.seed = 11;
        m_generated = MstsGenerator().generate(options);
        ASSERT_TRUE(m_generated.ok) << m_generated.error.toStdString();
    }

    QString ownSettings() const { return m_own + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf"); }

    // Starts the program with "/D" and the other user's home, under umask 002, and ends
    // it once its settings file holds `until` (or after a minute). False with the reason
    // when it cannot be started so here.
    bool runUntilStored(const QByteArray& until, QString* whyNot)
    {
        const QByteArray program = QFile::encodeName(QStringLiteral(TORELINO_PROGRAM));
        const QByteArray realHome = QFile::encodeName(m_realHome);
        const QByteArray own = QFile::encodeName(m_own);
        const QByteArray log = QFile::encodeName(m_base.filePath(QStringLiteral("program.log")));
        const pid_t child = ::fork();
        if (child == 0) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(own.constData(), realHome.constData(), nullptr, MS_BIND, nullptr) != 0)
                ::_exit(kNoNamespace);
            ::setenv("HOME", QFile::encodeName(m_foreign).constData(), 1);
            for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
                ::unsetenv(name);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("VANTOREL_HOME", QFile::encodeName(m_program).constData(), 1);
            ::umask(002);
            const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execl(program.constData(), "Torelino", "/D", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (child < 0) {
            *whyNot = QStringLiteral("no child process");
            return false;
        }
        const std::optional<int> exited =
            endChildWhen(child, [&] { return bytesOf(ownSettings()).contains(until); });
        if (exited == kNoNamespace) {
            *whyNot = QStringLiteral("no mount namespace can be had here");
            return false;
        }
        return true;
    }

    QString m_realHome;
    QTemporaryDir m_base;
    QString m_foreign;
    QString m_own;
    QString m_program;
    GeneratorResult m_generated;
};

} // namespace

TEST_F(TorelinoOwnHome, AFirstStartStoresInTheOwnHomeForTheUserAlone)
{
    const QMap<QString, QString> before = snapshotOf(m_foreign);
    QString whyNot;
    if (!runUntilStored("Dbg%20mode=on", &whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    EXPECT_TRUE(bytesOf(ownSettings()).contains("Dbg%20mode=on")) << bytesOf(m_base.filePath("program.log")).toStdString();
    EXPECT_EQ(modeOf(m_own + QStringLiteral("/.config")), QStringLiteral("700"));
    EXPECT_EQ(modeOf(QFileInfo(ownSettings()).absolutePath()), QStringLiteral("700"));
    EXPECT_EQ(modeOf(ownSettings()), QStringLiteral("600"));
    EXPECT_EQ(changesBetween(before, snapshotOf(m_foreign)).toStdString(), "");
}

TEST_F(TorelinoOwnHome, AStartOnAnInstallationAddsToAHandTypedFileWithoutJoiningALine)
{
    // The user's own file, typed by hand: the last choice ends in a backslash, as
    // folders are often typed; "/D" stores a new choice in that section.
    const QByteArray typed = "[Paths]\nProgram%20Path=" + QFile::encodeName(m_generated.mstsPath)
                             + "\nTrainset%20Path=" + QFile::encodeName(m_generated.trainsetPath)
                             + "\nConsists%20Path=" + QFile::encodeName(m_generated.consistsPath)
                             + "\nSound%20Path=" + QFile::encodeName(m_generated.soundPath)
                             + "\nEditor%20Path=/usr/bin/editor\n\n[Settings]\nLast%20loaded=C:\\\\Consists\\\\\n";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ownSettings()).absolutePath()));
    QFile file(ownSettings());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(typed);
    file.close();
    const QMap<QString, QString> before = snapshotOf(m_foreign);
    const QHash<QString, QString> was = SettingsFileText(typed).values();

    QString whyNot;
    if (!runUntilStored("Dbg%20mode=on", &whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    const QByteArray after = bytesOf(ownSettings());
    ASSERT_TRUE(after.startsWith(typed)) << after.toStdString(); // every byte of the person's lines
    QHash<QString, QString> expected = was;
    expected.insert(QStringLiteral("Settings/Dbg mode"), QStringLiteral("on"));
    EXPECT_EQ(SettingsFileText(after).values(), expected) << after.toStdString();
    EXPECT_EQ(changesBetween(before, snapshotOf(m_foreign)).toStdString(), "");
}

TEST_F(TorelinoOwnHome, TheOtherUsersTurningLinkLeadsTheProgramNowhereButItsOwnHome)
{
    // The other user turns its ~/.config between the super-user's own settings folder
    // and a folder of its own whose settings file leads to a file only the super-user
    // may read: each start stores in the super-user's own file, and neither that other
    // file nor anything of the other user's is touched.
    const QString rootOnly = m_base.filePath(QStringLiteral("root-only.conf"));
    const QByteArray secret = "[Paths]\nEditor%20Path=/root/secret-editor\n";
    {
        QFile file(rootOnly);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(secret);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(rootOnly).constData(), 0600), 0);
    const QString theirs = m_foreign + QStringLiteral("/theirs");
    ASSERT_TRUE(QDir().mkpath(theirs + QStringLiteral("/Vantorel Light")));
    ASSERT_TRUE(QFile::link(rootOnly, theirs + QStringLiteral("/Vantorel Light/Vantorel Light.conf")));
    ASSERT_TRUE(QDir(m_foreign + QStringLiteral("/.config")).removeRecursively());
    ASSERT_TRUE(giveTree(m_foreign, kAnotherUser));
    const QMap<QString, QString> before = snapshotOf(theirs);

    // Inside the program's namespace the super-user's home is m_own.
    const QByteArray toOwn = QFile::encodeName(m_realHome + QStringLiteral("/.config"));
    const QByteArray toTheirs = QFile::encodeName(theirs);
    const QByteArray config = QFile::encodeName(m_foreign + QStringLiteral("/.config"));
    const QByteArray next = QFile::encodeName(m_foreign + QStringLiteral("/next"));
    std::atomic<bool> stop{false};
    std::thread turner([&] {
        for (int turn = 0; !stop; ++turn) {
            ::unlink(next.constData());
            if (::symlink(turn % 2 ? toOwn.constData() : toTheirs.constData(), next.constData()) != 0)
                continue;
            ::lchown(next.constData(), kAnotherUser, kAnotherUser);
            ::rename(next.constData(), config.constData());
            QThread::usleep(200);
        }
    });
    QString failures;
    for (int start = 0; start < 3; ++start) {
        QFile::remove(ownSettings());
        QString whyNot;
        if (!runUntilStored("Dbg%20mode=on", &whyNot)) {
            stop = true;
            turner.join();
            GTEST_SKIP() << whyNot.toStdString();
        }
        if (!bytesOf(ownSettings()).contains("Dbg%20mode=on"))
            failures += QStringLiteral("start %1 stored nothing in its own home\n").arg(start);
    }
    stop = true;
    turner.join();
    EXPECT_EQ(failures.toStdString(), "") << bytesOf(m_base.filePath("program.log")).toStdString();
    EXPECT_EQ(bytesOf(rootOnly), secret);
    EXPECT_EQ(changesBetween(before, snapshotOf(theirs)).toStdString(), "");
    EXPECT_FALSE(bytesOf(ownSettings()).contains("secret-editor"));
}

TEST_F(TorelinoOwnHome, ASettingsFolderLinkedToTheUsersDotfilesWorksAsAFolder)
{
    // The super-user's own settings folder is its link into a folder of dotfiles, made
    // 0755 as earlier versions made settings folders: the program stores there, takes its
    // turns there, keeps the link, and makes that folder the user's alone.
    const QString dotfiles = m_own + QStringLiteral("/dotfiles/light");
    ASSERT_TRUE(QDir().mkpath(dotfiles));
    ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(m_own + QStringLiteral("/.config")));
    // Relative, so that it leads to the same folder inside the program's namespace,
    // where the super-user's home is m_own, and outside it.
    const QString link = QFileInfo(ownSettings()).absolutePath();
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/light"), link));
    const QString stored = dotfiles + QStringLiteral("/Vantorel Light.conf");
    QString whyNot;
    if (!runUntilStored("Dbg%20mode=on", &whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(link).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(bytesOf(stored).contains("Dbg%20mode=on")) << bytesOf(m_base.filePath("program.log")).toStdString();
    EXPECT_EQ(modeOf(dotfiles), QStringLiteral("700"));
    EXPECT_EQ(modeOf(stored), QStringLiteral("600"));
    EXPECT_EQ(modeOf(dotfiles + QStringLiteral("/.Vantorel Light.turns")), QStringLiteral("600"));
}
