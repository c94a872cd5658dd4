/*
 * Tests the random-consist helpers and how a drawn consist replaces the open one. The first tests
 * have no fixture: count parsing, sort-key text, wagon picking, and the range and repeatability of
 * RandomSource draws. `RandomConsistTest` then uses the windows fixture's trainset, model and
 * scripted answers to test the type/coupler filter, the list-line format, and `transferConsist`.
 * `transferConsist` asks to save, fills the slots, and recomputes the totals. The last test
 * compares the program-wide generator with a fresh source built from `kProgramRandomStart`.
 */
#include "WindowsTestSupport.h"

#include "consist/RandomConsist.h"
#include "tests/support/ListLineUnits.h"

#include <QSet>

using namespace conwin;
using namespace RandomConsist;

namespace {

// Hands out the given draws, then repeats the last one.
class ScriptedSource : public RandomSource {
public:
    // The base is built with seed 0, but `next` is overridden, so the base state does not affect
    // these draws.
    explicit ScriptedSource(QVector<double> draws) : RandomSource(0), m_draws(std::move(draws)) {}
    double next() override
    {
        // The index is clamped to the last entry, so draws past the end keep returning it. For
        // example, `{0.99}` yields 0.99 on every call.
        const double u = m_draws.at(qMin<qsizetype>(m_next, m_draws.size() - 1));
        ++m_next;
        return u;
    }

private:
    QVector<double> m_draws;
    qsizetype m_next = 0;
};

// Blank text, text that is not a number, and counts below 1 after rounding are refused. "0.4"
// rounds to 0, so it is refused. Above 150 the result is TooMany but still carries the value, and
// 40000 is refused outright.
TEST(RandomCount, LimitsAndRounding)
{
    struct Case {
        QString text;
        CountCheck check;
        int value;
    };
    // "2.5" gives 2 and "3.5" gives 4, so halves round to the even neighbour. " 12 wagons" gives
    // 12, so surrounding spaces and trailing text are ignored.
    const Case cases[] = {
        {"0", CountCheck::Refused, 0},     {"", CountCheck::Refused, 0},
        {"abc", CountCheck::Refused, 0},   {"-3", CountCheck::Refused, 0},
        {"0.4", CountCheck::Refused, 0},   {"40000", CountCheck::Refused, 0},
        {"1", CountCheck::Accepted, 1},    {"150", CountCheck::Accepted, 150},
        {"150.4", CountCheck::Accepted, 150}, {"151", CountCheck::TooMany, 151},
        {"2.5", CountCheck::Accepted, 2},  {"3.5", CountCheck::Accepted, 4},
        {" 12 wagons", CountCheck::Accepted, 12},
    };
    for (const Case& c : cases) {
        const Count count = readCount(c.text);
        EXPECT_EQ(count.check, c.check) << c.text.toStdString();
        // A refused count has no value worth checking, so only the check result is compared.
        if (c.check != CountCheck::Refused)
            EXPECT_EQ(count.value, c.value) << c.text.toStdString();
    }
}

TEST(RandomKeys, DigitsOrExponentForm)
{
    // The two numbers are written one after the other as digits. Once the result has more than
    // seven digits it switches to exponent form. For example, 12345678 becomes "1.234568E+07" and
    // 10000000 becomes "1E+07".
    EXPECT_EQ(keyText(3, 12), "312");
    EXPECT_EQ(keyText(1, 0), "10");
    EXPECT_EQ(keyText(999, 9999), "9999999");
    EXPECT_EQ(keyText(1234, 5678), "1.234568E+07");
    EXPECT_EQ(keyText(10, 0), "100");
    EXPECT_EQ(keyText(1000, 0000), "10000");
    EXPECT_EQ(keyText(100000, 0), "1000000");
    EXPECT_EQ(keyText(1000000, 0), "1E+07");
}

TEST(RandomPick, KeysAreSortedAsText)
{
    // Eleven wagons all drawing r = 11: keys "110", "111", "1110", "112", ... "119".
    QVector<int> checked;
    for (int i = 0; i < 11; ++i)
        checked << 100 + i;
    ScriptedSource source({0.99});
    const QVector<int> picks = pickWagons(checked, 11, source);
    // `checked[10]` comes third because its key "1110" sorts after "111" and before "112".
    EXPECT_EQ(picks, (QVector<int>{100, 101, 110, 102, 103, 104, 105, 106, 107, 108, 109}));
}

TEST(RandomPick, CountsAgainstTheCheckedWagons)
{
    RandomSource source(7);
    const QVector<int> one = pickWagons({4}, 5, source);
    // With a single checked wagon, every pick repeats it.
    EXPECT_EQ(one, (QVector<int>{4, 4, 4, 4, 4}));

    const QVector<int> two = pickWagons({1, 2, 3}, 2, source);
    ASSERT_EQ(two.size(), 2);
    // Asking for fewer than are checked gives distinct wagons drawn only from the checked ones.
    EXPECT_NE(two[0], two[1]);
    EXPECT_TRUE(QSet<int>({1, 2, 3}).contains(two[0]) && QSet<int>({1, 2, 3}).contains(two[1]));

    // More than checked: every checked wagon once, then repeats.
    const QVector<int> seven = pickWagons({1, 2, 3}, 7, source);
    ASSERT_EQ(seven.size(), 7);
    // The first three of seven picks are a permutation of the three checked wagons. The rest may
    // repeat.
    EXPECT_EQ(QSet<int>(seven.begin(), seven.begin() + 3), QSet<int>({1, 2, 3}));
    for (int p : seven)
        EXPECT_TRUE(p >= 1 && p <= 3);

    // A count of zero or less, or an empty checked list, yields no picks.
    EXPECT_TRUE(pickWagons({1, 2, 3}, 0, source).isEmpty());
    EXPECT_TRUE(pickWagons({1, 2, 3}, -3, source).isEmpty());
    EXPECT_TRUE(pickWagons({}, 3, source).isEmpty());
}

TEST(RandomPick, FixedSeedGivesFixedConsist)
{
    QVector<int> checked;
    for (int i = 0; i < 20; ++i)
        checked << i;
    RandomSource first(12345);
    RandomSource second(12345);
    const QVector<int> a = pickWagons(checked, 30, first);
    const QVector<int> b = pickWagons(checked, 30, second);
    // Equal seeds give identical 30-wagon consists, while a different seed gives a different one.
    EXPECT_EQ(a, b);
    RandomSource other(54321);
    EXPECT_NE(pickWagons(checked, 30, other), a);
}

TEST(RandomSourceRange, DrawsStayBelowOne)
{
    RandomSource source(1);
    // 10000 draws are checked to lie in the half-open range [0, 1).
    for (int i = 0; i < 10000; ++i) {
        const double u = source.next();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

class RandomConsistTest : public WindowsFixture {};

TEST_F(RandomConsistTest, FilterIsExactAndSorted)
{
    addWagon(makeWagon(trainset, "zeta"));                       // 0
    addWagon(makeWagon(trainset, "Alpha"));                      // 1
    addWagon(makeWagon(trainset, "caps", "FREIGHT"));            // 2: type in capitals
    addWagon(makeWagon(trainset, "chain", "Freight", "C"));      // 3
    addWagon(makeWagon(trainset, "coach", "Carriage"));          // 4
    addWagon(makeWagon(trainset, "beta"));                       // 5

    // Type matching is exact, so "FREIGHT" is not "Freight". Lines are sorted by display name
    // regardless of letter case: Alpha, beta, zeta. Each line carries its table index.
    EXPECT_EQ(applyFilter(state.wagonTable, "A", "Freight"),
              (QStringList{listLine("Alpha display", 1), listLine("beta display", 5),
                           listLine("zeta display", 0)}));
    EXPECT_EQ(applyFilter(state.wagonTable, "C", "Freight"), QStringList{listLine("chain display", 3)});
    EXPECT_EQ(applyFilter(state.wagonTable, "A", "Carriage"), QStringList{listLine("coach display", 4)});
    EXPECT_TRUE(applyFilter(state.wagonTable, "B", "Freight").isEmpty());

    // A list line is the name padded with 45 spaces, then "^" and the table index.
    // `tableIndexOfLine` reads the number after the last "^", so a "^" inside the name does no
    // harm.
    EXPECT_EQ(listLine("x", 12), "x" + QString(45, ' ') + "^12");
    EXPECT_EQ(tableIndexOfLine("a^b" + QString(45, ' ') + "^12"), 12);
    // Only a count of exactly 1 takes the singular.
    EXPECT_EQ(wagonWord(1), "wagon");
    EXPECT_EQ(wagonWord(0), "wagons");
    EXPECT_EQ(wagonWord(2), "wagons");
}

TEST_F(RandomConsistTest, TransferAsksToSaveThenFillsSlotsAndTotals)
{
    addWagon(makeWagon(trainset, "old"));
    addWagon(makeWagon(trainset, "w1", "Freight", "A", 12.345f, 20.5f));
    addWagon(makeWagon(trainset, "w2", "Freight", "A", 10.1f, 30.25f));
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));
    model->setHeaderText(ConsistModel::DescriptionBox, "old description");

    // The consist holds one unsaved wagon, so the transfer asks to save first. Answering No
    // discards it.
    answers.script.queue(Answer::No);
    // Indices {1, 2, 1} place w1, w2, w1 in slots 0 to 2, replacing the old wagon.
    ASSERT_TRUE(transferConsist(*model, state.wagonTable, {1, 2, 1}, "Freight"));
    EXPECT_EQ(messages(), QStringList{"Save changes to the consist?"});

    for (int i = 0; i < 3; ++i) {
        // Each filled slot gets its index as uid, a 1-based position, and "WAG" because the type
        // is Freight.
        EXPECT_EQ(model->slot(i).uid, float(i));
        EXPECT_EQ(model->slot(i).position, i + 1);
        EXPECT_EQ(model->slot(i).imageKey, "WAG");
    }
    EXPECT_EQ(model->slot(0).fileName, "w1.wag");
    EXPECT_EQ(model->slot(1).fileName, "w2.wag");
    EXPECT_EQ(model->slot(3).displayName, "");
    EXPECT_FLOAT_EQ(model->totalLength(), 34.78f); // 12.34 + 10.1 + 12.34, each step cut to two decimals
    // Mass is 20.5 + 30.25 + 20.5 = 71.25 and needs no cut.
    EXPECT_FLOAT_EQ(model->totalMass(), 71.25f);
    EXPECT_EQ(model->wagonCount(), 3);
    EXPECT_TRUE(model->consistChanged());
    EXPECT_FALSE(model->selectionActive());
    // After the transfer the consist counts as changed, no selection is active, and the
    // description box is cleared.
    EXPECT_EQ(model->headerText(ConsistModel::DescriptionBox), "");

    // The next wagon from the list goes after the drawn ones.
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));
    EXPECT_EQ(model->slot(3).fileName, "old.wag");
    // A wagon added after a transfer takes the next free slot, 3, and uid 3.
    EXPECT_EQ(model->slot(3).uid, 3.0f);
}

