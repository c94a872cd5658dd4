/*
 * Tests how the tester checks a wagon's shape definition file. Each case writes wagon.sd into a
 * Hoppers unit folder and calls testShapeDef for HOPPER.WAG through run. It then compares the
 * recorded findings and report text with the expected list. The recorder and testedCount are reset
 * before every call, so each case is judged on its own.
 */
#include "CheckExpect.h"

namespace {

class ShapeDefCheckTest : public TesterFixture {
protected:
    void SetUp() override
    {
        TesterFixture::SetUp();
        tester->testSection = QStringLiteral("wag");
        QDir().mkpath(trainset() + QStringLiteral("/Hoppers"));
        folder = folderText(QStringLiteral("Hoppers"));
    }
    void run(const QString& shape)
    {
        // Assigning a fresh recorder keeps the address the tester already holds, so logs and
        // findings from an earlier case are dropped without rebuilding the tester.
        observer = RecordingObserver();
        tester->testedCount = 0;
        tester->testShapeDef(folder, QStringLiteral("HOPPER.WAG"), shape);
    }
    void check(const QList<Expect>& e)
    {
        expectFindings(observer, e, [this](const QString& n) { return report(n); });
    }
    Expect shapeMissing(const QString& shape, const QString& line)
    {
        return {QStringLiteral("[SHAPE FILE MISSING]"),
                {QStringLiteral("The shape definition file wagon.sd located in the folder "), folder,
                 QStringLiteral("is pointing to a file named ") + shape + QStringLiteral(" that doesn't exist in the same folder."),
                 QStringLiteral("The error was found on this line: ") + line},
                ListType::Shapes, FindingLevel::Critical, QStringLiteral("WagShapes.txt")};
    }
    QString folder;
};

TEST_F(ShapeDefCheckTest, Table)
{
    touch(QStringLiteral("Hoppers/wagon.s"));
    struct Case {
        QStringList lines;
        const char* missingShape; // "" none
        const char* cleaned;
    };
    // Only the first line containing shape, in any letter case, is read: "shape ( wagon.s )"
    // yields the name "wagon.s )", and a comment line mentioning Shape yields its whole text. In
    // the last case other.s is reported while gone.s is never looked at; quotes and letter case
    // don't stop a match, and the quoted line is trimmed of its tab.
    const Case cases[] = {
        {{QStringLiteral("SIMISA@@@@@@@@@@JINX0s1t______"), QStringLiteral("shape ( wagon.s")}, "", ""},
        {{QStringLiteral("\tshape ( \"WAGON.S\"")}, "", ""},
        {{QStringLiteral("shape ( wagon.s )")}, "wagon.s )", "shape ( wagon.s )"},
        {{QStringLiteral("comment: a Shape"), QStringLiteral("shape ( wagon.s")}, "comment: a Shape", "comment: a Shape"},
        {{QStringLiteral("nothing here")}, "", ""},
        {{}, "", ""},
        {{QStringLiteral("\tshape ( other.s"), QStringLiteral("shape ( gone.s")}, "other.s", "shape ( other.s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        // An empty list gets a zero-byte file, since plainText of no lines would still write one
        // CR LF.
        writeBytes(trainset() + QStringLiteral("/Hoppers/wagon.sd"), c.lines.isEmpty() ? QByteArray() : plainText(c.lines));
        run(QStringLiteral("wagon.s"));
        QList<Expect> want;
        if (*c.missingShape)
            want.append(shapeMissing(QString::fromLatin1(c.missingShape), QString::fromLatin1(c.cleaned)));
        check(want);
        // Every case, with or without a finding, logs the definition once and counts one tested
        // file.
        EXPECT_EQ(observer.shapes, QStringList{QStringLiteral("wagon.sd")});
        EXPECT_EQ(tester->testedCount, 1);
    }
}

TEST_F(ShapeDefCheckTest, MissingDefinition)
{
    // The definition's name is the shape name with d appended, so an empty shape name seeks a file
    // named just d and quotes it that way.
    for (const QString& shape : {QStringLiteral("wagon.s"), QString()}) {
        run(shape);
        check({{QStringLiteral("[SHAPE DEFINITION FILE MISSING]"),
                {QStringLiteral("The shape definition file ") + shape + QStringLiteral("d belonging to the file HOPPER.WAG"),
                 QStringLiteral("is missing from the folder "), folder},
                ListType::Shapes, FindingLevel::Critical, QStringLiteral("WagShapes.txt")}});
        // A missing definition logs and counts nothing.
        EXPECT_TRUE(observer.shapes.isEmpty());
        EXPECT_EQ(tester->testedCount, 0);
    }
}

TEST_F(ShapeDefCheckTest, NameWithALeadingSeparatorStaysInTheUnitFolder)
{
    // The folder and the name are joined, so the doubled separator counts as one; a
    // same-named pair at the top of the file system must not be taken instead.
    touch(QStringLiteral("Hoppers/wagon.s"));
    writeBytes(trainset() + QStringLiteral("/Hoppers/wagon.sd"), plainText({QStringLiteral("shape ( \\wagon.s")}));
    // Both separator forms are tried; the logged definition keeps the separator as given, e.g.
    // "/wagon.sd".
    for (const QString& shape : {QStringLiteral("\\wagon.s"), QStringLiteral("/wagon.s")}) {
        SCOPED_TRACE(shape.toStdString());
        run(shape);
        check({});
        EXPECT_EQ(observer.shapes, QStringList{shape + u'd'});
        EXPECT_EQ(tester->testedCount, 1);
    }
}

} // namespace
