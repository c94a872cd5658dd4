/*
 * Builds a reproducible, invented train-simulator installation on disk: trainset folders with
 * engines, wagons, shapes, sounds and cab views, plus consists, routes, services and activities.
 * MstsGenerator::generate first plans folders and units with one seeded Rng. It then plants faults
 * onto those plans, and writes every folder through a Writer that counts paths and bytes into the
 * GeneratorResult and keeps only the first write error. Consists, services and activities are
 * built last, from fault-free units, and every planted fault is listed with its file path.
 * GeneratorResult helpers look units up and turn them into table records, and writeDemoSettings
 * writes a settings file that points at a generated tree.
 */
#include "tools/mstsgen/MstsGenerator.h"
#include "tools/mstsgen/GeneratorText.h"

#include "common/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace mstsgen;

// Declared here and called only from writeUnit inside generate, which renders each engine or wagon
// file from its finished plan and the shared filler pool.
QString mstsgenEngineText(const EngineSpec& plan, const FillerPool& pool);
QString mstsgenWagonText(const WagonSpec& plan, const FillerPool& pool);

// Maps each UnitFault to its enumerator spelled as text. A value outside the listed cases falls
// through the switch and yields an empty string.
QString unitFaultName(UnitFault fault)
{
    switch (fault) {
    case UnitFault::NonUnicode: return QStringLiteral("NonUnicode");
    case UnitFault::MissingMass: return QStringLiteral("MissingMass");
    case UnitFault::BadEngineType: return QStringLiteral("BadEngineType");
    case UnitFault::WagonNameMismatch: return QStringLiteral("WagonNameMismatch");
    case UnitFault::MissingShape: return QStringLiteral("MissingShape");
    case UnitFault::MissingCabView: return QStringLiteral("MissingCabView");
    case UnitFault::MissingSound: return QStringLiteral("MissingSound");
    case UnitFault::MixedCase: return QStringLiteral("MixedCase");
    case UnitFault::OpenRailsStub: return QStringLiteral("OpenRailsStub");
    case UnitFault::MissingConsist: return QStringLiteral("MissingConsist");
    }
    return QString();
}

// Switches the seven fault toggles together. faultsPerKind, hostileFiles, keywordNamedUnits,
// looseConsistFaults and routeNameCaseDiffers are left as they are, so a caller must set them
// separately.
void GeneratorOptions::setAllFaults(bool on)
{
    nonUnicodeFiles = missingMass = badEngineType = wagonNameMismatch = on;
    missingReferencedFiles = mixedCase = openRailsStubs = on;
}

// Scans engines first and then wagons, comparing the expected file name without regard to case,
// and returns the first match. An engine therefore wins over a wagon with the same name. The
// pointer refers into the result's own vectors, so it must not be kept across anything that
// appends to them.
const GeneratedUnit* GeneratorResult::findUnit(const QString& fileName) const
{
    for (const QVector<GeneratedUnit>* list : {&engines, &wagons})
        for (const GeneratedUnit& unit : *list)
            if (unit.expected.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
                return &unit;
    return nullptr;
}

// Copies the expected record of every catalogued unit into the engine or wagon table. Units
// planted with NonUnicode or WagonNameMismatch have catalogued cleared, so they never reach a
// table.
void GeneratorResult::addCataloguedUnits(UnitTable& engineTable, UnitTable& wagonTable) const
{
    for (const bool engine : {true, false}) {
        for (const GeneratedUnit& unit : engine ? engines : wagons) {
            if (!unit.catalogued)
                continue;
            UnitRecord record = unit.expected;
            // Folder path and name come from where the file was actually written, not from the
            // planned record, so both match the directory on disk.
            record.folderPath = QFileInfo(unit.filePath).absolutePath();
            record.folderName = QFileInfo(record.folderPath).fileName();
            (engine ? engineTable : wagonTable).add(record);
        }
    }
}

namespace {

// Railway prefixes drawn by rng.pick for folder, unit, consist and display names. Changing the
// list or its order changes every generated tree for a given seed.
const QVector<QString> kRailways = {
    QStringLiteral("NVR"), QStringLiteral("KLB"), QStringLiteral("TSR"), QStringLiteral("MWR"),
    QStringLiteral("ORX"), QStringLiteral("PLR"), QStringLiteral("SVB"), QStringLiteral("HRT"),
};
const QVector<QString> kFreightKinds = {
    QStringLiteral("Box"), QStringLiteral("Hopper"), QStringLiteral("Tank"), QStringLiteral("Flat"),
    QStringLiteral("Gondola"), QStringLiteral("Reefer"), QStringLiteral("Stake"), QStringLiteral("Ore"),
};
// Carriage words used as the class part of carriage folder names, in the same way that
// kFreightKinds serves freight folders.
const QVector<QString> kCarriageKinds = {
    QStringLiteral("Coach"), QStringLiteral("Sleeper"), QStringLiteral("Diner"), QStringLiteral("Baggage"),
    QStringLiteral("Lounge"), QStringLiteral("Parlour"),
};
const QVector<QString> kColours = {
    QStringLiteral("blue"), QStringLiteral("green"), QStringLiteral("maroon"), QStringLiteral("grey"),
    QStringLiteral("orange"), QStringLiteral("black"),
};
// Route names used in turn by route index. Once they run out, a counter suffix keeps names unique,
// so the list size sets when suffixes start.
const QVector<QString> kRouteNames = {
    QStringLiteral("Alder Valley"), QStringLiteral("Brenn Coast"), QStringLiteral("Marlow Hills"),
    QStringLiteral("Quell Junction"), QStringLiteral("Tarn Summit"), QStringLiteral("Osk Harbour"),
    QStringLiteral("Venn Plains"), QStringLiteral("Ruddock Pass"),
};

// Steam, Diesel and Electric are the engine kinds tested by isEngineKind. Tender is a wagon kind
// that is only made inside steam folders.
enum class Kind { Steam, Diesel, Electric, Freight, Carriage, Tender };

// Plan for one trainset folder. Engine and wagon entries are indices into the engine and wagon
// plan vectors, so a unit is written in the folder that lists it.
struct FolderPlan {
    // Directory name on disk. It equals base except for the rare spaced variant ending in " set".
    QString name;
    QString base;        // class name the shared files are named after
    Kind kind = Kind::Diesel;
    bool hasCab = true;
    bool ownSound = true; // SOUND sub-folder with its own sound definition
    QString mainSound;    // name of an .sms in the main SOUND folder when !ownSound
    QVector<int> engines; // indices into the engine plans
    QVector<int> wagons;
};

// Plan for one unit. Only the spec matching isEngine is filled and written; the other stays
// default.
struct UnitPlan {
    bool isEngine = false;
    Kind kind = Kind::Diesel;
    int folder = 0;
    QString stem;        // file name without extension as referenced
    // Starts as stem plus extension. The MixedCase fault upper-cases only this field, so the
    // references built from stem keep their case.
    QString diskName;    // file name as stored
    EngineSpec engine;
    WagonSpec wagon;
    QVector<UnitFault> faults;
    bool catalogued = true;
    bool picture = true;
    // Never set for a real shared shape. The MissingShape fault sets it when it points shapeFile
    // at a name that is never written.
    bool ownShape = false; // faulted unit whose shape name is its own (never written)

    // Returns the shared UnitSpec part of whichever spec is active, so fault planting can edit
    // mass, shape, sound and names without knowing the unit kind.
    UnitSpec& plan() { return isEngine ? static_cast<UnitSpec&>(engine) : static_cast<UnitSpec&>(wagon); }
    const UnitSpec& plan() const { return isEngine ? static_cast<const UnitSpec&>(engine) : static_cast<const UnitSpec&>(wagon); }
};

// Draws 0..99, where the upper bound is inclusive (callers index with range(0, size - 1)). Values
// 0..54 give "Automatic", 55..84 "Chain", 85..94 "Bar", and 95..99 the lower-case "automatic".
QString couplingWord(Rng& rng)
{
    const int r = rng.range(0, 99);
    if (r < 55)
        return QStringLiteral("Automatic");
    if (r < 85)
        return QStringLiteral("Chain");
    if (r < 95)
        return QStringLiteral("Bar");
    return QStringLiteral("automatic");
}

QStringList couplings(Rng& rng)
{
    // Every unit gets at least one coupling word, and a second independent draw is added when
    // chance(40) succeeds, so duplicates such as two "Chain" entries can occur.
    QStringList list{couplingWord(rng)};
    if (rng.chance(40))
        list.append(couplingWord(rng));
    return list;
}

// Draws the mass in hundredths of a tonne and picks one of four spellings. For example, 9537
// hundredths becomes "95t" for forms 0..3 (integer division drops the fraction), "95.37t" for
// forms 4..7, a quoted one-decimal "95.3t" for form 8, or "95.37T" with a capital unit for form 9.
QString massText(Rng& rng, int minTonnes, int maxTonnes)
{
    const int hundredths = rng.range(minTonnes * 100, maxTonnes * 100);
    const int form = rng.range(0, 9);
    if (form < 4)
        return QString::number(hundredths / 100) + QLatin1Char('t');
    if (form < 8)
        return fixed(hundredths, 2) + QLatin1Char('t');
    if (form == 8)
        return QLatin1Char('"') + fixed(hundredths / 10, 1) + QLatin1String("t\"");
    return fixed(hundredths, 2) + QLatin1Char('T');
}

QString sizeText(Rng& rng, int minLength, int maxLength)
{
    // Width is drawn from 280..320 and height from 380..480 hundredths of a metre. Length is drawn
    // from the caller's range scaled the same way.
    const QString width = fixed(rng.range(280, 320), 2);
    const QString height = fixed(rng.range(380, 480), 2);
    const QString length = fixed(rng.range(minLength * 100, maxLength * 100), 2);
    // With chance(15) the length loses its unit letter, so some size texts end in a bare number.
    if (rng.chance(15))
        return width + QLatin1String("m ") + height + QLatin1String("m ") + length;
    return width + QLatin1String("m ") + height + QLatin1String("m ") + length + QLatin1Char('m');
}

int targetBytes(Rng& rng, bool realistic)
{
    // With realistic sizes the target is 22..57 KiB plus 0..1023 bytes; a draw of 30 and 512 gives
    // 31232. Zero means no target. When realistic is false no draws are made, so the rng sequence
    // after this point differs between the two settings.
    return realistic ? rng.range(22, 57) * 1024 + rng.range(0, 1023) : 0;
}

// Builds a 32 by 16 uncompressed 24-bit BMP in which every pixel has the given colour, except the
// small dark marks near the bottom. Each row is 96 bytes, a multiple of four, so no row padding is
// needed, and the file is 54 + 1536 = 1590 bytes.
QByteArray bmpBytes(int red, int green, int blue)
{
    const int width = 32, height = 16, row = width * 3;
    const int pixels = row * height, total = 54 + pixels;
    QByteArray bytes(total, '\0');
    // Writes v little-endian into four bytes at the given offset, as every multi-byte BMP header
    // field requires.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Offset 2 holds the whole file size and offset 10 the pixel data offset, which is the 14-byte
    // file header plus the 40-byte info header.
    put32(2, quint32(total));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    // Offset 26 is the plane count (one) and offset 28 the bits per pixel. The zeros left from
    // construction mean no compression.
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, quint32(pixels));
    // Offsets 38 and 42 are the horizontal and vertical resolution fields of the info header, in
    // pixels per metre.
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int at = 54 + y * row + x * 3;
            // Rows are stored bottom-up in a positive-height BMP, so y < 3 is the bottom three
            // rows. Columns where x % 8 is 2 or 5 get dark grey marks there.
            const bool wheel = y < 3 && (x % 8 == 2 || x % 8 == 5);
            // Pixel bytes are stored blue, green, red, so the red argument lands at at + 2.
            bytes[at] = char(wheel ? 20 : blue);
            bytes[at + 1] = char(wheel ? 20 : green);
            bytes[at + 2] = char(wheel ? 20 : red);
        }
    return bytes;
}

