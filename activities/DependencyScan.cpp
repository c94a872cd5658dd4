#include "activities/DependencyScan.h"

#include "activities/ActivityListing.h"
#include "activities/LooseText.h"
#include "activities/RouteScan.h"
#include "activities/RouteText.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"

#include <QFileInfo>

namespace DependencyScan {

namespace {

const QString kCriticalTitle = QStringLiteral("Critical error");

struct Scan {
    const Input& input;
    Sink& sink;
    QString trainset;
    QString activityName; // the last one read in this scan
    int n = 0;            // loose consists met
    QString looseKey;     // the node of the n-th, made once for all its units
    int j = 0;            // service files met

    RouteText::InstalledFiles units{input.mstsPath, trainset};
    RouteText::InstalledFiles consists{input.mstsPath, input.consistsPath};

    bool unitIsMissing(const UnitReference& ref)
    {
        return units.length(ref.folder + u'\\' + ref.fileName) < 1;
    }

    void addUnit(const QString& parentKey, const UnitReference& ref)
    {
        const bool missing = unitIsMissing(ref);
        sink.addNode(parentKey, QString(), ref.fileName, missing ? MissingUnitIcon : PresentUnitIcon);
        if (missing)
            sink.scrollLastIntoView();
    }

    // Steps 2 to 4 of an activity line; false: the activity file ends.
    bool activityLine(const QString& file, const QString& line, bool& loose)
    {
        // A loose consist is known by its "Train_Config (" line, as the editor cuts it,
        // never by its name: authors name them as they like.
        if (LooseText::holdsLooseConsist(line)) {
            loose = true;
            ++n;
            looseKey = QStringLiteral("B") + QString::number(n);
            sink.addNode(QStringLiteral("A1"), looseKey, activityName, LooseConsistIcon);
        }
        if (!loose)
            return true;
        for (const auto& [keyword, extension] : {std::pair{QStringView(u"EngineData ("), QStringLiteral(".eng")},
                                                 std::pair{QStringView(u"WagonData ("), QStringLiteral(".wag")}}) {
            // MSTS takes tabs as blanks: blanks and tabs alike before the "(".
            if (indexOfKeyword(line, keyword) < 0)
                continue;
            const std::optional<UnitReference> ref = readUnitReference(line, extension);
            if (!ref) {
                showMessage(QStringLiteral("The activity ") + file + QStringLiteral(" contains an error."),
                            MessageIcon::Critical, kCriticalTitle);
                return false; // this file ends, the scan goes on
            }
            addUnit(looseKey, *ref);
        }
        return true;
    }

    // Reads the activity line by line as it comes from the file. false: the scan ends
    // at once.
    bool readActivity(const QString& file, const QString& path)
    {
        bool loose = false;
        bool abandoned = false;
        bool nameNext = false; // the line before held "RouteID ("
        QString routeIdLine;
        RouteText::forEachLine(path, [&](const QString& line) {
            if (nameNext) {
                // The line after "RouteID (" gives the name and then stands for that line.
                nameNext = false;
                const qsizetype a = line.indexOf(u'(');
                const qsizetype b = line.lastIndexOf(u')');
                QString name = a >= 0 && b > a ? trimBlanks(line.mid(a + 1, b - a - 1)) : QString();
                name.replace(u'"', u' ');
                activityName = trimBlanks(name);
                return activityLine(file, line, loose);
            }
            if (!sink.yieldBeforeLine()) {
                abandoned = true;
                return false;
            }
            if (indexOfKeyword(line, u"RouteID (") >= 0) {
                nameNext = true;
                routeIdLine = line;
                return true;
            }
            return activityLine(file, line, loose);
        });
        // "RouteID (" on the last line: no name follows, the line stands for itself.
        if (nameNext && !abandoned)
            activityLine(file, routeIdLine, loose);
        return !abandoned;
    }

