/*
 * Computes the catalogue figures and writes the list exports. compute counts the table entries up
 * to the first empty fileName and sums the *.CON files of the consists folder. It then walks each
 * TRAINSET sub-folder, splitting the file bytes between wagon and engine space and adding CABVIEW
 * and SOUND space for folders that hold an engine file. The text helpers format figures in a fixed
 * English locale. exportBytes builds a list in one of three layouts, and writeExports writes both
 * lists atomically, reporting each failure by message.
 */
#include "catalogue/Statistics.h"

#include "common/AnsiText.h"
#include "common/AtomicFile.h"
#include "common/MstsPath.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/UnitRecord.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QDir>

namespace {

const QString kListsReady = QStringLiteral(
    "Lists ready! \"Engines list.txt\" and \"Wagons list.txt\" in the Vantorel reports folder.");
const QString kExportFailed = QStringLiteral("The list \"%1\" could not be written:\n%2");

// Figures always use ',' for thousands and '.' for decimals, whatever the machine's
// regional settings, so the exports read the same everywhere.
const QLocale& figureLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Names that are not regular files (missing entries, folders) add nothing to the sum.
qint64 sizeOfFiles(const QString& folder, const QStringList& names)
{
    qint64 sum = 0;
    for (const QString& name : names) {
        const QFileInfo info(MstsPath::join(folder, name));
        if (info.isFile())
            sum += info.size();
    }
    return sum;
}

qint64 sizeOfSubFolder(const QString& folder, const QString& subFolder)
{
    // A sub-folder that cannot be resolved or is not a directory adds 0; otherwise the files
    // listFiles reports in it are summed.
    const MstsPath::Resolved r = MstsPath::resolve(folder, subFolder);
    if (!r.found() || !QFileInfo(r.path).isDir())
        return 0;
    return sizeOfFiles(r.path, MstsPath::listFiles(r.path));
}

} // namespace

int Statistics::unitCount(const UnitTable& table)
{
    int n = 0;
    while (n < table.count() && !table.at(n).fileName.isEmpty())
        ++n;
    return n;
}

CatalogueStatistics Statistics::compute(const UnitTable& engines, const UnitTable& wagons,
                                        const QString& storedConsistsPath,
                                        const QString& storedTrainsetPath)
{
    // Stored paths are turned into on-disk paths first; an empty result skips that part, so its
    // figures stay 0.
    const QString consistsPath = MstsPath::onDisk(storedConsistsPath);
    const QString trainsetPath = MstsPath::onDisk(storedTrainsetPath);
    CatalogueStatistics s;
    s.engineCount = unitCount(engines);

    if (!consistsPath.isEmpty()) {
        const QStringList consists = MstsPath::listFiles(consistsPath, QStringLiteral("*.CON"));
        s.consistCount = int(consists.size());
        s.consistBytes = sizeOfFiles(consistsPath, consists);
    }

    if (!trainsetPath.isEmpty()) {
        for (const QString& name : MstsPath::listFolders(trainsetPath)) {
            const QString folder = MstsPath::join(trainsetPath, name);
            // Only the last seven characters are compared, in upper case, so "xdefault" is skipped
            // as well as "Default".
            if (folder.right(7).toUpper() != QStringLiteral("DEFAULT")) {
                const QStringList files = MstsPath::listFiles(folder);
                qsizetype firstEngine = -1;
                // The first file whose last three characters are "ENG" in any case; the loop stops
                // there.
                for (qsizetype i = 0; i < files.size() && firstEngine < 0; ++i) {
                    if (files[i].right(3).toUpper() == QStringLiteral("ENG"))
                        firstEngine = i;
                }
                // A folder with no engine file counts all of its files as wagon space.
                if (firstEngine < 0) {
                    s.wagonBytes += sizeOfFiles(folder, files);
                } else {
                    // Files met before the engine file count as wagon space as well.
                    s.wagonBytes += sizeOfFiles(folder, files.mid(0, firstEngine));
                    // Every file counts as engine space, so files before the engine file are in
                    // both sums: A.WAG (100) then B.ENG (200) adds 100 to wagonBytes and 300 to
                    // engineBytes.
                    s.engineBytes += sizeOfFiles(folder, files);
                    s.cabviewBytes += sizeOfSubFolder(folder, QStringLiteral("CABVIEW"));
                    s.soundBytes += sizeOfSubFolder(folder, QStringLiteral("SOUND"));
                }
            }
            // Recomputed after each folder from the running sums, so after the loop it holds the
            // final total.
            s.engineTotalBytes = s.engineBytes + s.cabviewBytes + s.soundBytes;
        }
    }

    s.wagonCount = unitCount(wagons);
    return s;
}

