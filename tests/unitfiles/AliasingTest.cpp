/*
 * Tests for engine aliasing, which points a target engine's cab view and sound lines at another
 * engine's files or at picked files, and for restoring it afterwards. Each test builds engine
 * folders under a trainset through AliasFixture and calls aliasFromEngine, restoreEngine, the
 * folder aliases or offerSubFolderErase with context(). It then checks the files byte for byte
 * with snapshotTree, fileBytes and listing, and checks the messages recorded in
 * answers.script.asked. Failing calls are expected to show exactly one message and leave
 * snapshotTree unchanged, so rollback is part of every failure case.
 */
#include "AliasFixture.h"

#include "unitfiles/AliasRules.h"

#include "ReadOnlyFolder.h"

namespace {

using namespace AliasTexts;

// Only the first cab view and the first two sound files of an engine decide whether it can serve
// as a source. A reference that climbs out of its folder, with either slash style, disqualifies
// the file.
TEST_F(AliasFixture, SortingFollowsTheFirstCabViewAndTheFirstTwoSoundFiles)
{
    // The first cvf is clean, so clean.eng is a cab source even though b.cvf, which is not first,
    // points outside with ..\\x.ace.
    addEngine("CLEAN", "clean.eng", {}, {{"CABVIEW/a.cvf", cvf({"Graphic ( a.ace )"})},
                                         {"CABVIEW/b.cvf", cvf({"Graphic ( ..\\\\x.ace )"})},
                                         {"SOUND/a.sms", sms({"File ( \"a.wav\" -1 )"})}});
    // ref.eng fails both ways: its first cvf points to ../x.ace, and its second sound file, b.sms,
    // points outside. Sounds are checked in file-name order, so c.sms comes third.
    addEngine("REF", "ref.eng", {}, {{"CABVIEW/a.cvf", cvf({"Graphic ( ../x.ace )"})},
                                     {"SOUND/a.sms", sms({"File ( \"a.wav\" -1 )"})},
                                     {"SOUND/b.sms", sms({"File ( \"..\\\\b.wav\" -1 )"})},
                                     {"SOUND/c.sms", sms({})}});
    // The CABVIEW folder holds no cvf, so emptycab.eng is no cab source, but its clean c.sms still
    // makes it a sound source.
    addEngine("EMPTYCAB", "emptycab.eng", {}, {{"CABVIEW/readme.txt", "x"}, {"SOUND/c.sms", sms({})}});
    // With no sub-folders at all, nocab.eng is expected in none of the three lists.
    addEngine("NOCAB", "nocab.eng", {}, {});
    // Only the third sound file points outside, which is past the two checked, so three.eng stays
    // a sound source.
    addEngine("THREE", "three.eng", {}, {{"SOUND/a.sms", sms({})}, {"SOUND/b.sms", sms({})},
                                         {"SOUND/c.sms", sms({"File ( \"..\\\\c.wav\" -1 )"})}});

    // Lists keep the order in which engines were added. ref.eng and emptycab.eng have a CABVIEW
    // folder but no usable cab, and they land in notAliased; nocab.eng does not.
    const AliasLists lists = sortEnginesForAliasing(engines);
    EXPECT_EQ(lists.cabSources, QStringList{"clean.eng"});
    EXPECT_EQ(lists.notAliased, (QStringList{"ref.eng", "emptycab.eng"}));
    EXPECT_EQ(lists.soundSources, (QStringList{"clean.eng", "emptycab.eng", "three.eng"}));
    // Sorting is silent: it shows no message.
    EXPECT_TRUE(answers.script.asked.isEmpty());
}

// Request checks run before any file is read or written, and each check reports exactly one
// exclamation message.
TEST_F(AliasFixture, ChecksComeBeforeAnythingIsRead)
{
    addStandardEngines();
    struct Case {
        EngineAliasRequest request;
        QString message;
    };
    // A 0 in the request's first field gives kNoEngines. Empty target and source fields each give
    // their own message. Naming the target as either source gives kSelfAlias, whichever side the
    // other field holds.
    const Case cases[] = {
        {{0, "", "", ""}, kNoEngines},
        {{3, "", "dash9.eng", "dash9.eng"}, kNoTarget},
        {{3, "Target.eng", "", "dash9.eng"}, kNoCabSource},
        {{3, "Target.eng", kNoAlias, ""}, kNoSoundSource},
        {{3, "Target.eng", "Target.eng", kNoAlias}, kSelfAlias},
        {{3, "Target.eng", kNoAlias, "Target.eng"}, kSelfAlias},
    };
    // Taken once before the loop, so the final comparison proves that none of the six refusals
    // touched the tree.
    const QMap<QString, QByteArray> before = snapshotTree();
    for (const Case& c : cases) {
        answers.script.asked.clear();
        EXPECT_FALSE(aliasFromEngine(context(), c.request));
        ASSERT_EQ(answers.script.asked.size(), 1);
        EXPECT_EQ(answers.script.asked[0].text.toStdString(), c.message.toStdString());
        EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Exclamation);
    }
    EXPECT_EQ(snapshotTree(), before);
}