    bool readService(const QString& file, const QStringList& lines)
    {
        const QString key = QStringLiteral("C") + QString::number(j);
        for (const QString& line : lines) {
            if (!sink.yieldBeforeLine())
                return false;
            if (!containsKeyword(line, u"Train_Config ("))
                continue;
            // Only the name part: a service's consist reference has no folder.
            const std::optional<QString> consistName = readReferenceName(line);
            if (!consistName) {
                showMessage(QStringLiteral("The service ") + file + QStringLiteral(" contains an error."),
                            MessageIcon::Critical, kCriticalTitle);
                return true;
            }
            const QString text = *consistName + QStringLiteral(".con");
            // A name that is no plain file name never leaves the consists folder: missing.
            const QString path = RouteText::findFile(input.consistsPath, *consistName + QStringLiteral(".CON"));
            const qint64 length = path.isEmpty()
                                      ? -1
                                      : consists.length(QFileInfo(path).fileName());
            if (length < 1) {
                sink.addNode(QStringLiteral("A1"), key, text, MissingConsistIcon);
                sink.scrollLastIntoView();
                continue;
            }
            sink.addNode(QStringLiteral("A1"), key, text, ServiceConsistIcon);
            const std::optional<QStringList> conLines = RouteText::readLines(path);
            if (!conLines)
                continue; // present but unreadable: a consist node without units
            for (const QString& conLine : *conLines) {
                if (!sink.yieldBeforeLine())
                    return false;
                QString extension;
                if (containsKeyword(conLine, u"EngineData ("))
                    extension = QStringLiteral(".eng");
                else if (containsKeyword(conLine, u"WagonData ("))
                    extension = QStringLiteral(".wag");
                else
                    continue;
                const std::optional<UnitReference> ref = readUnitReference(conLine, extension);
                if (!ref) {
                    showMessage(QStringLiteral("The service ") + file + QStringLiteral(" contains an error."),
                                MessageIcon::Critical, kCriticalTitle);
                    break; // the consist file ends, the service is read on
                }
                addUnit(key, *ref);
            }
        }
        return true;
    }
};

} // namespace

namespace {

// The name part of a reference: the name and the text it was taken from.
std::optional<std::pair<QString, QString>> referenceNamePart(const QString& line)
{
    const qsizetype p = line.indexOf(u'(');
    if (p < 0)
        return std::nullopt;
    // The name starts after the blanks and tabs that follow the "(", however many; a
    // tab parts and ends the values as a blank does.
    qsizetype first = p + 1;
    while (first < line.size() && isBlankOrTab(line[first]))
        ++first;
    qsizetype q = indexOfBlankOrTab(line, qMax(p + 2, first + 1));
    if (q < 0)
        return std::nullopt;
    QString segment = line.mid(p + 1, q - p);
    QString name = trimBlanksAndTabs(segment);
    if (name.startsWith(u'"')) {
        q = line.indexOf(u'"', qMax(p + 3, first + 1));
        if (q < 0)
            return std::nullopt;
        segment = line.mid(p + 1, q - p);
        name = trimBlanksAndTabs(segment);
        name = name.mid(1, qMax<qsizetype>(0, name.size() - 2));
    }
    return std::pair{name, segment};
}

} // namespace

std::optional<QString> readReferenceName(const QString& line)
{
    const auto part = referenceNamePart(line);
    if (!part)
        return std::nullopt;
    return part->first;
}

std::optional<UnitReference> readUnitReference(const QString& line, const QString& extension)
{
    const auto part = referenceNamePart(line);
    if (!part)
        return std::nullopt;
    const auto& [name, segment] = *part;
    QString rest = line;
    rest.replace(segment, QStringLiteral(" "));
    const qsizetype p2 = rest.indexOf(u'(');
    const qsizetype r = p2 < 0 ? -1 : rest.indexOf(u')', p2 + 2);
    if (r < 0)
        return std::nullopt;
    QString folder = trimBlanksAndTabs(rest.mid(p2 + 1, r - 1 - p2));
    if (folder.startsWith(u'"')) {
        const qsizetype close = folder.indexOf(u'"', 1);
        folder = close < 0 ? folder.mid(1) : folder.mid(1, close - 1);
    }
    if (folder.isEmpty())
        folder = name;
    return UnitReference{name, folder, name + extension};
}

Outcome scanOne(const Input& input, Sink& sink)
{
    sink.addNode(QString(), QStringLiteral("R"), QStringLiteral("ROUTE"), NoIcon);
    if (input.mstsPath.isEmpty())
        return Outcome::NoMstsPath;
    if (!RouteText::listable(RouteScan::routesFolder(input.mstsPath))) {
        showMessage(QStringLiteral("The folder \"ROUTES\" does not exist or cannot be read from!"), MessageIcon::Critical);
        return Outcome::NoRoutesFolder;
    }
    Scan scan{input, sink, MstsPath::join(MstsPath::join(input.mstsPath, QStringLiteral("TRAINS")), QStringLiteral("TRAINSET"))};
    const int index = input.routes ? RouteScan::findRouteByName(*input.routes, input.routeName) : -1;
    const QString routePath = index >= 0 ? input.routes->at(index).routePath : QString();
    sink.addNode(QStringLiteral("R"), QStringLiteral("A1"), input.routeName, RouteIcon);
    sink.scrollLastIntoView();
    sink.showRouteName(input.routeName);

    const QString activities = routePath.isEmpty() ? QString() : ActivityListing::activitiesFolder(routePath);
    for (const QString& file : RouteText::filesMatching(activities, QStringLiteral("*.act"))) {
        if (sink.stopRequested())
            return Outcome::Stopped;
        if (!scan.readActivity(file, MstsPath::join(activities, file)))
            return Outcome::Abandoned;
    }
    const QString services = routePath.isEmpty() ? QString() : ActivityListing::servicesFolder(routePath);
    for (const QString& file : RouteText::filesMatching(services, QStringLiteral("*.srv"))) {
        if (sink.stopRequested())
            return Outcome::Stopped;
        ++scan.j;
        const std::optional<QStringList> lines = RouteText::readLines(MstsPath::join(services, file));
        if (!lines || lines->isEmpty())
            continue;
        if (!scan.readService(file, *lines))
            return Outcome::Abandoned;
    }
    return Outcome::Complete;
}

} // namespace DependencyScan