// Builds a short 8-bit mono PCM WAV from a 44-byte canonical RIFF header and 256 samples. The same
// seed always gives the same bytes, because the samples come from an Rng built from it.
QByteArray wavBytes(quint64 seed)
{
    const int samples = 256;
    QByteArray bytes(44 + samples, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&](int at, quint16 v) {
        bytes[at] = char(v & 0xff);
        bytes[at + 1] = char(v >> 8);
    };
    memcpy(bytes.data(), "RIFF", 4);
    // The RIFF chunk size excludes the first eight bytes, so it is the remaining 36 header bytes
    // plus the sample data.
    put32(4, quint32(36 + samples));
    memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    // Format 1 (PCM), one channel, 11025 samples a second. With one byte per sample the byte rate
    // equals the sample rate and the block align is 1.
    put16(20, 1);
    put16(22, 1);
    put32(24, 11025);
    put32(28, 11025);
    put16(32, 1);
    put16(34, 8);
    memcpy(bytes.data() + 36, "data", 4);
    put32(40, quint32(samples));
    Rng rng(seed);
    for (int i = 0; i < samples; ++i)
        bytes[44 + i] = char(128 + rng.range(-40, 40));
    return bytes;
}

// Always 64 bytes: the 16-byte signature followed by 48 bytes drawn from an Rng seeded by the
// caller, usually from the texture name.
QByteArray aceBytes(quint64 seed)
{
    // Not a usable texture: just a non-empty file with the binary signature in front.
    QByteArray bytes("SIMISA@@@@@@@@@@");
    Rng rng(seed);
    for (int i = 0; i < 48; ++i)
        bytes.append(char(rng.range(0, 255)));
    return bytes;
}

// Quotes only values that contain a space. Parentheses are left bare here, unlike the token lambda
// in consistText.
QString quoted(const QString& value)
{
    return value.contains(QLatin1Char(' ')) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

// keywordNamedUnits: name and folder of each wagon.
QVector<QPair<QString, QString>> keywordNamedWagons()
{
    return {{QStringLiteral("w1"), QStringLiteral("WagonData Pack")},
            {QStringLiteral("ATSF_74912"), QStringLiteral("ENGINEDATA_PACK")},
            {QStringLiteral("KW_Hopper"), QStringLiteral("EngineData Pack")}};
}

// Collects every write into the GeneratorResult. It lists text file paths and adds up
// bytesWritten. It never throws or stops: a failing call returns false and records the first
// failure, so callers may issue many writes and check ok() once.
class Writer {
public:
    explicit Writer(GeneratorResult& result) : m_result(result) {}

    bool text(const QString& path, const QString& content)
    {
        // writeUnicodeText is expected to emit the header line format. On success the byte count
        // assumes two leading bytes plus two bytes per QChar.
        if (!writeUnicodeText(path, content))
            return fail(path);
        m_result.textFiles.append(path);
        m_result.bytesWritten += 2 + qint64(content.size()) * 2;
        return true;
    }
    // Writes raw bytes. isText lists the path as a text file anyway, which generate uses for
    // engine and wagon files written in Latin-1.
    bool bytes(const QString& path, const QByteArray& content, bool isText = false)
    {
        QFile file(path);
        // A short write counts as a failure, as does a failed open.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return fail(path);
        if (isText)
            m_result.textFiles.append(path);
        m_result.bytesWritten += content.size();
        return true;
    }
    bool folder(const QString& path)
    {
        // mkpath also succeeds when the folder already exists, so repeated calls for the same path
        // are harmless.
        if (!QDir().mkpath(path))
            return fail(path);
        return true;
    }
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

private:
    // Only the first failing path is kept, so error() names the earliest problem even if later
    // writes fail too.
    bool fail(const QString& path)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Cannot write ") + path;
        return false;
    }
    GeneratorResult& m_result;
    QString m_error;
};

// Minimal text shape with one volume, one shader, and one image naming the given texture.
QString shapeText(const QString& textureName)
{
    TextOut out(1024);
    out.line(0, mstsHeaderLine(QLatin1Char('s'), QLatin1Char('1')));
    out.blank();
    out.line(0, QLatin1String("shape ("));
    out.line(1, QLatin1String("shape_header ( 00000000 00000000 )"));
    out.line(1, QLatin1String("volumes ( 1"));
    out.line(2, QLatin1String("vol_sphere ( vector ( 0 2 0 ) 12 )"));
    out.line(1, QLatin1String(")"));
    out.line(1, QLatin1String("shader_names ( 1"));
    out.line(2, QLatin1String("named_shader ( TexDiff )"));
    out.line(1, QLatin1String(")"));
    out.line(1, QLatin1String("images ( 1"));
    out.line(2, QLatin1String("image ( ") + textureName + QLatin1String(" )"));
    out.line(1, QLatin1String(")"));
    out.line(1, QLatin1String("textures ( 1"));
    out.line(2, QLatin1String("texture ( 0 -3 0 ff000000 )"));
    out.line(1, QLatin1String(")"));
    out.raw(QLatin1String(")"));
    return out.text();
}

// Shape definition whose bounding box depth bounds are two independent draws of 5.00..12.00.
// Because rng is the per-folder generator, changing the number of calls changes every later draw
// in that folder.
QString shapeDefinitionText(const QString& shapeName, Rng& rng)
{
    TextOut out(512);
    out.line(0, mstsHeaderLine(QLatin1Char('t'), QLatin1Char('1')));
    out.blank();
    out.line(0, QLatin1String("shape ( ") + shapeName);
    out.line(1, QLatin1String("ESD_Detail_Level ( 0 )"));
    out.line(1, QLatin1String("ESD_Alternative_Texture ( 0 )"));
    out.line(1, QLatin1String("ESD_Bounding_Box ( -1.5 0 -") + fixed(rng.range(500, 1200), 2)
                    + QLatin1String(" 1.5 4.3 ") + fixed(rng.range(500, 1200), 2) + QLatin1String(" )"));
    out.raw(QLatin1String(")"));
    return out.text();
}

