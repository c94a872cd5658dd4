// Both programs themselves, started with "/D" by a user whose home has an access ACL
// that lets another user write it. That user renames the first one's Documents to
// .local, as if it were the first user's data folder: neither edition makes its
// program and data folder, its reports or its settings there, nor anything else in the
// home. Where the ACL's mask keeps the other user from writing, the rename fails and
// both editions keep their things in the home as usual. The users live in a password
// database laid over the real one in each program's own mount namespace.
#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "SharedPrimaryGroup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kNotArranged = SharedPrimaryGroup::kNotArranged;

bool put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

const QString kLightSettings = QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf");
const QString kFullSettings = QStringLiteral("/.local/share/Vantorel/settings.bin");

class AclHomePrograms : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "homes of other users can be set up only by the super-user";
        ASSERT_TRUE(m_base.isValid());
        if (const QString why = m_base.whyOthersCannotReach(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        m_homes = m_base.filePath(QStringLiteral("homes"));
        m_home = m_homes + QStringLiteral("/uc");
        m_temporary = m_base.filePath(QStringLiteral("tmp"));
        m_bin = m_base.filePath(QStringLiteral("bin"));
        for (const QString& folder : {m_home + QStringLiteral("/Documents"), m_base.filePath(QStringLiteral("db")),
                                      m_temporary, m_bin})
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(m_temporary).constData(), 01777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_homes).constData(), 0755), 0);
        // The build lies outside the home, where the user cannot write: the program folder
        // is the user's data folder.
        for (const char* program : {TORELINO_PROGRAM, VANTOREL_PROGRAM}) {
            const QString copy = m_bin + u'/' + QFileInfo(QString::fromLocal8Bit(program)).fileName();
            ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(program), copy));
            ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
        }
        ASSERT_TRUE(put(m_home + QStringLiteral("/Documents/letter.txt"), "the user's own\n"));
        ASSERT_TRUE(giveTree(m_home, SharedPrimaryGroup::kAlone));
        ASSERT_EQ(::chown(QFile::encodeName(m_home).constData(), SharedPrimaryGroup::kAlone, SharedPrimaryGroup::kSolo), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_home).constData(), 0755), 0);
        if (const QString why = whyNoAccessAcls(m_home); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        ASSERT_EQ(setAccessAcl(m_home, {7, 5, 5, {{SharedPrimaryGroup::kFirst, 7}}, {}, GetParam() ? 7 : 5}), 0);
    }

    // The other user renames the first one's Documents to .local; errno of the rename.
    int renameAsTheOther()
    {
        const QByteArray from = QFile::encodeName(m_home + QStringLiteral("/Documents"));
        const QByteArray to = QFile::encodeName(m_home + QStringLiteral("/.local"));
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(SharedPrimaryGroup::kCrew) != 0
                || ::setuid(SharedPrimaryGroup::kFirst) != 0)
                ::_exit(kNotArranged);
            ::_exit(::rename(from.constData(), to.constData()) == 0 ? 0 : errno);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts `program` as the first user with "/D" and ends it once `made` lies in the
    // home, or, where nothing is to be made there, after a few seconds. False with the
    // reason when it cannot be started so here.
    bool start(const QString& program, const QString& made, QString* whyNot)
    {
        const pid_t child =
            SharedPrimaryGroup::startProgram(SharedPrimaryGroup::kAlone, m_bin + u'/' + program, m_base.filePath(QStringLiteral("db")),
                                             m_homes, m_home, m_temporary, m_base.filePath(QStringLiteral("program.log")));
        if (child < 0) {
            *whyNot = QStringLiteral("no child process");
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        const std::optional<int> exited = endChildWhen(child, [&] {
            return waited.elapsed() > (GetParam() ? 5000 : 2500)
                && (GetParam() || QFileInfo::exists(m_home + made) || waited.elapsed() > 20000);
        });
        if (exited == kNotArranged) {
            *whyNot = QStringLiteral("no mount namespace or password database of its own can be had here");
            return false;
        }
        return true;
    }

    TemporaryDirOthersReach m_base{QStringLiteral("vantorel-acl-home")};
    QString m_homes;
    QString m_home;
    QString m_temporary;
    QString m_bin;
};

} // namespace

TEST_P(AclHomePrograms, NeitherEditionKeepsAnythingInAHomeAnotherUserMayWrite)
{
    const bool othersWrite = GetParam();
    const int renamed = renameAsTheOther();
    ASSERT_NE(renamed, kNotArranged) << "the other user could not be become";
    if (othersWrite)
        ASSERT_EQ(renamed, 0) << "the ACL did not let the other user rename";
    else
        ASSERT_EQ(renamed, EACCES) << "the mask did not keep the other user out";
    const QMap<QString, QString> before = snapshotOf(m_home);
    const std::pair<const char*, QString> runs[] = {{"Vantorel", kFullSettings}, {"Torelino", kLightSettings}};
    for (const auto& [program, made] : runs) {
        QString whyNot;
        if (!start(QString::fromLatin1(program), made, &whyNot))
            GTEST_SKIP() << whyNot.toStdString();
    }
    const QString said = QString::fromLocal8Bit([this] {
        QFile log(m_base.filePath(QStringLiteral("program.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }());
    if (othersWrite) {
        EXPECT_EQ(changesBetween(before, snapshotOf(m_home)).toStdString(), "") << said.toStdString();
    } else {
        EXPECT_TRUE(QFileInfo::exists(m_home + kFullSettings)) << said.toStdString();
        QFile light(m_home + kLightSettings);
        EXPECT_TRUE(light.open(QIODevice::ReadOnly) && light.readAll().contains("Dbg%20mode=on")) << said.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(HomeAcl, AclHomePrograms, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AnotherUserMayWrite" : "TheMaskKeepsTheOtherUserOut");
                         });
