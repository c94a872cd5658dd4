/*
 * Tests how UnitDescription builds the page shown for a rolling-stock unit: the picture file it
 * picks, the description text it cuts out of a unit file, and the data lines it lists.
 * descriptionOf and infoOf work on text that is already loaded. getDescription and getInfo read a
 * file by folder and name, then hand its text to them. pageFor puts a caption, the description
 * (engines only), the data lines and the picture into one Page. ScopedScriptedQuestions records
 * every message box, so each test can check which read failures were reported and how often.
 */
#include "catalogue/UnitDescription.h"

#include "CatalogueTestFiles.h"
#include "common/AnsiText.h"
#include "common/Questions.h"

#include <QDirIterator>
#include <QTemporaryDir>

using namespace cattest;

namespace {

// The separator line that descriptionOf puts after the description, between a newline on each
// side. It is added only when the EngineOperatingProcedures keyword is found.
const QString kStars = QString(33, u'*');

// Builds a unit file's text: a header line, then a Wagon block whose Type, Size and Mass lines
// give the data section, then the caller's engine block. Page tests therefore expect "Type :
// Engine\nSize : 3.2m 4.5m 17.8m\nMass : 112t\n" after the separator.
QString engineText(const QString& engineBlock)
{
    return QStringLiteral("SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\n"
                          "Wagon ( gp38\r\n"
                          "\tType ( Engine )\r\n"
                          "\tSize ( 3.2m 4.5m 17.8m )\r\n"
                          "\tMass ( 112t )\r\n"
                          ")\r\n")
        + engineBlock;
}

} // namespace

TEST(UnitPicture, ChoosesTheLastExistingPictureAndFallsBackOnAnEmptyOne)
{
    // Each case writes its files with the given byte counts. A count of 0 makes an empty file,
    // which the picture rule treats differently from a missing one.
    struct Case {
        const char* name;
        QList<QPair<QString, int>> files; // name and size
        QString expected;                 // chosen file name, empty = placeholder
    };
    // Worked rule from these rows: bmp, gif and jpg are looked up in that order, and the last one
    // that exists wins. "empty jpg after bmp" gives the placeholder rather than falling back to
    // the bmp, while an empty bmp is simply passed over when a jpg comes later. Names match the
    // unit file's base name regardless of letter case, and the name that comes back keeps the case
    // it has on disk. A picture named after another unit is ignored.
    const QList<Case> cases = {
        {"bmp and jpg", {{"gp38.bmp", 10}, {"gp38.jpg", 10}}, "gp38.jpg"},
        {"gif only", {{"gp38.gif", 10}}, "gp38.gif"},
        {"all three", {{"gp38.bmp", 1}, {"gp38.gif", 1}, {"gp38.jpg", 1}}, "gp38.jpg"},
        {"none", {}, ""},
        {"empty jpg after bmp", {{"gp38.bmp", 10}, {"gp38.jpg", 0}}, ""},
        {"empty bmp before jpg", {{"gp38.bmp", 0}, {"gp38.jpg", 10}}, "gp38.jpg"},
        {"mixed case", {{"GP38.Bmp", 10}, {"Gp38.JPG", 10}}, "Gp38.JPG"},
        {"other unit's picture", {{"gp40.jpg", 10}}, ""},
    };
    for (const Case& c : cases) {
        // A new temporary folder for each case keeps files written by earlier cases out of the
        // lookup.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("GP38"));
        QDir().mkpath(folder);
        for (const auto& [name, size] : c.files)
            writeBytes(folder + u'/' + name, QByteArray(size, 'x'));
        // The files are written first, and the path cache is cleared after them, just before the
        // lookup.
        MstsPath::clearCache();
        const QString chosen = UnitDescription::pictureFile(unit(folder, QStringLiteral("gp38.eng"), "GP38"));
        // An empty result has an empty file name, so the placeholder cases compare equal to "".
        EXPECT_EQ(QFileInfo(chosen).fileName(), c.expected) << c.name;
    }
}