QString Statistics::countText(qint64 count)
{
    return QString::number(count) + u' ';
}

QString Statistics::byteText(qint64 bytes)
{
    // Zero shows a single blank rather than "0 ".
    if (bytes == 0)
        return QStringLiteral(" ");
    return figureLocale().toString(bytes) + u' ';
}

QString Statistics::megabyteText(qint64 bytes)
{
    // 1,536,000 bytes gives 1536000 / 1024 = 1500, then / 1000 = 1.5, shown as "1.50 ".
    const double megabytes = double(bytes) / 1024.0 / 1000.0;
    return figureLocale().toString(megabytes, 'f', 2) + u' ';
}

QString Statistics::decimalText(float value)
{
    // The 'g' form with 7 significant digits drops trailing zeros (80.45f gives "80.45"); values
    // of eight or more integer digits come out in exponent form, e.g. 12345678 as "1.234568e+07".
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(double(value), 'g', 7);
}

QString Statistics::exportFileName(UnitKind kind, ExportLayout layout)
{
    const bool engine = kind == UnitKind::Engine;
    if (layout == ExportLayout::FileNamesOnly)
        return engine ? QStringLiteral("Engs1.txt") : QStringLiteral("Wags1.txt");
    return engine ? QStringLiteral("Engines list.txt") : QStringLiteral("Wagons list.txt");
}

QByteArray Statistics::exportBytes(const UnitTable& table, UnitKind kind, ExportLayout layout)
{
    QString text;
    // Only entries up to the first empty fileName are exported.
    const int n = unitCount(table);
    for (int i = 0; i < n; ++i) {
        const UnitRecord& unit = table.at(i);
        if (layout == ExportLayout::FileNamesOnly) {
            text += unit.fileName + QStringLiteral("\r\n");
            continue;
        }
        // Engines have maxPower as stored, before mass and length; wagons have no power field; the
        // folder path is always last.
        QStringList fields{unit.unitType,     unit.displayName, unit.fileName,
                           unit.folderName,   unit.frontCoupler, unit.rearCoupler};
        if (kind == UnitKind::Engine)
            fields << unit.maxPower << decimalText(unit.mass) << decimalText(unit.length);
        else
            fields << decimalText(unit.mass) << decimalText(unit.length);
        fields << QDir::toNativeSeparators(unit.folderPath);

        for (qsizetype f = 0; f < fields.size(); ++f) {
            const bool last = f == fields.size() - 1;
            // For fields A and B, CommaDelimited writes "A<tab>","B" (the tab sits inside the
            // quotes), while Spreadsheet writes A\B.
            if (layout == ExportLayout::CommaDelimited)
                text += last ? u'"' + fields[f] + u'"' : u'"' + fields[f] + QStringLiteral("\t\",");
            else
                text += last ? fields[f] : fields[f] + u'\\';
        }
        text += QStringLiteral("\r\n");
    }
    // The whole list is converted to 8-bit in one step.
    return toAnsi(text);
}

bool Statistics::writeExports(const UnitTable& engines, const UnitTable& wagons,
                              ExportLayout layout, const QString& folder)
{
    bool allWritten = true;
    // Holds references to the two tables; the engine file is written first.
    const struct {
        const UnitTable& table;
        UnitKind kind;
    } parts[] = {{engines, UnitKind::Engine}, {wagons, UnitKind::Wagon}};
    for (const auto& part : parts) {
        const QString name = exportFileName(part.kind, layout);
        const WriteResult written = writeFileAtomically(
            MstsPath::join(folder, name), exportBytes(part.table, part.kind, layout));
        // A failed engine file does not stop the wagon file from being tried; each failure gets
        // its own message.
        if (!written) {
            allWritten = false;
            showMessage(kExportFailed.arg(name, written.error), MessageIcon::Critical);
        }
    }
    // FileNamesOnly never shows the "Lists ready!" message, because its file names differ from
    // those that message names.
    if (allWritten && layout != ExportLayout::FileNamesOnly)
        showMessage(kListsReady, MessageIcon::Information);
    return allWritten;
}

bool Statistics::writeExports(const UnitTable& engines, const UnitTable& wagons,
                              ExportLayout layout)
{
    // The Reports folder is created before writing into it.
    ensureReportsFolder();
    return writeExports(engines, wagons, layout, reportsFolder());
}
