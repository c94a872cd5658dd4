/*
 * Reads the engine or wagon files in the direct sub-folders of TRAINSET into a UnitTable. runScan
 * lists the folders and queues every file with the profile's extension. It then reads each file
 * through readFile, readText and the profile's parse function. Outcomes are added strictly in
 * queue order, even when workers read ahead. Each file's outcome carries its record, its error
 * blocks and, in debug mode, its step texts. A process-wide flag held by ScanGuard lets only one
 * scan run at a time. The byte entry points run the same parse on bytes already in memory.
 */
#include "catalogue/UnitScan.h"

#include "catalogue/StartErrorReport.h"
#include "catalogue/UnitFileRules.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Questions.h"
#include "common/TextSource.h"

#include <QDir>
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

// Each list ending exists with and without its leading blank, and the call sites pick one on
// purpose, so the exact block texts depend on which one is used.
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
    // References into the caller's arguments and outcome: a Reader must not outlive the file name,
    // folder path or outcome it was built with.
    const QString& fileName;
    const QString& folderPath;
    bool collectSteps;
    UnitFileOutcome& out;
    WorkingText text;
    bool light = false; // the light edition's rules and numbered texts

    // The light edition's numbered text.
    static QString L(int textId) { return uiText(textId, {}); }

    // Step texts are kept only when collectSteps is set, which the scan passes as its debug flag.
    void step(const QString& s)
    {
        if (collectSteps)
            out.steps.append(s);
    }
    // A step text the light edition takes from its table.
    void step(int textId, const QString& s)
    {
        if (collectSteps)
            out.steps.append(light ? L(textId) : s);
    }

    // One block: its lines and the folder line, each ended by CR LF.
    void block(std::initializer_list<QString> lines)
    {
        QString b;
        for (const QString& line : lines)
            b += line + kCrLf;
        // The folder as the user finds it on this system (the walk took it from disk).
        b += (light ? L(581) : QStringLiteral("Folder ")) + QDir::toNativeSeparators(folderPath) + kCrLf;
        out.blocks.append(b);
    }

    // The stored file name is the Wagon line's name with a lower-case extension, not the file's
    // own name. The folder name is the text after the last "/". Example: ".../TRAINSET/GP38" gives
    // "GP38".
    void setWagonLine(const QString& name, const QString& extension)
    {
        out.unit.fileName = name + extension;
        out.unit.folderPath = folderPath;
        const qsizetype slash = folderPath.lastIndexOf(u'/');
        out.unit.folderName = slash < 0 ? folderPath : folderPath.mid(slash + 1);
    }

    // Drops the last four characters (the extension), keeps at most 60 and trims. Example:
    // "gp38.eng" gives "gp38"; a name shorter than four characters gives an empty name.
    QString nameFromFile() const
    {
        return trimBlanks(QStringView(fileName).chopped(qMin<qsizetype>(4, fileName.size()))
                              .left(kDisplayNameLimit))
            .toString();
    }

    // Case-blind match of the Wagon line's name plus extension against the file's name. Example:
    // "Gp38" with ".ENG" matches "GP38.ENG".
    bool nameMatchesFile(const QString& name, QStringView upperExtension) const
    {
        return upperSameLength(name) + upperExtension.toString() == upperSameLength(fileName);
    }
};

// Front coupler limit: the first "Adheasion" or "BrakeEquipmentType" (exact case),
// whichever comes first; none when either word is missing.
qsizetype frontCouplerLimit(const WorkingText& t)
{
    const qsizetype a = indexOfExact(t.text(), u"Adheasion");
    const qsizetype b = indexOfExact(t.text(), u"BrakeEquipmentType");
    if (a < 0 || b < 0)
        return -1;
    return qMin(a, b);
}

// The block of a line that is there but cannot be read; the file is not added.
void lineErrorBlock(Reader& r, bool engine, int textId, const QString& what)
{
    using namespace Texts;
    const QString& F = r.fileName;
    if (engine) {
        if (r.light)
            r.block({Reader::L(589) + F + Reader::L(textId) + Reader::L(588)});
        else
            r.block({QStringLiteral("The engine file ") + F + QStringLiteral(" contains an error on the line \"") + what
                     + engineList});
    } else if (r.light) {
        r.block({Reader::L(630) + F + Reader::L(textId), Reader::L(629)});
    } else {
        r.block({QStringLiteral("The wagon file ") + F + QStringLiteral(" contains an error on the line \"") + what,
                 wagonListNoBlank});
    }
}

