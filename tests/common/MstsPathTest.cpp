/*
 * Checks how MstsPath turns references found in MSTS files, written with backslashes and in any
 * letter case, into paths that exist on a case-sensitive disk. The fixture builds a small tree in
 * a temporary folder and empties the lookup cache. Each case then calls resolve, resolvePath,
 * onDisk, the existence checks or the listings, and compares the result with the on-disk spelling.
 * Folder time stamps are set by hand to show when a cached listing must be taken again and when it
 * may stand. The installation cases set an installation root and clear it again before they end.
 */
#include "common/MstsPath.h"

#include "TestFiles.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

using MstsPath::Lookup;

namespace {

// A small installation as it looks after being copied from Windows: folder and
// file names in whatever case they had.
class MixedCaseTree : public ::testing::Test {
protected:
    // Every file is written with the one byte "x". The tree depends on writeBytes making the
    // folders on each path, since none are made here, and a failed write stops the test at once.
    void SetUp() override
    {
        // cleanPath gives root one normal form, so strings built by at() can be compared whole
        // with the paths that resolve returns.
        root = QDir::cleanPath(dir.path());
        for (const char* file : {"TRAINS/TRAINSET/Dash9/dash9.eng", "TRAINS/TRAINSET/Dash9/CabView/DASH9.cvf",
                                 "TRAINS/TRAINSET/Dash9/Other.Eng", "TRAINS/TRAINSET/acela/ACELA.wag",
                                 "TRAINS/TRAINSET/Bravo/b.wag", "TRAINS/TRAINSET/CHARLIE/c.WAG",
                                 "TRAINS/TRAINSET/delta/d.wag", "TRAINS/CONSISTS/My Train.con",
                                 "Sound/Horn.WAV", "dup/Case.txt", "dup/case.txt",
                                 // An add-on unpacked into "trains" beside "Trains".
                                 "both/Trains/Trainset/u/u.eng", "both/trains/consists/c.con"})
            ASSERT_TRUE(writeBytes(root + u'/' + QString::fromLatin1(file), "x"));
        // The cache is emptied after the tree is written, so no listing kept from an earlier test
        // is taken for this tree.
        MstsPath::clearCache();
    }
    // Builds the expected absolute path of an entry in its on-disk spelling. The relative part is
    // written with forward slashes.
    QString at(const char* relative) const { return root + u'/' + QString::fromLatin1(relative); }

    // Owns the tree; QTemporaryDir removes it with all its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QString root;
};

// Sets a folder's time stamp, as a change within one stamp step leaves it.
void setStamp(const QString& folder, qint64 secondsSinceEpoch)
{
    // utime sets the access and modification times together, and both get the same value here.
    utimbuf times{time_t(secondsSinceEpoch), time_t(secondsSinceEpoch)};
    // encodeName gives the path in the local 8-bit file-name encoding that the C call expects. A
    // non-zero result records a fatal failure and leaves this helper.
    ASSERT_EQ(::utime(QFile::encodeName(folder).constData(), &times), 0);
}

} // namespace

