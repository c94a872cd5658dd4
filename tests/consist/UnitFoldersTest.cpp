// Real installations reuse unit file names across folders: a consist's unit is the one
// in the folder its line names, on an installation the catalogue's own scan has read.

#include "ConsistTestSupport.h"

#include "catalogue/UnitScan.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "consist/ConsistChooser.h"
#include "consist/ConsistEditorOptions.h"
#include "consist/ConsistsUsingUnit.h"
#include "consist/PreviewPictures.h"
#include "tools/mstsgen/MstsGenerator.h"
#include "tests/support/ConsistStatements.h"
#include "tests/support/IndentEdits.h"
#include "tests/support/ScopedEnvironment.h"

#include <QDirIterator>
#include <QRegularExpression>

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// One unit reference of a consist text: its keyword, name and folder as written.
struct Reference {
    bool engine = false;
    QString name;
    QString folder;
};

// The references of a consist's text, read independently of the program's readers.
QVector<Reference> referencesIn(const QString& text)
{
    static const QRegularExpression line(
        QStringLiteral(R"re((EngineData|WagonData)\s*\(\s*("([^"]*)"|(\S+))\s+("([^"]*)"|([^\s)]+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    QVector<Reference> found;
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found.append({m.captured(1).compare(QStringLiteral("EngineData"), Qt::CaseInsensitive) == 0,
                      m.captured(3).isNull() ? m.captured(4) : m.captured(3),
                      m.captured(6).isNull() ? m.captured(7) : m.captured(6)});
    }
    return found;
}

QString lastFolderOf(const QString& path)
{
    return QDir::fromNativeSeparators(path).section(u'/', -1);
}

// What a load says of a file the editor cannot take as it stands.
QString loadHint(const QStringList& notes)
{
    return "This consist file holds what the editor cannot take as it stands:\n" + notes.join(u'\n')
        + "\nSaving writes the consist as it was loaded, not as the file gives it.";
}

// A save of such a load asks first: No leaves the file's bytes as they are, Yes (also to
// overwrite) saves.
void expectSaveAsksFirst(ConsistModel& model, ScriptedQuestions& script, const QString& path, const QByteArray& bytes)
{
    script.asked.clear();
    script.queue(Answer::No);
    EXPECT_FALSE(model.saveConsistFile());
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, "This consist was loaded from a file the editor could not take as it stands.\n"
                                    "Saving writes the consist as it was loaded, not as the file gives it.\nSave anyway?");
    EXPECT_EQ(readBytes(path), bytes);
    script.queue(Answer::Yes);
    script.queue(Answer::Yes);
    ASSERT_TRUE(model.saveConsistFile());
}

// The catalogue's own scan of the installation's TRAINSET into both tables.
void scanCatalogue(AppState& state)
{
    readEngineFiles(state.paths.trainsetPath, state.engineTable, ScanOptions{false, nullptr, false});
    readWagonFiles(state.paths.trainsetPath, state.wagonTable, ScanOptions{false, nullptr, false});
}

QByteArray consistFile(const QStringList& units)
{
    QStringList lines{"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( twofolders",
                      "\t\tName ( \"Two folders\" )", "\t\tSerial ( 1 )", "\t\tMaxVelocity ( 40.00000 1.00000 )",
                      "\t\tNextWagonUID ( 9 )", "\t\tDurability ( 1.00000 )"};
    lines << units << "\t)" << ")";
    return mstsFile(lines);
}

// An installation whose two wagon folders and two engine folders each hold one file
// name, the second of each with other lengths and masses, a picture beside every unit.
class UnitFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(msts.isValid() && home.isValid());
        trainset = msts.path() + "/TRAINS/TRAINSET";
        consists = msts.path() + "/TRAINS/CONSISTS";
        ASSERT_TRUE(QDir().mkpath(consists));
        ASSERT_TRUE(QDir().mkpath(home.path() + "/Reports"));
        addUnit(false, "ALW Grain Set", "Grain hopper", "3.05m 4.2m 19m", "30t");
        addUnit(false, "LLW Bay Hoppers", "Bay hopper", "3.05m 4.2m 17.5m", "25t");
        addUnit(true, "Loco A", "GP9 A", "3.05m 4.2m 17m", "110t");
        addUnit(true, "Loco B", "GP9 B", "3.05m 4.2m 18m", "120t");
        MstsPath::clearCache();
        state.paths.mstsPath = msts.path();
        state.paths.trainsetPath = trainset;
        state.paths.consistsPath = consists;
        scanCatalogue(state);
        ASSERT_EQ(state.engineTable.count(), 2);
        ASSERT_EQ(state.wagonTable.count(), 2);
        ASSERT_EQ(lastFolderOf(state.wagonTable.at(0).folderPath), "ALW Grain Set"); // first by file name
    }

    // hopper.wag or gp9.eng in folder, with a picture beside it.
    void addUnit(bool engine, const QString& folder, const QString& name, const QString& size, const QString& mass)
    {
        const QString stem = engine ? "gp9" : "hopper";
        ASSERT_TRUE(QDir().mkpath(trainset + "/" + folder));
        const QString path = trainset + "/" + folder + "/" + stem;
        if (engine) {
            EngineSpec unitFile;
            unitFile.cabView = "gp9.cvf";
            setUnit(unitFile, stem, name, size, mass);
            ASSERT_TRUE(writeEngineFile(path + ".eng", unitFile));
        } else {
            WagonSpec unitFile;
            setUnit(unitFile, stem, name, size, mass);
            ASSERT_TRUE(writeWagonFile(path + ".wag", unitFile));
        }
        writeBytes(path + ".jpg", folder.toUtf8());
    }
    static void setUnit(UnitSpec& unitFile, const QString& stem, const QString& name, const QString& size,
                        const QString& mass)
    {
        unitFile.wagonName = stem;
        unitFile.displayName = name;
        unitFile.sizeText = size;
        unitFile.massText = mass;
    }

    QTemporaryDir msts;
    QTemporaryDir home;
    ScopedEnvironment programHome{"VANTOREL_HOME", home.path()};
    QString trainset;
    QString consists;
    AppState state;
    ScopedScriptedQuestions answers;
};

// Each way a consist reaches the editor: both editions' loader and the chooser's OK.
enum class Way { FullLoad, LightLoad, ChooserOk };

// Loads `path` into `model` as the full edition, the light edition or the chooser's OK do.
void loadThrough(ConsistModel& model, Way way, const QString& path)
{
    model.setLocale(kEnglish);
    if (way == Way::LightLoad)
        model.setOptions(ConsistEditorOptions::light());
    model.setConsistFilePath(path);
    if (way == Way::ChooserOk)
        ASSERT_TRUE(ConsistChooser::loadChosen(model));
    else
        model.loadConsistFile();
}

// Writes bytes to path and loads them in the way's edition, which says of them exactly the
// load hint of notes.
void loadNamingExactly(ConsistModel& model, Way way, ScriptedQuestions& script, const QString& path,
                       const QByteArray& bytes, const QStringList& notes)
{
    writeBytes(path, bytes);
    script.asked.clear();
    loadThrough(model, way, path);
    ASSERT_EQ(script.asked.size(), 1);
    EXPECT_EQ(script.asked[0].text, loadHint(notes));
}

TEST_F(UnitFoldersTest, ALoadedConsistShowsTotalsAndSavesTheUnitsOfTheFoldersItNames)
{
    for (const Way way : {Way::FullLoad, Way::LightLoad, Way::ChooserOk}) {
        SCOPED_TRACE(int(way));
        // The second folder of each name, in another letter case and quoted; the first
        // folder by name; a folder that holds no such unit.
        const QByteArray original = consistFile(
            {"\t\tEngine (", "\t\t\tUiD ( 0 )", "\t\t\tEngineData ( gp9 \"loco b\" )", "\t\t)",
             "\t\tWagon (", "\t\t\tWagonData ( hopper \"llw bay hoppers\" )", "\t\t\tUiD ( 1 )", "\t\t)",
             "\t\tWagon (", "\t\t\tWagonData ( hopper \"ALW Grain Set\" )", "\t\t\tUiD ( 2 )", "\t\t)",
             "\t\tWagon (", "\t\t\tWagonData ( hopper Elsewhere )", "\t\t\tUiD ( 3 )", "\t\t)"});
        writeBytes(consists + "/twofolders.con", original);

        ConsistModel model(state);
        ASSERT_NO_FATAL_FAILURE(loadThrough(model, way, consists + "/twofolders.con"));

        const struct {
            const char* folder;
            const char* displayName;
            float length;
        } expected[] = {{"Loco B", "GP9 B", 18}, {"LLW Bay Hoppers", "Bay hopper", 17.5f},
                        {"ALW Grain Set", "Grain hopper", 19}, {"ALW Grain Set", "Grain hopper", 19}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const UnitRecord& unit = model.slot(i);
            EXPECT_EQ(lastFolderOf(unit.folderPath), expected[i].folder);
            EXPECT_EQ(unit.displayName, expected[i].displayName);
            EXPECT_EQ(unit.length, expected[i].length);
            // The preview shows the picture beside the unit of the named folder.
            EXPECT_EQ(PreviewPictures::candidates(unit),
                      QStringList{MstsPath::join(unit.folderPath, unit.fileName.chopped(4) + ".jpg")});
        }
        EXPECT_EQ(model.totalLength(), 73.5f);
        EXPECT_EQ(model.totalMass(), 205.0f);
        EXPECT_EQ(model.wagonsText(), "3");

        answers.script.queue(Answer::Yes); // "Overwrite this consist?"
        ASSERT_TRUE(model.saveConsistFile());
        const QVector<Reference> saved = referencesIn(decodeUtf16Le(readBytes(consists + "/twofolders.con")));
        ASSERT_EQ(saved.size(), 4);
        // The folders the consist names come back as it named them; the one that holds
        // no such unit gives way to the first unit of the name, as before.
        EXPECT_EQ(saved[0].folder, "loco b");
        EXPECT_EQ(saved[1].folder, "llw bay hoppers");
        EXPECT_EQ(saved[2].folder, "ALW Grain Set");
        EXPECT_EQ(saved[3].folder, "ALW Grain Set");
    }
}

// A reference naming no folder at all, or a folder in no letter case on disk, keeps
// the first unit of its file name.
TEST_F(UnitFoldersTest, AReferenceWithoutAFolderOfTheUnitTakesTheFirstUnitOfItsName)
{
    for (const QString& line : {QStringLiteral("\t\t\tWagonData ( hopper )"), QStringLiteral("\t\t\tWagonData ( hopper LLW_Bay_Hoppers )"),
                                QStringLiteral("\t\t\tWagonData ( hopper \"LLW Bay\" )")}) {
        SCOPED_TRACE(line.toStdString());
        writeBytes(consists + "/one.con",
                   consistFile({"\t\tWagon (", line, "\t\t\tUiD ( 1 )", "\t\t)"}));
        ConsistModel model(state);
        loadThrough(model, Way::FullLoad, consists + "/one.con");
        EXPECT_EQ(lastFolderOf(model.slot(0).folderPath), "ALW Grain Set");
        EXPECT_EQ(model.totalLength(), 19.0f);
    }
}

