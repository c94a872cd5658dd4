#pragma once

#include "common/MstsText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

// Small activity files for the loose-consist editor tests, shaped like the ones MSTS
// writes: FF FE, UTF-16LE, CR LF, blocks nested by tabs.
struct LooseUnitLine {
    bool engine = false;
    QString name;
    QString folder;
};
using LooseConsistPlan = QVector<LooseUnitLine>;

inline LooseUnitLine wagonLine(const QString& name, const QString& folder) { return {false, name, folder}; }
inline LooseUnitLine engineLine(const QString& name, const QString& folder) { return {true, name, folder}; }

inline QString quotedIfBlank(const QString& value)
{
    return value.contains(u' ') ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

inline QString activityText(const QString& name, const QVector<LooseConsistPlan>& looseConsists)
{
    QStringList lines;
    auto add = [&lines](int depth, const QString& text) { lines.append(QString(depth, u'\t') + text); };
    add(0, QString::fromLatin1(kMstsHeader));
    add(0, QString());
    add(0, QStringLiteral("Tr_Activity ("));
    add(1, QStringLiteral("Tr_Activity_Header ("));
    add(2, QStringLiteral("Name ( \"%1\" )").arg(name));
    add(1, QStringLiteral(")"));
    add(1, QStringLiteral("Tr_Activity_File ("));
    add(2, QStringLiteral("ActivityObjects ("));
    for (int l = 0; l < looseConsists.size(); ++l) {
        add(3, QStringLiteral("ActivityObject ("));
        add(4, QStringLiteral("ObjectType ( WagonsList )"));
        add(4, QStringLiteral("Train_Config ("));
        add(5, QStringLiteral("TrainCfg ( \"\""));
        add(6, QStringLiteral("Name ( \"Loose consist.\" )"));
        add(6, QStringLiteral("Serial ( 1 )"));
        for (int u = 0; u < looseConsists[l].size(); ++u) {
            const LooseUnitLine& unit = looseConsists[l][u];
            add(6, unit.engine ? QStringLiteral("Engine (") : QStringLiteral("Wagon ("));
            add(7, QStringLiteral("%1 ( %2 %3 )")
                       .arg(unit.engine ? QStringLiteral("EngineData") : QStringLiteral("WagonData"),
                            quotedIfBlank(unit.name), quotedIfBlank(unit.folder)));
            add(7, QStringLiteral("UiD ( %1 )").arg(u));
            add(6, QStringLiteral(")"));
        }
        add(5, QStringLiteral(")"));
        add(4, QStringLiteral(")"));
        add(4, QStringLiteral("Direction ( 1 )"));
        add(4, QStringLiteral("ID ( %1 )").arg(l + 1));
        add(4, QStringLiteral("Tile ( -12255 14150 522.424 129.252 )"));
        add(3, QStringLiteral(")"));
    }
    add(2, QStringLiteral(")"));
    add(1, QStringLiteral(")"));
    add(0, QStringLiteral(")"));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// The same activity with tabs, or blanks and tabs, between its keywords and their "(",
// as people write them by hand.
inline QString withTabbedKeywords(QString text)
{
    return text.replace(QStringLiteral("\tName ( "), QStringLiteral("\tName \t( "))
        .replace(QStringLiteral("Train_Config ("), QStringLiteral("Train_Config\t("))
        .replace(QStringLiteral("WagonData ("), QStringLiteral("WagonData\t("))
        .replace(QStringLiteral("EngineData ("), QStringLiteral("EngineData \t\t("))
        .replace(QStringLiteral("Direction ("), QStringLiteral("Direction\t("));
}

// The same with tabs, and blanks and tabs, between and around the values of each bare
// reference ("( W1 Freight )" becomes "(\tW1 \tFreight\t)").
inline QString withTabbedValues(QString text)
{
    static const QRegularExpression bare(QStringLiteral("\\( ([^\\s\"()]+) ([^\\s\"()]+) \\)"));
    return text.replace(bare, QStringLiteral("(\t\\1 \t\\2\t)"));
}

// The same with runs of blanks and tabs around the values of each unit reference, after
// its "(" too ("Data ( W1 Freight )" becomes "Data (  W1   Freight \t )").
inline QString withSpreadValues(QString text)
{
    static const QRegularExpression reference(QStringLiteral("(Data) \\( (\\S+) (\\S.*) \\)"));
    return text.replace(reference, QStringLiteral("\\1 (  \\2   \\3 \t )"));
}

inline QByteArray unicodeBytes(const QString& text)
{
    return encodeMstsUnicode(text);
}

inline bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
