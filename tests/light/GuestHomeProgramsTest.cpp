// The light edition itself, started with "/D" by a user whose home lies in a folder
// another user may rename entries in (a folder of that user's, as a guest account in a
// colleague's tree is made, or one of the super-user's that all may write, without the
// sticky bit, or whose access ACL lets that user write), while that other user swaps
// the home with a tree of its own at every moment. Nothing of the first user's is read
// from or stored in the other's tree.
// Where the system's folders hold the home, the choices are stored there as usual.
// The users live in a password database laid over the real one in each program's own
// mount namespace.
#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "SharedPrimaryGroup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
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

bool put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

const QString kSettings = QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf");

struct GuestCase {
    const char* what; // the folder the homes lie in
    uid_t owner;      // its owner
    mode_t mode;
    bool swapped; // the other user may swap the home, so it is not the user's own
    bool aclForTheOther = false; // an access ACL lets the other user write the folder
};

class GuestHomePrograms : public ::testing::TestWithParam<GuestCase> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "homes in other users' folders can be set up only by the super-user";
        ASSERT_TRUE(m_base.isValid());
        if (const QString why = m_base.whyOthersCannotReach(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_homes = m_base.filePath(QStringLiteral("guests"));
        m_home = m_homes + QStringLiteral("/uc");
        m_spare = m_homes + QStringLiteral("/.spare");
        m_temporary = m_base.filePath(QStringLiteral("tmp"));
        m_program = m_base.filePath(QStringLiteral("bin/Torelino"));
        for (const QString& folder : {m_home, m_base.filePath(QStringLiteral("db")), m_temporary,
                                      m_base.filePath(QStringLiteral("bin"))})
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(m_temporary).constData(), 01777), 0);
        ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(TORELINO_PROGRAM), m_program));
        ASSERT_EQ(::chmod(QFile::encodeName(m_program).constData(), 0755), 0);
        // The other user's tree: settings naming an editor of its choice.
        ASSERT_TRUE(put(m_spare + kSettings, "[Paths]\nEditor%20Path=/home/ua/editor\n"));
        ASSERT_TRUE(giveTree(m_spare, SharedPrimaryGroup::kFirst));
        ASSERT_TRUE(giveTree(m_home, SharedPrimaryGroup::kAlone));
        const GuestCase& c = GetParam();
        ASSERT_EQ(::chown(QFile::encodeName(m_homes).constData(), c.owner,
                          c.owner == 0 ? 0 : SharedPrimaryGroup::kCrew),
                  0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_homes).constData(), c.mode), 0);
        if (c.aclForTheOther) {
            // Of the user's own group, so that only the ACL lets the other user in.
            ASSERT_EQ(::chown(QFile::encodeName(m_homes).constData(), c.owner, SharedPrimaryGroup::kSolo), 0);
            if (const QString why = whyNoAccessAcls(m_homes); !why.isEmpty())
                GTEST_SKIP() << why.toStdString();
            ASSERT_EQ(setAccessAcl(m_homes, {7, 5, 5, {{SharedPrimaryGroup::kFirst, 7}}, {}, 7}), 0);
        }
    }

    void TearDown() override { stopSwapping(); }

    // The other user exchanges the first user's home with its own tree, again and again.
    void startSwapping()
    {
        m_swapper = ::fork();
        if (m_swapper != 0)
            return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(SharedPrimaryGroup::kCrew) != 0
            || ::setuid(SharedPrimaryGroup::kFirst) != 0)
            ::_exit(kNotArranged);
        const int folder = ::open(QFile::encodeName(m_homes).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (;;) {
            ::renameat2(folder, "uc", folder, ".spare", RENAME_EXCHANGE);
            ::usleep(2000);
        }
    }

    void stopSwapping()
    {
        if (m_swapper > 0) {
            ::kill(m_swapper, SIGKILL);
            ::waitpid(m_swapper, nullptr, 0);
        }
        m_swapper = -1;
        // Each tree back at its own name.
        struct stat st {};
        if (::stat(QFile::encodeName(m_home).constData(), &st) == 0 && st.st_uid == SharedPrimaryGroup::kFirst)
            ::renameat2(AT_FDCWD, QFile::encodeName(m_home).constData(), AT_FDCWD, QFile::encodeName(m_spare).constData(),
                        RENAME_EXCHANGE);
    }

    // Starts the program as the first user with "/D" and ends it once its choices are
    // stored in its home, or after a few seconds. False with the reason when it cannot be
    // started so here.
    bool start(QString* whyNot)
    {
        const pid_t child =
            SharedPrimaryGroup::startProgram(SharedPrimaryGroup::kAlone, m_program, m_base.filePath(QStringLiteral("db")), m_homes,
                                             m_home, m_temporary, m_base.filePath(QStringLiteral("program.log")));
        if (child < 0) {
            *whyNot = QStringLiteral("no child process");
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        const std::optional<int> exited = endChildWhen(child, [&] {
            return waited.elapsed() > 2500 && (m_swapper > 0 || bytesOf(m_home + kSettings).contains("Dbg%20mode=on")
                                               || waited.elapsed() > 20000);
        });
        if (exited == kNotArranged) {
            *whyNot = QStringLiteral("no mount namespace or password database of its own can be had here");
            return false;
        }
        return true;
    }

    TemporaryDirOthersReach m_base{QStringLiteral("vantorel-guest")};
    QString m_homes;
    QString m_home;
    QString m_spare;
    QString m_temporary;
    QString m_program;
    pid_t m_swapper = -1;
};

} // namespace

TEST_P(GuestHomePrograms, TheLightEditionReadsAndStoresNothingInTheTreeSwappedInForTheHome)
{
    const GuestCase& c = GetParam();
    const QMap<QString, QString> theirsBefore = snapshotOf(m_spare);
    if (c.swapped)
        startSwapping();
    for (int run = 0; run < (c.swapped ? 8 : 1); ++run) {
        QString whyNot;
        if (!start(&whyNot)) {
            stopSwapping();
            GTEST_SKIP() << whyNot.toStdString();
        }
    }
    stopSwapping();
    const QString said = QString::fromLocal8Bit(bytesOf(m_base.filePath(QStringLiteral("program.log"))));
    EXPECT_EQ(changesBetween(theirsBefore, snapshotOf(m_spare)).toStdString(), "") << said.toStdString();
    if (c.swapped) {
        // Not the user's own: nothing stored in it either, as the user is told.
        EXPECT_FALSE(QFileInfo::exists(m_home + kSettings)) << said.toStdString();
    } else {
        EXPECT_TRUE(bytesOf(m_home + kSettings).contains("Dbg%20mode=on")) << said.toStdString();
    }
}

namespace {

const GuestCase kGuestCases[] = {
    {"AnotherUsersFolder", SharedPrimaryGroup::kFirst, 0755, true},
    {"EveryonesFolderWithoutStickyBit", 0, 0777, true},
    {"EveryonesFolderWithStickyBit", 0, 01777, false},
    {"SystemFolder", 0, 0755, false},
    {"SystemFolderWhoseAclLetsTheOtherUserWrite", 0, 0755, true, true},
};

std::string caseName(const ::testing::TestParamInfo<GuestCase>& info)
{
    return info.param.what;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(HomeFolders, GuestHomePrograms, ::testing::ValuesIn(kGuestCases), caseName);
