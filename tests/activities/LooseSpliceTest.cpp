#include "activities/LooseSplice.h"
#include "activities/LooseText.h"
#include "LooseFixture.h"
#include "tests/support/TabbedReferences.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <string>
#include <utility>

namespace {

LooseUnitChange changeOf(const QByteArray&, int n, int k, bool engine, const QString& name, const QString& folder)
{
    LooseUnitChange change;
    change.looseConsist = n;
    change.position = k;
    change.engine = engine;
    change.newName = name;
    change.newFolder = folder;
    return change;
}

// The same activity with every CR LF turned into `lineEnd`.
QString withLineEnds(QString text, const QString& lineEnd)
{
    return text.replace(QStringLiteral("\r\n"), lineEnd);
}

// The activity text with one unique line replaced: what a splice must give, byte for byte.
QByteArray withLine(const QString& text, const QString& oldLine, const QString& newLine)
{
    EXPECT_EQ(text.count(oldLine), 1) << oldLine.toStdString();
    QString changed = text;
    changed.replace(oldLine, newLine);
    return unicodeBytes(changed);
}

const QVector<LooseConsistPlan> kWagonWagonEngineWagon = {
    {wagonLine("W1", "Freight"), wagonLine("W2", "Freight"), engineLine("E3", "Locos"), wagonLine("W4", "Freight")}};

// The unit at position k, the text of its reference and what a splice makes of it.
struct ReferenceCase {
    int k;
    bool engine;
    const char* oldReference;
    const char* newReference;
};

} // namespace

TEST(LooseSpliceTest, OnlyTheChosenUnitLineChanges)
{
    const QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
    const QByteArray before = unicodeBytes(text);
    struct Case {
        int k;
        bool engine;
        QString name, folder, oldLine, newLine;
    };
    const Case cases[] = {
        {3, true, "New Loco", "Loco Folder", "EngineData ( E3 Locos )", "EngineData ( \"New Loco\" \"Loco Folder\" )"},
        {3, true, "NL", "LF", "EngineData ( E3 Locos )", "EngineData ( NL LF )"},
        {4, false, "Tank", "Tanks", "WagonData ( W4 Freight )", "WagonData ( Tank Tanks )"},
        {1, false, "Box car", "Freight", "WagonData ( W1 Freight )", "WagonData ( \"Box car\" Freight )"},
    };
    for (const Case& c : cases) {
        const LooseSpliceResult result = spliceLooseUnit(before, changeOf(before, 1, c.k, c.engine, c.name, c.folder));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.activityBytes, withLine(text, c.oldLine, c.newLine)) << c.k;
        EXPECT_TRUE(result.activityBytes.startsWith("\xFF\xFE"));
        EXPECT_EQ(result.newLine, QStringLiteral("\t\t\t\t\t\t\t") + c.newLine);
        EXPECT_TRUE(onlyReferencesChanged(before, result.activityBytes, result.edits));
    }
}

TEST(LooseSpliceTest, QuotedNamesWithoutBlanksAreWrittenBare)
{
    const QString text = activityText(QStringLiteral("Run"), {{wagonLine("Box car", "Two words")}});
    const QByteArray before = unicodeBytes(text);
    const LooseSpliceResult result = spliceLooseUnit(before, changeOf(before, 1, 1, false, "Hopper", "Bulk"));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.activityBytes, withLine(text, "WagonData ( \"Box car\" \"Two words\" )", "WagonData ( Hopper Bulk )"));
}

