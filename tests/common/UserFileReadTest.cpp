/*
 * Checks that the readers of users' files (readUserFile, readWholeFile, readTextLines,
 * unicodeFirstLineTest and openUserFile) take only a regular file, reached directly or through a
 * link, and refuse pipes, devices, link loops, folders, missing paths and the empty path with
 * CannotOpen and no bytes. The HostileFiles fixture makes each such thing inside its temporary
 * folder, and its helpers give an empty path when the system refuses, which the tests assert on or
 * skip. Further tests pin the size cap, a 40 GB sparse file, permission bits, and the
 * link-refusing readOwnFileNoLinks.
 */
#include "common/MstsText.h"

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Things a broken or hostile installation may hold under an MSTS file's name.
class HostileFiles : public ::testing::Test {
protected:
    // Stopping here when the temporary folder could not be made keeps every helper from building
    // paths under an invalid folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // The name is fixed, so a second call in the same test fails because the path already exists,
    // and it returns an empty path.
    QString fifo()
    {
        const QString p = path("pipe.con");
        if (::mkfifo(QFile::encodeName(p).constData(), 0600) != 0)
            return {};
        return p;
    }
    // A symlink may name a target that does not exist yet, which is how the loop test builds its
    // two links.
    QString linkTo(const QString& target, const char* name)
    {
        const QString p = path(name);
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(p).constData()) == 0
                   ? p
                   : QString();
    }
    // A file of `size` bytes that takes (almost) no room on disk; empty when the file
    // system cannot make one.
    QString sparse(const char* name, qint64 size)
    {
        const QString p = path(name);
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            return {};
        file.close();
        struct stat st {};
        // st_blocks counts 512-byte units, so more than 1 MiB allocated means the file system
        // wrote the file out in full; the helper then gives an empty path and the caller skips.
        if (::stat(QFile::encodeName(p).constData(), &st) != 0 || qint64(st.st_blocks) * 512 > (1 << 20))
            return {};
        return p;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(HostileFiles, OnlyRegularFilesAreRead)
{
    const QString good = path("good.con");
    ASSERT_TRUE(writeBytes(good, "abc\r\n"));
    const QString pipe = fifo();
    ASSERT_FALSE(pipe.isEmpty());
    const QString toPipe = linkTo(pipe, "to-pipe.con");
    const QString toZero = linkTo(QStringLiteral("/dev/zero"), "zero.con");
    const QString toNull = linkTo(QStringLiteral("/dev/null"), "null.con");
    const QString toGood = linkTo(good, "to-good.con");
    // loopA is only a path here; loopB points at it, and the next line makes loopA point back at
    // loopB.
    const QString loopA = path("loopA.con");
    const QString loopB = linkTo(loopA, "loopB.con");
    ASSERT_FALSE(linkTo(loopB, "loopA.con").isEmpty());
    ASSERT_FALSE(toPipe.isEmpty() || toZero.isEmpty() || toNull.isEmpty() || toGood.isEmpty() || loopB.isEmpty());

    const struct {
        const char* name;
        QString path;
        bool readable;
    } cases[] = {
        {"regular file", good, true},
        {"link to a regular file", toGood, true},
        {"FIFO", pipe, false},
        {"link to a FIFO", toPipe, false},
        {"link to /dev/zero", toZero, false},
        {"link to /dev/null", toNull, false},
        {"device itself", QStringLiteral("/dev/zero"), false},
        {"symlink loop", loopA, false},
        {"folder", m_dir.path(), false},
        {"missing file", path("missing.con"), false},
        {"empty path", QString(), false},
    };
    for (const auto& c : cases) {
        const UserFileRead read = readUserFile(c.path);
        EXPECT_EQ(read.ok(), c.readable) << c.name;
        // Every refusal in this table is CannotOpen, whatever stands at the path; TooLarge is left
        // to the size tests.
        EXPECT_EQ(read.failure, c.readable ? ReadFailure::None : ReadFailure::CannotOpen) << c.name;
        if (c.readable)
            EXPECT_EQ(read.bytes, QByteArray("abc\r\n")) << c.name;
        else
            EXPECT_TRUE(read.bytes.isEmpty()) << c.name;

        EXPECT_EQ(readWholeFile(c.path).ok, c.readable) << c.name;
        EXPECT_EQ(readTextLines(c.path).has_value(), c.readable) << c.name;
        EXPECT_FALSE(unicodeFirstLineTest(c.path)) << c.name; // "abc" is no header
        QFile file;
        // On a refusal the QFile is left closed, so a caller can test isOpen() as well as the
        // result.
        EXPECT_EQ(openUserFile(file, c.path), c.readable) << c.name;
        EXPECT_EQ(file.isOpen(), c.readable) << c.name;
    }
}

// The cap is inclusive: 1000 bytes read whole under a cap of 1000, and a cap of 999 gives TooLarge
// with no bytes and no lines.
TEST_F(HostileFiles, SizeCapIsExact)
{
    const QString p = path("unit.eng");
    ASSERT_TRUE(writeBytes(p, QByteArray(1000, 'x')));
    EXPECT_TRUE(readUserFile(p, 1000).ok());
    EXPECT_EQ(readUserFile(p, 1000).bytes.size(), 1000);
    EXPECT_EQ(readUserFile(p, 999).failure, ReadFailure::TooLarge);
    EXPECT_TRUE(readUserFile(p, 999).bytes.isEmpty());
    EXPECT_EQ(readWholeFile(p, 999).failure, ReadFailure::TooLarge);
    EXPECT_FALSE(readWholeFile(p, 999).ok);
    EXPECT_FALSE(readTextLines(p, 999).has_value());

    const QString empty = path("empty.eng");
    ASSERT_TRUE(writeBytes(empty, QByteArray()));
    // An empty file is a success with no bytes, so callers must test ok() rather than
    // bytes.isEmpty().
    EXPECT_TRUE(readUserFile(empty).ok());
    EXPECT_TRUE(readUserFile(empty).bytes.isEmpty());
}

TEST_F(HostileFiles, HugeSparseFileIsTooLargeAndNeverReadWhole)
{
    // 40 × 1024³ = 42,949,672,960 bytes; the LL suffix keeps the product in 64 bits, where int
    // arithmetic would overflow.
    const QString huge = sparse("huge.eng", 40LL * 1024 * 1024 * 1024);
    if (huge.isEmpty())
        GTEST_SKIP() << "the file system makes no sparse files";
    EXPECT_EQ(readUserFile(huge).failure, ReadFailure::TooLarge);
    EXPECT_FALSE(readWholeFile(huge).ok);
    EXPECT_FALSE(readTextLines(huge).has_value());
    // Only zeros: no line end for 40 GB. The test gives up instead of reading it all.
    EXPECT_FALSE(unicodeFirstLineTest(huge));

    // A good header in front of the zeros still passes: only the first line counts.
    const QString headed = sparse("headed.eng", 40LL * 1024 * 1024 * 1024);
    ASSERT_FALSE(headed.isEmpty());
    QFile file(headed);
    // ReadWrite opens without truncating, so writing the header at offset 0 keeps the file at its
    // 40 GB size.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray head = QByteArray("\xFF\xFE", 2) + QByteArray(kMstsHeader) + "\r\n";
    ASSERT_EQ(file.write(head), head.size());
    file.close();
    EXPECT_TRUE(unicodeFirstLineTest(headed));
    // The first-line test passing does not lift the size cap; the whole-file read is still
    // TooLarge.
    EXPECT_EQ(readUserFile(headed).failure, ReadFailure::TooLarge);
}

TEST(UserFileRead, UnreadableFileCannotBeOpened)
{
    if (runningAsRoot())
        GTEST_SKIP() << "permission bits do not stop the super-user";
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("locked.con"));
    ASSERT_TRUE(writeBytes(p, "x"));
    // An empty permission set removes the read bits for everyone, which stops any user but the
    // super-user.
    ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::Permissions()));
    EXPECT_EQ(readUserFile(p).failure, ReadFailure::CannotOpen);
}

