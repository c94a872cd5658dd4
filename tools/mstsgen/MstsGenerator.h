#pragma once

#include "common/UnitRecord.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Synthetic MSTS installations for tests, benchmarks and the demo. Everything is made
// up here; the same options and seed always give the same bytes.

// A defect planted on purpose in one generated file.
enum class UnitFault {
    NonUnicode,        // unit file written as 8-bit text: fails the first-line test, not catalogued
    MissingMass,       // no Mass line: catalogued with mass 0 (rear coupler then reads "?")
    BadEngineType,     // Engine section Type ( Hybrid ): catalogued as "????????"
    WagonNameMismatch, // Wagon line names another unit than the file: not catalogued
    MissingShape,      // the shape (and its .sd) named on the WagonShape line is not there
    MissingCabView,    // the .cvf named on the CabView line is not there
    MissingSound,      // the .sms named on the Sound line is in neither SOUND folder
    MixedCase,         // unit file and shape stored in another letter case than referenced
    OpenRailsStub,     // headerless "include ( ... )" .eng two folders below TRAINSET
    MissingConsist,    // a service names a consist file that is not installed
};

QString unitFaultName(UnitFault fault);

// What one unit file holds. Coupling words go into Coupling blocks in file order; the
// first is what the catalogue reads as the rear coupler, a second one the front.
struct UnitSpec {
    QString wagonName;        // name on the Wagon line (normally the file name without extension)
    QString displayName;      // Name line; empty = no Name line
    QString shapeFile = QStringLiteral("unit.s");
    QString sizeText = QStringLiteral("3.05m 4.2m 18.5m");
    QString massText = QStringLiteral("60t"); // empty = no Mass line
    QStringList couplingTypes = {QStringLiteral("Automatic")};
    QString soundFile;        // Sound line of the Wagon section; empty = none
    QStringList comments;     // Comment ( "..." ) lines near the top
    int targetBytes = 0;      // > 0: pad with plausible parameter blocks to about this size
    bool unicode = true;      // false: written as 8-bit text
};

struct EngineSpec : UnitSpec {
    QString engineType = QStringLiteral("Diesel"); // Type line of the Engine section
    QString maxPower = QStringLiteral("1500kW");   // MaxPower value as written (may hold "#...")
    QString cabView;          // CabView line; empty = AI engine without cab view
    QString cabSound;         // Sound line of the Engine section; empty = none
    QString description = QStringLiteral("Generated engine");
};

struct WagonSpec : UnitSpec {
    QString wagonType = QStringLiteral("Freight"); // Type line of the Wagon section
    QString freightAnim;      // FreightAnim line (tenders); empty = none
};

// The whole text of a unit file (header line included, no byte-order mark).
QString engineFileText(const EngineSpec& plan);
QString wagonFileText(const WagonSpec& plan);

// Writes one unit file: FF FE + UTF-16LE, or 8-bit text when !plan.unicode.
bool writeEngineFile(const QString& path, const EngineSpec& plan);
bool writeWagonFile(const QString& path, const WagonSpec& plan);

// What the catalogue reading rules should give for a file made from plan (the
// folder members are left empty). Faults are whatever the plan says.
UnitRecord expectedEngineRecord(const EngineSpec& plan);
UnitRecord expectedWagonRecord(const WagonSpec& plan);

// The 30-character header line of an MSTS text file with the given file-type letter
// and version digit ('D','0' for units and consists, 'a' activities, 'v' services,
// 'r' routes, 'x' sound definitions, 't' shape definitions, 's' shapes, 'h' cab views).
QString mstsHeaderLine(QChar typeLetter, QChar version = QLatin1Char('0'));

// Writes FF FE + the UTF-16LE form of text, without any conversion pass.
bool writeUnicodeText(const QString& path, const QString& text);

struct GeneratorOptions {
    QString outDir;
    int engines = 20;
    int wagons = 40;
    quint32 seed = 1;
    int consists = 10;
    int routes = 2;
    int activitiesPerRoute = 3;
    bool realisticSize = false; // unit files of 20-60 KB

    // Fault switches; each plants faultsPerKind files (fewer when too few units fit).
    bool nonUnicodeFiles = false;
    bool missingMass = false;
    bool badEngineType = false;
    bool wagonNameMismatch = false;
    bool missingReferencedFiles = false; // shapes, cab views, sound definitions, one consist
    bool mixedCase = false;
    bool openRailsStubs = false;
    int faultsPerKind = 3;
    // Activities with loose consists get, in their first loose consist, a wagon and an
    // engine reference whose files are not installed (the engine's folder in lower
    // case) and a WagonData and an EngineData line without parentheses. Not part of
    // setAllFaults.
    bool looseConsistFaults = false;
    // Service files stored in another letter case than the activities name them, and
    // Train_Config values in another case than the consist files. Not part of
    // setAllFaults.
    bool routeNameCaseDiffers = false;
    // Three installed wagons whose names or folders hold the unit keywords' words:
    // w1 in "WagonData Pack", ATSF_74912 in ENGINEDATA_PACK and KW_Hopper in
    // "EngineData Pack". The first two stand at the end of the first loose consist of
    // every activity with loose consists; KW_Hopper stands in none. Not part of
    // setAllFaults.
    bool keywordNamedUnits = false;
    // What a broken or hostile installation holds (see plantHostileFiles). Not part of
    // setAllFaults.
    bool hostileFiles = false;
    // Folders as a copy from Windows may leave them: "Trains/Trainset" beside
    // "trains/consists" and "Sound", while settings name TRAINS/TRAINSET and so on.
    bool copiedFolderCase = false;

