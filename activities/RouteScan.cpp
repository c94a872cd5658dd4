/*
 * Lists each sub-folder of the installation's ROUTES folder, reads the first .trk file of each for
 * its NAME line, and writes RouteRecords into a RouteTable. scan drives the steps: routesFolder
 * finds ROUTES in any letter case, firstLineHolding fetches the name line, routeNameOf cuts the
 * name out of it, and store decides where an entry goes. The browser writes only named routes,
 * packed by list line; the other variants write every folder at its folder position, named or not.
 * getRoutes and readRoutes return only the names.
 */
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
    // A blank path gives no folder, so callers fail listable and show the ROUTES message.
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
    // For `Name ( "My Route" )` the text between the brackets is ` "My Route" `; trimming and
    // dropping the quotes leave My Route.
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

int findRouteByName(const QList<RouteRecord>& routes, const QString& name)
{
    for (int i = 0; i < routes.size(); ++i)
        if (routes[i].routeName == name)
            return i;
    return -1;
}

int findRouteByName(const RouteTable& table, const QString& name, int lastIndex)
{
    // Clamping keeps at() inside the table; a negative lastIndex makes the loop run zero times,
    // giving -1.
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
        // Each entry is written whole: a member kept from an earlier scan of another
        // window would pair this folder with another route's name.
        RouteRecord record{folder, QString(), QString()};
        // Non-browser variants write at the folder's index, so table entries line up with the
        // folder list even for folders without a route; set passes over indexes past the table's
        // end.
        auto store = [&] {
            if (!browser)
                table.set(position, record);
        };
        const QStringList trkFiles = RouteText::filesMatching(folder, QStringLiteral("*.trk"));
        if (trkFiles.isEmpty()) {
            store();
            continue;
        }
        // The first file in listing order is the route file; its upper-case name goes into the
        // record and the messages.
        const QString trk = trkFiles.first().toUpper();
        record.trkFile = trk;
        std::optional<QString> nameLine;
        const bool read =
            RouteText::firstLineHolding(MstsPath::join(folder, trkFiles.first()), QLatin1String("NAME"), nameLine);
        if (!read) {
            store();
            // One route file that cannot be read (a FIFO, a file without read rights)
            // hides no other route: the browser tells and goes on as the others do.
            showMessage((browser ? QStringLiteral("There has been an error in the file ")
                                 : QStringLiteral("Could not open the route file "))
                            + trk,
                        MessageIcon::Critical);
            continue;
        }
        // A file with no NAME line is skipped silently; a NAME line without both brackets also
        // shows a message.
        const std::optional<QString> name = nameLine ? routeNameOf(*nameLine) : std::nullopt;
        if (nameLine && !name)
            showMessage(QStringLiteral("Couldn't get the route name from the file ") + trk, MessageIcon::Critical);
        if (!name) {
            store();
            continue;
        }
        record.routeName = *name;
        result.routeNames.append(*name);
        result.routes.append(record);
        if (browser) {
            // Past the table's end the route is listed but has no entry.
            table.set(nextLine, record);
            ++nextLine;
        } else {
            store();
        }
    }
    // Reached only after the loop; the early return leaves both flags false.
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
