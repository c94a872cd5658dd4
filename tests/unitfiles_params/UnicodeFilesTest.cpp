/*
 * Tests the check that lists unit files failing the first-line Unicode test and the conversion
 * that rewrites one such file as UTF-16 with its byte-order mark. Each test builds files under a
 * fresh TRAINS/TRAINSET in a temporary folder through the fixture, then calls findNonUnicodeFiles,
 * convertToUnicode and the unit scan on them. Conversion results are compared against
 * encodeMstsUnicode or the hand-widened bytes, and old bytes against the backup path.
 * File-operation probes and a forked child inject failures and kills between the conversion's file
 * operations, and a corpus test round-trips real units through other encodings and line ends.
 */
#include "unitfiles/UnicodeFiles.h"

#include "catalogue/UnitScan.h"
#include "common/MstsText.h"
#include "tests/support/MstsTextFormNames.h"
#include "common/ProgramFolder.h"
#include "common/SafeRewrite.h"
#include "common/Questions.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// The header as 8-bit bytes with a CR LF line end: the first line of a valid file before it is
// widened.
const QByteArray kHeader8 = QByteArray(kMstsHeader) + "\r\n";

// Widens each byte to a 16-bit little-endian code unit equal to that byte, with no byte-order
// mark; for example "AB" becomes 41 00 42 00. Callers add FF FE themselves where a marked file is
// wanted. A byte such as 0xE9 becomes the unit 0x00E9, which is what the conversion tests expect
// of 8-bit text.
QByteArray utf16(const QByteArray& latin1)
{
    QByteArray out;
    for (const char c : latin1) {
        out.append(c);
        out.append('\0');
    }
    return out;
}

// Each test gets its own temporary folder, so files written by one test never reach another;
// trainset holds the TRAINS/TRAINSET path with forward slashes.
class UnicodeFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        trainset = dir.filePath(QStringLiteral("TRAINS/TRAINSET"));
        ASSERT_TRUE(QDir().mkpath(trainset));
    }
    // Writes bytes at a path relative to trainset and makes its folders first; a relative path may
    // climb out of trainset with "../". Opening uses EXPECT rather than ASSERT so the test goes on
    // and reports the failure.
    QString put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = trainset + '/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Gives an empty array when the file cannot be opened, so a missing file and an empty file
    // read alike here.
    QByteArray bytesOf(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The form the check returns its paths in, so expected lists are built through this.
    QString native(const QString& relative) const { return QDir::toNativeSeparators(trainset + '/' + relative); }

    QTemporaryDir dir;
    QString trainset;
};

} // namespace

// Only files directly inside a subfolder of TRAINSET with one of the five checked extensions are
// looked at. ok.eng and thirtytwo.sms pass; notes.txt, deep.sms, top.eng and the links are never
// listed.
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
    // The link is made before its target exists; the target, written next at the temporary root,
    // fails the test, so leaving it out shows links are not followed.
    ASSERT_TRUE(QFile::link(dir.filePath("outside.eng"), trainset + QStringLiteral("/C/link.eng")));
    put("../../outside.eng", "x\r\n");
    // A link from inside trainset back to the temporary root, which itself contains trainset, so
    // following it would recur without end.
    ASSERT_TRUE(QFile::link(dir.path(), trainset + QStringLiteral("/linked")));

    // Case-insensitive alphabetical order, the same order sortedAlphabetically gives.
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
    // The lowered limit of 64 counts descriptors the test process already holds, so 104 passing
    // files plus one failing file are well past it.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    const rlim_t low = 64;
    const QByteArray good = "\xFF\xFE" + utf16(kHeader8 + "Wagon ( x )\r\n");
    for (int i = 0; i < int(low) + 40; ++i)
        put(QStringLiteral("A/u%1.wag").arg(i, 4, 10, QLatin1Char('0')), good);
    // The zero-padded names sort before "zz-eight", so this file comes after every other file in
    // name order.
    put("A/zz-eight.wag", kHeader8 + "Wagon ( x )\r\n"); // checked last
    const QStringList expected = {native("A/zz-eight.wag")};

    struct rlimit lowered = old;
    lowered.rlim_cur = std::min(old.rlim_max, low);
    // No ASSERT sits between lowering and restoring the limit, so it is always put back before any
    // result is checked.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const QStringList first = findNonUnicodeFiles(trainset);
    const QStringList second = findNonUnicodeFiles(trainset);
    ::setrlimit(RLIMIT_NOFILE, &old);
    // Both runs must list the one 8-bit file; a descriptor left open per file would exhaust the
    // limit before it was reached.
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected) << "a second check in the same run still finds it";
}
#endif

