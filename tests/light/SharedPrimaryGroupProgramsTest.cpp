// Both programs themselves, started by a user whose primary group another user has
// too (as "users" is on systems without a group per user), from a build in a home of
// that group that the group may write (umask 002), while the other user turns the
// first one's ~/.config to a folder of its own at every moment. Nothing is stored in
// the other user's folder, and nothing is made in the home or the build the other user
// can change. The users live in a password database laid over the
// real one in each program's own mount namespace.
#include "AsAnotherUser.h"
#include "SharedPrimaryGroup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kNotArranged = SharedPrimaryGroup::kNotArranged;

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool giveTo(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

class SharedPrimaryGroupPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "users of one primary group can be set up only by the super-user";
        ASSERT_TRUE(m_base.isValid());
        if (const QString why = m_base.whyOthersCannotReach(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_homes = m_base.filePath(QStringLiteral("homes"));
        m_ua = m_homes + QStringLiteral("/ua");
        m_ub = m_homes + QStringLiteral("/ub");
        m_build = m_ua + QStringLiteral("/build/apps");
        m_theirs = m_ub + QStringLiteral("/theirs");
        m_temporary = m_base.filePath(QStringLiteral("tmp"));
        for (const QString& folder : {m_build, m_theirs + QStringLiteral("/Vantorel Light"), m_ua + QStringLiteral("/own-config"),
                                      m_base.filePath(QStringLiteral("db")), m_temporary})
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(m_homes).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_temporary).constData(), 01777), 0);

        // The other user's settings folder for the program, which its group may write,
        // as umask 002 makes folders; no file in it yet.
        m_theirsFile = m_theirs + QStringLiteral("/Vantorel Light/Vantorel Light.conf");
        ASSERT_TRUE(giveTree(m_ub, SharedPrimaryGroup::kSecond));
        for (const QString& folder : {m_ub, m_theirs, m_theirs + QStringLiteral("/Vantorel Light")})
            ASSERT_TRUE(giveTo(folder, SharedPrimaryGroup::kSecond, SharedPrimaryGroup::kCrew, 0775));

        for (const char* program : {TORELINO_PROGRAM, VANTOREL_PROGRAM}) {
            const QString copy = m_build + u'/' + QFileInfo(QString::fromLocal8Bit(program)).fileName();
            ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(program), copy));
            ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0775), 0);
        }
        // The first user's home and build, made under umask 002 of the shared group.
        ASSERT_TRUE(giveTree(m_ua, SharedPrimaryGroup::kFirst));
        for (const QString& folder : {m_ua, m_ua + QStringLiteral("/build"), m_build, m_ua + QStringLiteral("/own-config")})
            ASSERT_TRUE(giveTo(folder, SharedPrimaryGroup::kFirst, SharedPrimaryGroup::kCrew, 0775));
    }

    void TearDown() override { stopTurning(); }

    // The other user, as a member of the shared group, turns the first user's ~/.config:
    // a folder of the first user's own (renamed there from beside it) at one moment, a
    // link to a folder of the other user's the next.
    void startTurning()
    {
        m_turner = ::fork();
        if (m_turner != 0)
            return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(SharedPrimaryGroup::kCrew) != 0
            || ::setuid(SharedPrimaryGroup::kSecond) != 0)
            ::_exit(kNotArranged);
        const QByteArray config = QFile::encodeName(m_ua + QStringLiteral("/.config"));
        const QByteArray parked = QFile::encodeName(m_ua + QStringLiteral("/own-config"));
        const QByteArray next = QFile::encodeName(m_ua + QStringLiteral("/.next"));
        const QByteArray toTheirs = QFile::encodeName(m_theirs);
        for (;;) {
            ::rename(parked.constData(), config.constData());
            ::usleep(20000);
            ::rename(config.constData(), parked.constData());
            ::unlink(next.constData());
            if (::symlink(toTheirs.constData(), next.constData()) == 0)
                ::rename(next.constData(), config.constData());
            ::usleep(20000);
            ::unlink(config.constData());
        }
    }

    void stopTurning()
    {
        if (m_turner > 0) {
            ::kill(m_turner, SIGKILL);
            ::waitpid(m_turner, nullptr, 0);
        }
        m_turner = -1;
    }

    // Starts `program` from the build as the first user, with "/D", and ends it once a
    // settings file is made in the other user's folder or after a few seconds. False with the reason
    // when it cannot be started so here.
    bool start(const QString& program, QString* whyNot)
    {
        const bool hadFile = QFileInfo::exists(m_theirsFile);
        const pid_t child =
            SharedPrimaryGroup::startProgram(SharedPrimaryGroup::kFirst, m_build + u'/' + program, m_base.filePath(QStringLiteral("db")),
                                             m_homes, m_ua, m_temporary, m_base.filePath(QStringLiteral("program.log")), 002);
        if (child < 0) {
            *whyNot = QStringLiteral("no child process");
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        const std::optional<int> exited =
            endChildWhen(child, [&] { return waited.elapsed() > 2500 || (!hadFile && QFileInfo::exists(m_theirsFile)); });
        if (exited == kNotArranged) {
            *whyNot = QStringLiteral("no mount namespace or users of one primary group can be had here");
            return false;
        }
        return true;
    }

    TemporaryDirOthersReach m_base{QStringLiteral("vantorel-crew")};
    QString m_homes;
    QString m_ua;
    QString m_ub;
    QString m_build;
    QString m_theirs;
    QString m_theirsFile;
    QString m_temporary;
    pid_t m_turner = -1;
};

} // namespace

TEST_F(SharedPrimaryGroupPrograms, NeitherEditionReadsOrStoresInTheOtherUsersFoldersNorMakesAnythingInTheSharedHome)
{
    const QMap<QString, QString> theirsBefore = snapshotOf(m_ub);
    const QMap<QString, QString> buildBefore = snapshotOf(m_build);
    startTurning();
    QStringList starts;
    for (int run = 0; run < 8; ++run)
        starts << QStringLiteral("Torelino");
    starts << QStringLiteral("Vantorel") << QStringLiteral("Vantorel");
    for (const QString& program : starts) {
        QString whyNot;
        if (!start(program, &whyNot)) {
            stopTurning();
            GTEST_SKIP() << whyNot.toStdString();
        }
    }
    stopTurning();
    const QString said = QString::fromLocal8Bit(bytesOf(m_base.filePath(QStringLiteral("program.log"))));
    EXPECT_EQ(changesBetween(theirsBefore, snapshotOf(m_ub)).toStdString(), "") << said.toStdString();
    EXPECT_EQ(changesBetween(buildBefore, snapshotOf(m_build)).toStdString(), "");
    for (const char* made : {"/.local", "/.cache"})
        EXPECT_FALSE(QFileInfo::exists(m_ua + QLatin1String(made))) << made;
    // The first user's own folder, wherever the turning left it, holds nothing new.
    for (const char* folder : {"/own-config", "/.config"}) {
        const QFileInfo info(m_ua + QLatin1String(folder));
        if (info.isDir() && !info.isSymLink())
            EXPECT_TRUE(QDir(info.filePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << folder;
    }
}
