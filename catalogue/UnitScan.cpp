#include "catalogue/UnitScan.h"

#include "catalogue/StartErrorReport.h"
#include "catalogue/UnitFileRules.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>

namespace {

// ---- The scans' own texts -------------------------------------------------------

const QString kCrLf = QStringLiteral("\r\n");

namespace Texts {
const QString loadingEngines = QStringLiteral("Loading engine files...");
const QString retrievingEngines = QStringLiteral("Retrieving engine data...");
const QString loadingWagons = QStringLiteral("Loading wagon files...");
const QString retrievingWagons = QStringLiteral("Retrieving wagon data...");

const QString engineList = QStringLiteral(" and so it couldn't be added to the engines list.");
const QString engineListNoBlank = QStringLiteral("and so it couldn't be added to the engines list.");
const QString wagonList = QStringLiteral(" and so it couldn't be added to the wagons list.");
const QString wagonListNoBlank = QStringLiteral("and so it couldn't be added to the wagons list.");
const QString otherName = QStringLiteral("Most probably this line is stating a name different from its file name.");
const QString pleaseEdit = QStringLiteral("Please edit this file and make the necessary corrections!");
const QString cannotLocate = QStringLiteral("Cannot locate the line \"");
const QString inTheFile = QStringLiteral("\" in the file ");
} // namespace Texts

// ---- Building blocks ------------------------------------------------------------

struct Reader {
    const QString& fileName;
    const QString& folderPath;
    bool collectSteps;
    UnitFileOutcome& out;
    WorkingText text;

    void step(const QString& s)
    {
        if (collectSteps)
            out.steps.append(s);
    }

    // One block: its lines and the folder line, each ended by CR LF.
    void block(std::initializer_list<QString> lines)
    {
        QString b;
        for (const QString& line : lines)
            b += line + kCrLf;
        b += QStringLiteral("Folder ") + MstsPath::toMsts(folderPath) + kCrLf;
        out.blocks.append(b);
    }

    void setWagonLine(const QString& name, const QString& extension)
    {
        out.unit.fileName = name + extension;
        out.unit.folderPath = folderPath;
        const qsizetype slash = folderPath.lastIndexOf(u'/');
        out.unit.folderName = slash < 0 ? folderPath : folderPath.mid(slash + 1);
    }

    QString nameFromFile() const
    {
        return trimBlanks(QStringView(fileName).chopped(qMin<qsizetype>(4, fileName.size()))
                              .left(kDisplayNameLimit))
            .toString();
    }

