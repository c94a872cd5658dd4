#include "AliasFixture.h"

#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "common/OwnHome.h"
#include "common/SafeRewrite.h"
#include "common/ScratchFolder.h"

#include "ScopedEnvironment.h"
#include "SmallDisk.h"

#include <QDirIterator>

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>

using namespace AliasTexts;

namespace {

struct Alias {
    const char* what;
    bool targetHasCabView;
    std::function<bool()> run;
};

// The super-user with a user's home (as "sudo -E" runs the program) aliasing an engine
// of that user's installation, and the user restoring it afterwards, or the other way
// round.
class AliasOwnersTest : public AliasFixture {
protected:
    // The super-user's own trash is one of the test's, never the real one of whoever
    // runs the tests; the user's runs keep the fixture's.
    void SetUp() override
    {
        AliasFixture::SetUp();
        ASSERT_TRUE(superUsersData.isValid());
        qputenv("XDG_DATA_HOME", superUsersData.path().toUtf8());
    }

    // check run as the ordinary user, with the user's own trash and a scratch place of
    // the test's, which goes with it: the child's run folder is never cleared on its way out.
    std::optional<QString> asTheUser(const std::function<QString()>& check, QString* whyNot) const
    {
        return checkedAsUser(
            kNobody,
            [&] {
                qputenv("XDG_DATA_HOME", trash.path().toUtf8());
                qputenv("VANTOREL_SCRATCH_BASE", (usersScratch.path() + QStringLiteral("/scratch")).toUtf8());
                return check();
            },
            whyNot);
    }

    QTemporaryDir superUsersData;
    TemporaryDirOthersReach usersScratch{QStringLiteral("alias-user-scratch")};

