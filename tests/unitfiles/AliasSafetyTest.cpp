#include "AliasFixture.h"

#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "SmallDisk.h"
#include "common/MstsLineReader.h"
#include "common/OwnHome.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <climits>
#include <functional>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using namespace AliasTexts;

// Thrown by the step hook: the operation ends there as if the program had been killed,
// with nothing taken back.
struct Stopped {};

class AliasSafetyTest : public AliasFixture {
protected:
    void TearDown() override
    {
        setAliasStepHook({});
        setAliasRenameProbe({});
        AliasFixture::TearDown();
    }

    // A fresh installation of the standard engines.
    void reset()
    {
        QDir(trainset()).removeRecursively();
        QDir(trash.path()).removeRecursively();
        QDir().mkpath(trash.path());
        engines = UnitTable(kEngineTableLimit);
        QDir().mkpath(trainset());
        MstsPath::clearCache();
        addStandardEngines();
        if (mixedCase) {
            ASSERT_TRUE(QDir().rename(trainset() + "/TARGET/CABVIEW", trainset() + "/TARGET/CabView"));
            ASSERT_TRUE(QDir().rename(trainset() + "/TARGET/SOUND", trainset() + "/TARGET/Sound"));
            MstsPath::clearCache();
        }
        answers.script.asked.clear();
    }

    // A folder alias answered by OK to the erase question (the scripted answer when none
    // is queued); false when the alias was not made.
    bool aliasAndErase(bool sounds)
    {
        const QString cab = trainset() + "/DASH9/CABVIEW/dash9.cvf";
        const QString cabSound = trainset() + "/DASH9/SOUND/d9cab.sms";
        const QString engineSound = trainset() + "/DASH9/SOUND/d9eng.sms";
        const bool aliased = sounds ? aliasSoundsFromFolder(context(), "Target.eng", cabSound, engineSound)
                                    : aliasCabsFromFolder(context(), "Target.eng", cab);
        if (aliased)
            offerSubFolderErase(context(), sounds ? "SOUND" : "CABVIEW", engines.findByFileName("Target.eng"),
                                sounds ? QStringList{cabSound, engineSound} : QStringList{cab});
        return aliased;
    }

    bool mixedCase = false; // the target's sub-folders spelled CabView and Sound

    // Runs operation, stopped right after its stopAt-th file operation. False when it
    // ended before that step was reached.
    bool runStoppedAt(int stopAt, const std::function<void()>& operation)
    {
        int steps = 0;
        setAliasStepHook([&] {
            if (++steps == stopAt)
                throw Stopped{};
        });
        bool stopped = false;
        try {
            operation();
        } catch (const Stopped&) {
            stopped = true;
        }
        setAliasStepHook({});
        MstsPath::clearCache();
        return stopped;
    }

    // Every file of the original tree stands in the tree as it was, or in the target's
    // backups under its own name with its own bytes.
    void expectNothingLost(const QMap<QString, QByteArray>& original, int step)
    {
        const QMap<QString, QByteArray> now = snapshotTree();
        QMultiMap<QString, QByteArray> kept;
        for (auto it = now.begin(); it != now.end(); ++it) {
            if (it.key().startsWith("TARGET/TARGET.ENG.bk.files/"))
                kept.insert(QFileInfo(it.key()).fileName().toUpper(), it.value());
            if (it.key() == "TARGET/TARGET.ENG.bk")
                kept.insert("TARGET.ENG", it.value());
        }
        for (auto it = original.begin(); it != original.end(); ++it) {
            if (now.value(it.key()) == it.value())
                continue;
            EXPECT_TRUE(kept.values(QFileInfo(it.key()).fileName().toUpper()).contains(it.value()))
                << it.key().toStdString() << " is in neither the tree nor a backup after step " << step;
        }
    }

    // Runs operation on a disk full after 0, bytes, 2 x bytes ... bytes (levels times),
    // each time on what prepare made: one that fails says that the files were left as
    // they were, and leaves them so (failedAlso checks more); after runs the next
    // operations. Some must fail.
    void onAFullDisk(int levels, rlim_t bytes, const std::function<void()>& prepare,
                     const std::function<bool()>& operation, const std::function<void()>& after,
                     const std::function<void()>& failedAlso = {})
    {
        int failed = 0;
        for (int level = 0; level < levels; ++level) {
            SCOPED_TRACE("a full disk after " + std::to_string(rlim_t(level) * bytes) + " bytes");
            prepare();
            const QMap<QString, QByteArray> before = snapshotTree();
            answers.script.asked.clear();
            bool done = false;
            {
                FileSizeLimit limit(rlim_t(level) * bytes);
                ASSERT_TRUE(limit.ok());
                done = operation();
            }
            if (!done) {
                ++failed;
                ASSERT_FALSE(answers.script.asked.isEmpty());
                EXPECT_TRUE(answers.script.asked.last().text.endsWith("\n" + kLeftAsItWas))
                    << answers.script.asked.last().text.toStdString();
                EXPECT_EQ(snapshotTree(), before);
                if (failedAlso)
                    failedAlso();
            }
            after();
        }
        EXPECT_GT(failed, 0);
    }

    // Stops the operation after each of its file operations in turn (each time on a
    // fresh tree prepared by before), then runs the next alias and Restore: the tree
    // must come back byte for byte every time.
    void stopAtEveryStep(const std::function<void()>& before, const std::function<void()>& operation,
                         const EngineAliasRequest& nextAlias, int fewestSteps = 5)
    {
        int step = 1;
        for (;; ++step) {
            reset();
            const QMap<QString, QByteArray> original = snapshotTree();
            before();
            if (!runStoppedAt(step, operation))
                break;
            SCOPED_TRACE(step);
            expectNothingLost(original, step);
            answers.script.asked.clear();
            ASSERT_TRUE(aliasFromEngine(context(), nextAlias));
            expectOnlyMessage(kAliased, MessageIcon::Information);
            expectNothingLost(original, step);
            answers.script.asked.clear();
            ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
            expectRestoredWhole();
            EXPECT_EQ(snapshotTree(), original);
        }
        EXPECT_GT(step, fewestSteps) << "the operation has fewer file operations than expected";
    }
};

TEST_F(AliasSafetyTest, AFirstAliasStoppedAtAnyStepLosesNothing)
{
    const EngineAliasRequest both{3, "Target.eng", "dash9.eng", "dash9.eng"};
    stopAtEveryStep([] {}, [&] { aliasFromEngine(context(), both); }, both);
    // The next alias may take other sources than the stopped one.
    stopAtEveryStep([] {}, [&] { aliasFromEngine(context(), both); }, {3, "Target.eng", kNoAlias, "other.eng"});
}

TEST_F(AliasSafetyTest, ASecondAliasStoppedAtAnyStepLosesNothing)
{
    stopAtEveryStep([&] { ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias})); },
                    [&] { aliasFromEngine(context(), {3, "Target.eng", kNoAlias, "dash9.eng"}); },
                    {3, "Target.eng", "dash9.eng", "other.eng"});
}

TEST_F(AliasSafetyTest, AFolderAliasStoppedAtAnyStepLosesNothing)
{
    stopAtEveryStep([&] { writeFile("TARGET/TARGET.ENG.bk", ""); },
                    [&] {
                        answers.script.queue(Answer::Yes); // replace the empty backup
                        aliasCabsFromFolder(context(), "Target.eng", trainset() + "/DASH9/CABVIEW/dash9.cvf");
                    },
                    {3, "Target.eng", "dash9.eng", "dash9.eng"}, 3);
}

TEST_F(AliasSafetyTest, ARestoreStoppedAtAnyStepLosesNothing)
{
    stopAtEveryStep([&] { ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"})); },
                    [&] { restoreEngine(context(), "Target.eng"); }, {3, "Target.eng", "dash9.eng", "other.eng"});
}

// The sub-folder erased after a folder alias stays in reach of the restore, wherever the
// erase, or the restore after it, is stopped, and whatever alias comes between.
TEST_F(AliasSafetyTest, AnEraseAfterAFolderAliasStoppedAtAnyStepLosesNothing)
{
    mixedCase = true;
    const EngineAliasRequest next{3, "Target.eng", "dash9.eng", "dash9.eng"};
    for (const bool sounds : {false, true}) {
        SCOPED_TRACE(sounds ? "SOUND" : "CABVIEW");
        stopAtEveryStep([] {}, [&] { aliasAndErase(sounds); }, next, 3);
        stopAtEveryStep(
            [&] {
                ASSERT_TRUE(aliasAndErase(sounds));
                ASSERT_FALSE(QFileInfo::exists(trainset() + (sounds ? "/TARGET/Sound" : "/TARGET/CabView")));
            },
            [&] { restoreEngine(context(), "Target.eng"); }, next, 2);
    }
}

// Erased after a folder alias, then given new files by an alias from an engine and
// erased again: Restore still gives back the folders as they were before the first.
TEST_F(AliasSafetyTest, AnEraseBetweenAliasesFromEnginesIsUndoneByRestore)
{
    mixedCase = true;
    reset();
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", kNoAlias, "other.eng"}));
    ASSERT_TRUE(aliasAndErase(false));
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    EXPECT_EQ(listing("TARGET/CabView"), QStringList{"dash9.cvf"});
    ASSERT_TRUE(aliasAndErase(false));
    ASSERT_TRUE(aliasAndErase(true));
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "other.eng"}));
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    expectRestoredWhole();
    EXPECT_EQ(snapshotTree(), original);
}

// A backup folder that a stopped alias left half-filled is never taken for a whole one.
TEST_F(AliasSafetyTest, AnIncompleteBackupIsKeptAndNotTrusted)
{
    reset();
    const QMap<QString, QByteArray> original = snapshotTree();
    writeFile("TARGET/TARGET.ENG.bk.files/CABVIEW.incomplete/target.cvf", original["TARGET/CABVIEW/target.cvf"]);
    writeFile("TARGET/TARGET.ENG.bk.files/SOUND.incomplete/teng.sms", original["TARGET/SOUND/teng.sms"]);
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk.files/SOUND.incomplete/teng.sms"), original["TARGET/SOUND/teng.sms"]);
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk.files/SOUND/tcab.sms"), original["TARGET/SOUND/tcab.sms"]);
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    // A folder without the alias's mark keeps no note of what the alias wrote: the files
    // it sends to the trash are named.
    expectOnlyMessage(restoredWith({"TARGET/CABVIEW/dash9.cvf", "TARGET/SOUND/d9cab.sms", "TARGET/SOUND/d9eng.sms"}),
                      MessageIcon::Information);
    EXPECT_EQ(snapshotTree(), original);

    // Something an incomplete backup holds that the tree holds otherwise is named and kept.
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    writeFile("TARGET/TARGET.ENG.bk.files/SOUND.incomplete/teng.sms", "an older sound file");
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(restored("Target engine") + "\n" + kNotBroughtBack + "\n"
                          + QDir::toNativeSeparators(trainset() + "/TARGET/TARGET.ENG.bk.files/SOUND.incomplete/teng.sms"),
                      MessageIcon::Exclamation);
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk.files/SOUND.incomplete/teng.sms"), QByteArray("an older sound file"));
    EXPECT_EQ(fileBytes("TARGET/SOUND/teng.sms"), original["TARGET/SOUND/teng.sms"]);
}

