/*
 * Tests for Statistics. compute totals counts and byte sizes by walking a TRAINSET and a CONSISTS
 * folder, and the text functions format those numbers. exportBytes renders a unit table in three
 * layouts, and writeExports saves the engine and wagon lists and reports the outcome in a message.
 * Files are made sparse with writeSized, so only their sizes matter, and ScopedScriptedQuestions
 * records messages in q.script.asked instead of showing them.
 */
#include "catalogue/Statistics.h"

#include "CatalogueTestFiles.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"

using namespace cattest;

TEST(StatisticsSums, WalksTrainsetFoldersAsEngineOrWagonFolders)
{
    QTemporaryDir dir;
    const QString ts = dir.filePath("TRAINSET");
    const QString cons = dir.filePath("CONSISTS");
    // Wagons only.
    writeSized(ts + "/WAGS/a.wag", 100);
    writeSized(ts + "/WAGS/b.ace", 50);
    writeSized(ts + "/WAGS/CABVIEW/not.cvf", 999); // not an engine folder: not counted
    // a.ace before b.eng counts as wagon space and again as engine space.
    writeSized(ts + "/ENG1/a.ace", 10);
    writeSized(ts + "/ENG1/b.eng", 20);
    writeSized(ts + "/ENG1/c.s", 30);
    writeSized(ts + "/ENG1/CabView/x.cvf", 40);
    writeSized(ts + "/ENG1/CabView/deeper/q.ace", 7000); // deeper: not counted
    writeSized(ts + "/ENG1/sound/y.sms", 50);
    writeSized(ts + "/ENG1/OTHER/z.wav", 8000);
    // A name ending in ENG without a dot marks an engine folder; x.eng1 does not.
    writeSized(ts + "/NODOT/XENG", 5);
    writeSized(ts + "/ENG1X/x.eng1", 3);
    // Folders ending in DEFAULT in any letter case count nowhere.
    writeSized(ts + "/MyDefault/d.eng", 70000);
    writeSized(ts + "/DEFAULT/e.wag", 70000);
    writeSized(cons + "/one.con", 11);
    writeSized(cons + "/TWO.CON", 22);
    writeSized(cons + "/notes.txt", 33);
    // MstsPath's cache is cleared once the tree is written and before compute walks it.
    MstsPath::clearCache();

    UnitTable engines(kEngineTableLimit), wagons(kWagonTableLimit);
    // Counts come from the tables, not the disk: c.wag has no file yet still counts as a wagon.
    engines.add(unit(ts + "/ENG1", "b.eng", "B"));
    wagons.add(unit(ts + "/WAGS", "a.wag", "A"));
    wagons.add(unit(ts + "/WAGS", "c.wag", "C"));

    const CatalogueStatistics s = Statistics::compute(engines, wagons, cons, ts);
    EXPECT_EQ(s.engineCount, 1);
    EXPECT_EQ(s.wagonCount, 2);
    // Only .con files count, in any letter case, so 11 + 22 = 33 bytes and notes.txt is left out.
    EXPECT_EQ(s.consistCount, 2);
    EXPECT_EQ(s.consistBytes, 33);
    // 100 and 50 come from WAGS, 10 from ENG1's a.ace seen before its .eng, and 3 from ENG1X,
    // whose x.eng1 does not mark an engine folder.
    EXPECT_EQ(s.wagonBytes, 100 + 50 + 10 + 3);
    // All of ENG1's top level (10 + 20 + 30) plus NODOT's 5; files directly in CabView and sound
    // go to their own sums, while deeper or other subfolders are skipped.
    EXPECT_EQ(s.engineBytes, 10 + 20 + 30 + 5);
    EXPECT_EQ(s.cabviewBytes, 40);
    EXPECT_EQ(s.soundBytes, 50);
    // 65 engine bytes + 40 cab view + 50 sound = 155.
    EXPECT_EQ(s.engineTotalBytes, 65 + 40 + 50);
}