// The variant for the program's own files at a checked path: the same cap, and what
// stands in the file's place is told apart, a link among it (never followed).
TEST_F(HostileFiles, TheOwnFileReadTellsWhatStandsInTheFilesPlace)
{
    const QString good = path("own.conf");
    ASSERT_TRUE(writeBytes(good, "[Paths]\n"));
    const QString pipe = fifo();
    ASSERT_FALSE(pipe.isEmpty());
    const QString link = linkTo(good, "linked.conf");
    ASSERT_FALSE(link.isEmpty());
    const struct {
        const char* what;
        QString path;
        // The cap of 4 is below the 8 bytes of "[Paths]\n", so the second row gives TooLarge while
        // missing, link and notRegular stay false.
        qint64 cap;
        ReadFailure failure;
        bool missing, isLink, notRegular;
    } cases[] = {
        {"an ordinary file", good, 1024, ReadFailure::None, false, false, false},
        {"one over the cap", good, 4, ReadFailure::TooLarge, false, false, false},
        {"nothing there", path("absent.conf"), 1024, ReadFailure::CannotOpen, true, false, false},
        {"a link to an ordinary file", link, 1024, ReadFailure::CannotOpen, false, true, false},
        {"a named pipe", pipe, 1024, ReadFailure::CannotOpen, false, false, true},
        {"a folder", m_dir.path(), 1024, ReadFailure::CannotOpen, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const UserFileRead read = readOwnFileNoLinks(c.path, c.cap);
        EXPECT_EQ(read.failure, c.failure);
        EXPECT_EQ(read.missing, c.missing);
        EXPECT_EQ(read.link, c.isLink);
        EXPECT_EQ(read.notRegular, c.notRegular);
        // Bytes come back only when the read succeeds; every failure, TooLarge included, leaves
        // them empty.
        EXPECT_EQ(read.bytes, c.failure == ReadFailure::None ? QByteArray("[Paths]\n") : QByteArray());
    }
    // The reader of users' files follows the link as before.
    EXPECT_TRUE(readUserFile(link, 1024).ok());
}
