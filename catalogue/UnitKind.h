#pragma once

// The two halves of the catalogue: engines (engineTable, locList) and wagons
// (wagonTable, wagList).
enum class UnitKind { Engine, Wagon };
