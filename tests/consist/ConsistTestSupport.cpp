/*
 * Builds test data for the consist tests: catalogue records for engines and wagons, the list line
 * shown for a unit, MSTS text encoded as UTF-16LE, and a count of the unit blocks inside TrainCfg.
 * ConsistFixture makes a TRAINS/CONSISTS folder in a temporary directory, points the state's
 * consists path at it, and builds a model on that state with a US English locale. addEngines and
 * addWagons feed that model list lines built by listLineOf. messages returns the texts the
 * scripted questions have recorded.
 */
#include "ConsistTestSupport.h"

#include "common/MstsText.h"
#include "tests/support/ListLineUnits.h"

#include <QDir>
#include <QFile>

UnitRecord makeEngine(const QString& name, const QString& folder, const QString& type, float length,
                      float mass, const QString& front, const QString& rear, qint16 driveable)
{
    UnitRecord unit;
    unit.folderPath = "/msts/TRAINS/TRAINSET/" + folder;
    unit.folderName = folder;
    unit.fileName = name + ".eng";
    unit.displayName = name + " display";
    unit.unitType = type;
    unit.length = length;
    unit.mass = mass;
    unit.frontCoupler = front;
    unit.rearCoupler = rear;
    unit.maxPower = "3000kW";
    unit.shapeFile = name + ".s";
    unit.driveable = driveable;
    return unit;
}

UnitRecord makeWagon(const QString& name, const QString& folder, const QString& type, float length,
                     float mass, const QString& front, const QString& rear)
{
    // A wagon reuses the engine builder with driveable 0, then swaps the extension to .wag and
    // clears the power.
    UnitRecord unit = makeEngine(name, folder, type, length, mass, front, rear, 0);
    unit.fileName = name + ".wag";
    unit.maxPower.clear();
    return unit;
}

QString listLineOf(const UnitRecord& unit)
{
    // The name is cut to 30 characters and padded to 31, so "Box" gets 28 trailing blanks. The
    // couplers follow in brackets, e.g. "[AA] ", then the type and "^" before the file name.
    return unit.displayName.left(30).leftJustified(31) + "[" + unit.frontCoupler + unit.rearCoupler
        + "] " + unit.unitType + "        ^" + unit.fileName;
}

QByteArray mstsFile(const QStringList& lines)
{
    return encodeMstsUnicode(lines.join("\r\n"));
}

int unitsOfTrainCfg(const QString& text)
{
    const MstsStatements read = MstsStatements::read(text);
    if (!read.isWhole())
        return -1;
    int units = 0;
    for (int s = 0; s < read.statements().size(); ++s) {
        const int parent = read.statements()[s].parent;
        // An ENGINE or WAGON counts only when its direct parent is TRAINCFG. A top-level one has
        // parent below 0 and adds nothing, and the bool adds as 0 or 1.
        units += (read.is(s, u"ENGINE") || read.is(s, u"WAGON")) && parent >= 0 && read.is(parent, u"TRAINCFG");
    }
    return units;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE returns only from this void helper, so the calling test goes on after a failed
    // open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

ConsistFixture::ConsistFixture()
{
    QDir(dir.path()).mkpath("TRAINS/CONSISTS");
    state.paths.consistsPath = dir.path() + "/TRAINS/CONSISTS";
    model = std::make_unique<ConsistModel>(state);
    model->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
}

QString ConsistFixture::consistPath(const QString& name) const
{
    return state.paths.consistsPath + "/" + name;
}

void ConsistFixture::addEngines(int count, const UnitRecord& engine)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(addEngineOfLine(*model, state, listLineOf(engine)));
}

void ConsistFixture::addWagons(int count, const UnitRecord& wagon)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(addWagonOfLine(*model, state, listLineOf(wagon)));
}

QStringList ConsistFixture::messages() const
{
    QStringList texts;
    for (const Message& m : answers.script.asked)
        texts << m.text;
    return texts;
}
