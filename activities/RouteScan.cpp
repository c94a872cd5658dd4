#include "activities/RouteScan.h"

#include "activities/RouteText.h"
#include "common/MstsPath.h"
#include "common/Questions.h"

namespace RouteScan {

namespace {

const QString kNoRoutes = QStringLiteral("The folder \"ROUTES\" does not exist or cannot be read from!");

} // namespace

QString routesFolder(const QString& mstsPath)
{
    if (mstsPath.trimmed().isEmpty())
        return {};
    return RouteText::findFolder(MstsPath::toNative(mstsPath), QStringLiteral("ROUTES"));
}

bool checkRoutesFolder(const QString& mstsPath)
{
    if (RouteText::listable(routesFolder(mstsPath)))
        return true;
    showMessage(kNoRoutes, MessageIcon::Critical);
    return false;
}

std::optional<QString> routeNameOf(const QString& nameLine)
{
    const qsizetype a = nameLine.indexOf(u'(');
    if (a < 0)
        return std::nullopt;
    const qsizetype b = nameLine.indexOf(u')', a);
    if (b < 0)
        return std::nullopt;
    QString name = RouteText::trimSpaces(nameLine.mid(a + 1, b - a - 1));
    if (name.startsWith(u'"'))
        name.remove(0, 1);
    if (name.endsWith(u'"'))
        name.chop(1);
    return name;
}

int findRouteByName(const RouteTable& table, const QString& name, int lastIndex)
{
    const int last = qMin(lastIndex, RouteTable::kLast);
    for (int i = 0; i <= last; ++i)
        if (table.at(i).routeName == name)
            return i;
    return -1;
}

Result scan(const QString& mstsPath, Variant variant, RouteTable& table)
{
    Result result;
    const QString routes = routesFolder(mstsPath);
    if (!RouteText::listable(routes)) {
        showMessage(kNoRoutes, MessageIcon::Critical);
        return result;
    }
    result.routesListed = true;
    const bool browser = variant == Variant::Browser;
    const QStringList folders = MstsPath::listFolders(routes);
    int nextLine = 0; // the browser's next free index
    for (int position = 0; position < folders.size(); ++position) {
        const QString folder = MstsPath::join(routes, folders[position]);
        if (!browser) {
            RouteRecord record = RouteTable::inRange(position) ? table.at(position) : RouteRecord{};
            record.routePath = folder;
            table.set(position, record);
        }
        const QStringList trkFiles = RouteText::filesMatching(folder, QStringLiteral("*.trk"));
        if (trkFiles.isEmpty())
            continue;
        const QString trk = trkFiles.first().toUpper();
        if (!browser && RouteTable::inRange(position))
            table[position].trkFile = trk;
        const std::optional<QStringList> lines = RouteText::readLines(MstsPath::join(folder, trkFiles.first()));
        if (!lines) {
            if (browser) {
                showMessage(QStringLiteral("There has been an error in the file ") + trk, MessageIcon::Critical);
                return result;
            }
            showMessage(QStringLiteral("Could not open the route file ") + trk, MessageIcon::Critical);
            continue;
        }
        const QString* nameLine = nullptr;
        for (const QString& line : *lines)
            if (line.toUpper().contains(QLatin1String("NAME"))) {
                nameLine = &line;
                break;
            }
        if (!nameLine)
            continue;
        const std::optional<QString> name = routeNameOf(*nameLine);
        if (!name) {
            showMessage(QStringLiteral("Couldn't get the route name from the file ") + trk, MessageIcon::Critical);
            continue;
        }
        result.routeNames.append(*name);
        if (browser) {
            // Past the table's end the route is listed but has no entry; a click on
            // it then finds no route.
            table.set(nextLine, RouteRecord{folder, trk, *name});
            ++nextLine;
        } else if (RouteTable::inRange(position)) {
            table[position].routeName = *name;
        }
    }
    result.complete = true;
    return result;
}

} // namespace RouteScan

QStringList getRoutes(const QString& mstsPath, RouteTable& table)
{
    return RouteScan::scan(mstsPath, RouteScan::Variant::DependencyWindow, table).routeNames;
}

QStringList readRoutes(const QString& mstsPath, RouteTable& table)
{
    return RouteScan::scan(mstsPath, RouteScan::Variant::LooseEditor, table).routeNames;
}