// An alias stopped before it backed up the engine file changed nothing but its backup
// folder: the restore, finding no engine backup, takes that folder back and says so.
// Stopped before the folder bore its mark, the folder holds nothing to bring back.
TEST_F(AliasSafetyTest, ARestoreTakesBackTheBackupFolderOfAnAliasStoppedBeforeTheEngineBackup)
{
    const QString backupFolder = QDir::toNativeSeparators(trainset() + "/TARGET/TARGET.ENG.bk.files");
    int taken = 0;
    for (int step = 1;; ++step) {
        reset();
        const QMap<QString, QByteArray> original = snapshotTree();
        if (!runStoppedAt(step, [&] { aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}); }))
            break;
        if (QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk"))
            break; // from here on the engine's backup restores it (above)
        SCOPED_TRACE(step);
        const bool folderLeft = QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk.files");
        const bool marked = QFileInfo::exists(backupMarkPath(trainset() + "/TARGET/TARGET.ENG.bk.files"));
        answers.script.asked.clear();
        EXPECT_EQ(restoreEngine(context(), "Target.eng"), folderLeft);
        if (marked) {
            ++taken;
            expectOnlyMessage(kNothingToRestore + "\n" + partialBackupTakenBack(backupFolder),
                              MessageIcon::Information);
        } else if (folderLeft) {
            expectOnlyMessage(kNothingToRestore + "\n" + emptyBackupFolderRemoved(backupFolder),
                              MessageIcon::Information);
        } else {
            expectOnlyMessage(kNothingToRestore, MessageIcon::Exclamation);
        }
        EXPECT_EQ(snapshotTree(), original);
        EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk.files"));
    }
    EXPECT_GE(taken, 3) << "the alias backs up its folders in fewer steps than expected";
}

// Without an engine backup, each entry of the backup folder a stopped alias left is
// judged by itself: a copy the engine's folder lacks comes back, one it holds alike goes,
// one it holds otherwise stays and is named, and so does anything the program does not
// make there; the temporary of a copy stopped part-way goes where its bytes begin the
// engine's file, and stays where they do not (its name proves nothing).
TEST_F(AliasSafetyTest, ARestoreWithoutTheEngineBackupGivesBackOnlyWhatIsLostAndKeepsTheRest)
{
    reset();
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasStoppedBeforeTheEngineBackup());
    const QString root = "TARGET/TARGET.ENG.bk.files/";
    ASSERT_TRUE(QDir().rename(trainset() + u'/' + root + "CABVIEW", trainset() + u'/' + root + "CABVIEW.incomplete"));
    writeFile(root + "CABVIEW.incomplete/.target.cvf.Ab12Cd34Ef56.vtmp", original["TARGET/CABVIEW/target.cvf"].left(9));
    writeFile(root + "CABVIEW.incomplete-2/lost.cvf", cvf({"Graphic ( lost.ace )"}));
    writeFile(root + "CABVIEW.incomplete-2/.lost.cvf.Ab12Cd34Ef56.vtmp", "not a part of it");
    writeFile(root + "SOUND/teng.sms", "an older sound file");
    writeFile(root + "notes.txt", "the user's");
    // A sub-folder erased after a folder alias comes back whole where the engine has
    // none; one it has again stays.
    ASSERT_TRUE(QDir().rename(trainset() + "/TARGET/SOUND", trainset() + u'/' + root + "Sound.erased"));
    writeFile(root + "CABVIEW.erased/target.cvf", "an erased cab view");
    const QByteArray mark = fileBytes(root + ".alias-backup");
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    const auto native = [this](const QString& relative) {
        return QDir::toNativeSeparators(trainset() + u'/' + relative);
    };
    expectOnlyMessage(kNothingToRestore + "\n" + partialBackupKept(native("TARGET/TARGET.ENG.bk.files")) + "\n"
                          + kPartialBroughtBack + "\n" + native("TARGET/Sound") + "\n"
                          + native("TARGET/CABVIEW/lost.cvf") + "\n" + kNotBroughtBack + "\n"
                          + native(root + "CABVIEW.erased") + "\n"
                          + native(root + "CABVIEW.incomplete-2/.lost.cvf.Ab12Cd34Ef56.vtmp") + "\n"
                          + native(root + "SOUND/teng.sms") + "\n" + native(root + "notes.txt"),
                      MessageIcon::Exclamation);
    QMap<QString, QByteArray> expected;
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        expected.insert(QString(it.key()).replace("TARGET/SOUND/", "TARGET/Sound/"), it.value());
    expected.insert("TARGET/CABVIEW/lost.cvf", cvf({"Graphic ( lost.ace )"}));
    expected.insert(root + "CABVIEW.incomplete-2/.lost.cvf.Ab12Cd34Ef56.vtmp", "not a part of it");
    expected.insert(root + "SOUND/teng.sms", "an older sound file");
    expected.insert(root + "CABVIEW.erased/target.cvf", "an erased cab view");
    expected.insert(root + "notes.txt", "the user's");
    expected.insert(root + ".alias-backup", mark);
    EXPECT_EQ(snapshotTree(), expected);
    EXPECT_FALSE(QFileInfo::exists(trainset() + u'/' + root + "CABVIEW.incomplete"));
}

// Without an engine backup, a copy in the backup folder goes only where the engine's
// folder holds its bytes in a regular file of its own: never where the engine's entry
// is a link (into the backup folder or elsewhere) or another name of the copy's very
// file. So no link is left dangling and no bytes lose their last copy.
TEST_F(AliasSafetyTest, ARestoreWithoutTheEngineBackupRemovesACopyOnlyWhereTheEnginesFolderHoldsItsOwn)
{
    const QString copy = "TARGET/TARGET.ENG.bk.files/CABVIEW/target.cvf";
    const QString inEngine = trainset() + "/TARGET/CABVIEW/target.cvf";
    const auto symlinkTo = [&](const QByteArray& target) {
        return QFile::remove(inEngine) && ::symlink(target.constData(), QFile::encodeName(inEngine).constData()) == 0;
    };
    struct Case {
        const char* what;
        std::function<bool()> make;
        bool copyGoes;
    };
    const Case cases[] = {
        {"a link into the backup folder", [&] { return symlinkTo("../TARGET.ENG.bk.files/CABVIEW/target.cvf"); }, false},
        {"another name of the copy's file",
         [&] {
             return QFile::remove(inEngine)
                 && ::link(QFile::encodeName(trainset() + u'/' + copy).constData(),
                           QFile::encodeName(inEngine).constData())
                 == 0;
         },
         false},
        {"a link to a file of the same bytes elsewhere",
         [&] {
             writeFile("KEEP/target.cvf", fileBytes("TARGET/CABVIEW/target.cvf"));
             return symlinkTo(QFile::encodeName(trainset() + "/KEEP/target.cvf"));
         },
         false},
        {"a file of its own with the same bytes", [] { return true; }, true},
    };
    const QString backupFolder = QDir::toNativeSeparators(trainset() + "/TARGET/TARGET.ENG.bk.files");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        const QMap<QString, QByteArray> original = snapshotTree();
        ASSERT_TRUE(aliasStoppedBeforeTheEngineBackup());
        ASSERT_TRUE(c.make());
        MstsPath::clearCache();
        const QMap<QString, QByteArray> before = snapshotTree();
        answers.script.asked.clear();
        ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
        if (c.copyGoes) {
            expectOnlyMessage(kNothingToRestore + "\n" + partialBackupTakenBack(backupFolder), MessageIcon::Information);
            EXPECT_EQ(snapshotTree(), original);
            continue;
        }
        expectOnlyMessage(kNothingToRestore + "\n" + partialBackupKept(backupFolder) + "\n" + kNotBroughtBack + "\n"
                              + QDir::toNativeSeparators(trainset() + u'/' + copy),
                          MessageIcon::Exclamation);
        // The copy stays, and the engine's entry still reaches the bytes it reached.
        EXPECT_EQ(fileBytes(copy), original["TARGET/CABVIEW/target.cvf"]);
        EXPECT_EQ(fileBytes("TARGET/CABVIEW/target.cvf"), original["TARGET/CABVIEW/target.cvf"]);
        QMap<QString, QByteArray> expected = before;
        expected.remove("TARGET/TARGET.ENG.bk.files/SOUND/teng.sms");
        expected.remove("TARGET/TARGET.ENG.bk.files/SOUND/tcab.sms");
        EXPECT_EQ(snapshotTree(), expected);
    }
}

// With the engine's backup too, a link in the engine's folder into the backup folder is
// not taken for the file it leads to: the file itself comes back in its place, so no
// link dangles once the backup is used up.
TEST_F(AliasSafetyTest, ARestoreGivesBackTheFileWhereTheEnginesFolderHoldsALinkIntoTheBackup)
{
    reset();
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    const QString inEngine = trainset() + "/TARGET/CABVIEW/target.cvf";
    ASSERT_FALSE(QFileInfo::exists(inEngine));
    ASSERT_EQ(::symlink("../TARGET.ENG.bk.files/CABVIEW/target.cvf", QFile::encodeName(inEngine).constData()), 0);
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    expectRestoredWhole();
    EXPECT_FALSE(QFileInfo(inEngine).isSymLink());
    EXPECT_EQ(snapshotTree(), original);
}