// A folder holding hopper.wag whose Wagon line names another unit: the catalogue passes
// it over. A consist naming that folder keeps it, shows the unit as one the lists do not
// hold, and a save writes it back; a folder without the file still gives way to the
// first unit of the name. Both editions' loaders and the chooser.
TEST_F(UnitFoldersTest, AUnitItsFolderHoldsButTheCatalogueLeftOutKeepsThatFolder)
{
    ASSERT_TRUE(QDir().mkpath(trainset + "/Passed Hoppers"));
    WagonSpec passed;
    setUnit(passed, "Bay", "Passed over", "3.05m 4.2m 11m", "11t");
    ASSERT_TRUE(writeWagonFile(trainset + "/Passed Hoppers/Hopper.wag", passed));
    ASSERT_TRUE(QDir().mkpath(trainset + "/Empty Folder"));
    MstsPath::clearCache();
    UnitTable rescanned(kWagonTableLimit);
    readWagonFiles(trainset, rescanned, ScanOptions{false, nullptr, false});
    ASSERT_EQ(rescanned.count(), 2); // the Passed Hoppers copy is not catalogued

    for (const Way way : {Way::FullLoad, Way::LightLoad, Way::ChooserOk}) {
        SCOPED_TRACE(int(way));
        writeBytes(consists + "/passed.con",
                   consistFile({"\t\tWagon (", "\t\t\tWagonData ( hopper \"passed hoppers\" )", "\t\t\tUiD ( 1 )",
                                "\t\t\tFlip ( )", "\t\t)", "\t\tWagon (",
                                "\t\t\tWagonData ( hopper \"Empty Folder\" )", "\t\t\tUiD ( 2 )", "\t\t)",
                                "\t\tEngine (", "\t\t\tUiD ( 3 )", "\t\t\tEngineData ( gp9 \"Loco B\" )", "\t\t)"}));
        ConsistModel model(state);
        ASSERT_NO_FATAL_FAILURE(loadThrough(model, way, consists + "/passed.con"));

        const UnitRecord& kept = model.slot(0);
        EXPECT_EQ(kept.imageKey, "NOTFOUND");
        EXPECT_EQ(kept.displayName, "hopper");
        EXPECT_EQ(kept.folderName, "passed hoppers");
        EXPECT_EQ(kept.flipped, -1);
        EXPECT_EQ(lastFolderOf(model.slot(1).folderPath), "ALW Grain Set");
        EXPECT_EQ(lastFolderOf(model.slot(2).folderPath), "Loco B");
        // Only the units of the catalogue count.
        EXPECT_EQ(model.totalLength(), 37.0f);
        EXPECT_EQ(model.wagonsText(), "1");
        // Its name label has no list line to show.
        EXPECT_TRUE(model.nameLabelClicked(0).fileName.isEmpty());
        // Its picture says why no length and weight are shown, and where the unit lies.
        EXPECT_EQ(model.pictureToolTip(0), " hopper.wag   Not in the unit lists   Folder: "
                                               + QDir::toNativeSeparators(trainset + "/Passed Hoppers") + "  ");
        EXPECT_EQ(model.pictureToolTip(1), " hopper.wag   Length: 19m   Weight:30t  ");
        answers.script.queue(Answer::Yes); // "Overwrite this consist?"

        ASSERT_TRUE(model.saveConsistFile());
        const QString saved = decodeUtf16Le(readBytes(consists + "/passed.con"));
        const QVector<Reference> references = referencesIn(saved);
        ASSERT_EQ(references.size(), 3);
        EXPECT_EQ(references[0].name, "hopper");
        EXPECT_EQ(references[0].folder, "passed hoppers");
        EXPECT_FALSE(references[0].engine);
        EXPECT_EQ(references[1].folder, "ALW Grain Set");
        EXPECT_EQ(references[2].folder, "Loco B");
        EXPECT_TRUE(saved.contains("WagonData ( hopper \"passed hoppers\" )\r\n\t\t\tUiD ( 1 )\r\n\t\t\tFlip ( )"));
    }
}

// A consist in MSTS's own form as this program writes it: flipped units of both kinds,
// quoted folders, header values of its own.
QString ownFormText()
{
    return QStringList{"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( forms",
                       "\t\tName ( \"All the forms\" )", "\t\tSerial ( 3 )", "\t\tMaxVelocity ( 32.63392 0.36330 )",
                       "\t\tNextWagonUID ( 12 )", "\t\tDurability ( 0.50000 )", "\t\tEngine (", "\t\t\tFlip ( )",
                       "\t\t\tUiD ( 7 )", "\t\t\tEngineData ( gp9 \"Loco B\" )", "\t\t)", "\t\tWagon (",
                       "\t\t\tWagonData ( hopper \"LLW Bay Hoppers\" )", "\t\t\tUiD ( 8 )", "\t\t\tFlip ( )", "\t\t)",
                       "\t\tWagon (", "\t\t\tWagonData ( hopper \"ALW Grain Set\" )", "\t\t\tUiD ( 9 )", "\t\t)",
                       "\t\tEngine (", "\t\t\tUiD ( 11 )", "\t\t\tEngineData ( gp9 \"Loco A\" )", "\t\t)", "\t)", ")"}
        .join("\r\n");
}

// Each form loads, in both editions, into the slots, UiDs, Flips, header values and totals
// of the written form, says nothing, saves the written form byte for byte, and is found
// by consists-using-a-unit for each of its units. The full edition tells a file of LF
// line ends that it is not Unicode text, as it tells any file whose first line fails.
TEST_F(UnitFoldersTest, EveryFormMstsReadsLoadsAndSavesAsTheWrittenForm)
{
    const QString path = consists + "/forms.con";
    const QByteArray written = encodeMstsUnicode(ownFormText());
    const auto slotsOf = [](const ConsistModel& model) {
        QStringList texts;
        for (int i = 0; i < 5; ++i) {
            const UnitRecord& u = model.slot(i);
            texts << QStringList{u.fileName, u.folderName, u.imageKey, QString::number(u.uid),
                                 QString::number(u.flipped), QString::number(u.position)}
                         .join(u'|');
        }
        return texts;
    };
    const auto headerOf = [](const ConsistModel& model) {
        QStringList header;
        for (int box = 0; box < ConsistModel::kHeaderBoxes; ++box)
            header << model.headerText(box);
        return header << model.lengthText() << model.weightText() << model.wagonsText();
    };
    using namespace ConsistsUsingUnit;
    const UnitToFind units[] = {{true, "gp9.eng", "Loco A", &state.engineTable, trainset, false},
                                {true, "gp9.eng", "Loco B", &state.engineTable, trainset, false},
                                {false, "hopper.wag", "ALW Grain Set", &state.wagonTable, trainset, false},
                                {false, "hopper.wag", "LLW Bay Hoppers", &state.wagonTable, trainset, false}};

    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        const Edition edition = way == Way::FullLoad ? Edition::Full : Edition::Light;
        writeBytes(path, written);
        answers.script.asked.clear();
        ConsistModel model(state);
        loadThrough(model, way, path);
        ASSERT_TRUE(answers.script.asked.isEmpty());
        const QStringList slotTexts = slotsOf(model);
        ASSERT_EQ(model.slot(3).position, 4);
        ASSERT_EQ(model.slot(0).flipped, -1);
        ASSERT_EQ(model.slot(1).imageKey, "WAGINV");
        const QStringList header = headerOf(model);
        ASSERT_EQ(header[ConsistModel::MaxVelocityBox], "32.63392 0.36330");
        answers.script.queue(Answer::Yes);
        ASSERT_TRUE(model.saveConsistFile());
        ASSERT_EQ(readBytes(path), written) << "the written form saves as itself";

        for (const ConsistForm& form : kConsistForms) {
            SCOPED_TRACE(form.what);
            const QString text = form.edit(ownFormText());
            ASSERT_NE(text, ownFormText());
            EXPECT_EQ(consistStatements(text), consistStatements(ownFormText())) << "MSTS reads another consist";
            const QByteArray bytes = encodeMstsUnicode(text);
            writeBytes(path, bytes);
            answers.script.asked.clear();
            model.setConsistChanged(false);
            model.loadConsistFile();
            if (way == Way::FullLoad && !form.fullEditionReads) {
                ASSERT_EQ(answers.script.asked.size(), 1);
                EXPECT_EQ(answers.script.asked[0].text, "This consist isn't in Unicode format!");
                EXPECT_TRUE(model.slot(0).fileName.isEmpty());
                for (const UnitToFind& unit : units)
                    EXPECT_TRUE(findConsists(consists, unit, edition).isEmpty());
                continue;
            }
            ASSERT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.first().text);
            EXPECT_EQ(slotsOf(model), slotTexts);
            EXPECT_EQ(headerOf(model), header);
            for (const UnitToFind& unit : units) {
                const QVector<Entry> found = findConsists(consists, unit, edition);
                ASSERT_EQ(found.size(), 1) << qPrintable(unit.folderName);
                EXPECT_EQ(found[0].name, "forms.con");
            }
            answers.script.queue(Answer::Yes);
            ASSERT_TRUE(model.saveConsistFile());
            ASSERT_EQ(answers.script.asked.size(), 1);
            EXPECT_EQ(answers.script.asked[0].text, "Overwrite this consist?");
            EXPECT_EQ(readBytes(path), written);
        }
    }
}

// Brackets that do not balance (a stray ")" after a comment in the first unit block,
// which MSTS misreads too): the units are read line by line, each block into its own
// slot; the user is told where the stray ")" stands and which units MSTS does not run as
// the file stands (it closes TrainCfg before them), and a save asks before it writes the
// consist as loaded, those units in the train.
TEST_F(UnitFoldersTest, WhatTheEditorCannotPlaceIsNamedAndASaveAsksFirst)
{
    const QString path = consists + "/forms.con";
    const QByteArray bytes = encodeMstsUnicode(ownFormText().replace(
        "\t\t\tEngineData ( gp9 \"Loco B\" )", "\t\t\tEngineData ( gp9 \"Loco B\" )\r\n\t\t\tComment ( x ) )"));
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        writeBytes(path, bytes);
        answers.script.asked.clear();
        ConsistModel model(state);
        loadThrough(model, way, path);
        ASSERT_EQ(answers.script.asked.size(), 1);
        const Message told = answers.script.asked[0];
        EXPECT_EQ(told.icon, MessageIcon::Exclamation);
        EXPECT_EQ(told.text, "This consist file holds what the editor cannot take as it stands:\n"
                             "- the \")\" on line 14 closes no block\n"
                             "- units 2 to 4: not blocks of TrainCfg, so MSTS does not run them now; loaded into the train\n"
                             "Saving writes the consist as it was loaded, not as the file gives it.");
        EXPECT_EQ(model.slot(0).imageKey, "DSLINV");
        EXPECT_EQ(model.slot(3).position, 4);

        // No: the file stays as it is; Yes: the consist as the editor shows it.
        answers.script.queue(Answer::No);
        EXPECT_FALSE(model.saveConsistFile());
        EXPECT_EQ(answers.script.asked.last().text,
                  "This consist was loaded from a file the editor could not take as it stands.\n"
                  "Saving writes the consist as it was loaded, not as the file gives it.\nSave anyway?");
        EXPECT_EQ(answers.script.asked.last().icon, MessageIcon::Question);
        EXPECT_EQ(readBytes(path), bytes);
        answers.script.queue(Answer::Yes);
        answers.script.queue(Answer::Yes);
        EXPECT_TRUE(model.saveConsistFile());
        EXPECT_NE(readBytes(path), bytes);
        // What was saved is what the editor shows: a second save asks only to overwrite.
        const qsizetype before = answers.script.asked.size();
        answers.script.queue(Answer::Yes);
        EXPECT_TRUE(model.saveConsistFile());
        ASSERT_EQ(answers.script.asked.size(), before + 1);
        EXPECT_EQ(answers.script.asked.last().text, "Overwrite this consist?");
    }
}