    // The standard engines, everything given to the ordinary user; the target engine
    // file only its owner's group may read.
    void reset(bool targetHasCabView)
    {
        QDir(trainset()).removeRecursively();
        QDir(trash.path()).removeRecursively();
        QDir().mkpath(trash.path());
        // Each run finds the super-user's trash as the first did.
        QDir(superUsersData.path() + QStringLiteral("/Trash")).removeRecursively();
        engines = UnitTable(kEngineTableLimit);
        QDir().mkpath(trainset());
        addStandardEngines();
        if (!targetHasCabView) {
            ASSERT_TRUE(QDir(trainset() + "/TARGET/CABVIEW").removeRecursively());
        }
        MstsPath::clearCache();
        ASSERT_EQ(::chmod(QFile::encodeName(trainset() + "/TARGET/Target.eng").constData(), 0640), 0);
        for (const TemporaryDirOthersReach* folder : {&home, &msts, &trash, &usersScratch}) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder->path()).constData(), 0755), 0);
            ASSERT_TRUE(giveTree(folder->path(), kNobody));
        }
        answers.script.asked.clear();
    }

    QString native(const QString& relative) const
    {
        return QDir::toNativeSeparators(trainset() + u'/' + relative);
    }

    bool giveToAnotherUser(const QString& relative) const
    {
        return ::lchown(QFile::encodeName(trainset() + u'/' + relative).constData(), kAnotherUser, kAnotherUser) == 0;
    }

    // Why files of another user cannot be had here (only the super-user can give them
    // away, and another user must reach the installation); empty when they can.
    QString whyNoOtherUsers() const
    {
        if (::geteuid() != 0)
            return QStringLiteral("files of another user need the super-user");
        return msts.whyOthersCannotReach() + trash.whyOthersCannotReach();
    }
    // How a message names the owner of a file of that other user, after its path.
    static QString ofTheOtherUser() { return QStringLiteral(" (") + OwnHome::userName(kAnotherUser) + u')'; }
    static inline const QString backupRoot = QStringLiteral("TARGET/TARGET.ENG.bk.files/");

    // Runs `operation` in a child killed right after its step-th file operation (those
    // inside the atomic writer too); false when it ended before.
    static bool killedAfterStep(int step, const std::function<void()>& operation)
    {
        fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0)
            return false;
        if (child == 0) {
            int count = 0;
            const auto killHere = [&] {
                if (++count == step)
                    ::_exit(0);
            };
            setFileOperationProbe([&](const char*) { return killHere(), 0; });
            setAliasStepHook(killHere);
            operation();
            ::_exit(1);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    uid_t ownerOf(const QString& relative) const
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(trainset() + u'/' + relative).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
    }

    // Alias from an engine, into existing and new sub-folders, and the folder aliases
    // with the sub-folder erased afterwards.
    std::vector<Alias> everyAlias()
    {
        const QString cab = trainset() + "/DASH9/CABVIEW/dash9.cvf";
        const QString cabSound = trainset() + "/DASH9/SOUND/d9cab.sms";
        const QString engineSound = trainset() + "/DASH9/SOUND/d9eng.sms";
        return {
            {"from an engine", true,
             [this] { return aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}); }},
            {"from an engine, into a cab-view folder made anew", false,
             [this] { return aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}); }},
            {"cabs from a folder, the sub-folder erased", true,
             [this, cab] {
                 if (!aliasCabsFromFolder(context(), "Target.eng", cab))
                     return false;
                 answers.script.queue(Answer::Ok);
                 offerSubFolderErase(context(), "CABVIEW", engines.findByFileName("Target.eng"), {cab});
                 return !QFileInfo::exists(trainset() + "/TARGET/CABVIEW");
             }},
            {"sounds from a folder, the sub-folder erased", true,
             [this, cabSound, engineSound] {
                 if (!aliasSoundsFromFolder(context(), "Target.eng", cabSound, engineSound))
                     return false;
                 answers.script.queue(Answer::Ok);
                 offerSubFolderErase(context(), "SOUND", engines.findByFileName("Target.eng"),
                                     {cabSound, engineSound});
                 return !QFileInfo::exists(trainset() + "/TARGET/SOUND");
             }},
        };
    }

    // Everything in the installation that is not the user's, and every entry more open
    // to others than the folder it lies in.
    QString notTheUsers() const
    {
        QStringList found;
        QDirIterator it(msts.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st {};
            struct stat folder {};
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0
                || ::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) != 0)
                continue;
            if (st.st_uid != kNobody || st.st_gid != gid_t(kNobody))
                found << QStringLiteral("%1 is %2:%3").arg(path).arg(st.st_uid).arg(st.st_gid);
            if (!S_ISLNK(st.st_mode) && (st.st_mode & 0077 & ~folder.st_mode))
                found << QStringLiteral("%1 has mode %2").arg(path).arg(st.st_mode & 07777, 0, 8);
        }
        return found.join(u'\n');
    }

    QStringList foldersBelowTrainset() const
    {
        QStringList folders;
        QDirIterator it(trainset(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            folders << QDir(trainset()).relativeFilePath(it.next());
        folders.sort();
        return folders;
    }

    QString modeOf(const QString& relative) const
    {
        struct stat st {};
        if (::lstat(QFile::encodeName(trainset() + u'/' + relative).constData(), &st) != 0)
            return QStringLiteral("missing");
        return QString::number(st.st_mode & 07777, 8);
    }

    // The temporaries a killed write left below TRAINSET.
    QStringList temporariesLeft() const
    {
        QStringList left;
        QDirIterator it(trainset(), {"*.vtmp"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << QDir(trainset()).relativeFilePath(it.next());
        return left;
    }

    // The tree without the temporaries a kill left (the next start-up of the run that
    // made them removes them), the engine file under the name it had first.
    QMap<QString, QByteArray> treeAsTheUserSeesIt() const
    {
        QMap<QString, QByteArray> tree = snapshotTree();
        tree.removeIf([](const auto& entry) { return entry.key().endsWith(QStringLiteral(".vtmp")); });
        if (tree.contains("TARGET/TARGET.ENG"))
            tree.insert("TARGET/Target.eng", tree.take("TARGET/TARGET.ENG"));
        return tree;
    }

    // The user's own restore after whatever a killed alias left: it fails nowhere and
    // leaves no backup of the engine behind. Empty when so.
    QString restoredAfterAKill()
    {
        answers.script.asked.clear();
        restoreEngine(context(), "Target.eng");
        if (answers.script.asked.size() != 1)
            return QStringLiteral("asked %1 times").arg(answers.script.asked.size());
        const QString said = answers.script.asked[0].text;
        const QString backupFolder = QDir::toNativeSeparators(trainset() + "/TARGET/TARGET.ENG.bk.files");
        // An alias killed right after it made its backup folder left nothing in it but,
        // at most, its mark stopped part-way.
        if (!saysRestoredWhole(said) && said != kNothingToRestore
            && said != kNothingToRestore + u'\n' + partialBackupTakenBack(backupFolder)
            && said != kNothingToRestore + u'\n' + emptyBackupFolderRemoved(backupFolder))
            return QStringLiteral("said: ") + said;
        QStringList left;
        for (const QString& name : QDir(trainset() + "/TARGET").entryList(QDir::AllEntries | QDir::Hidden
                                                                           | QDir::NoDotAndDotDot))
            if (name.contains(QStringLiteral(".bk"), Qt::CaseInsensitive) && !name.endsWith(QStringLiteral(".vtmp")))
                left << name;
        return left.isEmpty() ? QString() : QStringLiteral("backups left: ") + left.join(u' ');
    }

    // A restore that leaves no backup behind; empty when it did.
    QString restoredWhole()
    {
        answers.script.asked.clear();
        if (!restoreEngine(context(), "Target.eng"))
            return QStringLiteral("not restored: ")
                + (answers.script.asked.isEmpty() ? QString() : answers.script.asked.last().text);
        if (answers.script.asked.size() != 1 || !saysRestoredWhole(answers.script.asked[0].text))
            return QStringLiteral("said: ") + answers.script.asked.last().text;
        QStringList left;
        for (const QString& name : QDir(trainset() + "/TARGET").entryList(QDir::AllEntries | QDir::Hidden
                                                                           | QDir::NoDotAndDotDot))
            if (name.contains(QStringLiteral(".bk"), Qt::CaseInsensitive))
                left << name;
        return left.isEmpty() ? QString() : QStringLiteral("backups left: ") + left.join(u' ');
    }
};

} // namespace

TEST_F(AliasOwnersTest, WhatTheSuperUserMakesStaysTheUsersAndTheUserRestoresIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as the super-user on another user's installation needs the super-user";
    if (const QString why = msts.whyOthersCannotReach() + trash.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const std::vector<Alias> aliases = everyAlias();
    for (const Alias& alias : aliases) {
        for (const bool userRestores : {true, false}) {
            SCOPED_TRACE(std::string(alias.what) + (userRestores ? ", restored by the user" : ", restored as well"));
            ASSERT_NO_FATAL_FAILURE(reset(alias.targetHasCabView));
            const QMap<QString, QByteArray> before = snapshotTree();
            ASSERT_TRUE(alias.run()) << (answers.script.asked.isEmpty()
                                                  ? std::string()
                                                  : answers.script.asked.last().text.toStdString());
            EXPECT_EQ(notTheUsers().toStdString(), "");
            // The backup is the engine's: its mode too.
            EXPECT_EQ(modeOf("TARGET/TARGET.ENG.bk"), QStringLiteral("640"));
            EXPECT_EQ(modeOf("TARGET/Target.eng"), QStringLiteral("640"));

            if (userRestores) {
                QString whyNot;
                const std::optional<QString> said = asTheUser([this] { return restoredWhole(); }, &whyNot);
                if (!said)
                    GTEST_SKIP() << whyNot.toStdString();
                EXPECT_EQ(said->toStdString(), "");
            } else {
                EXPECT_EQ(restoredWhole().toStdString(), "");
            }
            EXPECT_EQ(notTheUsers().toStdString(), "");
            // Every byte as it was before the alias; only the engine file's name is now
            // in upper case when it was rewritten.
            QMap<QString, QByteArray> after = snapshotTree();
            if (after.contains("TARGET/TARGET.ENG"))
                after.insert("TARGET/Target.eng", after.take("TARGET/TARGET.ENG"));
            EXPECT_EQ(after, before);
        }
    }
}

// A full disk after any file operation of an alias by the super-user, the owner and
// mode steps of new files and folders included: the alias is taken back whole, and
// nothing of the super-user's is left in the user's installation.
TEST_F(AliasOwnersTest, AFailureAfterAnyFileOperationLeavesTheUsersInstallationAsItWas)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as the super-user on another user's installation needs the super-user";
    const auto alias = [this] { return aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}); };
    ASSERT_NO_FATAL_FAILURE(reset(false));
    QStringList operations;
    setFileOperationProbe([&operations](const char* operation) { return operations << operation, 0; });
    const bool aliased = alias();
    setFileOperationProbe({});
    ASSERT_TRUE(aliased);
    for (const char* step : {"make folder", "create", "mode", "rename"})
        ASSERT_TRUE(operations.contains(QLatin1String(step))) << operations.join(u',').toStdString();
    for (qsizetype step = 0; step < operations.size(); ++step) {
        SCOPED_TRACE("the disk full after operation " + std::to_string(step + 1) + ", "
                     + operations[step].toStdString());
        ASSERT_NO_FATAL_FAILURE(reset(false));
        const QMap<QString, QByteArray> before = snapshotTree();
        const QStringList foldersBefore = foldersBelowTrainset();
        qsizetype count = 0;
        setFileOperationProbe([&](const char*) { return count++ == step ? ENOSPC : 0; });
        const bool done = alias();
        setFileOperationProbe({});
        EXPECT_EQ(notTheUsers().toStdString(), "");
        if (!done) {
            // Only the engine file's name may have come back in upper case.
            QMap<QString, QByteArray> after = snapshotTree();
            if (after.contains("TARGET/TARGET.ENG"))
                after.insert("TARGET/Target.eng", after.take("TARGET/TARGET.ENG"));
            EXPECT_EQ(after, before);
            EXPECT_EQ(foldersBelowTrainset(), foldersBefore);
            ASSERT_FALSE(answers.script.asked.isEmpty());
            EXPECT_TRUE(answers.script.asked.last().text.endsWith(kLeftAsItWas))
                << answers.script.asked.last().text.toStdString();
        }
    }
}