// A trainset with files but no subfolders, and a path that does not exist, both give an empty list
// rather than an error.
TEST_F(UnicodeFilesTest, ATrainsetWithoutSubFoldersListsNothing)
{
    put("top.wag", "x\r\n");
    EXPECT_TRUE(findNonUnicodeFiles(trainset).isEmpty());
    EXPECT_TRUE(findNonUnicodeFiles(dir.filePath("missing")).isEmpty());
}

// Each case must be widened byte for byte behind an FF FE mark, with its old bytes at
// unicodeBackupPath.
TEST_F(UnicodeFilesTest, ConvertWidensAn8BitFileKeepingABackup)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray big = kHeader8;
    // Grows past 40000 bytes, beyond 32,767, and each padding line carries the 8-bit byte 0xE9, so
    // size and non-ASCII bytes are both exercised.
    while (big.size() <= 40000)
        big += "\tComment ( \"pad\xe9\" )\r\n";
    const QList<Case> cases = {
        {"a unit file", kHeader8 + "Wagon ( x )\r\n"},
        {"more than 32,767 bytes", big},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case label becomes the file name, spaces and comma included.
        const QString path = put(QStringLiteral("U/%1.wag").arg(c.what), c.bytes);
        const UnicodeConversion result = convertToUnicode(path);
        ASSERT_EQ(result.outcome, UnicodeConversion::Outcome::Converted) << result.reason.toStdString();
        EXPECT_EQ(bytesOf(path), "\xFF\xFE" + utf16(c.bytes));
        EXPECT_EQ(result.backupPath, unicodeBackupPath(path));
        EXPECT_EQ(bytesOf(unicodeBackupPath(path)), c.bytes);
    }
    // The explicit length of 6 is needed because the literal holds zero bytes, which would
    // otherwise end the string early; it checks the mark and the first two widened header
    // characters.
    EXPECT_TRUE(bytesOf(trainset + "/U/a unit file.wag").startsWith(QByteArray("\xFF\xFE\x53\x00\x49\x00", 6)));
    // An empty file converts to a bare mark, which still has no 32-character first line, so it is
    // the only file still listed.
    EXPECT_EQ(findNonUnicodeFiles(trainset), QStringList{native("U/empty.wag")})
        << "the converted files pass; the empty one now has a mark and nothing more";
}

// Every refused case must leave the file's bytes unchanged and write no backup, and each maps to
// its own reason constant.
TEST_F(UnicodeFilesTest, ConvertRefusesWhatCannotBeMadeToPassAndLeavesItByteForByte)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QString reason;
    };
    const QList<Case> cases = {
        {"UTF-16 without its mark", utf16(kHeader8 + "Wagon ( x )\r\n"), kUnmarkedSixteenBit},
        {"UTF-16 with a header of the wrong length", "\xFF\xFE" + utf16("SIMISA@@@\r\nWagon ( x )\r\n"), kNoHeaderLine},
        {"the same with LF line ends", "\xFF\xFE" + utf16("SIMISA@@@\nWagon ( x )\n"), kNoHeaderLine},
        {"UTF-8 with a header of the wrong length", "\xEF\xBB\xBFSIMISA@@@\nWagon ( x )\n", kNoHeaderLine},
        {"a mark alone", QByteArray("\xFF\xFE", 2), kNoHeaderLine},
        {"UTF-16 ending in half a character", "\xFF\xFE" + utf16(QByteArray(kMstsHeader) + "\n") + 'x', kHalfCharacter},
        {"the UTF-8 mark before 8-bit text", "\xEF\xBB\xBF" + QByteArray(kMstsHeader) + "\nName ( K\xE4se )\n", kBrokenUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = put(QStringLiteral("R/%1.eng").arg(c.what), c.bytes);
        const UnicodeConversion result = convertToUnicode(path);
        EXPECT_EQ(result.outcome, UnicodeConversion::Outcome::Refused);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(bytesOf(path), c.bytes);
        EXPECT_FALSE(QFile::exists(unicodeBackupPath(path)));
    }
    // A file that does not exist is a Failed outcome with a reason, not a Refused one.
    const UnicodeConversion gone = convertToUnicode(trainset + QStringLiteral("/R/none.eng"));
    EXPECT_EQ(gone.outcome, UnicodeConversion::Outcome::Failed);
    EXPECT_FALSE(gone.reason.isEmpty());
}