// A backup's copy goes only while the engine's folder still holds its bytes: a file of the
// engine changed while the Restore clears the backup keeps its copy.
TEST_F(AliasSafetyTest, ARestoreKeepsACopyWhoseFileChangedWhileTheBackupWasCleared)
{
    reset();
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    // The sound backup is emptied under another name: the engine's file changes once its
    // first copy has gone, before the second goes.
    const QDir backupRoot(trainset() + "/TARGET/TARGET.ENG.bk.files");
    const auto soundCopies = [&] {
        return backupRoot.entryList({"SOUND*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    bool changed = false;
    setAliasStepHook([&] {
        for (const QString& folder : soundCopies()) {
            const QDir copies(backupRoot.filePath(folder));
            if (!changed && !copies.exists("tcab.sms") && copies.exists("teng.sms")) {
                changed = true;
                writeFile("TARGET/SOUND/teng.sms", "changed since");
            }
        }
    });
    answers.script.asked.clear();
    restoreEngine(context(), "Target.eng");
    setAliasStepHook({});
    ASSERT_TRUE(changed);
    EXPECT_EQ(fileBytes("TARGET/SOUND/teng.sms"), "changed since");
    const QStringList left = soundCopies();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk.files/" + left[0] + "/teng.sms"), original["TARGET/SOUND/teng.sms"]);
}

// A Restore that fails after replacing a link in the engine's folder puts the link back
// as it was: it never leaves a copy of the file the link led to, which may be anyone's.
TEST_F(AliasSafetyTest, ARestoreThatFailsPutsALinkItReplacedBackAsTheLink)
{
    reset();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QByteArray target = QFile::encodeName(elsewhere.filePath("private.cvf"));
    QFile secret(elsewhere.filePath("private.cvf"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("not the installation's");
    secret.close();
    const QByteArray inEngine = QFile::encodeName(trainset() + "/TARGET/CABVIEW/target.cvf");
    ASSERT_EQ(::symlink(target.constData(), inEngine.constData()), 0);
    // The engine file cannot be read as one: the Restore stops after the cab view.
    const QByteArray engine = QFile::encodeName(trainset() + "/TARGET/Target.eng");
    ASSERT_EQ(::unlink(engine.constData()), 0);
    ASSERT_EQ(::mkfifo(engine.constData(), 0600), 0);
    const auto cabView = [this] {
        return QDir(trainset() + "/TARGET/CABVIEW").entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = cabView();
    answers.script.asked.clear();
    EXPECT_FALSE(restoreEngine(context(), "Target.eng"));
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(answers.script.asked[0].text.endsWith(kLeftAsItWas)) << answers.script.asked[0].text.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(inEngine.constData(), &st), 0);
    ASSERT_TRUE(S_ISLNK(st.st_mode));
    char held[PATH_MAX] = {};
    ASSERT_EQ(::readlink(inEngine.constData(), held, sizeof held - 1), target.size());
    EXPECT_EQ(QByteArray(held), target);
    EXPECT_EQ(cabView(), before) << "nothing else is left in the engine's folder";
}

// A folder under the name of the engine's backup folder is taken for one only when it
// bears the mark an alias gives its backup folder, written for this engine: a name
// proves nothing, so a folder of the user's own is left untouched and is not called a
// backup. One holding nothing, or no more than a mark stopped part-way, goes.
TEST_F(AliasSafetyTest, AFolderUnderTheBackupFoldersNameIsTakenForOneOnlyWithTheAliasMark)
{
    const QString root = "TARGET/TARGET.ENG.bk.files/";
    const QString markTemporary = root + "..alias-backup.Ab12Cd34Ef56.vtmp"; // as the atomic writer names it
    QByteArray mark;
    struct Case {
        const char* what;
        std::function<void()> make;
        bool removed;
    };
    const Case cases[] = {
        {"a folder of the user's own",
         [&] {
             writeFile(root + "CABVIEW/target.cvf", fileBytes("TARGET/CABVIEW/target.cvf"));
             writeFile(root + "CABVIEW/mine.cvf", "mine");
         },
         false},
        {"a mark written for another engine",
         [&] {
             ASSERT_TRUE(aliasStoppedBeforeTheEngineBackup());
             writeFile(root + ".alias-backup", QByteArray(mark).replace("TARGET.ENG", "OTHER.ENG"));
         },
         false},
        {"a temporary that is no part of a mark", [&] { writeFile(markTemporary, "something else"); }, false},
        {"a mark followed by something else than notes of what an alias wrote",
         [&] { writeFile(root + ".alias-backup", mark + "something else\n"); }, false},
        {"an empty folder", [&] { QDir().mkpath(trainset() + u'/' + root); }, true},
        {"a mark stopped part-way", [&] { writeFile(markTemporary, mark.left(20)); }, true},
        {"a mark stopped part-way in its notes", [&] { writeFile(markTemporary, mark + QByteArray(64, 'a') + " CAB"); },
         true},
    };
    // The mark an alias writes, to make the cases from.
    reset();
    ASSERT_TRUE(aliasStoppedBeforeTheEngineBackup());
    mark = fileBytes(root + ".alias-backup");
    ASSERT_TRUE(mark.contains("TARGET.ENG"));
    const QString backupFolder = QDir::toNativeSeparators(trainset() + u'/' + root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.make();
        MstsPath::clearCache();
        const QMap<QString, QByteArray> before = snapshotTree();
        answers.script.asked.clear();
        EXPECT_EQ(restoreEngine(context(), "Target.eng"), c.removed);
        if (c.removed) {
            expectOnlyMessage(kNothingToRestore + "\n" + emptyBackupFolderRemoved(backupFolder.chopped(1)),
                              MessageIcon::Information);
            EXPECT_FALSE(QFileInfo::exists(trainset() + u'/' + root));
        } else {
            expectOnlyMessage(kNothingToRestore + "\n" + notAnAliasBackup(backupFolder.chopped(1), kBearsNoMark),
                              MessageIcon::Exclamation);
            EXPECT_EQ(snapshotTree(), before);
        }
    }
}

// A backup folder that a restore took back whole but could not remove says why, and
// only that: the cause of the failure, never that it holds more than the engine's
// folders lack. Tried with a copy the user may not remove.
TEST_F(AliasSafetyTest, ABackupFolderThatCannotBeRemovedSaysWhy)
{
    if (::geteuid() == 0) {
        if (const QString why = msts.whyOthersCannotReach(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    reset();
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasStoppedBeforeTheEngineBackup());
    const QString root = "TARGET/TARGET.ENG.bk.files/";
    const QByteArray mark = fileBytes(root + ".alias-backup");
    // The super-user may remove anything: an ordinary user restores then.
    if (::geteuid() == 0)
        ASSERT_TRUE(giveTree(msts.path(), kNobody));
    ASSERT_EQ(::chmod(QFile::encodeName(trainset() + u'/' + root + "SOUND").constData(), 0555), 0);
    const QString backupFolder = QDir::toNativeSeparators(trainset() + "/TARGET/TARGET.ENG.bk.files");
    const QString expected =
        kNothingToRestore + "\n"
        + partialBackupNotRemoved(backupFolder, QDir::toNativeSeparators(trainset() + u'/' + root + "SOUND/tcab.sms"),
                                  QString::fromLocal8Bit(std::strerror(EACCES)));
    const auto restoreSaysWhy = [&] { return restoreSaysOnly(expected); };
    std::optional<QString> said;
    if (::geteuid() == 0) {
        QString whyNot;
        said = checkedAsUser(kNobody, restoreSaysWhy, &whyNot);
        if (!said)
            GTEST_SKIP() << whyNot.toStdString();
    } else {
        said = restoreSaysWhy();
    }
    EXPECT_EQ(said->toStdString(), "");
    ::chmod(QFile::encodeName(trainset() + u'/' + root + "SOUND").constData(), 0755);
    QMap<QString, QByteArray> expectedTree = original;
    expectedTree.insert(root + "SOUND/tcab.sms", original["TARGET/SOUND/tcab.sms"]);
    expectedTree.insert(root + "SOUND/teng.sms", original["TARGET/SOUND/teng.sms"]);
    expectedTree.insert(root + ".alias-backup", mark);
    EXPECT_EQ(snapshotTree(), expectedTree);
}

// The restore of a backup folder that no engine backup belongs to, stopped after any of
// its file operations, or failing on a full disk anywhere, loses nothing: the next
// restore brings every byte back and leaves no backup behind.
TEST_F(AliasSafetyTest, ARestoreWithoutTheEngineBackupStoppedAtAnyStepOrOnAFullDiskLosesNothing)
{
    const QString root = trainset() + "/TARGET/TARGET.ENG.bk.files";
    // A stopped alias, and a sound file the engine's folder lost since: the restore
    // brings it back from the backup folder.
    const auto prepare = [&] {
        reset();
        const QMap<QString, QByteArray> original = snapshotTree();
        EXPECT_TRUE(aliasStoppedBeforeTheEngineBackup());
        EXPECT_TRUE(QFile::remove(trainset() + "/TARGET/SOUND/teng.sms"));
        return original;
    };
    // The next restore, where the stopped or failed one left the backup folder.
    const auto restoredWhole = [&](const QMap<QString, QByteArray>& original) {
        if (!QFileInfo::exists(root)) {
            EXPECT_EQ(snapshotTree(), original);
            return;
        }
        answers.script.asked.clear();
        EXPECT_TRUE(restoreEngine(context(), "Target.eng"));
        ASSERT_EQ(answers.script.asked.size(), 1);
        EXPECT_TRUE(answers.script.asked[0].text.startsWith(kNothingToRestore + "\n"))
            << answers.script.asked[0].text.toStdString();
        EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Information) << answers.script.asked[0].text.toStdString();
        EXPECT_EQ(snapshotTree(), original);
        EXPECT_FALSE(QFileInfo::exists(root));
    };
    int step = 1;
    for (;; ++step) {
        const QMap<QString, QByteArray> original = prepare();
        if (!runStoppedAt(step, [&] { restoreEngine(context(), "Target.eng"); }))
            break;
        SCOPED_TRACE("stopped after step " + std::to_string(step));
        expectNothingLost(original, step);
        restoredWhole(original);
    }
    EXPECT_GT(step, 5) << "the restore has fewer file operations than expected";

    QMap<QString, QByteArray> original;
    onAFullDisk(
        16, 16, [&] { original = prepare(); }, [&] { return restoreEngine(context(), "Target.eng"); },
        [&] { restoredWhole(original); },
        [&] {
            ASSERT_EQ(answers.script.asked.size(), 1);
            EXPECT_TRUE(answers.script.asked[0].text.startsWith(restoreFailed("Target engine") + "\n"));
        });
}

// A file of an erased sub-folder whose name the folder made since holds with other bytes
// is not written over: it stays with the backup, and the restore names it.
TEST_F(AliasSafetyTest, AnErasedFileTheNewFolderHoldsOtherwiseIsKeptAndNamed)
{
    reset();
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasAndErase(false));
    writeFile("TARGET/CABVIEW/old.ace", "a texture made since");
    writeFile("TARGET/CABVIEW/new.ace", "another one");
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    const QString left = trainset() + "/TARGET/TARGET.ENG.bk.files/CABVIEW.erased/old.ace";
    expectOnlyMessage(restored("Target engine") + "\n" + kErasedNotBroughtBack + "\n" + QDir::toNativeSeparators(left),
                      MessageIcon::Exclamation);
    QMap<QString, QByteArray> expected = original;
    expected["TARGET/CABVIEW/old.ace"] = "a texture made since";
    expected["TARGET/CABVIEW/new.ace"] = "another one";
    expected["TARGET/TARGET.ENG.bk.files/CABVIEW.erased/old.ace"] = original["TARGET/CABVIEW/old.ace"];
    // The backup folder that stays keeps its mark.
    expected["TARGET/TARGET.ENG.bk.files/.alias-backup"] = fileBytes("TARGET/TARGET.ENG.bk.files/.alias-backup");
    EXPECT_EQ(snapshotTree(), expected);

    // A later alias and its Restore take that file for no part of the engine as the alias
    // found it: it is neither written over the one made since nor sent to the trash, and
    // is named again where it then lies.
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    const QString moved = "TARGET/TARGET.ENG.bk.files/CABVIEW.incomplete/old.ace";
    expectOnlyMessage(restored("Target engine") + "\n" + kNotBroughtBack + "\n"
                          + QDir::toNativeSeparators(trainset() + u'/' + moved),
                      MessageIcon::Exclamation);
    expected.insert(moved, expected.take("TARGET/TARGET.ENG.bk.files/CABVIEW.erased/old.ace"));
    expected["TARGET/TARGET.ENG.bk.files/.alias-backup"] = fileBytes("TARGET/TARGET.ENG.bk.files/.alias-backup");
    EXPECT_EQ(snapshotTree(), expected);
}

// A complete backup folder that the restore used but could not clear away is named as
// such, not as files that were not brought back.
TEST_F(AliasSafetyTest, ACompleteBackupFolderThatCannotBeClearedIsNamedAsKept)
{
    reset();
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    const QString kept = trainset() + "/TARGET/TARGET.ENG.bk.files/CABVIEW";
    setAliasRenameProbe([&](const QString& from) { return from == kept; });
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(restored("Target engine") + "\n" + kBackupFolderKept + "\n"
                          + QDir::toNativeSeparators(kept),
                      MessageIcon::Exclamation);
    QMap<QString, QByteArray> expected = original;
    expected.insert("TARGET/TARGET.ENG.bk.files/CABVIEW/target.cvf", original["TARGET/CABVIEW/target.cvf"]);
    expected.insert("TARGET/TARGET.ENG.bk.files/.alias-backup", fileBytes("TARGET/TARGET.ENG.bk.files/.alias-backup"));
    EXPECT_EQ(snapshotTree(), expected);
}

// A backup folder that a Restore brought back but could not clear away says so in its
// mark: a later Restore calls it what it is, and a later alias takes nothing left in it
// for a backup of the engine as it is then. Stopped after any step, or failing on a full
// disk, neither that Restore nor such an alias loses anything: the next Restores give
// back the engine as it was and leave no backup behind.
TEST_F(AliasSafetyTest, ABackupFolderARestoreCouldNotClearIsNeverTakenForOneAgain)
{
    const QString root = trainset() + "/TARGET/TARGET.ENG.bk.files";
    const QString kept = root + "/CABVIEW";
    QMap<QString, QByteArray> original;
    // An alias whose cab-view backup the Restore cannot rename as used, so it stays.
    const auto aliased = [&] {
        reset();
        original = snapshotTree();
        EXPECT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
        setAliasRenameProbe([&](const QString& from) { return from == kept; });
    };
    const auto leftByARestore = [&] {
        aliased();
        EXPECT_TRUE(restoreEngine(context(), "Target.eng"));
        setAliasRenameProbe({});
        EXPECT_TRUE(QFileInfo::exists(kept));
        answers.script.asked.clear();
    };
    // Restores until there is nothing to restore: never a failure, every byte back.
    const auto restoredInTheEnd = [&] {
        for (int restore = 0; restore < 3; ++restore) {
            answers.script.asked.clear();
            const bool done = restoreEngine(context(), "Target.eng");
            ASSERT_EQ(answers.script.asked.size(), 1);
            EXPECT_NE(answers.script.asked[0].icon, MessageIcon::Critical) << answers.script.asked[0].text.toStdString();
            if (!done)
                break;
        }
        EXPECT_EQ(snapshotTree(), original);
        EXPECT_FALSE(QFileInfo::exists(root));
    };

    leftByARestore();
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(kNothingToRestore + "\n" + partialBackupTakenBack(QDir::toNativeSeparators(root), true),
                      MessageIcon::Information);
    EXPECT_EQ(snapshotTree(), original);

    // The Restore that cannot clear it, stopped after each of its steps.
    int step = 1;
    for (;; ++step) {
        aliased();
        const bool stopped = runStoppedAt(step, [&] { restoreEngine(context(), "Target.eng"); });
        setAliasRenameProbe({});
        if (!stopped)
            break;
        SCOPED_TRACE("the restore stopped after step " + std::to_string(step));
        restoredInTheEnd();
    }
    EXPECT_GT(step, 3);

    // An alias in it, stopped after each of its steps or on a full disk.
    const EngineAliasRequest both{3, "Target.eng", "dash9.eng", "dash9.eng"};
    for (step = 1;; ++step) {
        leftByARestore();
        if (!runStoppedAt(step, [&] { aliasFromEngine(context(), both); }))
            break;
        SCOPED_TRACE("the alias stopped after step " + std::to_string(step));
        restoredInTheEnd();
    }
    EXPECT_GT(step, 5);
    onAFullDisk(20, 32, leftByARestore, [&] { return aliasFromEngine(context(), both); }, restoredInTheEnd);

    // Done whole, the alias keeps its own backups, and the Restore gives the engine back
    // as the alias found it (the cab view changed since the first Restore, not the copy
    // that Restore left), the files it made named as they go to the trash. The copy
    // left, which the engine's folder no longer holds, stays and is named.
    leftByARestore();
    const QByteArray changed = cvf({"Graphic ( changed.ace )"});
    writeFile("TARGET/CABVIEW/target.cvf", changed);
    ASSERT_TRUE(aliasFromEngine(context(), both));
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    const QString left = "TARGET/TARGET.ENG.bk.files/CABVIEW.incomplete/target.cvf";
    expectOnlyMessage(restored("Target engine") + "\n" + kNotBroughtBack + "\n"
                          + QDir::toNativeSeparators(trainset() + u'/' + left),
                      MessageIcon::Exclamation);
    QMap<QString, QByteArray> expected = original;
    expected["TARGET/CABVIEW/target.cvf"] = changed;
    expected[left] = original["TARGET/CABVIEW/target.cvf"];
    expected["TARGET/TARGET.ENG.bk.files/.alias-backup"] = fileBytes("TARGET/TARGET.ENG.bk.files/.alias-backup");
    EXPECT_EQ(snapshotTree(), expected);
    EXPECT_TRUE(fileBytes("TARGET/TARGET.ENG.bk.files/.alias-backup").contains("could not clear away"));
}

// A restore the disk cannot take names the file and the cause, as the aliases do, and
// leaves every file as it was before it; at any fill of the disk.
TEST_F(AliasSafetyTest, ARestoreOnAFullDiskNamesTheFileAndTheCause)
{
    int failed = 0;
    for (int level = 0; level < 25; ++level) {
        SCOPED_TRACE(level);
        reset();
        const QMap<QString, QByteArray> original = snapshotTree();
        ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        const QMap<QString, QByteArray> before = snapshotTree();
        answers.script.asked.clear();
        bool done = false;
        {
            FileSizeLimit limit(rlim_t(level) * 16);
            ASSERT_TRUE(limit.ok());
            done = restoreEngine(context(), "Target.eng");
        }
        ASSERT_EQ(answers.script.asked.size(), 1);
        if (done) {
            EXPECT_EQ(snapshotTree(), original);
            continue;
        }
        ++failed;
        const QStringList lines = answers.script.asked[0].text.split(u'\n');
        ASSERT_EQ(lines.size(), 4) << answers.script.asked[0].text.toStdString();
        EXPECT_EQ(lines[0], restoreFailed("Target engine"));
        EXPECT_TRUE(lines[1].startsWith(QDir::toNativeSeparators(trainset() + "/TARGET/"))) << lines[1].toStdString();
        EXPECT_FALSE(lines[2].isEmpty()); // the cause
        EXPECT_EQ(lines[3], kLeftAsItWas);
        EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
        EXPECT_EQ(snapshotTree(), before);
    }
    EXPECT_GT(failed, 0);
}

// A file the user puts under the name of a backup's copy after the alias (an updated
// cab view, say) is never written over by the Restore: it goes to the trash and is named
// there, apart from the files the backup does not name, as one in the place of a file the
// backup brought back. Stopped after any of its steps, or
// failing on a full disk anywhere, the Restore loses neither that file nor the copy:
// the next one gives back the engine as it was, the user's file in the trash.
TEST_F(AliasSafetyTest, ARestoreSendsAFileMadeSinceUnderACopysNameToTheTrashAndNamesIt)
{
    const QByteArray mine = cvf({"Graphic ( updated.ace )"});
    QMap<QString, QByteArray> original;
    const auto prepare = [&] {
        reset();
        original = snapshotTree();
        EXPECT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
        writeFile("TARGET/CABVIEW/target.cvf", mine);
        answers.script.asked.clear();
    };
    const auto expectEveryByteBack = [&] {
        EXPECT_EQ(snapshotTree(), original);
        EXPECT_EQ(trashed("target.cvf"), mine);
        EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk.files"));
    };
    // The next Restore, where a stopped or failed one left the engine's backup: it names
    // the user's file where that is still to go to the trash.
    const auto restoreAgain = [&] {
        if (!QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk"))
            return;
        const bool mineLeft = fileBytes("TARGET/CABVIEW/target.cvf") == mine;
        answers.script.asked.clear();
        EXPECT_TRUE(restoreEngine(context(), "Target.eng"));
        expectOnlyMessage(mineLeft ? restoredWithInPlace({"TARGET/CABVIEW/target.cvf"}) : restored("Target engine"),
                          MessageIcon::Information);
    };

    prepare();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(restoredWithInPlace({"TARGET/CABVIEW/target.cvf"}),
                      MessageIcon::Information);
    expectEveryByteBack();

    int step = 1;
    for (;; ++step) {
        prepare();
        if (!runStoppedAt(step, [&] { restoreEngine(context(), "Target.eng"); }))
            break;
        SCOPED_TRACE("stopped after step " + std::to_string(step));
        EXPECT_TRUE(fileBytes("TARGET/CABVIEW/target.cvf") == mine || trashed("target.cvf") == mine);
        restoreAgain();
        expectEveryByteBack();
    }
    EXPECT_GT(step, 5) << "the restore has fewer file operations than expected";

    onAFullDisk(
        16, 16, prepare, [&] { return restoreEngine(context(), "Target.eng"); },
        [&] {
            restoreAgain();
            expectEveryByteBack();
        },
        [&] { EXPECT_EQ(trashed("target.cvf"), QByteArray("<not in the trash>")); });

    // The user's own file under the name of one the alias wrote is named too: only the
    // alias's very bytes go without a word.
    reset();
    original = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    writeFile("TARGET/CABVIEW/dash9.cvf", mine);
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(restoredWith({"TARGET/CABVIEW/dash9.cvf"}), MessageIcon::Information);
    EXPECT_EQ(snapshotTree(), original);
    EXPECT_EQ(trashed("dash9.cvf"), mine);
}

// The same for such a file in a sub-folder erased after a folder alias, whether the
// folder comes back whole or entry by entry into one made since: it is named as one in
// the place of a file the backup brought back; the alias's own file beside it goes
// without a word.
TEST_F(AliasSafetyTest, AFileMadeSinceUnderACopysNameInAnErasedSubFolderIsNamedAsSuch)
{
    const QByteArray mine = cvf({"Graphic ( updated.ace )"});
    for (const bool folderMadeSince : {false, true}) {
        SCOPED_TRACE(folderMadeSince ? "into a folder made since" : "whole");
        reset();
        const QMap<QString, QByteArray> original = snapshotTree();
        ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
        writeFile("TARGET/CABVIEW/target.cvf", mine);
        ASSERT_TRUE(aliasAndErase(false));
        if (folderMadeSince)
            ASSERT_TRUE(QDir().mkdir(trainset() + "/TARGET/CABVIEW"));
        MstsPath::clearCache();
        answers.script.asked.clear();
        ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
        expectOnlyMessage(restoredWithInPlace({folderMadeSince ? "TARGET/TARGET.ENG.bk.files/CABVIEW.erased/target.cvf"
                                                               : "TARGET/CABVIEW/target.cvf"}),
                          MessageIcon::Information);
        EXPECT_EQ(snapshotTree(), original);
        EXPECT_EQ(trashed("target.cvf"), mine);
    }
}

// Two cab views whose names differ in letter case only are two files of the engine's:
// Restore brings back each under its own name and sends neither to the trash, also when
// stopped after any step and run again.
TEST_F(AliasSafetyTest, CopiesWhoseNamesDifferInCaseOnlyAllComeBack)
{
    QMap<QString, QByteArray> original;
    const auto prepare = [&] {
        reset();
        writeFile("TARGET/CABVIEW/TARGET.CVF", cvf({"Graphic ( upper.ace )"}));
        MstsPath::clearCache();
        original = snapshotTree();
        EXPECT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
        EXPECT_EQ(listing("TARGET/TARGET.ENG.bk.files/CABVIEW"), (QStringList{"TARGET.CVF", "target.cvf"}));
        answers.script.asked.clear();
    };
    prepare();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    expectRestoredWhole();
    EXPECT_EQ(snapshotTree(), original);
    EXPECT_EQ(QDir(trash.path() + "/Trash/files").entryList(QDir::Files), QStringList{"dash9.cvf"});

    int step = 1;
    for (;; ++step) {
        prepare();
        if (!runStoppedAt(step, [&] { restoreEngine(context(), "Target.eng"); }))
            break;
        SCOPED_TRACE("stopped after step " + std::to_string(step));
        if (QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk")) {
            answers.script.asked.clear();
            EXPECT_TRUE(restoreEngine(context(), "Target.eng"));
            expectRestoredWhole();
        }
        EXPECT_EQ(snapshotTree(), original);
    }
    EXPECT_GT(step, 5) << "the restore has fewer file operations than expected";
}

// A link of the user's under the name of a backup's copy (a cab view of the user's kept
// elsewhere) is left as it is and named; the copy stays in the backup, named too. Only
// a link that leads to the copy itself gives way to it (see above).
TEST_F(AliasSafetyTest, ALinkUnderACopysNameIsLeftAndNamed)
{
    reset();
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString elsewhere = outside.filePath("mine.cvf");
    const QByteArray mine = cvf({"Graphic ( mine.ace )"});
    {
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mine);
    }
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    const QString link = trainset() + "/TARGET/CABVIEW/target.cvf";
    ASSERT_TRUE(QFile::link(elsewhere, link));
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    const QString copy = trainset() + "/TARGET/TARGET.ENG.bk.files/CABVIEW/target.cvf";
    expectOnlyMessage(restored("Target engine") + u'\n' + kLinksLeft + u'\n' + QDir::toNativeSeparators(link) + u'\n'
                          + kNotBroughtBack + u'\n' + QDir::toNativeSeparators(copy) + u'\n'
                          + kBackupFolderKeptWhole + u'\n'
                          + QDir::toNativeSeparators(trainset() + "/TARGET/TARGET.ENG.bk.files/CABVIEW"),
                      MessageIcon::Exclamation);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), elsewhere);
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk.files/CABVIEW/target.cvf"), original["TARGET/CABVIEW/target.cvf"]);
    EXPECT_EQ(fileBytes("TARGET/Target.eng"), original["TARGET/Target.eng"]);
    EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/CABVIEW/dash9.cvf"));
    QFile file(elsewhere);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), mine);
}

// The engine's cab-view and sound files of mode 0600, one with an access ACL naming
// another user, under a umask of 022: the alias's backup copies and the engine's backup
// are no more open than the files they keep, and Restore gives each file back with the
// mode and ACL it had, and no ACL it did not have, also where the folders carry a
// default ACL. An alias or a Restore the disk stops part-way gives them back so too.
TEST_F(AliasSafetyTest, CabViewAndSoundFilesAreNoMoreOpenAfterTheAliasOrTheRestore)
{
    reset();
    if (const QString why = whyNoAccessAcls(trainset()); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const mode_t oldMask = ::umask(022);
    AccessAcl shared;
    shared.owner = 6;
    shared.owningGroup = 0;
    shared.users = {{kAnotherUser, 4}};
    shared.mask = 4;
    shared.others = 0;
    AccessAcl inherited;
    inherited.users = {{kAnotherUser, 7}};
    const QString root = "TARGET/TARGET.ENG.bk.files/";
    const QStringList files = {"TARGET/CABVIEW/target.cvf", "TARGET/SOUND/teng.sms", "TARGET/SOUND/tcab.sms",
                               "TARGET/Target.eng"};
    // Its mode and its ACL, as the kernel keeps them.
    const auto accessOf = [this](const QString& relative) {
        const QByteArray path = QFile::encodeName(trainset() + u'/' + relative);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0)
            return QStringLiteral("missing");
        QByteArray acl(1024, '\0');
        const ssize_t got = ::getxattr(path.constData(), "system.posix_acl_access", acl.data(), size_t(acl.size()));
        acl.resize(got < 0 ? 0 : qsizetype(got));
        return QString::number(st.st_mode & 07777, 8) + u' ' + QString::fromLatin1(acl.toHex());
    };
    // Every file of the target's with its mode and ACL.
    const auto accessTree = [&] {
        QMap<QString, QString> tree;
        const QStringList files = snapshotTree().keys();
        for (const QString& file : files)
            if (file.startsWith("TARGET/"))
                tree.insert(file, accessOf(file));
        return tree;
    };
    for (const bool folderDefaults : {false, true}) {
        SCOPED_TRACE(folderDefaults ? "in folders with a default ACL" : "in folders without one");
        const auto privateFiles = [&] {
            reset();
            for (const QString& file : files)
                ASSERT_EQ(::chmod(QFile::encodeName(trainset() + u'/' + file).constData(), 0600), 0);
            for (const char* file : {"TARGET/SOUND/teng.sms", "TARGET/Target.eng"})
                ASSERT_EQ(setAccessAcl(trainset() + u'/' + file, shared), 0);
            if (folderDefaults) {
                const QByteArray bytes = inherited.bytes();
                for (const char* folder : {"TARGET", "TARGET/CABVIEW", "TARGET/SOUND"})
                    ASSERT_EQ(::setxattr(QFile::encodeName(trainset() + u'/' + folder).constData(),
                                         "system.posix_acl_default", bytes.constData(), size_t(bytes.size()), 0),
                              0);
            }
        };
        // An alias or a Restore that the disk stops part-way takes every step back: each
        // file has its mode and ACL again, as the tree its bytes.
        QMap<QString, QString> unchanged;
        onAFullDisk(
            12, 64,
            [&] {
                privateFiles();
                unchanged = accessTree();
            },
            [&] { return aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}); }, [] {},
            [&] { EXPECT_EQ(accessTree(), unchanged); });
        onAFullDisk(
            12, 64,
            [&] {
                privateFiles();
                EXPECT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
                unchanged = accessTree();
            },
            [&] { return restoreEngine(context(), "Target.eng"); }, [] {}, [&] { EXPECT_EQ(accessTree(), unchanged); });

        privateFiles();
        QMap<QString, QString> before;
        for (const QString& file : files)
            before.insert(file, accessOf(file));
        ASSERT_EQ(before["TARGET/SOUND/teng.sms"], "640 " + QString::fromLatin1(shared.bytes().toHex()));

        ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        EXPECT_EQ(accessOf(root + "CABVIEW/target.cvf"), before["TARGET/CABVIEW/target.cvf"]);
        EXPECT_EQ(accessOf(root + "SOUND/teng.sms"), before["TARGET/SOUND/teng.sms"]);
        EXPECT_EQ(accessOf(root + "SOUND/tcab.sms"), before["TARGET/SOUND/tcab.sms"]);
        EXPECT_EQ(accessOf("TARGET/TARGET.ENG.bk"), before["TARGET/Target.eng"]);

        answers.script.asked.clear();
        ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
        expectRestoredWhole();
        for (const QString& file : files)
            EXPECT_EQ(accessOf(file), before[file]) << file.toStdString();
    }
    ::umask(oldMask);
}

