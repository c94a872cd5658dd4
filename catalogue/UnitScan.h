#pragma once

#include "common/UnitRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The engine and wagon scans: walk the direct sub-folders of the TRAINSET folder, read
// every unit file, fill the unit table in folder and file order, and write a block to
// Reports/StartErrors.txt for every problem.

// What a scan shows while it runs. Every call comes from the thread that started the
// scan, in the order a one-by-one scan makes them; a window may repaint or let its
// event loop run in setValue. Every member does nothing by default.
class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    // Status text of the splash window ("Loading engine files...", ...).
    virtual void setStatus(const QString& text) { Q_UNUSED(text); }
    // New maximum of the progress bar; the splash window repaints.
    virtual void setRange(int maximum) { Q_UNUSED(maximum); }
    // Progress bar value: once per sub-folder while walking, once per file while reading.
    virtual void setValue(int value) { Q_UNUSED(value); }
    // Debug mode: show the debug window (engines after the walk, wagons before it).
    virtual void showDebug() {}
    // Debug mode: the file being read (lblDebug1) and its native folder path (lblDebug2).
    virtual void debugFile(const QString& fileName, const QString& folderPath)
    {
        Q_UNUSED(fileName);
        Q_UNUSED(folderPath);
    }
    // Debug mode: the reading step of that file (lblDebug3).
    virtual void debugStep(const QString& text) { Q_UNUSED(text); }
};

struct ScanOptions {
    bool debugMode = false;
    ScanProgress* progress = nullptr; // may be null
    // Files are parsed on worker threads; the outcome is the same either way.
    bool parallel = true;
    // The light edition's reading rules, and its report, step and progress texts from
    // the installed text source.
    bool lightEdition = false;
};

// One queued unit file: its name and the native path of its folder (the list item
// "name^folder" of the scan's hidden list).
struct ScanQueueItem {
    QString fileName;
    QString folderPath;
    QString itemText() const { return fileName + u'^' + folderPath; }
    bool operator==(const ScanQueueItem&) const = default;
};

struct ScanResult {
    bool refused = false;       // another scan was running; nothing was done
    QList<ScanQueueItem> queue; // every queued file in walk order (bufferList)
    int foundCount = 0;         // queued names ending in the scan's extension
    bool errorFlag = false;     // at least one block was written
    QStringList blocks;         // the blocks of this pass, in order
    bool reportKept = true;     // false when the question was answered with Cancel
};

// readEngineFiles / readWagonFiles: empty the table, scan, fill it. At most
// table.storedLimit() units are stored; more files than that give the critical
// count message once, and the rest are still read and reported. After a pass that
// wrote blocks, the question about keeping the report is asked.
ScanResult readEngineFiles(const QString& trainsetPath, UnitTable& engineTable,
                           const ScanOptions& options = {});
ScanResult readWagonFiles(const QString& trainsetPath, UnitTable& wagonTable,
                          const ScanOptions& options = {});

// True while a scan runs; a second scan started meanwhile is refused.
bool catalogueScanRunning();

// The count message shown when more unit files are found than the table can store.
QString tooManyUnitsText(bool engines, int foundCount, int storedLimit, bool lightEdition = false);

// What reading one unit file gave.
struct UnitFileOutcome {
    bool added = false;    // the unit is complete and goes into the table (when room)
    bool skipped = false;  // DEFAULT.WAG: not read, reported or stored
    UnitRecord unit;       // valid when added
    QStringList blocks;    // report blocks, in order
    QStringList steps;     // debug step texts, when asked for
};

// Reads one unit file as the scans do. folderPath is native.
UnitFileOutcome readEngineFile(const QString& fileName, const QString& folderPath,
                               bool collectSteps = false, bool lightEdition = false);
UnitFileOutcome readWagonFile(const QString& fileName, const QString& folderPath,
                              bool collectSteps = false, bool lightEdition = false);

// The same on bytes already in memory (the first-line test included).
UnitFileOutcome readEngineBytes(const QString& fileName, const QString& folderPath,
                                QByteArrayView bytes, bool collectSteps = false, bool lightEdition = false);
UnitFileOutcome readWagonBytes(const QString& fileName, const QString& folderPath,
                               QByteArrayView bytes, bool collectSteps = false, bool lightEdition = false);

// The same on a unit file's bytes in any form MSTS reads (decodeMstsText: UTF-16 of either
// byte order, UTF-8, 8-bit; CR LF, LF or CR line ends), as the scan reads the file once
// it is MSTS Unicode text. Bytes the first-line test takes are read as they are; others
// as their characters in MSTS Unicode text, every line end CR LF (what converting the
// file gives), the first-line test made on that. Bytes in no such form are read as they are.
UnitFileOutcome readEngineBytesInAnyForm(const QString& fileName, const QString& folderPath, QByteArrayView bytes);
UnitFileOutcome readWagonBytesInAnyForm(const QString& fileName, const QString& folderPath, QByteArrayView bytes);

// Unit files larger than this are not read whole (the read fails with its block):
// no real unit file comes near it, and several workers reading such files at once
// would exhaust memory.
inline constexpr qint64 kUnitFileSizeLimit = 32 * 1024 * 1024;
