#pragma once

#include "catalogue/UnitKind.h"

#include <QByteArray>
#include <QString>

class UnitTable;

// The catalogue's counts and the disk space of its files. The byte sums are 64-bit:
// an installation easily holds more than 2 GB of rolling stock.
struct CatalogueStatistics {
    int engineCount = 0;
    int wagonCount = 0;
    int consistCount = 0;
    qint64 consistBytes = 0;
    qint64 engineBytes = 0;
    qint64 cabviewBytes = 0;
    qint64 soundBytes = 0;
    qint64 wagonBytes = 0;
    qint64 engineTotalBytes = 0;
};

// The three layouts of the catalogue exports.
enum class ExportLayout { CommaDelimited, Spreadsheet, FileNamesOnly };

class Statistics {
public:
    // Walks the tables, the consists folder and every TRAINSET sub-folder (folders
    // whose path ends in "DEFAULT" are left out). Unreadable folders and files are
    // skipped; the figures hold what could be summed.
    static CatalogueStatistics compute(const UnitTable& engines, const UnitTable& wagons,
                                       const QString& consistsPath, const QString& trainsetPath);

    // Units before the first entry with an empty fileName.
    static int unitCount(const UnitTable& table);

    // The window's number forms (each followed by one blank): a plain count; bytes with
    // thousands separators and no forced digit (0 shows no digits); megabytes
    // (bytes / 1024 / 1000) with thousands separators and two decimals.
    static QString countText(qint64 count);
    static QString byteText(qint64 bytes);
    static QString megabyteText(qint64 bytes);

    // A mass or length as the exports and the big ones write it: '.' as the decimal
    // point, no trailing zeros (80.45, 12.3, 0).
    static QString decimalText(float value);

    // File names of the exports.
    static QString exportFileName(UnitKind kind, ExportLayout layout);
    // The bytes of one export file (Windows-1252, CR LF line ends).
    static QByteArray exportBytes(const UnitTable& table, UnitKind kind, ExportLayout layout);

    // Writes the engine file and then the wagon file into folder; a file that cannot be
    // written gives an error message. After both layouts that list every field, the
    // "Lists ready!" message follows when both files were written. True when both were.
    static bool writeExports(const UnitTable& engines, const UnitTable& wagons,
                             ExportLayout layout, const QString& folder);
    // The same into the Reports folder.
    static bool writeExports(const UnitTable& engines, const UnitTable& wagons,
                             ExportLayout layout);
};