// Each row resolves reference against base and, when the row expects Found, compares the result
// with the on-disk path. The rows show that ".." may climb out of a folder that does not exist, as
// in "nosuch\..\delta". They also show that blanks around a reference are trimmed and that a file
// used as a folder gives FolderMissing. Drive letters, wildcards, quotes, pipes, angle brackets
// and control characters all give BadName.
TEST_F(MixedCaseTree, ResolvesAnyCaseAndEitherSeparator)
{
    const struct {
        const char* base;
        const char* reference;
        Lookup status;
        const char* path; // relative to the root; "" when not found
    } cases[] = {
        {"", "trains\\trainset\\DASH9\\Dash9.ENG", Lookup::Found, "TRAINS/TRAINSET/Dash9/dash9.eng"},
        {"", "TRAINS/TRAINSET/Dash9/dash9.eng", Lookup::Found, "TRAINS/TRAINSET/Dash9/dash9.eng"},
        {"", "Trains/trainset\\dash9/CABVIEW\\dash9.CVF", Lookup::Found, "TRAINS/TRAINSET/Dash9/CabView/DASH9.cvf"},
        {"", "trains\\trainset\\dash9\\cabview\\..\\OTHER.eng", Lookup::Found, "TRAINS/TRAINSET/Dash9/Other.Eng"},
        {"", "trains\\\\trainset\\.\\acela\\acela.wag", Lookup::Found, "TRAINS/TRAINSET/acela/ACELA.wag"},
        {"", "trains\\trainset\\nosuch\\..\\delta\\D.WAG", Lookup::Found, "TRAINS/TRAINSET/delta/d.wag"},
        {"", "  trains\\consists\\MY TRAIN.CON  ", Lookup::Found, "TRAINS/CONSISTS/My Train.con"},
        {"", "trains\\trainset", Lookup::Found, "TRAINS/TRAINSET"},
        {"", ".\\", Lookup::Found, ""},
        {"TRAINS/TRAINSET/Dash9", "..\\..\\..\\SOUND\\horn.wav", Lookup::Found, "Sound/Horn.WAV"},
        {"TRAINS/TRAINSET/Dash9/CabView", "..\\dash9.eng", Lookup::Found, "TRAINS/TRAINSET/Dash9/dash9.eng"},
        {"TRAINS/TRAINSET/Dash9", "..", Lookup::Found, "TRAINS/TRAINSET"},
        {"no such base/x", "..\\..", Lookup::Found, ""},
        {"no such base/x", "..", Lookup::FolderMissing, ""},
        {"", "dup\\case.txt", Lookup::Found, "dup/case.txt"},     // the exact spelling wins
        {"", "dup\\Case.txt", Lookup::Found, "dup/Case.txt"},
        {"", "dup\\CASE.TXT", Lookup::Found, "dup/Case.txt"},     // else the first in order
        {"", "both\\TRAINS\\TRAINSET\\U\\U.ENG", Lookup::Found, "both/Trains/Trainset/u/u.eng"},
        {"", "both\\TRAINS\\CONSISTS\\C.CON", Lookup::Found, "both/trains/consists/c.con"},
        {"", "both\\TRAINS\\CONSISTS", Lookup::Found, "both/trains/consists"},
        {"", "both\\Trains\\CONSISTS", Lookup::Found, "both/trains/consists"},
        {"", "trains\\trainset\\dash9\\missing.eng", Lookup::FileMissing, ""},
        {"", "trains\\trainset\\dash9\\cabview\\missing.cvf", Lookup::FileMissing, ""},
        {"", "trains\\trainset\\nofolder\\dash9.eng", Lookup::FolderMissing, ""},
        {"", "nothing\\at\\all.eng", Lookup::FolderMissing, ""},
        {"", "trains\\trainset\\dash9\\dash9.eng\\inside", Lookup::FolderMissing, ""},
        {"no such base", "dash9.eng", Lookup::FolderMissing, ""},
        {"", "", Lookup::BadName, ""},
        {"", "   ", Lookup::BadName, ""},
        {"", "trains\\trainset\\*.eng", Lookup::BadName, ""},
        {"", "trains\\a?b", Lookup::BadName, ""},
        {"", "a|b", Lookup::BadName, ""},
        {"", "a\"b\"", Lookup::BadName, ""},
        {"", "a<b>", Lookup::BadName, ""},
        {"", "C:\\Program Files\\Train Simulator\\x.eng", Lookup::BadName, ""},
        {"", "sound\\horn\x01.wav", Lookup::BadName, ""},
    };
    for (const auto& c : cases) {
        // An empty base stands for the root, as an empty expected path does below.
        const QString base = *c.base ? at(c.base) : root;
        const MstsPath::Resolved r = MstsPath::resolve(base, QString::fromLatin1(c.reference));
        EXPECT_EQ(r.status, c.status) << c.reference;
        // found() must agree with the status: it is true for Found alone.
        EXPECT_EQ(r.found(), c.status == Lookup::Found) << c.reference;
        if (c.status == Lookup::Found) {
            // The path is compared only for Found rows; the guess given for a missing reference is
            // checked separately.
            EXPECT_EQ(r.path, *c.path ? at(c.path) : root) << c.reference;
        }
    }
}

TEST_F(MixedCaseTree, MissingGivesTheBestGuess)
{
    // Dash9 exists under another case, but Gone.eng does not exist. The existing part takes its
    // disk spelling, and the missing name keeps the spelling of the reference.
    const auto r = MstsPath::resolve(root, QStringLiteral("trains\\trainset\\DASH9\\Gone.eng"));
    EXPECT_EQ(r.status, Lookup::FileMissing);
    EXPECT_EQ(r.path, at("TRAINS/TRAINSET/Dash9/Gone.eng"));
}

