#include "common/Questions.h"
#include "common/Recycle.h"

#include "ReadOnlyFolder.h"
#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The trash lives in a temporary data folder, so nothing reaches the user's own.
class Recycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
        item = work.filePath(QStringLiteral("Dash9"));
        ASSERT_TRUE(writeBytes(item + QStringLiteral("/dash9.eng"), "engine"));
        ASSERT_TRUE(writeBytes(item + QStringLiteral("/CabView/dash9.cvf"), "cab"));
    }
    void TearDown() override
    {
        if (m_oldDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }
    QString trashed(const QString& name) const
    {
        return dataHome.filePath(QStringLiteral("Trash/files/") + name);
    }

    QTemporaryDir dataHome;
    QTemporaryDir work;
    QString item;
    ScopedScriptedQuestions answers;

private:
    QByteArray m_oldDataHome;
};

} // namespace

TEST_F(Recycle, FileGoesToTheTrashAfterYes)
{
    const QString file = item + QStringLiteral("/dash9.eng");
    answers.script.queue(Answer::Yes);
    EXPECT_EQ(recycleFile(file), RecycleResult::Recycled);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(readBytes(trashed(QStringLiteral("dash9.eng"))), QByteArray("engine"));
    ASSERT_EQ(answers.script.asked.size(), 1);
    const Message& asked = answers.script.asked.first();
    EXPECT_EQ(asked.buttons, MessageButtons::YesNo);
    EXPECT_EQ(asked.icon, MessageIcon::Question);
    EXPECT_TRUE(asked.text.contains(file));
    EXPECT_EQ(answers.script.unscripted, 0);
}

TEST_F(Recycle, NoLeavesTheFileInPlace)
{
    const QString file = item + QStringLiteral("/dash9.eng");
    answers.script.queue(Answer::No);
    EXPECT_EQ(recycleFile(file), RecycleResult::Refused);
    EXPECT_EQ(readBytes(file), QByteArray("engine"));
    EXPECT_FALSE(QFileInfo::exists(trashed(QStringLiteral("dash9.eng"))));
}

TEST_F(Recycle, FolderGoesWhole)
{
    answers.script.queue(Answer::Yes);
    EXPECT_EQ(recycleFile(item), RecycleResult::Recycled);
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(readBytes(trashed(QStringLiteral("Dash9/dash9.eng"))), QByteArray("engine"));
    EXPECT_EQ(readBytes(trashed(QStringLiteral("Dash9/CabView/dash9.cvf"))), QByteArray("cab"));
}

TEST_F(Recycle, MissingPathChangesNothingAndAsksNothing)
{
    EXPECT_EQ(recycleFile(work.filePath(QStringLiteral("nothing.con"))), RecycleResult::Missing);
    EXPECT_EQ(recycleFile(QString()), RecycleResult::Missing);
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(item + QStringLiteral("/dash9.eng")));
}

TEST_F(Recycle, CallerThatAskedAlreadySkipsTheQuestion)
{
    const QString file = item + QStringLiteral("/CabView/dash9.cvf");
    EXPECT_EQ(recycleFile(file, false), RecycleResult::Recycled);
    EXPECT_TRUE(answers.script.asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(trashed(QStringLiteral("dash9.cvf"))));
}

TEST_F(Recycle, SameNameTwiceKeepsBoth)
{
    const QString file = item + QStringLiteral("/dash9.eng");
    EXPECT_EQ(recycleFile(file, false), RecycleResult::Recycled);
    ASSERT_TRUE(writeBytes(file, "second"));
    EXPECT_EQ(recycleFile(file, false), RecycleResult::Recycled);
    const QStringList inTrash = QDir(dataHome.filePath(QStringLiteral("Trash/files"))).entryList(QDir::Files);
    EXPECT_EQ(inTrash.size(), 2);
}