// Each refusal gives its own reason: a stray mark before 8-bit text is not 16-bit text,
// and a file whose widened form would pass the read limit is left 8-bit.
TEST_F(UnicodeFilesTest, ConvertRefusalsSayTheTrueReason)
{
    // FF FE followed by 8-bit text is refused with its own reason instead of being read as 16-bit
    // text.
    const QString stray = put("S/stray.eng", "\xFF\xFE" + kHeader8 + "Wagon ( x )\r\n");
    const UnicodeConversion strayResult = convertToUnicode(stray);
    EXPECT_EQ(strayResult.outcome, UnicodeConversion::Outcome::Refused);
    EXPECT_EQ(strayResult.reason, kStrayByteOrderMark);

    // 32 MiB widen to 64 MiB and 2 bytes: one past what every window reads.
    const qint64 largest = (kMstsFileCap - 2) / 2;
    // largest is the most 8-bit bytes whose widened form, 2 mark bytes plus 2 per byte, still fits
    // the cap; with a cap of 100, 49 bytes widen to exactly 100 and 50 bytes to 102. This file has
    // largest + 1 bytes, one past that.
    const QString big = put("S/big.wag", kHeader8 + QByteArray(largest + 1 - kHeader8.size(), 'a'));
    const UnicodeConversion bigResult = convertToUnicode(big);
    EXPECT_EQ(bigResult.outcome, UnicodeConversion::Outcome::Refused);
    EXPECT_EQ(bigResult.reason, kConvertedTooLarge);
    // A refusal for size leaves the file at its old length and writes no backup.
    EXPECT_EQ(QFileInfo(big).size(), largest + 1);
    EXPECT_FALSE(QFile::exists(unicodeBackupPath(big)));

    // One byte less converts into a file that can still be read whole.
    const QString fits = put("S/fits.wag", kHeader8 + QByteArray(largest - kHeader8.size(), 'a'));
    ASSERT_EQ(convertToUnicode(fits).outcome, UnicodeConversion::Outcome::Converted);
    // The widened file lands exactly on the cap, and readUserFile must still read it whole.
    EXPECT_EQ(QFileInfo(fits).size(), kMstsFileCap);
    EXPECT_TRUE(readUserFile(fits).ok());
}

namespace {

// Folder label for a line end; anything other than CR LF or LF is labelled CR.
QString endName(const QString& end)
{
    return end == QStringLiteral("\r\n") ? QStringLiteral("CRLF") : end == QStringLiteral("\n") ? QStringLiteral("LF") : QStringLiteral("CR");
}

// A text written with CR LF line ends, with other line ends.
QString withLineEnds(QString crLfText, const QString& end)
{
    return crLfText.replace(QStringLiteral("\r\n"), end);
}

// Case-insensitive order with a case-sensitive tie-break, so names differing only in case still
// sort one fixed way.
QStringList sortedAlphabetically(QStringList paths)
{
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return paths;
}

} // namespace