// Trace: the quoted pieces joined by "+" are joined together, and each \n escape becomes a
// newline. That gives "First line\nSecond, with a comma\nPlain tail\n". Reaching
// EngineOperatingProcedures stops the collection and adds "\n" plus the stars plus "\n". The
// doubled newline before the stars comes from the text's own last newline followed by the
// separator's first one.
TEST(UnitDescriptionText, CollectsTheDescriptionUpToEngineOperatingProcedures)
{
    const QString text = engineText(QStringLiteral(
        "Engine ( gp38\r\n"
        "\tMaxPower ( 1500kW )\r\n"
        "\tDescription (\r\n"
        "\t\t\"First line\\n\" +\r\n"
        "\t\t\"Second, with a comma\\n\\n\" +\r\n"
        "\t\t\"Plain\" +\r\n"
        "\t\t\" tail\\n\"\r\n"
        "\t)\r\n"
        "\tEngineOperatingProcedures (\r\n"
        "\t\t\"Never shown\\n\"\r\n"
        "\t)\r\n"
        ")\r\n"));
    const UnitDescription::Description d = UnitDescription::descriptionOf(text);
    EXPECT_TRUE(d.found);
    EXPECT_EQ(d.text, QStringLiteral("First line\nSecond, with a comma\nPlain tail\n\n") + kStars
                          + u'\n');
}

// found is true only when EngineOperatingProcedures appears. Without that keyword the text runs to
// the block's close and no separator is added. The keyword alone gives just the separator.
// Collecting starts on the line after "Description (", so text on that line is dropped. Lines
// before the block are never gathered.
TEST(UnitDescriptionText, EdgeCasesOfTheBlock)
{
    struct Case {
        const char* name;
        QString block;
        QString expected;
        bool found;
    };
    const QList<Case> cases = {
        {"no end keyword: no separator",
         "\tDescription (\r\n\t\t\"Only line\\n\"\r\n\t)\r\n)\r\n", "Only line\n", false},
        {"end keyword without a description: separator only",
         "\tEngineOperatingProcedures (\r\n\t)\r\n", u'\n' + kStars + u'\n', true},
        {"text on the Description line itself is not shown",
         "\tDescription ( \"Hidden\\n\" +\r\n\t\t\"Shown\\n\"\r\n\t)\r\n", "Shown\n", false},
        {"items before the block are not collected",
         "\tName ( \"GP38\" )\r\n\tDescription (\r\n\t\t\"x\"\r\n\t)\r\n", "x", false},
        {"no block at all", "\tName ( \"GP38\" )\r\n", "", false},
        {"a tab before the Description's parenthesis, as MSTS reads it",
         "\tDescription\t\t(\r\n\t\t\"Tabbed\\n\"\r\n\t)\r\n", "Tabbed\n", false},
    };
    for (const Case& c : cases) {
        const UnitDescription::Description d =
            UnitDescription::descriptionOf(engineText(QStringLiteral("Engine ( gp38\r\n") + c.block));
        EXPECT_EQ(d.text, c.expected) << c.name;
        EXPECT_EQ(d.found, c.found) << c.name;
    }
}

TEST(UnitDescriptionText, DataAndCommentLines)
{
    const QString text = QStringLiteral(
        "SIMISA@@@@@@@@@@JINX0D0t______\r\n"
        "Wagon ( gp38\r\n"
        "\tType ( Engine )\r\n"
        "\tSize ( 3.2m 4.5m 17.8m )\r\n"
        "\tSize  ( 1m 2m 3m )\r\n"
        "\tMass ( 112t )\r\n"
        "\tComment ( //* Built by Jo (2004) //* )\r\n"
        "\tcomment ( hidden Mass ( 5t ) )\r\n"
        "\tBrakeEquipmentType ( \"Handbrake\" )\r\n"
        ")\r\n"
        "Engine ( gp38\r\n"
        "\tType ( Diesel )\r\n"
        "\tMaxPower ( 1500kW )\r\n"
        "\tMaxForce ( 200kN )\r\n"
        "\tMaxContinuousForce ( 150kN )\r\n"
        "\tMaxCurrent ( 900A )\r\n"
        "\tmass ( 1t )\r\n"
        ")\r\n"
        "Wagon ( tabbed\r\n"
        "\tType\t\t\t( Electric )\r\n"
        "\tSize \t( 1m 2m 3m )\r\n"
        "\tMass\t( 40t )\r\n"
        "  Mass  ( 41t )\r\n"
        "\tBrakeEquipmentType\t( \"Handbrake\" )\r\n"
        "\tType( none )\r\n"
        ")\r\n");
    EXPECT_EQ(UnitDescription::infoOf(text), QStringLiteral("Type : Engine\n"
                                                            "Size : 3.2m 4.5m 17.8m\n"
                                                            "Size  : 1m 2m 3m\n"
                                                            "Mass : 112t\n"
                                                            "Built by Jo  2004\n"
                                                            "Type : Diesel\n"
                                                            "MaxPower : 1500kW\n"
                                                            "MaxForce : 200kN\n"
                                                            "MaxContinuousForce : 150kN\n"
                                                            "MaxCurrent : 900A\n"
                                                            // Tabs or several blanks before the "(":
                                                            // the line is shown, its tabs as the
                                                            // keyword's rule turns them.
                                                            "Type   : Electric\n"
                                                            "Size \t: 1m 2m 3m\n"
                                                            "Mass\t: 40t\n"
                                                            "Mass  : 41t\n"));
}