// This is the full cycle: alias with backup, alias again, restore, and restore a second time.
TEST_F(AliasFixture, AliasWithBackupRepointsTheCopiesAndKeepsTheFirstBackup)
{
    addStandardEngines();
    const QByteArray originalEngine = fileBytes("TARGET/Target.eng");
    const QMap<QString, QByteArray> originalTree = snapshotTree();

    // Both cab view and sounds come from dash9.eng. The files are copied into the target's own
    // folders and their internal references are rewritten to point back at DASH9.
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    expectOnlyMessage(kAliased, MessageIcon::Information);

    // Two levels up from TARGET/CABVIEW reaches the trainset folder. The doubled backslashes are
    // how the separators appear in the file text.
    const QString cab = QStringLiteral("..\\\\..\\\\DASH9\\\\CABVIEW\\\\");
    const QString snd = QStringLiteral("..\\\\..\\\\DASH9\\\\SOUND\\\\");
    // The engine is written back as Unicode text. Its Sound and CabView lines now name the copied
    // d9eng.sms, dash9.cvf and d9cab.sms.
    EXPECT_EQ(fileBytes("TARGET/Target.eng"), unicode({
                                                  "SIMISA@@@@@@@@@@JINX0D0t______",
                                                  "Wagon ( Target",
                                                  "\tSound ( \"d9eng.sms\" )",
                                                  "\tEngine ( Target",
                                                  "\tCabView ( dash9.cvf )",
                                                  "\tSound ( \"d9cab.sms\" )",
                                                  ")",
                                              }));
    // The backup name is the engine's file name upper-cased with .bk appended, and it holds the
    // original bytes.
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk"), originalEngine);
    // The target's own cab view and sounds are gone from its folders, kept beside the backup.
    EXPECT_EQ(listing("TARGET/CABVIEW"), (QStringList{"dash9.cvf", "old.ace"}));
    // Only the replaced .sms files moved out; old.wav is not a sound definition and stays.
    EXPECT_EQ(listing("TARGET/SOUND"), (QStringList{"d9cab.sms", "d9eng.sms", "old.wav"}));
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk.files/CABVIEW/target.cvf"), originalTree["TARGET/CABVIEW/target.cvf"]);
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk.files/SOUND/teng.sms"), originalTree["TARGET/SOUND/teng.sms"]);
    // A reference containing a space gets quotes. Lines that name no file, such as Position, are
    // copied unchanged.
    EXPECT_EQ(fileBytes("TARGET/CABVIEW/dash9.cvf"), cvf({"Graphic ( " + cab + "front.ace )",
                                                          "Graphic ( \"" + cab + "dial one.ace\" )",
                                                          "Position ( 1 2 )"}));
    // Every name in a Files list is rewritten, not only the first.
    EXPECT_EQ(fileBytes("TARGET/SOUND/d9eng.sms"),
              sms({"File ( \"" + snd + "horn.wav\" -1 )", "Files ( \"" + snd + "a.wav\" \"" + snd + "b.wav\" \""
                                                              + snd + "c.wav\" )"}));
    // The sources are untouched.
    for (const QString& name : originalTree.keys())
        if (name.startsWith("DASH9/"))
            EXPECT_EQ(fileBytes(name), originalTree[name]) << name.toStdString();

    // A second alias replaces the engine again; both backups still hold the first state.
    const QByteArray aliasedCab = fileBytes("TARGET/CABVIEW/dash9.cvf");
    // Cleared so later message checks see only what the next call shows.
    answers.script.asked.clear();
    // Sounds only, from other.eng. The existing .bk and .bk.files are not overwritten, so they
    // keep the pre-first-alias state.
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", kNoAlias, "other.eng"}));
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk"), originalEngine);
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk.files/SOUND/teng.sms"), originalTree["TARGET/SOUND/teng.sms"]);
    // The d9 sound copies from the first alias are gone from SOUND; only o.sms is new.
    EXPECT_EQ(listing("TARGET/SOUND"), (QStringList{"o.sms", "old.wav"}));

    // Restore brings engine, cab view and sounds back byte for byte and uses the backups up.
    answers.script.asked.clear();
    // Restore puts back the engine and the files held in .bk.files, then removes both backups.
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    // What the aliases put into the folders goes to the trash, without a word.
    expectOnlyMessage(restored("Target engine"), MessageIcon::Information);
    // The aliased dash9.cvf that restore displaced is in the trash with its rewritten content.
    EXPECT_EQ(trashed("dash9.cvf"), aliasedCab);
    QMap<QString, QByteArray> now = snapshotTree();
    // The full tree equality also proves that the .bk file and the .bk.files folder no longer
    // exist.
    EXPECT_EQ(now, originalTree);

    // With the backups used up, a second restore is refused.
    answers.script.asked.clear();
    EXPECT_FALSE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(kNothingToRestore, MessageIcon::Exclamation);
}

