/*
 * Tests the three list operations on unit records: building one list line, finding a unit's table
 * entry from a reference, and filtering engine and wagon tables by their filter words. unit()
 * builds a record whose couplers are always A and B and whose power is always 1000kW, so cases
 * differ only in name, type, driveable flag and file. fileNames() recovers each listed line's file
 * name, so a filter result can be compared as a list of files.
 */
#include "catalogue/UnitLists.h"

#include "common/UnitRecord.h"

#include <gtest/gtest.h>

namespace {

UnitRecord unit(const QString& name, const QString& type, qint16 driveable, const QString& file)
{
    UnitRecord u;
    u.displayName = name;
    u.unitType = type;
    u.driveable = driveable;
    u.fileName = file;
    u.frontCoupler = QStringLiteral("A");
    u.rearCoupler = QStringLiteral("B");
    u.maxPower = QStringLiteral("1000kW");
    return u;
}

QStringList fileNames(const FilteredList& list)
{
    QStringList out;
    for (const QString& line : list.lines)
        out << line.mid(line.lastIndexOf(u'^') + 1);
    return out;
}

} // namespace

// The name field is 30 characters, padded or cut, then one blank. The bracket follows with the
// front and then the rear coupler code. After a blank comes the power for engines (second argument
// true) or the type for wagons. Eight blanks and "^" come next, then the file name.
TEST(UnitListLine, PadsAndCutsTheName)
{
    UnitRecord u = unit(QStringLiteral("Class 66"), QStringLiteral("Diesel"), -1, QStringLiteral("class66.eng"));
    u.frontCoupler = u.rearCoupler = QStringLiteral("A");
    u.maxPower = QStringLiteral("2385kW");
    // "Class 66" is 8 characters, so 22 blanks fill the field to 30 and one more separates it from
    // "[": 23 in all.
    EXPECT_EQ(unitListLine(u, true),
              QStringLiteral("Class 66") + QString(23, u' ') + QStringLiteral("[AA] 2385kW") + QString(8, u' ')
                  + QStringLiteral("^class66.eng"));

    u.displayName = QString(45, u'x');
    EXPECT_TRUE(unitListLine(u, true).startsWith(QString(30, u'x') + QStringLiteral(" [")));
    u.displayName = QStringLiteral("abcde");
    EXPECT_TRUE(unitListLine(u, true).startsWith(QStringLiteral("abcde") + QString(26, u' ') + u'['));
    u.displayName = QString(31, u'y');
    EXPECT_TRUE(unitListLine(u, true).startsWith(QString(30, u'y') + QStringLiteral(" [")));

    u.maxPower.clear();
    // An empty power leaves "[AA] " followed directly by the eight blanks and "^".
    EXPECT_TRUE(unitListLine(u, true).contains(QStringLiteral("[AA] ") + QString(8, u' ') + u'^'));

    // Wagons show their type.
    UnitRecord w = unit(QStringLiteral("Box"), QStringLiteral("Freight"), 0, QStringLiteral("a^b.wag"));
    const QString line = unitListLine(w, false);
    // With the default couplers the bracket reads "[AB]". A "^" inside the file name is written as
    // it stands.
    EXPECT_TRUE(line.endsWith(QStringLiteral("[AB] Freight") + QString(8, u' ') + QStringLiteral("^a^b.wag")));
}