// An engine saved in every form other editors use, with CR LF, LF or CR line ends.
// What the scan leaves out ("isn't a Unicode file!") the check lists, and Convert
// makes it MSTS's own form with its characters intact and its old bytes in the backup:
// the scan then takes it with the values of the file in MSTS's own form, and the check
// lists it no more. What the scan takes as it is, the check does not list and Convert
// leaves alone.
TEST_F(UnicodeFilesTest, ConvertMakesEveryFormTheScanLeavesOutMstsUnicodeText)
{
    // The display name holds characters outside Windows-1252, which the 8-bit form cannot hold, so
    // the Ansi case uses eightBit, whose name fits that code page.
    EngineSpec plan;
    plan.wagonName = QStringLiteral("kase");
    plan.displayName = QStringLiteral("K\u00e4se \u2013 \u0141\u00f3d\u017a");
    plan.comments = {QStringLiteral("tab\there, \u00e9 (kept)")};
    EngineSpec eightBit = plan;
    eightBit.displayName = QStringLiteral("K\u00e4se \u20ac"); // all of it Windows-1252
    struct Case {
        MstsTextForm form;
        QString end;
        bool scanned; // taken by the scan as it is
    };
    using F = MstsTextForm;
    const QString crlf = QStringLiteral("\r\n");
    const QString lf = QStringLiteral("\n");
    const QString cr = QStringLiteral("\r");
    // Only UTF-16 in either byte order with CR LF or CR alone is taken by the scan as it is; LF in
    // UTF-16, every UTF-8 form and every 8-bit form are left out.
    const QList<Case> cases = {
        {F::Utf16Le, crlf, true},     {F::Utf16Le, lf, false},     {F::Utf16Le, cr, true},
        {F::Utf16Be, crlf, true},     {F::Utf16Be, lf, false},     {F::Utf16Be, cr, true},
        {F::Utf8Marked, crlf, false}, {F::Utf8Marked, lf, false},  {F::Utf8Marked, cr, false},
        {F::Utf8, crlf, false},       {F::Utf8, lf, false},        {F::Utf8, cr, false},
        {F::Ansi, crlf, false},       {F::Ansi, lf, false},        {F::Ansi, cr, false},
    };
    const auto folderOf = [](const Case& c) { return QStringLiteral("%1 %2").arg(mstsTextFormName(c.form), endName(c.end)); };
    const auto textOf = [&](const Case& c) { return engineFileText(c.form == F::Ansi ? eightBit : plan); };

    QStringList listed;
    for (const Case& c : cases) {
        // The generated text must contain CR LF, or withLineEnds would change nothing and the LF
        // and CR cases would test CR LF again.
        ASSERT_TRUE(textOf(c).contains(crlf));
        // value() expects each form to encode the text; the 8-bit case can only do so because it
        // uses eightBit.
        put(folderOf(c) + QStringLiteral("/kase.eng"), encodeMstsText(withLineEnds(textOf(c), c.end), c.form).value());
        if (!c.scanned)
            listed.append(native(folderOf(c) + QStringLiteral("/kase.eng")));
    }
    EXPECT_EQ(findNonUnicodeFiles(trainset), sortedAlphabetically(listed));

    for (const Case& c : cases) {
        SCOPED_TRACE(folderOf(c).toStdString());
        const QString folder = native(folderOf(c));
        const QString path = trainset + '/' + folderOf(c) + QStringLiteral("/kase.eng");
        // The MSTS form of the same text with CR LF ends: both the bytes a conversion must produce
        // and the source of the reference record.
        const QByteArray mstsForm = encodeMstsUnicode(textOf(c));
        // Reads the reference unit from bytes in memory, not from the file, so it is independent
        // of how the file on disk was saved.
        const UnitFileOutcome reference = readEngineBytes(QStringLiteral("kase.eng"), folder, mstsForm);
        ASSERT_TRUE(reference.added);
        EXPECT_EQ(reference.unit.displayName, c.form == F::Ansi ? eightBit.displayName : plan.displayName);

        const QByteArray before = bytesOf(path);
        // The scan result is taken before converting, so it reflects the file as saved in its
        // other form.
        const UnitFileOutcome scanned = readEngineFile(QStringLiteral("kase.eng"), folder);
        const UnicodeConversion result = convertToUnicode(path);
        // Files the scan already takes must come back AlreadyUnicode with their bytes untouched
        // and no backup written.
        if (c.scanned) {
            EXPECT_TRUE(scanned.added);
            EXPECT_EQ(scanned.unit, reference.unit);
            EXPECT_EQ(result.outcome, UnicodeConversion::Outcome::AlreadyUnicode);
            EXPECT_EQ(bytesOf(path), before);
            EXPECT_FALSE(QFile::exists(unicodeBackupPath(path)));
            continue;
        }
        EXPECT_FALSE(scanned.added);
        ASSERT_EQ(scanned.blocks.size(), 1);
        // The left-out file gives exactly one message block, which starts with the scan's
        // not-Unicode line.
        EXPECT_TRUE(scanned.blocks[0].startsWith(QStringLiteral("The file kase.eng isn't a Unicode file!\r\n")))
            << qPrintable(scanned.blocks[0]);
        ASSERT_EQ(result.outcome, UnicodeConversion::Outcome::Converted) << result.reason.toStdString();
        // Conversion also turns LF or lone CR ends into CR LF, since it must match mstsForm byte
        // for byte.
        EXPECT_EQ(bytesOf(path), mstsForm);
        EXPECT_EQ(result.backupPath, unicodeBackupPath(path));
        EXPECT_EQ(bytesOf(result.backupPath), before);
        const UnitFileOutcome after = readEngineFile(QStringLiteral("kase.eng"), folder);
        EXPECT_TRUE(after.added);
        EXPECT_EQ(after.unit, reference.unit);
        EXPECT_TRUE(after.blocks.isEmpty());
    }
    EXPECT_EQ(findNonUnicodeFiles(trainset), QStringList()) << "a second check lists nothing";
}