// With backup switched off, replaced files are trashed instead of kept beside a .bk.
TEST_F(AliasFixture, AliasWithoutBackupSendsReplacedFilesToTheTrash)
{
    addStandardEngines();
    const QByteArray oldCvf = fileBytes("TARGET/CABVIEW/target.cvf");
    AliasContext c = context();
    // The only change from the standard context.
    c.backup = false;
    ASSERT_TRUE(aliasFromEngine(c, {3, "Target.eng", "dash9.eng", kNoAlias}));
    EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk"));
    EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk.files"));
    EXPECT_EQ(listing("TARGET/CABVIEW"), (QStringList{"dash9.cvf", "old.ace"}));
    // Sounds were not aliased: untouched.
    EXPECT_EQ(listing("TARGET/SOUND"), (QStringList{"old.wav", "tcab.sms", "teng.sms"}));
    // target.cvf was displaced by the cab alias, so it ends up in the trash.
    EXPECT_EQ(trashed("target.cvf"), oldCvf);
}

// Even with neither side aliased, the engine is backed up and converted.
TEST_F(AliasFixture, BothSidesUnchangedStillRewritesTheEngineAsUnicodeText)
{
    addStandardEngines();
    // An 8-bit engine file, last line without its line end.
    writeFile("TARGET/Target.eng", "Wagon ( Target\r\n\tSound ( \"teng.sms\" )\r\n)");
    const QMap<QString, QByteArray> before = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", kNoAlias, kNoAlias}));
    // The expected text has no SIMISA line, matching an input that begins with Wagon.
    EXPECT_EQ(fileBytes("TARGET/Target.eng"), unicode({"Wagon ( Target", "\tSound ( \"teng.sms\" )", ")"}));
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk"), before["TARGET/Target.eng"]);
    QMap<QString, QByteArray> after = snapshotTree();
    for (const QString& name : before.keys())
        if (name != "TARGET/Target.eng")
            EXPECT_EQ(after[name], before[name]) << name.toStdString();
}