TEST(StatisticsSums, AddsPastTwoGigabytes)
{
    QTemporaryDir dir;
    const QString ts = dir.filePath("TRAINSET");
    // Two 1.5 GB files push the engine sum to 3,000,000,000, past a 32-bit signed int's
    // 2,147,483,647, so the sums must be 64-bit.
    writeSized(ts + "/BIG/a.eng", 1'500'000'000);
    writeSized(ts + "/BIG/b.s", 1'500'000'000);
    writeSized(ts + "/WAG/c.wag", 1'024'000'000);
    MstsPath::clearCache();
    UnitTable none(kEngineTableLimit);
    // One empty table serves as both engines and wagons, and the consists folder does not exist,
    // which yields a count of 0 rather than a failure.
    const CatalogueStatistics s = Statistics::compute(none, none, dir.filePath("NOCONSISTS"), ts);
    EXPECT_EQ(s.engineBytes, 3'000'000'000LL);
    EXPECT_EQ(s.engineTotalBytes, 3'000'000'000LL);
    EXPECT_EQ(s.wagonBytes, 1'024'000'000LL);
    // A megabyte here is 1,024,000 bytes, so 1,024,000,000 / 1,024,000 = 1,000.00.
    EXPECT_EQ(Statistics::megabyteText(s.wagonBytes), QStringLiteral("1,000.00 "));
    EXPECT_EQ(s.consistCount, 0);
    EXPECT_EQ(s.engineCount, 0);
}

TEST(StatisticsForms, CountsBytesAndMegabytes)
{
    // Every count, byte and megabyte form ends in one space; byteText leaves zero blank, and
    // decimalText drops trailing zeros.
    EXPECT_EQ(Statistics::countText(0), QStringLiteral("0 "));
    EXPECT_EQ(Statistics::countText(5999), QStringLiteral("5999 "));
    EXPECT_EQ(Statistics::byteText(0), QStringLiteral(" "));
    EXPECT_EQ(Statistics::byteText(999), QStringLiteral("999 "));
    EXPECT_EQ(Statistics::byteText(1'234'567), QStringLiteral("1,234,567 "));
    EXPECT_EQ(Statistics::byteText(3'000'000'000LL), QStringLiteral("3,000,000,000 "));
    EXPECT_EQ(Statistics::megabyteText(0), QStringLiteral("0.00 "));
    EXPECT_EQ(Statistics::megabyteText(1'024'000'000), QStringLiteral("1,000.00 "));
    EXPECT_EQ(Statistics::megabyteText(1'048'576'000), QStringLiteral("1,024.00 "));
    // 10,240 / 1,024,000 = 0.01, the smallest nonzero value shown.
    EXPECT_EQ(Statistics::megabyteText(10'240), QStringLiteral("0.01 "));
    EXPECT_EQ(Statistics::decimalText(80.45f), QStringLiteral("80.45"));
    EXPECT_EQ(Statistics::decimalText(12.3f), QStringLiteral("12.3"));
    EXPECT_EQ(Statistics::decimalText(0), QStringLiteral("0"));
    EXPECT_EQ(Statistics::decimalText(22.f), QStringLiteral("22"));
}

namespace {

// Two engines and one wagon chosen to stress the exports: a display name with quotes and a comma,
// a non-ASCII letter, an empty power, zero mass and unusual couplers.
struct ExportTables {
    UnitTable engines{kEngineTableLimit};
    UnitTable wagons{kWagonTableLimit};
    ExportTables()
    {
        UnitRecord e = unit("/msts/TRAINS/TRAINSET/GP38", "gp38.eng", "EMD \"GP38\", Blue", "Diesel");
        e.rearCoupler = "B";
        e.maxPower = "1500kW";
        e.mass = 112.5f;
        e.length = 17.8f;
        engines.add(e);
        UnitRecord s = unit("/msts/TRAINS/TRAINSET/Dampf", "br01.eng", "BR 01 Lok\u00e9", "Steam");
        s.maxPower = "";
        s.mass = 0;
        s.length = 23.94f;
        engines.add(s);
        UnitRecord w = unit("/msts/TRAINS/TRAINSET/COACH", "coach.wag", "Coach", "Carriage");
        w.frontCoupler = "C";
        w.rearCoupler = "?";
        w.mass = 80.45f;
        w.length = 26;
        wagons.add(w);
    }
};

} // namespace

TEST(StatisticsExports, ThreeLayoutsByteForByte)
{
    const ExportTables t;
    // In the comma layout every field is quoted, with a tab before the closing quote except on the
    // last field, the folder path. Inner quotes and commas stay as they are, é becomes the single
    // byte 0xE9, and rows end in CR LF. Engine columns are type, name, file, folder, both
    // couplers, power, mass, length and path.
    EXPECT_EQ(Statistics::exportBytes(t.engines, UnitKind::Engine, ExportLayout::CommaDelimited),
              QByteArray("\"Diesel\t\",\"EMD \"GP38\", Blue\t\",\"gp38.eng\t\",\"GP38\t\",\"A\t\","
                         "\"B\t\",\"1500kW\t\",\"112.5\t\",\"17.8\t\","
                         "\"/msts/TRAINS/TRAINSET/GP38\"\r\n"
                         "\"Steam\t\",\"BR 01 Lok\xE9\t\",\"br01.eng\t\",\"Dampf\t\",\"A\t\",\"A\t\","
                         "\"\t\",\"0\t\",\"23.94\t\",\"/msts/TRAINS/TRAINSET/Dampf\"\r\n"));
    // Wagon rows have no power column, so mass follows the couplers directly.
    EXPECT_EQ(Statistics::exportBytes(t.wagons, UnitKind::Wagon, ExportLayout::CommaDelimited),
              QByteArray("\"Carriage\t\",\"Coach\t\",\"coach.wag\t\",\"COACH\t\",\"C\t\",\"?\t\","
                         "\"80.45\t\",\"26\t\",\"/msts/TRAINS/TRAINSET/COACH\"\r\n"));
    // The spreadsheet layout puts backslashes between unquoted fields, so the empty power shows as
    // two backslashes in a row.
    EXPECT_EQ(Statistics::exportBytes(t.engines, UnitKind::Engine, ExportLayout::Spreadsheet),
              QByteArray("Diesel\\EMD \"GP38\", Blue\\gp38.eng\\GP38\\A\\B\\1500kW\\112.5\\17.8\\"
                         "/msts/TRAINS/TRAINSET/GP38\r\n"
                         "Steam\\BR 01 Lok\xE9\\br01.eng\\Dampf\\A\\A\\\\0\\23.94\\"
                         "/msts/TRAINS/TRAINSET/Dampf\r\n"));
    EXPECT_EQ(Statistics::exportBytes(t.wagons, UnitKind::Wagon, ExportLayout::Spreadsheet),
              QByteArray("Carriage\\Coach\\coach.wag\\COACH\\C\\?\\80.45\\26\\"
                         "/msts/TRAINS/TRAINSET/COACH\r\n"));
    EXPECT_EQ(Statistics::exportBytes(t.engines, UnitKind::Engine, ExportLayout::FileNamesOnly),
              QByteArray("gp38.eng\r\nbr01.eng\r\n"));
    EXPECT_EQ(Statistics::exportBytes(t.wagons, UnitKind::Wagon, ExportLayout::FileNamesOnly),
              QByteArray("coach.wag\r\n"));
    // An empty table yields no bytes at all, not even a line ending.
    EXPECT_TRUE(Statistics::exportBytes(UnitTable(kEngineTableLimit), UnitKind::Engine,
                                        ExportLayout::CommaDelimited)
                    .isEmpty());
}

TEST(StatisticsExports, WritesIntoTheReportsFolderAndSaysSo)
{
    // ScopedHome places reportsFolder() inside its temporary folder, so the files written here are
    // checked there.
    ScopedHome home;
    const ExportTables t;
    ScopedScriptedQuestions q;

    EXPECT_TRUE(Statistics::writeExports(t.engines, t.wagons, ExportLayout::Spreadsheet));
    const QString reports = reportsFolder();
    EXPECT_EQ(readBytes(reports + "/Engines list.txt"),
              Statistics::exportBytes(t.engines, UnitKind::Engine, ExportLayout::Spreadsheet));
    EXPECT_EQ(readBytes(reports + "/Wagons list.txt"),
              Statistics::exportBytes(t.wagons, UnitKind::Wagon, ExportLayout::Spreadsheet));
    // Exactly one information message covers both files.
    ASSERT_EQ(q.script.asked.size(), 1);
    EXPECT_EQ(q.script.asked[0].text,
              QStringLiteral("Lists ready! \"Engines list.txt\" and \"Wagons list.txt\" in the "
                             "Vantorel reports folder."));
    EXPECT_EQ(q.script.asked[0].icon, MessageIcon::Information);

    // The comma layout replaces the same two files.
    EXPECT_TRUE(Statistics::writeExports(t.engines, t.wagons, ExportLayout::CommaDelimited));
    EXPECT_EQ(readBytes(reports + "/Engines list.txt"),
              Statistics::exportBytes(t.engines, UnitKind::Engine, ExportLayout::CommaDelimited));

    // File names only: its own files, no message.
    EXPECT_TRUE(Statistics::writeExports(t.engines, t.wagons, ExportLayout::FileNamesOnly));
    EXPECT_EQ(readBytes(reports + "/Engs1.txt"), QByteArray("gp38.eng\r\nbr01.eng\r\n"));
    EXPECT_EQ(readBytes(reports + "/Wags1.txt"), QByteArray("coach.wag\r\n"));
    // The comma run added a second message, and the file-names run added none.
    EXPECT_EQ(q.script.asked.size(), 2);
}

TEST(StatisticsExports, AFileThatCannotBeWrittenIsReportedNotAnnouncedAsReady)
{
    // No ScopedHome here, because the target folder is passed to writeExports directly as its
    // fourth argument.
    QTemporaryDir dir;
    const ExportTables t;
    // A folder standing where the engine file should go.
    QDir().mkpath(dir.filePath("Engines list.txt"));
    ScopedScriptedQuestions q;
    // The blocked engine file makes writeExports return false and show one critical message naming
    // that file.
    EXPECT_FALSE(Statistics::writeExports(t.engines, t.wagons, ExportLayout::CommaDelimited, dir.path()));
    ASSERT_EQ(q.script.asked.size(), 1);
    EXPECT_EQ(q.script.asked[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(q.script.asked[0].text.contains(QStringLiteral("Engines list.txt")));
    // The wagon file is still written.
    EXPECT_EQ(readBytes(dir.filePath("Wagons list.txt")),
              Statistics::exportBytes(t.wagons, UnitKind::Wagon, ExportLayout::CommaDelimited));
}