// The super-user's alias killed right after any file operation or step of its own: no
// entry it leaves in the user's installation is the super-user's, the user's own
// restore brings every byte back and leaves no backup behind, and the next start-up
// of the super-user's runs removes the temporaries the killed one left.
TEST_F(AliasOwnersTest, AKillAfterAnyStepLeavesNothingOfTheSuperUsersAndTheUserRestoresIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as the super-user on another user's installation needs the super-user";
    if (const QString why = msts.whyOthersCannotReach() + trash.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // The killed runs' scratch folders, and the start-up's clean-up, in a place of the test's.
    const QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    for (const Alias& alias : everyAlias()) {
        SCOPED_TRACE(alias.what);
        ASSERT_NO_FATAL_FAILURE(reset(alias.targetHasCabView));
        int steps = 0;
        setFileOperationProbe([&steps](const char*) { return ++steps, 0; });
        setAliasStepHook([&steps] { ++steps; });
        const bool aliased = alias.run();
        setFileOperationProbe({});
        setAliasStepHook({});
        ASSERT_TRUE(aliased);
        for (int step = 1; step <= steps; ++step) {
            SCOPED_TRACE("killed after step " + std::to_string(step));
            ASSERT_NO_FATAL_FAILURE(reset(alias.targetHasCabView));
            const QMap<QString, QByteArray> before = snapshotTree();
            {
                const ScopedEnvironment place("VANTOREL_SCRATCH_BASE", scratch.path());
                ASSERT_TRUE(killedAfterStep(step, alias.run)) << "not killed";
            }
            EXPECT_EQ(notTheUsers().toStdString(), "");

            QString whyNot;
            const std::optional<QString> said =
                asTheUser([this] { return restoredAfterAKill(); }, &whyNot);
            if (!said)
                GTEST_SKIP() << whyNot.toStdString();
            EXPECT_EQ(said->toStdString(), "");
            EXPECT_EQ(notTheUsers().toStdString(), "");
            EXPECT_EQ(treeAsTheUserSeesIt(), before);

            const ScopedEnvironment place("VANTOREL_SCRATCH_BASE", scratch.path());
            ScratchFolder::removeLeftovers({}, QDateTime::currentDateTimeUtc().addSecs(2));
            EXPECT_TRUE(temporariesLeft().isEmpty()) << temporariesLeft().join(u' ').toStdString();
        }
    }
}

// Without an engine backup, the restore brings back from the backup folder a stopped
// alias left only files of the user's own (the installation's owner's, when the
// super-user restores): what another user put there is neither brought back as the
// user's nor removed, and is named with its owner. A backup folder that is another
// user's is not taken for one at all.
TEST_F(AliasOwnersTest, ARestoreWithoutTheEngineBackupBringsBackOnlyTheUsersOwnFiles)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString root = backupRoot;
    const QString other = ofTheOtherUser();
    // The super-user in the user's installation, and the user.
    for (const bool byTheUser : {false, true}) {
        SCOPED_TRACE(byTheUser ? "restored by the user" : "restored by the super-user");
        ASSERT_NO_FATAL_FAILURE(reset(true));
        const QMap<QString, QByteArray> original = snapshotTree();
        ASSERT_TRUE(aliasStoppedBeforeTheEngineBackup());
        ASSERT_EQ(notTheUsers().toStdString(), "");
        // Another user's: a cab view the engine's folder lacks, and a sound file it
        // holds alike. The user's own: the copy of a sound file the folder lost since.
        writeFile(root + "CABVIEW/lost.cvf", cvf({"Graphic ( lost.ace )"}));
        ASSERT_TRUE(giveToAnotherUser(root + "CABVIEW/lost.cvf"));
        const QByteArray sound = fileBytes(root + "SOUND/teng.sms");
        ASSERT_TRUE(QFile::remove(trainset() + u'/' + root + "SOUND/teng.sms"));
        writeFile(root + "SOUND/teng.sms", sound);
        ASSERT_TRUE(giveToAnotherUser(root + "SOUND/teng.sms"));
        ASSERT_TRUE(QFile::remove(trainset() + "/TARGET/SOUND/tcab.sms"));
        const QString expected = kNothingToRestore + u'\n' + partialBackupKept(native(root).chopped(1)) + u'\n'
            + kPartialBroughtBack + u'\n' + native("TARGET/SOUND/tcab.sms") + u'\n' + kOthersNotBroughtBack + u'\n'
            + native(root + "CABVIEW/lost.cvf") + other + u'\n' + native(root + "SOUND/teng.sms") + other;
        const auto restoreSays = [&] { return restoreSaysOnly(expected); };
        QString whyNot;
        const std::optional<QString> said = byTheUser ? asTheUser(restoreSays, &whyNot) : restoreSays();
        if (!said)
            GTEST_SKIP() << whyNot.toStdString();
        EXPECT_EQ(said->toStdString(), "");
        // Nothing of the other user's came into the engine's folders, and what came back
        // is the user's.
        EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/CABVIEW/lost.cvf"));
        EXPECT_EQ(fileBytes("TARGET/SOUND/tcab.sms"), original["TARGET/SOUND/tcab.sms"]);
        EXPECT_EQ(ownerOf("TARGET/SOUND/tcab.sms"), kNobody);
        EXPECT_EQ(fileBytes(root + "CABVIEW/lost.cvf"), cvf({"Graphic ( lost.ace )"}));
        EXPECT_EQ(ownerOf(root + "CABVIEW/lost.cvf"), kAnotherUser);
        EXPECT_EQ(fileBytes(root + "SOUND/teng.sms"), sound);
        EXPECT_EQ(fileBytes("TARGET/SOUND/teng.sms"), original["TARGET/SOUND/teng.sms"]);
    }

    // An erased folder that holds files of another user's beside the user's own, one a
    // level down, stays whole where it is, and it and each of theirs are named.
    ASSERT_NO_FATAL_FAILURE(reset(true));
    ASSERT_TRUE(aliasStoppedBeforeTheEngineBackup());
    const QByteArray ownSound = fileBytes("TARGET/SOUND/teng.sms");
    ASSERT_TRUE(QDir(trainset() + "/TARGET/SOUND").removeRecursively());
    ASSERT_TRUE(QDir(trainset() + u'/' + root + "SOUND").removeRecursively());
    ASSERT_TRUE(QDir().mkpath(trainset() + u'/' + root + "SOUND.erased"));
    writeFile(root + "SOUND.erased/teng.sms", ownSound);
    writeFile(root + "SOUND.erased/zz.txt", "another user's");
    writeFile(root + "SOUND.erased/sub/mine.txt", "the user's");
    writeFile(root + "SOUND.erased/sub/yy.txt", "another user's too");
    ASSERT_TRUE(giveTree(trainset(), kNobody));
    ASSERT_TRUE(giveToAnotherUser(root + "SOUND.erased/zz.txt"));
    ASSERT_TRUE(giveToAnotherUser(root + "SOUND.erased/sub/yy.txt"));
    answers.script.asked.clear();
    EXPECT_TRUE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(kNothingToRestore + u'\n' + partialBackupKept(native(root).chopped(1)) + u'\n' + kNotBroughtBack
                          + u'\n' + native(root + "SOUND.erased") + u'\n' + kOthersNotBroughtBack + u'\n'
                          + native(root + "SOUND.erased/sub/yy.txt") + other + u'\n'
                          + native(root + "SOUND.erased/zz.txt") + other,
                      MessageIcon::Exclamation);
    EXPECT_EQ(fileBytes(root + "SOUND.erased/teng.sms"), ownSound);
    EXPECT_EQ(ownerOf(root + "SOUND.erased/zz.txt"), kAnotherUser);

    // The backup folder itself another user's, though it bears the mark.
    ASSERT_NO_FATAL_FAILURE(reset(true));
    ASSERT_TRUE(aliasStoppedBeforeTheEngineBackup());
    ASSERT_TRUE(giveToAnotherUser(root));
    const QMap<QString, QByteArray> before = snapshotTree();
    answers.script.asked.clear();
    EXPECT_FALSE(restoreEngine(context(), "Target.eng"));
    expectOnlyMessage(kNothingToRestore + u'\n'
                          + notAnAliasBackup(native(root).chopped(1), belongsToAnotherUser(OwnHome::userName(kAnotherUser))),
                      MessageIcon::Exclamation);
    EXPECT_EQ(snapshotTree(), before);
}