// When the source shares the target's folder and file names, nothing needs copying or moving.
TEST_F(AliasFixture, SourceInTheTargetsFolderOnlyChangesTheEngineLines)
{
    addStandardEngines();
    // sister.eng names the same teng.sms, target.cvf and tcab.sms that the target already uses.
    addEngineInFolder("TARGET", "sister.eng",
                      {"Wagon ( Sister", "\tSound ( \"teng.sms\" )", "\tEngine ( Sister", "\tCabView ( target.cvf )",
                       "\tSound ( \"tcab.sms\" )", ")"});
    const QMap<QString, QByteArray> before = snapshotTree();
    // The first field is 4 here, after sister.eng joined the three standard engines.
    ASSERT_TRUE(aliasFromEngine(context(), {4, "Target.eng", "sister.eng", "sister.eng"}));
    const QMap<QString, QByteArray> after = snapshotTree();
    for (const QString& name : before.keys())
        if (name != "TARGET/Target.eng")
            EXPECT_EQ(after[name], before[name]) << name.toStdString();
    // The backup is the only new file; no .bk.files content appears because nothing was replaced.
    QStringList expected = before.keys() + QStringList{"TARGET/TARGET.ENG.bk"};
    expected.sort();
    EXPECT_EQ(after.keys(), expected);
}

// A failure after work has begun must undo everything already done.
TEST_F(AliasFixture, AFailurePartWayLeavesEveryFileAsItWas)
{
    addStandardEngines();
    // A folder where the new cab view has to go: the copy cannot be written.
    QDir().mkpath(trainset() + "/TARGET/CABVIEW/dash9.cvf");
    const QMap<QString, QByteArray> before = snapshotTree();
    EXPECT_FALSE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
    // The message names the failing native path and ends saying the files were left as they were.
    EXPECT_TRUE(answers.script.asked[0].text.startsWith(kWriteError + QDir::toNativeSeparators(trainset())));
    EXPECT_TRUE(answers.script.asked[0].text.endsWith(kLeftAsItWas));
    EXPECT_EQ(snapshotTree(), before);
    // Rollback does not remove the blocking directory, which existed before the call.
    EXPECT_TRUE(QFileInfo(trainset() + "/TARGET/CABVIEW/dash9.cvf").isDir());
}

// The same rollback guarantee applies when the destination folder cannot be written.
TEST_F(AliasFixture, AReadOnlyCabViewFolderLeavesEveryFileAsItWas)
{
    addStandardEngines();
    const QMap<QString, QByteArray> before = snapshotTree();
    {
        // Scoped to the inner block, so the guard ends before the message and the tree are
        // checked.
        VANTOREL_READ_ONLY_FOLDER(guard, trainset() + "/TARGET/CABVIEW");
        EXPECT_FALSE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    }
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(answers.script.asked[0].text.endsWith(kLeftAsItWas)) << answers.script.asked[0].text.toStdString();
    EXPECT_EQ(snapshotTree(), before);
}

