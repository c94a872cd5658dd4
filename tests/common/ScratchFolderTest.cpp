#include "common/ScratchFolder.h"

#include "common/ProgramFolder.h"

#include "AccessAcl.h"
#include "AsAnotherUser.h"
#include "TestFiles.h"

#include <QDir>
#include <QDateTime>
#include <QThread>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

class Scratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(privateDir.isValid());
    }
    QString inProgramFolder(const char* name) const { return programDir.filePath(QLatin1String(name)); }
    // In folders other users reach: a folder below one they may not pass is no one
    // else's to change, whatever its mode.
    TemporaryDirOthersReach programDir;
    TemporaryDirOthersReach privateDir;
    // Never the user's own runtime or cache folder.
    ScopedEnvironment base{"VANTOREL_SCRATCH_BASE", privateDir.filePath(QStringLiteral("base"))};
};

TEST_F(Scratch, EachRunHasItsOwnFolderInsideTheProgramFolder)
{
    ScratchFolder first(programDir.path());
    ScratchFolder second(programDir.path());
    ASSERT_FALSE(first.path().isEmpty());
    ASSERT_FALSE(second.path().isEmpty());
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(QFileInfo(first.path()).absolutePath(), QFileInfo(programDir.path()).absoluteFilePath());

    // The same names in both runs.
    for (ScratchFolder* run : {&first, &second}) {
        ASSERT_TRUE(writeBytes(run->filePath(QStringLiteral("LOOSE CONSIST 1.lse")), "loose"));
        ASSERT_TRUE(writeBytes(run->filePath(QStringLiteral("LOOSE CONSIST 1.old.lse")), "old"));
        ASSERT_TRUE(writeBytes(run->filePath(QStringLiteral("route.act")), "activity"));
    }
    first.removeMatching(QStringLiteral("*.LSE"));
    EXPECT_FALSE(QFileInfo::exists(first.path() + QStringLiteral("/LOOSE CONSIST 1.lse")));
    EXPECT_FALSE(QFileInfo::exists(first.path() + QStringLiteral("/LOOSE CONSIST 1.old.lse")));
    EXPECT_TRUE(QFileInfo::exists(first.path() + QStringLiteral("/route.act")));
    EXPECT_EQ(QDir(second.path()).entryList(QDir::Files).size(), 3) << "the other run keeps its files";

    EXPECT_TRUE(first.remove(QStringLiteral("route.act")));
    EXPECT_TRUE(QFileInfo::exists(second.path() + QStringLiteral("/route.act")));

    const QString firstFolder = first.path();
    first.removeAll();
    EXPECT_FALSE(QFileInfo::exists(firstFolder)) << "an emptied run folder goes";
    EXPECT_EQ(QDir(second.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(Scratch, OnlyFilesThisRunMadeAreDeleted)
{
    // Files of the user's lying in the program folder, and one put into the run's
    // folder by someone else.
    ASSERT_TRUE(writeBytes(inProgramFolder("x.act"), "user's activity"));
    ASSERT_TRUE(writeBytes(inProgramFolder("GP38.eng"), "user's engine"));
    ASSERT_TRUE(writeBytes(inProgramFolder("LOOSE CONSIST 2.lse"), "user's"));
    QString runFolder;
    {
        ScratchFolder run(programDir.path());
        runFolder = run.path();
        ASSERT_TRUE(writeBytes(run.filePath(QStringLiteral("copy.act")), "copy"));
        ASSERT_TRUE(writeBytes(run.path() + QStringLiteral("/notours.eng"), "someone else's"));
        EXPECT_FALSE(run.remove(QStringLiteral("notours.eng")));
        EXPECT_FALSE(run.remove(QStringLiteral("x.act")));
        run.removeMatching(QStringLiteral("*.act"));
        run.removeMatching(QStringLiteral("*.eng"));
        run.removeMatching(QStringLiteral("*"));
        EXPECT_FALSE(QFileInfo::exists(run.path() + QStringLiteral("/copy.act")));
        EXPECT_TRUE(QFileInfo::exists(run.path() + QStringLiteral("/notours.eng")));
    } // the end of the run removes everything it made
    EXPECT_EQ(readBytes(inProgramFolder("x.act")), QByteArray("user's activity"));
    EXPECT_EQ(readBytes(inProgramFolder("GP38.eng")), QByteArray("user's engine"));
    EXPECT_TRUE(QFileInfo::exists(inProgramFolder("LOOSE CONSIST 2.lse")));
    EXPECT_EQ(readBytes(runFolder + QStringLiteral("/notours.eng")), QByteArray("someone else's"))
        << "a folder holding a file not ours stays";
}

TEST_F(Scratch, NamesStayInsideTheRunFolder)
{
    ScratchFolder run(programDir.path());
    for (const char* name : {"", ".", "..", "../x.act", "a/b.lse", "..\\x.act", "/etc/passwd"})
        EXPECT_TRUE(run.filePath(QString::fromLatin1(name)).isEmpty()) << name;
    EXPECT_FALSE(run.remove(QStringLiteral("../x.act")));
}

TEST_F(Scratch, AFolderOthersCouldWriteToFallsBackToThePrivatePlace)
{
    if (const QString why = privateDir.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "places others could change need a folder they reach: " << why.toStdString();
    const QString shared = programDir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    for (const QString& where : {programDir.filePath(QStringLiteral("no/such/folder")), shared, QString()}) {
        ScratchFolder run(where);
        ASSERT_FALSE(run.path().isEmpty()) << where.toStdString();
        EXPECT_EQ(QFileInfo(run.path()).absolutePath(), privateDir.filePath(QStringLiteral("base")));
        EXPECT_EQ(QFileInfo(run.path()).permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(programDir.filePath(QStringLiteral("no"))));
    EXPECT_TRUE(QDir(shared).isEmpty());
}

TEST_F(Scratch, WithoutAPrivatePlaceARunHasAFolderOfItsOwnInTheTemporaryFolder)
{
    if (const QString why = privateDir.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "places others could change need a folder they reach: " << why.toStdString();
    // The place is there but others could change it, or it is a link.
    const QString open = privateDir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString link = privateDir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(privateDir.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QFile::link(privateDir.filePath(QStringLiteral("real")), link));
    // A temporary folder like /tmp, where the sticky bit keeps others from renaming
    // or removing what is ours; and one without it, which is passed over for /tmp.
    const QString sticky = privateDir.filePath(QStringLiteral("tmp"));
    const QString unprotected = privateDir.filePath(QStringLiteral("tmp-open"));
    for (const auto& [folder, mode] : {std::pair{sticky, 01777}, std::pair{unprotected, 0777}}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
    }
    struct Case {
        QString place;
        QString temporary;
        QString expected; // the folder the run's folder is made in
    };
    // A temporary folder named through a link is taken as the folder the link leads to;
    // one inside a folder others could change is passed over, like one without the
    // sticky bit: a folder on the way could be renamed and another put in its place.
    const QString toSticky = privateDir.filePath(QStringLiteral("tmp-link"));
    ASSERT_TRUE(QFile::link(sticky, toSticky));
    const QString insideOpen = open + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(insideOpen));
    ASSERT_EQ(::chmod(QFile::encodeName(insideOpen).constData(), 01777), 0);
    const Case cases[] = {{open, sticky, sticky},
                          {link, sticky, sticky},
                          {open, unprotected, QStringLiteral("/tmp")},
                          {open, toSticky, sticky},
                          {open, insideOpen, QStringLiteral("/tmp")}};
    for (const Case& c : cases) {
        SCOPED_TRACE((c.place + u' ' + c.temporary).toStdString());
        ScopedEnvironment elsewhere("VANTOREL_SCRATCH_BASE", c.place);
        ScopedEnvironment temporary("TMPDIR", c.temporary);
        const mode_t oldMask = ::umask(002);
        ScratchFolder run;
        const QString folder = run.path();
        ::umask(oldMask);
        ASSERT_FALSE(folder.isEmpty()) << run.whyNoFolder().toStdString();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), c.expected);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(QFileInfo(folder).canonicalFilePath(), folder) << "reached through no link";
        EXPECT_TRUE(run.write(QStringLiteral("x.act"), "activity"));
        EXPECT_EQ(readBytes(run.filePath(QStringLiteral("x.act"))), QByteArray("activity"));
        // The start-up clean-up leaves a living run's folder.
        ScratchFolder::removeLeftovers();
        ScratchFolder::removeLeftovers(c.temporary);
        EXPECT_EQ(readBytes(run.filePath(QStringLiteral("x.act"))), QByteArray("activity"));
        run.removeAll();
        EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder lives only as long as its run";
    }
    EXPECT_EQ(QDir(open).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList(QStringLiteral("tmp")));
    EXPECT_TRUE(QDir(insideOpen).isEmpty());
    EXPECT_TRUE(QDir(privateDir.filePath(QStringLiteral("real"))).isEmpty());
    EXPECT_TRUE(QDir(sticky).isEmpty());
}

// An access ACL that lets another user write makes a folder as little private as a
// mode would: the folder a caller names, the per-user place itself and a folder on its
// way are each passed over, the same as without the ACL's write they are taken. Below a
// folder no one else may pass nobody else reaches them, and they are taken.
TEST_F(Scratch, AFolderAnAclLetsAnotherUserWriteIsNoPrivatePlace)
{
    if (const QString why = privateDir.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "places others could change need a folder they reach: " << why.toStdString();
    const QString sticky = privateDir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(sticky));
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    if (const QString why = whyNoAccessAcls(sticky); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ScopedEnvironment temporary("TMPDIR", sticky);
    const QString fallback = privateDir.filePath(QStringLiteral("base"));
    struct Case {
        const char* what;
        const char* given;    // the folder the caller names; empty: none
        const char* place;    // the per-user place
        const char* withAcl;  // the folder with the ACL
        const char* expected; // the folder the run's folder is made in, below the test's
    };
    const Case cases[] = {
        {"a folder the caller names", "program", "base", "program", "base"},
        {"the per-user place", "", "acl-place", "acl-place", "tmp"},
        {"a folder on the way to the per-user place", "", "acl-way/base", "acl-way", "tmp"},
        {"the per-user place, in a folder no one else may pass", "", "closed/acl-place", "closed/acl-place",
         "closed/acl-place"},
        {"a folder on the way there, in a folder no one else may pass", "", "closed/acl-way/base", "closed/acl-way",
         "closed/acl-way/base"},
    };
    for (const bool othersWrite : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (othersWrite ? ", another user may write" : ", the mask keeps it from writing"));
            const QString withAcl = privateDir.filePath(QLatin1String(c.withAcl));
            QDir(withAcl).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(withAcl));
            ASSERT_EQ(::chmod(QFile::encodeName(withAcl).constData(), 0700), 0);
            ASSERT_EQ(setAccessAcl(withAcl, {7, 0, 0, {{4242, 7}}, {}, othersWrite ? 7 : 5}), 0);
            if (QLatin1String(c.withAcl).startsWith(QLatin1String("closed/"))) {
                ASSERT_EQ(::chmod(QFile::encodeName(privateDir.filePath(QStringLiteral("closed"))).constData(), 0700), 0);
            }
            ScopedEnvironment place("VANTOREL_SCRATCH_BASE", privateDir.filePath(QLatin1String(c.place)));
            ScratchFolder run(*c.given ? privateDir.filePath(QLatin1String(c.given)) : QString());
            const QString folder = run.path();
            ASSERT_FALSE(folder.isEmpty()) << run.whyNoFolder().toStdString();
            const QString expected = othersWrite ? privateDir.filePath(QLatin1String(c.expected))
                                                 : QDir::cleanPath(*c.given ? privateDir.filePath(QLatin1String(c.given))
                                                                            : privateDir.filePath(QLatin1String(c.place)));
            EXPECT_EQ(QFileInfo(folder).absolutePath().toStdString(), expected.toStdString());
            run.removeAll();
        }
    }
    EXPECT_TRUE(QFileInfo(fallback).isDir());
    EXPECT_TRUE(QDir(sticky).isEmpty());
}

// A per-user place is taken by its way without links, and refused when a folder on
// that way could be changed by another user.
TEST_F(Scratch, APrivatePlaceIsReachedOnlyThroughFoldersNobodyElseCanChange)
{
    if (const QString why = privateDir.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "places others could change need a folder they reach: " << why.toStdString();
    const QString real = privateDir.filePath(QStringLiteral("real"));
    const QString toReal = privateDir.filePath(QStringLiteral("to-real"));
    const QString open = privateDir.filePath(QStringLiteral("open"));
    const QString sticky = privateDir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(real) && QDir().mkpath(open + QStringLiteral("/mine")) && QDir().mkpath(sticky));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(real, toReal));
    ScopedEnvironment temporary("TMPDIR", sticky);
    struct Case {
        QString place;
        QString expected; // the folder the run's folder is made in
    };
    const Case cases[] = {{toReal + QStringLiteral("/base"), real + QStringLiteral("/base")},
                          {open + QStringLiteral("/mine/base"), sticky}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place.toStdString());
        ScopedEnvironment place("VANTOREL_SCRATCH_BASE", c.place);
        ScratchFolder run;
        ASSERT_FALSE(run.path().isEmpty()) << run.whyNoFolder().toStdString();
        EXPECT_EQ(QFileInfo(run.path()).absolutePath(), c.expected);
        ScratchFolder given(c.place); // named by the caller: the same rules
        EXPECT_EQ(QFileInfo(given.path()).absolutePath(), c.expected);
    }
    EXPECT_FALSE(QFileInfo::exists(open + QStringLiteral("/mine/base")));
}

