/*
 * Builds the text of MSTS-style engine (.eng) and wagon (.wag) files from a spec, pads them with
 * random filler blocks toward a target file size, and writes them to disk. It also works out the
 * catalogue record expected to be read back from the same spec. engineFileText and wagonFileText
 * call buildEngine and buildWagon. These seed an Rng from the unit name and target size, write the
 * shared wagon head through wagonSectionHead, and build the remaining lines separately so their
 * length is known. Filler picked from a FillerPool is then spliced in ahead of those lines. The
 * same spec and pool therefore always give the same text, because every random value comes from
 * that one seeded Rng in a fixed order.
 */
#include "tools/mstsgen/GeneratorText.h"
#include "tools/mstsgen/MstsGenerator.h"

#include "common/Numbers.h"

#include <QFile>

using namespace mstsgen;

namespace mstsgen {

// Hashes each UTF-16 code unit, not bytes, so equal strings always give the same seed and the
// generated files are reproducible.
quint64 textSeed(QStringView text)
{
    quint64 hash = 1469598103934665603ull; // FNV-1a
    for (QChar c : text) {
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

// Formats an integer count of hundredths, thousandths and so on as a decimal string. For example,
// fixed(-5, 2) works on 5, pads "5" to "005", inserts the point at position 1 to get "0.05" and
// returns "-0.05". With decimals of 0 or less the plain integer is returned.
QString fixed(qint64 value, int decimals)
{
    const bool negative = value < 0;
    if (negative)
        value = -value;
    QString digits = QString::number(value);
    if (decimals > 0) {
        // Pads until there is at least one digit before the point, so values smaller than one unit
        // still get a leading "0".
        while (digits.size() <= decimals)
            digits.prepend(QLatin1Char('0'));
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    if (negative)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

namespace {

// Draws one value per column and joins them with single spaces, with none at either end.
QString numberRow(Rng& rng, int columns, int maxValue, int decimals)
{
    QString row;
    for (int c = 0; c < columns; ++c) {
        if (c)
            row.append(QLatin1Char(' '));
        row.append(fixed(rng.range(0, maxValue), decimals));
    }
    return row;
}

void tableBlock(TextOut& out, Rng& rng, QLatin1StringView keyword, int rows, int columns, int maxValue,
                int decimals)
{
    // The count after the keyword is the total number of values, not the row count: 4 rows of 5
    // columns gives "( 20".
    out.line(1, QString(keyword) + QLatin1String(" ( ") + QString::number(rows * columns));
    for (int r = 0; r < rows; ++r)
        out.line(2, numberRow(rng, columns, maxValue, decimals));
    out.line(1, QLatin1String(")"));
}

void lightsBlock(TextOut& out, Rng& rng)
{
    // The count written in the header must match the number of Light blocks emitted below, so both
    // use this one draw.
    const int count = rng.range(1, 4);
    out.line(1, QLatin1String("Lights ( ") + QString::number(count));
    for (int i = 0; i < count; ++i) {
        out.line(2, QLatin1String("Light ("));
        out.line(3, QLatin1String("Type ( ") + QString::number(rng.range(0, 1)) + QLatin1String(" )"));
        out.line(3, QLatin1String("Conditions ("));
        out.line(4, QLatin1String("Headlight ( ") + QString::number(rng.range(1, 3)) + QLatin1String(" )"));
        out.line(4, QLatin1String("Unit ( ") + QString::number(rng.range(2, 3)) + QLatin1String(" )"));
        out.line(3, QLatin1String(")"));
        out.line(3, QLatin1String("FadeIn ( 0.5 )"));
        out.line(3, QLatin1String("FadeOut ( 0.5 )"));
        out.line(3, QLatin1String("Cycle ( 0 )"));
        out.line(3, QLatin1String("States ( 1"));
        out.line(4, QLatin1String("State ("));
        out.line(5, QLatin1String("Duration ( 0.0 )"));
        // The range starts at 0x100000, so any value inside it prints as exactly six hex digits,
        // and the "ff" prefix makes eight.
        out.line(5, QLatin1String("LightColour ( ff") + QString::number(rng.range(0x100000, 0xffffff), 16)
                         + QLatin1String(" )"));
        // Coordinates are drawn in hundredths: a draw of -150 prints as "-1.50".
        out.line(5, QLatin1String("Position ( ") + fixed(rng.range(-150, 150), 2) + QLatin1Char(' ')
                         + fixed(rng.range(50, 420), 2) + QLatin1Char(' ') + fixed(rng.range(-1000, 1000), 2)
                         + QLatin1String(" )"));
        out.line(5, QLatin1String("Transition ( 0 )"));
        out.line(5, QLatin1String("Radius ( ") + fixed(rng.range(3, 120), 1) + QLatin1String(" )"));
        out.line(4, QLatin1String(")"));
        out.line(3, QLatin1String(")"));
        out.line(2, QLatin1String(")"));
    }
    out.line(1, QLatin1String(")"));
}

void brakeLinesBlock(TextOut& out, Rng& rng)
{
    // Keys are picked with repetition, so one block may name the same key more than once. The
    // index range 0..11 must stay in step with the twelve entries here.
    static const char* const keys[] = {
        "MaxReleaseRate", "MaxApplicationRate", "TripleValveRatio", "EmergencyResCapacity",
        "EmergencyResChargingRate", "EmergencyBrakeResMaxPressure", "MaxAuxilaryChargingRate",
        "BrakeCylinderPressureForMaxBrakeBrakeForce", "RetainerPressureThreshold",
        "ORTSBrakeShoeFriction", "ORTSAuxTankVolume", "ORTSBrakeCylinderVolume",
    };
    const int n = rng.range(4, 10);
    for (int i = 0; i < n; ++i)
        out.line(1, QLatin1String(keys[rng.range(0, 11)]) + QLatin1String(" ( ") + fixed(rng.range(1, 1500), 1)
                        + QLatin1String(" )"));
}

void controllersBlock(TextOut& out, Rng& rng)
{
    out.line(1, QLatin1String("EngineControllers ("));
    // Up to eight notches. They are spaced 0.125 apart, so i = 3 prints "0.375", and the last one,
    // at i = 7, prints "0.875".
    const int notches = rng.range(0, 8);
    // The step value is in thousandths: a draw of 5 prints "0.005".
    out.line(2, QLatin1String("Throttle ( 0 1 ") + fixed(rng.range(5, 25), 3) + QLatin1String(" 0"));
    out.line(3, QLatin1String("NumNotches ( ") + QString::number(notches));
    for (int i = 0; i < notches; ++i)
        out.line(4, QLatin1String("Notch ( ") + fixed(i * 125, 3) + QLatin1String(" 0 Dummy )"));
    out.line(3, QLatin1String(")"));
    out.line(2, QLatin1String(")"));
    out.line(2, QLatin1String("Brake_Train ( 0 1 0.0125 0.5"));
    out.line(3, QLatin1String("NumNotches ( 4"));
    out.line(4, QLatin1String("Notch ( 0 0 TrainBrakesControllerReleaseStart )"));
    out.line(4, QLatin1String("Notch ( 0.2 0 TrainBrakesControllerHoldLappedStart )"));
    out.line(4, QLatin1String("Notch ( 0.5 1 TrainBrakesControllerGraduatedSelfLapLimitedHoldingStart )"));
    out.line(4, QLatin1String("Notch ( 1 0 TrainBrakesControllerEmergencyStart )"));
    out.line(3, QLatin1String(")"));
    out.line(2, QLatin1String(")"));
    out.line(2, QLatin1String("DirControl ( -1 0 1 1 )"));
    out.line(2, QLatin1String("Horn ( 0 1 1 0 )"));
    out.line(2, QLatin1String("Sanding ( 0 1 0 )"));
    out.line(2, QLatin1String("Wipers ( 0 1 0 )"));
    out.line(1, QLatin1String(")"));
}

} // namespace

// Builds 40 wagon blocks and 40 engine blocks from one Rng. Every block depends on the ones drawn
// before it, so reordering or adding draws here changes the whole pool.
FillerPool::FillerPool(quint64 seed)
{
    // The seed is mixed with a constant so the pool's stream differs from the per-unit streams
    // seeded from names.
    Rng rng(seed ^ 0xF111E5ull);
    for (int i = 0; i < 40; ++i) {
        TextOut out(3000);
        // Cycles through four block mixes, so each mix makes up 10 of the 40 wagon blocks.
        switch (i % 4) {
        case 0: lightsBlock(out, rng); break;
        case 1: brakeLinesBlock(out, rng); tableBlock(out, rng, QLatin1String("ORTSBearingTable"), rng.range(4, 14), 5, 90000, 2); break;
        case 2: tableBlock(out, rng, QLatin1String("ORTSDavisTable"), rng.range(6, 20), 4, 5000, 3); break;
        default: tableBlock(out, rng, QLatin1String("Friction"), rng.range(2, 6), 5, 9000, 1); brakeLinesBlock(out, rng); break;
        }
        m_wagon.append(out.text());
    }
    static const char* const tables[] = {
        "DieselPowerTab", "DieselConsumptionTab", "ThrottleRPMTab", "MaxTractiveForceCurves",
        "DynamicBrakeForceCurves", "ORTSBoilerEfficiencyTable", "ORTSCylinderPressureTable",
        "ORTSHeatRateTable",
    };
    for (int i = 0; i < 40; ++i) {
        TextOut out(3000);
        // Every fifth engine block (i = 0, 5, …, 35), eight in all, is a controllers block. The
        // rest are tables named from the eight entries above.
        if (i % 5 == 0)
            controllersBlock(out, rng);
        else
            tableBlock(out, rng, QLatin1String(tables[rng.range(0, 7)]), rng.range(6, 24), rng.range(2, 6),
                       250000, rng.range(0, 2));
        m_engine.append(out.text());
    }
}

// Built once on the first call with seed 1. A function-local static is initialised once even under
// concurrent first calls, and the reference stays valid for the program's lifetime.
const FillerPool& FillerPool::standard()
{
    static const FillerPool pool(1);
    return pool;
}

// Appends whole blocks picked at random until at least chars characters have been added. The
// result can overshoot by up to one block less one character, and chars of zero or below adds
// nothing.
void appendFiller(QString& text, const QVector<QString>& blocks, qsizetype chars, Rng& rng)
{
    qsizetype added = 0;
    while (added < chars) {
        const QString& block = rng.pick(blocks);
        text.append(block);
        added += block.size();
    }
}

} // namespace mstsgen

// Assembles the fixed signature line from the type letter and version placed between constant
// text. Its caller passes only the type letter, so version has a default elsewhere.
QString mstsHeaderLine(QChar typeLetter, QChar version)
{
    QString header = QStringLiteral("SIMISA@@@@@@@@@@JINX0");
    header.append(typeLetter);
    header.append(version);
    header.append(QLatin1String("t______"));
    return header;
}

namespace {

QString quotedIfBlank(const QString& value)
{
    // Only a space triggers quoting: "Class 37" becomes "\"Class 37\"", while a tab is left bare.
    return value.contains(QLatin1Char(' ')) ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

// Wagon-section lines up to the Sound line; shared by engines and wagons.
void wagonSectionHead(TextOut& out, const UnitSpec& plan, const QString& wagonType, bool nameLine,
                      Rng& rng)
{
    // The Wagon block opened below is left unclosed; callers append their own lines and the
    // closing ")".
    out.line(0, mstsHeaderLine(QLatin1Char('D')));
    out.blank();
    out.line(0, QLatin1String("Wagon ( ") + quotedIfBlank(plan.wagonName));
    out.line(1, QLatin1String("Type ( ") + wagonType + QLatin1String(" )"));
    // Engines pass false here because their Name line is written inside the Engine section
    // instead.
    if (nameLine && !plan.displayName.isEmpty())
        out.line(1, QLatin1String("Name ( \"") + plan.displayName + QLatin1String("\" )"));
    out.line(1, QLatin1String("WagonShape ( ") + plan.shapeFile + QLatin1String(" )"));
    for (const QString& comment : plan.comments)
        out.line(1, QLatin1String("Comment ( \"") + comment + QLatin1String("\" )"));
    out.line(1, QLatin1String("Size ( ") + plan.sizeText + QLatin1String(" )"));
    // Every rng draw here advances the caller's stream, so adding or removing a draw changes all
    // later random values in that unit's file.
    out.line(1, QLatin1String("CentreOfGravity ( 0m ") + fixed(rng.range(120, 260), 2) + QLatin1String("m 0m )"));
    if (!plan.massText.isEmpty())
        out.line(1, QLatin1String("Mass ( ") + plan.massText + QLatin1String(" )"));
    out.line(1, QLatin1String("WheelRadius ( ") + fixed(rng.range(380, 860), 3) + QLatin1String("m )"));
    out.line(1, QLatin1String("InertiaTensor ( Box ( 3m 4m ") + fixed(rng.range(900, 2400), 2) + QLatin1String("m ) )"));
    for (const QString& coupling : plan.couplingTypes) {
        out.line(1, QLatin1String("Coupling ("));
        out.line(2, QLatin1String("Type ( ") + coupling + QLatin1String(" )"));
        out.line(2, QLatin1String("Spring ("));
        out.line(3, QLatin1String("Stiffness ( ") + QString::number(rng.range(1, 9)) + QLatin1String("e6N/m 5e6N/m )"));
        out.line(3, QLatin1String("Damping ( 1e6N/m/s 1e6N/m/s )"));
        out.line(3, QLatin1String("Break ( ") + QString::number(rng.range(1, 5)) + QLatin1String("e7N 1e7N )"));
        out.line(3, QLatin1String("r0 ( 0cm ") + QString::number(rng.range(1, 9)) + QLatin1String("cm )"));
        out.line(2, QLatin1String(")"));
        out.line(2, QLatin1String("CouplingHasRigidConnection ( 0 )"));
        out.line(2, QLatin1String("Velocity ( 0.1m/s )"));
        out.line(1, QLatin1String(")"));
    }
    out.line(1, QLatin1String("Buffers ("));
    out.line(2, QLatin1String("Spring ("));
    out.line(3, QLatin1String("Stiffness ( 1e6N/m 5e6N/m )"));
    out.line(3, QLatin1String("Damping ( 1e6N/m/s 1e6N/m/s )"));
    out.line(3, QLatin1String("r0 ( 0m 1e9 )"));
    out.line(2, QLatin1String(")"));
    out.line(2, QLatin1String("Centre ( 0.5 )"));
    out.line(2, QLatin1String("Radius ( 1 )"));
    out.line(2, QLatin1String("Angle ( 0.5deg )"));
    out.line(1, QLatin1String(")"));
    // The two-digit draw is appended after "0.", so 15..35 gives "0.15".."0.35".
    out.line(1, QLatin1String("Adheasion ( 0.") + QString::number(rng.range(15, 35)) + QLatin1String(" 0.7 2 0 )"));
    out.line(1, QLatin1String("DerailRailHeight ( 4cm )"));
    out.line(1, QLatin1String("DerailRailForce ( ") + QString::number(rng.range(150, 400)) + QLatin1String("kN )"));
    out.line(1, QLatin1String("DerailBufferForce ( ") + QString::number(rng.range(800, 2500)) + QLatin1String("kN )"));
    // Doubled so the wheel count is always even, from 4 to 12.
    out.line(1, QLatin1String("NumWheels ( ") + QString::number(rng.range(2, 6) * 2) + QLatin1String(" )"));
    out.line(1, QLatin1String("BrakeEquipmentType ( \"Handbrake, Triple_valve, Auxilary_reservoir, Emergency_brake_reservoir\" )"));
    out.line(1, QLatin1String("BrakeSystemType ( \"Air_single_pipe\" )"));
    out.line(1, QLatin1String("MaxBrakeForce ( ") + QString::number(rng.range(20, 160)) + QLatin1String("kN )"));
}

// Converts a byte target into the number of characters still to add. For example, targetBytes
// 10000 gives (10000 - 2) / 2 = 4999 wanted; with 3000 already present that leaves 1999. A target
// of 0 or less, or text already at or over the target, gives 0.
qsizetype fillerChars(const UnitSpec& plan, qsizetype already)
{
    if (plan.targetBytes <= 0)
        return 0;
    const qsizetype wanted = (plan.targetBytes - 2) / 2; // UTF-16: two bytes a character, after FF FE
    return wanted > already ? wanted - already : 0;
}

} // namespace

static QString buildEngine(const EngineSpec& plan, const FillerPool& pool)
{
    // The seed comes from the name and target only, so the same plan always gives identical text.
    Rng rng(textSeed(plan.wagonName) ^ quint64(plan.targetBytes));
    // Reserves room for the whole file up front, since the filler is appended into this buffer.
    TextOut head(plan.targetBytes > 0 ? plan.targetBytes / 2 + 4096 : 8192);
    wagonSectionHead(head, plan, QStringLiteral("Engine"), false, rng);

    // Engine section up to the end; filler goes before the wagon section's Sound line and
    // after the description (a third and two thirds).
    TextOut wagonTail;
    if (!plan.soundFile.isEmpty())
        wagonTail.line(1, QLatin1String("Sound ( \"") + plan.soundFile + QLatin1String("\" )"));
    wagonTail.line(0, QLatin1String(")"));
    wagonTail.blank();
    wagonTail.line(0, QLatin1String("Engine ( ") + quotedIfBlank(plan.wagonName));
    wagonTail.line(1, QLatin1String("Wagon ( ") + quotedIfBlank(plan.wagonName) + QLatin1String(" )"));
    wagonTail.line(1, QLatin1String("Type ( ") + plan.engineType + QLatin1String(" )"));
    wagonTail.line(1, QLatin1String("MaxPower ( ") + plan.maxPower + QLatin1String(" )"));
    wagonTail.line(1, QLatin1String("MaxForce ( ") + QString::number(rng.range(120, 600)) + QLatin1String("kN )"));
    wagonTail.line(1, QLatin1String("MaxContinuousForce ( ") + QString::number(rng.range(100, 500)) + QLatin1String("kN )"));
    wagonTail.line(1, QLatin1String("MaxVelocity ( ") + QString::number(rng.range(60, 200)) + QLatin1String("km/h )"));
    wagonTail.line(1, QLatin1String("MaxCurrent ( ") + QString::number(rng.range(400, 1600)) + QLatin1String("A )"));
    wagonTail.line(1, QLatin1String("WheelRadius ( ") + fixed(rng.range(450, 1000), 3) + QLatin1String("m )"));
    wagonTail.line(1, QLatin1String("Sanding ( 10mph )"));
    wagonTail.line(1, QLatin1String("AirBrakesMainMaxAirPressure ( 140 )"));
    wagonTail.line(1, QLatin1String("AirBrakesCompressorRestartPressure ( 125 )"));
    // The type is compared case-insensitively. Anything other than STEAM or ELECTRIC, including an
    // empty type, gets the diesel lines.
    const QString upperType = plan.engineType.toUpper();
    if (upperType == QLatin1String("STEAM")) {
        wagonTail.line(1, QLatin1String("NumCylinders ( 2 )"));
        wagonTail.line(1, QLatin1String("CylinderStroke ( ") + QString::number(rng.range(24, 32)) + QLatin1String("in )"));
        wagonTail.line(1, QLatin1String("CylinderDiameter ( ") + QString::number(rng.range(17, 27)) + QLatin1String("in )"));
        wagonTail.line(1, QLatin1String("BoilerVolume ( ") + QString::number(rng.range(120, 320)) + QLatin1String(" )"));
        wagonTail.line(1, QLatin1String("MaxBoilerPressure ( ") + QString::number(rng.range(160, 260)) + QLatin1String("psi )"));
        wagonTail.line(1, QLatin1String("ORTSShovelCoalLoad ( 0.1 )"));
    } else if (upperType == QLatin1String("ELECTRIC")) {
        wagonTail.line(1, QLatin1String("ORTSPantographs ( 2 )"));
        wagonTail.line(1, QLatin1String("ORTSVoltage ( ") + QString::number(rng.range(1, 25)) + QLatin1String("kV )"));
    } else {
        wagonTail.line(1, QLatin1String("DieselEngineIdleRPM ( ") + QString::number(rng.range(300, 500)) + QLatin1String(" )"));
        wagonTail.line(1, QLatin1String("DieselEngineMaxRPM ( ") + QString::number(rng.range(800, 1100)) + QLatin1String(" )"));
        wagonTail.line(1, QLatin1String("MaxDieselLevel ( ") + QString::number(rng.range(4000, 12000)) + QLatin1String("L )"));
    }
    if (!plan.cabView.isEmpty())
        wagonTail.line(1, QLatin1String("CabView ( ") + plan.cabView + QLatin1String(" )"));
    if (!plan.cabSound.isEmpty())
        wagonTail.line(1, QLatin1String("Sound ( \"") + plan.cabSound + QLatin1String("\" )"));
    if (!plan.displayName.isEmpty())
        wagonTail.line(1, QLatin1String("Name ( \"") + plan.displayName + QLatin1String("\" )"));
    wagonTail.line(1, QLatin1String("Description ( \"") + plan.description + QLatin1String("\" )"));

    const qsizetype fixedSize = head.size() + wagonTail.size() + 4;
    // The tail's rng draws come before the filler picks, so the filler sequence depends on the
    // engine type branch taken above.
    const qsizetype filler = fillerChars(plan, fixedSize);
    // text is a reference into head's own buffer, so the appends below grow head directly.
    QString& text = head.text();
    // One third of the filler goes inside the Wagon section, ahead of its Sound line. The
    // remainder, for example 1333 of 1999, goes inside the Engine section after Description.
    appendFiller(text, pool.wagonBlocks(), filler / 3, rng);
    text.append(wagonTail.text());
    if (filler > 0)
        appendFiller(text, pool.engineBlocks(), filler - filler / 3, rng);
    // Closes the Engine section opened in the tail.
    text.append(QLatin1String(")"));
    return text;
}

static QString buildWagon(const WagonSpec& plan, const FillerPool& pool)
{
    // The extra constant keeps a wagon's stream apart from an engine with the same name and
    // target.
    Rng rng(textSeed(plan.wagonName) ^ quint64(plan.targetBytes) ^ 0x5A5Aull);
    TextOut head(plan.targetBytes > 0 ? plan.targetBytes / 2 + 4096 : 8192);
    wagonSectionHead(head, plan, plan.wagonType, true, rng);
    TextOut tail;
    if (!plan.freightAnim.isEmpty())
        tail.line(1, QLatin1String("FreightAnim ( ") + plan.freightAnim + QLatin1String(" 0 0 )"));
    if (!plan.soundFile.isEmpty())
        tail.line(1, QLatin1String("Sound ( \"") + plan.soundFile + QLatin1String("\" )"));
    tail.raw(QLatin1String(")"));
    // All of a wagon's filler comes from the wagon blocks and sits between the head and the
    // FreightAnim/Sound lines.
    const qsizetype filler = fillerChars(plan, head.size() + tail.size());
    QString& text = head.text();
    appendFiller(text, pool.wagonBlocks(), filler, rng);
    text.append(tail.text());
    return text;
}

// Uses the shared standard pool, so the result depends only on the plan.
QString engineFileText(const EngineSpec& plan)
{
    return buildEngine(plan, FillerPool::standard());
}

QString wagonFileText(const WagonSpec& plan)
{
    return buildWagon(plan, FillerPool::standard());
}

// Writes UTF-16 little-endian with the FF FE byte order mark first. It returns false if the file
// cannot be opened or any write comes up short.
bool writeUnicodeText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (file.write("\xFF\xFE", 2) != 2)
        return false;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // On a little-endian host QString's UTF-16 buffer is already in file order and is written as
    // is.
    const qint64 bytes = qint64(text.size()) * 2;
    return file.write(reinterpret_cast<const char*>(text.utf16()), bytes) == bytes;
#else
    QByteArray data;
    data.reserve(text.size() * 2);
    for (QChar c : text) {
        // On a big-endian host each code unit is written low byte first to match the byte order
        // mark.
        data.append(char(c.unicode() & 0xff));
        data.append(char(c.unicode() >> 8));
    }
    return file.write(data) == data.size();
#endif
}

static bool writeEightBit(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Converts to Latin-1, one byte per character, so characters outside Latin-1 do not survive.
    const QByteArray bytes = text.toLatin1();
    return file.write(bytes) == bytes.size();
}

bool writeEngineFile(const QString& path, const EngineSpec& plan)
{
    const QString text = engineFileText(plan);
    // The plan's unicode flag alone picks the encoding; the text is the same either way.
    return plan.unicode ? writeUnicodeText(path, text) : writeEightBit(path, text);
}

bool writeWagonFile(const QString& path, const WagonSpec& plan)
{
    const QString text = wagonFileText(plan);
    return plan.unicode ? writeUnicodeText(path, text) : writeEightBit(path, text);
}

// Internal entry points with the generator's own filler pool.
QString mstsgenEngineText(const EngineSpec& plan, const FillerPool& pool) { return buildEngine(plan, pool); }
// Lets the generator supply its own pool in place of the standard one, so the output then depends
// on that pool too.
QString mstsgenWagonText(const WagonSpec& plan, const FillerPool& pool) { return buildWagon(plan, pool); }

// ---- expected catalogue values -------------------------------------------------------

namespace {

// Matches after trimming and ignoring case: " bar " gives "B". Any other word gives "?".
QString couplerCodeOf(const QString& word)
{
    const QString upper = word.trimmed().toUpper();
    if (upper == QLatin1String("AUTOMATIC"))
        return QStringLiteral("A");
    if (upper == QLatin1String("BAR"))
        return QStringLiteral("B");
    if (upper == QLatin1String("CHAIN"))
        return QStringLiteral("C");
    return QStringLiteral("?");
}

// Quotes become spaces and are trimmed off, and one trailing t or T is dropped. For example
// "\"52.5t\"" becomes "52.5", which goes to leadingNumber and is rounded by round2.
float massOf(QString value)
{
    value = value.trimmed();
    if (value.contains(QLatin1Char('"')))
        value = value.replace(QLatin1Char('"'), QLatin1Char(' ')).trimmed();
    if (value.endsWith(QLatin1Char('t')) || value.endsWith(QLatin1Char('T')))
        value.chop(1);
    return round2(float(leadingNumber(value)));
}

// Takes the last blank-separated field after stripping one trailing m. For example "3m 4m 20m"
// becomes "3m 4m 20", and the field "20" is used.
float lengthOf(QString value)
{
    value = value.trimmed();
    if (value.endsWith(QLatin1Char('m')) || value.endsWith(QLatin1Char('M'))) {
        value.chop(1);
        value = value.trimmed();
    }
    const qsizetype blank = value.lastIndexOf(QLatin1Char(' '));
    if (blank >= 0)
        value = value.mid(blank + 1).trimmed();
    return round2(float(leadingNumber(value)));
}

QString displayOf(const UnitSpec& plan, const QString& extension)
{
    if (plan.displayName.isEmpty())
        return QString(plan.wagonName + extension).chopped(4).left(60).trimmed();
    // Trimmed again after the cut, because the 60-character slice may end in a space.
    return plan.displayName.trimmed().left(60).trimmed();
}

void fillCommon(UnitRecord& record, const UnitSpec& plan, const QString& extension)
{
    record.fileName = plan.wagonName + extension;
    record.shapeFile = plan.shapeFile.trimmed();
    // Length is read from the last field of the size text.
    record.length = lengthOf(plan.sizeText);
    if (plan.massText.isEmpty()) {
        // Without a Mass line the first Type line of the file is taken for the rear
        // coupler (the unit's own type, so "?"), and the first Coupling block for the front.
        record.mass = 0;
        record.rearCoupler = QStringLiteral("?");
        record.frontCoupler = plan.couplingTypes.isEmpty() ? QStringLiteral("?") : couplerCodeOf(plan.couplingTypes[0]);
    } else {
        record.mass = massOf(plan.massText);
        // With a Mass line, the first coupling gives the rear code and a second one gives the
        // front. For example {"Chain", "Bar"} gives rear C and front B, while a single
        // {"Automatic"} gives A for both.
        record.rearCoupler = plan.couplingTypes.isEmpty() ? QStringLiteral("?") : couplerCodeOf(plan.couplingTypes[0]);
        record.frontCoupler = plan.couplingTypes.size() > 1 ? couplerCodeOf(plan.couplingTypes[1]) : record.rearCoupler;
    }
}

} // namespace

UnitRecord expectedEngineRecord(const EngineSpec& plan)
{
    UnitRecord record;
    fillCommon(record, plan, QStringLiteral(".eng"));
    record.displayName = displayOf(plan, QStringLiteral(".eng"));
    const QString upper = plan.engineType.trimmed().toUpper();
    // A recognised type keeps its original case, trimmed; anything else becomes eight question
    // marks.
    record.unitType = (upper == QLatin1String("STEAM") || upper == QLatin1String("DIESEL")
                       || upper == QLatin1String("ELECTRIC"))
                          ? plan.engineType.trimmed()
                          : QStringLiteral("????????");
    QString power = plan.maxPower;
    // Everything from the first '#' is dropped, so "1500kW # note" gives "1500kW".
    const qsizetype hash = power.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        power = power.left(hash);
    record.maxPower = power.trimmed();
    // Drivable is -1 when the cab view names a .cvf file in any case, otherwise 0.
    record.driveable = plan.cabView.toUpper().contains(QLatin1String(".CVF")) ? -1 : 0;
    return record;
}

UnitRecord expectedWagonRecord(const WagonSpec& plan)
{
    UnitRecord record;
    fillCommon(record, plan, QStringLiteral(".wag"));
    record.displayName = displayOf(plan, QStringLiteral(".wag"));
    const QString upper = plan.wagonType.trimmed().toUpper();
    // Wagon types are checked case-insensitively against FREIGHT, CARRIAGE and TENDER, mirroring
    // the engine rule.
    record.unitType = (upper == QLatin1String("FREIGHT") || upper == QLatin1String("CARRIAGE")
                       || upper == QLatin1String("TENDER"))
                          ? plan.wagonType.trimmed()
                          : QStringLiteral("????????");
    return record;
}