// Parse failures, missing referenced files and a broken target each end in one critical message
// and no changes.
TEST_F(AliasFixture, BadSourcesAndTargetsChangeNothing)
{
    addStandardEngines();
    addEngine("NOLINES", "nolines.eng", {"Wagon ( Nolines", ")"}, {{"CABVIEW/x.cvf", cvf({})}});
    // The Sound value is unquoted and the CabView line never closes.
    addEngine("BROKEN", "broken.eng", {"Wagon ( Broken", "\tSound ( broken.sms )", "\tCabView ( x.cvf", ")"}, {});
    addEngine("MISSING", "missing.eng", {"Wagon ( M", "\tSound ( \"gone.sms\" )", "\tCabView ( gone.cvf )", ")"}, {});
    const QString broken = QDir::toNativeSeparators(trainset() + "/BROKEN/broken.eng");
    const QString nolines = QDir::toNativeSeparators(trainset() + "/NOLINES/nolines.eng");
    struct Case {
        EngineAliasRequest request;
        QString message;
        QString title;
    };
    const Case cases[] = {
        {{3, "Target.eng", "broken.eng", kNoAlias}, containsError(broken), kErrorTitle},
        {{3, "Target.eng", kNoAlias, "broken.eng"}, containsError(broken), kErrorTitle},
        {{3, "Target.eng", "nolines.eng", kNoAlias}, containsError(nolines), kErrorTitle},
        {{3, "Target.eng", "missing.eng", kNoAlias},
         kOpenError + QDir::toNativeSeparators(trainset() + "/MISSING/CABVIEW/gone.cvf"), ""},
        {{3, "broken.eng", kNoAlias, "dash9.eng"}, containsError(broken), kErrorTitle},
    };
    const QMap<QString, QByteArray> before = snapshotTree();
    for (const Case& c : cases) {
        answers.script.asked.clear();
        EXPECT_FALSE(aliasFromEngine(context(), c.request)) << c.message.toStdString();
        ASSERT_EQ(answers.script.asked.size(), 1) << c.message.toStdString();
        EXPECT_EQ(answers.script.asked[0].text.toStdString(), c.message.toStdString());
        if (!c.title.isEmpty())
            EXPECT_EQ(answers.script.asked[0].title, c.title);
        EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
        EXPECT_EQ(snapshotTree(), before) << c.message.toStdString();
    }
    // After every failing call, busyLevel is back at 0.
    EXPECT_EQ(busyLevel, 0);
}

// Sound names that carry a folder part are referenced where they lie, not copied.
TEST_F(AliasFixture, SourceNamesWithFoldersAreReferencedNotCopied)
{
    addStandardEngines();
    // One name climbs out of the engine folder and the other sits in a sub-folder of SOUND.
    addEngine("PATHS", "paths.eng",
              {"Wagon ( P", "\tSound (\t\"../../COMMON/SOUND/e.sms\" )", "\tSound ( \"sub\\\\c.sms\" )", ")"},
              {{"SOUND/sub/c.sms", sms({})}});
    const QMap<QString, QByteArray> before = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", kNoAlias, "paths.eng"}));
    // The climbing name keeps its forward slashes, and only the whitespace after the parenthesis
    // changes. sub\\c.sms becomes a path up to PATHS\\SOUND. The target's own CabView line keeps
    // its two tabs, since the cab view was not aliased.
    EXPECT_EQ(fileBytes("TARGET/Target.eng"),
              unicode({"SIMISA@@@@@@@@@@JINX0D0t______", "Wagon ( Target", "\tSound ( \"../../COMMON/SOUND/e.sms\" )",
                       "\tEngine ( Target", "\t\tCabView ( target.cvf )",
                       "\tSound ( \"..\\\\..\\\\PATHS\\\\SOUND\\\\sub\\\\c.sms\" )", ")"}));
    // Nothing was copied, so the target's own sound files stay.
    QMap<QString, QByteArray> after = snapshotTree();
    for (const QString& name : before.keys())
        if (name != "TARGET/Target.eng")
            EXPECT_EQ(after[name], before[name]) << name.toStdString();
}

// A target lacking CABVIEW and SOUND folders gets them for the copies.
TEST_F(AliasFixture, TargetWithoutFoldersGetsThemAndRestoreEmptiesThemAgain)
{
    addStandardEngines();
    addEngine("BARE", "bare.eng", {"Wagon ( Bare", "\tSound ( \"x.sms\" )", "\tCabView ( x.cvf )", ")"}, {});
    const QByteArray original = fileBytes("BARE/bare.eng");
    ASSERT_TRUE(aliasFromEngine(context(), {3, "bare.eng", "dash9.eng", "dash9.eng"}));
    EXPECT_EQ(listing("BARE/CABVIEW"), QStringList{"dash9.cvf"});
    EXPECT_EQ(listing("BARE/SOUND"), (QStringList{"d9cab.sms", "d9eng.sms"}));
    // Restore takes the copies out again, so both listings come back empty.
    ASSERT_TRUE(restoreEngine(context(), "bare.eng"));
    EXPECT_EQ(fileBytes("BARE/bare.eng"), original);
    EXPECT_EQ(listing("BARE/CABVIEW"), QStringList{});
    EXPECT_EQ(listing("BARE/SOUND"), QStringList{});
}

