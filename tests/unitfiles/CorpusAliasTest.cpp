#include "AliasFixture.h"

#include "catalogue/UnitScan.h"
#include "common/AppState.h"
#include "tester/FileTester.h"
#include "tester/TestObserver.h"

#include <QDirIterator>
#include <QSet>

namespace {
using namespace AliasTexts;

class FindingRecorder : public TestObserver {
public:
    void findingReported(const ReportedFinding& finding) override { findings.append(finding.message); }
    QStringList findings;
};

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(path, target))
            return false;
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}

// An installed engine given the cab view of another: the file tester finds nothing
// about the target that it did not find about the target before or the source itself.
TEST_F(AliasFixture, CorpusEngineTakesAnotherEnginesCabView)
{
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/TRAINSET");
    if (!QFileInfo(corpus + "/ATSF804").isDir() || !QFileInfo(corpus + "/GP60_ATSF_4033").isDir())
        GTEST_SKIP() << "corpus not present";
    for (const char* folder : {"ATSF804", "GP60_ATSF_4033"})
        ASSERT_TRUE(copyTree(corpus + u'/' + folder, trainset() + u'/' + folder));
    ASSERT_TRUE(QDir().mkpath(home.path() + "/Reports"));

    AppState state;
    state.paths.mstsPath = msts.path();
    state.paths.trainsetPath = trainset();
    state.paths.soundPath = msts.path() + "/SOUND";
    readEngineFiles(trainset(), state.engineTable, ScanOptions{false, nullptr, false});
    const int target = state.engineTable.findByFileName("ATSF804.eng");
    const int source = state.engineTable.findByFileName("sf_4033.eng");
    ASSERT_GE(target, 0);
    ASSERT_GE(source, 0);

    const AliasLists lists = sortEnginesForAliasing(state.engineTable);
    EXPECT_TRUE(lists.cabSources.contains("sf_4033.eng"));
    EXPECT_TRUE(lists.notAliased.contains("ATSF804.eng"));

    auto findingsOf = [&](int index) {
        FindingRecorder recorder;
        FileTester tester(state, &recorder);
        tester.testSection = QStringLiteral("eng");
        tester.testCabViews = true;
        tester.testSoundFiles = true;
        tester.testThisEngine(index);
        return recorder.findings;
    };
    const QStringList targetBefore = findingsOf(target);
    const QStringList sourceBefore = findingsOf(source);


    answers.script.asked.clear();
    AliasContext c{state.engineTable, trainset(), true, {}};
    ASSERT_TRUE(aliasFromEngine(c, {2, "ATSF804.eng", "sf_4033.eng", kNoAlias}));
    MstsPath::clearCache();

    // A finding by what it is about: its tag and its first line, with the folder in
    // front of a re-pointed name taken away and the engine's name made the target's.
    auto about = [](const QString& finding, const QString& engineName) {
        QString key = finding.section(QStringLiteral("\n"), 0, 1);
        key.remove(QStringLiteral("..\\\\..\\\\GP60_ATSF_4033\\\\CABVIEW\\\\"));
        key.replace(engineName, QStringLiteral("ATSF804.ENG"), Qt::CaseInsensitive);
        return key;
    };
    QSet<QString> known;
    for (const QString& finding : targetBefore)
        known.insert(about(finding, "ATSF804.ENG"));
    for (const QString& finding : sourceBefore)
        known.insert(about(finding, "SF_4033.ENG"));
    const QStringList after = findingsOf(target);
    EXPECT_FALSE(after.isEmpty()); // the source's own textures are missing in the corpus
    for (const QString& finding : after)
        EXPECT_TRUE(known.contains(about(finding, "ATSF804.ENG"))) << finding.toStdString();
}

} // namespace