// The corpus's own TRAINSET, unit files only, copied below a temporary MSTS folder (the
// corpus is never written), with the catalogue scan run on it.
class CorpusInstallation {
public:
    static QString corpusTrains() { return QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS"); }
    static bool present()
    {
        return QFileInfo(corpusTrains() + "/TRAINSET").isDir() && QFileInfo(corpusTrains() + "/CONSISTS").isDir();
    }

    CorpusInstallation()
    {
        trainset = msts.path() + "/TRAINS/TRAINSET";
        consists = msts.path() + "/TRAINS/CONSISTS";
        QDir().mkpath(consists);
        QDir().mkpath(home.path() + "/Reports");
        const QDir source(corpusTrains() + "/TRAINSET");
        for (const QString& folder : source.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDir().mkpath(trainset + "/" + folder);
            for (const QString& file : QDir(source.filePath(folder)).entryList({"*.eng", "*.wag"}, QDir::Files))
                QFile::copy(source.filePath(folder) + "/" + file, trainset + "/" + folder + "/" + file);
        }
        // The consists are the test's to write, whatever modes the corpus's files have.
        for (const QString& name : QDir(corpusTrains() + "/CONSISTS").entryList({"*.con"}, QDir::Files)) {
            QFile::copy(corpusTrains() + "/CONSISTS/" + name, consists + "/" + name);
            QFile::setPermissions(consists + "/" + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        state.paths.mstsPath = msts.path();
        state.paths.trainsetPath = trainset;
        state.paths.consistsPath = consists;
    }
    void scan()
    {
        MstsPath::clearCache();
        state.engineTable.clear();
        state.wagonTable.clear();
        scanCatalogue(state);
    }
    int wagonIn(const QString& fileName, const QString& folder) const
    {
        for (const int i : state.wagonTable.entriesNamed(fileName)) {
            if (state.wagonTable.at(i).folderName == folder)
                return i;
        }
        return -1;
    }

    QTemporaryDir msts;
    QTemporaryDir home;
    ScopedEnvironment programHome{"VANTOREL_HOME", home.path()};
    QString trainset;
    QString consists;
    AppState state;
};

// H-BADV's thirteen us2hoppercar_mt lines name US2HOPPERCAR, which holds that file; its
// Wagon line names US2HopperCar, so the catalogue passes it over. With another folder's
// us2hoppercar_mt.wag catalogued, the consist still loads and saves its own folder.
TEST(ConsistCorpusFolders, TheHoppersTheCatalogueLeftOutKeepTheFolderTheConsistNames)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    ASSERT_TRUE(QDir().mkpath(installation.trainset + "/AAA Hoppers"));
    WagonSpec other;
    other.wagonName = "us2hoppercar_mt";
    other.displayName = "Another hopper";
    other.sizeText = "3m 4m 99m";
    ASSERT_TRUE(writeWagonFile(installation.trainset + "/AAA Hoppers/us2hoppercar_mt.wag", other));
    installation.scan();
    ASSERT_EQ(installation.state.wagonTable.entriesNamed("us2hoppercar_mt.wag").size(), 1);
    ASSERT_GE(installation.wagonIn("us2hoppercar_mt.wag", "AAA Hoppers"), 0);

    const QString path = installation.consists + "/H-BADV .con";
    const QByteArray original = readBytes(path);
    const QVector<Reference> named = referencesIn(decodeUtf16Le(original));
    ScopedScriptedQuestions answers;
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(int(way));
        writeBytes(path, original);
        ConsistModel model(installation.state);
        loadThrough(model, way, path);
        int hoppers = 0;
        for (int i = 0; i < named.size(); ++i) {
            if (named[i].name != "us2hoppercar_mt")
                continue;
            ++hoppers;
            EXPECT_EQ(model.slot(i).imageKey, "NOTFOUND") << i;
            EXPECT_EQ(model.slot(i).folderName, "US2HOPPERCAR") << i;
        }
        EXPECT_EQ(hoppers, 13);

        answers.script.queue(Answer::Yes);
        ASSERT_TRUE(model.saveConsistFile());
        const QVector<Reference> saved = referencesIn(decodeUtf16Le(readBytes(path)));
        ASSERT_EQ(saved.size(), named.size());
        for (int i = 0; i < named.size(); ++i) {
            // A catalogued unit's name is written as its Wagon line spells it.
            EXPECT_EQ(saved[i].name.toUpper(), named[i].name.toUpper()) << i;
            EXPECT_EQ(saved[i].folder, named[i].folder) << i;
        }
    }
}

// The two ATSF317138 hoppers of H-BADV, each in a quoted folder: both editions find
// H-BADV for each, checked; a consist merely mentioning a reference in its name is not
// listed; consists naming a missing folder or one without the file reach the first
// hopper (ALW) through the file name alone: listed unchecked for it, and not at all once
// it is deleted, as they load the LLW one then. On Linux a folder in other letter case
// holding its own copy takes the consists that spell it so.
TEST(ConsistCorpusFolders, TheConsistsUsingEachHopperOfHBadv)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    const QString alw = "ALW ATSF Grain Hopper Set";
    const QString llw = "LLW 3 Bay Hoppers";
    ASSERT_TRUE(QDir().mkpath(installation.trainset + "/llw 3 bay hoppers"));
    ASSERT_TRUE(QFile::copy(installation.trainset + "/" + llw + "/ATSF317138.wag",
                            installation.trainset + "/llw 3 bay hoppers/ATSF317138.wag"));
    installation.scan();
    ASSERT_GE(installation.wagonIn("ATSF317138.wag", alw), 0);
    ASSERT_GE(installation.wagonIn("ATSF317138.wag", llw), 0);
    ASSERT_EQ(installation.state.wagonTable.entriesNamed("ATSF317138.wag").first(),
              installation.wagonIn("ATSF317138.wag", alw));

    const QString consists = installation.consists;
    const auto consistOf = [](const QString& unitLine, const QString& otherLine = QString()) {
        QStringList lines{"\t\tWagon (", unitLine, "\t\t\tUiD ( 1 )", "\t\t)"};
        if (!otherLine.isEmpty())
            lines.prepend(otherLine);
        return consistFile(lines);
    };
    // A line that is no unit line mentions the ALW hopper's reference.
    writeBytes(consists + "/mention.con", consistOf("\t\t\tWagonData ( ACFX94106_mt 5PAK4 )",
                                                    "\t\tComment ( WagonData ( ATSF317138 \"" + alw + "\" ) )"));
    writeBytes(consists + "/missing folder.con", consistOf("\t\t\tWagonData ( ATSF317138 \"Gone Hoppers\" )"));
    writeBytes(consists + "/no such file.con", consistOf("\t\t\tWagonData ( ATSF317138 \"ATSF Pack\" )"));
    writeBytes(consists + "/small letters.con", consistOf("\t\t\tWagonData ( ATSF317138 \"llw 3 bay hoppers\" )"));

    using namespace ConsistsUsingUnit;
    const auto find = [&](const QString& folder, bool deleted, Edition edition) {
        QMap<QString, QVector<bool>> found; // consist -> checked flag of each entry
        const UnitToFind unit{false, "ATSF317138.wag", folder, &installation.state.wagonTable,
                              installation.trainset, deleted};
        for (const Entry& entry : findConsists(consists, unit, edition))
            found[entry.name] << entry.checked;
        return found;
    };
    using Found = QMap<QString, QVector<bool>>;
    for (const Edition edition : {Edition::Full, Edition::Light}) {
        SCOPED_TRACE(edition == Edition::Full ? "full" : "light");
        EXPECT_EQ(find(alw, false, edition),
                  (Found{{"H-BADV .con", {true}}, {"missing folder.con", {false}}, {"no such file.con", {false}}}));
        EXPECT_EQ(find(llw, false, edition), (Found{{"H-BADV .con", {true}}}));
        EXPECT_EQ(find("llw 3 bay hoppers", false, edition), (Found{{"small letters.con", {true}}}));
    }

    // Del of the ALW hopper: its folder goes, the catalogue is read again.
    ASSERT_TRUE(QDir(installation.trainset + "/" + alw).removeRecursively());
    installation.scan();
    for (const Edition edition : {Edition::Full, Edition::Light})
        EXPECT_EQ(find(alw, true, edition), (Found{{"H-BADV .con", {true}}}));
}

// The corpus's own installation: every consist loaded and saved again keeps the folder
// of every unit its lines name where that folder holds the unit.
TEST(ConsistCorpusFolders, EveryConsistOfTheTrainsetKeepsItsUnitsFolders)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    const QString trains = CorpusInstallation::corpusTrains();
    QTemporaryDir home;
    QTemporaryDir work;
    ScopedEnvironment programHome("VANTOREL_HOME", home.path());
    ScopedScriptedQuestions answers;
    ASSERT_TRUE(QDir().mkpath(home.path() + "/Reports"));
    AppState state;
    state.paths.trainsetPath = trains + "/TRAINSET";
    state.paths.consistsPath = work.path();
    scanCatalogue(state);
    ASSERT_GT(state.wagonTable.count(), 0);

    int checked = 0;
    bool sawHopper = false;
    for (const QString& name : QDir(trains + "/CONSISTS").entryList({"*.con"}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readBytes(trains + "/CONSISTS/" + name);
        const QVector<Reference> named = referencesIn(decodeUtf16Le(bytes));
        writeBytes(work.path() + "/" + name, bytes); // the corpus itself is never written
        ConsistModel model(state);
        loadThrough(model, Way::FullLoad, work.path() + "/" + name);

        // Which references name a folder holding their unit, as the disk says.
        QVector<bool> inNamedFolder;
        for (int i = 0; i < named.size(); ++i) {
            const Reference& r = named[i];
            const bool held = MstsPath::fileExists(state.paths.trainsetPath,
                                                   r.folder + u'\\' + r.name + (r.engine ? ".eng" : ".wag"));
            inNamedFolder.append(held);
            if (held && model.slot(i).imageKey != "NOTFOUND") {
                EXPECT_EQ(lastFolderOf(model.slot(i).folderPath).toUpper(), r.folder.toUpper()) << i + 1;
                ++checked;
            }
        }
        if (name == "H-BADV .con" && named.size() > 40) {
            EXPECT_EQ(named[40].name, "ATSF317138");
            EXPECT_EQ(lastFolderOf(model.slot(40).folderPath), "LLW 3 Bay Hoppers");
            sawHopper = true;
        }

        answers.script.queue(Answer::Yes);
        if (!model.saveConsistFile())
            continue; // units that are not installed: nothing is written
        const QVector<Reference> saved = referencesIn(decodeUtf16Le(readBytes(work.path() + "/" + name)));
        ASSERT_EQ(saved.size(), named.size());
        for (int i = 0; i < named.size(); ++i) {
            if (inNamedFolder[i]) {
                EXPECT_EQ(saved[i].folder, named[i].folder) << i + 1;
            }
        }
    }
    EXPECT_TRUE(sawHopper);
    EXPECT_GT(checked, 200);
}

// Every consist of the corpus against a catalogue holding every unit the consists
// name, each folder a unit of its own (the TGV and OUIGO sets share car file names
// across their folders): loading and saving keeps every reference's folder.
TEST(ConsistCorpusFolders, EveryConsistKeepsItsFoldersAmongCatalogueEntriesOfOneName)
{
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR);
    if (!QFileInfo(corpus).isDir())
        GTEST_SKIP() << "no corpus";
    QStringList files;
    QDirIterator it(corpus, {"*.con", "*.CON", "*.Con"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();

    QTemporaryDir work;
    AppState state;
    state.paths.consistsPath = work.path();
    QSet<QString> added;
    for (const QString& path : files) {
        for (const Reference& r : referencesIn(decodeUtf16Le(readBytes(path)))) {
            const QString key = (r.engine ? "E|" : "W|") + r.name.toUpper() + u'|' + r.folder.toUpper();
            if (added.contains(key))
                continue;
            added.insert(key);
            // Lengths tell the units of one name apart.
            const float length = 10 + added.size() % 97;
            if (r.engine)
                state.engineTable.add(makeEngine(r.name, r.folder, "Diesel", length));
            else
                state.wagonTable.add(makeWagon(r.name, r.folder, "Freight", length));
        }
    }

    ScopedScriptedQuestions answers;
    int sharedNames = 0;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = readBytes(path);
        const QVector<Reference> named = referencesIn(decodeUtf16Le(bytes));
        writeBytes(work.path() + "/copy.con", bytes);
        ConsistModel model(state);
        loadThrough(model, Way::FullLoad, work.path() + "/copy.con");
        if (model.slot(0).displayName.isEmpty())
            continue; // refused by the name rule
        for (int i = 0; i < named.size() && i < 300; ++i) {
            const UnitTable& table = named[i].engine ? state.engineTable : state.wagonTable;
            sharedNames += table.entriesNamed(named[i].name + (named[i].engine ? ".eng" : ".wag")).size() > 1;
            EXPECT_EQ(model.slot(i).folderName.toUpper(), named[i].folder.toUpper()) << i + 1;
        }
        if (named.isEmpty() || named.size() > 300)
            continue;
        answers.script.queue(Answer::Yes);
        ASSERT_TRUE(model.saveConsistFile());
        const QVector<Reference> saved = referencesIn(decodeUtf16Le(readBytes(work.path() + "/copy.con")));
        ASSERT_EQ(saved.size(), named.size());
        for (int i = 0; i < named.size(); ++i)
            EXPECT_EQ(saved[i].folder, named[i].folder) << i + 1;
    }
    EXPECT_GT(sharedNames, 0);
}

