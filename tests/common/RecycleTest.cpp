#include "common/Questions.h"
#include "common/Recycle.h"

#include "TestFiles.h"

#include <QTemporaryDir>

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
