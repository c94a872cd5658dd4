/*
 * Drives ConsistModel under the light program's options and checks where it acts unlike the full
 * editor: Ctrl selection and repeated paste, deletion with no guard or gaps question, totals
 * printed with a point in any locale, a right press blocking the next double click, saving a
 * consist with gaps, keeping a loaded TrainCfg name and MaxVelocity, loading a file without the
 * Unicode header, and closing a front gap without warnings. The fixture fills one engine table and
 * one wagon table, and addEngines and addWagons draw from them. Each test reads the model back
 * through slot names, image keys, total texts and the saved file text.
 */
#include "ConsistTestSupport.h"

#include "common/MstsText.h"
#include "consist/ConsistFile.h"
#include "tests/support/MstsTextFormNames.h"

#include <QBuffer>
#include <QFileInfo>

namespace {

// The consist editor with the light program's options.
class LightConsistEditorTest : public ConsistFixture {
protected:
    // Entries are read back by index: engine 0 is loco, and wagons 0 to 2 are box, tank and coach.
    // The first number is the unit length and the second its weight, which lengthText and
    // weightText sum; two boxes give 2 × 15.5 = 31 and 2 × 40.25 = 80.5.
    LightConsistEditorTest()
    {
        model->setOptions(ConsistEditorOptions::light());
        state.engineTable.add(makeEngine("loco", "Loco", "Diesel", 20, 100));
        state.wagonTable.add(makeWagon("box", "Box", "Freight", 15.5f, 40.25f));
        state.wagonTable.add(makeWagon("tank", "Tank", "Freight", 12, 30));
        state.wagonTable.add(makeWagon("coach", "Coach", "Carriage", 25, 50));
    }
    const UnitRecord& loco() { return state.engineTable.at(0); }
    const UnitRecord& box() { return state.wagonTable.at(0); }
    const UnitRecord& tank() { return state.wagonTable.at(1); }
    const UnitRecord& coach() { return state.wagonTable.at(2); }

