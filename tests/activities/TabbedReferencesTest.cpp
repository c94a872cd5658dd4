#include "activities/DependencyScan.h"
#include "activities/LooseConsistTest.h"
#include "activities/LooseText.h"
#include "tests/support/TabbedReferences.h"

#include <gtest/gtest.h>
#include <optional>

// Tabs between and around the values of a unit reference read as blanks in every
// reader of the activity tools; a tab inside quotes stays the name's own.

namespace {

// The loose-consist editor's and Replace's readers of one unit line of a loose consist
// each find name; when folder is given, the editor finds that folder for the unit too.
void expectLooseEditorReads(const QString& line, bool engine, const QString& name,
                            const std::optional<QString>& folder = std::nullopt)
{
    EXPECT_EQ(LooseText::unitReferenceName(line, engine), name);
    EXPECT_EQ(LooseText::unitReferenceName(line), name);
    const QString block = QStringLiteral("\t\tTrain_Config (\r\n") + line + QStringLiteral("\r\n");
    const QVector<LooseText::Reference> references = LooseText::unitReferencesIn(block);
    ASSERT_EQ(references.size(), 1);
    EXPECT_EQ(references[0].fileName, name + (engine ? ".eng" : ".wag"));
    QVector<LooseText::NameInText> names;
    LooseText::unitNamesIn(block, names);
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0].name, name);
    if (folder)
        EXPECT_EQ(names[0].folder, *folder);
}

} // namespace

TEST(TabbedReferences, LooseEditorReadsNameAndFolder)
{
    for (const TabbedReference& c : kTabbedReferences) {
        SCOPED_TRACE(QString::fromUtf16(c.inBrackets).toStdString());
        for (const bool engine : {false, true}) {
            ASSERT_NO_FATAL_FAILURE(expectLooseEditorReads(tabbedReferenceLine(QStringLiteral("\t\t\t\t\t\t\t"), c, engine),
                                                           engine, QString::fromUtf16(c.name), QString::fromUtf16(c.folder)));
        }
    }
}

TEST(TabbedReferences, DependencyTreeReadsNameAndFolder)
{
    for (const TabbedReference& c : kTabbedReferences) {
        const std::string what = QString::fromUtf16(c.inBrackets).toStdString();
        const std::optional<DependencyScan::UnitReference> ref =
            DependencyScan::readUnitReference(tabbedReferenceLine(QStringLiteral("\t\t\t"), c), QStringLiteral(".wag"));
        ASSERT_TRUE(ref) << what;
        EXPECT_EQ(ref->name, QString::fromUtf16(c.name)) << what;
        EXPECT_EQ(ref->folder, QString::fromUtf16(c.folder)) << what;
        EXPECT_EQ(ref->fileName, QString::fromUtf16(c.name) + ".wag") << what;
    }
}

TEST(TabbedReferences, LooseConsistTestSplitsNameAndFolder)
{
    for (const TabbedReference& c : kTabbedReferences) {
        const QString text = QString::fromUtf16(c.inBrackets);
        const LooseConsistTest::Reference ref = LooseConsistTest::splitReference(text);
        EXPECT_EQ(ref.name, QString::fromUtf16(c.name)) << text.toStdString();
        EXPECT_EQ(ref.folder, QString::fromUtf16(c.folder)) << text.toStdString();
    }
}

namespace {

// Runs of blanks and tabs right after the "(" as well, as MSTS reads them: the name
// is the first value, never the empty text before it.
constexpr TabbedReference kSpreadReferences[] = {
    {u"  ATSF_74912   \"Santa Fe Ga-152\"  ", u"ATSF_74912", u"Santa Fe Ga-152"},
    {u"\t\tname1\t\tFOLDER\t\t", u"name1", u"FOLDER"},
    {u" \t name2 \t FOLDER \t ", u"name2", u"FOLDER"},
    {u"   \"Box car\"  \"Box Folder\" ", u"Box car", u"Box Folder"},
    {u"\t\t\"Box car\"\tFOLDER", u"Box car", u"FOLDER"},
    {u"    alone   ", u"alone", u"alone"},
};

} // namespace

TEST(TabbedReferences, RunsAfterTheBracketReadTheFirstValue)
{
    for (const TabbedReference& c : kSpreadReferences) {
        SCOPED_TRACE(QString::fromUtf16(c.inBrackets).toStdString());
        const QString name = QString::fromUtf16(c.name);
        const QString folder = QString::fromUtf16(c.folder);
        for (const bool engine : {false, true}) {
            const QString line = tabbedReferenceLine(QStringLiteral("\t\t\t"), c, engine);
            // The loose-consist editor and Replace.
            ASSERT_NO_FATAL_FAILURE(expectLooseEditorReads(line, engine, name));
            // The dependency tree.
            const std::optional<DependencyScan::UnitReference> ref =
                DependencyScan::readUnitReference(line, engine ? QStringLiteral(".eng") : QStringLiteral(".wag"));
            ASSERT_TRUE(ref);
            EXPECT_EQ(ref->name, name);
            EXPECT_EQ(ref->folder, folder);
        }
    }
}
