#include "unitfiles/UnicodeFiles.h"

#include "catalogue/UnitScan.h"
#include "common/MstsText.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

const QByteArray kHeader8 = QByteArray(kMstsHeader) + "\r\n";

QByteArray utf16(const QByteArray& latin1)
{
    QByteArray out;
    for (const char c : latin1) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

class UnicodeFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        trainset = dir.filePath(QStringLiteral("TRAINS/TRAINSET"));
        ASSERT_TRUE(QDir().mkpath(trainset));
    }
    QString put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = trainset + '/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray bytesOf(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString native(const QString& relative) const { return QDir::toNativeSeparators(trainset + '/' + relative); }

    QTemporaryDir dir;
    QString trainset;
};

} // namespace

TEST_F(UnicodeFilesTest, ListsTheFilesThatFailTheFirstLineTest)
{
    const QByteArray good = "\xFF\xFE" + utf16(kHeader8 + "Wagon ( x )\r\n");
    put("A/ok.eng", good);
    put("A/EIGHT.WAG", kHeader8 + "Wagon ( x )\r\n");                  // 8-bit
    put("A/nobom.sd", utf16(kHeader8));                                 // UTF-16 without its mark
    put("A/long.cvf", "\xFF\xFE" + utf16("SIMISA@@@@@@@@@@JINX0D0t_______\r\n")); // header one too long
    put("A/thirtytwo.sms", "SIMISA@@@@@@@@@@JINX0D0t________\r\n"); // 8-bit, but 32 characters: passes
    put("A/notes.txt", "x\r\n");                                      // not one of the five kinds
    put("A/SOUND/deep.sms", "x\r\n");                                 // below a unit folder
    put("top.eng", "x\r\n");                                          // directly in TRAINSET
    put("b/empty.Eng", "");                                           // empty: no 32-character line
    put("C/lower.sd", "x");
    ASSERT_TRUE(QFile::link(dir.filePath("outside.eng"), trainset + QStringLiteral("/C/link.eng")));
    put("../../outside.eng", "x\r\n");
    ASSERT_TRUE(QFile::link(dir.path(), trainset + QStringLiteral("/linked")));

    const QStringList expected = {native("A/EIGHT.WAG"), native("A/long.cvf"), native("A/nobom.sd"),
                                  native("b/empty.Eng"), native("C/lower.sd")};
    EXPECT_EQ(findNonUnicodeFiles(trainset), expected);
    EXPECT_EQ(findNonUnicodeFiles(trainset), expected) << "a second run gives the same list";
}

#ifdef Q_OS_UNIX
// Each file checked is opened once; none may stay open, or with more files than the
// process may hold open the last ones go unchecked and the list looks clean.
TEST_F(UnicodeFilesTest, MoreFilesThanTheOpenFileLimitAreAllChecked)
{
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const rlim_t low = 64;
    const QByteArray good = "\xFF\xFE" + utf16(kHeader8 + "Wagon ( x )\r\n");
    for (int i = 0; i < int(low) + 40; ++i)
        put(QStringLiteral("A/u%1.wag").arg(i, 4, 10, QLatin1Char('0')), good);
    put("A/zz-eight.wag", kHeader8 + "Wagon ( x )\r\n"); // checked last
    const QStringList expected = {native("A/zz-eight.wag")};

    struct rlimit lowered = old;
    lowered.rlim_cur = std::min(old.rlim_max, low);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const QStringList first = findNonUnicodeFiles(trainset);
    const QStringList second = findNonUnicodeFiles(trainset);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected) << "a second check in the same run still finds it";
}
#endif

TEST_F(UnicodeFilesTest, ATrainsetWithoutSubFoldersListsNothing)
{
    put("top.wag", "x\r\n");
    EXPECT_TRUE(findNonUnicodeFiles(trainset).isEmpty());
    EXPECT_TRUE(findNonUnicodeFiles(dir.filePath("missing")).isEmpty());
}

TEST_F(UnicodeFilesTest, ConvertWidensAn8BitFileKeepingABackup)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray big = kHeader8;
    while (big.size() <= 40000)
        big += "\tComment ( \"pad\xe9\" )\r\n";
    const QList<Case> cases = {
        {"a unit file", kHeader8 + "Wagon ( x )\r\n"},
        {"more than 32,767 bytes", big},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = put(QStringLiteral("U/%1.wag").arg(c.what), c.bytes);
        const UnicodeConversion result = convertToUnicode(path);
        ASSERT_EQ(result.outcome, UnicodeConversion::Outcome::Converted) << result.reason.toStdString();
        EXPECT_EQ(bytesOf(path), "\xFF\xFE" + utf16(c.bytes));
        EXPECT_EQ(result.backupPath, unicodeBackupPath(path));
        EXPECT_EQ(bytesOf(unicodeBackupPath(path)), c.bytes);
    }
    EXPECT_TRUE(bytesOf(trainset + "/U/a unit file.wag").startsWith(QByteArray("\xFF\xFE\x53\x00\x49\x00", 6)));
    EXPECT_EQ(findNonUnicodeFiles(trainset), QStringList{native("U/empty.wag")})
        << "the converted files pass; the empty one now has a mark and nothing more";
}

