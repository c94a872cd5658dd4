#pragma once

#include "common/AppState.h"
#include "common/Questions.h"
#include "consist/ConsistModel.h"
#include "consist/StripTotalsWidget.h"
#include "consist/StripWidget.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A model over tables filled by hand, the strip and the totals box on it, and
// scripted answers to every question.
class StripFixture : public ::testing::Test {
protected:
    StripFixture();
    ~StripFixture() override;

    // Catalogue entries; the file name gets the table's extension.
    static UnitRecord engine(const QString& name, const QString& type = QStringLiteral("Diesel"),
                             float length = 20, float mass = 100, const QString& front = QStringLiteral("A"),
                             const QString& rear = QStringLiteral("A"), qint16 driveable = -1);
    static UnitRecord wagon(const QString& name, const QString& type = QStringLiteral("Freight"),
                            float length = 15, float mass = 40, const QString& front = QStringLiteral("A"),
                            const QString& rear = QStringLiteral("A"));
    static QString listLine(const UnitRecord& unit);

    // Puts the unit into its table (once) and adds it as a list double-click would.
    void addEngine(const UnitRecord& unit);
    void addWagon(const UnitRecord& unit);
    // n wagons named prefix0, prefix1, ..., then the strip shows page 0.
    void addWagons(int n, const QString& prefix = QStringLiteral("w"));

    // Mouse on picture i: a press and release (a click), or the four events of a
    // double click as the window system delivers them.
    void click(int picture, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void doubleClick(int picture, Qt::MouseButton button = Qt::LeftButton);
    void press(int picture, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void release(int picture, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    QStringList keysOfPage() const; // what the six pictures show
    QStringList messages() const;
    // Display names of the slots from..to (empty text for an empty slot).
    QStringList names(int from, int to) const;

    AppState state;
    ScopedScriptedQuestions answers;
    std::unique_ptr<ConsistModel> model;
    std::unique_ptr<QWidget> window;
    StripWidget* strip = nullptr;
    StripTotalsWidget* totals = nullptr;
};