// Convert goes through the safe rewrite: a failure after any of its file operations
// leaves the file as it was and says so (or converted, once past the switch); a kill
// there leaves every byte of the old file in the file or its backup, and the next
// Convert finishes the work.
TEST_F(UnicodeFilesTest, AFailureOrAKillAfterAnyFileOperationOfConvertLosesNoByte)
{
    // UTF-8 without a mark and with LF ends, so conversion changes both the encoding and the line
    // ends.
    const QString text = QString::fromLatin1(kMstsHeader) + QStringLiteral("\nWagon ( x\n\tName ( \"K\u00e4se\" )\n)\n");
    const QByteArray old = encodeMstsText(text, MstsTextForm::Utf8).value();
    const QByteArray converted = encodeMstsUnicode(QString(text).replace(u'\n', QStringLiteral("\r\n")));
    const QString path = put(QStringLiteral("F/f.wag"), old);
    const QString backup = unicodeBackupPath(path);
    // Removes every file in F, hidden ones included, so temporary files from an interrupted
    // rewrite do not carry into the next step.
    const auto reset = [&] {
        QDir folder(trainset + QStringLiteral("/F"));
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            folder.remove(name);
        put(QStringLiteral("F/f.wag"), old);
    };

    int operations = 0;
    // The probe runs before each file operation and returns an errno to inject, 0 meaning none;
    // the first run only counts the operations so the loop knows how many steps to try.
    setFileOperationProbe([&operations](const char*) { return ++operations, 0; });
    ASSERT_EQ(convertToUnicode(path).outcome, UnicodeConversion::Outcome::Converted);
    setFileOperationProbe({});
    ASSERT_EQ(bytesOf(path), converted);
    // More than three operations are expected, so the loop below covers steps both before and
    // after the switch.
    ASSERT_GT(operations, 3);

    for (int step = 1; step <= operations; ++step) {
        SCOPED_TRACE("after operation " + std::to_string(step));
        reset();
        int count = 0;
        // Injects ENOSPC at exactly the chosen operation and lets every other operation succeed.
        setFileOperationProbe([&](const char*) { return ++count == step ? ENOSPC : 0; });
        const UnicodeConversion failed = convertToUnicode(path);
        setFileOperationProbe({});
        // A failure injected after the switch still ends Converted, with the new bytes in place
        // and the old ones in the backup.
        if (failed.outcome == UnicodeConversion::Outcome::Converted) {
            EXPECT_EQ(bytesOf(path), converted);
            EXPECT_EQ(bytesOf(backup), old);
        } else {
            EXPECT_EQ(failed.outcome, UnicodeConversion::Outcome::Failed);
            EXPECT_FALSE(failed.reason.isEmpty());
            EXPECT_EQ(bytesOf(path), old);
        }
        // Only the file and its .bak backup may remain; any other name is a temporary left behind.
        for (const QString& name : QDir(trainset + QStringLiteral("/F")).entryList(QDir::Files | QDir::Hidden)) {
            EXPECT_TRUE(name == QStringLiteral("f.wag") || name == QStringLiteral("f.wag.bak")) << "left behind: " << qPrintable(name);
        }

        reset();
        // Buffered output is flushed before fork so the child does not write the parent's pending
        // output a second time.
        fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // In the child, _exit stops the process at the chosen operation without running
        // destructors or exit handlers, as a kill would; the _exit after the call covers a run
        // that completes.
        if (child == 0) {
            int killedAt = 0;
            setFileOperationProbe([&](const char*) {
                if (++killedAt == step)
                    ::_exit(0);
                return 0;
            });
            convertToUnicode(path);
            ::_exit(0);
        }
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        const QByteArray left = bytesOf(path);
        // After the kill the file holds either its old bytes, or the converted bytes with the old
        // ones already safe in the backup.
        EXPECT_TRUE(left == old || (left == converted && bytesOf(backup) == old));
        // AlreadyUnicode is accepted because a kill after the switch leaves the file converted
        // already.
        const UnicodeConversion again = convertToUnicode(path);
        EXPECT_TRUE(again.outcome == UnicodeConversion::Outcome::Converted
                    || again.outcome == UnicodeConversion::Outcome::AlreadyUnicode)
            << again.reason.toStdString();
        EXPECT_EQ(bytesOf(path), converted);
        EXPECT_EQ(bytesOf(backup), old);
        // Unlike AnExistingBackupIsKept, the run after a kill must reuse the backup the killed run
        // wrote rather than take the next free backup name.
        EXPECT_FALSE(QFile::exists(unicodeBackupPath(path, 2))) << "the backup of the killed run serves";
    }
}