TEST_F(UnicodeFilesTest, ConvertRefusesWhatIsNot8BitTextAndLeavesItByteForByte)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const QList<Case> cases = {
        {"UTF-16 without its mark", utf16(kHeader8 + "Wagon ( x )\r\n")},
        {"UTF-16 with a header of the wrong length", "\xFF\xFE" + utf16("SIMISA@@@\r\nWagon ( x )\r\n")},
        {"a mark alone", QByteArray("\xFF\xFE", 2)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + kHeader8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = put(QStringLiteral("R/%1.eng").arg(c.what), c.bytes);
        const UnicodeConversion result = convertToUnicode(path);
        EXPECT_EQ(result.outcome, UnicodeConversion::Outcome::Refused);
        EXPECT_FALSE(result.reason.isEmpty());
        EXPECT_EQ(bytesOf(path), c.bytes);
        EXPECT_FALSE(QFile::exists(unicodeBackupPath(path)));
    }
    const UnicodeConversion gone = convertToUnicode(trainset + QStringLiteral("/R/none.eng"));
    EXPECT_EQ(gone.outcome, UnicodeConversion::Outcome::Failed);
    EXPECT_FALSE(gone.reason.isEmpty());
}

// Each refusal gives its own reason: a stray mark before 8-bit text is not 16-bit text,
// and a file whose widened form would pass the read limit is left 8-bit.
TEST_F(UnicodeFilesTest, ConvertRefusalsSayTheTrueReason)
{
    const QString stray = put("S/stray.eng", "\xFF\xFE" + kHeader8 + "Wagon ( x )\r\n");
    const UnicodeConversion strayResult = convertToUnicode(stray);
    EXPECT_EQ(strayResult.outcome, UnicodeConversion::Outcome::Refused);
    EXPECT_EQ(strayResult.reason, kStrayByteOrderMark);

    // 32 MiB widen to 64 MiB and 2 bytes: one past what every window reads.
    const qint64 largest = (kMstsFileCap - 2) / 2;
    const QString big = put("S/big.wag", kHeader8 + QByteArray(largest + 1 - kHeader8.size(), 'a'));
    const UnicodeConversion bigResult = convertToUnicode(big);
    EXPECT_EQ(bigResult.outcome, UnicodeConversion::Outcome::Refused);
    EXPECT_EQ(bigResult.reason, kConvertedTooLarge);
    EXPECT_EQ(QFileInfo(big).size(), largest + 1);
    EXPECT_FALSE(QFile::exists(unicodeBackupPath(big)));

    // One byte less converts into a file that can still be read whole.
    const QString fits = put("S/fits.wag", kHeader8 + QByteArray(largest - kHeader8.size(), 'a'));
    ASSERT_EQ(convertToUnicode(fits).outcome, UnicodeConversion::Outcome::Converted);
    EXPECT_EQ(QFileInfo(fits).size(), kMstsFileCap);
    EXPECT_TRUE(readUserFile(fits).ok());
}

TEST_F(UnicodeFilesTest, AnExistingBackupIsKept)
{
    const QString path = put("K/k.wag", kHeader8);
    put("K/k.wag.bak", "older backup");
    ASSERT_EQ(convertToUnicode(path).outcome, UnicodeConversion::Outcome::Converted);
    EXPECT_EQ(bytesOf(path + ".bak"), QByteArray("older backup"));
}

// A generated unit written as 8-bit text is left out of the catalogue; converted, it
// is read like any other.
TEST_F(UnicodeFilesTest, AConvertedUnitIsCatalogued)
{
    const QByteArray oldHome = qgetenv("VANTOREL_HOME");
    qputenv("VANTOREL_HOME", dir.filePath("program").toLocal8Bit());
    ASSERT_TRUE(ensureReportsFolder());
    ScopedScriptedQuestions questions;
    WagonSpec plan;
    plan.wagonName = QStringLiteral("boxcar");
    plan.displayName = QStringLiteral("Box car");
    plan.unicode = false;
    QDir().mkpath(trainset + "/Box");
    const QString path = trainset + QStringLiteral("/Box/boxcar.wag");
    ASSERT_TRUE(writeWagonFile(path, plan));

    UnitTable wagons(kWagonTableLimit);
    ScanOptions options;
    options.parallel = false;
    readWagonFiles(trainset, wagons, options);
    EXPECT_EQ(wagons.count(), 0);
    ASSERT_EQ(findNonUnicodeFiles(trainset), QStringList{QDir::toNativeSeparators(path)});

    ASSERT_EQ(convertToUnicode(path).outcome, UnicodeConversion::Outcome::Converted);
    EXPECT_TRUE(findNonUnicodeFiles(trainset).isEmpty());
    readWagonFiles(trainset, wagons, options);
    ASSERT_EQ(wagons.count(), 1);
    UnitRecord expected = expectedWagonRecord(plan);
    const UnitRecord& read = wagons.at(0);
    EXPECT_EQ(read.displayName, expected.displayName);
    EXPECT_EQ(read.fileName, expected.fileName);
    EXPECT_EQ(read.mass, expected.mass);

    if (oldHome.isNull())
        qunsetenv("VANTOREL_HOME");
    else
        qputenv("VANTOREL_HOME", oldHome);
}

TEST(UnicodeFileNames, TheFiveKindsInAnyCase)
{
    for (const char* name : {"a.wag", "A.WAG", "b.Eng", "c.sd", "d.CVF", "e.sMs"})
        EXPECT_TRUE(isUnicodeCheckedFileName(QString::fromLatin1(name))) << name;
    for (const char* name : {"a.wagx", "a.s", "a.con", "eng", ".sd.bak", "a.eng.bak"})
        EXPECT_FALSE(isUnicodeCheckedFileName(QString::fromLatin1(name))) << name;
}