    bool nameMatchesFile(const QString& name, QStringView upperExtension) const
    {
        return upperSameLength(name) + upperExtension.toString() == upperSameLength(fileName);
    }
};

// Front coupler limit: the first "Adheasion" or "BrakeEquipmentType" (exact case),
// whichever comes first; none when either word is missing.
qsizetype frontCouplerLimit(const WorkingText& t)
{
    const qsizetype a = t.text().indexOf(u"Adheasion");
    const qsizetype b = t.text().indexOf(u"BrakeEquipmentType");
    if (a < 0 || b < 0)
        return -1;
    return qMin(a, b);
}

// ---- Engines --------------------------------------------------------------------

bool readEngineText(Reader& r)
{
    using namespace Texts;
    const QString& F = r.fileName;
    UnitRecord& u = r.out.unit;
    WorkingText& t = r.text;
    const QString theEngine = QStringLiteral("The engine file ") + F
        + QStringLiteral(" contains an error on the line \"");

    r.step(QStringLiteral("Removing DESCRIPTION - Engines"));
    cutDescription(t);
    r.step(QStringLiteral("Removing COMMENTS - Engines"));
    removeComments(t, CommentEnd::LineFeed);
    r.step(QStringLiteral("Removing special coupling types - Engines"));
    removeCouplingKeywords(t);

    // 1 Wagon
    r.step(QStringLiteral("WAGON line - Engines"));
    KeywordHit hit = findKeyword(t, u"WAGON", 0);
    if (hit.result == KeywordResult::NotFound) {
        r.block({cannotLocate + QStringLiteral("Wagon (") + inTheFile + F + engineList});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        r.block({theEngine + QStringLiteral("Wagon (\"") + engineListNoBlank});
        return false;
    }
    {
        const QString name = wagonLineName(lineValue(t, hit.bracket));
        if (!r.nameMatchesFile(name, u".ENG")) {
            r.block({theEngine + QStringLiteral("Wagon (\"") + engineListNoBlank, otherName});
            return false;
        }
        r.setWagonLine(name, QStringLiteral(".eng"));
    }

    // 2 WagonShape
    r.step(QStringLiteral("WAGONSHAPE line - Engines"));
    hit = findKeyword(t, u"WAGONSHAPE", 0);
    if (hit.found()) {
        u.shapeFile = bracketValue(t, hit.bracket).value;
    } else if (hit.result == KeywordResult::NotFound) {
        r.block({cannotLocate + QStringLiteral("WagonShape (") + inTheFile + F});
    } else {
        r.block({theEngine + QStringLiteral("WagonShape (\"") + engineList});
        return false;
    }

    // 3 Size
    r.step(QStringLiteral("SIZE line - Engines"));
    hit = findKeyword(t, u"SIZE", 0);
    if (hit.found()) {
        u.length = sizeValue(bracketValue(t, hit.bracket).value);
    } else if (hit.result == KeywordResult::NotFound) {
        r.block({cannotLocate + QStringLiteral("Size (") + inTheFile + F});
    } else {
        r.block({theEngine + QStringLiteral("Size (\"") + engineList});
        return false;
    }

    // 4 Mass; later steps see only what follows its value
    r.step(QStringLiteral("MASS line - Engines"));
    hit = findKeyword(t, u"MASS", 0);
    if (hit.found()) {
        const BracketValue v = bracketValue(t, hit.bracket);
        u.mass = massValue(v.value);
        t.keepAfter(v.end);
    } else if (hit.result == KeywordResult::NotFound) {
        r.block({cannotLocate + QStringLiteral("Mass (") + inTheFile + F});
    } else {
        r.block({theEngine + QStringLiteral("Mass (\"") + engineList});
        return false;
    }

    // 5 Couplers
    if (t.upper().contains(u"COUPLING") || t.upper().contains(u"BUFFERS")) {
        r.step(QStringLiteral("TYPE line (Rear coupler) - Engines"));
        hit = findKeyword(t, u"TYPE", 0);
        if (hit.result == KeywordResult::NotFound) {
            r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                     + QStringLiteral("(Rear coupler section)") + engineList});
            return false;
        }
        if (hit.result == KeywordResult::Error) {
            r.block({theEngine + QStringLiteral("Type (\" (Rear coupler)"), engineList});
            return false;
        }
        const BracketValue rear = bracketValue(t, hit.bracket);
        u.rearCoupler = couplerCode(rear.value);
        t.keepAfter(rear.end);