TEST_F(RandomConsistTest, CarriagesGetTheCarriageKey)
{
    addWagon(makeWagon(trainset, "coach", "Carriage"));
    ASSERT_TRUE(transferConsist(*model, state.wagonTable, {0}, "Carriage"));
    EXPECT_EQ(model->slot(0).imageKey, "CAR");
    // An empty consist has nothing to lose, so no question is asked.
    EXPECT_TRUE(answers.script.asked.isEmpty()); // nothing to save
}

TEST_F(RandomConsistTest, ConsistKeptWhenTheWantedSaveFails)
{
    addWagon(makeWagon(trainset, "old"));
    ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(state.wagonTable.at(0))));
    answers.script.queue(Answer::Yes); // save, but there is no file name
    // Answering Yes starts a save. The consist has no file name, so the save fails, the transfer
    // returns false, and the old wagon and changed flag stay.
    EXPECT_FALSE(transferConsist(*model, state.wagonTable, {0, 0}, "Freight"));
    EXPECT_EQ(model->slot(0).fileName, "old.wag");
    EXPECT_EQ(model->slot(1).fileName, "");
    EXPECT_TRUE(model->consistChanged());
}

} // namespace

// The program-wide source must start in the same state as a source built from
// `kProgramRandomStart`, so its first five draws match.
TEST(RandomSourceRange, TheProgramsGeneratorStartsFromTheSameStateAtEveryStart)
{
    // Nothing else in this test program draws from it, so these are its first draws.
    RandomSource fresh(kProgramRandomStart);
    RandomSource& program = programRandomSource();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(program.next(), fresh.next()) << i;
}