// What a loaded slot holds that a save writes or the strip shows.
QString slotSummary(const UnitRecord& unit)
{
    return QStringList{unit.fileName, unit.folderName, unit.displayName, unit.imageKey,
                       QString::number(unit.uid), QString::number(unit.flipped), QString::number(unit.position)}
        .join(u'|');
}

// What the editor shows of a loaded consist: its first slots, its header boxes and totals.
QStringList shownState(const ConsistModel& model, int slotCount)
{
    QStringList shown;
    for (int i = 0; i < slotCount; ++i)
        shown << slotSummary(model.slot(i));
    for (int box = 0; box < ConsistModel::kHeaderBoxes; ++box)
        shown << model.headerText(box);
    return shown << model.lengthText() << model.weightText() << model.wagonsText();
}

// Edits MSTS reads as the consist itself but whose lines say otherwise.
QString flipOnItsOpeningLineAndOneInAComment(const QString& text)
{
    // The first Flip that opens its block moves onto the block's opening line...
    static const QRegularExpression opening(QStringLiteral("(Engine|Wagon) \\(\\r\\n\\t\\t\\tFlip \\( \\)"));
    QString edited = text;
    const QRegularExpressionMatch flip = opening.match(edited);
    if (!flip.hasMatch())
        return edited;
    edited.replace(flip.capturedStart(), flip.capturedLength(), flip.captured(1) + " ( Flip ( )");
    // ...and a Comment spread over lines holds one in the first block without a Flip.
    static const QRegularExpression block(QStringLiteral("\\t\\t(Engine|Wagon) \\(\\r\\n((?:\\t\\t\\t[^\\r]*\\r\\n)*)\\t\\t\\)"));
    for (auto it = block.globalMatch(edited); it.hasNext();) {
        const QRegularExpressionMatch unit = it.next();
        if (!unit.captured(2).contains("Flip"))
            return edited.insert(unit.capturedStart(2), "\t\t\tComment (\r\n\t\t\t\tFlip ( )\r\n\t\t\t)\r\n");
    }
    return edited;
}

QString uidInACommentAfterTheFirstUid(const QString& text)
{
    static const QRegularExpression uid(QStringLiteral("\\t\\t\\tUiD \\( [^)]* \\)\\r\\n"));
    QString edited = text;
    const QRegularExpressionMatch found = uid.match(edited);
    return found.hasMatch() ? edited.insert(found.capturedEnd(), "\t\t\tComment (\r\n\t\t\t\tUiD ( 777 )\r\n\t\t\t)\r\n")
                            : edited;
}

QString fourHeaderComments(const QString& text)
{
    return QString(text).replace("\t\tSerial", QString("\t\tComment ( \"a note\" )\r\n").repeated(4) + "\t\tSerial");
}

const struct {
    const char* what;
    QString (*edit)(const QString&);
} kLineMisleadingEdits[] = {
    {"nothing else", [](const QString& text) { return text; }},
    {"a Flip on its block's opening line and one in a Comment", flipOnItsOpeningLineAndOneInAComment},
    {"a UiD in a Comment after a block's UiD", uidInACommentAfterTheFirstUid},
    {"four header Comment lines", fourHeaderComments},
};

// A ")" after the last line (which MSTS passes over), or the last ")" missing: the text
// edited so and the line the load names.
struct BracketFault {
    QString text;
    QString note;
};
BracketFault strayCloseAfterTheEnd(const QString& text)
{
    const QString edited = text + (text.endsWith("\r\n") ? ")" : "\r\n)");
    return {edited, QString("- the \")\" on line %1 closes no block").arg(edited.count("\r\n") + 1)};
}
BracketFault lastCloseMissing(const QString& text)
{
    QString edited = text;
    edited.remove(edited.lastIndexOf(u')'), 1);
    return {edited, "- the block that opens on line 3 is never closed"};
}

// Whatever else misleads the lines, a consist with a ")" after its end or without its
// last ")" loads in both editions as the file itself does (as MSTS reads it), names the
// bracket alone, and a save the user agrees to writes what the file itself saves; the
// consists using each of its units are the same.
void expectReadAsItsStatements(AppState& state, const QString& path, const QString& text, int units,
                               const QVector<ConsistsUsingUnit::UnitToFind>& unitsToFind)
{
    ScopedScriptedQuestions answers;
    QTemporaryDir alone;
    const QString name = QFileInfo(path).fileName();
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        const auto edition = way == Way::FullLoad ? ConsistsUsingUnit::Edition::Full : ConsistsUsingUnit::Edition::Light;
        const auto usersOf = [&](const QString& consist) {
            writeBytes(alone.path() + "/" + name, encodeMstsUnicode(consist));
            QStringList found;
            for (const ConsistsUsingUnit::UnitToFind& unit : unitsToFind)
                found << QString::number(ConsistsUsingUnit::findConsists(alone.path(), unit, edition).size());
            return found;
        };
        writeBytes(path, encodeMstsUnicode(text));
        answers.script.asked.clear();
        ConsistModel model(state);
        loadThrough(model, way, path);
        ASSERT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.last().text);
        ASSERT_EQ(model.slot(units - 1).position, units);
        const QStringList asRead = shownState(model, units + 1);
        answers.script.queue(Answer::Yes);
        ASSERT_TRUE(model.saveConsistFile());
        const QByteArray saved = readBytes(path);
        const QStringList users = usersOf(text);

        for (const auto& misleading : kLineMisleadingEdits) {
            SCOPED_TRACE(misleading.what);
            const QString content = misleading.edit(text);
            EXPECT_EQ(consistStatements(content), consistStatements(text)) << "the edit changed what MSTS reads";
            for (const auto fault : {strayCloseAfterTheEnd, lastCloseMissing}) {
                const BracketFault edited = fault(content);
                SCOPED_TRACE(edited.note.toStdString());
                writeBytes(path, encodeMstsUnicode(edited.text));
                model.setConsistChanged(false);
                answers.script.asked.clear();
                model.loadConsistFile();
                ASSERT_EQ(answers.script.asked.size(), 1);
                EXPECT_EQ(answers.script.asked[0].text, loadHint({edited.note}));
                EXPECT_EQ(shownState(model, units + 1), asRead);
                EXPECT_EQ(usersOf(edited.text), users);
                answers.script.queue(Answer::Yes);
                answers.script.queue(Answer::Yes);
                ASSERT_TRUE(model.saveConsistFile());
                EXPECT_EQ(readBytes(path), saved);
            }
        }
    }
}

// The real C-YCMC1 as editors leave it: its indentation turned into blanks, or mixed,
// and its UiDs written with runs of blanks and tabs after their "(". MSTS reads each as
// the file itself; so do both editions' loaders on the corpus's own units, and a save
// writes back every unit, UiD, header value and bracket of the file. Consists that use
// a unit find it alike.
TEST(ConsistCorpusFolders, TheRealConsistAsEditorsIndentItLoadsAndSavesWhole)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QString path = installation.consists + "/C-YCMC1.con";
    const QByteArray original = readBytes(path);
    const QString text = decodeUtf16Le(original.mid(2));
    const ConsistStatements statements = consistStatements(text);
    ASSERT_TRUE(statements.balanced);
    ASSERT_EQ(statements.units.size(), 63);
    // The consist with only one's own consist in the consists folder.
    QTemporaryDir alone;

    struct Edited {
        std::string what;
        QString text;
    };
    QVector<Edited> edits;
    for (const IndentEdit& edit : kIndentEdits)
        edits.append({edit.what, reindented(text, edit)});
    const struct {
        const char* what;
        const char* uidOpening;
    } uidRuns[] = {{"UiD (  1 )", "UiD (  "}, {"UiD<TAB><TAB>(  <TAB>1 )", "UiD\t\t(  \t"}, {"UiD (<TAB><TAB><TAB>1 )", "UiD (\t\t\t"}};
    for (const auto& run : uidRuns)
        edits.append({run.what, QString(text).replace("UiD ( ", run.uidOpening)});
    edits.append({"four blanks a tab and UiD runs", reindented(QString(text).replace("UiD ( ", "UiD (   "), kIndentEdits[0])});

    ScopedScriptedQuestions answers;
    using namespace ConsistsUsingUnit;
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        const Edition edition = way == Way::FullLoad ? Edition::Full : Edition::Light;
        writeBytes(path, original);
        answers.script.asked.clear();
        ConsistModel model(installation.state);
        loadThrough(model, way, path);
        ASSERT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.last().text);
        QStringList slotsAsRead;
        for (int i = 0; i < 64; ++i)
            slotsAsRead << slotSummary(model.slot(i));
        ASSERT_EQ(model.slot(62).position, 63);
        ASSERT_TRUE(model.slot(63).fileName.isEmpty());
        QStringList header;
        for (int box = 0; box < ConsistModel::kHeaderBoxes; ++box)
            header << model.headerText(box);
        const QString totals = model.lengthText() + u'|' + model.weightText() + u'|' + model.wagonsText();

        // The program's own save of the file as it is holds every statement of it.
        answers.script.queue(Answer::Yes);
        ASSERT_TRUE(model.saveConsistFile());
        const QByteArray savedOriginal = readBytes(path);
        ConsistStatements savedStatements = consistStatements(decodeUtf16Le(savedOriginal.mid(2)));
        ASSERT_TRUE(savedStatements.balanced);
        EXPECT_EQ(savedStatements.trainCfg, statements.trainCfg);
        EXPECT_EQ(savedStatements.header, statements.header);
        ASSERT_EQ(savedStatements.units.size(), statements.units.size());
        for (qsizetype i = 0; i < statements.units.size(); ++i) {
            ConsistUnitStatements unit = savedStatements.units[i];
            // A catalogued unit is written as its file is named.
            if (unit.name.compare(statements.units[i].name, Qt::CaseInsensitive) == 0)
                unit.name = statements.units[i].name;
            EXPECT_EQ(unit, statements.units[i]) << i + 1;
        }

        // Each unit of the consist: the consists that use it.
        QVector<UnitToFind> units;
        for (const ConsistUnitStatements& unit : statements.units) {
            const UnitTable& table = unit.engine ? installation.state.engineTable : installation.state.wagonTable;
            units.append(UnitToFind{unit.engine, unit.name + (unit.engine ? ".eng" : ".wag"), unit.folder, &table,
                                    installation.trainset, false});
        }
        const auto usersOf = [&](const QByteArray& bytes) {
            writeBytes(alone.path() + "/C-YCMC1.con", bytes);
            QStringList found;
            for (const UnitToFind& unit : units)
                found << QString::number(findConsists(alone.path(), unit, edition).size());
            return found;
        };
        const QStringList users = usersOf(original);
        EXPECT_FALSE(users.contains("0"));

        for (const Edited& edited : edits) {
            SCOPED_TRACE(edited.what);
            const QByteArray bytes = encodeMstsUnicode(edited.text);
            EXPECT_EQ(consistStatements(edited.text), statements) << "the edit changed what MSTS reads";
            writeBytes(path, bytes);
            model.setConsistChanged(false);
            answers.script.asked.clear();
            model.loadConsistFile();
            ASSERT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.last().text);
            QStringList loaded;
            for (int i = 0; i < 64; ++i)
                loaded << slotSummary(model.slot(i));
            EXPECT_EQ(loaded, slotsAsRead);
            QStringList loadedHeader;
            for (int box = 0; box < ConsistModel::kHeaderBoxes; ++box)
                loadedHeader << model.headerText(box);
            EXPECT_EQ(loadedHeader, header);
            EXPECT_EQ(model.lengthText() + u'|' + model.weightText() + u'|' + model.wagonsText(), totals);

            answers.script.queue(Answer::Yes);
            ASSERT_TRUE(model.saveConsistFile());
            ASSERT_EQ(answers.script.asked.size(), 1) << "no gaps notice, no refusal";
            EXPECT_EQ(answers.script.asked[0].text, "Overwrite this consist?");
            EXPECT_EQ(readBytes(path), savedOriginal);
            EXPECT_EQ(usersOf(bytes), users);
        }
    }
}

