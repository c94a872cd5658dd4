#pragma once

#include "BracketBalance.h"
#include "catalogue/UnitKind.h"
#include "catalogue/UnitScan.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// Unit file texts reshaped the ways real files are laid out, for the parameter editor's
// tests: couplers the file has no place for, and a Name statement that shares its line
// with its block's ")". Each takes and gives a whole text with CR LF line ends.
namespace UnitTextShapes {

// A generated engine or wagon file's text with the given couplers.
inline QString generatedUnitText(bool engine, const QString& name, const QString& displayName,
                                 const QStringList& couplings)
{
    if (engine) {
        EngineSpec made;
        made.wagonName = name;
        made.displayName = displayName;
        made.couplingTypes = couplings;
        return engineFileText(made);
    }
    WagonSpec made;
    made.wagonName = name;
    made.displayName = displayName;
    made.couplingTypes = couplings;
    return wagonFileText(made);
}

inline bool opensWith(const QString& line, const char* keyword)
{
    return QRegularExpression(QStringLiteral("^\\s*%1\\s*\\(").arg(QLatin1String(keyword)),
                              QRegularExpression::CaseInsensitiveOption)
        .match(line)
        .hasMatch();
}

// Takes every Coupling block out of lines (from its Coupling line to the line that
// closes it) and gives them in order; at: where the first one stood, or -1.
inline QStringList takeCouplingBlocks(QStringList& lines, qsizetype& at)
{
    QStringList taken;
    at = -1;
    for (qsizetype i = 0; i < lines.size();) {
        if (!opensWith(lines[i], "Coupling")) {
            ++i;
            continue;
        }
        if (at < 0)
            at = i;
        int depth = 0;
        do {
            depth += bracketsAndQuote(lines[i]).first;
            taken.append(lines.takeAt(i));
        } while (depth > 0 && i < lines.size());
    }
    return taken;
}

// The Coupling blocks moved to just after the BrakeEquipmentType line.
inline QString couplingsAfterBrakes(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    qsizetype at = -1;
    const QStringList blocks = takeCouplingBlocks(lines, at);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(QStringLiteral("BrakeEquipmentType"), Qt::CaseInsensitive)) {
            for (qsizetype b = 0; b < blocks.size(); ++b)
                lines.insert(i + 1 + b, blocks[b]);
            break;
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

// The Coupling blocks replaced by an include of a file that holds them; without
// buffersToo the Buffers block goes there as well, so the file names no coupler at all.
inline QString couplingsFromAnInclude(const QString& text, bool buffersToo = false)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    qsizetype at = -1;
    takeCouplingBlocks(lines, at);
    if (at < 0)
        return text;
    if (buffersToo) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!opensWith(lines[i], "Buffers"))
                continue;
            int depth = 0;
            do {
                depth += bracketsAndQuote(lines[i]).first;
                lines.removeAt(i);
            } while (depth > 0 && i < lines.size());
            break;
        }
    }
    lines.insert(at, QStringLiteral("\tInclude ( \"couplers.inc\" )"));
    return lines.join(QStringLiteral("\r\n"));
}

// Every Coupling block's Type names `word`.
inline QString couplingWords(const QString& text, const QString& word)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    bool inCoupling = false;
    for (QString& line : lines) {
        if (opensWith(line, "Coupling"))
            inCoupling = true;
        else if (inCoupling && opensWith(line, "Type")) {
            static const QRegularExpression value(QStringLiteral("\\(.*\\)"));
            line.replace(value, QStringLiteral("( ") + word + QStringLiteral(" )"));
            inCoupling = false;
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

// The first Name statement moved onto the line that closes its block, as
// Name ( "..." ) ). A Description between them goes: an engine's reading stops at its
// Description, and a Name after it would not be read at all.
inline QString nameClosesItsBlock(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qsizetype name = 0; name < lines.size(); ++name) {
        if (!opensWith(lines[name], "Name"))
            continue;
        const QString statement = lines.takeAt(name);
        // The block's ")" is the first line from here on that takes the depth below zero.
        int depth = 0;
        for (qsizetype i = name; i < lines.size(); ++i) {
            if (opensWith(lines[i], "Description")) {
                int inner = 0;
                do {
                    inner += bracketsAndQuote(lines[i]).first;
                    lines.removeAt(i);
                } while (inner > 0 && i < lines.size());
                --i;
                continue;
            }
            depth += bracketsAndQuote(lines[i]).first;
            if (depth < 0) {
                lines[i] = statement + QStringLiteral(" )");
                return lines.join(QStringLiteral("\r\n"));
            }
        }
        return text;
    }
    return text;
}

// A fresh scan of one unit file, as the catalogue reads it.
inline UnitFileOutcome scanOf(UnitKind kind, const QString& path)
{
    const QFileInfo file(path);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    return kind == UnitKind::Engine ? readEngineFile(file.fileName(), folder) : readWagonFile(file.fileName(), folder);
}

} // namespace UnitTextShapes