// A source engine whose folder lies outside the trainset is refused even though its files are
// valid.
TEST_F(AliasFixture, SourceEngineOutsideTrainsetIsRefused)
{
    addStandardEngines();
    QTemporaryDir elsewhere;
    // A copy of dash9's record; only the file name and folder change.
    UnitRecord stray = engines[engines.findByFileName("dash9.eng")];
    stray.fileName = "stray.eng";
    stray.folderPath = elsewhere.path() + "/STRAY";
    QDir().mkpath(stray.folderPath + "/CABVIEW");
    QFile::copy(trainset() + "/DASH9/dash9.eng", stray.folderPath + "/stray.eng");
    QFile::copy(trainset() + "/DASH9/CABVIEW/dash9.cvf", stray.folderPath + "/CABVIEW/dash9.cvf");
    engines.add(stray);
    const QMap<QString, QByteArray> before = snapshotTree();
    EXPECT_FALSE(aliasFromEngine(context(), {3, "Target.eng", "stray.eng", kNoAlias}));
    expectOnlyMessage(kAliasError, MessageIcon::Critical);
    EXPECT_EQ(snapshotTree(), before);
}

// The folder aliases take picked files rather than a source engine and write relative references
// to them.
TEST_F(AliasFixture, FolderAliasesWriteReferencesBelowTrainset)
{
    addStandardEngines();
    writeFile("COMMON/SOUND/engine sounds.sms", sms({}));
    writeFile("COMMON/SOUND/cab.sms", sms({}));

    ASSERT_TRUE(aliasCabsFromFolder(context(), "Target.eng", trainset() + "/DASH9/CABVIEW/dash9.cvf"));
    // The first path is the cab sound and the second is the engine sound. The expected text shows
    // them landing on the second and first Sound lines respectively.
    ASSERT_TRUE(aliasSoundsFromFolder(context(), "Target.eng", trainset() + "/COMMON/SOUND/cab.sms",
                                      trainset() + "/COMMON/SOUND/engine sounds.sms"));
    EXPECT_EQ(fileBytes("TARGET/Target.eng"),
              unicode({
                  "SIMISA@@@@@@@@@@JINX0D0t______",
                  "Wagon ( Target",
                  "\tSound ( \"..\\\\..\\\\COMMON\\\\SOUND\\\\engine sounds.sms\" )",
                  "\tEngine ( Target",
                  "\tCabView ( ..\\\\..\\\\DASH9\\\\CABVIEW\\\\dash9.cvf )",
                  "\tSound ( \"..\\\\..\\\\COMMON\\\\SOUND\\\\cab.sms\" )",
                  ")",
              }));
    // Each of the two successful calls shows one message.
    EXPECT_EQ(answers.script.asked.size(), 2);

    // Outside this installation's TRAINSET folder: refused, nothing touched.
    QTemporaryDir elsewhere;
    // The path has its own TRAINS/TRAINSET structure yet is still refused, so the check is against
    // this installation's trainset.
    QDir().mkpath(elsewhere.path() + "/TRAINS/TRAINSET/X");
    const QMap<QString, QByteArray> before = snapshotTree();
    answers.script.asked.clear();
    EXPECT_FALSE(aliasCabsFromFolder(context(), "Target.eng", elsewhere.path() + "/TRAINS/TRAINSET/X/x.cvf"));
    expectOnlyMessage(kAliasError, MessageIcon::Critical);
    answers.script.asked.clear();
    // With a .txt file that does not exist as the cab sound, the sound alias is refused as
    // incomplete.
    EXPECT_FALSE(aliasSoundsFromFolder(context(), "Target.eng", trainset() + "/COMMON/SOUND/cab.txt",
                                       trainset() + "/COMMON/SOUND/cab.sms"));
    expectOnlyMessage(kIncompleteSounds, MessageIcon::Exclamation);
    EXPECT_EQ(snapshotTree(), before);
}

