// The light program's start-up after a killed run: of the temporaries the dead run's
// note names for the settings file, only the one it made, in the settings folder, goes.
// A note edited by hand to name a file elsewhere (in ~/Documents) or a file made there
// after the run ended leaves them where they are.
#include "AsAnotherUser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray identityOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return "made " + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' '
        + QFile::encodeName(path) + '\n';
}

// Sets the time stamp of `path` `seconds` back from now.
void age(const QString& path, int seconds)
{
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ::lutimes(QFile::encodeName(path).constData(), times);
}

} // namespace

TEST(TorelinoStartUpCleanup, OnlyTheDeadRunsOwnTemporaryInTheSettingsFolderGoes)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString root = QFileInfo(base.path()).canonicalFilePath();
    const QString home = root + QStringLiteral("/home");
    const QString config = home + QStringLiteral("/.config");
    const QString settings = config + QStringLiteral("/Vantorel Light");
    const QString documents = home + QStringLiteral("/Documents");
    const QString runtime = root + QStringLiteral("/runtime");
    const QString run = runtime + QStringLiteral("/vantorel/Scratch-Dead01");
    for (const QString& folder : {settings, documents, run})
        ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& folder : {home, config, settings, runtime, runtime + QStringLiteral("/vantorel"), run})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);

    // A run that died while it wrote the settings file: its mark, no lock (it died
    // ending), and a note of its temporaries.
    ASSERT_TRUE(writeFile(run + QStringLiteral("/.vantorel-run"), "Vantorel run folder Scratch-Dead01\n"));
    age(run + QStringLiteral("/.vantorel-run"), 120);
    const QString own = settings + QStringLiteral("/.Vantorel Light.conf.Abcdef123456.vtmp");
    const QString elsewhere = documents + QStringLiteral("/.letter.odt.Abcdef123456.vtmp");
    const QString newer = settings + QStringLiteral("/.Vantorel Light.conf.Newer1234567.vtmp");
    ASSERT_TRUE(writeFile(own, "[Paths]\n"));
    ASSERT_TRUE(writeFile(elsewhere, "the user's letter"));
    age(own, 60);
    age(elsewhere, 60);
    const QByteArray note = "own temporary " + QFile::encodeName(own) + '\n' + identityOf(own) + "own temporary "
                            + QFile::encodeName(elsewhere) + '\n' + identityOf(elsewhere) + "own temporary "
                            + QFile::encodeName(newer) + '\n';
    ASSERT_TRUE(writeFile(run + QStringLiteral("/.temporaries"), note));
    age(run + QStringLiteral("/.temporaries"), 50);
    // Made after the run ended, under a name its note holds.
    ASSERT_TRUE(writeFile(newer, ""));
    age(newer, 20);
    for (const QString& file : {own, elsewhere, newer, run + QStringLiteral("/.temporaries"), run + QStringLiteral("/.vantorel-run")})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);

    const QByteArray program = QFile::encodeName(QStringLiteral(TORELINO_PROGRAM));
    const QByteArray log = QFile::encodeName(root + QStringLiteral("/program.log"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("HOME", QFile::encodeName(home).constData(), 1);
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(config).constData(), 1);
        ::setenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")).constData(), 1);
        ::setenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/.cache")).constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime).constData(), 1);
        ::setenv("VANTOREL_HOME", QFile::encodeName(root + QStringLiteral("/program")).constData(), 1);
        ::unsetenv("VANTOREL_SCRATCH_BASE");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execl(program.constData(), "Torelino", "/D", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    QElapsedTimer waited;
    waited.start();
    endChildWhen(child, [&] { return !QFileInfo::exists(run) || waited.elapsed() > 20000; });

    EXPECT_FALSE(QFileInfo::exists(own)) << "the dead run's own temporary";
    EXPECT_TRUE(QFileInfo::exists(elsewhere)) << "a file in ~/Documents";
    EXPECT_TRUE(QFileInfo::exists(newer)) << "a file made after the run ended";
    EXPECT_FALSE(QFileInfo::exists(run)) << "the dead run's folder";
}