        r.step(QStringLiteral("Defining limits (Front coupler) - Engines"));
        const qsizetype limit = frontCouplerLimit(t);
        r.step(QStringLiteral("COUPLING line (Front coupler) - Engines"));
        const qsizetype c = t.upper().indexOf(u"COUPLING");
        if (c >= 0 && limit >= 0 && c < limit) {
            r.step(QStringLiteral("TYPE line (Front coupler) - Engines"));
            hit = findKeyword(t, u"TYPE", c);
            if (hit.result == KeywordResult::NotFound) {
                r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                         + QStringLiteral("(Coupler section)") + engineList});
                return false;
            }
            if (hit.result == KeywordResult::Error) {
                r.block({theEngine + QStringLiteral("Type (\" (front coupler)"), engineList});
                return false;
            }
            u.frontCoupler = couplerCode(bracketValue(t, hit.bracket).value);
        } else {
            u.frontCoupler = u.rearCoupler;
        }
    } else {
        u.frontCoupler = QStringLiteral("?");
        u.rearCoupler = QStringLiteral("?");
    }

    // 6 Engine section: a plain search from the 100th character on
    r.step(QStringLiteral("ENGINE line - Engines"));
    const qsizetype e = t.upper().indexOf(u"ENGINE ", 99);
    if (e < 0) {
        r.block({cannotLocate + QStringLiteral("Engine") + inTheFile + F + engineList});
        return false;
    }

    // 7 Engine type
    r.step(QStringLiteral("TYPE line (Engine section)"));
    hit = findKeyword(t, u"TYPE ", e, u"TYPE", u"TYPE ");
    if (hit.result == KeywordResult::NotFound) {
        r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                 + QStringLiteral("(Engine section)") + engineList});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        r.block({theEngine + QStringLiteral("Type (\""), engineListNoBlank});
        return false;
    }
    {
        const BracketValue v = bracketValue(t, hit.bracket);
        t.keepAfter(v.end);
        const QString upper = upperSameLength(v.value);
        if (upper == u"STEAM" || upper == u"DIESEL" || upper == u"ELECTRIC") {
            u.unitType = v.value;
        } else {
            u.unitType = QStringLiteral("????????");
            r.block({QStringLiteral("The engine ") + F
                     + QStringLiteral(" contains an invalid engine type in the line \"Type\".")
                     + pleaseEdit});
        }
    }

    // 8 MaxPower
    r.step(QStringLiteral("MAXPOWER line - Engines"));
    hit = findKeyword(t, u"MAXPOWER", 0);
    if (hit.found()) {
        QString v = bracketValue(t, hit.bracket).value;
        const qsizetype hash = v.indexOf(u'#');
        if (hash >= 0)
            v = trimBlanks(QStringView(v).left(hash)).toString();
        u.maxPower = v;
    } else if (hit.result == KeywordResult::NotFound) {
        r.block({cannotLocate + QStringLiteral("MaxPower (") + inTheFile + F});
    } else {
        r.block({theEngine + QStringLiteral("MaxPower (\""), engineListNoBlank});
        return false;
    }

    // 9 CabView: driveable when the CabView value names a .cvf file
    const qsizetype cab = t.upper().indexOf(u"CABVIEW");
    if (cab >= 0) {
        const qsizetype close = t.upper().indexOf(u')', cab + 1);
        if (close >= 0 && QStringView(t.upper()).sliced(cab, close - cab).contains(u".CVF"))
            u.driveable = -1;
    }

    // 10 Name
    r.step(QStringLiteral("NAME line - Engines"));
    hit = findKeyword(t, u"NAME", 0);
    if (hit.found()) {
        u.displayName = nameValue(lineValue(t, hit.bracket));
    } else if (hit.result == KeywordResult::NotFound) {
        u.displayName = r.nameFromFile();
    } else {
        r.block({theEngine + QStringLiteral("Name (\""), engineListNoBlank});
        return false;
    }
    return true;
}

// ---- Wagons ---------------------------------------------------------------------