TEST(LooseSpliceTest, TwoReplacementsInARow)
{
    const QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
    const QByteArray before = unicodeBytes(text);
    const LooseSpliceResult first = spliceLooseUnit(before, changeOf(before, 1, 2, false, "X", "Y"));
    ASSERT_TRUE(first.ok);
    const LooseSpliceResult result = spliceLooseUnit(first.activityBytes, changeOf(first.activityBytes, 1, 4, false, "Z", "Y"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    QString expected = text;
    expected.replace("WagonData ( W2 Freight )", "WagonData ( X Y )");
    expected.replace("WagonData ( W4 Freight )", "WagonData ( Z Y )");
    EXPECT_EQ(result.activityBytes, unicodeBytes(expected));
    // Both at once give the same bytes.
    const LooseSpliceResult both = spliceLooseUnits(
        before, {changeOf(before, 1, 4, false, "Z", "Y"), changeOf(before, 1, 2, false, "X", "Y")});
    ASSERT_TRUE(both.ok);
    EXPECT_EQ(both.activityBytes, unicodeBytes(expected));
    EXPECT_TRUE(onlyReferencesChanged(before, both.activityBytes, both.edits));
    EXPECT_FALSE(onlyReferencesChanged(before, result.activityBytes, both.edits.mid(0, 1)));
}

TEST(LooseSpliceTest, BytesAroundTheLooseConsistStayAsTheyWere)
{
    // Odd separators the activity may hold around a loose consist, a character no
    // 8-bit code page holds inside it, and an odd last byte: all kept.
    QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
    text.replace("\t\t\t\tTrain_Config (", "\r\n\t\t\t\t\r\n\t\t\t\tTrain_Config (");
    text.replace("\t\t\t\tDirection (", "\t\t\t\t\r\n\r\n\t\t\t\tDirection (");
    text.replace("Loose consist.", QString::fromUtf16(u"\u0141\u00f3\u017c\u0119 \u4e2d"));
    text.replace("\t\t\t\t\t\tSerial", "\t\t\t\t\t\tComment ( lf\nonly )\r\n\t\t\t\t\t\tSerial");
    QByteArray before = unicodeBytes(text);
    before.append('\x07');
    const LooseSpliceResult result = spliceLooseUnit(before, changeOf(before, 1, 3, true, "L", "F"));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    QByteArray expected = withLine(text, "EngineData ( E3 Locos )", "EngineData ( L F )");
    expected.append('\x07');
    EXPECT_EQ(result.activityBytes, expected);
}

TEST(LooseSpliceTest, IdenticalLooseConsistsChangeOnlyTheChosenOne)
{
    const LooseConsistPlan same = {wagonLine("W1", "F"), wagonLine("W2", "F")};
    const QString text = activityText(QStringLiteral("Run"), {same, same});
    const QByteArray before = unicodeBytes(text);
    const LooseSpliceResult result = spliceLooseUnit(before, changeOf(before, 2, 2, false, "N", "F"));
    ASSERT_TRUE(result.ok);
    const QString after = decodeUtf16Le(result.activityBytes).mid(1); // without the byte-order mark
    const qsizetype second = text.indexOf("Train_Config (", text.indexOf("Train_Config (") + 1);
    EXPECT_EQ(after.left(second), text.left(second));
    EXPECT_TRUE(after.mid(second).contains("WagonData ( N F )"));
}

TEST(LooseSpliceTest, RefusesWhatCannotBeWrittenSafely)
{
    const QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
    const QByteArray before = unicodeBytes(text);
    struct Case {
        const char* why;
        LooseUnitChange change;
    };
    const Case cases[] = {
        {"engine line asked as a wagon", changeOf(before, 1, 3, false, "N", "F")},
        {"wagon line asked as an engine", changeOf(before, 1, 1, true, "N", "F")},
        {"no unit at that position", changeOf(before, 1, 5, false, "N", "F")},
        {"no such loose consist", [&] { auto c = changeOf(before, 1, 1, false, "N", "F"); c.looseConsist = 2; return c; }()},
        {"bracket in the name", changeOf(before, 1, 1, false, "N)x", "F")},
        {"quote in the name", changeOf(before, 1, 1, false, "N\"x", "F")},
        {"empty folder", changeOf(before, 1, 1, false, "N", "")},
        {"line break in the folder", changeOf(before, 1, 1, false, "N", "F\r\nDirection ( 0 )")},
    };
    for (const Case& c : cases) {
        const LooseSpliceResult result = spliceLooseUnit(before, c.change);
        EXPECT_FALSE(result.ok) << c.why;
        EXPECT_FALSE(result.error.isEmpty()) << c.why;
        EXPECT_TRUE(result.activityBytes.isEmpty()) << c.why;
    }
}

TEST(LooseSpliceTest, EveryLineEndFormAndLineShape)
{
    // LF, CR LF and lone CR activities; compact unit lines (the keyword, UiD and all on
    // one line) and an unindented "Direction (": only the reference changes, the line
    // ends stay the activity's own.
    QString crlf = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
    crlf.replace("\t\t\t\t\t\tWagon (\r\n\t\t\t\t\t\t\tWagonData ( W1 Freight )\r\n\t\t\t\t\t\t\tUiD ( 0 )\r\n\t\t\t\t\t\t)",
                 "\t\t\t\t\t\tWagon ( WagonData ( W1 Freight ) UiD ( 0 ) )");
    crlf.replace("\t\t\t\tDirection (", "Direction (");
    ASSERT_TRUE(crlf.contains("Wagon ( WagonData ( W1 Freight ) UiD ( 0 ) )"));
    for (const QString lineEnd : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        const QString text = withLineEnds(crlf, lineEnd);
        const QByteArray before = unicodeBytes(text);
        const ReferenceCase cases[] = {
            {1, false, "Wagon ( WagonData ( W1 Freight ) UiD ( 0 ) )", "Wagon ( WagonData ( w3 FREIGHT ) UiD ( 0 ) )"},
            {3, true, "EngineData ( E3 Locos )", "EngineData ( w3 FREIGHT )"},
            {4, false, "WagonData ( W4 Freight )", "WagonData ( w3 FREIGHT )"},
        };
        for (const ReferenceCase& c : cases) {
            const LooseSpliceResult result = spliceLooseUnit(before, changeOf(before, 1, c.k, c.engine, "w3", "FREIGHT"));
            ASSERT_TRUE(result.ok) << result.error.toStdString() << " k=" << c.k << " end=" << lineEnd.size();
            EXPECT_EQ(result.activityBytes, withLine(text, c.oldReference, c.newReference)) << c.k;
        }
        // The tree reads the same units whatever the line ends.
        const QVector<LooseText::Block> blocks = LooseText::cutLooseConsists(text);
        ASSERT_EQ(blocks.size(), 1);
        const QVector<LooseText::Reference> refs =
            LooseText::unitReferencesIn(QStringView(text).mid(blocks[0].start, blocks[0].length()));
        QStringList names;
        for (const LooseText::Reference& ref : refs)
            names << ref.fileName;
        EXPECT_EQ(names, QStringList({"W1.wag", "W2.wag", "E3.eng", "W4.wag"})) << lineEnd.size();
        EXPECT_EQ(text.mid(blocks[0].start, 4), QStringLiteral("\t\t\t\t"));
    }
}

TEST(LooseSpliceTest, ReferencesNotClosedOnTheirLineAreRefused)
{
    QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
    text.replace("WagonData ( W2 Freight )", "WagonData ( W2 Freight");
    text.replace("WagonData ( W4 Freight )", "WagonData ( \"W4 )\" Freight ) Wagon ( WagonData ( W5 F ) )");
    const QByteArray before = unicodeBytes(text);
    EXPECT_FALSE(spliceLooseUnit(before, changeOf(before, 1, 2, false, "N", "F")).ok);
    EXPECT_FALSE(spliceLooseUnit(before, changeOf(before, 1, 4, false, "N", "F")).ok); // the keyword twice
    const LooseSpliceResult quoted = spliceLooseUnit(before, changeOf(before, 1, 3, true, "N", "F"));
    EXPECT_TRUE(quoted.ok);
}

namespace {

// Every unit reference the bytes name, read two ways: as UTF-16 little-endian and as
// big-endian (which is, but for its first character, little-endian read from the second
// byte, and the other way round). A unit in a line whose bytes were swapped shows in
// the second reading.
QVector<QStringList> unitsInEveryReading(const QByteArray& bytes)
{
    static const QRegularExpression reference(QStringLiteral(R"((enginedata|wagondata)\s*\(\s*("[^"]*"|[^\s()]+))"),
                                              QRegularExpression::CaseInsensitiveOption);
    QVector<QStringList> readings;
    for (const bool bigEndian : {false, true}) {
        QString text;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const auto lo = uchar(bytes[i + (bigEndian ? 1 : 0)]);
            const auto hi = uchar(bytes[i + (bigEndian ? 0 : 1)]);
            text.append(QChar(char16_t(lo | hi << 8)));
        }
        QStringList units;
        for (auto match = reference.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            units << m.captured(1).toLower() + QLatin1Char(' ') + m.captured(2);
        }
        readings.append(units);
    }
    return readings;
}

// The bytes of `line` as UTF-16 big-endian: a line written with its bytes swapped.
QByteArray swappedBytes(const QString& line)
{
    QByteArray bytes = makeUnicode(line);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

// What a splice may do to an activity: nothing (refused), or change exactly the one
// unit asked for, in the ordinary reading, and no unit in the other reading.
void expectOnlyTheUnitChanged(const QByteArray& before, const LooseSpliceResult& result, const QString& newUnit,
                              const std::string& where)
{
    if (!result.ok) {
        EXPECT_TRUE(result.activityBytes.isEmpty()) << where;
        EXPECT_FALSE(result.error.isEmpty()) << where;
        return;
    }
    const QVector<QStringList> was = unitsInEveryReading(before);
    const QVector<QStringList> is = unitsInEveryReading(result.activityBytes);
    ASSERT_EQ(was[0].size(), is[0].size()) << where;
    int changed = 0;
    for (qsizetype i = 0; i < was[0].size(); ++i) {
        if (was[0][i] == is[0][i])
            continue;
        ++changed;
        EXPECT_EQ(is[0][i], was[0][i].section(u' ', 0, 0) + QLatin1Char(' ') + newUnit) << where;
    }
    EXPECT_EQ(changed, 1) << where;
    for (int reading = 1; reading < was.size(); ++reading)
        EXPECT_EQ(was[reading], is[reading]) << where << " reading " << reading;
}

} // namespace

TEST(LooseSpliceTest, AReferenceRunningIntoAnotherUnitIsRefused)
{
    // A wagon reference not closed before an engine keyword: rewriting it would take
    // the engine with it. Its keyword in any case counts; the engine itself can still
    // be replaced, and the wagon stays.
    for (const char* engineKeyword : {"EngineData", "enginedata", "ENGINEDATA"}) {
        QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
        text.replace("WagonData ( W2 Freight )",
                     QStringLiteral("WagonData ( w2 %1 ( loco1 LOCOS )").arg(QLatin1String(engineKeyword)));
        const QByteArray before = unicodeBytes(text);
        const std::string where = engineKeyword;
        const int wagonAt = QByteArrayView(engineKeyword) == "EngineData" ? 3 : 2; // its line's second unit
        const LooseSpliceResult wagon = spliceLooseUnit(before, changeOf(before, 1, wagonAt, false, "N", "F"));
        EXPECT_FALSE(wagon.ok) << where;
        expectOnlyTheUnitChanged(before, wagon, "N", where);
        if (wagonAt == 3) {
            const LooseSpliceResult engine = spliceLooseUnit(before, changeOf(before, 1, 2, true, "L", "F"));
            ASSERT_TRUE(engine.ok) << engine.error.toStdString();
            EXPECT_EQ(engine.activityBytes,
                      withLine(text, "WagonData ( w2 EngineData ( loco1 LOCOS )", "WagonData ( w2 EngineData ( L F )"));
            expectOnlyTheUnitChanged(before, engine, "L", where);
        }
    }
}

TEST(LooseSpliceTest, ALineWithSwappedBytesNeverLosesAUnit)
{
    // Lines written with their bytes swapped, as a damaged or hand-joined activity may
    // hold: read as the activity is read they are strings of odd characters, and the
    // keywords in them show only when read from the other byte. Each is put at every
    // place of the loose consist, and every unit is asked to change: each splice is
    // either refused or changes that one unit and no other, in any reading.
    const QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
    const QByteArray plain = unicodeBytes(text);
    const QString open = QStringLiteral("WagonData ( W2 Freight )");
    const qsizetype inside = 2 * text.indexOf(open) + 2 + 2 * 15; // just after "WagonData ( W2 "
    struct Variant {
        const char* what;
        QByteArray swapped;   // bytes to put in
        bool mayCloseLines;   // put them in where a line ends as well
    };
    const Variant variants[] = {
        {"whole engine line", swappedBytes("\t\t\t\t\t\t\tEngineData ( loco1 LOCOS )\r\n"), true},
        {"engine reference, no line end", swappedBytes("EngineData ( loco1 LOCOS )"), false},
        {"wagon reference and a bracket", swappedBytes("WagonData ( w9 F ) )"), false},
        {"lower-case keyword", swappedBytes("enginedata ( loco1 LOCOS )"), false},
        {"odd byte first", QByteArray(1, '\0') + swappedBytes("EngineData ( loco1 LOCOS )") + QByteArray(1, '\0'), false},
    };
    QVector<qsizetype> places{inside};
    for (qsizetype at = plain.indexOf(makeUnicode(u"Train_Config (")); at >= 0 && at < plain.indexOf(makeUnicode(u"Direction"));
         at = plain.indexOf(makeUnicode(u"\r\n"), at + 2))
        places.append(at + 4);
    int refused = 0;
    int made = 0;
    for (const Variant& variant : variants) {
        for (const qsizetype place : places) {
            if (place != inside && !variant.mayCloseLines)
                continue;
            QByteArray before = plain;
            before.insert(place, variant.swapped);
            for (int k = 1; k <= 5; ++k) {
                for (const bool engine : {false, true}) {
                    const std::string where =
                        std::string(variant.what) + " at " + std::to_string(place) + " k=" + std::to_string(k);
                    const LooseSpliceResult result =
                        spliceLooseUnit(before, changeOf(before, 1, k, engine, "NEWUNIT", "F"));
                    expectOnlyTheUnitChanged(before, result, "NEWUNIT", where);
                    (result.ok ? made : refused) += 1;
                }
            }
        }
    }
    // Both outcomes occur: the swapped bytes inside the second wagon's reference refuse
    // that wagon, the other units still change.
    EXPECT_GT(refused, 0);
    EXPECT_GT(made, 0);
}

TEST(LooseSpliceTest, TheReadBackCheckComparesTheUnitsNamed)
{
    // The bytes outside the rewritten reference are all as they were, yet the engine
    // named inside it is gone: the check by reading back must see that.
    QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
    text.replace("WagonData ( W2 Freight )", "WagonData ( w2 EngineData ( loco1 LOCOS )");
    const QByteArray before = unicodeBytes(text);
    const QString line = QStringLiteral("WagonData ( w2 EngineData ( loco1 LOCOS )");
    LooseReferenceEdit edit;
    edit.from = 1 + text.indexOf(line) + 11; // the byte-order mark is character 0
    edit.to = 1 + text.indexOf(line) + line.size() - 1;
    edit.text = QStringLiteral(" N F ");
    edit.name = QStringLiteral("N");
    const QByteArray after = withLine(text, line, "WagonData ( N F )");
    EXPECT_FALSE(onlyReferencesChanged(before, after, {edit}));
    EXPECT_FALSE(sameUnitsNamed(before, after, {edit}));

    // An ordinary reference rewritten passes, and a unit changed elsewhere does not.
    const QString plainText = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
    const QByteArray plain = unicodeBytes(plainText);
    const LooseSpliceResult result = spliceLooseUnit(plain, changeOf(plain, 1, 2, false, "Box car", "F"));
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(sameUnitsNamed(plain, result.activityBytes, result.edits));
    QByteArray elsewhere = result.activityBytes;
    elsewhere.replace(makeUnicode(u"( W4 "), makeUnicode(u"( W5 "));
    EXPECT_FALSE(sameUnitsNamed(plain, elsewhere, result.edits));
}

TEST(LooseSpliceTest, NamesAndFoldersHoldingAKeywordWordAreOrdinaryReferences)
{
    // A keyword's word inside a name or folder, in any letter case, is no keyword: the
    // reader takes one only where "(" follows it. Such references are replaced like any
    // other, and a new unit may come from such a folder.
    struct Case {
        const char* oldReference;
        const char* newName;
        const char* newFolder;
        const char* newReference;
    };
    const Case cases[] = {
        {"WagonData ( w1 \"WagonData Pack\" )", "N", "F", "WagonData ( N F )"},
        {"WagonData ( w1 \"wagondata pack\" )", "N", "F", "WagonData ( N F )"},
        {"WagonData ( ATSF_74912 ENGINEDATA_PACK )", "N", "F", "WagonData ( N F )"},
        {"WagonData ( \"EngineData 3\" Freight )", "N", "F", "WagonData ( N F )"},
        {"WagonData ( W2 Freight )", "KW_Hopper", "EngineData Pack", "WagonData ( KW_Hopper \"EngineData Pack\" )"},
        {"WagonData ( W2 Freight )", "WagonData_1", "WAGONDATA", "WagonData ( WagonData_1 WAGONDATA )"},
    };
    for (const Case& c : cases) {
        QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
        text.replace("WagonData ( W2 Freight )", QLatin1String(c.oldReference));
        const QByteArray before = unicodeBytes(text);
        const LooseSpliceResult result = spliceLooseUnit(before, changeOf(before, 1, 2, false, c.newName, c.newFolder));
        ASSERT_TRUE(result.ok) << c.oldReference << " -> " << c.newFolder << ": " << result.error.toStdString();
        EXPECT_EQ(result.activityBytes, withLine(text, c.oldReference, c.newReference)) << c.oldReference;
        EXPECT_TRUE(onlyReferencesChanged(before, result.activityBytes, result.edits)) << c.oldReference;
        expectOnlyTheUnitChanged(before, result, c.newName, c.oldReference);
    }

    // Such units beside the one replaced, in every loose consist: all three references
    // at once, as Replace all makes them.
    QString text = activityText(QStringLiteral("Run"),
                                {{wagonLine("w1", "WagonData Pack"), wagonLine("ATSF_74912", "ENGINEDATA_PACK"),
                                  engineLine("E3", "Locos")},
                                 {wagonLine("w1", "WagonData Pack"), wagonLine("ATSF_74912", "ENGINEDATA_PACK")}});
    const QByteArray before = unicodeBytes(text);
    QVector<LooseUnitChange> changes;
    for (const auto& [n, k] : {std::pair{1, 1}, std::pair{1, 2}, std::pair{2, 1}, std::pair{2, 2}})
        changes.append(changeOf(before, n, k, false, "KW_Hopper", "EngineData Pack"));
    const LooseSpliceResult all = spliceLooseUnits(before, changes);
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    text.replace("WagonData ( w1 \"WagonData Pack\" )", "WagonData ( KW_Hopper \"EngineData Pack\" )");
    text.replace("WagonData ( ATSF_74912 ENGINEDATA_PACK )", "WagonData ( KW_Hopper \"EngineData Pack\" )");
    EXPECT_EQ(all.activityBytes, unicodeBytes(text));
    EXPECT_TRUE(onlyReferencesChanged(before, all.activityBytes, all.edits));
}

TEST(LooseSpliceTest, ReferencesWithTabsBetweenTheirValuesAreReadAndReplacedExactly)
{
    // The second unit's reference with tabs between and around its values: it is read
    // as its name, and replacing it rewrites its brackets' text alone.
    for (const TabbedReference& c : kTabbedReferences) {
        const std::string what = QString::fromUtf16(c.inBrackets).toStdString();
        const QString oldReference = tabbedReferenceLine(QString(), c);
        QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
        text.replace("WagonData ( W2 Freight )", oldReference);
        const QByteArray before = unicodeBytes(text);
        const LooseText::Block block = LooseText::cutLooseConsists(text).constFirst();
        QStringList names;
        for (const LooseText::Reference& ref : LooseText::unitReferencesIn(QStringView(text).mid(block.start, block.length())))
            names << ref.fileName;
        EXPECT_EQ(names, QStringList({"W1.wag", QString::fromUtf16(c.name) + ".wag", "E3.eng", "W4.wag"})) << what;

        const LooseSpliceResult result = spliceLooseUnit(before, changeOf(before, 1, 2, false, "N", "F"));
        ASSERT_TRUE(result.ok) << what << ": " << result.error.toStdString();
        EXPECT_EQ(result.activityBytes, withLine(text, oldReference, "WagonData ( N F )")) << what;
        EXPECT_TRUE(onlyReferencesChanged(before, result.activityBytes, result.edits)) << what;
        expectOnlyTheUnitChanged(before, result, "N", what);
    }
}

TEST(LooseSpliceTest, ReferencesWhoseKeywordTabsFollowAreReplacedExactly)
{
    // Tabs, or blanks and tabs, between the keyword and its "(": the reference is the
    // one replaced, its keyword and whatever stands before the "(" stay, and every other
    // byte of the activity, the tabbed units beside it included, stays as it was.
    const ReferenceCase cases[] = {
        {2, false, "WagonData\t( W2 Freight )", "WagonData\t( N F )"},
        {2, false, "WagonData \t\t( W2 Freight )", "WagonData \t\t( N F )"},
        {2, false, "WagonData\t(\tW2\tFreight\t)", "WagonData\t( N F )"},
        {3, true, "EngineData\t( E3 Locos )", "EngineData\t( N F )"},
        {2, false, "WagonData\t( w1 \"WagonData\tPack\" )", "WagonData\t( N F )"},
    };
    for (const ReferenceCase& c : cases) {
        QString text = activityText(QStringLiteral("Run"), kWagonWagonEngineWagon);
        text.replace(c.engine ? "EngineData ( E3 Locos )" : "WagonData ( W2 Freight )", QLatin1String(c.oldReference));
        text.replace("WagonData ( W1 Freight )", "WagonData\t( W1 Freight )");
        text.replace("WagonData ( W4 Freight )", "WagonData \t( W4 Freight )");
        const QByteArray before = unicodeBytes(text);
        const LooseSpliceResult result = spliceLooseUnit(before, changeOf(before, 1, c.k, c.engine, "N", "F"));
        ASSERT_TRUE(result.ok) << c.oldReference << ": " << result.error.toStdString();
        EXPECT_EQ(result.activityBytes, withLine(text, c.oldReference, c.newReference)) << c.oldReference;
        EXPECT_TRUE(onlyReferencesChanged(before, result.activityBytes, result.edits)) << c.oldReference;
        expectOnlyTheUnitChanged(before, result, "N", c.oldReference);
        // A unit changed elsewhere, on a tabbed line, is seen.
        QByteArray elsewhere = result.activityBytes;
        elsewhere.replace(makeUnicode(u"( W4 "), makeUnicode(u"( W5 "));
        EXPECT_FALSE(sameUnitsNamed(before, elsewhere, result.edits)) << c.oldReference;
    }

    // Every tabbed reference at once, as Replace all makes them.
    QString text = activityText(QStringLiteral("Run"), {kWagonWagonEngineWagon[0], {wagonLine("W1", "Freight")}});
    text.replace("WagonData ( W1 Freight )", "WagonData\t( W1 Freight )");
    const QByteArray before = unicodeBytes(text);
    const LooseSpliceResult all =
        spliceLooseUnits(before, {changeOf(before, 1, 1, false, "N", "F"), changeOf(before, 2, 1, false, "N", "F")});
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    EXPECT_EQ(all.activityBytes, unicodeBytes(QString(text).replace("WagonData\t( W1 Freight )", "WagonData\t( N F )")));
    EXPECT_TRUE(onlyReferencesChanged(before, all.activityBytes, all.edits));
}