// A link among the engine's cab-view files leads anywhere (to a file of the super-user's
// outside the installation, say): the alias neither reads through it into its backup
// nor takes it away, Restore leaves it as it is, and an alias that would write its copy
// under the link's name changes nothing and says why.
TEST_F(AliasSafetyTest, ALinkInTheEnginesFoldersIsNeverReadThrough)
{
    reset();
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString elsewhere = outside.filePath("private.cvf");
    {
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cvf({"Graphic ( private.ace )"}));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0600), 0);
    const QString link = trainset() + "/TARGET/CABVIEW/link.cvf";
    ASSERT_TRUE(QFile::link(elsewhere, link));
    MstsPath::clearCache();
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    EXPECT_EQ(listing("TARGET/TARGET.ENG.bk.files/CABVIEW"), QStringList{"target.cvf"});
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), elsewhere);
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    expectRestoredWhole();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), elsewhere);
    EXPECT_EQ(snapshotTree(), original);

    const QString inTheWay = trainset() + "/TARGET/CABVIEW/DASH9.CVF";
    ASSERT_TRUE(QFile::link(elsewhere, inTheWay));
    MstsPath::clearCache();
    const QMap<QString, QByteArray> before = snapshotTree();
    answers.script.asked.clear();
    EXPECT_FALSE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    expectOnlyMessage(refusedFolder(QDir::toNativeSeparators(inTheWay)), MessageIcon::Critical);
    EXPECT_EQ(snapshotTree(), before);
    EXPECT_EQ(QFileInfo(inTheWay).symLinkTarget(), elsewhere);
}

