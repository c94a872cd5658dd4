#pragma once

#include "common/AppState.h"
#include "common/Questions.h"
#include "common/UnitRecord.h"
#include "consist/ConsistModel.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Catalogue entries as the scan would make them (fileName carries the table's
// extension, folderPath native).
UnitRecord makeEngine(const QString& name, const QString& folder, const QString& type = "Diesel",
                      float length = 20, float mass = 100, const QString& front = "A",
                      const QString& rear = "A", qint16 driveable = -1);
UnitRecord makeWagon(const QString& name, const QString& folder, const QString& type = "Freight",
                     float length = 15, float mass = 40, const QString& front = "A",
                     const QString& rear = "A");

// A unitListLine for a unit: display name, couplers, "^" and the file name.
QString listLineOf(const UnitRecord& unit);

// Lines joined by CR LF, as UTF-16LE with FF FE in front.
QByteArray mstsFile(const QStringList& lines);
QByteArray readBytes(const QString& path);
// How many unit blocks of a consist's text MSTS runs: those of its TrainCfg block; -1
// when its brackets are not whole.
int unitsOfTrainCfg(const QString& text);
void writeBytes(const QString& path, const QByteArray& bytes);

// A consists folder in a temporary directory, the two tables, a model using them and
// scripted answers to every question.
class ConsistFixture : public ::testing::Test {
protected:
    ConsistFixture();

    QString consistPath(const QString& name) const; // <consists>/<name>
    void addEngines(int count, const UnitRecord& engine);
    void addWagons(int count, const UnitRecord& wagon);
    QStringList messages() const; // texts of every message shown so far

    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<ConsistModel> model;
    ScopedScriptedQuestions answers;
};

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