bool readWagonText(Reader& r)
{
    using namespace Texts;
    const QString& F = r.fileName;
    UnitRecord& u = r.out.unit;
    WorkingText& t = r.text;
    const QString theWagon = QStringLiteral("The wagon file ") + F;
    const auto errorOn = [&](const QString& what) {
        r.block({theWagon + QStringLiteral(" contains an error on the line \"") + what, wagonListNoBlank});
    };
    const auto cannotLocateLine = [&](const QString& what) {
        r.block({cannotLocate + what + inTheFile + F});
    };

    r.step(QStringLiteral("Removing COMMENTS - Wagons"));
    removeComments(t, CommentEnd::CarriageReturnPair);
    r.step(QStringLiteral("Removing special coupling types - Wagons"));
    removeCouplingKeywords(t);

    // 1 Wagon
    r.step(QStringLiteral("WAGON line - Wagons"));
    KeywordHit hit = findKeyword(t, u"WAGON", 0);
    if (hit.result == KeywordResult::NotFound) {
        r.block({cannotLocate + QStringLiteral("Wagon (") + inTheFile + F + wagonListNoBlank});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        r.block({theWagon + QStringLiteral(" contains an error on the line \"Wagon (\"") + wagonListNoBlank});
        return false;
    }
    {
        const QString name = wagonLineName(lineValue(t, hit.bracket));
        if (!r.nameMatchesFile(name, u".WAG")) {
            r.block({theWagon + QStringLiteral(" contains an error on the line \"Wagon (\"") + wagonListNoBlank,
                     otherName});
            return false;
        }
        r.setWagonLine(name, QStringLiteral(".wag"));
    }

    // 2 Type
    r.step(QStringLiteral("TYPE line - Wagons"));
    hit = findKeyword(t, u"TYPE", 0);
    if (hit.result == KeywordResult::NotFound) {
        r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F + wagonList});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        errorOn(QStringLiteral("Type (\""));
        return false;
    }
    {
        const QString v = bracketValue(t, hit.bracket).value;
        const QString upper = upperSameLength(v);
        if (upper == u"FREIGHT" || upper == u"CARRIAGE" || upper == u"TENDER") {
            u.unitType = v;
        } else {
            u.unitType = QStringLiteral("????????");
            r.block({QStringLiteral("The wagon ") + F
                     + QStringLiteral(" contains an invalid type in the line \"Type\".") + pleaseEdit});
        }
    }

    // 3 Name
    r.step(QStringLiteral("NAME line - Wagons"));
    hit = findKeyword(t, u"NAME", 0);
    if (hit.found()) {
        u.displayName = nameValue(lineValue(t, hit.bracket));
    } else if (hit.result == KeywordResult::NotFound) {
        u.displayName = r.nameFromFile();
    } else {
        errorOn(QStringLiteral("Name (\""));
        return false;
    }

    // 4 WagonShape
    r.step(QStringLiteral("WAGONSHAPE line - Wagons"));
    hit = findKeyword(t, u"WAGONSHAPE", 0);
    if (hit.found()) {
        u.shapeFile = bracketValue(t, hit.bracket).value;
    } else if (hit.result == KeywordResult::NotFound) {
        cannotLocateLine(QStringLiteral("WagonShape ("));
    } else {
        errorOn(QStringLiteral("WagonShape (\""));
        return false;
    }

    // 5 Size
    r.step(QStringLiteral("SIZE line - Wagons"));
    hit = findKeyword(t, u"SIZE", 0);
    if (hit.found()) {
        u.length = sizeValue(bracketValue(t, hit.bracket).value);
    } else if (hit.result == KeywordResult::NotFound) {
        cannotLocateLine(QStringLiteral("Size ("));
    } else {
        errorOn(QStringLiteral("Size (\""));
        return false;
    }

    // 6 Mass; the coupler steps see only what follows its value
    r.step(QStringLiteral("MASS line - Wagons"));
    hit = findKeyword(t, u"MASS", 0);
    if (hit.found()) {
        const BracketValue v = bracketValue(t, hit.bracket);
        u.mass = massValue(v.value);
        t.keepAfter(v.end);
    } else if (hit.result == KeywordResult::NotFound) {
        cannotLocateLine(QStringLiteral("Mass ("));
    } else {
        errorOn(QStringLiteral("Mass (\""));
        return false;
    }

    // 7 Rear coupler
    r.step(QStringLiteral("TYPE line (Rear coupler) - Wagons"));
    hit = findKeyword(t, u"TYPE", 0);
    if (hit.result == KeywordResult::NotFound) {
        r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                 + QStringLiteral("(Rear coupler section)") + wagonList});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        errorOn(QStringLiteral("Type (\" (rear coupler)"));
        return false;
    }
    {
        const BracketValue rear = bracketValue(t, hit.bracket);
        u.rearCoupler = couplerCode(rear.value);
        t.keepAfter(rear.end);
    }

    // 8 Front coupler
    r.step(QStringLiteral("Defining limits (Front coupler) - Wagons"));
    const qsizetype limit = frontCouplerLimit(t);
    r.step(QStringLiteral("COUPLING line (Front coupler) - Wagons"));
    const qsizetype c = t.upper().indexOf(u"COUPLING");
    if (c >= 0 && limit >= 0 && c < limit) {
        r.step(QStringLiteral("TYPE line (Front coupler) - Wagons"));
        hit = findKeyword(t, u"TYPE", c);
        if (hit.result == KeywordResult::NotFound) {
            r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                     + QStringLiteral("(Front coupler section)") + wagonList});
            return false;
        }
        if (hit.result == KeywordResult::Error) {
            errorOn(QStringLiteral("Type (\" (front coupler)"));
            return false;
        }
        u.frontCoupler = couplerCode(bracketValue(t, hit.bracket).value);
    } else {
        u.frontCoupler = u.rearCoupler;
    }
    return true;
}

// ---- One file -------------------------------------------------------------------

struct Profile {
    bool engine;
    QString upperExtension; // listed and counted names end in it
    const QString& loading;
    const QString& retrieving;
    bool (*readText)(Reader&);
};

const Profile kEngineProfile{true, QStringLiteral(".ENG"),
                             Texts::loadingEngines, Texts::retrievingEngines, readEngineText};