// The WagonShape, Size and Mass lines, read alike in engines and wagons: a missing line
// is told and reading goes on, one that cannot be read ends it (false). Later steps see
// only what follows the Mass value.
bool readShapeSizeAndMass(Reader& r, bool engine)
{
    using namespace Texts;
    const QString& F = r.fileName;
    UnitRecord& u = r.out.unit;
    WorkingText& t = r.text;
    const QString kind = engine ? QStringLiteral(" - Engines") : QStringLiteral(" - Wagons");
    const auto cannotLocateLine = [&](int textId, const QString& what) {
        r.block({r.light ? Reader::L(textId) + F : cannotLocate + what + inTheFile + F});
    };

    r.step(engine ? 591 : 633, QStringLiteral("WAGONSHAPE line") + kind);
    KeywordHit hit = findKeyword(t, u"WAGONSHAPE", 0);
    if (hit.found()) {
        u.shapeFile = bracketValue(t, hit.bracket).value;
    } else if (hit.result == KeywordResult::NotFound) {
        cannotLocateLine(592, QStringLiteral("WagonShape ("));
    } else {
        lineErrorBlock(r, engine, 593, QStringLiteral("WagonShape (\""));
        return false;
    }

    r.step(engine ? 594 : 634, QStringLiteral("SIZE line") + kind);
    hit = findKeyword(t, u"SIZE", 0);
    if (hit.found()) {
        u.length = sizeValue(bracketValue(t, hit.bracket).value);
    } else if (hit.result == KeywordResult::NotFound) {
        cannotLocateLine(595, QStringLiteral("Size ("));
    } else {
        lineErrorBlock(r, engine, 596, QStringLiteral("Size (\""));
        return false;
    }

    r.step(engine ? 597 : 635, QStringLiteral("MASS line") + kind);
    hit = findKeyword(t, u"MASS", 0);
    if (hit.found()) {
        const BracketValue v = bracketValue(t, hit.bracket);
        // The light edition keeps an engine's quotation marks: a quoted mass reads as 0.
        u.mass = engine && r.light && v.value.contains(u'"') ? 0.0f : massValue(v.value);
        // Everything up to the Mass value's ")" is dropped. A later Type search therefore cannot
        // find a Type line that stands before Mass, such as an engine or wagon type.
        t.keepAfter(v.end);
    } else if (hit.result == KeywordResult::NotFound) {
        cannotLocateLine(598, QStringLiteral("Mass ("));
    } else {
        lineErrorBlock(r, engine, 599, QStringLiteral("Mass (\""));
        return false;
    }
    return true;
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
    const bool light = r.light;
    // Light blocks: "The engine file ", F and the line's own text, then the list line.
    const auto lightError = [&](int textId) { r.block({Reader::L(589) + F + Reader::L(textId), Reader::L(588)}); };

    r.step(583, QStringLiteral("Removing DESCRIPTION - Engines"));
    cutDescription(t);
    r.step(584, QStringLiteral("Removing COMMENTS - Engines"));
    removeComments(t, CommentEnd::LineFeed);
    r.step(585, QStringLiteral("Removing special coupling types - Engines"));
    removeCouplingKeywords(t);

    // 1 Wagon
    r.step(586, QStringLiteral("WAGON line - Engines"));
    // An occurrence inside "WagonShape" is rejected, since letters stand between WAGON and its
    // "(".
    KeywordHit hit = findKeyword(t, u"WAGON", 0);
    if (hit.result == KeywordResult::NotFound) {
        if (light)
            r.block({Reader::L(587) + F + Reader::L(588)});
        else
            r.block({cannotLocate + QStringLiteral("Wagon (") + inTheFile + F + engineList});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        if (light)
            r.block({Reader::L(589) + F + Reader::L(590) + Reader::L(588)});
        else
            r.block({theEngine + QStringLiteral("Wagon (\"") + engineListNoBlank});
        return false;
    }
    {
        const QString name = wagonLineName(lineValue(t, hit.bracket));
        // A Wagon line naming another file ends the read with the otherName line added to the
        // block.
        if (!r.nameMatchesFile(name, u".ENG")) {
            if (light)
                r.block({Reader::L(589) + F + Reader::L(590) + Reader::L(588), Reader::L(770)});
            else
                r.block({theEngine + QStringLiteral("Wagon (\"") + engineListNoBlank, otherName});
            return false;
        }
        r.setWagonLine(name, QStringLiteral(".eng"));
    }

    // 2-4 WagonShape, Size, Mass
    if (!readShapeSizeAndMass(r, true))
        return false;

    // 5 Couplers
    // The light edition looks for the rear coupler in every file, "TYPE " with its blank.
    if (light || containsUpper(t.text(), u"COUPLING") || containsUpper(t.text(), u"BUFFERS")) {
        r.step(600, QStringLiteral("TYPE line (Rear coupler) - Engines"));
        hit = findKeyword(t, light ? u"TYPE " : u"TYPE", 0);
        if (hit.result == KeywordResult::NotFound) {
            if (light)
                r.block({Reader::L(606) + F + Reader::L(601)});
            else
                r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                         + QStringLiteral("(Rear coupler section)") + engineList});
            return false;
        }
        if (hit.result == KeywordResult::Error) {
            if (light)
                lightError(602);
            else
                r.block({theEngine + QStringLiteral("Type (\" (Rear coupler)"), engineList});
            return false;
        }
        const BracketValue rear = bracketValue(t, hit.bracket);
        u.rearCoupler = couplerCode(rear.value);
        // Later steps see only what follows the rear coupler's value.
        t.keepAfter(rear.end);

        r.step(603, QStringLiteral("Defining limits (Front coupler) - Engines"));
        const qsizetype limit = frontCouplerLimit(t);
        r.step(604, QStringLiteral("COUPLING line (Front coupler) - Engines"));
        const qsizetype c = indexOfUpper(t.text(), u"COUPLING");
        // A front coupler is read only when a COUPLING stands before the first Adheasion or
        // BrakeEquipmentType. When either of those words is missing, or COUPLING comes later, the
        // front coupler copies the rear one.
        if (c >= 0 && limit >= 0 && c < limit) {
            r.step(605, QStringLiteral("TYPE line (Front coupler) - Engines"));
            hit = findKeyword(t, light ? u"TYPE " : u"TYPE", c);
            if (hit.result == KeywordResult::NotFound) {
                if (light)
                    r.block({Reader::L(606) + F + Reader::L(607)});
                else
                    r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                             + QStringLiteral("(Coupler section)") + engineList});
                return false;
            }
            if (hit.result == KeywordResult::Error) {
                if (light)
                    lightError(608);
                else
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
    r.step(609, QStringLiteral("ENGINE line - Engines"));
    // Index 99 counts in the already shortened working text, not in the file.
    const qsizetype e = indexOfKeywordUpper(t.text(), light ? u"ENGINE (" : u"ENGINE ", 99);
    if (e < 0) {
        if (light)
            r.block({Reader::L(610) + F + Reader::L(588)});
        else
            r.block({cannotLocate + QStringLiteral("Engine") + inTheFile + F + engineList});
        return false;
    }

    // 7 Engine type
    r.step(611, QStringLiteral("TYPE line (Engine section)"));
    // After a rejection for something before it on its line, the next search is for "TYPE". After
    // a rejection for something before its "(", the next search is for "TYPE " (or "TYPE" in the
    // light edition). The search starts at the Engine section.
    hit = findKeyword(t, u"TYPE ", e, u"TYPE", light ? u"TYPE" : u"TYPE ");
    if (hit.result == KeywordResult::NotFound) {
        if (light)
            r.block({Reader::L(606) + F + Reader::L(612)});
        else
            r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                     + QStringLiteral("(Engine section)") + engineList});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        if (light)
            lightError(754);
        else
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
            if (light)
                r.block({Reader::L(589) + F + Reader::L(613) + Reader::L(614)});
            else
                r.block({QStringLiteral("The engine ") + F
                         + QStringLiteral(" contains an invalid engine type in the line \"Type\".")
                         + pleaseEdit});
        }
    }

    // 8 MaxPower
    r.step(615, QStringLiteral("MAXPOWER line - Engines"));
    // Searched from the start of the text, which now begins after the engine type. A missing
    // MaxPower adds a block without rejecting the engine.
    hit = findKeyword(t, u"MAXPOWER", 0);
    if (hit.found()) {
        QString v = bracketValue(t, hit.bracket).value;
        const qsizetype hash = v.indexOf(u'#');
        if (hash >= 0)
            v = trimBlanks(QStringView(v).left(hash)).toString();
        u.maxPower = v;
    } else if (hit.result == KeywordResult::NotFound) {
        r.block({light ? Reader::L(616) + F : cannotLocate + QStringLiteral("MaxPower (") + inTheFile + F});
    } else if (light) {
        lightError(617);
        return false;
    } else {
        r.block({theEngine + QStringLiteral("MaxPower (\""), engineListNoBlank});
        return false;
    }

    // 9 CabView: driveable when the CabView value names a .cvf file
    const qsizetype cab = indexOfUpper(t.text(), u"CABVIEW");
    // Only the text between CABVIEW and the next ")" is tested. Example: "CabView ( loco.cvf )"
    // sets driveable to -1; without a match driveable keeps its value.
    if (cab >= 0) {
        const qsizetype close = t.text().indexOf(u')', cab + 1);
        if (close >= 0 && containsUpper(t.text().sliced(cab, close - cab), u".CVF"))
            u.driveable = -1;
    }

    // 10 Name
    r.step(618, QStringLiteral("NAME line - Engines"));
    hit = findKeyword(t, u"NAME", 0);
    if (hit.found()) {
        u.displayName = nameValue(lineValue(t, hit.bracket));
    } else if (hit.result == KeywordResult::NotFound) {
        // With no Name line the display name comes from the file name.
        u.displayName = r.nameFromFile();
    } else {
        if (light)
            lightError(619);
        else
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
    const bool light = r.light;
    // textId: the light edition's text of the same line.
    const auto errorOn = [&](int textId, const QString& what) { lineErrorBlock(r, false, textId, what); };

    r.step(626, QStringLiteral("Removing COMMENTS - Wagons"));
    removeComments(t, CommentEnd::CarriageReturnPair);
    r.step(627, QStringLiteral("Removing special coupling types - Wagons"));
    removeCouplingKeywords(t);

    // 1 Wagon
    r.step(628, QStringLiteral("WAGON line - Wagons"));
    KeywordHit hit = findKeyword(t, u"WAGON", 0);
    if (hit.result == KeywordResult::NotFound) {
        if (light)
            r.block({Reader::L(587) + F + Reader::L(629)});
        else
            r.block({cannotLocate + QStringLiteral("Wagon (") + inTheFile + F + wagonListNoBlank});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        if (light)
            r.block({Reader::L(630) + F + Reader::L(590) + Reader::L(629)});
        else
            r.block({theWagon + QStringLiteral(" contains an error on the line \"Wagon (\"") + wagonListNoBlank});
        return false;
    }
    {
        const QString name = wagonLineName(lineValue(t, hit.bracket));
        if (!r.nameMatchesFile(name, u".WAG")) {
            if (light)
                r.block({Reader::L(630) + F + Reader::L(590) + Reader::L(629), Reader::L(770)});
            else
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
        if (light)
            r.block({Reader::L(606) + F + Reader::L(629)});
        else
            r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F + wagonList});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        errorOn(754, QStringLiteral("Type (\""));
        return false;
    }
    {
        const QString v = bracketValue(t, hit.bracket).value;
        const QString upper = upperSameLength(v);
        if (upper == u"FREIGHT" || upper == u"CARRIAGE" || upper == u"TENDER") {
            u.unitType = v;
        } else {
            u.unitType = QStringLiteral("????????");
            if (light)
                r.block({Reader::L(630) + F + Reader::L(755), Reader::L(614)});
            else
                r.block({QStringLiteral("The wagon ") + F
                         + QStringLiteral(" contains an invalid type in the line \"Type\".") + pleaseEdit});
        }
    }

    // 3 Name
    r.step(632, QStringLiteral("NAME line - Wagons"));
    hit = findKeyword(t, u"NAME", 0);
    if (hit.found()) {
        u.displayName = nameValue(lineValue(t, hit.bracket));
    } else if (hit.result == KeywordResult::NotFound) {
        u.displayName = r.nameFromFile();
    } else {
        errorOn(619, QStringLiteral("Name (\""));
        return false;
    }

    // 4-6 WagonShape, Size, Mass
    if (!readShapeSizeAndMass(r, false))
        return false;

    // 7 Rear coupler
    r.step(636, QStringLiteral("TYPE line (Rear coupler) - Wagons"));
    // The wagon type stood before Mass and has been cut away, so this finds the first Type after
    // the Mass value.
    hit = findKeyword(t, u"TYPE", 0);
    if (hit.result == KeywordResult::NotFound) {
        if (light)
            r.block({Reader::L(606) + F + Reader::L(756)});
        else
            r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                     + QStringLiteral("(Rear coupler section)") + wagonList});
        return false;
    }
    if (hit.result == KeywordResult::Error) {
        errorOn(602, QStringLiteral("Type (\" (rear coupler)"));
        return false;
    }
    {
        const BracketValue rear = bracketValue(t, hit.bracket);
        u.rearCoupler = couplerCode(rear.value);
        t.keepAfter(rear.end);
    }

    // 8 Front coupler
    r.step(637, QStringLiteral("Defining limits (Front coupler) - Wagons"));
    const qsizetype limit = frontCouplerLimit(t);
    r.step(638, QStringLiteral("COUPLING line (Front coupler) - Wagons"));
    const qsizetype c = indexOfUpper(t.text(), u"COUPLING");
    if (c >= 0 && limit >= 0 && c < limit) {
        r.step(639, QStringLiteral("TYPE line (Front coupler) - Wagons"));
        hit = findKeyword(t, u"TYPE", c);
        if (hit.result == KeywordResult::NotFound) {
            if (light)
                r.block({Reader::L(606) + F + Reader::L(757)});
            else
                r.block({cannotLocate + QStringLiteral("Type (") + inTheFile + F
                         + QStringLiteral("(Front coupler section)") + wagonList});
            return false;
        }
        if (hit.result == KeywordResult::Error) {
            errorOn(608, QStringLiteral("Type (\" (front coupler)"));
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

// The upper-case extension serves both the ending test of the folder walk and the match against
// the Wagon line's name.
const Profile kEngineProfile{true, QStringLiteral(".ENG"),
                             Texts::loadingEngines, Texts::retrievingEngines, readEngineText};
const Profile kWagonProfile{false, QStringLiteral(".WAG"),
                            Texts::loadingWagons, Texts::retrievingWagons, readWagonText};

// The full edition's wording differs between engines and wagons only in the article.
void notUnicodeBlock(const Profile& p, Reader& r)
{
    if (r.light)
        r.block({Reader::L(579) + r.fileName + Reader::L(580)});
    else
        r.block({QStringLiteral("The file ") + r.fileName
                 + (p.engine ? QStringLiteral(" isn't a Unicode file!") : QStringLiteral(" isn't an Unicode file!"))});
}

void readErrorBlock(const Profile& p, Reader& r)
{
    if (r.light) {
        r.block({Reader::L(582) + r.fileName});
        return;
    }
    r.block({(p.engine ? QStringLiteral("There is an error in the file ")
                       : QStringLiteral("There has been an error in the file "))
             + r.fileName});
}

// DEFAULT.WAG in any case is skipped without a block; it is still counted by the folder walk.
bool isDefaultWagon(const Profile& p, const QString& fileName)
{
    return !p.engine && fileName.compare(u"DEFAULT.WAG", Qt::CaseInsensitive) == 0;
}

// A rejected file leaves an empty record, so a half-filled one is never handed on.
void readText(const Profile& p, Reader& r, QByteArrayView bytes)
{
    r.text = WorkingText::fromBytes(bytes);
    r.out.added = p.readText(r);
    if (!r.out.added)
        r.out.unit = UnitRecord();
}

// The same checks as readFile without the disk: skip, first-line test, then parse.
UnitFileOutcome readBytes(const Profile& p, const QString& fileName, const QString& folderPath,
                          QByteArrayView bytes, bool collectSteps, bool light)
{
    UnitFileOutcome out;
    if (isDefaultWagon(p, fileName)) {
        out.skipped = true;
        return out;
    }
    Reader r{fileName, folderPath, collectSteps, out, {}, light};
    if (!unicodeFirstLineTestBytes(bytes)) {
        notUnicodeBlock(p, r);
        return out;
    }
    readText(p, r, bytes);
    return out;
}

// Unicode bytes pass straight through. Other bytes that decode are rewritten with CR LF line ends
// as Unicode, so they pass the first-line test. Bytes that do not decode go in unchanged and get
// the not-Unicode block. Steps are never collected, and the full edition's rules apply.
UnitFileOutcome readBytesInAnyForm(const Profile& p, const QString& fileName, const QString& folderPath,
                                   QByteArrayView bytes)
{
    if (unicodeFirstLineTestBytes(bytes))
        return readBytes(p, fileName, folderPath, bytes, false, false);
    const std::optional<MstsFormText> read = decodeMstsText(bytes);
    if (!read)
        return readBytes(p, fileName, folderPath, bytes, false, false);
    const QByteArray converted = encodeMstsUnicode(withCrLfLineEnds(read->text));
    return readBytes(p, fileName, folderPath, converted, false, false);
}

UnitFileOutcome readFile(const Profile& p, const QString& fileName, const QString& folderPath,
                         bool collectSteps, bool light)
{
    UnitFileOutcome out;
    if (isDefaultWagon(p, fileName)) {
        out.skipped = true;
        return out;
    }
    Reader r{fileName, folderPath, collectSteps, out, {}, light};
    const QString path = MstsPath::join(folderPath, fileName);
    QFile file;
    // A file that cannot be opened fails the first-line test. Only regular files are
    // read: a pipe or device under a unit's name would block the read for good.
    if (!openUserFile(file, path)) {
        notUnicodeBlock(p, r);
        return out;
    }
    // An oversized file is never read whole. A first-line test on the path then decides which of
    // the two blocks it gets.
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
    // The first-line test comes before the read error, so a failed read whose bytes fail the test
    // is reported as not Unicode.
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

// exchange returns the earlier value, so only the guard that turned the flag on owns it and turns
// it off. A second scan, of engines or of wagons, started meanwhile is refused.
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

ScanResult runScan(const Profile& p, const QString& storedTrainsetPath, UnitTable& table,
                   const ScanOptions& options)
{
    // The folders and every D of the report carry the disk's spelling, so the files
    // open and the report names folders that exist.
    const QString trainsetPath = MstsPath::onDisk(storedTrainsetPath);
    ScanResult result;
    ScanGuard guard;
    if (!guard.owner()) {
        result.refused = true;
        return result;
    }
    ScanProgress quiet;
    ScanProgress& progress = options.progress ? *options.progress : quiet;
    const bool debug = options.debugMode;
    // Cleared only once the guard is owned, so a refused scan leaves the table as it was.
    table.clear();

    // Folder walk: the direct sub-folders, by name; their files, by name.
    if (debug && !p.engine)
        progress.showDebug();
    const QStringList folders = MstsPath::listFolders(trainsetPath);
    progress.setStatus(options.lightEdition ? uiText(p.engine ? 574 : 623, p.loading) : p.loading);
    progress.setRange(int(folders.size()));
    QList<QString> folderPaths;
    folderPaths.reserve(folders.size());
    for (const QString& name : folders)
        folderPaths.append(MstsPath::join(trainsetPath, name));
    // Listing thousands of folders one after another kept one core busy while the
    // others waited: workers list them, and the listings are taken in folder order.
    const auto listOne = [](const QString& folder) { return MstsPath::listFiles(folder); };
    QFuture<QStringList> listings;
    // mapped lists the folders on worker threads, and resultAt(i) waits for folder i, so the
    // listings are still taken in folder order.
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
            // foundCount ends up equal to the number of queued files, DEFAULT.WAG included.
            if (name.endsWith(p.upperExtension, Qt::CaseInsensitive))
                ++result.foundCount;
        }
    }
    // Too many files only raise the message. The scan goes on, and add stops once the table is
    // full.
    if (result.foundCount > table.storedLimit())
        showMessage(tooManyUnitsText(p.engine, result.foundCount, table.storedLimit(), options.lightEdition),
                    MessageIcon::Critical);
    if (debug && p.engine)
        progress.showDebug();
    if (result.queue.isEmpty())
        return result;

    // Reading: workers parse ahead; the outcomes are taken strictly in queue order, so
    // the table, the blocks and the progress calls are those of a one-by-one scan.
    progress.setStatus(options.lightEdition ? uiText(p.engine ? 578 : 625, p.retrieving) : p.retrieving);
    progress.setRange(int(result.queue.size()));
    table.reserve(int(result.queue.size()));
    const bool light = options.lightEdition;
    // p refers to one of the two file-scope profiles, so the reference stays valid while workers
    // run.
    const auto readOne = [&p, debug, light](const ScanQueueItem& item) {
        return readFile(p, item.fileName, item.folderPath, debug, light);
    };
    QFuture<UnitFileOutcome> ahead;
    if (options.parallel)
        ahead = QtConcurrent::mapped(result.queue, readOne);
    for (int i = 0; i < result.queue.size(); ++i) {
        // The reading phase reports 1 to n, while the walk reported 0 to n-1.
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
        // Blocks are kept even for files that were added, such as one with an invalid type, and
        // for units dropped because the table was full.
        result.blocks += outcome.blocks;
        if (outcome.added && !table.isFull())
            table.add(outcome.unit);
    }

    // Any block at all counts as an error: the blocks are appended to the start error report, and
    // the user is asked whether to keep it.
    result.errorFlag = !result.blocks.isEmpty();
    if (result.errorFlag) {
        appendStartErrors(result.blocks);
        result.reportKept = askToKeepStartErrors(p.engine);
    }
    return result;
}

} // namespace