// Lookup order: when the entry at the reference's index has the file name, that index is the
// answer. Otherwise the answer is the first entry with that file name, and -1 when there is none.
// An index out of range, including -1, goes straight to that search. An empty file name never
// matches, even though entry 0 exists. The case sensitivity applies to the file-name comparison.
TEST(UnitRefs, FindTheirOwnEntryAndFallBackToTheFileName)
{
    UnitTable t(kWagonTableLimit);
    t.add(unit(QStringLiteral("A"), QStringLiteral("Freight"), 0, QStringLiteral("same.wag")));
    t.add(unit(QStringLiteral("B"), QStringLiteral("Freight"), 0, QStringLiteral("same.wag")));
    t.add(unit(QStringLiteral("C"), QStringLiteral("Freight"), 0, QStringLiteral("b.wag")));
    t.add(unit(QStringLiteral("D"), QStringLiteral("Freight"), 0, QStringLiteral("a^b.wag")));
    struct Case {
        int tableIndex;
        const char* fileName;
        Qt::CaseSensitivity cs;
        int expected;
    } cases[] = {
        {1, "same.wag", Qt::CaseSensitive, 1},   // the second of two with one file name
        {3, "a^b.wag", Qt::CaseSensitive, 3},    // a "^" in the file name is no separator
        {3, "same.wag", Qt::CaseSensitive, 0},   // the entry moved: the first of that name
        {-1, "b.wag", Qt::CaseSensitive, 2},
        {9, "b.wag", Qt::CaseSensitive, 2},      // beyond the table
        {-1, "SAME.WAG", Qt::CaseSensitive, -1},
        {-1, "SAME.WAG", Qt::CaseInsensitive, 0},
        {1, "SAME.WAG", Qt::CaseInsensitive, 1},
        {0, "", Qt::CaseSensitive, -1},
        {-1, "gone.wag", Qt::CaseSensitive, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(tableIndexOfUnit(t, {UnitKind::Wagon, c.tableIndex, QString::fromLatin1(c.fileName)}, c.cs),
                  c.expected);
    }
}

// Type filters match the unit type in any case, and the filter word may be in any case too. "All"
// lists every entry in table order and "AI" lists those whose driveable flag is 0; both need
// exactly that spelling, so "all", "ALL", "ai" and an empty filter list nothing.
TEST(UnitListFilters, Engines)
{
    UnitTable t(kEngineTableLimit);
    t.add(unit(QStringLiteral("S1"), QStringLiteral("Steam"), -1, QStringLiteral("s1.eng")));
    t.add(unit(QStringLiteral("S2"), QStringLiteral("STEAM"), 0, QStringLiteral("s2.eng")));
    t.add(unit(QStringLiteral("D1"), QStringLiteral("Diesel"), -1, QStringLiteral("d1.eng")));
    t.add(unit(QStringLiteral("X1"), QStringLiteral("????????"), 0, QStringLiteral("x1.eng")));
    t.add(unit(QStringLiteral("E1"), QStringLiteral("electric"), -1, QStringLiteral("e1.eng")));

    const struct { const char* filter; QStringList files; } cases[] = {
        {"Steam", {QStringLiteral("s1.eng"), QStringLiteral("s2.eng")}},
        {"steam", {QStringLiteral("s1.eng"), QStringLiteral("s2.eng")}},
        {"Diesel", {QStringLiteral("d1.eng")}},
        {"Electric", {QStringLiteral("e1.eng")}},
        {"AI", {QStringLiteral("s2.eng"), QStringLiteral("x1.eng")}},
        {"All", {QStringLiteral("s1.eng"), QStringLiteral("s2.eng"), QStringLiteral("d1.eng"),
                 QStringLiteral("x1.eng"), QStringLiteral("e1.eng")}},
        {"all", {}},
        {"ALL", {}},
        {"ai", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const FilteredList list = readEngFilter(t, QString::fromLatin1(c.filter));
        EXPECT_EQ(fileNames(list), c.files) << c.filter;
        // count() agrees with the number of lines in each case.
        EXPECT_EQ(list.count(), c.files.size()) << c.filter;
    }

    UnitTable empty(kEngineTableLimit);
    EXPECT_EQ(readEngFilter(empty, QStringLiteral("All")).count(), 0);
    UnitTable allDriveable(kEngineTableLimit);
    allDriveable.add(unit(QStringLiteral("S1"), QStringLiteral("Steam"), -1, QStringLiteral("s1.eng")));
    // With only driveable entries (-1), AI lists nothing.
    EXPECT_EQ(readEngFilter(allDriveable, QStringLiteral("AI")).count(), 0);
}

// Under All and AI, the entry with an empty display name ends the walk, so S3 after it is never
// listed. A type filter goes on past it and lists all three.
TEST(UnitListFilters, AnEmptyDisplayNameEndsTheWalkUnderAllAndAi)
{
    UnitTable t(kEngineTableLimit);
    t.add(unit(QStringLiteral("S1"), QStringLiteral("Steam"), 0, QStringLiteral("s1.eng")));
    t.add(unit(QString(), QStringLiteral("Steam"), 0, QStringLiteral("s2.eng")));
    t.add(unit(QStringLiteral("S3"), QStringLiteral("Steam"), 0, QStringLiteral("s3.eng")));
    EXPECT_EQ(fileNames(readEngFilter(t, QStringLiteral("All"))), QStringList{QStringLiteral("s1.eng")});
    EXPECT_EQ(fileNames(readEngFilter(t, QStringLiteral("AI"))), QStringList{QStringLiteral("s1.eng")});
    const FilteredList steam = readEngFilter(t, QStringLiteral("Steam"));
    EXPECT_EQ(steam.count(), 3);
    // The unnamed entry's line starts with the 30-blank name field and its separating blank before
    // "[".
    EXPECT_TRUE(steam.lines[1].startsWith(QString(31, u' ') + u'['));
}

// Wagon type filters work as for engines. "AI" lists nothing here, although every wagon has
// driveable 0, and "All" must again be spelled exactly.
TEST(UnitListFilters, Wagons)
{
    UnitTable t(kWagonTableLimit);
    t.add(unit(QStringLiteral("F1"), QStringLiteral("Freight"), 0, QStringLiteral("f1.wag")));
    t.add(unit(QStringLiteral("C1"), QStringLiteral("CARRIAGE"), 0, QStringLiteral("c1.wag")));
    t.add(unit(QStringLiteral("T1"), QStringLiteral("Tender"), 0, QStringLiteral("t1.wag")));
    t.add(unit(QStringLiteral("X1"), QStringLiteral("????????"), 0, QStringLiteral("x1.wag")));
    const struct { const char* filter; QStringList files; } cases[] = {
        {"Freight", {QStringLiteral("f1.wag")}},
        {"Carriage", {QStringLiteral("c1.wag")}},
        {"Tender", {QStringLiteral("t1.wag")}},
        {"All", {QStringLiteral("f1.wag"), QStringLiteral("c1.wag"), QStringLiteral("t1.wag"), QStringLiteral("x1.wag")}},
        {"AI", {}},
        {"all", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileNames(readWagFilter(t, QString::fromLatin1(c.filter))), c.files) << c.filter;
}