// Real engines and wagons, saved as editors on other systems save them (LF line ends
// in UTF-16 either order and UTF-8 with or without its mark; CR alone in UTF-8): the
// start-up scan leaves them out and the check lists them; after Convert each is byte
// for byte the file it was, the next scan takes every unit with the values of the
// original, a second check lists nothing, and each backup holds the edited bytes.
TEST_F(UnicodeFilesTest, CorpusUnitsInOtherFormsConvertBackToThemselves)
{
    // The corpus folder is set at build time; without it the test is skipped rather than failed.
    const QString corpus = QStringLiteral(VANTOREL_CORPUS_DIR "/amtrak115+ORTS-Activity/TRAINS/TRAINSET");
    if (!QDir(corpus).exists())
        GTEST_SKIP() << "corpus not present";
    // Points VANTOREL_HOME into the temporary folder for the scan's reports; the old value is
    // saved to be restored at the end.
    const QByteArray oldHome = qgetenv("VANTOREL_HOME");
    qputenv("VANTOREL_HOME", dir.filePath("program").toLocal8Bit());
    ASSERT_TRUE(ensureReportsFolder());
    ScopedScriptedQuestions questions;

    // Every unit whose text goes beyond ASCII, and every seventh of the others.
    struct Source {
        QString folder;
        QString file;
        QByteArray bytes;
        QString text;
    };
    QList<Source> sources;
    int plain = 0;
    for (const QString& folder : QDir(corpus).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QStringList files = QDir(corpus + '/' + folder).entryList({"*.eng", "*.wag"}, QDir::Files, QDir::Name);
        for (const QString& file : files) {
            const QByteArray bytes = bytesOf(corpus + '/' + folder + '/' + file);
            // Each corpus unit must decode as UTF-16LE, so its original bytes are already the form
            // conversion produces.
            const std::optional<MstsFormText> read = decodeMstsText(bytes);
            ASSERT_TRUE(read && read->form == MstsTextForm::Utf16Le) << qPrintable(file);
            const bool beyondAscii = std::any_of(read->text.begin(), read->text.end(), [](QChar c) { return c.unicode() > 127; });
            // The || short-circuits, so plain counts only units with ASCII-only text; the 1st,
            // 8th, 15th and so on of those are kept.
            if (beyondAscii || plain++ % 7 == 0)
                sources.append({folder, file, bytes, read->text});
        }
    }
    ASSERT_GT(sources.size(), 10);

    struct Form {
        MstsTextForm form;
        QString end;
        // The defaulted comparison lets forms.contains tell which list a placed form came from.
        bool operator==(const Form&) const = default;
    };
    // 16-bit text with CR alone passes the first-line test: the scan takes it as it is.
    const QList<Form> forms = {{MstsTextForm::Utf16Le, "\n"}, {MstsTextForm::Utf16Be, "\n"},
                               {MstsTextForm::Utf8Marked, "\n"}, {MstsTextForm::Utf8, "\n"},
                               {MstsTextForm::Utf8Marked, "\r"}, {MstsTextForm::Utf8, "\r"}};
    const QList<Form> takenAsTheyAre = {{MstsTextForm::Utf16Le, "\r"}, {MstsTextForm::Utf16Be, "\r"}};
    struct Placed {
        QString path;
        QString folder; // native
        QString file;
        QByteArray original;
        QByteArray edited;
    };
    QList<Placed> placed;
    QList<Placed> asTheyAre;
    QStringList listed;
    for (const Source& source : sources) {
        // The pattern matches a CR not followed by LF or an LF not preceded by CR, so every source
        // line end is CR LF and withLineEnds replaces each of them.
        ASSERT_FALSE(source.text.contains(QRegularExpression(QStringLiteral("\r(?!\n)|(?<!\r)\n"))))
            << "only CR LF line ends: " << qPrintable(source.file);
        for (const Form& form : forms + takenAsTheyAre) {
            // Source folder, form and line end together give each placed copy a folder of its own,
            // so units can be told apart by folder.
            const QString folder = QStringLiteral("%1 %2 %3").arg(source.folder, mstsTextFormName(form.form), endName(form.end));
            const QByteArray edited = encodeMstsText(withLineEnds(source.text, form.end), form.form).value();
            const QString path = put(folder + '/' + source.file, edited);
            if (forms.contains(form)) {
                placed.append({path, native(folder), source.file, source.bytes, edited});
                listed.append(QDir::toNativeSeparators(path));
            } else {
                asTheyAre.append({path, native(folder), source.file, source.bytes, edited});
            }
        }
    }

    // What the scan gives for the original files, by file and folder.
    UnitTable engines(kEngineTableLimit);
    // Both tables are filled by scanAll and read by folder path in unitsIn and again after
    // conversion.
    UnitTable wagons(kWagonTableLimit);
    ScanOptions options;
    // The scan runs serially here.
    options.parallel = false;
    const auto scanAll = [&] {
        readEngineFiles(trainset, engines, options);
        readWagonFiles(trainset, wagons, options);
    };
    scanAll();
    // Counts the catalogued units whose folder is one of the given files' folders; 0 for the
    // placed files means the scan took none of them.
    const auto unitsIn = [&](const QList<Placed>& files) {
        QSet<QString> folders;
        for (const Placed& p : files)
            folders.insert(p.folder);
        int n = 0;
        for (const UnitTable* table : {&engines, &wagons}) {
            for (int i = 0; i < table->count(); ++i)
                n += folders.contains(table->at(i).folderPath);
        }
        return n;
    };
    EXPECT_EQ(unitsIn(placed), 0) << "every unit the check lists is left out at start";
    EXPECT_GT(unitsIn(asTheyAre), 0);
    EXPECT_EQ(findNonUnicodeFiles(trainset), sortedAlphabetically(listed));

    for (const Placed& p : asTheyAre) {
        SCOPED_TRACE(p.path.toStdString());
        EXPECT_EQ(convertToUnicode(p.path).outcome, UnicodeConversion::Outcome::AlreadyUnicode);
        EXPECT_EQ(bytesOf(p.path), p.edited);
    }
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.path.toStdString());
        const UnicodeConversion result = convertToUnicode(p.path);
        ASSERT_EQ(result.outcome, UnicodeConversion::Outcome::Converted) << result.reason.toStdString();
        // Converting the edited copy must give back the original corpus bytes exactly, and the
        // backup must hold the edited ones.
        EXPECT_EQ(bytesOf(p.path), p.original);
        EXPECT_EQ(bytesOf(result.backupPath), p.edited);
    }
    EXPECT_EQ(findNonUnicodeFiles(trainset), QStringList()) << "a second check lists nothing";

    scanAll();
    // Keyed by folder and lower-cased file name, so the lookup below does not depend on the case
    // of the file name.
    QHash<QString, UnitRecord> taken;
    for (const UnitTable* table : {&engines, &wagons}) {
        for (int i = 0; i < table->count(); ++i)
            taken.insert(table->at(i).folderPath + '|' + table->at(i).fileName.toLower(), table->at(i));
    }
    int compared = 0;
    for (const Placed& p : placed + asTheyAre) {
        SCOPED_TRACE(p.path.toStdString());
        const bool engine = p.file.endsWith(QStringLiteral(".eng"), Qt::CaseInsensitive);
        const UnitFileOutcome original = engine ? readEngineBytes(p.file, p.folder, p.original)
                                                : readWagonBytes(p.file, p.folder, p.original);
        // A unit the scan turns away as it is would have no entry to compare, so it is skipped and
        // not counted.
        if (!original.added)
            continue; // a unit the scan turns away as it is, for its own faults
        ++compared;
        const auto found = taken.constFind(p.folder + '|' + p.file.toLower());
        ASSERT_NE(found, taken.constEnd());
        EXPECT_EQ(*found, original.unit);
    }
    // More than half of all placed copies must have been compared, so the skips cannot empty the
    // check.
    EXPECT_GT(compared, (placed.size() + asTheyAre.size()) / 2);

    // A null saved value means VANTOREL_HOME was unset, so it is removed rather than set to an
    // empty string.
    if (oldHome.isNull())
        qunsetenv("VANTOREL_HOME");
    else
        qputenv("VANTOREL_HOME", oldHome);
}