// With the engine backup too, what another user put into the backup folder (a cab view
// the engine lacks, the copy of a sound file) is neither brought back as the user's nor
// removed, and is named with its owner; the user's own copies come back. The backup
// folders that hold them are kept whole where they are, as the message says, and a
// later Restore clears what the user's is of them, calling them what they are.
TEST_F(AliasOwnersTest, ARestoreWithTheEngineBackupBringsBackOnlyTheUsersOwnFiles)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString root = backupRoot;
    const QString other = ofTheOtherUser();
    for (const bool byTheUser : {false, true}) {
        SCOPED_TRACE(byTheUser ? "restored by the user" : "restored by the super-user");
        ASSERT_NO_FATAL_FAILURE(reset(true));
        const QMap<QString, QByteArray> original = snapshotTree();
        ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        writeFile(root + "CABVIEW/lost.cvf", cvf({"Graphic ( lost.ace )"}));
        ASSERT_TRUE(giveToAnotherUser(root + "CABVIEW/lost.cvf"));
        ASSERT_TRUE(giveToAnotherUser(root + "SOUND/tcab.sms"));
        const QString othersLeft = kOthersNotBroughtBack + u'\n' + native(root + "CABVIEW/lost.cvf") + other + u'\n'
            + native(root + "SOUND/tcab.sms") + other;
        const QString expected =
            restored("Target engine") + u'\n' + kBackupFolderKeptWhole + u'\n' + native(root + "CABVIEW") + u'\n' + native(root + "SOUND") + u'\n'
            + othersLeft;
        const QString later = kNothingToRestore + u'\n' + partialBackupKept(native(root).chopped(1), true) + u'\n'
            + othersLeft;
        const auto restoreSays = [&] {
            const QString first = restoreSaysOnly(expected);
            return first.isEmpty() ? restoreSaysOnly(later) : first;
        };
        QString whyNot;
        const std::optional<QString> said = byTheUser ? asTheUser(restoreSays, &whyNot) : restoreSays();
        if (!said)
            GTEST_SKIP() << whyNot.toStdString();
        EXPECT_EQ(said->toStdString(), "");
        EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/CABVIEW/lost.cvf"));
        EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/SOUND/tcab.sms"));
        EXPECT_EQ(fileBytes("TARGET/SOUND/teng.sms"), original["TARGET/SOUND/teng.sms"]);
        EXPECT_EQ(ownerOf("TARGET/SOUND/teng.sms"), kNobody);
        EXPECT_EQ(fileBytes("TARGET/CABVIEW/target.cvf"), original["TARGET/CABVIEW/target.cvf"]);
        EXPECT_EQ(fileBytes(root + "CABVIEW/lost.cvf"), cvf({"Graphic ( lost.ace )"}));
        EXPECT_EQ(ownerOf(root + "CABVIEW/lost.cvf"), kAnotherUser);
        EXPECT_EQ(fileBytes(root + "SOUND/tcab.sms"), original["TARGET/SOUND/tcab.sms"]);
        EXPECT_EQ(ownerOf(root + "SOUND/tcab.sms"), kAnotherUser);
        EXPECT_EQ(listing(root + "CABVIEW"), QStringList{"lost.cvf"});
        EXPECT_EQ(listing(root + "SOUND"), QStringList{"tcab.sms"});
    }
}

// On a shared installation (the engine's cab-view and sound folders writable by the
// group), what another user put there after the alias stays where it is, theirs, and is
// named with its owner: files the backup does not name, and a file under a copy's name,
// which the copy is then not written over (it stays in its backup folder, which is kept
// whole). A file of the user's own under a copy's name goes to the trash and is named.
// Whether the super-user with the user's home restores, or the user.
TEST_F(AliasOwnersTest, ARestoreLeavesAnotherUsersFilesInTheEnginesFoldersAndTrashesOnlyTheUsersOwn)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString root = backupRoot;
    const QString other = ofTheOtherUser();
    const QByteArray mine = cvf({"Graphic ( updated.ace )"});
    const QByteArray theirs = sms({"File ( \"theirs.wav\" -1 )"});
    const QStringList theirFiles = {"TARGET/CABVIEW/theirs.cvf", "TARGET/SOUND/teng.sms", "TARGET/SOUND/theirs.sms"};
    for (const bool byTheUser : {false, true}) {
        SCOPED_TRACE(byTheUser ? "restored by the user" : "restored by the super-user");
        ASSERT_NO_FATAL_FAILURE(reset(true));
        const QMap<QString, QByteArray> original = snapshotTree();
        ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        for (const char* folder : {"TARGET/CABVIEW", "TARGET/SOUND"})
            ASSERT_EQ(::chmod(QFile::encodeName(trainset() + u'/' + folder).constData(), 0775), 0);
        writeFile("TARGET/CABVIEW/target.cvf", mine);
        ASSERT_EQ(::lchown(QFile::encodeName(trainset() + "/TARGET/CABVIEW/target.cvf").constData(), kNobody, kNobody), 0);
        for (const QString& file : theirFiles) {
            writeFile(file, theirs);
            ASSERT_TRUE(giveToAnotherUser(file));
        }
        const QString expected =
            restoredWithInPlace({"TARGET/CABVIEW/target.cvf"})
            + u'\n' + kNotBroughtBack + u'\n' + native(root + "SOUND/teng.sms") + u'\n' + kBackupFolderKeptWhole
            + u'\n' + native(root + "SOUND") + u'\n' + kOthersNotBroughtBack + u'\n' + native(theirFiles[0]) + other
            + u'\n' + native(theirFiles[1]) + other + u'\n' + native(theirFiles[2]) + other;
        const auto restoreSays = [&] { return restoreSaysOnly(expected); };
        // The super-user's trash is the super-user's own (here one of the test's).
        const ScopedEnvironment dataPlace("XDG_DATA_HOME", byTheUser ? trash.path() : superUsersData.path());
        const auto inTrash = [&](const QString& name) {
            QFile file((byTheUser ? trash.path() : superUsersData.path()) + "/Trash/files/" + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<not in the trash>");
        };
        QString whyNot;
        const std::optional<QString> said = byTheUser ? asTheUser(restoreSays, &whyNot) : restoreSays();
        if (!said)
            GTEST_SKIP() << whyNot.toStdString();
        EXPECT_EQ(said->toStdString(), "");
        EXPECT_EQ(fileBytes("TARGET/CABVIEW/target.cvf"), original["TARGET/CABVIEW/target.cvf"]);
        EXPECT_EQ(ownerOf("TARGET/CABVIEW/target.cvf"), kNobody);
        EXPECT_EQ(inTrash("target.cvf"), mine);
        EXPECT_EQ(fileBytes("TARGET/SOUND/tcab.sms"), original["TARGET/SOUND/tcab.sms"]);
        EXPECT_EQ(fileBytes(root + "SOUND/teng.sms"), original["TARGET/SOUND/teng.sms"]);
        for (const QString& file : theirFiles) {
            EXPECT_EQ(fileBytes(file), theirs) << file.toStdString();
            EXPECT_EQ(ownerOf(file), kAnotherUser) << file.toStdString();
            EXPECT_EQ(inTrash(QFileInfo(file).fileName()), "<not in the trash>") << file.toStdString();
        }
    }
}

