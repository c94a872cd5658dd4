// An installation whose folders are spelled as a copy from Windows leaves them
// ("Trains/Trainset", "trains/consists", "Sound") while the settings name
// TRAINS/TRAINSET: everything that lists a folder finds it, and what the user reads
// names the folders as they are on disk.
#include "tests/support/ModalCatcher.h"
#include "ShellFixture.h"

#include "catalogue/Statistics.h"
#include "common/AppState.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "consist/ConsistModel.h"
#include "consist/StripWidget.h"
#include "shell/MainWiringUi.h"
#include "shell/StartUp.h"
#include "shell/frmMain.h"
#include "tester/TestWindowRules.h"
#include "tester/frmDiag.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

class CopiedFolderCaseTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(m_msts.isValid());
        GeneratorOptions options;
        options.outDir = m_msts.path();
        options.engines = 4;
        options.wagons = 6;
        options.consists = 2;
        options.routes = 1;
        options.activitiesPerRoute = 1;
        options.seed = 11;
        options.copiedFolderCase = true;
        options.nonUnicodeFiles = eightBitUnits;
        options.faultsPerKind = 2;
        generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << qPrintable(generated.error);
    }

    void TearDown() override
    {
        window.reset();
        ShellFixture::TearDown();
    }

    // Starts the program with the folders stored as the folder dialog stores them.
    void start()
    {
        writeSettings(goodSettings(generated.mstsPath));
        window = std::make_unique<frmMain>(state);
        connectSubsystems(*window, state);
        ASSERT_TRUE(window->load({}));
        window->show();
    }

    int catalogued(const QVector<GeneratedUnit>& units) const
    {
        return int(std::count_if(units.begin(), units.end(), [](const GeneratedUnit& u) { return u.catalogued; }));
    }

    StripWidget* strip() const { return window->findChild<StripWidget*>(QStringLiteral("stripArea")); }

    bool eightBitUnits = false;
    ScopedScriptedQuestions answers;
    GeneratorResult generated;
    AppState state;
    std::unique_ptr<frmMain> window;

private:
    QTemporaryDir m_msts;
};

// The same with unit files that fail the first-line test.
class FaultyCopiedInstallationTest : public CopiedFolderCaseTest {
protected:
    void SetUp() override
    {
        eightBitUnits = true;
        CopiedFolderCaseTest::SetUp();
    }
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(CopiedFolderCaseTest, EverythingThatListsAFolderFindsItInAnyLetterCase)
{
    ASSERT_TRUE(QFileInfo(generated.mstsPath + QStringLiteral("/Trains/Trainset")).isDir());
    ASSERT_FALSE(QFileInfo::exists(generated.mstsPath + QStringLiteral("/TRAINS")));
    // Stored as the folder dialog stores them.
    start();
    const QString stored = generated.mstsPath;
    EXPECT_EQ(storedSettings().trimmed(Setting::trainsetPath), stored + QStringLiteral("/TRAINS/TRAINSET"));

    // Both lists hold every unit, with nothing reported.
    EXPECT_EQ(window->locList->count(), catalogued(generated.engines));
    EXPECT_EQ(window->wagList->count(), catalogued(generated.wagons));
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(startErrorsPath()));
    EXPECT_EQ(state.paths.trainsetPath, generated.trainsetPath);
    EXPECT_EQ(state.paths.consistsPath, generated.consistsPath);
    EXPECT_EQ(state.paths.soundPath, generated.soundPath);

    // Statistics count the consists and the unit folders, even from the stored spelling.
    const CatalogueStatistics figures =
        Statistics::compute(state.engineTable, state.wagonTable, stored + QStringLiteral("/TRAINS/CONSISTS"),
                            stored + QStringLiteral("/TRAINS/TRAINSET"));
    EXPECT_EQ(figures.engineCount, catalogued(generated.engines));
    EXPECT_EQ(figures.wagonCount, catalogued(generated.wagons));
    EXPECT_EQ(figures.consistCount, generated.consists.size());
    EXPECT_GT(figures.consistBytes, 0);
    EXPECT_GT(figures.engineBytes, 0);
    EXPECT_GT(figures.wagonBytes, 0);

    // The chooser lists every consist.
    ModalCatcher chooser;
    int chooserLines = -1;
    chooser.act = [&](QWidget* modal) {
        if (auto* list = modal->findChild<QListWidget*>(QStringLiteral("conList")))
            chooserLines = list->count();
        modal->close();
    };
    chooser.arm();
    window->menuItem(QStringLiteral("mnuLoad"))->trigger();
    EXPECT_EQ(chooserLines, generated.consists.size());