// u.eng is written through writeUnitFile and w.wag as eight-bit bytes through toAnsi. Both must
// come back as the same text. The accented description shows that the characters survive the read.
TEST(UnitDescriptionFile, ReadsUnicodeAndEightBitFilesAndReportsUnreadableOnes)
{
    QTemporaryDir dir;
    // The EngineOperatingProcedures block here is never closed, yet the description still stops at
    // that keyword and gets its separator.
    writeUnitFile(dir.filePath("u.eng"), engineText(QStringLiteral(
                                             "Engine ( u\r\n\tDescription (\r\n\t\t\"Été\\n\"\r\n\t)\r\n"
                                             "\tEngineOperatingProcedures (\r\n")));
    writeBytes(dir.filePath("w.wag"), toAnsi(u"Wagon ( w\r\n\tMass ( 20t )\r\n)\r\n"));

    ScopedScriptedQuestions q;
    const UnitDescription::Description d = UnitDescription::getDescription(dir.path(), "u.eng");
    EXPECT_EQ(d.text, QStringLiteral("Été\n\n") + kStars + u'\n');
    EXPECT_EQ(UnitDescription::getInfo(dir.path(), "w.wag"), QStringLiteral("Mass : 20t\n"));
    // Letter case of the file name does not matter.
    EXPECT_EQ(UnitDescription::getInfo(dir.path(), "W.WAG"), QStringLiteral("Mass : 20t\n"));
    // A readable file raises no message at all.
    EXPECT_TRUE(q.script.asked.isEmpty());

    // A missing file gives an empty result and exactly one Critical message naming the file.
    EXPECT_TRUE(UnitDescription::getInfo(dir.path(), "gone.wag").isEmpty());
    ASSERT_EQ(q.script.asked.size(), 1);
    EXPECT_TRUE(q.script.asked[0].text.startsWith(
        QStringLiteral("There has been an error in the file gone.wag\n")));
    EXPECT_EQ(q.script.asked[0].icon, MessageIcon::Critical);
}

// Both files have the same content. The engine page is captioned with the display name and shows
// the description, then the separator, then the data lines. The wagon page is captioned with its
// file name, shows only the data lines, and reports found as false even though its text holds both
// keywords. No tender picture exists, so the wagon's picture is empty.
TEST(UnitDescriptionPage, EnginesShowDescriptionThenDataWagonsDataOnly)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("GP38");
    const QString content = engineText(QStringLiteral(
        "Engine ( gp38\r\n\tDescription (\r\n\t\t\"A diesel.\\n\"\r\n\t)\r\n"
        "\tEngineOperatingProcedures (\r\n\t)\r\n)\r\n"));
    writeUnitFile(folder + "/gp38.eng", content);
    writeUnitFile(folder + "/tender.wag", content);
    writeBytes(folder + "/gp38.jpg", "x");
    MstsPath::clearCache();

    ScopedScriptedQuestions q;
    const auto engine = UnitDescription::pageFor(UnitKind::Engine, unit(folder, "gp38.eng", "EMD GP38-2"));
    EXPECT_EQ(engine.caption, QStringLiteral("EMD GP38-2"));
    EXPECT_TRUE(engine.found);
    EXPECT_EQ(engine.text, QStringLiteral("A diesel.\n\n") + kStars
                               + QStringLiteral("\nType : Engine\nSize : 3.2m 4.5m 17.8m\nMass : 112t\n"));
    EXPECT_EQ(QFileInfo(engine.picture).fileName(), QStringLiteral("gp38.jpg"));

    const auto wagon = UnitDescription::pageFor(UnitKind::Wagon, unit(folder, "tender.wag", "Tender"));
    EXPECT_EQ(wagon.caption, QStringLiteral("tender.wag"));
    EXPECT_FALSE(wagon.found);
    EXPECT_EQ(wagon.text, QStringLiteral("Type : Engine\nSize : 3.2m 4.5m 17.8m\nMass : 112t\n"));
    EXPECT_TRUE(wagon.picture.isEmpty());

    // An engine file that cannot be read: one message from each reader.
    const auto missing = UnitDescription::pageFor(UnitKind::Engine, unit(folder, "none.eng", "None"));
    EXPECT_TRUE(missing.text.isEmpty());
    EXPECT_EQ(q.script.asked.size(), 2);
}