// Another user's file one level down in a sub-folder erased after a folder alias stays
// where it is and is named with its owner, as such: the user's own entries beside it
// come back into a folder made anew, or into the folder of that name the engine's folder
// holds again; a file of the same name there keeps the erased one where it is, named for
// that.
TEST_F(AliasOwnersTest, AnotherUsersFileInAnErasedSubFolderIsNamedWithItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user need the super-user";
    const QString erased = "TARGET/TARGET.ENG.bk.files/CABVIEW.erased/";
    const QString other = ofTheOtherUser();
    for (const bool madeAgain : {false, true}) {
        SCOPED_TRACE(madeAgain ? "the engine has the sub-folder again" : "the engine lacks it");
        ASSERT_NO_FATAL_FAILURE(reset(true));
        const QMap<QString, QByteArray> original = snapshotTree();
        const QString cab = trainset() + "/DASH9/CABVIEW/dash9.cvf";
        ASSERT_TRUE(aliasCabsFromFolder(context(), "Target.eng", cab));
        answers.script.queue(Answer::Ok);
        offerSubFolderErase(context(), "CABVIEW", engines.findByFileName("Target.eng"), {cab});
        ASSERT_TRUE(QFileInfo::exists(trainset() + u'/' + erased));
        writeFile(erased + "sub/mine.txt", "the user's");
        writeFile(erased + "sub/theirs.txt", "another user's");
        if (madeAgain)
            writeFile("TARGET/CABVIEW/sub/mine.txt", "made since");
        ASSERT_TRUE(giveTree(trainset(), kNobody));
        ASSERT_TRUE(giveToAnotherUser(erased + "sub/theirs.txt"));
        answers.script.asked.clear();
        ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
        QMap<QString, QByteArray> expected = original;
        if (madeAgain) {
            expectOnlyMessage(restored("Target engine") + u'\n' + kErasedNotBroughtBack + u'\n'
                                  + native(erased + "sub/mine.txt") + u'\n' + kOthersNotBroughtBack + u'\n'
                                  + native(erased + "sub/theirs.txt") + other,
                              MessageIcon::Exclamation);
            expected.insert(erased + "sub/mine.txt", "the user's");
            expected.insert("TARGET/CABVIEW/sub/mine.txt", "made since");
        } else {
            expectOnlyMessage(restored("Target engine") + u'\n' + kOthersNotBroughtBack + u'\n'
                                  + native(erased + "sub/theirs.txt") + other,
                              MessageIcon::Exclamation);
            expected.insert("TARGET/CABVIEW/sub/mine.txt", "the user's");
            EXPECT_EQ(ownerOf("TARGET/CABVIEW/sub"), kNobody);
        }
        expected.insert(erased + "sub/theirs.txt", "another user's");
        expected.insert("TARGET/TARGET.ENG.bk.files/.alias-backup",
                        fileBytes("TARGET/TARGET.ENG.bk.files/.alias-backup"));
        EXPECT_EQ(snapshotTree(), expected);
        EXPECT_EQ(ownerOf(erased + "sub/theirs.txt"), kAnotherUser);
    }
}

// Another user's cab-view and sound files in the engine's folders before the alias stay
// where they are through the alias and the Restore, theirs: they are not taken into the
// backup, and the Restore names them. An alias that would write a file under the name of
// another user's file there changes nothing and says why.
TEST_F(AliasOwnersTest, AnAliasLeavesAnotherUsersFilesInTheEnginesFolders)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of another user need the super-user";
    const QString other = ofTheOtherUser();
    const QByteArray theirs = cvf({"Graphic ( theirs.ace )"});
    ASSERT_NO_FATAL_FAILURE(reset(true));
    for (const char* file : {"TARGET/CABVIEW/theirs.cvf", "TARGET/SOUND/theirs.sms"}) {
        writeFile(file, theirs);
        ASSERT_TRUE(giveToAnotherUser(file));
    }
    const QMap<QString, QByteArray> original = snapshotTree();
    ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    EXPECT_EQ(listing("TARGET/CABVIEW"), (QStringList{"dash9.cvf", "old.ace", "theirs.cvf"}));
    EXPECT_EQ(listing("TARGET/TARGET.ENG.bk.files/CABVIEW"), QStringList{"target.cvf"});
    EXPECT_EQ(listing("TARGET/TARGET.ENG.bk.files/SOUND"), (QStringList{"tcab.sms", "teng.sms"}));
    EXPECT_EQ(restoreSaysOnly(restored("Target engine") + u'\n' + kOthersNotBroughtBack + u'\n' + native("TARGET/CABVIEW/theirs.cvf") + other
                              + u'\n' + native("TARGET/SOUND/theirs.sms") + other)
                  .toStdString(),
              "");
    EXPECT_EQ(snapshotTree(), original);
    EXPECT_EQ(ownerOf("TARGET/CABVIEW/theirs.cvf"), kAnotherUser);

    // Theirs under the name of the cab view the alias copies.
    writeFile("TARGET/CABVIEW/DASH9.CVF", theirs);
    ASSERT_TRUE(giveToAnotherUser("TARGET/CABVIEW/DASH9.CVF"));
    const QMap<QString, QByteArray> before = snapshotTree();
    answers.script.asked.clear();
    EXPECT_FALSE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
    expectOnlyMessage(belongsToAnotherUserUnchanged(native("TARGET/CABVIEW/DASH9.CVF"), OwnHome::userName(kAnotherUser)),
                      MessageIcon::Critical);
    EXPECT_EQ(snapshotTree(), before);
}

// A cab view of another user's in a sub-folder erased after a folder alias is no file
// of the engine's: an alias from an engine afterwards makes no copy of it in its backup
// (the super-user would give the copy to that user, the user would take it for their
// own), so Restore never brings it back into the engine's folder as the user's, and
// names it where it stays. The engine's own cab view that the erased folder kept comes
// back as it was, and is not said to have gone to the trash.
TEST_F(AliasOwnersTest, AnotherUsersFileInAnErasedSubFolderIsNeverCopiedIntoTheBackup)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString erased = backupRoot + "CABVIEW.erased/";
    const QByteArray theirs = cvf({"Graphic ( theirs.ace )"});
    for (const bool byTheUser : {false, true}) {
        SCOPED_TRACE(byTheUser ? "by the user" : "by the super-user");
        ASSERT_NO_FATAL_FAILURE(reset(true));
        ASSERT_EQ(::chmod(QFile::encodeName(trainset() + "/TARGET/CABVIEW").constData(), 0777), 0);
        writeFile("TARGET/CABVIEW/theirs.cvf", theirs);
        ASSERT_TRUE(giveTree(trainset(), kNobody));
        ASSERT_TRUE(giveToAnotherUser("TARGET/CABVIEW/theirs.cvf"));
        QMap<QString, QByteArray> expected = snapshotTree();
        expected.insert(erased + "theirs.cvf", expected.take("TARGET/CABVIEW/theirs.cvf"));
        const QString expectedText = restored("Target engine") + u'\n' + kOthersNotBroughtBack + u'\n'
            + native(erased + "theirs.cvf") + ofTheOtherUser();
        const auto aliasAndRestore = [&]() -> QString {
            const QString cab = trainset() + "/DASH9/CABVIEW/dash9.cvf";
            if (!aliasCabsFromFolder(context(), "Target.eng", cab))
                return QStringLiteral("no folder alias");
            answers.script.queue(Answer::Ok);
            offerSubFolderErase(context(), "CABVIEW", engines.findByFileName("Target.eng"), {cab});
            if (!aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}))
                return QStringLiteral("no alias from an engine");
            const QStringList copies = listing(backupRoot + "CABVIEW");
            if (copies != QStringList{"target.cvf"})
                return QStringLiteral("the backup holds ") + copies.join(u' ');
            return restoreSaysOnly(expectedText);
        };
        QString whyNot;
        const std::optional<QString> said = byTheUser ? asTheUser(aliasAndRestore, &whyNot) : aliasAndRestore();
        if (!said)
            GTEST_SKIP() << whyNot.toStdString();
        EXPECT_EQ(said->toStdString(), "");
        expected.insert(backupRoot + ".alias-backup", fileBytes(backupRoot + ".alias-backup"));
        EXPECT_EQ(treeAsTheUserSeesIt(), expected);
        EXPECT_EQ(ownerOf(erased + "theirs.cvf"), kAnotherUser);
        EXPECT_EQ(ownerOf("TARGET/CABVIEW/target.cvf"), kNobody);
    }
}

