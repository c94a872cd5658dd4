// Feeds arbitrary bytes to the consist reader, with a small catalogue so that the
// found-unit paths run as well as the not-found ones.
#include "consist/ConsistFile.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {

UnitRecord unit(const char* name, const char* extension, const char* type)
{
    UnitRecord u;
    u.fileName = QString::fromLatin1(name) + QString::fromLatin1(extension);
    u.displayName = QString::fromLatin1(name);
    u.folderName = QStringLiteral("F");
    u.unitType = QString::fromLatin1(type);
    u.length = 20;
    u.mass = 50;
    return u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static UnitTable engines = [] {
        UnitTable t(kEngineTableLimit);
        t.add(unit("dash9", ".eng", "Diesel"));
        t.add(unit("a b", ".eng", "Steam"));
        return t;
    }();
    static UnitTable wagons = [] {
        UnitTable t(kWagonTableLimit);
        t.add(unit("hopper", ".wag", "Freight"));
        t.add(unit("x(1)", ".wag", "Tender"));
        return t;
    }();
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const ConsistFile::ReadResult result =
        ConsistFile::read(buffer, engines, wagons, QLocale::c());
    // What the model relies on: never more slots than it has.
    if (result.units.size() > ConsistFile::kSlotCount)
        __builtin_trap();
    return 0;
}