// "<ENGINE>.bk" that is a link, even to an engine, is neither followed nor replaced:
// the aliases refuse it as the restore does.
TEST_F(AliasSafetyTest, AnEngineBackupThatIsALinkIsRefused)
{
    reset();
    writeFile("KEEP/keep.eng", fileBytes("TARGET/Target.eng"));
    const QString backup = trainset() + "/TARGET/TARGET.ENG.bk";
    ASSERT_TRUE(QFile::link(trainset() + "/KEEP/keep.eng", backup));
    writeFile("COMMON/SOUND/cab.sms", sms({}));
    MstsPath::clearCache();
    const QMap<QString, QByteArray> before = snapshotTree();
    const QList<std::pair<const char*, std::function<bool()>>> cases = {
        {"Alias from Engine", [&] { return aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}); }},
        {"Alias cabs from Folder",
         [&] { return aliasCabsFromFolder(context(), "Target.eng", trainset() + "/DASH9/CABVIEW/dash9.cvf"); }},
        {"Alias sounds from Folder",
         [&] {
             return aliasSoundsFromFolder(context(), "Target.eng", trainset() + "/COMMON/SOUND/cab.sms",
                                          trainset() + "/COMMON/SOUND/cab.sms");
         }},
        {"Restore", [&] { return restoreEngine(context(), "Target.eng"); }},
    };
    for (const auto& [what, operation] : cases) {
        SCOPED_TRACE(what);
        answers.script.asked.clear();
        EXPECT_FALSE(operation());
        expectOnlyMessage(refusedFolder(QDir::toNativeSeparators(backup)), MessageIcon::Critical);
        EXPECT_EQ(snapshotTree(), before);
        EXPECT_TRUE(QFileInfo(backup).isSymLink());
        EXPECT_EQ(busyLevel, 0);
    }
}

