/*
 * Tests the cab-view check on one engine folder, GP38. Each test writes a cab definition into the
 * unit's CABVIEW folder and runs testCab on it. It then compares the recorded findings, the logged
 * texture names and the tested count with what the lines call for. SetUp fixes b1, the unit folder
 * text that testCab and the expected findings both use. cab() resets the observer and the count
 * before each run, so one test can check several cab files in turn, each on its own.
 */
#include "CheckExpect.h"

#include <QFile>

namespace {

// Starts the body line that quotes the faulty line; kept as a constant so each expectation appends
// the quoted line to the same text.
const QString kOn = QStringLiteral("The error was found on this line: ");

class CabCheckTest : public TesterFixture {
protected:
    void SetUp() override
    {
        TesterFixture::SetUp();
        tester->testSection = QStringLiteral("eng");
        QDir().mkpath(trainset() + QStringLiteral("/GP38/CABVIEW"));
        // b1 goes to testCab as the unit folder, and the expected findings write "CABVIEW"
        // straight after it as the folder searched.
        b1 = folderText(QStringLiteral("GP38"));
    }
    void cab(const QStringList& lines, const QString& name = QStringLiteral("gp38.cvf"), bool unicode = true)
    {
        // The name may hold a backslash, as "sub\\gp38.cvf" does, so it is made native before
        // writing. unicode picks UTF-16 text or plain 8-bit text.
        touch(QStringLiteral("GP38/CABVIEW/") + MstsPath::toNative(name), unicode ? unicodeText(lines) : plainText(lines));
        // Reset after the write and before the check, so findings and counts from an earlier cab()
        // in the same test are not counted again.
        observer = RecordingObserver();
        tester->testedCount = 0;
        tester->testCab(b1, name);
    }
    void check(const QList<Expect>& e)
    {
        expectFindings(observer, e, [this](const QString& n) { return report(n); });
    }
    Expect missing(const QString& name, const QString& line, const QString& b2 = QStringLiteral("gp38.cvf"))
    {
        // The tag ends in a blank, as the tags compared in MissingParenthesis do. A name holding
        // ".." reports the folder it climbs to, and any other name reports the unit's CABVIEW
        // folder.
        return {QStringLiteral("[TEXTURE FILE MISSING] "),
                {QStringLiteral("The texture file ") + name,
                 QStringLiteral(" specified by the file ") + b2 + QStringLiteral(" does not exist in the folder "),
                 name.contains(QStringLiteral("..")) ? leadsTo(name) : b1 + QStringLiteral("CABVIEW"), kOn + line},
                ListType::CabViews, FindingLevel::Minor, QStringLiteral("EngCabViews.txt")};
    }
    // Where a name that climbs out of CABVIEW leads: the folder the texture was sought in.
    QString leadsTo(const QString& name) const
    {
        QString folder = QStringLiteral("GP38/CABVIEW/") + name;
        folder.replace(u'\\', u'/');
        // Example: "..\\..\\COMMON\\x.ace" becomes "GP38/CABVIEW/../../COMMON/x.ace", then
        // "GP38/CABVIEW/../../COMMON" here, and cleanPath leaves the trainset's COMMON folder.
        folder.truncate(folder.lastIndexOf(u'/'));
        return QDir::toNativeSeparators(QDir::cleanPath(trainset() + u'/' + folder));
    }
    QStringList tagsOf() const
    {
        QStringList tags;
        for (const ReportedFinding& f : observer.findings)
            tags.append(f.tag);
        return tags;
    }
    // Set once in SetUp and read by every cab run and expectation.
    QString b1;
};

TEST_F(CabCheckTest, MissingCabViewFile)
{
    // No cab was written, so the file is missing: the finding is critical, and nothing is logged
    // as examined.
    tester->testCab(b1, QStringLiteral("none.cvf"));
    check({{QStringLiteral("[CAB DEFINITION FILE]"),
            {QStringLiteral("The cab definition file none.cvf does not exist in the folder"), b1 + QStringLiteral("CABVIEW")},
            ListType::CabViews, FindingLevel::Critical, QStringLiteral("EngCabViews.txt")}});
    EXPECT_TRUE(observer.shapes.isEmpty());
    // Not a file that can be read (a folder of that name): no finding at all.
    QDir().mkpath(trainset() + QStringLiteral("/GP38/CABVIEW/folder.cvf"));
    // testCab does not reset the observer itself, so this reset keeps the first finding out of the
    // empty expectation.
    observer = RecordingObserver();
    tester->testCab(b1, QStringLiteral("folder.cvf"));
    check({});
}

TEST_F(CabCheckTest, ExaminedLinesAndTextures)
{
    touch(QStringLiteral("GP38/CABVIEW/dash9frnt.ace"));
    touch(QStringLiteral("GP38/CABVIEW/My Tex.ace"));
    touch(QStringLiteral("GP38/CABVIEW/a.ace"));
    // Written with no bytes; its case expects it reported missing, like an absent texture.
    touch(QStringLiteral("GP38/CABVIEW/empty.ace"), QByteArray());
    struct Case {
        const char* line;
        QStringList logged;
        // A case with no name here expects no finding; otherwise the finding quotes the line as
        // cleaned, its leading tabs gone.
        const char* missingName; // "" none
        const char* cleaned;
    };
    // Matching ignores case, both for keywords and file names. A Graphic line is examined with
    // three or four leading tabs but not with two. The AcWndFrn and acwndlft names are neither
    // logged nor sought. Text after the closing bracket does not stop the reading, but a keyword
    // after other text does. Empty brackets are passed over.
    const Case cases[] = {
        {"\tCabViewFile ( dash9frnt.ace )", {QStringLiteral("dash9frnt.ace")}, "", ""},
        {"\tcabviewfile ( DASH9FRNT.ACE )", {QStringLiteral("DASH9FRNT.ACE")}, "", ""},
        {"\t\t\tGraphic ( \"my tex.ace\" )", {QStringLiteral("my tex.ace")}, "", ""},
        {"\t\tGraphic ( nothere.ace )", {}, "", ""},
        {"\t\t\t\tGraphic ( nothere.ace )", {QStringLiteral("nothere.ace")}, "nothere.ace", "Graphic ( nothere.ace )"},
        {"\tCabViewFile ( AcWndFrn.ace )", {}, "", ""},
        {"\t\t\tGraphic ( ..\\..\\acwndlft.ace )", {}, "", ""},
        {"Comment\tCabViewFile ( x.ace )", {}, "", ""},
        {"\tCabViewFile ( a.ace ) comment", {QStringLiteral("a.ace")}, "", ""},
        {"\tCabViewFile ( )", {}, "", ""},
        {"\tCabViewFile ( empty.ace )", {QStringLiteral("empty.ace")}, "empty.ace", "CabViewFile ( empty.ace )"},
        {"\t\t\tGraphic ( ..\\..\\COMMON\\x.ace )", {QStringLiteral("..\\..\\COMMON\\x.ace")}, "..\\..\\COMMON\\x.ace",
         "Graphic ( ..\\..\\COMMON\\x.ace )"},
    };
    // "..\\..\\COMMON" from the unit's CABVIEW folder is the trainset's COMMON folder.
    EXPECT_EQ(leadsTo(QStringLiteral("..\\..\\COMMON\\x.ace")), QDir::toNativeSeparators(trainset() + QStringLiteral("/COMMON")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        cab({QString::fromLatin1(c.line)});
        QList<Expect> want;
        if (*c.missingName)
            want.append(missing(QString::fromLatin1(c.missingName), QString::fromLatin1(c.cleaned)));
        check(want);
        EXPECT_EQ(observer.shapes, c.logged);
        // Every logged texture counts once, whether or not it was found.
        EXPECT_EQ(tester->testedCount, c.logged.size());
    }
}

TEST_F(CabCheckTest, SameTextureTwiceAndBothEncodings)
{
    // The same lines as UTF-16 and as 8-bit text must give the same findings.
    for (bool unicode : {true, false}) {
        cab({QStringLiteral("\tCabViewFile ( gone.ace )"), QStringLiteral("\tCabViewFile ( gone.ace )")},
            QStringLiteral("gp38.cvf"), unicode);
        // A texture named twice is reported twice; the findings are not merged, and both lines
        // count.
        check({missing(QStringLiteral("gone.ace"), QStringLiteral("CabViewFile ( gone.ace )")),
               missing(QStringLiteral("gone.ace"), QStringLiteral("CabViewFile ( gone.ace )"))});
        EXPECT_EQ(tester->testedCount, 2);
    }
}

TEST_F(CabCheckTest, MissingParenthesis)
{
    // The name is taken from the unclosed line with one character lost at each end, so "nop.ace"
    // is sought as "op.ac" and reported missing as well.
    cab({QStringLiteral("\t\t\tGraphic ( nop.ace")});
    const QString line = QStringLiteral("Graphic ( nop.ace");
    check({{QStringLiteral("[SYNTAX ERROR]"),
            {QStringLiteral("The cab definition file gp38.cvf has missing parenthesis in the line "),
             QStringLiteral("\"CabViewWindowFile\" or \"Graphic\"."), kOn + line,
             QStringLiteral("HINT: Edit this file and search for a line like: Graphic ( youracefile.ace"),
             QStringLiteral("and add the missing parenthesis so it will be like: Graphic ( youracefile.ace )"),
             QStringLiteral("An incorrect ENTER character can also cause this error, in this case you"),
             QStringLiteral("won't be able to really see it.")},
            ListType::CabViews, FindingLevel::Serious, QStringLiteral("EngCabViews.txt")},
           missing(QStringLiteral("op.ac"), line)});
    // A texture named "comment..." is cut and loses its ")".
    cab({QStringLiteral("\tCabViewFile ( commentary.ace )")});
    // Guards the index below: at least the syntax finding must be there.
    ASSERT_GE(observer.findings.size(), 1);
    EXPECT_EQ(observer.findings[0].tag, QStringLiteral("[SYNTAX ERROR]"));
    // Nothing can be cut: passed over, the file goes on.
    cab({QStringLiteral("\tCabViewFile ) x ("), QStringLiteral("\tCabViewFile ( short"), QStringLiteral("\tCabViewFile ( a.ace )")});
    // One syntax finding and two missing textures. The last is for a.ace, which this test does not
    // create, so the reading reaches the last line.
    EXPECT_EQ(tagsOf(), (QStringList{QStringLiteral("[SYNTAX ERROR]"), QStringLiteral("[TEXTURE FILE MISSING] "),
                                     QStringLiteral("[TEXTURE FILE MISSING] ")}));
    EXPECT_EQ(observer.shapes.last(), QStringLiteral("a.ace"));
}

TEST_F(CabCheckTest, TextureBesideACabViewInASubFolder)
{
    touch(QStringLiteral("GP38/CABVIEW/sub/t.ace"));
    // The cab lies in CABVIEW/sub, and its texture is found beside it there, not in CABVIEW
    // itself.
    cab({QStringLiteral("\tCabViewFile ( t.ace )")}, QStringLiteral("sub\\gp38.cvf"));
    check({});
    EXPECT_EQ(observer.shapes, QStringList{QStringLiteral("t.ace")});
}

} // namespace