const Profile kWagonProfile{false, QStringLiteral(".WAG"),
                            Texts::loadingWagons, Texts::retrievingWagons, readWagonText};

void notUnicodeBlock(const Profile& p, Reader& r)
{
    r.block({QStringLiteral("The file ") + r.fileName
             + (p.engine ? QStringLiteral(" isn't a Unicode file!") : QStringLiteral(" isn't an Unicode file!"))});
}

void readErrorBlock(const Profile& p, Reader& r)
{
    r.block({(p.engine ? QStringLiteral("There is an error in the file ")
                       : QStringLiteral("There has been an error in the file "))
             + r.fileName});
}

bool isDefaultWagon(const Profile& p, const QString& fileName)
{
    return !p.engine && fileName.compare(u"DEFAULT.WAG", Qt::CaseInsensitive) == 0;
}

void readText(const Profile& p, Reader& r, QByteArrayView bytes)
{
    r.text = WorkingText::fromBytes(bytes);
    r.out.added = p.readText(r);
    if (!r.out.added)
        r.out.unit = UnitRecord();
}

UnitFileOutcome readBytes(const Profile& p, const QString& fileName, const QString& folderPath,
                          QByteArrayView bytes, bool collectSteps)
{
    UnitFileOutcome out;
    if (isDefaultWagon(p, fileName)) {
        out.skipped = true;
        return out;
    }
    Reader r{fileName, folderPath, collectSteps, out, {}};
    if (!unicodeFirstLineTestBytes(bytes)) {
        notUnicodeBlock(p, r);
        return out;
    }
    readText(p, r, bytes);
    return out;
}

UnitFileOutcome readFile(const Profile& p, const QString& fileName, const QString& folderPath,
                         bool collectSteps)
{
    UnitFileOutcome out;
    if (isDefaultWagon(p, fileName)) {
        out.skipped = true;
        return out;
    }
    Reader r{fileName, folderPath, collectSteps, out, {}};
    const QString path = MstsPath::join(folderPath, fileName);
    QFile file;
    // A file that cannot be opened fails the first-line test. Only regular files are
    // read: a pipe or device under a unit's name would block the read for good.
    if (!openUserFile(file, path)) {
        notUnicodeBlock(p, r);
        return out;
    }
    if (file.size() > kUnitFileSizeLimit) {
        file.close();
        if (unicodeFirstLineTest(path))
            readErrorBlock(p, r);
        else
            notUnicodeBlock(p, r);
        return out;
    }
    const QByteArray bytes = file.readAll();
    const bool readFailed = file.error() != QFileDevice::NoError;
    if (!unicodeFirstLineTestBytes(bytes)) {
        notUnicodeBlock(p, r);
        return out;
    }
    if (readFailed) {
        readErrorBlock(p, r);
        return out;
    }
    readText(p, r, bytes);
    return out;
}

// ---- The scan -------------------------------------------------------------------

std::atomic<bool> g_scanRunning{false};

class ScanGuard {
public:
    ScanGuard() : m_owner(!g_scanRunning.exchange(true)) {}
    ~ScanGuard()
    {
        if (m_owner)
            g_scanRunning.store(false);
    }
    bool owner() const { return m_owner; }

private:
    bool m_owner;
};