// The real C-YCMC1 (63 units) and H-BADV (50) in every form of the table: both editions
// load each into the slots, header and totals of the file itself, say nothing, save the
// bytes the file itself saves as, and the consists using each of their units stay the same.
TEST(ConsistCorpusFolders, TheRealConsistsInEveryFormMstsReadsLoadAndSaveAsThemselves)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    ScopedScriptedQuestions answers;
    using namespace ConsistsUsingUnit;
    QTemporaryDir alone;
    const struct {
        const char* name;
        int units;
    } files[] = {{"C-YCMC1.con", 63}, {"H-BADV .con", 50}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = installation.consists + "/" + file.name;
        const QByteArray original = readBytes(path);
        const QString text = decodeUtf16Le(original.mid(2));
        const ConsistStatements statements = consistStatements(text);
        ASSERT_TRUE(statements.balanced);
        ASSERT_EQ(statements.units.size(), file.units);
        QVector<UnitToFind> units;
        for (const ConsistUnitStatements& unit : statements.units) {
            const UnitTable& table = unit.engine ? installation.state.engineTable : installation.state.wagonTable;
            units.append(UnitToFind{unit.engine, unit.name + (unit.engine ? ".eng" : ".wag"), unit.folder, &table,
                                    installation.trainset, false});
        }

        for (const Way way : {Way::FullLoad, Way::LightLoad}) {
            SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
            const Edition edition = way == Way::FullLoad ? Edition::Full : Edition::Light;
            const auto usersOf = [&](const QByteArray& bytes) {
                writeBytes(alone.path() + "/" + file.name, bytes);
                QStringList found;
                for (const UnitToFind& unit : units)
                    found << QString::number(findConsists(alone.path(), unit, edition).size());
                return found;
            };
            const auto stateOf = [](const ConsistModel& model) {
                QStringList shown;
                for (int i = 0; i < 64; ++i)
                    shown << slotSummary(model.slot(i));
                for (int box = 0; box < ConsistModel::kHeaderBoxes; ++box)
                    shown << model.headerText(box);
                return shown << model.lengthText() << model.weightText() << model.wagonsText();
            };
            writeBytes(path, original);
            answers.script.asked.clear();
            ConsistModel model(installation.state);
            loadThrough(model, way, path);
            ASSERT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.last().text);
            ASSERT_EQ(model.slot(file.units - 1).position, file.units);
            const QStringList asRead = stateOf(model);
            answers.script.queue(Answer::Yes);
            ASSERT_TRUE(model.saveConsistFile());
            const QByteArray savedOriginal = readBytes(path);
            // H-BADV's hoppers that the catalogue passed over are used by no consist.
            const QStringList users = usersOf(original);
            EXPECT_GT(users.count("1"), file.units / 2);

            for (const ConsistForm& form : kConsistForms) {
                SCOPED_TRACE(form.what);
                const QString edited = form.edit(text);
                ASSERT_NE(edited, text);
                EXPECT_EQ(consistStatements(edited), statements) << "the edit changed what MSTS reads";
                const QByteArray bytes = encodeMstsUnicode(edited);
                writeBytes(path, bytes);
                model.setConsistChanged(false);
                answers.script.asked.clear();
                model.loadConsistFile();
                if (way == Way::FullLoad && !form.fullEditionReads) {
                    ASSERT_EQ(answers.script.asked.size(), 1);
                    EXPECT_EQ(answers.script.asked[0].text, "This consist isn't in Unicode format!");
                    EXPECT_FALSE(usersOf(bytes).contains("1"));
                    continue;
                }
                ASSERT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.last().text);
                EXPECT_EQ(stateOf(model), asRead);
                answers.script.queue(Answer::Yes);
                ASSERT_TRUE(model.saveConsistFile());
                ASSERT_EQ(answers.script.asked.size(), 1) << "no notice, no refusal";
                EXPECT_EQ(readBytes(path), savedOriginal);
                EXPECT_EQ(usersOf(bytes), users);
            }
        }
    }
}


TEST_F(UnitFoldersTest, AStrayBracketAfterTheEndOrTheLastOneMissingLeavesTheConsistAsItsStatementsGiveIt)
{
    using ConsistsUsingUnit::UnitToFind;
    expectReadAsItsStatements(state, consists + "/forms.con", ownFormText(), 4,
                              {UnitToFind{true, "gp9.eng", "Loco A", &state.engineTable, trainset, false},
                               UnitToFind{true, "gp9.eng", "Loco B", &state.engineTable, trainset, false},
                               UnitToFind{false, "hopper.wag", "ALW Grain Set", &state.wagonTable, trainset, false},
                               UnitToFind{false, "hopper.wag", "LLW Bay Hoppers", &state.wagonTable, trainset, false}});
}

// The units of a real consist for consists-using-a-unit.
QVector<ConsistsUsingUnit::UnitToFind> unitsToFindIn(const ConsistStatements& statements, const AppState& state)
{
    QVector<ConsistsUsingUnit::UnitToFind> units;
    for (const ConsistUnitStatements& unit : statements.units) {
        const UnitTable& table = unit.engine ? state.engineTable : state.wagonTable;
        units.append({unit.engine, unit.name + (unit.engine ? ".eng" : ".wag"), unit.folder, &table,
                      state.paths.trainsetPath, false});
    }
    return units;
}

TEST(ConsistCorpusFolders, TheRealConsistsWithAStrayBracketAfterTheEndOrWithoutTheLastOneLoadAsThemselves)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const struct {
        const char* name;
        int units;
    } files[] = {{"C-YCMC1.con", 63}, {"H-BADV .con", 50}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = installation.consists + "/" + file.name;
        const QString text = decodeUtf16Le(readBytes(path).mid(2));
        const ConsistStatements statements = consistStatements(text);
        ASSERT_TRUE(statements.balanced);
        ASSERT_EQ(statements.units.size(), file.units);
        expectReadAsItsStatements(installation.state, path, text, file.units,
                                  unitsToFindIn(statements, installation.state));
    }
}


// A load in both editions names exactly notes, the bracket's line first.
void expectNamedOnLoading(AppState& state, const QString& path, const QString& text, const QStringList& notes)
{
    ScopedScriptedQuestions answers;
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        ConsistModel model(state);
        loadNamingExactly(model, way, answers.script, path, encodeMstsUnicode(text), notes);
    }
}

// A ")" inside a block of the real C-YCMC1 (after the fourth wagon's UiD, where MSTS
// closes the block): the file is read line by line, and the load names, besides the
// bracket on its own line, each unit, UiD, Flip and header value that a save would write
// otherwise than the file writes it in its header and each unit's block, whatever else
// misleads the lines, and the units MSTS does not run as the file stands.
TEST(ConsistCorpusFolders, TheRealConsistWithAStrayBracketInsideABlockNamesAllASaveWritesOtherwise)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QString path = installation.consists + "/C-YCMC1.con";
    const QString text = decodeUtf16Le(readBytes(path).mid(2));
    const auto strayInside = [](const QString& consist) {
        return QString(consist).replace("\t\t\tUiD ( 6 )\r\n", "\t\t\tUiD ( 6 )\r\n\t\t\tComment ( x ) )\r\n");
    };
    // The units after the stray ")" stand outside TrainCfg as MSTS reads the file.
    const QString notRun = "- units %1 to 63: not blocks of TrainCfg, so MSTS does not run them now; loaded into the train";
    // The line reading passes over what a Comment spread over lines holds, as MSTS does.
    const QString flipNotLoaded = "- unit 2, ATSF804 ATSF804: the file's Flip not loaded";
    const struct {
        const char* what;
        QString text;
        QStringList notes;
    } cases[] = {
        {"the bracket alone", strayInside(text), QStringList{"- the \")\" on line 38 closes no block", notRun.arg(8)}},
        {"a Flip on its block's opening line and one in a Comment",
         strayInside(flipOnItsOpeningLineAndOneInAComment(text)),
         QStringList{"- the \")\" on line 40 closes no block", flipNotLoaded, notRun.arg(8)}},
        {"a UiD in a Comment", strayInside(uidInACommentAfterTheFirstUid(text)),
         QStringList{"- the \")\" on line 41 closes no block", notRun.arg(8)}},
        // The line reading takes the header values the Comments push past its header lines.
        {"four header Comment lines", strayInside(fourHeaderComments(text)),
         QStringList{"- the \")\" on line 42 closes no block", notRun.arg(8)}},
        {"all of them",
         flipOnItsOpeningLineAndOneInAComment(uidInACommentAfterTheFirstUid(strayInside(fourHeaderComments(text)))),
         QStringList{"- the \")\" on line 47 closes no block", flipNotLoaded, notRun.arg(8)}},
        // MSTS closes the block before its UiD, which the line reading keeps with the unit
        // as the file writes it there: the wagon MSTS runs has no UiD, which is named.
        {"a \")\" on a wagon's reference line",
         QString(text).replace("\"Santa Fe Ga-152 Weathered\" )\r\n\t\t\tUiD ( 9 )",
                               "\"Santa Fe Ga-152 Weathered\" ) )\r\n\t\t\tUiD ( 9 )"),
         QStringList{"- the \")\" on line 48 closes no block",
                     "- unit 10, ATSF_74902 Santa Fe Ga-152 Weathered: UiD ( 9 ) loaded, MSTS gives the unit no UiD: "
                     "the file's stands after a \")\" that closes its block",
                     notRun.arg(11)}},
        // MSTS takes TrainCfg's own header values: those the line reading takes from
        // after the end are named, one inside a statement of another name is passed over.
        {"Serial and Durability after the end", strayInside(text) + "Serial ( 2 )\r\nDurability ( 9 )\r\n",
         QStringList{"- the \")\" on line 38 closes no block", "- Serial ( 2 ) loaded, the file gives Serial ( 1 )",
                     "- Durability ( 9 ) loaded, the file gives Durability ( 1.00000 )", notRun.arg(8)}},
        {"a MaxVelocity inside a statement of another name",
         strayInside(QString(text).replace("\t\tDurability ( 1.00000 )\r\n",
                                           "\t\tDurability ( 1.00000 )\r\n\t\tExtra (\r\n\t\t\tMaxVelocity ( 1 1 )\r\n\t\t)\r\n")),
         QStringList{"- the \")\" on line 41 closes no block", notRun.arg(8)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.text, text);
        expectNamedOnLoading(installation.state, path, c.text, c.notes);
    }
}


// Edits of a consist written by this program (or by MSTS) that MSTS reads otherwise
// than the written lines would suggest, or not at all.
struct StatementEdit {
    const char* what;
    QString from;
    QString to;
};

