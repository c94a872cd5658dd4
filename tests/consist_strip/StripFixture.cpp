/*
 * Builds a ConsistModel over the fixture's AppState and puts a StripWidget and a StripTotalsWidget
 * for it in one shown window. Helpers make engine and wagon records, put them in the catalogue
 * tables and add them to the model through their list-line text. Other helpers drive the strip's
 * pictures with synthetic mouse events and read back the shown keys, the scripted questions asked
 * so far, and slot names.
 */
#include "StripFixture.h"
#include "tests/support/ListLineUnits.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

StripFixture::StripFixture()
{
    // state is declared before model, so it is already constructed when the model is built over
    // it.
    model = std::make_unique<ConsistModel>(state);
    // The C locale makes expected texts such as "21.5" or "328.08" compare the same on every
    // machine.
    model->setLocale(QLocale::c());
    window = std::make_unique<QWidget>();
    // Both widgets are parented to window and deleted with it. Window is declared after model, so
    // it is destroyed first and no widget outlives the model it reads.
    strip = new StripWidget(*model, window.get());
    totals = new StripTotalsWidget(*model, window.get());
    // Places the totals box 600 pixels right of the first picture, level with the Home button.
    totals->move(strip->Picture1[0]->x() + 600, strip->cmdHome->y());
    window->resize(strip->width() + 10, strip->height() + totals->height());
    window->show();
}

StripFixture::~StripFixture() = default;

UnitRecord StripFixture::engine(const QString& name, const QString& type, float length, float mass,
                                const QString& front, const QString& rear, qint16 driveable)
{
    UnitRecord unit;
    // For example "steam1" gives folder "Loco_steam1", file "steam1.eng" and display name "Engine
    // steam1"; every engine gets the same fixed maxPower.
    unit.folderName = QStringLiteral("Loco_") + name;
    unit.folderPath = QStringLiteral("/msts/TRAINS/TRAINSET/") + unit.folderName;
    unit.fileName = name + QStringLiteral(".eng");
    unit.displayName = QStringLiteral("Engine ") + name;
    unit.unitType = type;
    unit.length = length;
    unit.mass = mass;
    unit.frontCoupler = front;
    unit.rearCoupler = rear;
    unit.driveable = driveable;
    unit.maxPower = QStringLiteral("2000kW");
    return unit;
}

UnitRecord StripFixture::wagon(const QString& name, const QString& type, float length, float mass,
                               const QString& front, const QString& rear)
{
    UnitRecord unit;
    // Same layout as engine() with "Stock_" and ".wag"; driveable and maxPower keep their
    // defaults.
    unit.folderName = QStringLiteral("Stock_") + name;
    unit.folderPath = QStringLiteral("/msts/TRAINS/TRAINSET/") + unit.folderName;
    unit.fileName = name + QStringLiteral(".wag");
    unit.displayName = QStringLiteral("Wagon ") + name;
    unit.unitType = type;
    unit.length = length;
    unit.mass = mass;
    unit.frontCoupler = front;
    unit.rearCoupler = rear;
    return unit;
}

QString StripFixture::listLine(const UnitRecord& unit)
{
    // The name is cut to 30 characters and padded to 31, then the couplers go in brackets,
    // followed by the type, eight spaces, "^" and the file name. For example "Wagon w0" becomes
    // "Wagon w0" plus 23 spaces, then "[AA] Freight        ^w0.wag".
    return unit.displayName.left(30).leftJustified(31) + QStringLiteral("[") + unit.frontCoupler
        + unit.rearCoupler + QStringLiteral("] ") + unit.unitType + QStringLiteral("        ^")
        + unit.fileName;
}

void StripFixture::addEngine(const UnitRecord& unit)
{
    // A unit added twice keeps one table entry while the model still gets a second slot.
    if (state.engineTable.findByFileName(unit.fileName) < 0)
        state.engineTable.add(unit);
    // A failed ASSERT here ends only this helper, not the calling test.
    ASSERT_TRUE(addEngineOfLine(*model, state, listLine(unit)));
}

void StripFixture::addWagon(const UnitRecord& unit)
{
    if (state.wagonTable.findByFileName(unit.fileName) < 0)
        state.wagonTable.add(unit);
    ASSERT_TRUE(addWagonOfLine(*model, state, listLine(unit)));
}

void StripFixture::addWagons(int n, const QString& prefix)
{
    for (int i = 0; i < n; ++i)
        addWagon(wagon(prefix + QString::number(i)));
    // Adding can leave the strip on a later page; Home brings it back to page 0.
    model->cmdHome();
}

void StripFixture::press(int picture, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // (10, 10) lies inside each picture, so the event always hits the picture widget itself.
    QTest::mousePress(strip->Picture1[picture], button, modifiers, QPoint(10, 10));
}

void StripFixture::release(int picture, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseRelease(strip->Picture1[picture], button, modifiers, QPoint(10, 10));
}

void StripFixture::click(int picture, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    press(picture, button, modifiers);
    release(picture, button, modifiers);
}

void StripFixture::doubleClick(int picture, Qt::MouseButton button)
{
    QWidget* target = strip->Picture1[picture];
    press(picture, button);
    release(picture, button);
    const QPointF local(10, 10);
    // The double-click event carries the button both as the cause and as held, as it stands
    // between the two releases.
    QMouseEvent second(QEvent::MouseButtonDblClick, local, target->mapToGlobal(local), button, button,
                       Qt::NoModifier);
    QApplication::sendEvent(target, &second);
    release(picture, button);
}

QStringList StripFixture::keysOfPage() const
{
    QStringList keys;
    // The keys follow Picture1's order, left to right on the current page.
    for (const StripPictureBox* picture : strip->Picture1)
        keys << picture->shownKey();
    return keys;
}

QStringList StripFixture::messages() const
{
    QStringList texts;
    // The texts keep the order in which the questions were asked.
    for (const Message& message : answers.script.asked)
        texts << message.text;
    return texts;
}

QStringList StripFixture::names(int from, int to) const
{
    QStringList list;
    // Both ends are included, so names(0, 8) returns nine entries.
    for (int s = from; s <= to; ++s)
        list << model->slot(s).displayName;
    return list;
}