// Runs only where VANTOREL_CORPUS_DIR exists, over every .eng file beneath it. Each file with a
// "Type (" line must show a "Type : " line. Each file with both a description and
// EngineOperatingProcedures must set found and carry the separator. The text before the separator
// must not contain a phrase from the operating procedures. A message anywhere during the scan
// fails the test.
TEST(UnitDescriptionCorpus, RealEngineFilesGiveTheirDescriptionAndData)
{
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR);
    if (!QFileInfo(corpus).isDir())
        GTEST_SKIP() << "no corpus";
    int withDescription = 0;
    QDirIterator it(corpus, {"*.eng", "*.ENG"}, QDir::Files, QDirIterator::Subdirectories);
    ScopedScriptedQuestions q;
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const UnitDescription::Page page = UnitDescription::pageFor(
            UnitKind::Engine, unit(file.absolutePath(), file.fileName(), file.baseName()));
        // The raw text from readUnitFile is used only to decide which checks apply to this file.
        const QString content = UnitDescription::readUnitFile(file.absolutePath(), file.fileName()).text;
        EXPECT_TRUE(page.text.contains(QStringLiteral("Type : ")) || !content.contains("Type ("))
            << file.filePath().toStdString();
        if (content.contains(QStringLiteral("Description (")) && content.contains("EngineOperatingProcedures")) {
            ++withDescription;
            EXPECT_TRUE(page.found) << file.filePath().toStdString();
            EXPECT_TRUE(page.text.contains(u'\n' + kStars + u'\n'));
            // The operating procedures are never shown.
            const QString description = page.text.left(page.text.indexOf(kStars));
            EXPECT_FALSE(description.contains(QStringLiteral("To move forward")));
        }
    }
    EXPECT_TRUE(q.script.asked.isEmpty());
    // The skip at the end marks a run where the description checks never applied, so it does not
    // count as a pass of them.
    if (withDescription == 0)
        GTEST_SKIP() << "no engine file with a description";
}

// The exporter's example engine puts tabs between its engine Type keyword and the
// bracket: that line is shown with the others, in both editions' window.
TEST(UnitDescriptionCorpus, TheExampleEngineShowsItsTabbedTypeLine)
{
    const QString folder = QStringLiteral(VANTOREL_CORPUS_DIR
                                          "/pwillard+Blender_MSTS_ORTS_Exporter/MstsExporterDocumentation/"
                                          "MSTSExporter Examples/Loco/MSTS");
    // Skipped where this example engine is absent.
    if (!QFileInfo::exists(folder + QStringLiteral("/LPS-l1.eng")))
        GTEST_SKIP() << "corpus not present";
    ScopedScriptedQuestions q;
    const UnitDescription::Page page =
        UnitDescription::pageFor(UnitKind::Engine, unit(folder, QStringLiteral("LPS-l1.eng"), "L&PS L1"));
    const QStringList lines = page.text.split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Type : Engine")));
    // The three tabs before "(" come out as three blanks in the Type line, as in
    // DataAndCommentLines.
    EXPECT_TRUE(lines.contains(QStringLiteral("Type   : Electric")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Mass : 54.432t")));
    EXPECT_TRUE(q.script.asked.isEmpty());
}