ScanResult runScan(const Profile& p, const QString& trainsetPath, UnitTable& table,
                   const ScanOptions& options)
{
    ScanResult result;
    ScanGuard guard;
    if (!guard.owner()) {
        result.refused = true;
        return result;
    }
    ScanProgress quiet;
    ScanProgress& progress = options.progress ? *options.progress : quiet;
    const bool debug = options.debugMode;
    table.clear();

    // Folder walk: the direct sub-folders, by name; their files, by name.
    if (debug && !p.engine)
        progress.showDebug();
    const QStringList folders = MstsPath::listFolders(trainsetPath);
    progress.setStatus(p.loading);
    progress.setRange(int(folders.size()));
    QList<QString> folderPaths;
    folderPaths.reserve(folders.size());
    for (const QString& name : folders)
        folderPaths.append(MstsPath::join(trainsetPath, name));
    // Listing thousands of folders one after another kept one core busy while the
    // others waited: workers list them, and the listings are taken in folder order.
    const auto listOne = [](const QString& folder) { return MstsPath::listFiles(folder); };
    QFuture<QStringList> listings;
    if (options.parallel)
        listings = QtConcurrent::mapped(folderPaths, listOne);
    for (int i = 0; i < folders.size(); ++i) {
        progress.setValue(i);
        const QString& folder = folderPaths[i];
        // The pattern "*.eng" / "*.wag" is a plain ending test, done here without
        // building a pattern matcher for each of thousands of folders.
        const QStringList files = options.parallel ? listings.resultAt(i) : listOne(folder);
        for (const QString& name : files) {
            // The file list shows ordinary files only.
            if (name.isEmpty() || name.startsWith(u'.') || !name.endsWith(p.upperExtension, Qt::CaseInsensitive))
                continue;
            result.queue.append({name, folder});
            if (name.endsWith(p.upperExtension, Qt::CaseInsensitive))
                ++result.foundCount;
        }
    }
    if (result.foundCount > table.storedLimit())
        showMessage(tooManyUnitsText(p.engine, result.foundCount, table.storedLimit()),
                    MessageIcon::Critical);
    if (debug && p.engine)
        progress.showDebug();
    if (result.queue.isEmpty())
        return result;

    // Reading: workers parse ahead; the outcomes are taken strictly in queue order, so
    // the table, the blocks and the progress calls are those of a one-by-one scan.
    progress.setStatus(p.retrieving);
    progress.setRange(int(result.queue.size()));
    const auto readOne = [&p, debug](const ScanQueueItem& item) {
        return readFile(p, item.fileName, item.folderPath, debug);
    };
    QFuture<UnitFileOutcome> ahead;
    if (options.parallel)
        ahead = QtConcurrent::mapped(result.queue, readOne);
    for (int i = 0; i < result.queue.size(); ++i) {
        progress.setValue(i + 1);
        const ScanQueueItem& item = result.queue[i];
        const UnitFileOutcome outcome = options.parallel ? ahead.resultAt(i) : readOne(item);
        if (outcome.skipped)
            continue;
        if (debug) {
            progress.debugFile(item.fileName, item.folderPath);
            for (const QString& s : outcome.steps)
                progress.debugStep(s);
        }
        result.blocks += outcome.blocks;
        if (outcome.added && !table.isFull())
            table.add(outcome.unit);
    }

    result.errorFlag = !result.blocks.isEmpty();
    if (result.errorFlag) {
        appendStartErrors(result.blocks);
        result.reportKept = askToKeepStartErrors(p.engine);
    }
    return result;
}

} // namespace

QString tooManyUnitsText(bool engines, int foundCount, int storedLimit)
{
    // Wagons too report the number of files found, not one less: the message states
    // how many were found, and a smaller number would simply be wrong.
    const QString noun = engines ? QStringLiteral("engines") : QStringLiteral("wagons");
    return QString::number(foundCount) + QStringLiteral(" ") + noun
        + QStringLiteral(" have been found, but Vantorel can only load ") + QString::number(storedLimit)
        + QStringLiteral(" ") + noun + QStringLiteral("!\nNot all of them have been loaded.");
}

ScanResult readEngineFiles(const QString& trainsetPath, UnitTable& engineTable, const ScanOptions& options)
{
    return runScan(kEngineProfile, trainsetPath, engineTable, options);
}

ScanResult readWagonFiles(const QString& trainsetPath, UnitTable& wagonTable, const ScanOptions& options)
{
    return runScan(kWagonProfile, trainsetPath, wagonTable, options);
}

bool catalogueScanRunning()
{
    return g_scanRunning.load();
}

UnitFileOutcome readEngineFile(const QString& fileName, const QString& folderPath, bool collectSteps)
{
    return readFile(kEngineProfile, fileName, folderPath, collectSteps);
}

UnitFileOutcome readWagonFile(const QString& fileName, const QString& folderPath, bool collectSteps)
{
    return readFile(kWagonProfile, fileName, folderPath, collectSteps);
}

UnitFileOutcome readEngineBytes(const QString& fileName, const QString& folderPath,
                                QByteArrayView bytes, bool collectSteps)
{
    return readBytes(kEngineProfile, fileName, folderPath, bytes, collectSteps);
}

UnitFileOutcome readWagonBytes(const QString& fileName, const QString& folderPath,
                               QByteArrayView bytes, bool collectSteps)
{
    return readBytes(kWagonProfile, fileName, folderPath, bytes, collectSteps);
}
