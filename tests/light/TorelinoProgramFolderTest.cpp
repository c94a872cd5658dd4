// The light program itself, built in another user's folder and started from there: by
// the super-user with that user's home (as "sudo -E" does), and by an ordinary user of
// its own home. The program folder is the other user's, so the program keeps its
// reports in the running user's own data folder and makes nothing in that folder, even
// though it could write there.
#include "common/OwnHome.h"
#include "tools/mstsgen/MstsGenerator.h"

#include "AsAnotherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kNotArranged = 77;

class TorelinoProgramFolder : public ::testing::TestWithParam<uid_t> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a program folder of another user's can be laid out only by the super-user";
        m_realHome = OwnHome::passwordHome();
        if (GetParam() == 0 && (m_realHome.isEmpty() || !QFileInfo(m_realHome).isDir()))
            GTEST_SKIP() << "the super-user has no home folder here to lay a fresh one over";
        ASSERT_TRUE(m_base.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(m_base.path()).constData(), 0755), 0);
        m_foreign = m_base.filePath(QStringLiteral("alice"));
        m_own = m_base.filePath(QStringLiteral("own"));
        m_apps = m_foreign + QStringLiteral("/vantorel/build/apps");
        ASSERT_TRUE(QDir().mkpath(m_apps));
        ASSERT_TRUE(QDir().mkpath(m_own));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TORELINO_PROGRAM), m_apps + QStringLiteral("/Torelino")));
        ASSERT_EQ(::chmod(QFile::encodeName(m_apps + QStringLiteral("/Torelino")).constData(), 0755), 0);
        // Anyone may write the program folder: only whose it is keeps the program out.
        ASSERT_EQ(::chmod(QFile::encodeName(m_apps).constData(), 0777), 0);
        ASSERT_TRUE(giveTree(m_foreign, kAnotherUser));

        GeneratorOptions options;
        options.outDir = m_base.filePath(QStringLiteral("MSTS"));
        options.engines = 2;
        options.wagons = 2;
        options.consists = 1;
        options.seed = 5;
        const GeneratorResult generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << generated.error.toStdString();
        const QString settings = m_own + QStringLiteral("/.config/Vantorel Light/Vantorel Light.conf");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Paths]\nProgram%20Path=" + QFile::encodeName(generated.mstsPath)
                   + "\nTrainset%20Path=" + QFile::encodeName(generated.trainsetPath)
                   + "\nConsists%20Path=" + QFile::encodeName(generated.consistsPath)
                   + "\nSound%20Path=" + QFile::encodeName(generated.soundPath) + "\nEditor%20Path=/usr/bin/editor\n");
        file.close();
        ASSERT_TRUE(giveTree(m_own, GetParam()));
    }

    QString ownReports() const { return m_own + QStringLiteral("/.local/share/Vantorel Light/Reports"); }

    // Starts the copied program as the parameter's user and ends it once its reports
    // folder is made, in its own data folder or in the program folder (or after a
    // minute). False with the reason when it cannot be started so here.
    bool runUntilReportsAreMade(QString* whyNot)
    {
        const uid_t runner = GetParam();
        const QByteArray program = QFile::encodeName(m_apps + QStringLiteral("/Torelino"));
        const QByteArray realHome = QFile::encodeName(m_realHome);
        const QByteArray own = QFile::encodeName(m_own);
        // The super-user comes with the other user's home; an ordinary user with its own.
        const QByteArray home = QFile::encodeName(runner == 0 ? m_foreign : m_own);
        const QByteArray log = QFile::encodeName(m_base.filePath(QStringLiteral("program.log")));
        const pid_t child = ::fork();
        if (child == 0) {
            if (runner == 0) {
                // The super-user's own home: a fresh folder laid over the real one.
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || ::mount(own.constData(), realHome.constData(), nullptr, MS_BIND, nullptr) != 0)
                    ::_exit(kNotArranged);
            } else if (::setgroups(0, nullptr) != 0 || ::setgid(runner) != 0 || ::setuid(runner) != 0) {
                ::_exit(kNotArranged);
            }
            ::setenv("HOME", home.constData(), 1);
            for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "VANTOREL_HOME"})
                ::unsetenv(name);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::umask(002);
            const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0666);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execl(program.constData(), "Torelino", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (child < 0) {
            *whyNot = QStringLiteral("no child process");
            return false;
        }
        const std::optional<int> exited = endChildWhen(child, [this] {
            return QFileInfo(ownReports()).isDir() || QFileInfo::exists(m_apps + QStringLiteral("/Reports"));
        });
        if (exited == kNotArranged) {
            *whyNot = QStringLiteral("no mount namespace or other user can be had here");
            return false;
        }
        return true;
    }

    QString m_realHome;
    QTemporaryDir m_base{QStringLiteral("/tmp/vantorel-program-XXXXXX")};
    QString m_foreign;
    QString m_own;
    QString m_apps;
};

} // namespace

TEST_P(TorelinoProgramFolder, ReportsGoToTheRunningUsersOwnDataFolder)
{
    const QMap<QString, QString> before = snapshotOf(m_foreign);
    QString whyNot;
    if (!runUntilReportsAreMade(&whyNot))
        GTEST_SKIP() << whyNot.toStdString();
    QFile log(m_base.filePath(QStringLiteral("program.log")));
    const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    EXPECT_TRUE(QFileInfo(ownReports()).isDir()) << said.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ownReports()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, GetParam());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(changesBetween(before, snapshotOf(m_foreign)).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Runners, TorelinoProgramFolder, ::testing::Values(uid_t(0), kNobody),
                         [](const ::testing::TestParamInfo<uid_t>& info) {
                             return info.param == 0 ? std::string("SuperUserWithTheOtherHome")
                                                    : std::string("OrdinaryUser");
                         });