// Sound definition with two streams. The first loops wavs[0]. With three or more names, the second
// plays wavs[1] or wavs[2] at random on discrete trigger 8. With fewer names it plays wavs[1], or
// wavs[0] when there is only one, and an empty list yields empty file names through value().
QString soundDefinitionText(const QStringList& wavs)
{
    TextOut out(2048);
    out.line(0, mstsHeaderLine(QLatin1Char('x'), QLatin1Char('1')));
    out.blank();
    out.line(0, QLatin1String("Tr_SMS ("));
    out.line(1, QLatin1String("Skip ( ** generated sound set ** )"));
    out.line(1, QLatin1String("ScalabiltyGroup ( 5"));
    out.line(2, QLatin1String("Activation ( ExternalCam ( ) Distance ( 800 ) )"));
    out.line(2, QLatin1String("Deactivation ( PassengerCam ( ) Distance ( 800 ) )"));
    out.line(2, QLatin1String("Volume ( 1.0 )"));
    out.line(2, QLatin1String("Streams ( 2"));
    out.line(3, QLatin1String("Stream ("));
    out.line(4, QLatin1String("Priority ( 6 )"));
    out.line(4, QLatin1String("Triggers ( 1"));
    out.line(5, QLatin1String("Initial_Trigger ( StartLoop ( 1 File ( \"") + wavs.value(0)
                    + QLatin1String("\" -1 ) SelectionMethod ( SequentialSelection ) ) )"));
    out.line(4, QLatin1String(")"));
    out.line(3, QLatin1String(")"));
    out.line(3, QLatin1String("Stream ("));
    out.line(4, QLatin1String("Priority ( 5 )"));
    out.line(4, QLatin1String("Triggers ( 1"));
    if (wavs.size() > 2)
        out.line(5, QLatin1String("Discrete_Trigger ( 8 PlayOneShot ( 2 File ( \"") + wavs[1]
                        + QLatin1String("\" -1 ) File ( \"") + wavs[2]
                        + QLatin1String("\" -1 ) SelectionMethod ( RandomSelection ) ) )"));
    else
        out.line(5, QLatin1String("Discrete_Trigger ( 8 PlayOneShot ( 1 File ( \"") + wavs.value(1, wavs.value(0))
                        + QLatin1String("\" -1 ) SelectionMethod ( SequentialSelection ) ) )"));
    out.line(4, QLatin1String(")"));
    out.line(3, QLatin1String(")"));
    out.line(2, QLatin1String(")"));
    out.line(1, QLatin1String(")"));
    out.raw(QLatin1String(")"));
    return out.text();
}

// Cab view whose first texture is the front view, and each further texture becomes one
// speedometer-style dial. textures must be non-empty because textures[0] is read unchecked. With
// three textures there are two controls, placed at x 160 and 220.
QString cabViewText(const QString& base, const QStringList& textures)
{
    TextOut out(2048);
    out.line(0, mstsHeaderLine(QLatin1Char('h')));
    out.blank();
    out.line(0, QLatin1String("Tr_CabViewFile ("));
    out.line(1, QLatin1String("CabViewType ( 1 )"));
    out.line(1, QLatin1String("CabViewFile ( ") + textures[0] + QLatin1String(" )"));
    out.line(1, QLatin1String("CabViewWindow ( 0 0 640 480 )"));
    out.line(1, QLatin1String("CabViewWindowFile ( \"\" )"));
    out.line(1, QLatin1String("Position ( -0.52 2.91 6.24 )"));
    out.line(1, QLatin1String("Direction ( 0 0 0 )"));
    out.line(1, QLatin1String("CabViewFile ( acwndlft.ace )"));
    out.line(1, QLatin1String("CabViewWindow ( 0 0 640 480 )"));
    out.line(1, QLatin1String("CabViewWindowFile ( \"\" )"));
    out.line(1, QLatin1String("Position ( -0.52 2.91 6.24 )"));
    out.line(1, QLatin1String("Direction ( 0 -60 0 )"));
    // The EngineData name is the folder base, quoted if it contains a space.
    out.line(1, QLatin1String("EngineData ( ") + quoted(base) + QLatin1String(" )"));
    out.line(1, QLatin1String("CabViewControls ( ") + QString::number(textures.size() - 1));
    for (int i = 1; i < textures.size(); ++i) {
        out.line(2, QLatin1String("Dial ("));
        out.line(3, QLatin1String("Type ( SPEEDOMETER DIAL )"));
        out.line(3, QLatin1String("Position ( ") + QString::number(100 + 60 * i) + QLatin1String(" 300 8 40 )"));
        out.line(3, QLatin1String("Graphic ( ") + textures[i] + QLatin1String(" )"));
        out.line(3, QLatin1String("Style ( NEEDLE )"));
        out.line(3, QLatin1String("ScaleRange ( 0 160 )"));
        out.line(3, QLatin1String("ScalePos ( 225 135 )"));
        out.line(3, QLatin1String("Units ( KM_PER_HOUR )"));
        out.line(3, QLatin1String("DirIncrease ( 0 )"));
        out.line(2, QLatin1String(")"));
    }
    out.line(1, QLatin1String(")"));
    out.raw(QLatin1String(")"));
    return out.text();
}

// Stub engine file without a header line. It includes the real engine by a path one folder up from
// the stub folder and adds two extra parameters.
QString openRailsStubText(const QString& diskName)
{
    // Real stubs have an empty first line where the header would be.
    TextOut out(512);
    out.blank();
    out.line(0, QLatin1String("include ( \"../") + diskName + QLatin1String("\" )"));
    out.blank();
    out.line(0, QLatin1String("Engine ("));
    out.line(1, QLatin1String("ORTSBrakePipeChargingRate ( 21 )"));
    out.line(1, QLatin1String("ORTSEmergencyValveActuationRate ( 15 )"));
    out.raw(QLatin1String(")"));
    return out.text();
}

bool isEngineKind(Kind kind)
{
    return kind == Kind::Steam || kind == Kind::Diesel || kind == Kind::Electric;
}

// Consist file. Each engine entry writes Flip before UiD, and its names are quoted when they
// contain a space or a parenthesis. Each wagon entry writes WagonData before UiD, then Flip, and
// quotes only on spaces.
QString consistText(const GeneratedConsist& consist)
{
    // Same layout the program's own consist writer produces.
    TextOut out(2048);
    out.line(0, mstsHeaderLine(QLatin1Char('D')));
    out.blank();
    out.line(0, QLatin1String("Train ("));
    out.line(1, QLatin1String("TrainCfg ( ") + quoted(consist.name));
    if (!consist.description.isEmpty())
        out.line(2, QLatin1String("Name ( \"") + consist.description + QLatin1String("\" )"));
    out.line(2, QLatin1String("Serial ( 1 )"));
    out.line(2, QLatin1String("MaxVelocity ( 40.00000 1.00000 )"));
    // NextWagonUID is one past the largest UiD, so uids 0..4 give 5. An empty unit list gives 1.
    int next = 0;
    for (const ConsistUnitRef& unit : consist.units)
        next = qMax(next, unit.uid);
    out.line(2, QLatin1String("NextWagonUID ( ") + QString::number(next + 1) + QLatin1String(" )"));
    out.line(2, QLatin1String("Durability ( 1.00000 )"));
    for (const ConsistUnitRef& unit : consist.units) {
        const QString uid = QLatin1String("UiD ( ") + QString::number(unit.uid) + QLatin1String(" )");
        if (unit.isEngine) {
            out.line(2, QLatin1String("Engine ("));
            if (unit.flipped)
                out.line(3, QLatin1String("Flip ( )"));
            out.line(3, uid);
            auto token = [](const QString& t) {
                return (t.contains(QLatin1Char(' ')) || t.contains(QLatin1Char('(')) || t.contains(QLatin1Char(')')))
                           ? QLatin1Char('"') + t + QLatin1Char('"')
                           : t;
            };
            out.line(3, QLatin1String("EngineData ( ") + token(unit.name) + QLatin1Char(' ') + token(unit.folder)
                            + QLatin1String(" )"));
        } else {
            out.line(2, QLatin1String("Wagon ("));
            out.line(3, QLatin1String("WagonData ( ") + quoted(unit.name) + QLatin1Char(' ') + quoted(unit.folder)
                            + QLatin1String(" )"));
            out.line(3, uid);
            if (unit.flipped)
                out.line(3, QLatin1String("Flip ( )"));
        }
        out.line(2, QLatin1String(")"));
    }
    out.line(1, QLatin1String(")"));
    out.raw(QLatin1String(")"));
    return out.text();
}

} // namespace