// A keyword without its brackets is not read as its statement, in either edition: the
// load stops with the content error and nothing stays on the strip. The edits of the
// first unit block leave the consists using its unit without this one, as they take no
// unit from such a block on.
void expectContentErrorFor(AppState& state, const QString& path, const QString& text,
                           const QVector<StatementEdit>& edits, const ConsistsUsingUnit::UnitToFind& firstUnit,
                           const QStringList& firstBlockEdits)
{
    ScopedScriptedQuestions answers;
    QTemporaryDir alone;
    for (const StatementEdit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const QString edited = QString(text).replace(edit.from, edit.to);
        ASSERT_NE(edited, text);
        for (const Way way : {Way::FullLoad, Way::LightLoad}) {
            SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
            writeBytes(path, encodeMstsUnicode(edited));
            answers.script.asked.clear();
            ConsistModel model(state);
            loadThrough(model, way, path);
            ASSERT_EQ(answers.script.asked.size(), 1);
            EXPECT_EQ(answers.script.asked[0].text, "This consist contains an error.\nPlease test it!");
            EXPECT_EQ(answers.script.asked[0].title, "Critical error");
            EXPECT_TRUE(model.slot(0).displayName.isEmpty());
            writeBytes(alone.path() + "/edited.con", encodeMstsUnicode(edited));
            const auto edition = way == Way::FullLoad ? ConsistsUsingUnit::Edition::Full : ConsistsUsingUnit::Edition::Light;
            EXPECT_EQ(ConsistsUsingUnit::findConsists(alone.path(), firstUnit, edition).isEmpty(),
                      firstBlockEdits.contains(edit.what));
        }
    }
}

// The same edits each load as the file itself, in both editions.
void expectLoadsAsItself(AppState& state, const QString& path, const QString& text, int units,
                         const QVector<StatementEdit>& edits)
{
    ScopedScriptedQuestions answers;
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        writeBytes(path, encodeMstsUnicode(text));
        answers.script.asked.clear();
        ConsistModel model(state);
        loadThrough(model, way, path);
        ASSERT_TRUE(answers.script.asked.isEmpty());
        const QStringList asRead = shownState(model, units + 1);
        answers.script.queue(Answer::Yes);
        ASSERT_TRUE(model.saveConsistFile());
        const QByteArray saved = readBytes(path);
        for (const StatementEdit& edit : edits) {
            SCOPED_TRACE(edit.what);
            const QString edited = QString(text).replace(edit.from, edit.to);
            ASSERT_NE(edited, text);
            writeBytes(path, encodeMstsUnicode(edited));
            model.setConsistChanged(false);
            answers.script.asked.clear();
            model.loadConsistFile();
            ASSERT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.last().text);
            EXPECT_EQ(shownState(model, units + 1), asRead);
            answers.script.queue(Answer::Yes);
            ASSERT_TRUE(model.saveConsistFile());
            EXPECT_EQ(readBytes(path), saved);
        }
    }
}

TEST_F(UnitFoldersTest, AKeywordWithoutItsBracketsIsAContentError)
{
    expectContentErrorFor(state, consists + "/forms.con", ownFormText(),
                          {{"EngineData", "EngineData ( gp9 \"Loco B\" )", "EngineData gp9 \"Loco B\""},
                           {"WagonData", "WagonData ( hopper \"LLW Bay Hoppers\" )", "WagonData hopper \"LLW Bay Hoppers\""},
                           {"UiD", "UiD ( 7 )", "UiD 7"},
                           {"Flip", "\t\t\tFlip ( )\r\n\t\t\tUiD ( 7 )", "\t\t\tFlip\r\n\t\t\tUiD ( 7 )"},
                           {"MaxVelocity", "MaxVelocity ( 32.63392 0.36330 )", "MaxVelocity 32.63392 0.36330"},
                           {"Serial", "Serial ( 3 )", "Serial 3"},
                           {"Durability", "Durability ( 0.50000 )", "Durability 0.50000"}},
                          {true, "gp9.eng", "Loco B", &state.engineTable, trainset, false}, {"EngineData", "UiD", "Flip"});
}

// A Comment inside a UiD spread over lines is passed over (its quoted ")" too), and of
// a header statement given twice the last counts.
TEST_F(UnitFoldersTest, ACommentInsideAUidAndAHeaderStatementGivenTwiceReadAsMstsReadsThem)
{
    const QString text = ownFormText();
    const QString twice = "\t\tMaxVelocity ( 20.00000 1.00000 )\r\n\t\tMaxVelocity ( 32.63392 0.36330 )";
    expectLoadsAsItself(state, consists + "/forms.con", text, 4,
                        {{"a Comment inside a spread UiD", "UiD ( 8 )", "UiD (\r\n\t\t\t\tComment ( \")\" )\r\n\t\t\t\t8\r\n\t\t\t)"},
                         {"MaxVelocity twice, the file's own last", "\t\tMaxVelocity ( 32.63392 0.36330 )", twice}});
}

TEST(ConsistCorpusFolders, TheRealConsistWithAKeywordWithoutItsBracketsIsAContentError)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QString path = installation.consists + "/ATSF 6 C40-8W.con";
    const QString text = decodeUtf16Le(readBytes(path).mid(2));
    const ConsistStatements statements = consistStatements(text);
    ASSERT_TRUE(statements.balanced);
    ASSERT_EQ(statements.units.size(), 6);
    const ConsistsUsingUnit::UnitToFind first = unitsToFindIn(statements, installation.state).first();
    expectContentErrorFor(installation.state, path, text,
                          {{"EngineData", "EngineData ( ATSF_8-40CW_837 ATSF_C40-8W_837 )",
                            "EngineData ATSF_8-40CW_837 ATSF_C40-8W_837"},
                           {"UiD", "UiD ( 114 )", "UiD 114"},
                           {"Flip", "\t\tEngine (\r\n\t\t\tFlip ( )\r\n\t\t\tUiD ( 1 )", "\t\tEngine (\r\n\t\t\tFlip\r\n\t\t\tUiD ( 1 )"},
                           {"MaxVelocity", "MaxVelocity ( 32.63392 1.00000 )", "MaxVelocity 32.63392 1.00000"}},
                          first, {"EngineData", "UiD"});
    expectLoadsAsItself(installation.state, path, text, 6,
                        {{"a Comment inside a spread UiD", "UiD ( 114 )",
                          "UiD (\r\n\t\t\t\tComment ( \")\" )\r\n\t\t\t\t114\r\n\t\t\t)"},
                         {"MaxVelocity twice, the file's own last", "\t\tMaxVelocity ( 32.63392 1.00000 )",
                          "\t\tMaxVelocity ( 20.00000 1.00000 )\r\n\t\tMaxVelocity ( 32.63392 1.00000 )"}});
}

// Every consist of the corpus, as written and as edited so that a reading of its own
// would miss wagons (one WagonData in small letters, LF line ends), is listed by the
// chooser with the wagons a load in each edition counts.
TEST(ConsistCorpusChooser, EveryRealConsistIsListedWithTheWagonsItsLoadCounts)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QStringList originals = QDir(installation.consists).entryList({"*.con"}, QDir::Files);
    ASSERT_FALSE(originals.isEmpty());
    for (const QString& name : originals) {
        const QString text = mstsStatementText(readBytes(installation.consists + "/" + name));
        QString lower = text;
        const qsizetype at = lower.indexOf("WagonData");
        if (at >= 0)
            lower.replace(at, 9, "wagondata");
        writeBytes(installation.consists + "/lower " + name, encodeMstsUnicode(lower));
        writeBytes(installation.consists + "/lf " + name, encodeMstsUnicode(QString(text).replace("\r\n", "\n")));
    }

    ScopedScriptedQuestions answers;
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        ConsistModel model(installation.state);
        model.setLocale(kEnglish);
        if (way == Way::LightLoad)
            model.setOptions(ConsistEditorOptions::light());
        const ConsistChooser::FolderListing listing =
            ConsistChooser::readConsistFolder(installation.consists, ConsistChooser::loaderReadingOf(installation.state, model));
        ASSERT_EQ(listing.entries.size(), originals.size() * 3);
        QMap<QString, int> counts;
        for (const ConsistChooser::ListEntry& entry : listing.entries) {
            SCOPED_TRACE(entry.fileName.toStdString());
            model.setConsistChanged(false);
            loadThrough(model, way, installation.consists + "/" + entry.fileName);
            const int loaded = model.wagonsText().toInt();
            EXPECT_EQ(entry.line, ConsistChooser::consistListLine(entry.fileName, loaded));
            counts[entry.fileName] = loaded;
        }
        int withWagons = 0;
        for (const QString& name : originals) {
            SCOPED_TRACE(name.toStdString());
            withWagons += counts[name] > 0;
            EXPECT_EQ(counts["lower " + name], counts[name]);
            // The full edition refuses a consist whose first line has no CR.
            EXPECT_EQ(counts["lf " + name], way == Way::FullLoad ? 0 : counts[name]);
        }
        EXPECT_GT(withWagons, 0);
    }
}

// A real consist saved with a description that holds brackets, quotes of one kind and a
// tab keeps it through a load, units and all, in both editions; a description ending in
// a backslash is refused and the file stays as it was.
TEST(ConsistCorpusSave, ARealConsistKeepsTheDescriptionSaveAccepted)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    ScopedScriptedQuestions answers;
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        const QString path = installation.consists + "/C-YCMC1.con";
        ConsistModel model(installation.state);
        loadThrough(model, way, path);
        ASSERT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.last().text);
        const auto units = [&model] {
            QStringList out;
            for (int i = 0; i < 300 && !model.slot(i).displayName.isEmpty(); ++i)
                out << model.slot(i).fileName + "|" + model.slot(i).folderName + "|" + model.slot(i).imageKey;
            return out;
        };
        const QStringList before = units();
        ASSERT_FALSE(before.isEmpty());
        const QString wagons = model.wagonsText();

        model.setHeaderText(ConsistModel::FileNameBox, "described");
        model.setHeaderText(ConsistModel::DescriptionBox, "  Yard job (5' gauge) / C:/Trains\tx ");
        ASSERT_TRUE(model.saveConsistFile()) << qPrintable(answers.script.asked.last().text);
        const QString described = installation.consists + "/described.con";
        model.setConsistFilePath(described);
        model.loadConsistFile();
        EXPECT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.last().text);
        EXPECT_EQ(model.headerText(ConsistModel::DescriptionBox), "Yard job (5' gauge) / C:/Trains\tx");
        EXPECT_EQ(units(), before);
        EXPECT_EQ(model.wagonsText(), wagons);

        const QByteArray saved = readBytes(described);
        model.setHeaderText(ConsistModel::DescriptionBox, "Yard job C:\\");
        EXPECT_FALSE(model.saveConsistFile());
        ASSERT_EQ(answers.script.asked.size(), 1);
        EXPECT_EQ(answers.script.asked.last().text,
                  "The description cannot contain the backslash typed at character 12: a double quote, a backslash "
                  "or a line break cannot be typed into it.");
        EXPECT_EQ(readBytes(described), saved);
        answers.script.asked.clear();
        QFile::remove(described);
    }
}

// The real C-YCMC1 and H-BADV with their Name written with escapes, as MSTS files write
// them: both editions load the description as the file writes it and save it back so,
// as loaded and with a change typed beside it; a backslash typed is still refused.
TEST(ConsistCorpusSave, TheRealConsistsWithAnEscapedNameSaveAndLoadBackWithIt)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QString held = R"(Big \"Boy\" C:\\Trains\\x)";
    ScopedScriptedQuestions answers;
    const struct {
        const char* name;
        int units;
    } files[] = {{"C-YCMC1.con", 63}, {"H-BADV .con", 50}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = installation.consists + "/" + file.name;
        QString text = decodeUtf16Le(readBytes(path).mid(2));
        static const QRegularExpression name(QStringLiteral("Name \\( \"[^\"]*\" \\)"));
        ASSERT_TRUE(text.contains(name));
        text.replace(name, "Name ( \"" + held + "\" )");
        for (const Way way : {Way::FullLoad, Way::LightLoad}) {
            SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
            writeBytes(path, encodeMstsUnicode(text));
            answers.script.asked.clear();
            ConsistModel model(installation.state);
            loadThrough(model, way, path);
            ASSERT_TRUE(answers.script.asked.isEmpty()) << qPrintable(answers.script.asked.last().text);
            ASSERT_EQ(model.headerText(ConsistModel::DescriptionBox), held);
            const QStringList asRead = shownState(model, file.units + 1);

            for (const QString& description : {held, held + " 2"}) {
                SCOPED_TRACE(description.toStdString());
                if (description != model.headerText(ConsistModel::DescriptionBox))
                    model.headerBoxEdited(ConsistModel::DescriptionBox, description);
                answers.script.asked.clear();
                answers.script.queue(Answer::Yes);
                ASSERT_TRUE(model.saveConsistFile()) << qPrintable(answers.script.asked.last().text);
                EXPECT_EQ(answers.script.asked.size(), 1); // the overwrite question alone
                EXPECT_TRUE(decodeUtf16Le(readBytes(path).mid(2)).contains("\t\tName ( \"" + description + "\" )\r\n"));
                model.loadConsistFile();
                EXPECT_TRUE(answers.script.asked.size() == 1) << qPrintable(answers.script.asked.last().text);
                QStringList expected = asRead;
                expected.replace(file.units + 1 + ConsistModel::DescriptionBox, description);
                EXPECT_EQ(shownState(model, file.units + 1), expected);
            }

            const QByteArray saved = readBytes(path);
            model.headerBoxEdited(ConsistModel::DescriptionBox, held + " 2\\");
            answers.script.asked.clear();
            EXPECT_FALSE(model.saveConsistFile());
            ASSERT_EQ(answers.script.asked.size(), 1);
            EXPECT_EQ(answers.script.asked[0].text,
                      QString("The description cannot contain the backslash typed at character %1: a double quote, a "
                              "backslash or a line break cannot be typed into it.")
                          .arg(held.size() + 3));
            EXPECT_EQ(readBytes(path), saved);
        }
    }
}