// An existing .bak is not overwritten; the new backup goes under unicodeBackupPath(path, 2) and
// holds the bytes just converted.
TEST_F(UnicodeFilesTest, AnExistingBackupIsKept)
{
    const QString path = put("K/k.wag", kHeader8);
    put("K/k.wag.bak", "older backup");
    const UnicodeConversion result = convertToUnicode(path);
    ASSERT_EQ(result.outcome, UnicodeConversion::Outcome::Converted);
    EXPECT_EQ(bytesOf(path + ".bak"), QByteArray("older backup"));
    // The bytes just converted are kept all the same, under the next free name.
    EXPECT_EQ(result.backupPath, unicodeBackupPath(path, 2));
    EXPECT_EQ(bytesOf(result.backupPath), kHeader8);
}

// A generated unit written as 8-bit text is left out of the catalogue; converted, it
// is read like any other.
TEST_F(UnicodeFilesTest, AConvertedUnitIsCatalogued)
{
    // The wagon is generated with unicode off, so it is written as 8-bit text that the scan leaves
    // out.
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
    // The first scan adds nothing, and the check lists this one file.
    EXPECT_EQ(wagons.count(), 0);
    ASSERT_EQ(findNonUnicodeFiles(trainset), QStringList{QDir::toNativeSeparators(path)});

    ASSERT_EQ(convertToUnicode(path).outcome, UnicodeConversion::Outcome::Converted);
    EXPECT_TRUE(findNonUnicodeFiles(trainset).isEmpty());
    // Rescanning into the same table after conversion must add exactly the one wagon.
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

// The five checked kinds are matched by extension in any case; a longer extension, another kind, a
// bare name without a dot and a trailing .bak are all refused.
TEST(UnicodeFileNames, TheFiveKindsInAnyCase)
{
    for (const char* name : {"a.wag", "A.WAG", "b.Eng", "c.sd", "d.CVF", "e.sMs"})
        EXPECT_TRUE(isUnicodeCheckedFileName(QString::fromLatin1(name))) << name;
    for (const char* name : {"a.wagx", "a.s", "a.con", "eng", ".sd.bak", "a.eng.bak"})
        EXPECT_FALSE(isUnicodeCheckedFileName(QString::fromLatin1(name))) << name;
}
