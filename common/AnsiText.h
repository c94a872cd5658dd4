#pragma once

#include <QByteArray>
#include <QString>

// 8-bit text of settings.bin, the reports and the exports: Windows-1252, with an
// explicit table so the result never depends on the machine's locale. Characters
// the code page cannot hold become '?'.
QByteArray toAnsi(QStringView text);
QString fromAnsi(QByteArrayView bytes);
