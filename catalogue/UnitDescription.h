#pragma once

#include "catalogue/UnitKind.h"

#include <QString>

struct UnitRecord;

// What the picture and description window shows for one unit: the picture file
// beside the unit file, the Description block of an engine file and the data and
// comment lines of the unit file. Line breaks in the texts are "\n".
class UnitDescription {
public:
    // The unit picture to show: of folderPath/<fileName without extension> + ".bmp",
    // ".gif", ".jpg" (any letter case) the last one that exists; empty (the
    // placeholder) when none exists or that last one is empty.
    static QString pictureFile(const UnitRecord& unit);

    // A unit file as text: UTF-16 with its byte-order mark, else 8-bit. ok is false
    // when it cannot be read; error then holds the system's reason.
    struct FileText {
        bool ok = false;
        QString text;
        QString error;
    };
    static FileText readUnitFile(const QString& modelPath, const QString& e);

    // The Description block of an engine file's text. found is set once the reading
    // reached "EngineOperatingProcedures"; the separator line is then included.
    struct Description {
        QString text;
        bool found = false;
    };
    static Description descriptionOf(const QString& content);

    // The comment and data lines of a unit file's text, each ended by "\n".
    static QString infoOf(const QString& content);

    // The same from the file modelPath/e; a file that cannot be read gives the error
    // message and an empty result.
    static Description getDescription(const QString& modelPath, const QString& e);
    static QString getInfo(const QString& modelPath, const QString& e);

    // Everything the window shows for a unit of the engine or wagon list.
    struct Page {
        QString caption;
        QString text;
        bool found = false;
        QString picture; // empty: the placeholder
    };
    static Page pageFor(UnitKind kind, const UnitRecord& unit);

    // The line under an engine's description.
    static QString separatorLine() { return QString(33, u'*'); }
};
