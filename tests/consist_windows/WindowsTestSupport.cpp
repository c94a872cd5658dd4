/*
 * Helpers and a fixture for the consist window tests: builders for wagon records, catalogue list
 * lines and consist file text, plus file writing, and a test base that lays out a home folder, a
 * trash folder and an MSTS tree under one temporary directory. The fixture points VANTOREL_HOME
 * and XDG_DATA_HOME at those folders and sets the AppState paths before it builds the ConsistModel
 * on that state. On destruction it drops the model first, then puts the old environment back.
 */
#include "WindowsTestSupport.h"

#include "common/MstsText.h"
#include "common/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace conwin {

UnitRecord makeWagon(const QString& trainset, const QString& name, const QString& type,
                     const QString& front, float length, float mass)
{
    UnitRecord unit;
    unit.folderName = "Stock";
    unit.folderPath = trainset + "/Stock";
    unit.fileName = name + ".wag";
    unit.displayName = name + " display";
    unit.unitType = type;
    unit.frontCoupler = front;
    // The rear coupler copies the front one, so with the default "A" listLineOf shows "[AA]".
    unit.rearCoupler = front;
    unit.length = length;
    unit.mass = mass;
    unit.shapeFile = name + ".s";
    return unit;
}

QString listLineOf(const UnitRecord& unit)
{
    // The name is cut to 30 characters and padded to 31, so the bracket always starts at column
    // 31; "Loco display" (12 characters) gets 19 spaces after it.
    return unit.displayName.left(30).leftJustified(31) + "[" + unit.frontCoupler + unit.rearCoupler
        + "] " + unit.unitType + "        ^" + unit.fileName;
}

QByteArray mstsFile(const QStringList& lines)
{
    return encodeMstsUnicode(lines.join("\r\n"));
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // mkpath makes any missing parent folders, so writing into a folder not yet created does not
    // fail the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_TRUE in a void helper only returns from the helper; the calling test carries on, with
    // the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

bool fileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

QStringList consistLines(const QString& description, const QStringList& wagons, const QString& folder)
{
    QStringList lines{kMstsHeader, "", "Train (", "\tTrainCfg ( test", "\t\tName ( \"" + description + "\" )",
                      "\t\tSerial ( 1 )", "\t\tMaxVelocity ( 40.00000 1.00000 )",
                      "\t\tNextWagonUID ( 10 )", "\t\tDurability ( 1.00000 )"};
    // Index 4 is the Name line, so without a description the consist file has no Name entry at
    // all.
    if (description.isEmpty())
        lines.removeAt(4);
    // UiDs count from 0 in wagon order, one per WagonData block.
    int uid = 0;
    for (const QString& wagon : wagons) {
        lines << "\t\tWagon (" << "\t\t\tWagonData ( " + wagon + " " + folder + " )"
              << "\t\t\tUiD ( " + QString::number(uid++) + " )" << "\t\t)";
    }
    lines << "\t)" << ")";
    return lines;
}

WindowsFixture::WindowsFixture()
    : m_oldHome(qgetenv("VANTOREL_HOME")), m_oldData(qgetenv("XDG_DATA_HOME"))
{
    QDir root(dir.path());
    root.mkpath("home");
    root.mkpath("trash");
    root.mkpath("MSTS/TRAINS/CONSISTS");
    root.mkpath("MSTS/TRAINS/TRAINSET/Stock");
    qputenv("VANTOREL_HOME", QFile::encodeName(dir.path() + "/home"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/trash"));
    state.paths.mstsPath = dir.path() + "/MSTS";
    state.paths.consistsPath = dir.path() + "/MSTS/TRAINS/CONSISTS";
    trainset = dir.path() + "/MSTS/TRAINS/TRAINSET";
    state.paths.trainsetPath = trainset;
    model = std::make_unique<ConsistModel>(state);
    model->setLocale(QLocale::c());
}

WindowsFixture::~WindowsFixture()
{
    // The model is destroyed while the variables still name the temporary folders.
    model.reset();
    // qgetenv gives a null array for an unset variable, so an unset variable is unset again rather
    // than set to empty.
    if (m_oldHome.isNull())
        qunsetenv("VANTOREL_HOME");
    else
        qputenv("VANTOREL_HOME", m_oldHome);
    if (m_oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", m_oldData);
}

QString WindowsFixture::consistPath(const QString& name) const
{
    return state.paths.consistsPath + "/" + name;
}

QStringList WindowsFixture::messages() const
{
    QStringList texts;
    for (const Message& message : answers.script.asked)
        texts << message.text;
    return texts;
}

SettingsRecord WindowsFixture::storedSettings() const
{
    SettingsRecord stored;
    // A fresh record filled by readSettings, so nothing the test holds in memory leaks into the
    // result.
    readSettings(stored);
    return stored;
}

} // namespace conwin
