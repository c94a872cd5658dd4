/*
 * Shared scaffolding for tester tests: RecordingObserver keeps each observer call the checkers
 * make in public fields. TesterFixture builds a temporary program home and a tree with TRAINSET,
 * CONSISTS and SOUND folders, points AppState's paths at it, and creates a FileTester on the
 * fixture's state and observer. Helpers write unit files in the byte formats the checkers read,
 * register units in the engine and wagon tables, and read report files back.
 */
#pragma once

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "tester/FileTester.h"
#include "tester/TestObserver.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

// Records everything the checkers show, the way the test window would.
class RecordingObserver : public TestObserver {
public:
    void showCurrentFile(const QString& text) override { currentFile = text; }
    void showTestedFiles(const QString& caption) override { testedCaption = caption; ++testedCaptionCalls; }
    void logTestedShape(const QString& item) override { shapes.append(item); }
    bool logTestedSound(const QString& item) override
    {
        // A negative soundLimit means no limit. With a limit of 2, the first two names are kept
        // and the third returns false without being appended, which is how a full log is
        // simulated.
        if (soundLimit >= 0 && sounds.size() >= soundLimit)
            return false;
        sounds.append(item);
        return true;
    }
    void clearTestedSounds() override { sounds.clear(); ++soundClears; }
    void logFailedConsist(const QString& path) override { failed.append(path); }
    void showErrorCount(qint32 count) override { errorLabel = count; }
    void showErrorIcons() override { iconsShown = true; }
    void showLevelCount(FindingLevel level, qint32 count) override { levelLabels[int(level)] = count; }
    void showCategoryCount(int index, qint32 count) override { categoryLabels[index] = count; }
    void findingReported(const ReportedFinding& finding) override { findings.append(finding); }
    void reportWriteFailed(const QString& path, const QString& reason) override
    {
        failedReports.append(path);
        Q_UNUSED(reason);
    }
    void yieldToEventLoop() override { ++yields; }

    QString currentFile;
    QString testedCaption;
    int testedCaptionCalls = 0;
    QStringList shapes;
    QStringList sounds;
    qsizetype soundLimit = -1;
    int soundClears = 0;
    QStringList failed;
    // -1 marks a label never shown; levelLabels is indexed by int(level) and categoryLabels by the
    // index passed in.
    qint32 errorLabel = -1;
    bool iconsShown = false;
    qint32 levelLabels[3] = {-1, -1, -1};
    qint32 categoryLabels[6] = {-1, -1, -1, -1, -1, -1};
    QList<ReportedFinding> findings;
    QStringList failedReports;
    int yields = 0;
};

// A temporary program folder with Reports and a small MSTS installation.
class TesterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(msts.isValid());
        // Set before ensureReportsFolder runs and before the tester is built, and removed in
        // TearDown so later tests don't inherit this home.
        qputenv("VANTOREL_HOME", home.path().toUtf8());
        ASSERT_TRUE(ensureReportsFolder());
        QDir(msts.path()).mkpath(QStringLiteral("TRAINS/TRAINSET"));
        QDir(msts.path()).mkpath(QStringLiteral("TRAINS/CONSISTS"));
        QDir(msts.path()).mkpath(QStringLiteral("SOUND"));
        state.paths.mstsPath = msts.path();
        state.paths.trainsetPath = msts.path() + QStringLiteral("/TRAINS/TRAINSET");
        state.paths.consistsPath = msts.path() + QStringLiteral("/TRAINS/CONSISTS");
        state.paths.soundPath = msts.path() + QStringLiteral("/SOUND");
        state.paths.engineFilter = QStringLiteral("All");
        tester = std::make_unique<FileTester>(state, &observer);
        // Cleared here so no path cached during an earlier test carries over into this one.
        MstsPath::clearCache();
    }
    void TearDown() override { qunsetenv("VANTOREL_HOME"); }

    QString trainset() const { return state.paths.trainsetPath; }

    // Writes bytes, making folders on the way.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
        // Clearing after every write keeps a look-up cached before the file existed from hiding
        // it.
        MstsPath::clearCache();
    }
    // MSTS Unicode text: FF FE, the header line, then the lines, CR LF between.
    static QByteArray unicodeText(const QStringList& lines, bool header = true)
    {
        QStringList all = lines;
        if (header)
            all.prepend(QStringLiteral("SIMISA@@@@@@@@@@JINX0D0t______"));
        const QString text = all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // Each character is written low byte first after the FF FE mark, e.g. 'A' becomes 41 00,
        // and every line, the last included, ends with CR LF.
        QByteArray bytes("\xFF\xFE", 2);
        for (QChar c : text) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    }
    static QByteArray plainText(const QStringList& lines)
    {
        // Latin-1 text with CR LF after every line; an empty list still gives a lone CR LF.
        return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
    }

    // Adds an engine (or wagon) folder with its unit file to the catalogue table.
    int addUnit(UnitTable& table, const QString& folder, const QString& fileName, const QByteArray& content,
                bool write = true)
    {
        UnitRecord unit;
        unit.folderPath = trainset() + u'/' + folder;
        unit.folderName = folder;
        unit.fileName = fileName;
        unit.displayName = fileName;
        QDir().mkpath(unit.folderPath);
        if (write)
            writeBytes(unit.folderPath + u'/' + fileName, content);
        table.add(unit);
        // With write false the unit is registered but its file isn't written; the returned index
        // is the table's count minus one after the add.
        return table.count() - 1;
    }
    int addEngine(const QString& folder, const QString& fileName, const QStringList& lines)
    {
        return addUnit(state.engineTable, folder, fileName, unicodeText(lines));
    }
    int addWagon(const QString& folder, const QString& fileName, const QStringList& lines)
    {
        return addUnit(state.wagonTable, folder, fileName, unicodeText(lines));
    }
    void touch(const QString& relativeToTrainset, const QByteArray& content = "x")
    {
        writeBytes(trainset() + u'/' + relativeToTrainset, content);
    }

    // unitFolder as the checkers quote it: native, in the disk's letter case.
    QString folderText(const QString& folder) const
    {
        return MstsPath::onDisk(trainset() + u'/' + folder) + u'/';
    }
    QString soundText() const { return MstsPath::onDisk(state.paths.soundPath); }

    QByteArray report(const QString& name) const
    {
        QFile f(reportsFolder() + u'/' + name);
        // An absent or unreadable report reads as an empty array.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    bool reportExists(const QString& name) const { return QFile::exists(reportsFolder() + u'/' + name); }

    // One report entry as it must stand in the file.
    static QByteArray entry(const QString& tag, const QStringList& body)
    {
        // For tag T and body {a, b} this yields "T\r\na\r\nb\r\n", then 40 dashes and CR LF, in
        // Latin-1.
        return (tag + QStringLiteral("\r\n") + body.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")
                + QString(40, u'-') + QStringLiteral("\r\n"))
            .toLatin1();
    }

    QTemporaryDir home;
    QTemporaryDir msts;
    AppState state;
    RecordingObserver observer;
    // Declared after observer, so it is destroyed first while the observer it points to still
    // exists; the temporary folders, declared first, are removed last.
    std::unique_ptr<FileTester> tester;
    ScopedScriptedQuestions answers;
};