// Example: engines with 1203 found and a limit of 1000 give a text starting "1203 engines have
// been found" that names 1000 as the limit. The light edition builds the same order from its
// numbered texts.
QString tooManyUnitsText(bool engines, int foundCount, int storedLimit, bool lightEdition)
{
    if (lightEdition)
        return QString::number(foundCount) + Reader::L(engines ? 575 : 624) + QString::number(storedLimit)
            + Reader::L(engines ? 576 : 769) + u'\n' + Reader::L(577);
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
    // True while a scan of either kind runs anywhere in the process.
    return g_scanRunning.load();
}

UnitFileOutcome readEngineFile(const QString& fileName, const QString& folderPath, bool collectSteps,
                               bool lightEdition)
{
    return readFile(kEngineProfile, fileName, folderPath, collectSteps, lightEdition);
}

UnitFileOutcome readWagonFile(const QString& fileName, const QString& folderPath, bool collectSteps,
                              bool lightEdition)
{
    return readFile(kWagonProfile, fileName, folderPath, collectSteps, lightEdition);
}

// These run the parse on bytes in memory without touching the disk, with the same skip rule and
// first-line test as a file.
UnitFileOutcome readEngineBytes(const QString& fileName, const QString& folderPath,
                                QByteArrayView bytes, bool collectSteps, bool lightEdition)
{
    return readBytes(kEngineProfile, fileName, folderPath, bytes, collectSteps, lightEdition);
}

UnitFileOutcome readWagonBytes(const QString& fileName, const QString& folderPath,
                               QByteArrayView bytes, bool collectSteps, bool lightEdition)
{
    return readBytes(kWagonProfile, fileName, folderPath, bytes, collectSteps, lightEdition);
}

// These never collect steps and always use the full edition's rules.
UnitFileOutcome readEngineBytesInAnyForm(const QString& fileName, const QString& folderPath, QByteArrayView bytes)
{
    return readBytesInAnyForm(kEngineProfile, fileName, folderPath, bytes);
}

UnitFileOutcome readWagonBytesInAnyForm(const QString& fileName, const QString& folderPath, QByteArrayView bytes)
{
    return readBytesInAnyForm(kWagonProfile, fileName, folderPath, bytes);
}