// A cab view of the user's that another user puts in place of (or beside) one the
// alias read, while the alias backs the folder up, is never taken for the one read: the
// alias neither deletes theirs nor moves it into the trash, takes back what it did and
// says why.
TEST_F(AliasOwnersTest, AFileAnotherUserPutsInPlaceOfOneTheAliasReadStaysTheirs)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    struct Case {
        const char* what;
        bool sameBytes; // the backup then holds its bytes: the alias would delete it outright
    };
    for (const Case& c : {Case{"with the bytes the backup holds", true}, Case{"with other bytes", false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(reset(true));
        const QString inEngine = trainset() + "/TARGET/CABVIEW/target.cvf";
        const QByteArray theirs = c.sameBytes ? fileBytes("TARGET/CABVIEW/target.cvf") : cvf({"Graphic ( theirs.ace )"});
        QMap<QString, QByteArray> expected = snapshotTree();
        expected["TARGET/CABVIEW/target.cvf"] = theirs;
        const QString kept = trainset() + u'/' + backupRoot + "CABVIEW";
        bool swapped = false;
        setAliasStepHook([&] {
            if (swapped || !QFileInfo::exists(kept))
                return;
            swapped = true;
            QFile::remove(inEngine);
            writeFile("TARGET/CABVIEW/target.cvf", theirs);
            giveToAnotherUser("TARGET/CABVIEW/target.cvf");
        });
        answers.script.asked.clear();
        const bool aliased = aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias});
        setAliasStepHook({});
        ASSERT_TRUE(swapped);
        EXPECT_FALSE(aliased);
        ASSERT_EQ(answers.script.asked.size(), 1);
        EXPECT_TRUE(answers.script.asked[0].text.endsWith("\n" + kLeftAsItWas)) << answers.script.asked[0].text.toStdString();
        EXPECT_TRUE(answers.script.asked[0].text.contains(native("TARGET/CABVIEW/target.cvf")));
        EXPECT_EQ(treeAsTheUserSeesIt(), expected);
        EXPECT_EQ(ownerOf("TARGET/CABVIEW/target.cvf"), kAnotherUser);
        EXPECT_FALSE(QFileInfo::exists(superUsersData.path() + "/Trash/files/target.cvf"));
    }
}

// A cab view the alias wrote that another user puts a file of theirs in place of before
// the alias fails (on a full disk) is no longer the alias's to take back: theirs stays,
// and the failure names it as not put back as it was.
TEST_F(AliasOwnersTest, AFailedAliasLeavesAFileAnotherUserPutInPlaceOfOneItWrote)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_NO_FATAL_FAILURE(reset(true));
    const QByteArray theirs = cvf({"Graphic ( theirs.ace )"});
    EXPECT_TRUE(failedAliasNamesTheCabViewPutInPlace([&] {
        writeFile("TARGET/CABVIEW/dash9.cvf", theirs);
        giveToAnotherUser("TARGET/CABVIEW/dash9.cvf");
    }));
    EXPECT_EQ(fileBytes("TARGET/CABVIEW/dash9.cvf"), theirs);
    EXPECT_EQ(ownerOf("TARGET/CABVIEW/dash9.cvf"), kAnotherUser);
}

// The engine's cab-view and sound files 0640, of a group the user is in and of one the
// user is not in: the alias's copies keep each file's group, and Restore gives each file
// back with it, whoever restores where that one may give it (the super-user any, the
// user a group of theirs). A file the user cannot give its group comes back with the
// user's, which gets no more than others (here nothing): never another group's reading.
TEST_F(AliasOwnersTest, FilesComeBackWithTheGroupTheirCopiesKept)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    constexpr gid_t kUsersGroup = 4243;  // the user is in it (when the user restores)
    constexpr gid_t kOthersGroup = 4244; // the user is not
    const QString root = backupRoot;
    const auto groupAndMode = [this](const QString& relative) {
        struct stat st {};
        if (::lstat(QFile::encodeName(trainset() + u'/' + relative).constData(), &st) != 0)
            return QStringLiteral("missing");
        return QStringLiteral("%1 %2").arg(st.st_gid).arg(st.st_mode & 07777, 0, 8);
    };
    const auto group = [](gid_t gid) { return QStringLiteral("%1 640").arg(gid); };
    for (const bool byTheUser : {false, true}) {
        SCOPED_TRACE(byTheUser ? "restored by the user" : "restored by the super-user");
        ASSERT_NO_FATAL_FAILURE(reset(true));
        const QMap<QString, QByteArray> original = snapshotTree();
        for (const auto& [file, gid] : {std::pair{"TARGET/CABVIEW/target.cvf", kUsersGroup},
                                        std::pair{"TARGET/SOUND/teng.sms", kOthersGroup}}) {
            const QByteArray path = QFile::encodeName(trainset() + u'/' + file);
            ASSERT_EQ(::lchown(path.constData(), kNobody, gid), 0);
            ASSERT_EQ(::chmod(path.constData(), 0640), 0);
        }
        ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        EXPECT_EQ(groupAndMode(root + "CABVIEW/target.cvf"), group(kUsersGroup));
        EXPECT_EQ(groupAndMode(root + "SOUND/teng.sms"), group(kOthersGroup));

        QString whyNot;
        const std::optional<QString> said = !byTheUser ? std::optional<QString>(restoredWhole()) : checkedInChild(
            [this]() -> QString {
                const gid_t groups[] = {kUsersGroup};
                if (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                    return QStringLiteral("the child could not become the user");
                qputenv("XDG_DATA_HOME", trash.path().toUtf8());
                qputenv("VANTOREL_SCRATCH_BASE", (usersScratch.path() + QStringLiteral("/scratch")).toUtf8());
                return restoredWhole();
            },
            &whyNot);
        if (!said)
            GTEST_SKIP() << whyNot.toStdString();
        EXPECT_EQ(said->toStdString(), "");
        QMap<QString, QByteArray> after = snapshotTree();
        if (after.contains("TARGET/TARGET.ENG"))
            after.insert("TARGET/Target.eng", after.take("TARGET/TARGET.ENG"));
        EXPECT_EQ(after, original);
        EXPECT_EQ(groupAndMode("TARGET/CABVIEW/target.cvf"), group(kUsersGroup));
        EXPECT_EQ(groupAndMode("TARGET/SOUND/teng.sms"),
                  byTheUser ? QStringLiteral("%1 600").arg(kNobody) : group(kOthersGroup));
    }

    // The super-user's Restore killed after any step: the next one brings every file back
    // with its group.
    const auto aliased = [&] {
        reset(true);
        for (const auto& [file, gid] : {std::pair{"TARGET/CABVIEW/target.cvf", kUsersGroup},
                                        std::pair{"TARGET/SOUND/teng.sms", kOthersGroup}}) {
            const QByteArray path = QFile::encodeName(trainset() + u'/' + file);
            EXPECT_EQ(::lchown(path.constData(), kNobody, gid), 0);
            EXPECT_EQ(::chmod(path.constData(), 0640), 0);
        }
        const QMap<QString, QByteArray> original = snapshotTree();
        EXPECT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        return original;
    };
    aliased();
    int steps = 0;
    setFileOperationProbe([&steps](const char*) { return ++steps, 0; });
    setAliasStepHook([&steps] { ++steps; });
    ASSERT_EQ(restoredWhole().toStdString(), "");
    setFileOperationProbe({});
    setAliasStepHook({});
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("the restore killed after step " + std::to_string(step));
        const QMap<QString, QByteArray> original = aliased();
        ASSERT_TRUE(killedAfterStep(step, [this] { restoreEngine(context(), "Target.eng"); })) << "not killed";
        EXPECT_EQ(restoredAfterAKill().toStdString(), "");
        EXPECT_EQ(treeAsTheUserSeesIt(), original);
        EXPECT_EQ(groupAndMode("TARGET/CABVIEW/target.cvf"), group(kUsersGroup));
        EXPECT_EQ(groupAndMode("TARGET/SOUND/teng.sms"), group(kOthersGroup));
    }
}

