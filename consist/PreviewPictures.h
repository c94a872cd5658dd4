#pragma once

#include <QStringList>

struct UnitRecord;

// Unit pictures beside a unit file: <file name less its extension> + ".jpg", ".gif"
// or ".bmp" in the unit's folder, any letter case. The preview and the random
// consist window show the first of these that loads.
namespace PreviewPictures {

// The candidates that exist with a length above 0, in the order to try them:
// .jpg, .gif, .bmp. Empty for a slot without a file name.
QStringList candidates(const UnitRecord& unit);

} // namespace PreviewPictures
