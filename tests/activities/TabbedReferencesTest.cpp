#include "activities/DependencyScan.h"
#include "activities/LooseConsistTest.h"
#include "activities/LooseText.h"
#include "tests/support/TabbedReferences.h"

#include <gtest/gtest.h>

// Tabs between and around the values of a unit reference read as blanks in every
// reader of the activity tools; a tab inside quotes stays the name's own.

TEST(TabbedReferences, LooseEditorReadsNameAndFolder)
{
    for (const TabbedReference& c : kTabbedReferences) {
        const std::string what = QString::fromUtf16(c.inBrackets).toStdString();
        for (const bool engine : {false, true}) {
            const QString line = tabbedReferenceLine(QStringLiteral("\t\t\t\t\t\t\t"), c, engine);
            EXPECT_EQ(LooseText::unitReferenceName(line, engine), QString::fromUtf16(c.name)) << what;
            EXPECT_EQ(LooseText::unitReferenceName(line), QString::fromUtf16(c.name)) << what;
            const QString block = QStringLiteral("\t\tTrain_Config (\r\n") + line + QStringLiteral("\r\n");
            const QVector<LooseText::Reference> references = LooseText::unitReferencesIn(block);
            ASSERT_EQ(references.size(), 1) << what;
            EXPECT_EQ(references[0].fileName, QString::fromUtf16(c.name) + (engine ? ".eng" : ".wag")) << what;
            QVector<LooseText::NameInText> names;
            LooseText::unitNamesIn(block, names);
            ASSERT_EQ(names.size(), 1) << what;
            EXPECT_EQ(names[0].name, QString::fromUtf16(c.name)) << what;
            EXPECT_EQ(names[0].folder, QString::fromUtf16(c.folder)) << what;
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
