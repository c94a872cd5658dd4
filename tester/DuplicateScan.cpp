/*
 * Reports the pairs of catalogue units whose file names match exactly, looking only at the filled
 * part of the table. scanByComparingAllPairs tests every pair directly. scan gets the same entries
 * by grouping table indices by name in a hash, so only pairs that really exist cost work. scan
 * asks an optional pause callback at its start and then on a timer, and returns what it found so
 * far when told to stop. appendReport then adds the finished text to the section's report file.
 */
#include "tester/DuplicateScan.h"

#include "common/AnsiText.h"
#include "common/ProgramFolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QVector>
#include <QDir>

namespace DuplicateScan {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

// Stops at the first empty name even when later entries are filled: names A, B, "", C give 2.
int filledLength(const UnitTable& table)
{
    const int count = table.count();
    for (int i = 0; i < count; ++i) {
        if (table.at(i).fileName.isEmpty())
            return i;
    }
    return count;
}

QString pairEntry(bool engines, const UnitRecord& first, const UnitRecord& second)
{
    QString entry;
    entry.reserve(120);
    entry += engines ? QStringLiteral("The Engine") : QStringLiteral("The Wagon");
    // The whole string, including the tab and "../", goes through toNativeSeparators, so on
    // Windows both slashes become backslashes.
    entry += QDir::toNativeSeparators(QStringLiteral("\t../") + first.folderName + u'/' + first.fileName) + kCrLf;
    entry += QStringLiteral("has the same file name as") + kCrLf;
    entry += QDir::toNativeSeparators(QStringLiteral("\t../") + second.folderName + u'/' + second.fileName) + kCrLf;
    entry += QString(40, u'-') + kCrLf;
    return entry;
}

Result scanByComparingAllPairs(const UnitTable& table, bool engines)
{
    Result result;
    const int n = filledLength(table);
    for (int c = 0; c < n; ++c) {
        // Starting d at c + 1 tells each pair once, with the lower index first; n units cost
        // n*(n-1)/2 comparisons.
        for (int d = c + 1; d < n; ++d) {
            if (table.at(c).fileName == table.at(d).fileName) {
                result.text += pairEntry(engines, table.at(c), table.at(d));
                ++result.pairs;
            }
        }
    }
    result.reached = n;
    return result;
}

Result scan(const UnitTable& table, bool engines, const Pause& pause, int pauseIntervalMs)
{
    Result result;
    const int n = filledLength(table);

    QElapsedTimer clock;
    clock.start();
    // The clock restarts after each call, so the next interval counts from the end of the pause.
    // With no callback the scan never stops.
    auto pauseNow = [&](int reached) {
        if (!pause)
            return false;
        const bool stop = pause(reached);
        clock.restart();
        return stop;
    };
    // A stop on this first call returns no entries, with pairs and reached both 0.
    if (pauseNow(0)) {
        result.stopped = true;
        return result;
    }

    // Equal names meet in one bucket, so only the pairs themselves cost anything. For
    // each unit, its place in its bucket tells which later units share its name.
    QHash<QString, int> bucketOfName;
    bucketOfName.reserve(n);
    QVector<QVector<int>> buckets;
    QVector<int> bucketOf(n);
    QVector<int> placeInBucket(n);
    for (int i = 0; i < n; ++i) {
        auto found = bucketOfName.constFind(table.at(i).fileName);
        if (found == bucketOfName.constEnd()) {
            found = bucketOfName.insert(table.at(i).fileName, int(buckets.size()));
            buckets.append(QVector<int>());
        }
        const int b = found.value();
        bucketOf[i] = b;
        // Indices enter their bucket in rising order, so a unit's place is how many earlier units
        // share its name. Names X, Y, X, X give bucket [0, 2, 3], and unit 2 gets place 1, so it
        // pairs only with unit 3.
        placeInBucket[i] = int(buckets[b].size());
        buckets[b].append(i);
    }

    for (int c = 0; c < n; ++c) {
        // This is checked once per unit, never inside the pair loop. On a stop, reached = c means
        // every unit before c has all its pairs in the text.
        if (pause && clock.elapsed() >= pauseIntervalMs && pauseNow(c)) {
            result.stopped = true;
            result.reached = c;
            return result;
        }
        const QVector<int>& bucket = buckets[bucketOf[c]];
        // For a fixed c the later members come in rising index order, which matches the order of
        // the all-pairs scan.
        for (qsizetype k = placeInBucket[c] + 1; k < bucket.size(); ++k) {
            result.text += pairEntry(engines, table.at(c), table.at(bucket[k]));
            ++result.pairs;
        }
    }
    result.reached = n;
    return result;
}

QString reportName(bool engines)
{
    return engines ? QStringLiteral("EngDuplicate.txt") : QStringLiteral("WagDuplicate.txt");
}

WriteResult appendReport(bool engines, const QString& text)
{
    // An empty text succeeds without checking the folder or touching the disk.
    if (text.isEmpty())
        return {true, {}};
    if (!QFileInfo(reportsFolder()).isDir())
        return {false, QStringLiteral("the Reports folder is missing")};
    return appendFileAtomically(reportsFolder() + u'/' + reportName(engines), toAnsi(text + kCrLf));
}

} // namespace DuplicateScan