GeneratorResult MstsGenerator::generate(const GeneratorOptions& options)
{
    GeneratorResult result;
    // A blank or whitespace-only folder fails early, before any folder or file is created.
    if (options.outDir.trimmed().isEmpty()) {
        result.error = QStringLiteral("No output folder given");
        return result;
    }
    // Both generators derive from options.seed alone, so the same options reproduce the same tree
    // and names. The folder loop builds further per-folder generators from the folder name and the
    // seed.
    Rng rng(quint64(options.seed) * 2654435761ull + 17);
    const FillerPool pool(quint64(options.seed) + 101);

    const QString root = QDir::cleanPath(QDir(options.outDir).absolutePath());
    result.mstsPath = root;
    // copiedFolderCase switches the trains and sound folders to mixed-case spellings. ROUTES stays
    // upper case either way.
    const bool copied = options.copiedFolderCase;
    result.trainsetPath = root + (copied ? QLatin1String("/Trains/Trainset") : QLatin1String("/TRAINS/TRAINSET"));
    result.consistsPath = root + (copied ? QLatin1String("/trains/consists") : QLatin1String("/TRAINS/CONSISTS"));
    result.soundPath = root + (copied ? QLatin1String("/Sound") : QLatin1String("/SOUND"));
    result.routesPath = root + QLatin1String("/ROUTES");

    Writer writer(result);
    // All four top folders are attempted even if one fails, and the first failure becomes the
    // result error.
    for (const QString& folder : {result.trainsetPath, result.consistsPath, result.soundPath, result.routesPath})
        writer.folder(folder);
    if (!writer.ok()) {
        result.error = writer.error();
        return result;
    }

    // ---- main SOUND folder ---------------------------------------------------------
    const QStringList mainSounds = {QStringLiteral("genfreight.sms"), QStringLiteral("gencoach.sms"),
                                    QStringLiteral("genhorn.sms")};
    // Each main sound definition gets three wavs named after its stem. chopped(4) removes ".sms",
    // so "genfreight.sms" yields "genfreight_roll.wav" and two clank files.
    for (int i = 0; i < mainSounds.size(); ++i) {
        const QString stem = mainSounds[i].chopped(4);
        const QStringList wavs = {stem + QLatin1String("_roll.wav"), stem + QLatin1String("_clank1.wav"),
                                  stem + QLatin1String("_clank2.wav")};
        writer.text(result.soundPath + QLatin1Char('/') + mainSounds[i], soundDefinitionText(wavs));
        for (const QString& wav : wavs)
            writer.bytes(result.soundPath + QLatin1Char('/') + wav, wavBytes(textSeed(wav)));
    }

    // ---- planning: folders and units ------------------------------------------------
    QVector<FolderPlan> folders;
    // Engine and wagon plans, indexed by FolderPlan::engines and FolderPlan::wagons. Later,
    // result.engines and result.wagons are filled in the same order.
    QVector<UnitPlan> engines;
    QVector<UnitPlan> wagons;
    // Negative counts are treated as zero.
    const int engineCount = qMax(0, options.engines);
    const int wagonCount = qMax(0, options.wagons);

    // Numbers each folder as 100 plus its index, which is why later names use 100 + f for the same
    // number. With chance(4) the directory name gets spaces and a " set" suffix, while base keeps
    // underscores for the shared file names.
    auto newFolder = [&](Kind kind, const QString& railway, const QString& classPart) {
        FolderPlan folder;
        folder.kind = kind;
        const int number = 100 + int(folders.size());
        folder.base = railway + QLatin1Char('_') + classPart + QString::number(number);
        folder.name = folder.base;
        if (rng.chance(4))
            folder.name = railway + QLatin1Char(' ') + classPart + QString::number(number) + QLatin1String(" set");
        folders.append(folder);
        return int(folders.size()) - 1;
    };

    int wagonsLeft = wagonCount;
    // made advances inside the inner loop. Each folder takes 1..4 engines, capped by those still
    // needed; with 5 engines and a first draw of 4, the second folder gets min(1, draw) = 1.
    for (int made = 0; made < engineCount;) {
        const int r = rng.range(0, 99);
        // Draws 0..29 give Steam, 30..69 Diesel and 70..99 Electric.
        const Kind kind = r < 30 ? Kind::Steam : (r < 70 ? Kind::Diesel : Kind::Electric);
        const QString railway = rng.pick(kRailways);
        const QString letter = kind == Kind::Steam ? QStringLiteral("S") : (kind == Kind::Diesel ? QStringLiteral("D") : QStringLiteral("E"));
        const int f = newFolder(kind, railway, letter);
        folders[f].hasCab = !rng.chance(15);
        const int inFolder = qMin(engineCount - made, rng.range(1, 4));
        const QString typeWord = kind == Kind::Steam ? QStringLiteral("Steam") : (kind == Kind::Diesel ? QStringLiteral("Diesel") : QStringLiteral("Electric"));
        const QString colour = rng.pick(kColours);
        for (int i = 0; i < inFolder; ++i, ++made) {
            UnitPlan unit;
            unit.isEngine = true;
            unit.kind = kind;
            unit.folder = f;
            // Only the first unit of a spaced folder gets a spaced stem. The others use the
            // underscore base, so one folder mixes both styles.
            const bool blank = folders[f].name.contains(QLatin1Char(' ')) && i == 0;
            unit.stem = blank ? railway + QLatin1Char(' ') + letter + QString::number(100 + f) + QLatin1Char(' ') + QString::number(i + 1)
                              : folders[f].base + QLatin1Char('_') + QString::number(i + 1);
            unit.diskName = unit.stem + QLatin1String(".eng");
            EngineSpec& plan = unit.engine;
            plan.wagonName = unit.stem;
            // The display name shares the folder's colour, so engines in one folder differ only by
            // number.
            plan.displayName = railway + QLatin1String(" Class ") + letter + QString::number(100 + f) + QLatin1String(" No. ")
                               + QString::number(i + 1) + QLatin1String(" (") + colour + QLatin1Char(')');
            if (rng.chance(3))
                plan.displayName += QLatin1String(" with a much longer livery text that runs past sixty characters");
            plan.shapeFile = folders[f].base + QLatin1String(".s");
            plan.sizeText = sizeText(rng, 12, 26);
            plan.massText = massText(rng, 60, 190);
            plan.couplingTypes = couplings(rng);
            plan.soundFile = folders[f].base + QLatin1String(".sms");
            plan.engineType = rng.chance(2) ? typeWord.toUpper() : typeWord;
            const int power = rng.range(400, 6000);
            // The hp variant converts with integer arithmetic, so 3000 kW becomes "4000hp".
            plan.maxPower = rng.chance(50) ? QString::number(power) + QLatin1String("kW")
                                           : QString::number(power * 4 / 3) + QLatin1String("hp");
            if (rng.chance(10))
                plan.maxPower += QLatin1String(" #rated at the rail");
            // Cab view and cab sound are referenced only when the folder has a cab, and the folder
            // loop writes them under the same condition.
            if (folders[f].hasCab) {
                plan.cabView = folders[f].base + QLatin1String(".cvf");
                plan.cabSound = folders[f].base + QLatin1String("_cab.sms");
            }
            if (rng.chance(20))
                plan.comments.append(QStringLiteral("Generated unit, values are invented"));
            plan.description = QStringLiteral("Invented ") + typeWord.toLower() + QLatin1String(" engine of the ") + railway
                               + QLatin1String(" for test installations.");
            plan.targetBytes = targetBytes(rng, options.realisticSize);
            unit.picture = rng.chance(75);
            folders[f].engines.append(int(engines.size()));
            engines.append(unit);
        }
        // A steam folder gets one tender only while wagon slots remain. The tender counts against
        // the wagon total and uses the folder's own sound definition.
        if (kind == Kind::Steam && wagonsLeft > 0) {
            UnitPlan tender;
            tender.kind = Kind::Tender;
            tender.folder = f;
            tender.stem = folders[f].base + QLatin1String("_Tender");
            tender.diskName = tender.stem + QLatin1String(".wag");
            WagonSpec& plan = tender.wagon;
            plan.wagonName = tender.stem;
            plan.wagonType = QStringLiteral("Tender");
            plan.displayName = railway + QLatin1String(" Tender ") + QString::number(100 + f);
            plan.shapeFile = folders[f].base + QLatin1String("_tender.s");
            plan.freightAnim = folders[f].base + QLatin1String("_coal.s");
            plan.sizeText = sizeText(rng, 7, 12);
            plan.massText = massText(rng, 40, 110);
            plan.couplingTypes = couplings(rng);
            plan.soundFile = folders[f].base + QLatin1String(".sms");
            plan.targetBytes = targetBytes(rng, options.realisticSize);
            tender.picture = rng.chance(75);
            folders[f].wagons.append(int(wagons.size()));
            wagons.append(tender);
            --wagonsLeft;
        }
    }
    // Fills the remaining wagon slots with freight or carriage folders of 1..6 wagons each.
    while (wagonsLeft > 0) {
        const Kind kind = rng.chance(55) ? Kind::Freight : Kind::Carriage;
        const QString railway = rng.pick(kRailways);
        const QString word = kind == Kind::Freight ? rng.pick(kFreightKinds) : rng.pick(kCarriageKinds);
        const int f = newFolder(kind, railway, word);
        // ownSound decides whether the folder gets its own SOUND sub-folder or references the
        // shared freight or coach definition in the main SOUND folder.
        folders[f].ownSound = rng.chance(50);
        folders[f].mainSound = kind == Kind::Freight ? mainSounds[0] : mainSounds[1];
        const int inFolder = qMin(wagonsLeft, rng.range(1, 6));
        const QString colour = rng.pick(kColours);
        for (int i = 0; i < inFolder; ++i, --wagonsLeft) {
            UnitPlan unit;
            unit.kind = kind;
            unit.folder = f;
            const bool blank = folders[f].name.contains(QLatin1Char(' ')) && i == 0;
            unit.stem = blank ? railway + QLatin1Char(' ') + word + QLatin1Char(' ') + QString::number(100 + f)
                                    + QLatin1Char(' ') + QString::number(i + 1)
                              : folders[f].base + QLatin1Char('_') + QString::number(i + 1);
            unit.diskName = unit.stem + QLatin1String(".wag");
            WagonSpec& plan = unit.wagon;
            plan.wagonName = unit.stem;
            plan.wagonType = kind == Kind::Freight ? QStringLiteral("Freight") : QStringLiteral("Carriage");
            if (rng.chance(2))
                plan.wagonType = plan.wagonType.toLower();
            // Without chance(8) succeeding the display name is set. Otherwise it stays empty, and
            // writeUnit then derives the expected display name from the file name.
            if (!rng.chance(8))
                plan.displayName = railway + QLatin1Char(' ') + word + QLatin1Char(' ') + QString::number(100 + f)
                                   + QLatin1Char('-') + QString::number(i + 1) + QLatin1Char(' ') + colour;
            plan.shapeFile = folders[f].base + QLatin1String(".s");
            plan.sizeText = kind == Kind::Freight ? sizeText(rng, 9, 21) : sizeText(rng, 18, 27);
            plan.massText = kind == Kind::Freight ? massText(rng, 12, 95) : massText(rng, 30, 65);
            plan.couplingTypes = couplings(rng);
            plan.soundFile = folders[f].ownSound ? folders[f].base + QLatin1String(".sms") : folders[f].mainSound;
            if (rng.chance(15))
                plan.comments.append(QStringLiteral("Invented rolling stock"));
            plan.targetBytes = targetBytes(rng, options.realisticSize);
            unit.picture = rng.chance(75);
            folders[f].wagons.append(int(wagons.size()));
            wagons.append(unit);
        }
    }

    // ---- faults --------------------------------------------------------------------
    QVector<UnitPlan*> all;
    // Pointers into engines and wagons stay valid because neither vector grows after planning.
    for (UnitPlan& u : engines)
        all.append(&u);
    for (UnitPlan& u : wagons)
        all.append(&u);
    // Each unit carries at most one fault, because only units with no fault yet are candidates, so
    // faults planted earlier take precedence. Up to faultsPerKind distinct units are drawn per
    // kind without replacement, and fewer when candidates run out.
    auto plant = [&](UnitFault fault, auto eligible) {
        QVector<UnitPlan*> candidates;
        for (UnitPlan* u : all)
            if (u->faults.isEmpty() && eligible(*u))
                candidates.append(u);
        QVector<UnitPlan*> chosen;
        for (int n = 0; n < options.faultsPerKind && !candidates.isEmpty(); ++n) {
            const int at = rng.range(0, int(candidates.size()) - 1);
            chosen.append(candidates[at]);
            candidates.remove(at);
        }
        for (UnitPlan* u : chosen)
            u->faults.append(fault);
        return chosen;
    };
    auto any = [](const UnitPlan&) { return true; };
    // Latin-1 files are written through Writer::bytes and left out of the catalogue tables.
    if (options.nonUnicodeFiles)
        for (UnitPlan* u : plant(UnitFault::NonUnicode, any)) {
            u->plan().unicode = false;
            u->catalogued = false;
        }
    if (options.missingMass)
        for (UnitPlan* u : plant(UnitFault::MissingMass, any))
            u->plan().massText.clear();
    if (options.badEngineType)
        for (UnitPlan* u : plant(UnitFault::BadEngineType, [](const UnitPlan& p) { return p.isEngine; }))
            u->engine.engineType = QStringLiteral("Hybrid");
    // Only units whose stem has no space are eligible. The renamed internal name no longer matches
    // the file, so the unit is left out of the catalogue.
    if (options.wagonNameMismatch)
        for (UnitPlan* u : plant(UnitFault::WagonNameMismatch, [](const UnitPlan& p) { return !p.stem.contains(QLatin1Char(' ')); })) {
            u->plan().wagonName = u->stem + QLatin1String("_old");
            u->catalogued = false;
        }
    if (options.missingReferencedFiles) {
        // The shape, cab view and sound faults point each reference at a name ending in "_lost"
        // that is never written.
        for (UnitPlan* u : plant(UnitFault::MissingShape, any)) {
            u->plan().shapeFile = u->stem + QLatin1String("_lost.s");
            u->ownShape = true;
        }
        // Only engines that already reference a cab view are eligible, since a cab-less engine has
        // no reference to break.
        for (UnitPlan* u : plant(UnitFault::MissingCabView, [](const UnitPlan& p) { return p.isEngine && !p.engine.cabView.isEmpty(); }))
            u->engine.cabView = u->stem + QLatin1String("_lost.cvf");
        for (UnitPlan* u : plant(UnitFault::MissingSound, any))
            u->plan().soundFile = u->stem + QLatin1String("_lost.sms");
    }
    // Only units with a display name are eligible, so the expected display name never comes from
    // the upper-cased disk name. The shape reference is upper-cased and the sound reference
    // lower-cased, while the files keep their written case.
    if (options.mixedCase)
        for (UnitPlan* u : plant(UnitFault::MixedCase, [](const UnitPlan& p) { return !p.plan().displayName.isEmpty(); })) {
            u->diskName = u->diskName.toUpper();
            u->plan().shapeFile = u->plan().shapeFile.toUpper();
            if (!u->plan().soundFile.isEmpty())
                u->plan().soundFile = u->plan().soundFile.toLower();
        }

    // ---- writing the TRAINSET ------------------------------------------------------
    auto soundWavs = [](const QString& base) {
        return QStringList{base + QLatin1String("_loop.wav"), base + QLatin1String("_start.wav"),
                           base + QLatin1String("_stop.wav")};
    };
    // stubFolders keeps at most one stub per folder, and stubsLeft caps the total at
    // faultsPerKind.
    QSet<QString> stubFolders;
    int stubsLeft = options.openRailsStubs ? options.faultsPerKind : 0;
    // Stops at the first folder after a write failure. The error is reported after the loop.
    for (int f = 0; f < folders.size() && writer.ok(); ++f) {
        const FolderPlan& folder = folders[f];
        const QString path = result.trainsetPath + QLatin1Char('/') + folder.name;
        writer.folder(path);
        // Per-folder generator, so shape bounds and stub choices in one folder do not depend on
        // how many draws earlier folders used.
        Rng frng(textSeed(folder.name) ^ options.seed);
        // Shared shape, its definition and texture.
        writer.text(path + QLatin1Char('/') + folder.base + QLatin1String(".s"), shapeText(folder.base + QLatin1String(".ace")));
        writer.text(path + QLatin1Char('/') + folder.base + QLatin1String(".sd"), shapeDefinitionText(folder.base + QLatin1String(".s"), frng));
        writer.bytes(path + QLatin1Char('/') + folder.base + QLatin1String(".ace"), aceBytes(textSeed(folder.base)));
        // A steam folder that received a tender also gets the tender and coal load shapes that the
        // tender plan references.
        if (folder.kind == Kind::Steam && !folder.wagons.isEmpty()) {
            for (const QString& extra : {folder.base + QLatin1String("_tender"), folder.base + QLatin1String("_coal")}) {
                writer.text(path + QLatin1Char('/') + extra + QLatin1String(".s"), shapeText(extra + QLatin1String(".ace")));
                writer.text(path + QLatin1Char('/') + extra + QLatin1String(".sd"), shapeDefinitionText(extra + QLatin1String(".s"), frng));
                writer.bytes(path + QLatin1Char('/') + extra + QLatin1String(".ace"), aceBytes(textSeed(extra)));
            }
        }
        // Engine folders always get a SOUND sub-folder, and wagon folders only when ownSound is
        // set. Tender plans reference the folder sound, and steam folders are engine folders, so
        // their sound exists.
        if (isEngineKind(folder.kind) || folder.ownSound) {
            const QString soundFolder = path + QLatin1String("/SOUND");
            writer.folder(soundFolder);
            const QStringList wavs = soundWavs(folder.base);
            writer.text(soundFolder + QLatin1Char('/') + folder.base + QLatin1String(".sms"), soundDefinitionText(wavs));
            for (const QString& wav : wavs)
                writer.bytes(soundFolder + QLatin1Char('/') + wav, wavBytes(textSeed(wav)));
            if (isEngineKind(folder.kind) && folder.hasCab) {
                const QStringList cabWavs = {folder.base + QLatin1String("_cab.wav"), folder.base + QLatin1String("_horn.wav")};
                writer.text(soundFolder + QLatin1Char('/') + folder.base + QLatin1String("_cab.sms"), soundDefinitionText(cabWavs));
                for (const QString& wav : cabWavs)
                    writer.bytes(soundFolder + QLatin1Char('/') + wav, wavBytes(textSeed(wav)));
            }
        }
        if (isEngineKind(folder.kind) && folder.hasCab) {
            const QString cabFolder = path + QLatin1String("/CABVIEW");
            writer.folder(cabFolder);
            const QStringList textures = {folder.base + QLatin1String("_front.ace"), QStringLiteral("speed_needle.ace"),
                                          QStringLiteral("brake_needle.ace")};
            writer.text(cabFolder + QLatin1Char('/') + folder.base + QLatin1String(".cvf"), cabViewText(folder.base, textures));
            for (const QString& texture : textures)
                writer.bytes(cabFolder + QLatin1Char('/') + texture, aceBytes(textSeed(texture)));
        }

        // Writes one unit and records what a reader should find. The expected record comes from
        // the faulted plan, so planted faults are already part of it. The recorded paths are those
        // the plan references, whether or not such files were written.
        auto writeUnit = [&](UnitPlan& unit, QVector<GeneratedUnit>& out) {
            GeneratedUnit made;
            made.isEngine = unit.isEngine;
            made.filePath = path + QLatin1Char('/') + unit.diskName;
            made.faults = unit.faults;
            made.catalogued = unit.catalogued;
            QString text;
            if (unit.isEngine) {
                made.expected = expectedEngineRecord(unit.engine);
                text = mstsgenEngineText(unit.engine, pool);
            } else {
                made.expected = expectedWagonRecord(unit.wagon);
                text = mstsgenWagonText(unit.wagon, pool);
            }
            made.expected.folderPath = path;
            made.expected.folderName = folder.name;
            // An empty display name is expected to fall back to the file name without its
            // four-character extension, capped at 60 characters and trimmed, so "NVR_Box105_1.wag"
            // gives "NVR_Box105_1".
            if (unit.plan().displayName.isEmpty())
                made.expected.displayName = unit.diskName.chopped(4).left(60).trimmed();
            if (unit.plan().unicode) {
                writer.text(made.filePath, text);
            } else {
                // toLatin1 replaces characters outside Latin-1.
                writer.bytes(made.filePath, text.toLatin1(), true);
            }
            made.shapePath = path + QLatin1Char('/') + unit.plan().shapeFile;
            if (unit.isEngine && !unit.engine.cabView.isEmpty())
                made.cabViewPath = path + QLatin1String("/CABVIEW/") + unit.engine.cabView;
            if (!unit.plan().soundFile.isEmpty()) {
                // A sound reference that names one of the three main definitions resolves to the
                // main SOUND folder; any other resolves to the folder's own SOUND sub-folder. The
                // comparison is case-sensitive, but lower-casing keeps those names matching
                // because they are already lower case.
                const bool inMain = mainSounds.contains(unit.plan().soundFile);
                made.soundPath = (inMain ? result.soundPath : path + QLatin1String("/SOUND")) + QLatin1Char('/') + unit.plan().soundFile;
            }
            if (unit.picture) {
                made.picturePath = path + QLatin1Char('/') + unit.diskName.chopped(4) + QLatin1String(".bmp");
                // shade is 0..119 from the stem, so units of one kind get stable, slightly
                // different colours, and every channel stays below 256.
                const int shade = int(textSeed(unit.stem) % 120);
                QByteArray bmp;
                switch (unit.kind) {
                case Kind::Steam: bmp = bmpBytes(40 + shade / 4, 40, 40); break;
                case Kind::Diesel: bmp = bmpBytes(200, 120 + shade, 30); break;
                case Kind::Electric: bmp = bmpBytes(30, 90, 160 + shade / 2); break;
                case Kind::Freight: bmp = bmpBytes(130 + shade / 2, 60, 40); break;
                case Kind::Carriage: bmp = bmpBytes(40, 110 + shade, 60); break;
                case Kind::Tender: bmp = bmpBytes(50, 50, 50 + shade / 3); break;
                }
                writer.bytes(made.picturePath, bmp);
            }
            for (UnitFault fault : unit.faults)
                result.faults.append({made.filePath, fault});
            out.append(made);
        };
        for (int e : folder.engines) {
            writeUnit(engines[e], result.engines);
            // A stub is written only after a fault-free engine, at most once per folder, while
            // stubsLeft is positive and frng.chance(30) succeeds.
            if (stubsLeft > 0 && engines[e].faults.isEmpty() && !stubFolders.contains(folder.name) && frng.chance(30)) {
                const QString stubFolder = path + (frng.chance(50) ? QLatin1String("/OpenRails") : QLatin1String("/OpenRails/Extra"));
                writer.folder(stubFolder);
                const QString stubPath = stubFolder + QLatin1Char('/') + engines[e].diskName;
                writer.text(stubPath, openRailsStubText(engines[e].diskName));
                // Writer::text appended the stub path to textFiles. Removing it keeps textFiles
                // limited to files with a header line.
                result.textFiles.removeLast(); // not an MSTS text file: it has no header
                result.faults.append({stubPath, UnitFault::OpenRailsStub});
                stubFolders.insert(folder.name);
                --stubsLeft;
            }
        }
        for (int w : folder.wagons)
            writeUnit(wagons[w], result.wagons);
    }
    if (!writer.ok()) {
        result.error = writer.error();
        return result;
    }

    // ---- consists ------------------------------------------------------------------
    QVector<int> cleanEngines, cleanFreight, cleanCarriages;
    // Maps a folder index to the tender's index in result.wagons. Using wagons[i].folder with the
    // same i works because result.wagons was filled folder by folder in the same order as the
    // wagon plans.
    QHash<int, int> tenderOfFolder;
    for (int i = 0; i < result.engines.size(); ++i)
        if (result.engines[i].faults.isEmpty())
            cleanEngines.append(i);
    for (int i = 0; i < result.wagons.size(); ++i) {
        if (!result.wagons[i].faults.isEmpty())
            continue;
        const QString type = result.wagons[i].expected.unitType.toUpper();
        if (type == QLatin1String("FREIGHT"))
            cleanFreight.append(i);
        else if (type == QLatin1String("CARRIAGE"))
            cleanCarriages.append(i);
        else if (type == QLatin1String("TENDER"))
            tenderOfFolder.insert(wagons[i].folder, i);
    }
    // Consist references use the expected file name minus its extension and the expected folder
    // name, so the folder name may contain spaces.
    auto refOf = [](const GeneratedUnit& unit, int uid) {
        ConsistUnitRef ref;
        ref.isEngine = unit.isEngine;
        ref.name = unit.expected.fileName.chopped(4);
        ref.folder = unit.expected.folderName;
        ref.uid = uid;
        return ref;
    };
    // Without any fault-free engine, freight wagon or carriage no consist is made, and tenders
    // alone do not count.
    const bool anyUnits = !cleanEngines.isEmpty() || !cleanFreight.isEmpty() || !cleanCarriages.isEmpty();
    for (int c = 0; c < options.consists && anyUnits; ++c) {
        GeneratedConsist consist;
        // Passenger trains need carriages. They are forced when no freight exists, and otherwise
        // chosen with chance(40).
        const bool passenger = !cleanCarriages.isEmpty() && (cleanFreight.isEmpty() || rng.chance(40));
        const QString railway = rng.pick(kRailways);
        consist.name = railway + (passenger ? QLatin1String("_Passenger_") : QLatin1String("_Freight_")) + QString::number(c + 1);
        if (rng.chance(10))
            consist.name = railway + (passenger ? QLatin1String(" Express ") : QLatin1String(" Goods ")) + QString::number(c + 1);
        if (!rng.chance(10))
            consist.description = (passenger ? QStringLiteral("Generated passenger train ") : QStringLiteral("Generated freight train "))
                                  + QString::number(c + 1);
        int uid = 0;
        // One or two engines. After each steam engine comes its folder's tender, when that tender
        // is fault-free. UiDs run in order from 0, and only the second engine may be flipped.
        const int engineUnits = cleanEngines.isEmpty() ? 0 : rng.range(1, 2);
        for (int e = 0; e < engineUnits; ++e) {
            const int index = cleanEngines[rng.range(0, int(cleanEngines.size()) - 1)];
            ConsistUnitRef ref = refOf(result.engines[index], uid++);
            ref.flipped = e == 1 && rng.chance(50);
            consist.units.append(ref);
            // engines[index] matches result.engines[index] for the same reason as tenderOfFolder:
            // both were filled folder by folder in the same order.
            const int folder = engines[index].folder;
            if (engines[index].kind == Kind::Steam && tenderOfFolder.contains(folder))
                consist.units.append(refOf(result.wagons[tenderOfFolder.value(folder)], uid++));
        }
        const QVector<int>& pool2 = passenger ? cleanCarriages : cleanFreight;
        // Passenger trains draw 3..12 carriages and freight trains 5..30 wagons, with repeats
        // allowed.
        const int count = pool2.isEmpty() ? 0 : rng.range(passenger ? 3 : 5, passenger ? 12 : 30);
        for (int w = 0; w < count; ++w) {
            ConsistUnitRef ref = refOf(result.wagons[pool2[rng.range(0, int(pool2.size()) - 1)]], uid++);
            ref.flipped = rng.chance(8);
            consist.units.append(ref);
        }
        // A consist can end up empty when neither an engine nor its wagon pool exists. It is
        // skipped, but c still advances, so numbers in names can have gaps.
        if (consist.units.isEmpty())
            continue;
        // The file name is the consist name itself, so a spaced name such as "KLB Goods 3" gives a
        // file name with spaces.
        consist.filePath = result.consistsPath + QLatin1Char('/') + consist.name + QLatin1String(".con");
        writer.text(consist.filePath, consistText(consist));
        result.consists.append(consist);
    }

    // ---- routes --------------------------------------------------------------------
    for (int r = 0; r < options.routes && writer.ok(); ++r) {
        GeneratedRoute route;
        // Names cycle through kRouteNames. Index 9 gives "Brenn Coast 2", and the folder and
        // RouteID drop the spaces, giving "BrennCoast2".
        route.routeName = kRouteNames[r % kRouteNames.size()];
        if (r >= kRouteNames.size())
            route.routeName += QLatin1Char(' ') + QString::number(r / kRouteNames.size() + 1);
        QString folderName = route.routeName;
        folderName.remove(QLatin1Char(' '));
        route.folderPath = result.routesPath + QLatin1Char('/') + folderName;
        route.trkFile = folderName + QLatin1String(".trk");
        writer.folder(route.folderPath + QLatin1String("/ACTIVITIES"));
        writer.folder(route.folderPath + QLatin1String("/SERVICES"));
        {
            TextOut trk(1024);
            trk.line(0, mstsHeaderLine(QLatin1Char('r')));
            trk.blank();
            trk.line(0, QLatin1String("Tr_RouteFile ("));
            trk.line(1, QLatin1String("RouteID ( ") + folderName + QLatin1String(" )"));
            trk.line(1, QLatin1String("Name ( \"") + route.routeName + QLatin1String("\" )"));
            trk.line(1, QLatin1String("Description ( \"An invented route for test installations.\" )"));
            trk.line(1, QLatin1String("Graphic ( ") + folderName + QLatin1String(".ace )"));
            trk.line(1, QLatin1String("LoadingScreen ( load.ace )"));
            trk.line(1, QLatin1String("FileName ( ") + folderName + QLatin1String(" )"));
            // Routes alternate between a flag value ending in 0 and one ending in 1 by index.
            trk.line(1, QLatin1String("Electrified ( 0000000") + QString::number(r % 2) + QLatin1String(" )"));
            trk.line(1, QLatin1String("Mountains ( 00000000 )"));
            trk.line(1, QLatin1String("OverheadWireHeight ( 560 )"));
            trk.line(1, QLatin1String("SpeedLimit ( ") + QString::number(rng.range(20, 60)) + QLatin1String(" )"));
            trk.line(1, QLatin1String("TerrainErrorScale ( 1 )"));
            trk.line(1, QLatin1String("RouteStart ( -6000 14900 -320 720 )"));
            trk.raw(QLatin1String(")"));
            writer.text(route.folderPath + QLatin1Char('/') + route.trkFile, trk.text());
        }
        // One service per consist used on the route.
        const int serviceCount = result.consists.isEmpty() ? 0 : qMin(int(result.consists.size()), qMax(2, options.activitiesPerRoute + 1));
        for (int s = 0; s < serviceCount; ++s) {
            GeneratedService service;
            service.name = folderName + QLatin1String("_svc") + QString::number(s + 1);
            // Offsetting by r * 3 makes different routes start at different consists in the list.
            service.consistName = result.consists[(r * 3 + s) % result.consists.size()].name;
            route.services.append(service);
        }
        // The added service names a consist that is never written. It is always last, so player
        // and traffic choices by index may still pick it.
        if (options.missingReferencedFiles && !route.services.isEmpty()) {
            GeneratedService lost;
            lost.name = folderName + QLatin1String("_svc_lost");
            lost.consistName = folderName + QLatin1String("_Withdrawn_Train");
            lost.consistInstalled = false;
            route.services.append(lost);
        }
        for (int s = 0; s < route.services.size(); ++s) {
            GeneratedService& service = route.services[s];
            // The first service of a route may be stored in upper case and name its
            // consist in lower case; activities still name both as created.
            const bool otherCase = options.routeNameCaseDiffers && s == 0;
            service.filePath = route.folderPath + QLatin1String("/SERVICES/")
                               + (otherCase ? service.name.toUpper() : service.name) + QLatin1String(".srv");
            TextOut srv(1024);
            srv.line(0, mstsHeaderLine(QLatin1Char('v')));
            srv.blank();
            srv.line(0, QLatin1String("Service_Definition ("));
            srv.line(1, QLatin1String("Serial ( 1 )"));
            srv.line(1, QLatin1String("Name ( ") + service.name + QLatin1String(" )"));
            srv.line(1, QLatin1String("Train_Config ( ") + quoted(otherCase ? service.consistName.toLower() : service.consistName)
                            + QLatin1String(" )"));
            srv.line(1, QLatin1String("PathID ( ") + service.name + QLatin1String("_path )"));
            srv.line(1, QLatin1String("MaxWheelAcceleration ( 0 )"));
            srv.line(1, QLatin1String("Efficiency ( 0.9 )"));
            srv.line(1, QLatin1String("TimeTable ("));
            srv.line(2, QLatin1String("StartingSpeed ( 0 )"));
            srv.line(2, QLatin1String("EndingSpeed ( 0 )"));
            srv.line(2, QLatin1String("StartInWorld ( 0 )"));
            srv.line(2, QLatin1String("EndInWorld ( 0 )"));
            srv.line(1, QLatin1String(")"));
            srv.raw(QLatin1String(")"));
            writer.text(service.filePath, srv.text());
            if (!service.consistInstalled)
                result.faults.append({service.filePath, UnitFault::MissingConsist});
        }
        // Loose wagons are fault-free, non-tender generated wagons. Keyword-named wagons are
        // appended to result.wagons only after the routes, so they never appear here.
        QVector<int> looseWagons;
        for (int i = 0; i < result.wagons.size(); ++i)
            if (result.wagons[i].faults.isEmpty() && result.wagons[i].expected.unitType.toUpper() != QLatin1String("TENDER"))
                looseWagons.append(i);
        for (int a = 0; a < options.activitiesPerRoute; ++a) {
            GeneratedActivity activity;
            activity.fileName = folderName + QLatin1String("_run") + QString::number(a + 1) + QLatin1String(".act");
            activity.filePath = route.folderPath + QLatin1String("/ACTIVITIES/") + activity.fileName;
            activity.name = route.routeName + QLatin1String(" run ") + QString::number(a + 1);
            if (!route.services.isEmpty()) {
                // The player service rotates with the activity index. Traffic takes up to two
                // following services, wrapping around, and never repeats the player service
                // because it is capped at one fewer than the service count.
                activity.playerService = route.services[a % route.services.size()].name;
                const int traffic = qMin(int(route.services.size()) - 1, rng.range(0, 2));
                for (int t = 1; t <= traffic; ++t)
                    activity.trafficServices.append(route.services[(a + t) % route.services.size()].name);
            }
            // Only odd-numbered activities get one or two loose consists, each with 2..6 random
            // wagons, and the even-numbered ones among them also get an engine at the front.
            if (a % 2 == 1 && !looseWagons.isEmpty()) {
                const int looseCount = rng.range(1, 2);
                for (int l = 0; l < looseCount; ++l) {
                    QVector<ConsistUnitRef> units;
                    int uid = 0;
                    // Every other loose consist stands with an engine in front.
                    if (l % 2 == 0 && !cleanEngines.isEmpty())
                        units.append(refOf(result.engines[cleanEngines[rng.range(0, int(cleanEngines.size()) - 1)]], uid++));
                    const int n = rng.range(2, 6);
                    for (int k = 0; k < n; ++k)
                        units.append(refOf(result.wagons[looseWagons[rng.range(0, int(looseWagons.size()) - 1)]], uid++));
                    activity.looseConsists.append(units);
                }
                // Appends a wagon and an engine that are never installed to the first loose
                // consist, with UiDs continuing from its size. The wagon borrows the folder of the
                // unit before it. The two broken lines are later written as extra Wagon blocks in
                // that consist.
                if (options.looseConsistFaults) {
                    QVector<ConsistUnitRef>& first = activity.looseConsists.first();
                    ConsistUnitRef lostWagon;
                    lostWagon.name = QStringLiteral("Lost_Wagon_") + QString::number(a + 1);
                    lostWagon.folder = first.constLast().folder;
                    lostWagon.uid = int(first.size());
                    lostWagon.installed = false;
                    first.append(lostWagon);
                    ConsistUnitRef lostEngine;
                    lostEngine.isEngine = true;
                    lostEngine.name = QStringLiteral("Lost_Engine_") + QString::number(a + 1);
                    lostEngine.folder = QStringLiteral("lost_engines");
                    lostEngine.uid = int(first.size());
                    lostEngine.installed = false;
                    first.append(lostEngine);
                    activity.brokenLooseLines = {QStringLiteral("WagonData ") + first.constFirst().name,
                                                 QStringLiteral("EngineData broken reference")};
                }
                // Adds the keyword-named wagons except KW_Hopper to the first loose consist. All
                // three are written to disk after the routes, so the hopper exists but is never
                // referenced.
                if (options.keywordNamedUnits) {
                    QVector<ConsistUnitRef>& first = activity.looseConsists.first();
                    for (const auto& [name, folder] : keywordNamedWagons()) {
                        if (name == QLatin1String("KW_Hopper"))
                            continue;
                        ConsistUnitRef ref;
                        ref.name = name;
                        ref.folder = folder;
                        ref.uid = int(first.size());
                        first.append(ref);
                    }
                }
            }
            TextOut act(4096);
            act.line(0, mstsHeaderLine(QLatin1Char('a')));
            act.blank();
            act.line(0, QLatin1String("Tr_Activity ("));
            act.line(1, QLatin1String("Serial ( 1 )"));
            act.line(1, QLatin1String("Tr_Activity_Header ("));
            act.line(2, QLatin1String("RouteID ( ") + folderName + QLatin1String(" )"));
            act.line(2, QLatin1String("Name ( \"") + activity.name + QLatin1String("\" )"));
            act.line(2, QLatin1String("Description ( \"An invented activity.\" )"));
            act.line(2, QLatin1String("Briefing ( \"Drive the train to the end of the line.\" )"));
            act.line(2, QLatin1String("CompleteActivity ( 1 )"));
            act.line(2, QLatin1String("Type ( 0 )"));
            act.line(2, QLatin1String("Mode ( 2 )"));
            act.line(2, QLatin1String("StartTime ( ") + QString::number(rng.range(5, 20)) + QLatin1String(" 0 0 )"));
            act.line(2, QLatin1String("Season ( 1 )"));
            act.line(2, QLatin1String("Weather ( 0 )"));
            act.line(2, QLatin1String("PathID ( ") + activity.playerService + QLatin1String("_path )"));
            act.line(2, QLatin1String("StartingSpeed ( 0 )"));
            act.line(2, QLatin1String("Duration ( 1 30 )"));
            act.line(2, QLatin1String("Difficulty ( 1 )"));
            act.line(2, QLatin1String("Animals ( 50 )"));
            act.line(2, QLatin1String("Workers ( 50 )"));
            act.line(2, QLatin1String("FuelWater ( 100 )"));
            act.line(2, QLatin1String("FuelCoal ( 100 )"));
            act.line(2, QLatin1String("FuelDiesel ( 100 )"));
            act.line(1, QLatin1String(")"));
            act.line(1, QLatin1String("Tr_Activity_File ("));
            if (!activity.playerService.isEmpty()) {
                act.line(2, QLatin1String("Player_Service_Definition ( ") + activity.playerService);
                act.line(3, QLatin1String("Player_Traffic_Definition ( ") + QString::number(rng.range(20000, 60000)));
                act.line(4, QLatin1String("ArrivalTime ( 0 )"));
                act.line(4, QLatin1String("DepartTime ( 0 )"));
                act.line(4, QLatin1String("SkipCount ( 0 )"));
                act.line(4, QLatin1String("DistanceDownPath ( 120.5 )"));
                act.line(4, QLatin1String("PlatformStartID ( 12 )"));
                act.line(3, QLatin1String(")"));
                act.line(2, QLatin1String(")"));
            }
            // Both counters are one past the number of entries written, for example three traffic
            // services give 4.
            act.line(2, QLatin1String("NextServiceUID ( ") + QString::number(activity.trafficServices.size() + 1) + QLatin1String(" )"));
            act.line(2, QLatin1String("NextActivityObjectUID ( ") + QString::number(activity.looseConsists.size() + 1) + QLatin1String(" )"));
            if (!activity.trafficServices.isEmpty()) {
                act.line(2, QLatin1String("Traffic_Definition ( ") + activity.fileName.chopped(4));
                for (const QString& traffic : activity.trafficServices) {
                    act.line(3, QLatin1String("Service_Definition ( ") + quoted(traffic) + QLatin1Char(' ')
                                    + QString::number(rng.range(20000, 70000)));
                    act.line(4, QLatin1String("ArrivalTime ( 0 )"));
                    act.line(4, QLatin1String("DepartTime ( 0 )"));
                    act.line(4, QLatin1String("SkipCount ( 0 )"));
                    act.line(4, QLatin1String("DistanceDownPath ( 0 )"));
                    act.line(4, QLatin1String("PlatformStartID ( 0 )"));
                    act.line(3, QLatin1String(")"));
                }
                act.line(2, QLatin1String(")"));
            }
            if (!activity.looseConsists.isEmpty()) {
                act.line(2, QLatin1String("ActivityObjects ("));
                for (int l = 0; l < activity.looseConsists.size(); ++l) {
                    const QVector<ConsistUnitRef>& units = activity.looseConsists[l];
                    act.line(3, QLatin1String("ActivityObject ("));
                    act.line(4, QLatin1String("ObjectType ( WagonsList )"));
                    act.line(4, QLatin1String("Train_Config ("));
                    act.line(5, QLatin1String("TrainCfg ( \"Loose consist\""));
                    act.line(6, QLatin1String("Serial ( 1 )"));
                    act.line(6, QLatin1String("MaxVelocity ( 0 0 )"));
                    // UiDs in a loose consist run 0..size-1, including the appended lost and
                    // keyword units, so the size is one past the highest UiD.
                    act.line(6, QLatin1String("NextWagonUID ( ") + QString::number(units.size()) + QLatin1String(" )"));
                    act.line(6, QLatin1String("Durability ( 1 )"));
                    for (const ConsistUnitRef& unit : units) {
                        act.line(6, unit.isEngine ? QLatin1String("Engine (") : QLatin1String("Wagon ("));
                        act.line(7, QLatin1String("UiD ( ") + QString::number(unit.uid) + QLatin1String(" )"));
                        act.line(7, (unit.isEngine ? QLatin1String("EngineData ( ") : QLatin1String("WagonData ( "))
                                        + quoted(unit.name) + QLatin1Char(' ') + quoted(unit.folder) + QLatin1String(" )"));
                        act.line(6, QLatin1String(")"));
                    }
                    // Broken lines go only into the first loose consist, which is the one they
                    // were built for.
                    if (l == 0) {
                        for (const QString& broken : activity.brokenLooseLines) {
                            act.line(6, QLatin1String("Wagon ("));
                            act.line(7, broken);
                            act.line(6, QLatin1String(")"));
                        }
                    }
                    act.line(5, QLatin1String(")"));
                    act.line(4, QLatin1String(")"));
                    // Loose consists alternate direction and are numbered from 1.
                    act.line(4, QLatin1String("Direction ( ") + QString::number(l % 2) + QLatin1String(" )"));
                    act.line(4, QLatin1String("ID ( ") + QString::number(l + 1) + QLatin1String(" )"));
                    act.line(4, QLatin1String("Tile ( -6000 14900 ") + QString::number(rng.range(-900, 900))
                                    + QLatin1Char(' ') + QString::number(rng.range(-900, 900)) + QLatin1String(" )"));
                    act.line(3, QLatin1String(")"));
                }
                act.line(2, QLatin1String(")"));
            }
            act.line(1, QLatin1String(")"));
            act.raw(QLatin1String(")"));
            writer.text(activity.filePath, act.text());
            route.activities.append(activity);
        }
        result.routes.append(route);
    }
    // Writes the keyword-named wagons with wagonFileText and a shape, but no sound or picture.
    // Their folders are named only by the table entries, so mixed spellings of one folder name can
    // map to the same directory on a case-insensitive file system.
    if (options.keywordNamedUnits) {
        for (const auto& [name, folder] : keywordNamedWagons()) {
            WagonSpec plan;
            plan.wagonName = name;
            plan.displayName = name + QLatin1String(" of ") + folder;
            plan.shapeFile = name + QLatin1String(".s");
            const QString path = result.trainsetPath + QLatin1Char('/') + folder;
            GeneratedUnit made;
            made.filePath = path + QLatin1Char('/') + name + QLatin1String(".wag");
            made.expected = expectedWagonRecord(plan);
            made.expected.folderPath = path;
            made.expected.folderName = folder;
            made.shapePath = path + QLatin1Char('/') + plan.shapeFile;
            writer.folder(path);
            writer.text(made.filePath, wagonFileText(plan));
            writer.text(made.shapePath, shapeText(name + QLatin1String(".ace")));
            result.wagons.append(made);
        }
    }

    // Catches write failures from consists, routes and keyword wagons, since those loops only
    // check the writer occasionally or not at all.
    if (!writer.ok()) {
        result.error = writer.error();
        return result;
    }
    // plantHostileFiles runs last, on a tree that is otherwise complete, and failure there
    // replaces ok with a fixed error text.
    if (options.hostileFiles && !plantHostileFiles(result)) {
        result.error = QStringLiteral("cannot plant the hostile files");
        return result;
    }
    result.ok = true;
    return result;
}