// Once made, the run folder is reached by the path that was checked: turning the link
// that led to it, or putting a link of its name where it lay, sends no write, note or
// deletion elsewhere.
TEST_F(Scratch, ALinkTurnedAfterTheChoiceLeadsNothingElsewhere)
{
    if (const QString why = privateDir.whyOthersCannotReach(); !why.isEmpty())
        GTEST_SKIP() << "places others could change need a folder they reach: " << why.toStdString();
    const QString sticky = privateDir.filePath(QStringLiteral("tmp"));
    const QString chosen = privateDir.filePath(QStringLiteral("chosen"));
    const QString victim = privateDir.filePath(QStringLiteral("victim"));
    const QString link = privateDir.filePath(QStringLiteral("tmp-link"));
    ASSERT_TRUE(QDir().mkpath(sticky) && QDir().mkpath(chosen));
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    ASSERT_TRUE(QFile::link(sticky, link));
    const QString open = privateDir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ScopedEnvironment noPrivatePlace("VANTOREL_SCRATCH_BASE", open);
    ScopedEnvironment temporary("TMPDIR", link);
    const QString target = inProgramFolder("run.act");
    ASSERT_TRUE(writeBytes(target, "user's activity"));

    ScratchFolder run;
    ASSERT_TRUE(run.write(QStringLiteral("first.act"), "scratch"));
    const QString folder = run.path();
    ASSERT_EQ(QFileInfo(folder).absolutePath(), sticky);
    // The link now leads to a folder holding a link of the run folder's name to the
    // user's files named as the scratch files are.
    for (const char* name : {"first.act", "second.act", "GP38.eng"})
        ASSERT_TRUE(writeBytes(victim + u'/' + QLatin1String(name), "user's"));
    ASSERT_TRUE(QFile::link(victim, chosen + u'/' + QFileInfo(folder).fileName()));
    ASSERT_TRUE(QFile::remove(link) && QFile::link(chosen, link));

    EXPECT_TRUE(run.write(QStringLiteral("second.act"), "scratch"));
    EXPECT_TRUE(run.write(QStringLiteral("GP38.eng"), "scratch"));
    const ScratchFolder::Temporary temporaryFile = run.makeTemporaryBeside(target, 0600);
    ASSERT_GE(temporaryFile.fd, 0);
    ::close(temporaryFile.fd);
    QFile::remove(temporaryFile.path);
    EXPECT_TRUE(run.remove(QStringLiteral("first.act")));
    run.removeMatching(QStringLiteral("*.eng"));
    EXPECT_EQ(run.path(), folder);
    run.removeAll();

    EXPECT_FALSE(QFileInfo::exists(folder));
    QStringList kept = QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    kept.sort();
    EXPECT_EQ(kept, (QStringList{QStringLiteral("GP38.eng"), QStringLiteral("first.act"), QStringLiteral("second.act")}));
    for (const QString& name : kept)
        EXPECT_EQ(readBytes(victim + u'/' + name), QByteArray("user's")) << name.toStdString();
    EXPECT_EQ(readBytes(target), QByteArray("user's activity"));
}

// Folders the program makes for itself are the user's alone, whatever the umask;
// folders that were there keep their permissions.
TEST_F(Scratch, FoldersTheProgramMakesAreTheUsersAlone)
{
    const QString existing = privateDir.filePath(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkpath(existing));
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0755), 0);
    const QString deep = existing + QStringLiteral("/a/b/c");
    for (const mode_t mask : {mode_t(002), mode_t(0), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        QDir(existing + QStringLiteral("/a")).removeRecursively();
        const mode_t oldMask = ::umask(mask);
        const bool made = makeOwnFolder(deep);
        ::umask(oldMask);
        ASSERT_TRUE(made);
        for (const QString& folder : {existing + QStringLiteral("/a"), existing + QStringLiteral("/a/b"), deep}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(existing).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
    // The per-user place and its run folders, under umask 002.
    const mode_t oldMask = ::umask(002);
    ScratchFolder run;
    const QString folder = run.path();
    ::umask(oldMask);
    for (const QString& made : {privateDir.filePath(QStringLiteral("base")), folder}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0) << made.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made.toStdString();
    }
}

} // namespace