// The real C-YCMC1 with a ")" inside a wagon's block and its Name as an older writer
// wrote a description as typed, "C:\Trains\": both editions load its units, the quote
// after the backslash taken as the Name's end and named; a save asks first and writes
// the Name as the file held it.
TEST(ConsistCorpusSave, TheRealConsistWithANameEndingInABackslashLoadsItsUnits)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QString path = installation.consists + "/C-YCMC1.con";
    const QString original = decodeUtf16Le(readBytes(path).mid(2));
    ScopedScriptedQuestions answers;
    ConsistModel reference(installation.state);
    loadThrough(reference, Way::FullLoad, path);
    ASSERT_TRUE(answers.script.asked.isEmpty());
    const QStringList asRead = shownState(reference, 64);

    static const QRegularExpression name(QStringLiteral("Name \\( \"[^\"]*\" \\)"));
    const QString named = QString(original).replace(name, R"(Name ( "C:\Trains\" ))");
    const QString text = QString(named).replace("\t\t\tUiD ( 6 )\r\n", "\t\t\tUiD ( 6 )\r\n\t\t\tComment ( x ) )\r\n");
    ASSERT_NE(text, named);
    const QByteArray bytes = encodeMstsUnicode(text);
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        ConsistModel model(installation.state);
        loadNamingExactly(model, way, answers.script, path, bytes,
                          {"- the double quote that ends the text on line 5 follows a backslash, so MSTS reads on past it",
                           "- the \")\" on line 38 closes no block",
                           "- units 8 to 63: not blocks of TrainCfg, so MSTS does not run them now; loaded into the train"});
        QStringList expected = asRead;
        expected.replace(64 + ConsistModel::DescriptionBox, R"(C:\Trains\)");
        EXPECT_EQ(shownState(model, 64), expected);

        expectSaveAsksFirst(model, answers.script, path, bytes);
        EXPECT_TRUE(decodeUtf16Le(readBytes(path).mid(2)).contains("\t\tName ( \"C:\\Trains\\\" )\r\n"));
    }
}

// The real C-YCMC1 with a one-character slip in its brackets: the ")" of the wagon
// holding UiD ( 10 ) left out (with four header Comment lines), or a ")" inside that
// wagon's block. Both editions load the consist's header values and every UiD or name
// the one they could not take, name the bracket on its own line and the units MSTS does
// not run as the file stands; a save asks first, and then writes the values as loaded.
TEST(ConsistCorpusFolders, TheRealConsistWithABracketSlipKeepsOrNamesEveryValueASaveWrites)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QString path = installation.consists + "/C-YCMC1.con";
    const QString text = decodeUtf16Le(readBytes(path).mid(2));
    const QString reference = "\t\t\tWagonData ( ATSF_74902 \"Santa Fe Ga-152 Weathered\" )";
    const QString block = reference + "\r\n\t\t\tUiD ( 10 )\r\n";
    ASSERT_EQ(text.count(block), 1);
    const QString notRun = "- units %1 to 63: not blocks of TrainCfg, so MSTS does not run them now; loaded into the train";
    const QString uidOutside = "- unit 11, ATSF_74902 Santa Fe Ga-152 Weathered: UiD ( 10 ) loaded, MSTS gives the unit "
                               "no UiD: the file's stands after a \")\" that closes its block";
    const struct {
        const char* what;
        QString text;
        QStringList notes;
        float uid; // the wagon's, loaded
    } cases[] = {
        {"the reference's \")\" left out, four header Comments",
         fourHeaderComments(QString(text).replace(block, reference.chopped(2) + "\r\n\t\t\tUiD ( 10 )\r\n")),
         {"- the block that opens on line 56 is never closed", notRun.arg(12)}, 10},
        // The wagon MSTS runs has no UiD: the one after the ")" stands in TrainCfg. The load
        // keeps the file's and names it, whatever line the ")" stands on.
        {"a \")\" after the reference", QString(text).replace(block, reference + " )\r\n\t\t\tUiD ( 10 )\r\n"),
         {"- the \")\" on line 52 closes no block", uidOutside, notRun.arg(12)}, 10},
        // The reference stands outside its block as MSTS reads it, so the wagon is not run.
        {"a \")\" line before the reference", QString(text).replace(block, "\t\t\t)\r\n" + block),
         {"- the \")\" on line 52 closes no block", notRun.arg(11)}, 10},
        {"a \")\" line before the UiD", QString(text).replace(block, reference + "\r\n\t\t\t)\r\n\t\t\tUiD ( 10 )\r\n"),
         {"- the \")\" on line 53 closes no block", uidOutside, notRun.arg(12)}, 10},
        {"a block's \")\" line before the UiD",
         QString(text).replace(block, reference + "\r\n\t\t)\r\n\t\t\tUiD ( 10 )\r\n"),
         {"- the \")\" on line 53 closes no block", uidOutside, notRun.arg(12)}, 10},
        {"a \")\" line alone before the UiD", QString(text).replace(block, reference + "\r\n)\r\n\t\t\tUiD ( 10 )\r\n"),
         {"- the \")\" on line 53 closes no block", uidOutside, notRun.arg(12)}, 10},
    };
    ScopedScriptedQuestions answers;
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        writeBytes(path, encodeMstsUnicode(text));
        answers.script.asked.clear();
        ConsistModel model(installation.state);
        loadThrough(model, way, path);
        ASSERT_TRUE(answers.script.asked.isEmpty());
        const QStringList asRead = shownState(model, 64);
        answers.script.queue(Answer::Yes);
        ASSERT_TRUE(model.saveConsistFile());
        const QByteArray saved = readBytes(path);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            const QByteArray bytes = encodeMstsUnicode(c.text);
            writeBytes(path, bytes);
            model.setConsistChanged(false);
            answers.script.asked.clear();
            model.loadConsistFile();
            ASSERT_EQ(answers.script.asked.size(), 1);
            EXPECT_EQ(answers.script.asked[0].text, loadHint(c.notes));
            EXPECT_EQ(model.slot(10).uid, c.uid);
            QStringList expected = asRead;
            expected[10] = slotSummary(model.slot(10)); // its UiD aside, the wagon is the file's
            EXPECT_EQ(shownState(model, 64), expected);

            expectSaveAsksFirst(model, answers.script, path, bytes);
            if (c.uid == 10) {
                EXPECT_EQ(readBytes(path), saved);
            }
        }
    }
}

// The real ATSF 6 C40-8W with a copy of its first Engine block where MSTS does not take it
// as a unit of the train: after the file's last ")", before TrainCfg, after TrainCfg's
// ")", inside a statement of another name, or left outside TrainCfg by a ")" inside a block
// before it. MSTS runs six units; both editions load seven, name the one MSTS does not run
// now, and ask before a save writes it into the train.
TEST(ConsistCorpusFolders, AUnitMstsDoesNotRunIsNamedAndASaveAsksBeforeItGoesIntoTheTrain)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QString path = installation.consists + "/ATSF 6 C40-8W.con";
    const QString text = decodeUtf16Le(readBytes(path).mid(2));
    const QString first =
        "\t\tEngine (\r\n\t\t\tUiD ( 114 )\r\n\t\t\tEngineData ( ATSF_8-40CW_837 ATSF_C40-8W_837 )\r\n\t\t)\r\n";
    ASSERT_TRUE(text.contains(first));
    // TrainCfg's ")" line, then Train's.
    const qsizetype end = text.lastIndexOf("\t)\r\n)");
    ASSERT_GT(end, 0);
    const QString stray = QString(text).replace("ATSF_C40-8W_914 )\r\n", "ATSF_C40-8W_914 )\r\n\t\t\tComment ( x ) )\r\n");
    const QString notRun =
        "- unit %1, ATSF_8-40CW_837 ATSF_C40-8W_837: not a block of TrainCfg, so MSTS does not run it now; loaded into the train";
    const struct {
        const char* what;
        QString text;
        QStringList notes;
    } cases[] = {
        {"after the file's last \")\"", text + "\r\n" + first, {notRun.arg(7)}},
        {"before TrainCfg", QString(text).replace("Train (\r\n", "Train (\r\n" + first), {notRun.arg(1)}},
        {"after TrainCfg's \")\"", QString(text).insert(end + 4, first), {notRun.arg(7)}},
        {"inside another statement",
         QString(text).replace("\t\tDurability ( 1.00000 )\r\n", "\t\tDurability ( 1.00000 )\r\n\t\tExtra (\r\n" + first + "\t\t)\r\n"),
         {notRun.arg(1)}},
        {"after a \")\" inside a block",
         QString(stray).insert(stray.lastIndexOf("\t)\r\n)"), first),
         {"- the \")\" on line 31 closes no block",
          "- units 6, 7: not blocks of TrainCfg, so MSTS does not run them now; loaded into the train"}},
    };
    ScopedScriptedQuestions answers;
    QTemporaryDir alone;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = encodeMstsUnicode(c.text);
        for (const Way way : {Way::FullLoad, Way::LightLoad}) {
            SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
            ConsistModel model(installation.state);
            loadNamingExactly(model, way, answers.script, path, bytes, c.notes);
            ASSERT_EQ(model.slot(6).position, 7);
            EXPECT_TRUE(model.slot(7).fileName.isEmpty());

            expectSaveAsksFirst(model, answers.script, path, bytes);
            const ConsistStatements saved = consistStatements(decodeUtf16Le(readBytes(path).mid(2)));
            EXPECT_TRUE(saved.balanced);
            EXPECT_EQ(saved.units.size(), 7);
        }
    }
}