// Prepares a program folder whose settings point at mstsDir. It returns false only if the program
// folder or the settings write fails; a failing screenshots mkpath is ignored.
bool writeDemoSettings(const QString& programFolder, const QString& mstsDir, const QString& chosenEditor)
{
    if (!QDir().mkpath(programFolder))
        return false;
    // The root uses native separators, while the sub-paths below are appended with '/' and fixed
    // upper-case names, whatever case the tree was generated with.
    const QString msts = QDir::toNativeSeparators(QDir::cleanPath(QDir(mstsDir).absolutePath()));
    const QString screenshots = msts + QLatin1String("/Screenshots");
    QDir().mkpath(screenshots);
    QString editor = chosenEditor;
    // Without an editor choice, the first existing file among three fixed paths is used, falling
    // back to the bare "xdg-open" command name.
    if (editor.isEmpty()) {
        editor = QStringLiteral("xdg-open");
        for (const char* candidate : {"/usr/bin/xdg-open", "/usr/bin/gedit", "/usr/bin/mousepad"})
            if (QFileInfo::exists(QLatin1String(candidate))) {
                editor = QLatin1String(candidate);
                break;
            }
    }
    SettingsRecord record;
    record.setText(Setting::mstsPath, msts);
    record.setText(Setting::consistsPath, msts + QLatin1String("/TRAINS/CONSISTS"));
    record.setText(Setting::trainsetPath, msts + QLatin1String("/TRAINS/TRAINSET"));
    record.setText(Setting::soundPath, msts + QLatin1String("/SOUND"));
    record.setText(Setting::editorPath, editor);
    record.setText(Setting::viewerPath, QStringLiteral("NO"));
    record.setText(Setting::screenshotsPath, screenshots);
    record.setText(Setting::engineFilter, QStringLiteral("All"));
    record.setText(Setting::wagonFilter, QStringLiteral("All"));
    return writeSettings(record, programFolder + QLatin1String("/settings.bin"));
}

// Builds a table record from the expected values, but takes the folder path and folder name from
// where the file actually is. The file name is filled from the path only when the expected name is
// empty.
UnitRecord GeneratedUnit::tableEntry() const
{
    UnitRecord record = expected;
    const QFileInfo info(filePath);
    record.folderPath = info.path();
    record.folderName = QFileInfo(info.path()).fileName();
    if (record.fileName.isEmpty())
        record.fileName = info.fileName();
    return record;
}