    // The tester lists the consists and finds every unit they name and every file the
    // units name.
    window->menuItem(QStringLiteral("mnuMissing"))->trigger();
    frmDiag* diag = frmDiag::existing();
    ASSERT_TRUE(diag);
    for (int section : {int(TestWindowRules::Engines), int(TestWindowRules::Wagons), int(TestWindowRules::Consists)}) {
        diag->Command1_Click(section);
        diag->cmdCheckAll_Click();
        diag->cmdTest_Click();
        EXPECT_EQ(diag->tester().errorCount, 0) << section;
    }
    EXPECT_EQ(diag->diagList->count(), generated.consists.size());
    EXPECT_TRUE(QDir(reportsFolder()).entryList({QStringLiteral("*Missing.txt")}, QDir::Files).isEmpty());
}

TEST_F(CopiedFolderCaseTest, ARelativeConsistPathOnTheCommandLineLoads)
{
    SettingsRecord s = goodSettings(generated.mstsPath);
    writeSettings(s);
    const GeneratedConsist& consist = generated.consists[0];
    // Typed from the MSTS folder, in the letter case the settings use.
    const CommandLine line = parseCommandLine(
        QStringLiteral("TRAINS/CONSISTS/") + consist.name + QStringLiteral(".con"), generated.mstsPath);
    window = std::make_unique<frmMain>(state);
    connectSubsystems(*window, state);
    ASSERT_TRUE(window->load(line));
    EXPECT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.value(0).text);
    EXPECT_EQ(window->Text2[0]->text(), consist.name);
    EXPECT_FALSE(strip()->Label1[0]->text().isEmpty());
}

TEST_F(FaultyCopiedInstallationTest, ReportsNameFoldersAsTheyAreOnDiskByteForByte)
{
    start();

    // The start-up report: one block per 8-bit unit file, engines first, in the order
    // of the walk, each naming its folder as it is on disk.
    QByteArray expected;
    for (const QVector<GeneratedUnit>* units : {&generated.engines, &generated.wagons}) {
        QStringList paths;
        for (const GeneratedUnit& u : *units) {
            if (u.hasFault(UnitFault::NonUnicode))
                paths << u.filePath;
        }
        std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
            const QFileInfo x(a), y(b);
            const int folder = x.path().compare(y.path(), Qt::CaseInsensitive);
            return folder != 0 ? folder < 0 : x.fileName().compare(y.fileName(), Qt::CaseInsensitive) < 0;
        });
        const char* ending = units == &generated.engines ? " isn't a Unicode file!" : " isn't an Unicode file!";
        for (const QString& path : paths) {
            const QFileInfo info(path);
            ASSERT_TRUE(info.path().startsWith(generated.mstsPath + QStringLiteral("/Trains/Trainset/")));
            expected += "The file " + info.fileName().toLatin1() + ending + "\r\nFolder " + info.path().toLatin1()
                + "\r\n\r\n";
        }
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(fileBytes(startErrorsPath()), expected);

    // A tester report: a consist names a unit folder in capitals and a unit that is
    // not there; the finding names the folder as it is on disk.
    const UnitRecord& engine = state.engineTable.at(0);
    ASSERT_TRUE(writeUnicodeText(generated.consistsPath + QStringLiteral("/bad.con"),
                                 QStringLiteral("Train (\r\n\tTrainCfg ( bad\r\n\t\tEngineData ( gone ")
                                     + engine.folderName.toUpper() + QStringLiteral(" )\r\n\t)\r\n)\r\n")));
    window->menuItem(QStringLiteral("mnuMissing"))->trigger();
    frmDiag* diag = frmDiag::existing();
    ASSERT_TRUE(diag);
    diag->Command1_Click(TestWindowRules::Consists);
    diag->cmdCheckAll_Click();
    diag->cmdTest_Click();
    EXPECT_EQ(fileBytes(reportsFolder() + QStringLiteral("/ConMissing.txt")),
              "[ENGINE FILE MISSING]\r\nThe engine file gone.eng does not exist in the folder\r\n"
                  + (generated.trainsetPath + u'/' + engine.folderName).toLatin1()
                  + "\r\n(CONSIST bad.con)\r\n" + QByteArray(40, '-') + "\r\n");
}