// A sub-folder erased after a folder alias that holds another user's file comes back
// entry by entry into a folder made anew, one level down too: each such folder has the
// group, mode and the access and default ACLs of the one it stands for, so nothing that
// comes back into it is more open than it was (under a umask of 022, the group's own
// cab-view folder 0770 would come back 0755, readable by everyone). A Restore killed after
// any step leaves them no more open either, and the next one, which brings everything
// back, gives a folder the killed one made the access it was still to have.
TEST_F(AliasOwnersTest, AFolderMadeAnewForAnErasedOneIsNoMoreOpenThanIt)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const mode_t oldMask = ::umask(022);
    const bool acls = whyNoAccessAcls(trainset()).isEmpty();
    AccessAcl group;
    group.users = {{kAnotherUser, 5}};
    group.others = 0;
    const auto modeBits = [this](const QString& relative) {
        struct stat st {};
        return ::lstat(QFile::encodeName(trainset() + u'/' + relative).constData(), &st) == 0 ? st.st_mode & 07777
                                                                                            : 07777u;
    };
    const auto accessOf = [&](const QString& relative) {
        const QByteArray path = QFile::encodeName(trainset() + u'/' + relative);
        QByteArray defaults(1024, '\0');
        const ssize_t got = ::getxattr(path.constData(), "system.posix_acl_default", defaults.data(), size_t(defaults.size()));
        defaults.resize(got < 0 ? 0 : qsizetype(got));
        struct stat st {};
        const gid_t gid = ::lstat(path.constData(), &st) == 0 ? st.st_gid : gid_t(-1);
        return QString::number(gid) + u' ' + QString::number(modeBits(relative), 8) + u' '
            + QString::fromLatin1(accessAclOf(trainset() + u'/' + relative).toHex()) + u' '
            + QString::fromLatin1(defaults.toHex());
    };
    const QStringList folders = {"TARGET/CABVIEW", "TARGET/CABVIEW/private"};
    // The engine's cab-view folder, 0770 (with an ACL where the file system keeps them),
    // holding a folder 0700, each with a file of another user's, erased after a folder
    // alias. Who may use each folder, as it was.
    const auto erasedWithTheirs = [&] {
        QMap<QString, QString> before;
        reset(true);
        writeFile("TARGET/CABVIEW/theirs.txt", "theirs");
        writeFile("TARGET/CABVIEW/private/mine.txt", "the user's");
        writeFile("TARGET/CABVIEW/private/theirs.txt", "theirs too");
        EXPECT_TRUE(giveTree(trainset(), kNobody));
        EXPECT_TRUE(giveToAnotherUser("TARGET/CABVIEW/theirs.txt"));
        EXPECT_TRUE(giveToAnotherUser("TARGET/CABVIEW/private/theirs.txt"));
        // The group's own folder, of a group other than the engine folder's.
        EXPECT_EQ(::lchown(QFile::encodeName(trainset() + "/TARGET/CABVIEW").constData(), kNobody, 4243), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(trainset() + "/TARGET/CABVIEW").constData(), 0770), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(trainset() + "/TARGET/CABVIEW/private").constData(), 0700), 0);
        if (acls) {
            EXPECT_EQ(setAccessAcl(trainset() + "/TARGET/CABVIEW", group), 0);
            EXPECT_EQ(setDefaultAcl(trainset() + "/TARGET/CABVIEW", group), 0);
        }
        for (const QString& folder : folders)
            before.insert(folder, accessOf(folder));
        const QString cab = trainset() + "/DASH9/CABVIEW/dash9.cvf";
        EXPECT_TRUE(aliasCabsFromFolder(context(), "Target.eng", cab));
        answers.script.queue(Answer::Ok);
        offerSubFolderErase(context(), "CABVIEW", engines.findByFileName("Target.eng"), {cab});
        EXPECT_FALSE(QFileInfo::exists(trainset() + "/TARGET/CABVIEW"));
        answers.script.asked.clear();
        return before;
    };

    QMap<QString, QString> before = erasedWithTheirs();
    int steps = 0;
    setFileOperationProbe([&steps](const char*) { return ++steps, 0; });
    setAliasStepHook([&steps] { ++steps; });
    ASSERT_TRUE(restoreEngine(context(), "Target.eng"));
    setFileOperationProbe({});
    setAliasStepHook({});
    EXPECT_EQ(fileBytes("TARGET/CABVIEW/private/mine.txt"), QByteArray("the user's"));
    for (const QString& folder : folders)
        EXPECT_EQ(accessOf(folder), before[folder]) << folder.toStdString();

    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("the restore killed after step " + std::to_string(step));
        before = erasedWithTheirs();
        ASSERT_TRUE(killedAfterStep(step, [this] { restoreEngine(context(), "Target.eng"); })) << "not killed";
        answers.script.asked.clear();
        restoreEngine(context(), "Target.eng");
        EXPECT_EQ(fileBytes("TARGET/CABVIEW/private/mine.txt"), QByteArray("the user's"));
        // As it was, also where the killed run had made it anew and not yet given it
        // the erased one's group, mode and ACLs.
        for (const QString& folder : folders)
            EXPECT_EQ(accessOf(folder).toStdString(), before[folder].toStdString()) << folder.toStdString();
    }
    ::umask(oldMask);
}