// The target's sub-folder is offered for erasing only when the picked files lie outside it.
TEST_F(AliasFixture, ErasingASubFolderIsAskedAndGoesToTheTrash)
{
    addStandardEngines();
    const int target = engines.findByFileName("Target.eng");
    // The picked file lies inside: not offered.
    offerSubFolderErase(context(), "CABVIEW", target, {trainset() + "/TARGET/CABVIEW/target.cvf"});
    EXPECT_TRUE(answers.script.asked.isEmpty());

    // The queued answer is returned to the next question asked; Cancel keeps the folder.
    answers.script.queue(Answer::Cancel);
    offerSubFolderErase(context(), "CABVIEW", target, {trainset() + "/DASH9/CABVIEW/dash9.cvf"});
    expectOnlyMessage(kEraseSubFolder, MessageIcon::None);
    EXPECT_EQ(answers.script.asked[0].buttons, MessageButtons::OkCancel);
    EXPECT_TRUE(QFileInfo(trainset() + "/TARGET/CABVIEW").isDir());

    answers.script.asked.clear();
    answers.script.queue(Answer::Ok);
    // With Ok, the whole folder goes to the trash, and the trashed path keeps the folder name.
    offerSubFolderErase(context(), "CABVIEW", target, {trainset() + "/DASH9/CABVIEW/dash9.cvf"});
    EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/CABVIEW"));
    EXPECT_EQ(trashed("CABVIEW/target.cvf"), cvf({"Graphic ( old.ace )"}));

    // Another engine of the same folder still uses it: the question says so.
    addEngineInFolder("TARGET", "sister.eng", {"Wagon ( Sister", ")"});
    answers.script.asked.clear();
    answers.script.queue(Answer::Cancel);
    // The question adds kSharedSubFolder followed by the file names of the other engines in the
    // same folder.
    offerSubFolderErase(context(), "SOUND", target, {trainset() + "/COMMON/SOUND/a.sms"});
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_EQ(answers.script.asked[0].text, kEraseSubFolder + "\n\n" + kSharedSubFolder + " sister.eng");
}

// Restore needs a backup but not the engine file itself.
TEST_F(AliasFixture, RestoreWithoutBackupOrWithTheEngineMissing)
{
    addStandardEngines();
    EXPECT_FALSE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(kNothingToRestore, MessageIcon::Exclamation);

    const QByteArray original = fileBytes("TARGET/Target.eng");
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", kNoAlias, kNoAlias}));
    // Restore still succeeds with the engine file deleted, rebuilding it from the .bk file.
    QFile::remove(trainset() + "/TARGET/Target.eng");
    answers.script.asked.clear();
    EXPECT_TRUE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(restored("Target engine"), MessageIcon::Information);
    EXPECT_EQ(fileBytes("TARGET/Target.eng"), original);
    // The backup is consumed on success.
    EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk"));
}

// deleteScratchEngines must leave alone program-folder .eng files that this run did not make.
TEST_F(AliasFixture, ScratchCopiesAreOnlyThoseThisRunMade)
{
    addStandardEngines();
    const QString programEng = programFolder() + "/keep.eng";
    QFile f(programEng);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    // An alias run comes first, so the cleanup runs after aliasing has been active.
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", kNoAlias, kNoAlias}));
    deleteScratchEngines();
    EXPECT_TRUE(QFileInfo::exists(programEng));
}

} // namespace
