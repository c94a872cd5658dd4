/*
 * Builds the consist chooser's list, label and stored choice without a window. readConsistFolder
 * lists the folder's "*.con" files and counts each file's wagons in parallel through
 * ConsistFile::read, using the reading that loaderReadingOf takes from the app state and the
 * editor model. It then turns each count into a padded list line. readDescription gives the label
 * its Name value, preselectedIndex and firstLetterIndex pick lines of that list, and storeChoice
 * and loadChosen act once OK is pressed.
 */
#include "consist/ConsistChooser.h"

#include "common/TextSource.h"
#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/SettingsStore.h"
#include "consist/ConsistFile.h"
#include "consist/ConsistModel.h"

#include <QBuffer>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <limits>

namespace ConsistChooser {

namespace {
constexpr int kCountColumn = 50;
}

QString consistListLine(const QString& fileName, int wagonCount)
{
    QString line = fileName;
    // Pads the count to start at column 50: a 12-character name gets 38 blanks, and qMax keeps the
    // pad at zero for names of 50 or more.
    line += QString(qMax<qsizetype>(0, kCountColumn - fileName.size()), u' ');
    if (wagonCount <= 0)
        line += uiText(709, u"No wagons");
    else if (wagonCount < 10)
        line += u' ' + QString::number(wagonCount) + uiText(710, u" wagons");
    else
        line += QString::number(wagonCount) + uiText(710, u" wagons");
    return line;
}

LoaderReading loaderReadingOf(const AppState& state, const ConsistModel& model)
{
    LoaderReading reading;
    reading.engines = &state.engineTable;
    reading.wagons = &state.wagonTable;
    reading.locale = model.locale();
    reading.unicodeFirstLineTest = model.options().unicodeFirstLineTest;
    reading.trainsetPath = state.paths.trainsetPath;
    return reading;
}

std::optional<int> countWagons(const QString& path, const LoaderReading& reading)
{
    UserFileRead file = readUserFile(path);
    if (!file.ok() || !reading.engines || !reading.wagons)
        return std::nullopt;
    // The loader reads the bytes from memory, so file.bytes must live as long as buffer does.
    QBuffer buffer(&file.bytes);
    buffer.open(QIODevice::ReadOnly);
    const ConsistFile::ReadResult read = ConsistFile::read(buffer, *reading.engines, *reading.wagons, reading.locale,
                                                           reading.unicodeFirstLineTest, reading.trainsetPath);
    // A file the loader refuses puts nothing on the strip.
    if (read.status != ConsistFile::ReadStatus::Ok)
        return 0;
    // Clamps the loader's 64-bit count so a huge count cannot wrap to a negative int.
    return int(qMin<qint64>(read.wagonCount, std::numeric_limits<int>::max()));
}

FolderListing readConsistFolder(const QString& storedConsistsPath, const LoaderReading& reading)
{
    FolderListing listing;
    // A blank stored path gives an empty listing with fileCount 0 and no folder access.
    if (storedConsistsPath.trimmed().isEmpty())
        return listing;
    const QString consistsPath = MstsPath::onDisk(storedConsistsPath);
    const QStringList files = MstsPath::listFiles(consistsPath, QStringLiteral("*.con"));
    listing.fileCount = int(files.size());
    // Each file is read whole by the loader's reading, units looked up and all: the files
    // are read side by side and taken in the folder's order.
    const QList<std::optional<int>> counts = QtConcurrent::blockingMapped<QList<std::optional<int>>>(
        files, [&consistsPath, &reading](const QString& name) {
            // Capturing by reference holds because blockingMapped returns only after every file is
            // done.
            return countWagons(MstsPath::join(consistsPath, name), reading);
        });
    // blockingMapped keeps the input order, so counts[i] belongs to files[i].
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!counts[i]) {
            listing.unreadable.append(files[i]);
            continue;
        }
        listing.entries.append({consistListLine(files[i], *counts[i]), files[i]});
    }
    // Lines equal apart from letter case keep their folder order.
    std::stable_sort(listing.entries.begin(), listing.entries.end(),
                     [](const ListEntry& a, const ListEntry& b) {
                         return a.line.compare(b.line, Qt::CaseInsensitive) < 0;
                     });
    return listing;
}

std::optional<QString> descriptionOfLine(const QString& line)
{
    // A quote takes precedence over brackets: Name ( "Big Boy" ) gives Big Boy, and an unclosed
    // quote gives nullopt.
    const qsizetype quote = line.indexOf(u'"');
    if (quote >= 0) {
        const qsizetype closing = line.indexOf(u'"', quote + 1);
        if (closing < 0)
            return std::nullopt;
        return line.mid(quote + 1, closing - quote - 1).trimmed();
    }
    const qsizetype open = line.indexOf(u'(');
    // Without "(" the value is cut from the start of the line up to the first ")".
    const qsizetype from = open < 0 ? 0 : open + 1;
    const qsizetype close = line.indexOf(u')', from);
    if (close < 0)
        return std::nullopt;
    const QString value = line.mid(from, close - from).trimmed();
    // Name ( Big Boy ) gives nullopt, since a bare value must be one word.
    if (value.contains(u' '))
        return std::nullopt;
    return value;
}

DescriptionResult readDescription(const QString& path)
{
    DescriptionResult result;
    const std::optional<QStringList> lines = readTextLines(path);
    if (!lines) {
        result.status = DescriptionStatus::Unreadable;
        return result;
    }
    // Every matching line overwrites the description, so the last one wins, but the first line
    // that cannot be cut out stops with NameError.
    for (const QString& line : *lines) {
        if (!line.contains(QStringLiteral("Name"), Qt::CaseSensitive))
            continue;
        const std::optional<QString> value = descriptionOfLine(line);
        if (!value) {
            result.status = DescriptionStatus::NameError;
            return result;
        }
        result.description = *value;
    }
    return result;
}

QString labelText(const DescriptionResult& result, const QString& fileName)
{
    return result.description.isEmpty() ? fileName : result.description;
}

int preselectedIndex(const QVector<ListEntry>& entries, const QString& storedChoice, bool exact)
{
    // Only blanks are taken off: a line differing in anything else (a changed
    // wagon count, say) is not the stored choice any more.
    qsizetype start = 0;
    qsizetype end = storedChoice.size();
    // "  abc  " becomes "abc"; with exact set, the stored text is compared untouched.
    while (!exact && start < end && storedChoice[start] == u' ')
        ++start;
    while (!exact && end > start && storedChoice[end - 1] == u' ')
        --end;
    const QString wanted = storedChoice.mid(start, end - start);
    // A stored choice that is empty or all blanks selects nothing.
    if (wanted.isEmpty())
        return -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].line == wanted)
            return i;
    }
    return -1;
}

int firstLetterIndex(const QVector<ListEntry>& entries, QChar typed)
{
    const QChar wanted = typed.toUpper();
    for (int i = 0; i < entries.size(); ++i) {
        // Empty lines are skipped, so at(0) is never reached on an empty string.
        if (!entries[i].line.isEmpty() && entries[i].line.at(0).toUpper() == wanted)
            return i;
    }
    return -1;
}

void storeChoice(AppState& state, const QString& chosenLine)
{
    settingsStore().setValue(SettingKey::lastConsist, chosenLine);
}

bool loadChosen(ConsistModel& model)
{
    // When clearAll refuses, the current consist stays and nothing is loaded.
    if (!model.clearAll())
        return false;
    model.loadConsistFile();
    return true;
}

} // namespace ConsistChooser