// A file of another user's under the name of a backup's copy, with the copy's very bytes
// (a reinstalled engine package, in a cab-view folder the group may write), never holds
// the user's copy: Restore, with the engine's backup or without it, keeps the copy and
// names it and their file, which stays theirs. Whether the super-user restores or the user.
TEST_F(AliasOwnersTest, AFileOfAnotherUsersNeverHoldsTheUsersCopy)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString root = backupRoot;
    const QString other = ofTheOtherUser();
    for (const bool withEngineBackup : {true, false}) {
        for (const bool byTheUser : {false, true}) {
            SCOPED_TRACE(std::string(withEngineBackup ? "with" : "without") + " the engine's backup, "
                         + (byTheUser ? "restored by the user" : "restored by the super-user"));
            ASSERT_NO_FATAL_FAILURE(reset(true));
            const QByteArray copy = fileBytes("TARGET/CABVIEW/target.cvf");
            if (withEngineBackup) {
                ASSERT_TRUE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", kNoAlias}));
                ASSERT_FALSE(QFileInfo::exists(trainset() + "/TARGET/CABVIEW/target.cvf"));
                writeFile("TARGET/CABVIEW/target.cvf", copy);
            } else {
                ASSERT_TRUE(aliasStoppedBeforeTheEngineBackup());
                ASSERT_TRUE(QFile::remove(trainset() + "/TARGET/CABVIEW/target.cvf"));
                writeFile("TARGET/CABVIEW/target.cvf", copy);
            }
            ASSERT_EQ(::chmod(QFile::encodeName(trainset() + "/TARGET/CABVIEW").constData(), 0775), 0);
            ASSERT_TRUE(giveToAnotherUser("TARGET/CABVIEW/target.cvf"));
            const QString theirs = native("TARGET/CABVIEW/target.cvf") + other;
            const QString kept = native(root + "CABVIEW/target.cvf");
            const QString expected = withEngineBackup
                ? restored("Target engine") + u'\n' + kNotBroughtBack + u'\n' + kept + u'\n' + kBackupFolderKeptWhole
                    + u'\n' + native(root + "CABVIEW") + u'\n' + kOthersNotBroughtBack + u'\n' + theirs
                : kNothingToRestore + u'\n' + partialBackupKept(native(root).chopped(1)) + u'\n' + kNotBroughtBack
                    + u'\n' + kept + u'\n' + kOthersNotBroughtBack + u'\n' + theirs;
            const auto restoreSays = [&] { return restoreSaysOnly(expected); };
            QString whyNot;
            const std::optional<QString> said = byTheUser ? asTheUser(restoreSays, &whyNot) : restoreSays();
            if (!said)
                GTEST_SKIP() << whyNot.toStdString();
            EXPECT_EQ(said->toStdString(), "");
            EXPECT_EQ(fileBytes(root + "CABVIEW/target.cvf"), copy);
            EXPECT_EQ(ownerOf(root + "CABVIEW/target.cvf"), kNobody);
            EXPECT_EQ(fileBytes("TARGET/CABVIEW/target.cvf"), copy);
            EXPECT_EQ(ownerOf("TARGET/CABVIEW/target.cvf"), kAnotherUser);
        }
    }
}

// An engine backup, a backup folder or a folder in it that another user made under its
// name before the user's first alias (the engine's folder writable by the group) is no
// backup of this engine: the alias changes nothing and says whose it is, and so does
// Restore, which neither reads nor removes it.
TEST_F(AliasOwnersTest, ABackupOfAnotherUsersIsNeverUsed)
{
    if (const QString why = whyNoOtherUsers(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString name = OwnHome::userName(kAnotherUser);
    struct Case {
        const char* what;
        QString theirs;  // below TRAINSET
        bool isEngineBackup;
    };
    for (const Case& c : {Case{"the engine's backup", "TARGET/TARGET.ENG.bk", true},
                          Case{"the backup folder", "TARGET/TARGET.ENG.bk.files", false},
                          Case{"the cab-view folder in it", "TARGET/TARGET.ENG.bk.files/CABVIEW", false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(reset(true));
        ASSERT_EQ(::chmod(QFile::encodeName(trainset() + "/TARGET").constData(), 0777), 0);
        if (c.isEngineBackup) {
            writeFile(c.theirs, unicode({QString::fromLatin1(kMstsHeader), "Wagon ( Theirs", ")"}));
        } else {
            // Their cab-view folder holds the very bytes of the user's cab view.
            writeFile("TARGET/TARGET.ENG.bk.files/CABVIEW/target.cvf", fileBytes("TARGET/CABVIEW/target.cvf"));
            for (const QString& entry : {QStringLiteral("TARGET/TARGET.ENG.bk.files"),
                                         QStringLiteral("TARGET/TARGET.ENG.bk.files/CABVIEW"),
                                         QStringLiteral("TARGET/TARGET.ENG.bk.files/CABVIEW/target.cvf")})
                if (entry.startsWith(c.theirs))
                    ASSERT_TRUE(giveToAnotherUser(entry));
        }
        ASSERT_TRUE(giveToAnotherUser(c.theirs));
        const QMap<QString, QByteArray> before = snapshotTree();
        answers.script.asked.clear();
        EXPECT_FALSE(aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"}));
        expectOnlyMessage(c.isEngineBackup ? belongsToAnotherUserUnchanged(native(c.theirs), name)
                                           : folderOfAnotherUserUnchanged(native(c.theirs), name),
                          MessageIcon::Critical);
        EXPECT_EQ(snapshotTree(), before);
        EXPECT_EQ(ownerOf(c.theirs), kAnotherUser);

        // Restore, with a backup of the user's own beside the folder of theirs.
        if (!c.isEngineBackup)
            writeFile("TARGET/TARGET.ENG.bk", fileBytes("TARGET/Target.eng"));
        const QMap<QString, QByteArray> beforeRestore = snapshotTree();
        answers.script.asked.clear();
        EXPECT_FALSE(restoreEngine(context(), "Target.eng"));
        if (c.isEngineBackup)
            expectOnlyMessage(kNothingToRestore + u'\n' + backupOfAnotherUserKept(native(c.theirs), name),
                              MessageIcon::Exclamation);
        else
            expectOnlyMessage(restoreFailed("Target engine") + u'\n' + folderOfAnotherUserUnchanged(native(c.theirs), name),
                              MessageIcon::Critical);
        EXPECT_EQ(snapshotTree(), beforeRestore);

        // Nor is a sub-folder erased after a folder alias kept in theirs: it stays.
        if (c.isEngineBackup)
            continue;
        const QString cab = trainset() + "/DASH9/CABVIEW/dash9.cvf";
        ASSERT_TRUE(aliasCabsFromFolder(context(), "Target.eng", cab));
        const QMap<QString, QByteArray> beforeErase = snapshotTree();
        answers.script.asked.clear();
        answers.script.queue(Answer::Ok);
        offerSubFolderErase(context(), "CABVIEW", engines.findByFileName("Target.eng"), {cab});
        ASSERT_EQ(answers.script.asked.size(), 2);
        EXPECT_EQ(answers.script.asked[1].text, subFolderNotErased(native("TARGET/CABVIEW")) + u'\n' + native(c.theirs)
                                                    + u'\n' + belongsToAnotherUser(name));
        EXPECT_EQ(snapshotTree(), beforeErase);
    }

    // An engine backup of theirs put in place after the alias found none, before it
    // writes the user's: never written over, and the alias is taken back.
    ASSERT_NO_FATAL_FAILURE(reset(true));
    const QByteArray theirs = unicode({QString::fromLatin1(kMstsHeader), "Wagon ( Theirs", ")"});
    QMap<QString, QByteArray> expected = snapshotTree();
    expected.insert("TARGET/TARGET.ENG.bk", theirs);
    bool put = false;
    setAliasStepHook([&] {
        if (put || !QFileInfo::exists(trainset() + u'/' + backupRoot + "SOUND"))
            return;
        put = true;
        writeFile("TARGET/TARGET.ENG.bk", theirs);
        giveToAnotherUser("TARGET/TARGET.ENG.bk");
    });
    answers.script.asked.clear();
    const bool aliased = aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"});
    setAliasStepHook({});
    ASSERT_TRUE(put);
    EXPECT_FALSE(aliased);
    expectOnlyMessage(kWriteError + native("TARGET/TARGET.ENG.bk") + u'\n' + QStringLiteral("a file was put there meanwhile")
                          + u'\n' + kLeftAsItWas,
                      MessageIcon::Critical);
    EXPECT_EQ(treeAsTheUserSeesIt(), expected);
    EXPECT_EQ(ownerOf("TARGET/TARGET.ENG.bk"), kAnotherUser);
}