// The real ATSF 6 C40-8W with, in its second Engine block, another engine, a Flip or a UiD
// inside an "Extra" statement spread over lines, and a ")" inside its last block (after
// its UiD, so the file is read line by line and the last block's reference stands in
// TrainCfg). MSTS runs ATSF804 as unit 2, as the file gives it, and not the last unit:
// both editions load ATSF804 as it stands, name the unit MSTS does not run and the
// bracket, and a save asks before it writes the six units. A ")" right after the last
// block's Flip leaves that block's UiD and reference in TrainCfg alike.
TEST(ConsistCorpusFolders, WhatAnotherStatementOfABlockHoldsIsNoneOfItsUnit)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QString path = installation.consists + "/ATSF 6 C40-8W.con";
    const QString text = decodeUtf16Le(readBytes(path).mid(2));
    const QString second = "\t\t\tEngineData ( ATSF804 ATSF804 )\r\n";
    const QString lastUid = "\t\t\tUiD ( 117 )\r\n";
    ASSERT_EQ(text.count(second), 1);
    ASSERT_EQ(text.count(lastUid), 1);
    const auto extra = [&](const QString& statement) {
        return QString(text)
            .replace(second, second + "\t\t\tExtra (\r\n\t\t\t\t" + statement + "\r\n\t\t\t)\r\n")
            .replace(lastUid, lastUid + "\t\t\tComment ( x ) )\r\n");
    };
    const QString lastNotRun =
        "- unit 6, ATSF_8-40CW_942 ATSF_C40-8W_942: not a block of TrainCfg, so MSTS does not run it now; loaded into the train";
    const auto nestedBlock = [&](const QString& indent) {
        return QString(text)
            .replace(second, indent + "Engine (\r\n" + indent + "Flip ( )\r\n" + indent + "UiD ( 77 )\r\n" + indent
                                 + "EngineData ( ATSF880 ATSF880 )\r\n" + indent + ")\r\n" + second)
            .replace(lastUid, lastUid + "\t\t\tComment ( x ) )\r\n");
    };
    const struct {
        const char* what;
        QString text;
        QStringList notes;
    } cases[] = {
        {"another engine", extra("EngineData ( ATSF880 ATSF880 )"), {"- the \")\" on line 38 closes no block", lastNotRun}},
        {"a Flip", extra("Flip ( )"), {"- the \")\" on line 38 closes no block", lastNotRun}},
        {"a UiD", extra("UiD ( 99 )"), {"- the \")\" on line 38 closes no block", lastNotRun}},
        {"a \")\" after the last block's Flip",
         QString(text).replace("\t\t\tFlip ( )\r\n" + lastUid, "\t\t\tFlip ( )\r\n\t\t\tComment ( x ) )\r\n" + lastUid),
         {"- the \")\" on line 34 closes no block", lastNotRun}},
        // A whole turned unit block between the block's UiD and its reference: MSTS runs
        // the outer block as it stands, UiD ( 0 ) and not turned.
        {"a unit block inside it", nestedBlock("\t\t\t"), {"- the \")\" on line 40 closes no block", lastNotRun}},
        {"a unit block inside it, indented as a block", nestedBlock("\t\t"),
         {"- the \")\" on line 40 closes no block", lastNotRun}},
    };
    ScopedScriptedQuestions answers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.text, text);
        const QByteArray bytes = encodeMstsUnicode(c.text);
        for (const Way way : {Way::FullLoad, Way::LightLoad}) {
            SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
            ConsistModel model(installation.state);
            loadNamingExactly(model, way, answers.script, path, bytes, c.notes);
            EXPECT_EQ(slotSummary(model.slot(1)), "ATSF804.eng|ATSF804|ATSF C40-8W #804|DSL|0|0|2");
            EXPECT_EQ(model.slot(5).position, 6);
            EXPECT_TRUE(model.slot(6).displayName.isEmpty());

            expectSaveAsksFirst(model, answers.script, path, bytes);
            const ConsistStatements saved = consistStatements(decodeUtf16Le(readBytes(path).mid(2)));
            ASSERT_EQ(saved.units.size(), 6);
            EXPECT_EQ(saved.units[1], (ConsistUnitStatements{true, "ATSF804", "ATSF804", "0", false}));
        }
    }
}

// The real C-YCMC1 and H-BADV with one bracket fault, with CR LF, LF or CR line ends: the
// light edition loads each form as it loads the CR LF one (the full edition refuses LF
// files as not Unicode, and loads CR ones alike), and the Load consist list counts the
// wagons each load counts, the same in every fresh listing (the files are read side by
// side, and no listing keeps anything of one before).
TEST(ConsistCorpusChooser, ARealConsistWithABracketFaultLoadsAlikeWhateverItsLineEnds)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const struct {
        const char* name;
        int units;
    } files[] = {{"C-YCMC1.con", 63}, {"H-BADV .con", 50}};
    QStringList written;
    for (const auto& file : files) {
        const QString text = decodeUtf16Le(readBytes(installation.consists + "/" + file.name).mid(2));
        const int at = text.indexOf("\t\tWagon (") + 2;
        const QString faults[] = {text + ")", text.chopped(1), QString(text).insert(text.indexOf("\t\t)", at), "\t\t\t)\r\n"),
                                  QString(text).remove(text.indexOf(" )", text.indexOf("WagonData", at)), 2)};
        for (int f = 0; f < 4; ++f) {
            const QString base = QString("fault %1 %2").arg(f).arg(file.name);
            writeBytes(installation.consists + "/crlf " + base, encodeMstsUnicode(faults[f]));
            writeBytes(installation.consists + "/lf " + base, encodeMstsUnicode(QString(faults[f]).replace("\r\n", "\n")));
            writeBytes(installation.consists + "/cr " + base, encodeMstsUnicode(QString(faults[f]).replace("\r\n", "\r")));
            written << base;
        }
    }
    ScopedScriptedQuestions answers;
    for (const Way way : {Way::FullLoad, Way::LightLoad}) {
        SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
        ConsistModel model(installation.state);
        model.setLocale(kEnglish);
        if (way == Way::LightLoad)
            model.setOptions(ConsistEditorOptions::light());
        const ConsistChooser::FolderListing listing =
            ConsistChooser::readConsistFolder(installation.consists, ConsistChooser::loaderReadingOf(installation.state, model));
        QMap<QString, QString> lines;
        for (const ConsistChooser::ListEntry& entry : listing.entries)
            lines[entry.fileName] = entry.line;
        for (int again = 0; again < 5; ++again) {
            MstsPath::clearCache();
            ConsistModel fresh(installation.state);
            fresh.setOptions(model.options());
            const ConsistChooser::FolderListing relisted = ConsistChooser::readConsistFolder(
                installation.consists, ConsistChooser::loaderReadingOf(installation.state, fresh));
            ASSERT_EQ(relisted.entries.size(), listing.entries.size());
            for (qsizetype i = 0; i < relisted.entries.size(); ++i)
                EXPECT_EQ(relisted.entries[i].line, listing.entries[i].line);
        }
        for (const QString& base : written) {
            SCOPED_TRACE(base.toStdString());
            QStringList crlf;
            for (const char* ends : {"crlf ", "lf ", "cr "}) {
                SCOPED_TRACE(ends);
                const QString name = ends + base;
                model.setConsistChanged(false);
                answers.script.asked.clear();
                loadThrough(model, way, installation.consists + "/" + name);
                const QStringList shown = shownState(model, 64).mid(0, 64);
                EXPECT_EQ(lines.value(name), ConsistChooser::consistListLine(name, model.wagonsText().toInt()));
                if (crlf.isEmpty()) {
                    crlf = shown;
                    EXPECT_FALSE(model.slot(0).fileName.isEmpty());
                } else if (way == Way::LightLoad || QString(ends) == "cr ") {
                    EXPECT_EQ(shown, crlf);
                }
            }
        }
    }
}

// The reproductions above in every form of the table the line reading takes (each with
// its bracket fault, so read line by line), in both editions: where the load places the
// consist's units, the wagon keeps the UiD its block writes after a ")" and names it, and
// unit 2 is ATSF804 as MSTS runs it, UiD ( 0 ) and not turned, not the values of the unit
// block inside it; a save the user agrees to writes those. A form the line reading cannot
// place is named on loading all the same.
TEST(ConsistCorpusFolders, TheBracketSlipReproductionsInEveryFormKeepOrNameTheBlocksOwnValues)
{
    if (!CorpusInstallation::present())
        GTEST_SKIP() << "corpus not present";
    CorpusInstallation installation;
    installation.scan();
    const QString yc = decodeUtf16Le(readBytes(installation.consists + "/C-YCMC1.con").mid(2));
    const QString atsfPath = installation.consists + "/ATSF 6 C40-8W.con";
    const QString atsf = decodeUtf16Le(readBytes(atsfPath).mid(2));
    const QString reference = "\t\t\tWagonData ( ATSF_74902 \"Santa Fe Ga-152 Weathered\" )";
    const QString block = reference + "\r\n\t\t\tUiD ( 10 )\r\n";
    const QString second = "\t\t\tEngineData ( ATSF804 ATSF804 )\r\n";
    const QString lastUid = "\t\t\tUiD ( 117 )\r\n";
    ASSERT_EQ(yc.count(block), 1);
    ASSERT_EQ(atsf.count(second), 1);
    const QString uidOutside = "- unit 11, ATSF_74902 Santa Fe Ga-152 Weathered: UiD ( 10 ) loaded, MSTS gives the unit "
                               "no UiD: the file's stands after a \")\" that closes its block";
    const struct {
        const char* what;
        QString text;
        int units;
        int slot; // the unit the reproduction is about
        QString expected; // that slot as loaded
        ConsistUnitStatements saved;
        QString note; // named on loading; empty: nothing of that unit
    } cases[] = {
        {"a \")\" line before the wagon's UiD", QString(yc).replace(block, reference + "\r\n\t\t\t)\r\n\t\t\tUiD ( 10 )\r\n"), 63,
         10, "ATSF_74902.wag|Santa Fe Ga-152 Weathered|ATSF #74902 Loaded|WAG|10|0|11",
         {false, "ATSF_74902", "Santa Fe Ga-152 Weathered", "10", false}, uidOutside},
        {"a \")\" beside the wagon's reference", QString(yc).replace(block, reference + " )\r\n\t\t\tUiD ( 10 )\r\n"), 63, 10,
         "ATSF_74902.wag|Santa Fe Ga-152 Weathered|ATSF #74902 Loaded|WAG|10|0|11",
         {false, "ATSF_74902", "Santa Fe Ga-152 Weathered", "10", false}, uidOutside},
        {"a turned unit block inside unit 2's block",
         QString(atsf)
             .replace(second, "\t\t\tEngine (\r\n\t\t\tFlip ( )\r\n\t\t\tUiD ( 77 )\r\n\t\t\tEngineData ( ATSF880 ATSF880 )\r\n"
                              "\t\t\t)\r\n" + second)
             .replace(lastUid, lastUid + "\t\t\tComment ( x ) )\r\n"),
         6, 1, "ATSF804.eng|ATSF804|ATSF C40-8W #804|DSL|0|0|2", {true, "ATSF804", "ATSF804", "0", false}, QString()},
    };
    ScopedScriptedQuestions answers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int placedForms = 0;
        for (const ConsistForm& form : kConsistForms) {
            SCOPED_TRACE(form.what);
            const QByteArray bytes = encodeMstsUnicode(form.edit(c.text));
            for (const Way way : {Way::FullLoad, Way::LightLoad}) {
                SCOPED_TRACE(way == Way::FullLoad ? "full" : "light");
                if (way == Way::FullLoad && !form.fullEditionReads)
                    continue;
                writeBytes(atsfPath, bytes);
                answers.script.asked.clear();
                ConsistModel model(installation.state);
                loadThrough(model, way, atsfPath);
                ASSERT_EQ(answers.script.asked.size(), 1);
                const QString hint = answers.script.asked[0].text;
                if (model.slot(c.units - 1).position != c.units || !model.slot(c.units).fileName.isEmpty()) {
                    // Named, as the lines could not place it, or refused.
                    EXPECT_TRUE(hint.startsWith("This consist file holds what the editor cannot take as it stands:\n")
                                || hint == "There is an error in the name of this consist!"
                                || hint == "This consist contains an error.\nPlease test it!")
                        << qPrintable(hint);
                    continue;
                }
                ++placedForms;
                EXPECT_EQ(slotSummary(model.slot(c.slot)), c.expected);
                if (c.note.isEmpty())
                    EXPECT_FALSE(hint.contains(QString("unit %1,").arg(c.slot + 1))) << qPrintable(hint);
                else
                    EXPECT_TRUE(hint.split(u'\n').contains(c.note)) << qPrintable(hint);

                expectSaveAsksFirst(model, answers.script, atsfPath, bytes);
                const ConsistStatements saved = consistStatements(decodeUtf16Le(readBytes(atsfPath).mid(2)));
                ASSERT_EQ(saved.units.size(), c.units);
                EXPECT_EQ(saved.units[c.slot], c.saved);
            }
        }
        // The forms whose blocks keep their lines, in both editions, and LF in the light one.
        EXPECT_GE(placedForms, 11);
    }
}

} // namespace