// A source engine's sub-folders may be links that lead to folders inside TRAINSET:
// they are read through, so the engine is a source and can be aliased from.
TEST_F(AliasSafetyTest, ASourceFolderLinkedInsideIsReadThrough)
{
    reset();
    QDir().mkpath(trainset() + "/SHARED");
    for (const char* sub : {"CABVIEW", "SOUND"}) {
        ASSERT_TRUE(QDir().rename(trainset() + "/DASH9/" + sub, trainset() + "/SHARED/" + sub));
        ASSERT_TRUE(QFile::link(trainset() + "/SHARED/" + sub, trainset() + "/DASH9/" + sub));
    }
    MstsPath::clearCache();
    const QMap<QString, QByteArray> original = snapshotTree();
    const AliasLists lists = sortEnginesForAliasing(engines, {}, trainset());
    EXPECT_TRUE(lists.cabSources.contains("dash9.eng"));
    EXPECT_TRUE(lists.soundSources.contains("dash9.eng"));
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    expectOnlyMessage(kAliased, MessageIcon::Information);
    EXPECT_EQ(listing("TARGET/CABVIEW"), (QStringList{"dash9.cvf", "old.ace"}));
    EXPECT_EQ(listing("TARGET/SOUND"), (QStringList{"d9cab.sms", "d9eng.sms", "old.wav"}));
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    EXPECT_EQ(snapshotTree(), original);
    EXPECT_TRUE(QFileInfo(trainset() + "/DASH9/CABVIEW").isSymLink());
}

