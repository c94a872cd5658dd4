/*
 * Backs the random consist window. applyFilter lists wagons as lines carrying their table index
 * after a caret, and readCount checks the wanted count. pickWagons shuffles the checked indices by
 * keys from keyText and fills up the count with random repeats, and transferConsist writes the
 * picks into the consist being edited. The random numbers come from programRandomSource().
 */
#include "consist/RandomConsist.h"

#include "common/Numbers.h"
#include "common/TextSource.h"
#include "common/UnitRecord.h"
#include "consist/ConsistModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

double RandomSource::next()
{
    // 53 random bits give every double in [0, 1) on the grid, never 1 itself.
    return double(m_engine() >> 11) * (1.0 / 9007199254740992.0);
}

RandomSource& programRandomSource()
{
    // Built on the first call and seeded once; later calls continue the same sequence.
    static RandomSource source(kProgramRandomStart);
    return source;
}

namespace RandomConsist {

QString listLine(const QString& displayName, int tableIndex)
{
    return displayName + QString(45, u' ') + u'^' + QString::number(tableIndex);
}

int tableIndexOfLine(const QString& line)
{
    // The last caret counts, so a display name containing ^ still yields its index.
    const qsizetype caret = line.lastIndexOf(u'^');
    if (caret < 0)
        return -1;
    bool ok = false;
    const int index = line.mid(caret + 1).trimmed().toInt(&ok);
    return ok ? index : -1;
}

QStringList applyFilter(const UnitTable& wagons, const QString& couplerFilter,
                        const QString& typeFilter)
{
    QStringList lines;
    for (int t = 0; t < wagons.count(); ++t) {
        const UnitRecord& wagon = wagons.at(t);
        // The first wagon without a file name ends the table; wagons after it are never listed.
        if (wagon.fileName.isEmpty())
            break;
        if (wagon.frontCoupler == couplerFilter && wagon.unitType == typeFilter)
            lines.append(listLine(wagon.displayName, t));
    }
    // Stable, so names equal but for case keep their table order.
    std::stable_sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return lines;
}

QString wagonWord(int count)
{
    return count == 1 ? uiText(730, u"wagon") : uiText(727, u"wagons");
}

Count readCount(const QString& text)
{
    Count count;
    const std::optional<qint16> value = toInt16(leadingNumber(text));
    if (!value || *value <= 0)
        return count;
    count.value = *value;
    // The value is kept for TooMany, e.g. 200 gives TooMany with value 200.
    count.check = count.value > kMaxWagons ? CountCheck::TooMany : CountCheck::Accepted;
    return count;
}

QString keyText(int r, int i)
{
    // r=1234 and i=5678 give 12345678, written 1.234568E+07; 10000000 has its mantissa 1.000000
    // stripped to 1, giving 1E+07.
    const float key = QString(QString::number(r) + QString::number(i)).toFloat();
    // Below 10,000,000 the float holds the integer exactly and prints without decimals.
    if (key < 1.0e7f)
        return QString::number(qint64(key));
    QString text = QString::number(double(key), 'E', 6);
    const qsizetype e = text.indexOf(u'E');
    QString mantissa = text.left(e);
    while (mantissa.endsWith(u'0'))
        mantissa.chop(1);
    if (mantissa.endsWith(u'.'))
        mantissa.chop(1);
    return mantissa + text.mid(e);
}

QVector<int> pickWagons(const QVector<int>& checked, int count, RandomSource& source)
{
    QVector<int> picks;
    const int n = int(checked.size());
    if (n == 0 || count <= 0)
        return picks;

    QVector<std::pair<QString, int>> keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i) {
        // r runs from 1 to n; equal keys, such as r=1, i=12 and r=11, i=2 both giving 112, keep
        // index order through the stable sort.
        const int r = int(std::floor(n * source.next())) + 1;
        keys.append({keyText(r, i), i});
    }
    // Compared as text, not as numbers: "102" comes before "31".
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QVector<int> shuffled;
    shuffled.reserve(n);
    for (const auto& key : keys)
        shuffled.append(checked[key.second]);

    picks.reserve(count);
    for (int v = 0; v < count; ++v) {
        // The first n picks are the shuffled wagons without repeats; after that each is drawn at
        // random and may repeat, e.g. 3 checked and a count of 5 give all three, then two random
        // ones.
        if (v < n)
            picks.append(shuffled[v]);
        else
            picks.append(shuffled[qBound(0, int(std::floor(n * source.next())), n - 1)]);
    }
    return picks;
}

bool transferConsist(ConsistModel& model, const UnitTable& wagons, const QVector<int>& picks,
                     const QString& typeFilter)
{
    if (!model.clearAll())
        return false;
    const QString key = typeFilter == QStringLiteral("Freight") ? QStringLiteral("WAG")
                                                                 : QStringLiteral("CAR");
    float length = 0;
    float mass = 0;
    // Picks beyond the strip's slots are dropped, and the totals count only the placed ones.
    const int placed = qMin<int>(picks.size(), ConsistModel::kStripSlots);
    for (int i = 0; i < placed; ++i) {
        const UnitRecord& wagon = wagons.at(picks[i]);
        UnitRecord& slot = model.slotRef(i);
        slot.folderName = wagon.folderName;
        slot.fileName = wagon.fileName;
        slot.flipped = wagon.flipped;
        slot.displayName = wagon.displayName;
        slot.folderPath = wagon.folderPath;
        slot.unitType = wagon.unitType;
        slot.length = wagon.length;
        slot.mass = wagon.mass;
        slot.frontCoupler = wagon.frontCoupler;
        slot.rearCoupler = wagon.rearCoupler;
        slot.shapeFile = wagon.shapeFile;
        // uid counts from 0 and position from 1 in pick order.
        slot.uid = float(i);
        slot.position = qint16(i + 1);
        slot.imageKey = key;
        // Each running total is rounded to two places before and after every addition.
        length = round2(round2(length) + slot.length);
        mass = round2(round2(mass) + slot.mass);
    }
    model.setTotals(length, mass, placed);
    // An empty selection buffer pastes nothing; the call marks the consist changed,
    // goes to the end of the consist and repaints the strip.
    model.setSelectionActive(true);
    model.pasteUnits();
    return true;
}

} // namespace RandomConsist