// resolvePath takes an absolute path on its own, with either separator. resolve ignores its base
// when the reference is itself absolute.
TEST_F(MixedCaseTree, AbsolutePathsInEitherForm)
{
    const QString upper = root + QStringLiteral("/trains/TRAINSET/DASH9/DASH9.ENG");
    EXPECT_EQ(MstsPath::resolvePath(upper).path, at("TRAINS/TRAINSET/Dash9/dash9.eng"));
    // toMsts turns every "/" into "\", so the same absolute path arrives in the form an MSTS file
    // would hold.
    EXPECT_EQ(MstsPath::resolvePath(MstsPath::toMsts(upper)).path, at("TRAINS/TRAINSET/Dash9/dash9.eng"));
    EXPECT_EQ(MstsPath::resolve(QStringLiteral("/elsewhere"), upper).path, at("TRAINS/TRAINSET/Dash9/dash9.eng"));
    // A relative path has no base to stand on here, so resolvePath gives BadName.
    EXPECT_EQ(MstsPath::resolvePath(QStringLiteral("relative\\x")).status, Lookup::BadName);
}

// onDisk rewrites a stored absolute path into its disk spelling as far as the path exists. The
// rest of the path, a relative path and an empty string all come back unchanged.
TEST_F(MixedCaseTree, StoredPathsTakeTheirOnDiskSpelling)
{
    const struct {
        QString stored;
        QString onDisk;
    } cases[] = {
        {root + QStringLiteral("/TRAINS/TRAINSET"), at("TRAINS/TRAINSET")},
        {root + QStringLiteral("/both/TRAINS/TRAINSET"), at("both/Trains/Trainset")},
        {root + QStringLiteral("/both/TRAINS/CONSISTS"), at("both/trains/consists")},
        {root + QStringLiteral("/SOUND"), at("Sound")},
        // Only the part that exists takes its disk spelling.
        {root + QStringLiteral("/SOUND/NEW/X.WAV"), at("Sound") + QStringLiteral("/NEW/X.WAV")},
        {root + QStringLiteral("/both/TRAINS/NOSUCH"), at("both/Trains") + QStringLiteral("/NOSUCH")},
        {QStringLiteral("relative/TRAINS"), QStringLiteral("relative/TRAINS")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MstsPath::onDisk(c.stored), c.onDisk) << qPrintable(c.stored);
}

// fileExists is false for a folder and folderExists is false for a file. In both checks the
// reference is matched in any case.
TEST_F(MixedCaseTree, ExistenceChecksTellFilesFromFolders)
{
    EXPECT_TRUE(MstsPath::fileExists(root, QStringLiteral("TRAINS\\trainset\\dash9\\DASH9.eng")));
    EXPECT_FALSE(MstsPath::fileExists(root, QStringLiteral("TRAINS\\trainset\\dash9")));
    EXPECT_TRUE(MstsPath::folderExists(root, QStringLiteral("TRAINS\\trainset\\dash9")));
    EXPECT_FALSE(MstsPath::folderExists(root, QStringLiteral("TRAINS\\trainset\\dash9\\dash9.eng")));
    EXPECT_FALSE(MstsPath::fileExists(root, QStringLiteral("nothing.eng")));
}

// Listings are sorted ignoring case, so "acela" comes before "Bravo". A filter matches extensions
// in any case, and names that differ only in case are both listed.
TEST_F(MixedCaseTree, ListingsAreSortedWithoutRegardToCase)
{
    EXPECT_EQ(MstsPath::listFolders(at("TRAINS/TRAINSET")),
              QStringList({"acela", "Bravo", "CHARLIE", "Dash9", "delta"}));
    EXPECT_EQ(MstsPath::listFiles(at("TRAINS/TRAINSET/Dash9"), QStringLiteral("*.eng")),
              QStringList({"dash9.eng", "Other.Eng"}));
    EXPECT_EQ(MstsPath::listFiles(at("TRAINS/TRAINSET/Dash9"), QStringLiteral("*.ENG")),
              QStringList({"dash9.eng", "Other.Eng"}));
    EXPECT_EQ(MstsPath::listFiles(at("TRAINS/TRAINSET/Dash9")), QStringList({"dash9.eng", "Other.Eng"}));
    EXPECT_EQ(MstsPath::listFiles(at("TRAINS/TRAINSET/CHARLIE"), QStringLiteral("*.wag")), QStringList{"c.WAG"});
    EXPECT_EQ(MstsPath::listFiles(at("TRAINS/TRAINSET/Dash9"), QStringLiteral("*.wag")), QStringList());
    // Both names compare equal when case is ignored; the expected order puts the upper-case
    // spelling first.
    EXPECT_EQ(MstsPath::listFiles(at("dup")), QStringList({"Case.txt", "case.txt"}));
    EXPECT_EQ(MstsPath::listFolders(at("TRAINS/TRAINSET/Dash9")), QStringList{"CabView"});
    EXPECT_TRUE(MstsPath::folderListable(at("TRAINS/TRAINSET")));
    // A missing folder is not listable and lists as empty, as does a file given as the folder.
    EXPECT_FALSE(MstsPath::folderListable(at("TRAINS/NOPE")));
    EXPECT_EQ(MstsPath::listFolders(at("TRAINS/NOPE")), QStringList());
    EXPECT_EQ(MstsPath::listFiles(at("TRAINS/TRAINSET/Dash9/dash9.eng")), QStringList());
}

// Writing or removing a file in a folder that was just listed shows at once, both in the listing
// and in resolve.
TEST_F(MixedCaseTree, ListingFollowsChangesMadeAtOnce)
{
    const QString folder = at("TRAINS/TRAINSET/Dash9");
    EXPECT_EQ(MstsPath::listFiles(folder, QStringLiteral("*.eng")).size(), 2);
    // New.eng lands between dash9.eng and Other.Eng because sorting ignores case: d, then n, then
    // o.
    ASSERT_TRUE(writeBytes(folder + QStringLiteral("/New.eng"), "x"));
    EXPECT_EQ(MstsPath::listFiles(folder, QStringLiteral("*.eng")),
              QStringList({"dash9.eng", "New.eng", "Other.Eng"}));
    EXPECT_EQ(MstsPath::resolve(folder, QStringLiteral("NEW.ENG")).status, Lookup::Found);
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/New.eng")));
    EXPECT_EQ(MstsPath::resolve(folder, QStringLiteral("NEW.ENG")).status, Lookup::FileMissing);
    EXPECT_EQ(MstsPath::listFiles(folder, QStringLiteral("*.eng")).size(), 2);
}

TEST_F(MixedCaseTree, ChangeWithinOneTimeStampIsSeen)
{
    // The folder was changed "just now", listed, and changed again within the same
    // time stamp: the second change must still show.
    const QString folder = at("TRAINS/TRAINSET/Bravo");
    // The stamp is the current second, so the first listing is taken within the folder's stamp
    // step and cannot be confirmed by the stamp.
    const qint64 stamp = QDateTime::currentSecsSinceEpoch();
    setStamp(folder, stamp);
    EXPECT_EQ(MstsPath::listFiles(folder), QStringList{"b.wag"});
    ASSERT_TRUE(writeBytes(folder + QStringLiteral("/Late.wag"), "x"));
    // Writing Late.wag moved the folder's stamp. Putting it back to the same second hides the
    // change from any check that compares stamps alone.
    setStamp(folder, stamp);
    EXPECT_EQ(MstsPath::listFiles(folder), QStringList({"b.wag", "Late.wag"}));
}

TEST_F(MixedCaseTree, LookupTrustsAListingItsTimeStampConfirms)
{
    // A listing taken well after the folder's last change stands while the stamp stays:
    // a miss does not list the folder again. A change that moves the stamp is seen.
    const QString folder = at("TRAINS/TRAINSET/delta");
    // The stamp is set an hour back, so a listing taken now comes well after the folder's last
    // change.
    const qint64 old = QDateTime::currentSecsSinceEpoch() - 3600;
    setStamp(folder, old);
    EXPECT_EQ(MstsPath::resolve(folder, QStringLiteral("D.WAG")).status, Lookup::Found);
    ASSERT_TRUE(writeBytes(folder + QStringLiteral("/Added.wag"), "x"));
    // The old stamp is restored after the write, so the cached listing still looks current and
    // ADDED.WAG is reported missing although it is on disk.
    setStamp(folder, old);
    EXPECT_EQ(MstsPath::resolve(folder, QStringLiteral("ADDED.WAG")).status, Lookup::FileMissing);
    // A stamp one minute later no longer matches the cached one, so the folder is listed again and
    // the new file is found in its own spelling.
    setStamp(folder, old + 60);
    const auto r = MstsPath::resolve(folder, QStringLiteral("ADDED.WAG"));
    EXPECT_EQ(r.status, Lookup::Found);
    EXPECT_EQ(r.path, folder + QStringLiteral("/Added.wag"));
}

// toNative and toMsts only swap separators and keep the case. join puts one "/" between the parts,
// whether or not the first part ends with one.
TEST(MstsPathText, SeparatorsOnly)
{
    EXPECT_EQ(MstsPath::toNative(QStringLiteral("TRAINS\\TrainSet\\x.eng")), QStringLiteral("TRAINS/TrainSet/x.eng"));
    EXPECT_EQ(MstsPath::toMsts(QStringLiteral("/home/u/MSTS/Trains")), QStringLiteral("\\home\\u\\MSTS\\Trains"));
    EXPECT_EQ(MstsPath::join(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(MstsPath::join(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
}

// References read from files climb with ".." as MSTS's do, but never above the MSTS
// folder: what lies beyond counts as missing, even when it exists.
TEST(MstsPathInstallation, ReferencesNeverLeaveTheMstsFolder)
{
    QTemporaryDir dir;
    const QString top = QDir::cleanPath(dir.path());
    const QString msts = top + QStringLiteral("/Msts");
    ASSERT_TRUE(writeBytes(msts + QStringLiteral("/TRAINS/TRAINSET/Dash9/dash9.eng"), "x"));
    ASSERT_TRUE(writeBytes(msts + QStringLiteral("/TRAINS/common.cab/cab.cvf"), "x"));
    ASSERT_TRUE(writeBytes(top + QStringLiteral("/secret.cvf"), "outside"));
    const QString unit = msts + QStringLiteral("/TRAINS/TRAINSET/Dash9");
    MstsPath::clearCache();
    // From here on, a reference resolved from a base inside msts may not climb above msts. The
    // last lines clear the root again.
    MstsPath::setInstallationRoot(msts);

    const struct {
        const char* reference;
        Lookup status;
    } cases[] = {
        {"..\\..\\common.cab\\CAB.CVF", Lookup::Found},
        {"..\\..\\..\\TRAINS\\common.cab\\cab.cvf", Lookup::Found}, // up to the MSTS folder itself
        {"..\\..\\..\\..\\secret.cvf", Lookup::FolderMissing},
        {"..\\..\\..\\..\\Msts\\TRAINS\\common.cab\\cab.cvf", Lookup::FolderMissing}, // left it on the way
        {"x\\..\\..\\..\\..\\..\\secret.cvf", Lookup::FolderMissing},
        {"/etc/passwd", Lookup::FolderMissing},
        {"\\etc\\passwd", Lookup::FolderMissing},
        {"CabView\\..\\dash9.eng", Lookup::Found},
    };
    // Each reference starts from Dash9, three levels below msts: three "..\" reach msts, and a
    // fourth would leave it.
    for (const auto& c : cases) {
        const MstsPath::Resolved r = MstsPath::resolve(unit, QString::fromLatin1(c.reference));
        EXPECT_EQ(r.status, c.status) << c.reference;
    }
    // Twelve climbs reach the root of any disk: still missing.
    QString twelve;
    // This is more climbs than the path has levels. fileExists is held to the same bound as
    // resolve.
    for (int i = 0; i < 12; ++i)
        twelve += QStringLiteral("..\\");
    EXPECT_FALSE(MstsPath::fileExists(unit, twelve + QStringLiteral("etc\\passwd")));

    // Stored paths, and bases outside the installation, keep their full reach.
    EXPECT_TRUE(MstsPath::resolvePath(top + QStringLiteral("/secret.cvf")).found());
    // A base outside msts, such as top, is not held to the bound.
    EXPECT_TRUE(MstsPath::resolve(top, QStringLiteral("secret.cvf")).found());
    // An empty root lifts the bound, which also leaves no root set for later tests.
    MstsPath::setInstallationRoot(QString());
    // Without a root, the same four climbs from Dash9 reach top and find secret.cvf.
    EXPECT_TRUE(MstsPath::resolve(unit, QStringLiteral("..\\..\\..\\..\\secret.cvf")).found());
}

TEST(MstsPathInstallation, DeepMissingReferenceGivesItsWholeGuess)
{
    QTemporaryDir dir;
    const QString base = QDir::cleanPath(dir.path());
    QString reference;
    // Two hundred thousand "a\" elements, none of which exist, make a reference of 400000 + 5
    // characters with "x.sms".
    const int elements = 200000;
    // Reserving the full length up front spares the loop repeated growth of the string.
    reference.reserve(elements * 2);
    for (int i = 0; i < elements; ++i)
        reference += QStringLiteral("a\\");
    reference += QStringLiteral("x.sms");
    const MstsPath::Resolved r = MstsPath::resolve(base, reference);
    EXPECT_EQ(r.status, Lookup::FolderMissing);
    // The guess keeps every element: base, one "/", 400000 characters of "a/" pairs and the 5
    // characters of "x.sms" make base.size() + 400006.
    EXPECT_EQ(r.path.size(), base.size() + elements * 2 + 6);
    EXPECT_TRUE(r.path.endsWith(QStringLiteral("/a/a/x.sms")));
}

TEST(MstsPathInstallation, DeepReferencesFindTheOnDiskSpelling)
{
    // A folder forty levels down, every level in a case of its own, named in another
    // case; and long references that climb back out of every name they enter, or stay
    // put, thousands of times before naming a file.
    QTemporaryDir dir;
    const QString base = QDir::cleanPath(dir.path());
    QString onDisk = base;
    QString asNamed;
    for (int level = 0; level < 40; ++level) {
        // Odd levels are spelled "LvlN" and even levels "lVLN", for example "lVL0" then "Lvl1", so
        // no name matches its upper-case form.
        const QString name = level % 2 ? QStringLiteral("Lvl%1").arg(level) : QStringLiteral("lVL%1").arg(level);
        onDisk += u'/' + name;
        // The reference names every level in upper case, so each of the 40 steps must be matched
        // against the disk ignoring case.
        asNamed += name.toUpper() + u'\\';
    }
    ASSERT_TRUE(writeBytes(onDisk + QStringLiteral("/Horn.Wav"), "x"));
    ASSERT_TRUE(writeBytes(base + QStringLiteral("/Sound/horn.wav"), "x"));
    MstsPath::clearCache();

    const MstsPath::Resolved deep = MstsPath::resolve(base, asNamed + QStringLiteral("HORN.WAV"));
    ASSERT_EQ(deep.status, Lookup::Found);
    EXPECT_EQ(deep.path, onDisk + QStringLiteral("/Horn.Wav"));
    // The 40 existing levels take their disk spelling, and the missing BELL.WAV keeps the spelling
    // of the reference.
    const MstsPath::Resolved missingFile = MstsPath::resolve(base, asNamed + QStringLiteral("BELL.WAV"));
    EXPECT_EQ(missingFile.status, Lookup::FileMissing);
    EXPECT_EQ(missingFile.path, onDisk + QStringLiteral("/BELL.WAV"));

    const struct {
        const char* element;
        int times;
    } detours[] = {{"a\\..\\", 100000}, {".\\", 200000}, {"x\\y\\..\\..\\", 50000}};
    // Each detour comes back to base. "a\..\" 100000 times is 500000 characters, ".\" 200000 times
    // is 400000, and "x\y\..\..\" 50000 times is 500000. None of a, x or y exists, yet
    // SOUND\HORN.WAV after them is still found.
    for (const auto& detour : detours) {
        QString reference;
        for (int i = 0; i < detour.times; ++i)
            reference += QLatin1String(detour.element);
        const MstsPath::Resolved r = MstsPath::resolve(base, reference + QStringLiteral("SOUND\\HORN.WAV"));
        ASSERT_EQ(r.status, Lookup::Found) << detour.element;
        EXPECT_EQ(r.path, base + QStringLiteral("/Sound/horn.wav")) << detour.element;
    }
}