// Folders that are links, or lead out of the installation, are neither written, emptied
// nor read: the operation is refused before anything changes.
TEST_F(AliasSafetyTest, LinkedFoldersAreRefused)
{
    QTemporaryDir outside;
    const QByteArray outsideFile = cvf({"Graphic ( mine.ace )"});
    struct Case {
        const char* what;
        QString linked; // below TRAINSET
        std::function<bool()> operation;
    };
    const QList<Case> cases = {
        {"CABVIEW", "TARGET/CABVIEW", [&] { return aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}); }},
        {"SOUND", "TARGET/SOUND", [&] { return aliasFromEngine(context(), {3, "Target.eng", kNoAlias, "dash9.eng"}); }},
        {"the source's CABVIEW", "DASH9/CABVIEW",
         [&] { return aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}); }},
        {"the backup folder on alias", "TARGET/TARGET.ENG.bk.files",
         [&] { return aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}); }},
        {"the backup folder on restore", "TARGET/TARGET.ENG.bk.files",
         [&] { return restoreEngine(context(), "Target.eng"); }},
        {"a backup sub-folder on restore", "TARGET/TARGET.ENG.bk.files/CABVIEW",
         [&] { return restoreEngine(context(), "Target.eng"); }},
        {"the backup folder on a folder alias", "TARGET/TARGET.ENG.bk.files",
         [&] { return aliasCabsFromFolder(context(), "Target.eng", trainset() + "/DASH9/CABVIEW/dash9.cvf"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        if (QString(c.what).contains("restore")) {
            ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
            answers.script.asked.clear();
        }
        // The linked folder's files move outside; the link takes the folder's place.
        const QString linked = trainset() + u'/' + c.linked;
        QDir(outside.path()).removeRecursively();
        QDir().mkpath(outside.path());
        if (QFileInfo(linked).isDir()) {
            for (const QString& name : QDir(linked).entryList(QDir::Files))
                ASSERT_TRUE(QFile::rename(linked + u'/' + name, outside.path() + u'/' + name));
            ASSERT_TRUE(QDir(linked).removeRecursively());
        }
        QFile f(outside.path() + "/mine.cvf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(outsideFile);
        f.close();
        QDir().mkpath(QFileInfo(linked).path());
        ASSERT_TRUE(QFile::link(outside.path(), linked));
        MstsPath::clearCache();
        const QStringList outsideNames = QDir(outside.path()).entryList(QDir::Files);
        QMap<QString, QByteArray> outsideBytes;
        for (const QString& name : outsideNames) {
            QFile file(outside.path() + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            outsideBytes.insert(name, file.readAll());
        }
        const QMap<QString, QByteArray> before = snapshotTree();

        EXPECT_FALSE(c.operation());
        ASSERT_EQ(answers.script.asked.size(), 1);
        EXPECT_EQ(answers.script.asked[0].text, refusedFolder(QDir::toNativeSeparators(linked)));
        EXPECT_EQ(answers.script.asked[0].icon, MessageIcon::Critical);
        EXPECT_EQ(snapshotTree(), before);
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
        QMap<QString, QByteArray> outsideAfter;
        for (const QString& name : QDir(outside.path()).entryList(QDir::Files)) {
            QFile file(outside.path() + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            outsideAfter.insert(name, file.readAll());
        }
        EXPECT_EQ(outsideAfter, outsideBytes);
    }
}

// An engine folder may itself be a link to a folder inside TRAINSET; one leading out
// is refused like any other folder.
TEST_F(AliasSafetyTest, AnEngineFolderLinkedInsideWorksAndOneLinkedOutIsRefused)
{
    reset();
    QDir().mkpath(trainset() + "/SHARED");
    ASSERT_TRUE(QDir().rename(trainset() + "/TARGET", trainset() + "/SHARED/TARGET"));
    ASSERT_TRUE(QFile::link(trainset() + "/SHARED/TARGET", trainset() + "/TARGET"));
    MstsPath::clearCache();
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    expectOnlyMessage(kAliased, MessageIcon::Information);
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    EXPECT_EQ(snapshotTree(), original);

    QTemporaryDir outside;
    ASSERT_TRUE(QFile::remove(trainset() + "/TARGET"));
    ASSERT_TRUE(QDir().rename(trainset() + "/SHARED/TARGET", outside.path() + "/TARGET"));
    ASSERT_TRUE(QFile::link(outside.path() + "/TARGET", trainset() + "/TARGET"));
    MstsPath::clearCache();
    const QByteArray engine = fileBytes("TARGET/Target.eng");
    answers.script.asked.clear();
    EXPECT_FALSE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    expectOnlyMessage(refusedFolder(QDir::toNativeSeparators(trainset() + "/TARGET")), MessageIcon::Critical);
    answers.script.asked.clear();
    EXPECT_FALSE(aliasCabsFromFolder(context(), "Target.eng", trainset() + "/DASH9/CABVIEW/dash9.cvf"));
    expectOnlyMessage(refusedFolder(QDir::toNativeSeparators(trainset() + "/TARGET")), MessageIcon::Critical);
    EXPECT_EQ(fileBytes("TARGET/Target.eng"), engine);
    EXPECT_FALSE(QFileInfo::exists(outside.path() + "/TARGET/TARGET.ENG.bk"));
}

// The sorting reads nothing through a linked sub-folder: the engine is offered to alias
// (where the refusal says why) and is no source, whatever the files behind the link hold.
TEST_F(AliasSafetyTest, SortingReadsNothingThroughALinkedFolder)
{
    reset();
    QTemporaryDir outside;
    QDir().mkpath(outside.path() + "/CABVIEW");
    QDir().mkpath(outside.path() + "/SOUND");
    QFile::copy(trainset() + "/DASH9/CABVIEW/dash9.cvf", outside.path() + "/CABVIEW/dash9.cvf");
    QFile::copy(trainset() + "/DASH9/SOUND/d9eng.sms", outside.path() + "/SOUND/d9eng.sms");
    addEngine("LINKED", "linked.eng", {}, {});
    ASSERT_TRUE(QFile::link(outside.path() + "/CABVIEW", trainset() + "/LINKED/CABVIEW"));
    ASSERT_TRUE(QFile::link(outside.path() + "/SOUND", trainset() + "/LINKED/SOUND"));
    MstsPath::clearCache();
    const AliasLists lists = sortEnginesForAliasing(engines, {}, trainset());
    EXPECT_EQ(lists.cabSources, (QStringList{"dash9.eng", "Target.eng"}));
    EXPECT_EQ(lists.notAliased, QStringList{"linked.eng"});
    EXPECT_FALSE(lists.soundSources.contains("linked.eng"));
}

// "<ENGINE>.bk" counts as the first backup only when it holds an engine; otherwise the
// user is asked, and nothing is lost either way.
TEST_F(AliasSafetyTest, AnEmptyOrStaleEngineBackupIsReplacedOnlyWhenTheUserAgrees)
{
    const QString backup = QDir::toNativeSeparators(trainset() + "/TARGET/TARGET.ENG.bk");
    for (const QByteArray& stale : {QByteArray(), QByteArray("notes of another tool\r\n")}) {
        SCOPED_TRACE(stale.toStdString());
        reset();
        writeFile("TARGET/TARGET.ENG.bk", stale);
        const QMap<QString, QByteArray> original = snapshotTree();

        answers.script.queue(Answer::No);
        EXPECT_FALSE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        expectOnlyMessage(staleBackup(backup), MessageIcon::Question);
        EXPECT_EQ(answers.script.asked[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(snapshotTree(), original);

        answers.script.asked.clear();
        answers.script.queue(Answer::No);
        EXPECT_FALSE(aliasCabsFromFolder(context(), "Target.eng", trainset() + "/DASH9/CABVIEW/dash9.cvf"));
        EXPECT_EQ(snapshotTree(), original);

        answers.script.asked.clear();
        answers.script.queue(Answer::Yes);
        ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk"), original["TARGET/Target.eng"]);
        EXPECT_EQ(trashed("TARGET.ENG.bk"), stale);

        answers.script.asked.clear();
        ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
        QMap<QString, QByteArray> expected = original;
        expected.remove("TARGET/TARGET.ENG.bk");
        EXPECT_EQ(snapshotTree(), expected);
    }

    // A backup that holds an engine is the first backup and stays.
    reset();
    const QByteArray older = unicode({QString::fromLatin1(kMstsHeader), "Wagon ( Older", ")"});
    writeFile("TARGET/TARGET.ENG.bk", older);
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
    expectOnlyMessage(kAliased, MessageIcon::Information);
    EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk"), older);

    // Restore refuses a backup that holds no engine.
    writeFile("TARGET/TARGET.ENG.bk", "not an engine");
    const QMap<QString, QByteArray> before = snapshotTree();
    answers.script.asked.clear();
    EXPECT_FALSE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(backupHoldsNoEngine(backup), MessageIcon::Exclamation);
    EXPECT_EQ(snapshotTree(), before);
}

// A line longer than the line reader keeps would be written back cut: such a file is
// refused, whether it is the engine to alias, a source engine or a file to copy.
TEST_F(AliasSafetyTest, AFileWithAnOverlongLineIsRefused)
{
    const QByteArray longLine = "Comment ( " + QByteArray(MstsLineReader::kMaxLineLength + 1, 'x') + " )\r\n";
    const QByteArray engine8 = QByteArray(kMstsHeader) + "\r\nWagon ( Target\r\n\tSound ( \"teng.sms\" )\r\n" + longLine
        + "\tCabView ( target.cvf )\r\n)\r\n";
    struct Case {
        const char* file;
        QByteArray bytes;
        EngineAliasRequest request;
    };
    const QList<Case> cases = {
        {"TARGET/Target.eng", engine8, {3, "Target.eng", "dash9.eng", kNoAlias}},
        {"DASH9/dash9.eng", engine8, {3, "Target.eng", "dash9.eng", kNoAlias}},
        {"DASH9/CABVIEW/dash9.cvf", cvf({"Graphic ( front.ace )", QString::fromLatin1(longLine.trimmed())}),
         {3, "Target.eng", "dash9.eng", kNoAlias}},
        {"DASH9/SOUND/d9cab.sms", sms({QString::fromLatin1(longLine.trimmed())}), {3, "Target.eng", kNoAlias, "dash9.eng"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        reset();
        writeFile(c.file, c.bytes);
        const QMap<QString, QByteArray> before = snapshotTree();
        EXPECT_FALSE(aliasFromEngine(context(), c.request));
        expectOnlyMessage(kOpenError + QDir::toNativeSeparators(trainset() + u'/' + c.file) + "\n" + kLineTooLong,
                          MessageIcon::Critical);
        EXPECT_EQ(snapshotTree(), before);
    }
    reset();
    writeFile("TARGET/Target.eng", engine8);
    const QMap<QString, QByteArray> before = snapshotTree();
    EXPECT_FALSE(aliasCabsFromFolder(context(), "Target.eng", trainset() + "/DASH9/CABVIEW/dash9.cvf"));
    EXPECT_EQ(snapshotTree(), before);
}

// A folder alias that finds no line to rewrite says so, keeps every file as it was and
// offers no erase (the caller offers it only after an alias).
TEST_F(AliasSafetyTest, AFolderAliasThatChangesNothingSaysSo)
{
    reset();
    // Indented by one blank only: not a line these aliases rewrite.
    writeFile("TARGET/Target.eng", unicode({QString::fromLatin1(kMstsHeader), "Wagon ( Target", " Sound ( \"teng.sms\" )",
                                            " CabView ( target.cvf )", ")"}));
    writeFile("COMMON/SOUND/cab.sms", sms({}));
    const QMap<QString, QByteArray> before = snapshotTree();
    const QString engine = QDir::toNativeSeparators(trainset() + "/TARGET/Target.eng");
    EXPECT_FALSE(aliasCabsFromFolder(context(), "Target.eng", trainset() + "/DASH9/CABVIEW/dash9.cvf"));
    expectOnlyMessage(nothingToAlias(engine, "CabView"), MessageIcon::Exclamation);
    answers.script.asked.clear();
    EXPECT_FALSE(aliasSoundsFromFolder(context(), "Target.eng", trainset() + "/COMMON/SOUND/cab.sms",
                                       trainset() + "/COMMON/SOUND/cab.sms"));
    expectOnlyMessage(nothingToAlias(engine, "Sound"), MessageIcon::Exclamation);
    EXPECT_EQ(snapshotTree(), before);
    EXPECT_EQ(busyLevel, 0);
}

// Each list line stands for its own engine: of two engines with one file name, the one
// picked changes and the other stays byte for byte.
TEST_F(AliasSafetyTest, TheEnginePickedIsTheOneThatChanges)
{
    reset();
    for (const char* folder : {"TWINA", "TWINB"}) {
        addEngineInFolder(folder, "twin.eng", {"Wagon ( Twin", "\tSound ( \"t.sms\" )", "\tCabView ( t.cvf )", ")"});
        writeFile(QString::fromLatin1(folder) + "/CABVIEW/t.cvf", cvf({"Graphic ( ..\\\\x.ace )"}));
    }
    const AliasLists lists = sortEnginesForAliasing(engines);
    const int first = engines.findByFileName("twin.eng");
    const int second = engines.count() - 1;
    ASSERT_EQ(lists.notAliased, (QStringList{"twin.eng", "twin.eng"}));
    ASSERT_EQ(lists.notAliasedUnits, (QList<int>{first, second}));
    const QMap<QString, QByteArray> before = snapshotTree();

    EngineAliasRequest request{3, "twin.eng", "dash9.eng", kNoAlias};
    request.targetUnit = second;
    ASSERT_TRUE(aliasFromEngine(context(), request));
    EXPECT_EQ(listing("TWINB/CABVIEW"), QStringList{"dash9.cvf"});
    EXPECT_NE(fileBytes("TWINB/twin.eng"), before["TWINB/twin.eng"]);
    const QMap<QString, QByteArray> after = snapshotTree();
    for (const QString& name : before.keys())
        if (name.startsWith("TWINA/"))
            EXPECT_EQ(after.value(name), before[name]) << name.toStdString();

    ASSERT_TRUE(aliasCabsFromFolder(context(), "twin.eng", trainset() + "/DASH9/CABVIEW/dash9.cvf", second));
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "twin.eng", second));
    EXPECT_EQ(snapshotTree(), before);
}

// A write the disk cannot take names the file, says the disk is full and what became
// of the files, wherever it happens: the scratch copy, the backups or the new files.
TEST_F(AliasSafetyTest, AFullDiskNamesTheFileAndTheCause)
{
    struct Case {
        const char* where;
        int engineLines;
        int cabLines;
        QString file; // below TRAINSET, or empty for the scratch copy
    };
    const QList<Case> cases = {
        {"the scratch copy", 400, 1, {}},
        {"the new cab view", 1, 400, "TARGET/CABVIEW/dash9.cvf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        reset();
        QStringList engine = {QString::fromLatin1(kMstsHeader), "Wagon ( Target", "\tCabView ( target.cvf )"};
        for (int i = 0; i < c.engineLines; ++i)
            engine << "\tComment ( filler line of the engine )";
        engine << ")";
        writeFile("TARGET/Target.eng", unicode(engine));
        writeFile("DASH9/CABVIEW/dash9.cvf", cvf(QStringList(c.cabLines, "Graphic ( front.ace )")));
        const QMap<QString, QByteArray> before = snapshotTree();
        {
            FileSizeLimit limit(8 * 1024);
            ASSERT_TRUE(limit.ok());
            EXPECT_FALSE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
        }
        ASSERT_EQ(answers.script.asked.size(), 1);
        const QString text = answers.script.asked[0].text;
        const QString file = c.file.isEmpty() ? ScratchFolder::forThisRun().filePath("Target.eng")
                                              : trainset() + u'/' + c.file;
        EXPECT_TRUE(text.startsWith(kWriteError + QDir::toNativeSeparators(file) + "\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("disk is full", Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("\n" + kLeftAsItWas)) << text.toStdString();
        EXPECT_EQ(snapshotTree(), before);
    }
}

} // namespace

namespace {

// OK to the erase question, when the sub-folder cannot be moved beside the engine's
// backup: a file in the way of the backup folder, or the backup folder on another file
// system (a rename cannot move the folder there; it is not copied instead). The user is
// told that it was not erased and why, and the folder stays whole.
TEST_F(AliasSafetyTest, AnEraseThatCannotKeepTheSubFolderSaysSoAndWhy)
{
    struct Case {
        const char* name;
        std::function<void(const QString& backupRoot)> block;
        QString failedPath; // relative to TRAINSET
        QString failure;    // its cause, with the paths relative to TRAINSET
    };
    std::unique_ptr<SmallDisk> otherDisk;
    const Case cases[] = {
        {"a file in the way",
         [&](const QString& backupRoot) { writeFile(QDir(trainset()).relativeFilePath(backupRoot), "a note of mine"); },
         "TARGET/TARGET.ENG.bk.files",
         "the folder could not be created, as a file of that name is in the way"},
        {"another file system",
         [&](const QString& backupRoot) { otherDisk = std::make_unique<SmallDisk>(backupRoot, 1 << 20); },
         "TARGET/CABVIEW",
         "it could not be renamed to %1/TARGET/TARGET.ENG.bk.files/CABVIEW.erased, as the two lie on different file "
         "systems"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        const QString cab = trainset() + "/DASH9/CABVIEW/dash9.cvf";
        answers.script.queue(Answer::Cancel);
        ASSERT_TRUE(aliasCabsFromFolder(context(), "Target.eng", cab));
        ASSERT_TRUE(QFileInfo(trainset() + "/TARGET/TARGET.ENG.bk").isFile());
        const QString backupRoot = folderBackupPath(trainset() + "/TARGET", "Target.eng");
        ASSERT_FALSE(QFileInfo::exists(backupRoot));
        c.block(backupRoot);
        if (otherDisk && !otherDisk->active()) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << otherDisk->whyNot().toStdString() << '\n';
            continue;
        }
        const QMap<QString, QByteArray> before = snapshotTree();
        answers.script.asked.clear();
        answers.script.queue(Answer::Ok);
        offerSubFolderErase(context(), "CABVIEW", engines.findByFileName("Target.eng"), {cab});
        ASSERT_EQ(answers.script.asked.size(), 2);
        EXPECT_EQ(answers.script.asked[0].text, kEraseSubFolder);
        EXPECT_EQ(answers.script.asked[1].text,
                  subFolderNotErased(QDir::toNativeSeparators(trainset() + "/TARGET/CABVIEW")) + "\n"
                      + QDir::toNativeSeparators(trainset() + u'/' + c.failedPath) + "\n"
                      + QString(c.failure).replace("%1", QDir::toNativeSeparators(trainset())));
        EXPECT_EQ(answers.script.asked[1].icon, MessageIcon::Critical);
        EXPECT_EQ(answers.script.asked[1].title, programTitle());
        EXPECT_EQ(snapshotTree(), before) << "the sub-folder stays whole";
        otherDisk.reset();
    }
}

// A restore that cannot put an erased sub-folder back names what is in the way.
TEST_F(AliasSafetyTest, ARestoreBlockedByAFileInTheWayNamesIt)
{
    reset();
    ASSERT_TRUE(aliasAndErase(false));
    ASSERT_FALSE(QFileInfo::exists(trainset() + "/TARGET/CABVIEW"));
    writeFile("TARGET/CABVIEW", "a file of mine");
    const QMap<QString, QByteArray> before = snapshotTree();
    answers.script.asked.clear();
    EXPECT_FALSE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(restoreFailed("Target engine") + "\n"
                          + QDir::toNativeSeparators(trainset() + "/TARGET/TARGET.ENG.bk.files/CABVIEW.erased") + "\n"
                          + "it could not be renamed to " + QDir::toNativeSeparators(trainset() + "/TARGET/CABVIEW")
                          + ", as a file of that name is in the way\n" + kLeftAsItWas,
                      MessageIcon::Critical);
    EXPECT_EQ(snapshotTree(), before);
}

// A restore whose trash cannot take the files it replaces names the trash, not only
// the file: tried with a trash folder another user owns, as a run of the super-user
// with this user's home left it (and, the other way round, for the super-user).
TEST_F(AliasSafetyTest, ARestoreThatTheTrashRefusesNamesTheTrash)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the trash folder to another user needs the super-user";
    const QString files = trash.path() + QStringLiteral("/Trash/files");
    // An aliased engine, and a trash whose files folder `trashOwner` owns.
    const auto aliasedWithTrashOf = [&](uid_t trashOwner, uid_t user) {
        reset();
        ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        ASSERT_TRUE(QDir().mkpath(files));
        for (const TemporaryDirOthersReach* folder : {&home, &msts, &trash}) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder->path()).constData(), 0755), 0);
            ASSERT_TRUE(giveTree(folder->path(), user));
        }
        ASSERT_EQ(::chown(QFile::encodeName(files).constData(), trashOwner, trashOwner), 0);
        answers.script.asked.clear();
    };
    const auto restoreNamesTheTrash = [&]() -> QString {
        const QMap<QString, QByteArray> before = snapshotTree();
        if (restoreEngine(context(), "Target.eng"))
            return QStringLiteral("restored, though the trash cannot be used");
        if (answers.script.asked.size() != 1)
            return QStringLiteral("said %1 things").arg(answers.script.asked.size());
        const QStringList lines = answers.script.asked[0].text.split(u'\n');
        const QString cause = QStringLiteral("it could not be moved to the trash: the trash folder %1 belongs to another user (")
                                  .arg(QDir::toNativeSeparators(files));
        if (lines.size() != 4 || lines[0] != restoreFailed("Target engine") || !lines[2].startsWith(cause)
            || lines[3] != kLeftAsItWas)
            return QStringLiteral("said: ") + answers.script.asked[0].text;
        if (snapshotTree() != before)
            return QStringLiteral("the engine's folder changed");
        return {};
    };

    ASSERT_NO_FATAL_FAILURE(aliasedWithTrashOf(kAnotherUser, 0));
    EXPECT_EQ(restoreNamesTheTrash().toStdString(), "");

    // The ordinary user whose trash a run of the super-user made its own.
    ASSERT_NO_FATAL_FAILURE(aliasedWithTrashOf(0, kNobody));
    QString whyNot;
    const std::optional<QString> failure = checkedAsUser(kNobody, restoreNamesTheTrash, &whyNot);
    if (!failure)
        GTEST_SKIP() << whyNot.toStdString();
    EXPECT_EQ(failure->toStdString(), "");
}


// A failed alias takes back only the very files it wrote: a file put in place of one of
// them meanwhile, even the user's own with the same owner, stays with its bytes and is
// named as not put back.
TEST_F(AliasSafetyTest, AFailedAliasLeavesALookAlikePutInPlaceOfAFileItWrote)
{
    addStandardEngines();
    const QByteArray lookAlike = cvf({"Graphic ( mine.ace )"});
    EXPECT_TRUE(failedAliasNamesTheCabViewPutInPlace([&] { writeFile("TARGET/CABVIEW/dash9.cvf", lookAlike); }));
    EXPECT_EQ(fileBytes("TARGET/CABVIEW/dash9.cvf"), lookAlike);
}

// A file Restore brings back where the engine's folder held nothing under its name never
// replaces one put there between Restore's look and its write, the user's own or another
// user's: that stays with its bytes, the copy stays in the backup, and both are named.
TEST_F(AliasSafetyTest, ARestoreNeverReplacesAFilePutUnderACopysNameMeanwhile)
{
    const QByteArray meanwhile = cvf({"Graphic ( meanwhile.ace )"});
    const QString folder = trainset() + "/TARGET/CABVIEW";
    for (const bool anotherUsers : {false, true}) {
        SCOPED_TRACE(anotherUsers ? "another user's" : "the user's own");
        if (anotherUsers && ::geteuid() != 0)
            GTEST_SKIP() << "files of another user need the super-user";
        reset();
        const QByteArray original = fileBytes("TARGET/CABVIEW/target.cvf");
        ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
        ASSERT_FALSE(QFileInfo::exists(folder + "/target.cvf"));
        bool raced = false;
        // Right when the file's temporary is made, after Restore looked.
        setFileOperationProbe([&](const char* operation) {
            if (raced || QLatin1String(operation) != QLatin1String("create")
                || QDir(folder).entryList({".target.cvf.*.vtmp"}, QDir::Files | QDir::Hidden).isEmpty())
                return 0;
            raced = true;
            writeFile("TARGET/CABVIEW/target.cvf", meanwhile);
            if (anotherUsers)
                EXPECT_EQ(::chown(QFile::encodeName(folder + "/target.cvf").constData(), kAnotherUser, kAnotherUser), 0);
            return 0;
        });
        answers.script.asked.clear();
        const bool restored = restoreEngine(context(), "Target.eng");
        setFileOperationProbe({});
        ASSERT_TRUE(raced);
        EXPECT_TRUE(restored);
        const QString copy = trainset() + "/TARGET/TARGET.ENG.bk.files/CABVIEW";
        QString expected = AliasTexts::restored("Target engine") + u'\n' + kNotBroughtBack + u'\n'
            + QDir::toNativeSeparators(copy + "/target.cvf") + u'\n' + kBackupFolderKeptWhole + u'\n'
            + QDir::toNativeSeparators(copy);
        if (anotherUsers)
            expected += u'\n' + kOthersNotBroughtBack + u'\n' + QDir::toNativeSeparators(folder + "/target.cvf") + " ("
                + OwnHome::userName(kAnotherUser) + u')';
        expectOnlyMessage(expected, MessageIcon::Exclamation);
        EXPECT_EQ(fileBytes("TARGET/CABVIEW/target.cvf"), meanwhile);
        EXPECT_EQ(fileBytes("TARGET/TARGET.ENG.bk.files/CABVIEW/target.cvf"), original);
        EXPECT_TRUE(QDir(folder).entryList({"*.vtmp"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The mark of the backup folder is its owner's alone whatever the umask and the folder's
// set-group bit; notes in a mark someone else could have changed are not taken: a file of
// the user's made since that such a note names goes to the trash named, with every other.
TEST_F(AliasSafetyTest, TheMarkIsItsOwnersAloneAndOneOthersCouldChangeGivesNoNotes)
{
    const mode_t oldMask = ::umask(002);
    reset();
    ASSERT_EQ(::chmod(QFile::encodeName(trainset() + "/TARGET").constData(), 02775), 0);
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    ::umask(oldMask);
    const QByteArray mark = QFile::encodeName(backupMarkPath(trainset() + "/TARGET/TARGET.ENG.bk.files"));
    struct stat st {};
    ASSERT_EQ(::lstat(mark.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(::getxattr(mark.constData(), "system.posix_acl_access", nullptr, 0), -1);

    // Another may write it now, and a note names a file of the user's made since.
    const QByteArray mine = cvf({"Graphic ( mine.ace )"});
    writeFile("TARGET/CABVIEW/mine.cvf", mine);
    QFile file(QFile::decodeName(mark));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QCryptographicHash::hash(mine, QCryptographicHash::Sha256).toHex() + " CABVIEW/mine.cvf\n");
    file.close();
    ASSERT_EQ(::chmod(mark.constData(), 0666), 0);
    answers.script.asked.clear();
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    ASSERT_EQ(answers.script.asked.size(), 1);
    const QStringList trashedNamed =
        answers.script.asked[0].text.section(kMovedToTrash + u'\n', 1).section(u'\n' + kNotBroughtBack, 0, 0).split(u'\n');
    EXPECT_TRUE(trashedNamed.contains(QDir::toNativeSeparators(trainset() + "/TARGET/CABVIEW/mine.cvf")))
        << answers.script.asked[0].text.toStdString();
    EXPECT_EQ(trashed("mine.cvf"), mine);
}

} // namespace