namespace {

// The trash as a fresh user has it: no XDG_DATA_HOME and nothing below HOME yet,
// started from some other folder.
class FreshUserTrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && work.isValid() && startedIn.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        m_oldCurrent = QDir::currentPath();
        qputenv("HOME", home.path().toLocal8Bit());
        qunsetenv("XDG_DATA_HOME");
        QDir::setCurrent(startedIn.path());
        item = work.filePath(QStringLiteral("Dash9"));
        ASSERT_TRUE(writeBytes(item + QStringLiteral("/dash9.eng"), "engine"));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_oldCurrent);
        qputenv("HOME", m_oldHome);
        if (m_oldDataHome.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_oldDataHome);
    }
    QStringList leftInStartFolder() const
    {
        return QDir(startedIn.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir home;
    QTemporaryDir work;
    QTemporaryDir startedIn;
    QString item;
    ScopedScriptedQuestions answers;

private:
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
    QString m_oldCurrent;
};

TEST_F(FreshUserTrash, TheTrashIsMadeWhereTheDesktopLooks)
{
    for (const char* dataHome : {"", "relative/data"}) {
        SCOPED_TRACE(dataHome);
        if (*dataHome)
            qputenv("XDG_DATA_HOME", dataHome); // not absolute: ignored, as the rules say
        ASSERT_TRUE(writeBytes(item + QStringLiteral("/dash9.eng"), "engine"));
        const QString trash = home.filePath(QStringLiteral(".local/share/Trash"));
        EXPECT_EQ(recycleFile(item, false), RecycleResult::Recycled);
        EXPECT_FALSE(QFileInfo::exists(item));
        EXPECT_EQ(readBytes(trash + QStringLiteral("/files/Dash9/dash9.eng")), QByteArray("engine"));
        const QByteArray record = readBytes(trash + QStringLiteral("/info/Dash9.trashinfo"));
        EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=")) << record.toStdString();
        EXPECT_TRUE(record.contains("Dash9\nDeletionDate=")) << record.toStdString();
        EXPECT_EQ(QFileInfo(trash).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        EXPECT_TRUE(leftInStartFolder().isEmpty()) << leftInStartFolder().join(u' ').toStdString();
        EXPECT_TRUE(answers.script.asked.isEmpty());
        QDir(trash).removeRecursively();
    }
}

TEST_F(FreshUserTrash, AnotherDiskUsesItsOwnTrashOrNone)
{
    const QString disk = work.filePath(QStringLiteral("disk"));
    SmallDisk other(disk, 1024 * 1024);
    if (!other.active())
        GTEST_SKIP() << "no second file system here: " << other.whyNot().toStdString();
    const QString onDisk = disk + QStringLiteral("/GP38");
    ASSERT_TRUE(writeBytes(onDisk + QStringLiteral("/gp38.eng"), "engine"));
    EXPECT_EQ(recycleFile(onDisk, false), RecycleResult::Recycled);
    const QString own = disk + QStringLiteral("/.Trash-") + QString::number(::getuid());
    EXPECT_EQ(readBytes(own + QStringLiteral("/files/GP38/gp38.eng")), QByteArray("engine"));
    EXPECT_EQ(readBytes(own + QStringLiteral("/info/GP38.trashinfo")).split('\n').value(1), QByteArray("Path=GP38"));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral(".local/share/Trash/files/GP38"))));

    // A disk where no trash can be made: the item stays and the user is told.
    QDir(own).removeRecursively();
    const QString kept = disk + QStringLiteral("/Kept.con");
    ASSERT_TRUE(writeBytes(kept, "consist"));
    RecycleResult result = RecycleResult::Recycled;
    if (!withoutWriteAccess(disk, [&] { result = recycleFile(kept, false); }))
        return;
    EXPECT_EQ(result, RecycleResult::Failed);
    EXPECT_EQ(readBytes(kept), QByteArray("consist"));
    ASSERT_EQ(answers.script.asked.size(), 1);
    EXPECT_TRUE(answers.script.asked[0].text.contains(QStringLiteral("could not be moved to the trash")));
    EXPECT_TRUE(leftInStartFolder().isEmpty());
}

} // namespace