    // Shorthands for the Ctrl+left press, which toggles a unit in the paste buffer, and the
    // Shift+left press, which marks a unit for deleteUnits.
    void ctrl(int picture) { model->picturePressed(picture, ConsistModel::LeftButton, ConsistModel::CtrlModifier); }
    void shift(int picture) { model->picturePressed(picture, ConsistModel::LeftButton, ConsistModel::ShiftModifier); }
    // An empty slot shows as "-", so gaps line up in a single list comparison.
    QStringList names(int n) const
    {
        QStringList out;
        for (int i = 0; i < n; ++i) {
            const QString& name = model->slot(i).displayName;
            out << (name.isEmpty() ? QString("-") : name);
        }
        return out;
    }
    // Reads a saved consist back from the consists folder as UTF-16 LE. savedLines splits it on CR
    // LF, so index 3 is the line after the header line, the empty line and "Train (".
    QString savedText(const QString& name) { return decodeUtf16Le(readBytes(consistPath(name + ".con"))); }
    QStringList savedLines(const QString& name) { return savedText(name).split("\r\n"); }
};

TEST_F(LightConsistEditorTest, CtrlSelectionIsWhatPasteAppendsEvenAfterAPlainPress)
{
    addEngines(1, loco());
    addWagons(1, box());
    addWagons(1, tank());
    addWagons(1, coach());
    // Ctrl on 1, 2 and 3 adds box, tank and coach, and Ctrl on 2 again takes tank out, so the
    // buffer holds box and then coach.
    for (int picture : {1, 2, 3, 2})
        ctrl(picture);
    model->pictureClicked(3); // the light strip has no click step: nothing happens
    // A plain press on the engine changes only the page's looks; the buffer built by Ctrl survives
    // it.
    model->picturePressed(0, ConsistModel::LeftButton, ConsistModel::NoModifier);
    EXPECT_EQ(model->slot(0).imageKey, "DSLSEL");
    EXPECT_EQ(model->slot(1).imageKey, "WAG") << "the plain press cleared the page's looks";

    // Paste appends after the last unit, putting box in slot 4 and coach in slot 5, and it ends
    // the active selection.
    model->pasteUnits();
    EXPECT_EQ(names(7), QStringList({"loco display", "box display", "tank display", "coach display",
                                     "box display", "coach display", "-"}));
    EXPECT_FALSE(model->selectionActive());
    EXPECT_NE(model->slot(1).selectionId, 0u);
    EXPECT_EQ(model->slot(4).selectionId, 0u) << "a pasted copy is not tied to the original's entry";
    // No guard in the light editor: a second paste appends the same buffer again.
    model->pasteUnits();
    EXPECT_EQ(model->slot(6).displayName, "box display");
    EXPECT_EQ(model->slot(7).displayName, "coach display");
    EXPECT_TRUE(messages().isEmpty());
    // wagonCount leaves the engine out: three original wagons plus two pasted twice gives 7.
    EXPECT_EQ(model->wagonCount(), 7);
}

TEST_F(LightConsistEditorTest, DeleteRemovesMarkedUnitsAndLeavesItsGapsUnasked)
{
    // Shift on slots 1 and 2 marks them, and delete empties them in place, so boxes stay in slots
    // 0 and 3 and the length is 2 × 15.5 = 31.
    addWagons(4, box());
    shift(1);
    shift(2);
    model->deleteUnits();
    EXPECT_EQ(names(5), QStringList({"box display", "-", "-", "box display", "-"}));
    EXPECT_TRUE(messages().isEmpty()) << "no guard message and no gaps question";
    EXPECT_EQ(model->wagonCount(), 2);
    EXPECT_EQ(model->lengthText(), "31");
    model->deleteUnits(); // nothing marked, no selection: still no message
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(LightConsistEditorTest, TotalsUseAPointInALocaleWithADecimalComma)
{
    // A German locale uses a decimal comma, yet the light options still print a point: 80.5 for 2
    // × 40.25, with the feet and imperial ton totals in the same form.
    model->setLocale(QLocale(QLocale::German, QLocale::Germany));
    addWagons(2, box());
    EXPECT_EQ(model->lengthText(), "31");
    EXPECT_EQ(model->weightText(), "80.5");
    EXPECT_EQ(model->feetText(), "101.7");
    EXPECT_EQ(model->impTonText(), "79.22");
    // The double click that removes a unit counts down in the same form.
    model->picturePressed(0, ConsistModel::LeftButton, ConsistModel::NoModifier);
    model->pictureDoubleClicked(0);
    EXPECT_EQ(model->lengthText(), "15.5");
    EXPECT_EQ(model->weightText(), "40.25");

    // The full editor in the same locale writes a comma.
    model->setOptions({});
    EXPECT_EQ(model->lengthText(), "15,5");
}

TEST_F(LightConsistEditorTest, RightPressBlocksTheNextDoubleClick)
{
    addWagons(2, box());
    // The right press flips the unit to WAGINV, and the double click right after it is ignored.
    // Only a left press followed by a double click empties the slot to EMP.
    model->picturePressed(1, ConsistModel::RightButton, ConsistModel::NoModifier);
    model->pictureDoubleClicked(1);
    EXPECT_EQ(model->slot(1).displayName, "box display");
    EXPECT_EQ(model->slot(1).imageKey, "WAGINV");
    model->picturePressed(1, ConsistModel::LeftButton, ConsistModel::NoModifier);
    model->pictureDoubleClicked(1);
    EXPECT_TRUE(model->slot(1).displayName.isEmpty());
    EXPECT_EQ(model->slot(1).imageKey, "EMP");
}

TEST_F(LightConsistEditorTest, AConsistWithGapsIsSavedWhole)
{
    addEngines(1, loco());
    addWagons(3, box());
    // Removing slots 1 and 2 leaves two gaps. Saving writes only the engine and the last box, and
    // the model closes the gaps as well, moving that box to slot 1.
    model->picturePressed(1, ConsistModel::LeftButton, ConsistModel::NoModifier);
    model->pictureDoubleClicked(1);
    model->picturePressed(2, ConsistModel::LeftButton, ConsistModel::NoModifier);
    model->pictureDoubleClicked(2);
    ASSERT_EQ(names(4), QStringList({"loco display", "-", "-", "box display"}));
    model->setHeaderText(ConsistModel::FileNameBox, "gaps");
    ASSERT_TRUE(model->saveConsistFile());
    EXPECT_EQ(savedText("gaps").count("WagonData"), 1);
    EXPECT_EQ(savedText("gaps").count("EngineData"), 1);
    EXPECT_EQ(names(3), QStringList({"loco display", "box display", "-"}));
    EXPECT_TRUE(messages().isEmpty()) << "the light program has no gaps notice";
}

// The loaded consist's own MaxVelocity is what MSTS's trains run with: the light
// program, which has no calculator, keeps it too; a new consist gets the default.
TEST_F(LightConsistEditorTest, WriterKeepsTheLoadedTrainCfgNameAndMaxVelocity)
{
    writeBytes(consistPath("first.con"),
               mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( \"Blue Train\"",
                         "\t\tName ( Blue )", "\t\tMaxVelocity ( 20.00000 1.00000 )",
                         "\t\tDurability ( 1.00000 )", "\t\tWagon (", "\t\t\tWagonData ( box Box )",
                         "\t\t\tUiD ( 1 )", "\t\t)", "\t)", ")"}));
    model->setConsistFilePath(consistPath("first.con"));
    model->loadConsistFile();
    ASSERT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    // The header box shows the loaded MaxVelocity as its two numbers, without the brackets.
    EXPECT_EQ(model->headerText(ConsistModel::MaxVelocityBox), "20.00000 1.00000");
    model->setHeaderText(ConsistModel::FileNameBox, "copy");
    ASSERT_TRUE(model->saveConsistFile());
    QStringList lines = savedLines("copy");
    ASSERT_GE(lines.size(), 7);
    // The kept name is written back with its double quotes, and the loaded MaxVelocity sits at
    // index 6.
    EXPECT_EQ(lines[3], "\tTrainCfg ( \"Blue Train\"");
    EXPECT_EQ(lines[6], "\t\tMaxVelocity ( 20.00000 1.00000 )");

    // The name belongs to the consist it came from: a new consist is saved under its
    // own name, and so is one loaded from a file without a TrainCfg line.
    model->setConsistChanged(false);
    // clearAll is asserted to succeed once the consist is marked unchanged. The fresh consist then
    // takes its file name as TrainCfg and the 40.00000 1.00000 default, one index earlier than the
    // loaded one.
    ASSERT_TRUE(model->clearAll());
    addWagons(1, box());
    model->setHeaderText(ConsistModel::FileNameBox, "fresh");
    ASSERT_TRUE(model->saveConsistFile());
    EXPECT_EQ(savedLines("fresh")[3], "\tTrainCfg ( fresh");
    EXPECT_EQ(savedLines("fresh")[5], "\t\tMaxVelocity ( 40.00000 1.00000 )");

    // first.con is loaded again so that a kept "Blue Train" name is in place before nocfg.con
    // loads. The save must still use nocfg, which shows that a load without a TrainCfg line drops
    // the kept name.
    model->setConsistFilePath(consistPath("first.con"));
    model->setConsistChanged(false);
    model->loadConsistFile();
    writeBytes(consistPath("nocfg.con"),
               mstsFile({"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\t\tDurability ( 1.00000 )",
                         "\t\tWagon (", "\t\t\tWagonData ( box Box )", "\t\t\tUiD ( 1 )", "\t\t)", "\t)",
                         ")"}));
    model->setConsistFilePath(consistPath("nocfg.con"));
    model->loadConsistFile();
    // This save asks one question, and the scripted Yes lets it go on.
    answers.script.queue(Answer::Yes);
    ASSERT_TRUE(model->saveConsistFile());
    EXPECT_EQ(savedLines("nocfg")[3], "\tTrainCfg ( nocfg");
}

// The TrainCfg name the light edition keeps from a load goes back so that MSTS reads it
// as the file gave it: a name the file held between double quotes that would not read
// back bare stays between them, as written there, in every text form and line end the
// load reads; one that reads back bare is written bare, as it always was. The real ATSF
// 6 C40-8W with its TrainCfg line so edited too, when the corpus is there.
TEST_F(LightConsistEditorTest, AKeptTrainCfgNameReadsBackInMstsAsTheFileGaveIt)
{
    // Each case pairs the text held between the file's quotes with the exact text expected after
    // "TrainCfg (" on save. Only the plain ATSF6 comes back without quotes.
    const struct {
        QString held; // between the file's double quotes
        QString written;
    } cases[] = {
        {"A(B", "\"A(B\""},
        {"A)B", "\"A)B\""},
        {"Big\\\"Boy", "\"Big\\\"Boy\""},
        {"A\tB", "\"A\tB\""},
        {"C:\\Trains", "\"C:\\Trains\""},
        {"Blue Train", "\"Blue Train\""},
        {"ATSF6", "ATSF6"},
    };
    const QStringList small{"SIMISA@@@@@@@@@@JINX0D0t______", "", "Train (", "\tTrainCfg ( \"small\"",
                            "\t\tDurability ( 1.00000 )", "\t\tEngine (", "\t\t\tUiD ( 1 )",
                            "\t\t\tEngineData ( loco Loco )", "\t\t)", "\t\tWagon (", "\t\t\tWagonData ( box Box )",
                            "\t\t\tUiD ( 2 )", "\t\t)", "\t)", ")"};
    // Each source is CR LF text with "small" as a placeholder TrainCfg name, which is swapped for
    // each case's text.
    QList<QPair<QString, QString>> sources{{"small", small.join("\r\n")}};
    const QString real = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/CONSISTS/ATSF 6 C40-8W.con");
    // The real consist joins only when the corpus file exists. sliced(2) drops its two-byte byte
    // order mark before decoding, and its own name is replaced by the same placeholder.
    if (QFileInfo(real).isFile()) {
        QByteArray bytes = readBytes(real);
        const QString text = decodeUtf16Le(bytes.sliced(2));
        sources.append({"ATSF 6 C40-8W", QString(text).replace("TrainCfg ( \"ATSF 6 C40-8W\"", "TrainCfg ( \"small\"")});
        // Every unit it names installed in the folder it names.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Each unit the file lists is registered as an engine in the folder it names, so the load
        // can find every unit and the empty-messages assertion holds.
        for (const ConsistFile::UnitLine& unit : ConsistFile::unitLines(buffer, true))
            state.engineTable.add(makeEngine(unit.name, unit.folder, "Diesel"));
    }
    const MstsTextForm forms[] = {MstsTextForm::Ansi, MstsTextForm::Utf8, MstsTextForm::Utf8Marked,
                                  MstsTextForm::Utf16Le, MstsTextForm::Utf16Be};
    for (const auto& [source, text] : sources) {
        // The source's unit count is the figure each saved copy must match, so rewriting the name
        // must lose no unit.
        const int units = unitsOfTrainCfg(text);
        ASSERT_GT(units, 1);
        ASSERT_EQ(text.count("TrainCfg ( \"small\""), 1);
        for (const auto& c : cases) {
            for (const MstsTextForm form : forms) {
                // Seven cases, five text forms and three line ends give 105 load and save rounds
                // per source.
                for (const QString& end : {QString("\r\n"), QString("\n"), QString("\r")}) {
                    SCOPED_TRACE(QString("%1, %2, %3, %4")
                                     .arg(source, c.held, mstsTextFormName(form), end == "\r\n" ? "CR LF" : end == "\n" ? "LF" : "CR")
                                     .toStdString());
                    QString file = QString(text).replace("TrainCfg ( \"small\"", "TrainCfg ( \"" + c.held + "\"");
                    file.replace("\r\n", end);
                    writeBytes(consistPath("held.con"), *encodeMstsText(file, form));
                    // Clearing the asked questions and the changed flag keeps each round
                    // independent of the one before.
                    answers.script.asked.clear();
                    model->setConsistChanged(false);
                    model->setConsistFilePath(consistPath("held.con"));
                    model->loadConsistFile();
                    ASSERT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
                    model->setHeaderText(ConsistModel::FileNameBox, "copy");
                    ASSERT_TRUE(model->saveConsistFile()) << messages().join("|").toStdString();
                    const QString saved = savedText("copy");
                    // Whatever the input form or line end, the saved copy is read as UTF-16 LE
                    // split on CR LF, and its index 3 must carry the expected name.
                    EXPECT_EQ(saved.split("\r\n").value(3), "\tTrainCfg ( " + c.written);
                    EXPECT_EQ(unitsOfTrainCfg(saved), units);
                }
            }
        }
    }
}

TEST_F(LightConsistEditorTest, LoaderReadsAFileWithoutTheUnicodeHeaderLine)
{
    // 8-bit text with its header from line 1: the light loader reads it as it comes.
    writeBytes(consistPath("plain.con"),
               "Train (\r\n\tTrainCfg ( plain\r\n\t\tDurability ( 1.00000 )\r\n\t\tWagon (\r\n"
               "\t\t\tWagonData ( box Box )\r\n\t\t\tUiD ( 1 )\r\n\t\t)\r\n\t)\r\n)\r\n");
    // The light loader accepts this file and loads one box of length 15.5. The default options
    // then reject the same file with the Unicode message.
    model->setConsistFilePath(consistPath("plain.con"));
    model->loadConsistFile();
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    EXPECT_EQ(model->slot(0).displayName, "box display");
    EXPECT_EQ(model->lengthText(), "15.5");

    model->setOptions({});
    model->setConsistChanged(false);
    model->loadConsistFile();
    EXPECT_EQ(messages().last(), "This consist isn't in Unicode format!");
}

TEST_F(LightConsistEditorTest, ClosingAGapAtTheFrontRaisesNoDriveableWarning)
{
    QStringList warnings;
    // Collects the warningRaised texts. Removing slot 0 and then cmdShift(0) pulls the second box
    // to the front, and no warning may be raised.
    QObject::connect(model.get(), &ConsistModel::warningRaised, [&warnings](const QString& text) { warnings << text; });
    addWagons(2, box());
    model->picturePressed(0, ConsistModel::LeftButton, ConsistModel::NoModifier);
    model->pictureDoubleClicked(0);
    model->cmdShift(0);
    EXPECT_EQ(names(2), QStringList({"box display", "-"}));
    EXPECT_TRUE(warnings.isEmpty());
}

} // namespace
