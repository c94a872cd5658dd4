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

namespace conwin {

// A wagon as the catalogue scan would enter it, its folder under trainset.
UnitRecord makeWagon(const QString& trainset, const QString& name, const QString& type = "Freight",
                     const QString& front = "A", float length = 15, float mass = 40);

// "Display [AA] Freight        ^name.wag"
QString listLineOf(const UnitRecord& unit);

// Lines joined by CR LF as an MSTS Unicode file (FF FE + UTF-16LE).
QByteArray mstsFile(const QStringList& lines);
void writeBytes(const QString& path, const QByteArray& bytes);
bool fileExists(const QString& path);

// A consist file's lines: header with an optional Name, then one WagonData block per
// wagon (name, folder).
QStringList consistLines(const QString& description, const QStringList& wagons,
                         const QString& folder = "Stock");

// A program folder, a trash and an MSTS tree in temporary folders, the tables, a
// model and scripted answers to every question.
class WindowsFixture : public ::testing::Test {
protected:
    WindowsFixture();
    ~WindowsFixture() override;

    QString consistPath(const QString& name) const;
    // Adds wagons to the wagon table.
    void addWagon(const UnitRecord& wagon) { state.wagonTable.add(wagon); }
    QStringList messages() const;
    // The settings file as it is on disk.
    SettingsRecord storedSettings() const;

    QTemporaryDir dir;
    QString trainset;
    AppState state;
    std::unique_ptr<ConsistModel> model;
    ScopedScriptedQuestions answers;

private:
    QByteArray m_oldHome;
    QByteArray m_oldData;
};

} // namespace conwin

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