    void setAllFaults(bool on);
};

struct GeneratedUnit {
    bool isEngine = false;
    QString filePath;       // native absolute path of the unit file as stored
    UnitRecord expected;    // what the catalogue scan should store for it
    bool catalogued = true; // false when a fault makes the scan leave it out
    QVector<UnitFault> faults;
    QString shapePath;      // native path of the shape the unit names (may not exist)
    QString cabViewPath;    // driveable engines: native path of the .cvf (may not exist)
    QString soundPath;      // native path of the .sms the Wagon section names (may not exist)
    QString picturePath;    // unit picture beside the file; empty = none

    bool hasFault(UnitFault fault) const { return faults.contains(fault); }
    // The table entry for the unit as it lies on disk: expected, with the folder and
    // file names of filePath.
    UnitRecord tableEntry() const;
};

struct ConsistUnitRef {
    bool isEngine = false;
    QString name;   // file name without extension, as in the reference
    QString folder; // TRAINSET sub-folder name
    bool flipped = false;
    int uid = 0;
    bool installed = true; // false: a planted reference to a unit file that is not there
};

struct GeneratedConsist {
    QString filePath;    // native path of the .con
    QString name;        // file name without extension
    QString description; // Name line; may be empty
    QVector<ConsistUnitRef> units;
};

struct GeneratedService {
    QString filePath;
    QString name;             // file name without extension
    QString consistName;      // Train_Config value
    bool consistInstalled = true;
};

struct GeneratedActivity {
    QString filePath;
    QString fileName;          // with ".act"
    QString name;              // Name line of the header
    QString playerService;
    QStringList trafficServices;
    // Loose consists (ActivityObject of type WagonsList), units in file order; engines
    // are written as EngineData, wagons as WagonData, each quoted only when it holds
    // a blank. Planted missing units have installed == false.
    QVector<QVector<ConsistUnitRef>> looseConsists;
    // Planted unit reference lines without their parentheses, in file order; they
    // stand in the first loose consist after its units.
    QStringList brokenLooseLines;
};

struct GeneratedRoute {
    QString folderPath;
    QString trkFile;           // file name as stored
    QString routeName;
    QVector<GeneratedActivity> activities;
    QVector<GeneratedService> services;
};

struct PlantedFault {
    QString path;    // native path of the file that carries it
    UnitFault fault;
};

struct GeneratorResult {
    bool ok = false;
    QString error;
    QString mstsPath;     // absolute native out dir
    QString trainsetPath;
    QString consistsPath;
    QString soundPath;
    QString routesPath;
    QVector<GeneratedUnit> engines;
    QVector<GeneratedUnit> wagons;
    QVector<GeneratedConsist> consists;
    QVector<GeneratedRoute> routes;
    QVector<PlantedFault> faults;  // every planted fault, stubs included
    QStringList textFiles;         // every MSTS text file written (8-bit faults included)
    QStringList hostilePaths;      // every hostile thing planted (hostileFiles)
    bool sparseFilesMade = false;  // the file system made the huge sparse files
    qint64 bytesWritten = 0;

    const GeneratedUnit* findUnit(const QString& fileName) const; // case-insensitive
    // Adds every unit the scan would list to the two tables, with the folder it lies in.
    void addCataloguedUnits(UnitTable& engineTable, UnitTable& wagonTable) const;
};

// Plants into a generated installation what broken and hostile installations hold:
// FIFOs, links to devices, huge sparse files (where the file system makes them) and
// symlink loops under unit and consist names, a unit whose cab view, sound and shape
// definition are huge sparse files, one whose sound reference climbs out of the MSTS
// folder to outside.sms beside it, and one whose sound reference has 200,000 elements. The units named
// HostileBig, HostileClimb and HostileDeep are well-formed and belong in the catalogue.
bool plantHostileFiles(GeneratorResult& result);

class MstsGenerator {
public:
    GeneratorResult generate(const GeneratorOptions& options);
};

// Writes settings.bin into programFolder so the program starts straight on the
// generated installation, with `editor` as its text editor (when empty, a text editor or
// the desktop's opener found here). Returns false when the file cannot be written.
bool writeDemoSettings(const QString& programFolder, const QString& mstsDir, const QString& editor = {});
