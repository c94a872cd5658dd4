/*
 * Gives each tester window test its own program home, data home and MSTS installation in temporary
 * folders, passed on through environment variables. It also supplies scripted answers for
 * questions and messages, and a launcher that records calls instead of starting programs. SetUp
 * must run before any helper that touches the reports folder, and TearDown clears the launcher and
 * the variables again. Static helpers build unit records, write and read files, and produce
 * consist text in UTF-16.
 */
#pragma once

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/OutsideProgram.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A temporary program folder with Reports, a temporary trash, an empty MSTS
// installation, scripted answers and a recording launcher.
class TesterWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(msts.isValid());
        ASSERT_TRUE(dataHome.isValid());
        // Exported before ensureReportsFolder runs, so the reports folder it makes lies in the
        // temporary home.
        qputenv("VANTOREL_HOME", home.path().toUtf8());
        // Sends trashed files into dataHome, where the tests look under Trash/files.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        ASSERT_TRUE(ensureReportsFolder());
        useInstallation(msts.path());
        state.paths.editorPath = QStringLiteral("/opt/editors/my editor");
        // Calls to outside programs go to the recording launcher until TearDown clears it.
        setLauncher(&launcher);
    }
    void TearDown() override
    {
        // Cleared first, since launcher is a member that is destroyed with the fixture.
        setLauncher(nullptr);
        qunsetenv("VANTOREL_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    void useInstallation(const QString& root)
    {
        // Creates the three folders the paths below name, so even an empty root is a usable
        // installation.
        QDir(root).mkpath(QStringLiteral("TRAINS/TRAINSET"));
        QDir(root).mkpath(QStringLiteral("TRAINS/CONSISTS"));
        QDir(root).mkpath(QStringLiteral("SOUND"));
        state.paths.mstsPath = root;
        state.paths.trainsetPath = root + QStringLiteral("/TRAINS/TRAINSET");
        state.paths.consistsPath = root + QStringLiteral("/TRAINS/CONSISTS");
        state.paths.soundPath = root + QStringLiteral("/SOUND");
        // Drops MstsPath's cache so nothing found under an earlier root is reused.
        MstsPath::clearCache();
    }

    static UnitRecord unit(const QString& folder, const QString& fileName, const QString& displayName = {},
                           const QString& type = QStringLiteral("Diesel"))
    {
        UnitRecord u;
        u.folderName = folder;
        // The /nowhere root does not exist, so a unit's files are absent unless a test sets
        // folderPath.
        u.folderPath = QStringLiteral("/nowhere/") + folder;
        u.fileName = fileName;
        // Without a display name the last four characters of the file name are dropped, so
        // GP38.eng gives GP38.
        u.displayName = displayName.isEmpty() ? fileName.chopped(4) : displayName;
        u.unitType = type;
        // -1 is not 0, so by default no unit counts as an AI engine; tests set 0 for that.
        u.driveable = -1;
        return u;
    }

    static void writeFile(const QString& path, const QByteArray& bytes = "x")
    {
        // Parent folders are made first, so a file deep in a new tree can be written.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
        // Files changed, so MstsPath lookups start afresh.
        MstsPath::clearCache();
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file reads as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString reportPath(const QString& name) { return reportsFolder() + u'/' + name; }
    static bool reportExists(const QString& name) { return QFileInfo::exists(reportPath(name)); }

    // MSTS Unicode text of a consist naming the given units.
    static QByteArray consistText(const QString& name, const QStringList& unitLines)
    {
        // A fixed header line, a blank line, then the Train block opened with TrainCfg and the
        // consist name.
        QStringList lines{QStringLiteral("SIMISA@@@@@@@@@@JINX0D0t______"), QString(), QStringLiteral("Train ("),
                          QStringLiteral("\tTrainCfg ( ") + name};
        lines += unitLines;
        lines << QStringLiteral("\t)") << QStringLiteral(")");
        // Lines end in CR LF, the last one included.
        const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // FF FE is the UTF-16 little-endian byte order mark; each UTF-16 unit then follows low
        // byte first.
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    }

    QTemporaryDir home;
    QTemporaryDir msts;
    QTemporaryDir dataHome;
    AppState state;
    // Tests queue answers here and read asked for every question and message shown.
    ScopedScriptedQuestions answers;
    RecordingLauncher launcher;
};
