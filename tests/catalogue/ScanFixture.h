/*
 * Gives the unit-scan tests a throw-away installation. SetUp points VANTOREL_HOME at a "program"
 * folder inside a QTemporaryDir, creates its Reports folder and an msts/TRAINS/TRAINSET tree, and
 * clears MstsPath's cache. TearDown puts the old variable back and clears the cache again. The
 * helpers write unit files into TRAINSET subfolders, either as encoded text or as raw bytes, and
 * read the start-error report back. The free functions build the CR LF texts of a complete engine
 * and a complete wagon, which tests then rewrite.
 */
#pragma once

#include "catalogue/StartErrorReport.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A throw-away installation (TRAINS/TRAINSET) and program folder (for Reports).
class ScanFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary directory could not be made, every later path would point nowhere, so
        // the test stops here.
        ASSERT_TRUE(m_dir.isValid());
        // qgetenv gives a null array when the variable is unset, and TearDown uses isNull on it to
        // choose between unsetting and restoring.
        m_oldHome = qgetenv("VANTOREL_HOME");
        qputenv("VANTOREL_HOME", m_dir.filePath(QStringLiteral("program")).toLocal8Bit());
        // This call comes after the variable is set, so the Reports folder is made under the
        // temporary program folder.
        ASSERT_TRUE(ensureReportsFolder());
        trainset = m_dir.filePath(QStringLiteral("msts/TRAINS/TRAINSET"));
        ASSERT_TRUE(QDir().mkpath(trainset));
        // Clearing here means no path cached by an earlier test points into another, already
        // deleted, temporary tree.
        MstsPath::clearCache();
    }

    void TearDown() override
    {
        if (m_oldHome.isNull())
            qunsetenv("VANTOREL_HOME");
        else
            qputenv("VANTOREL_HOME", m_oldHome);
        // Clearing again means later tests can't see paths inside this fixture's temporary
        // directory, which is deleted with m_dir.
        MstsPath::clearCache();
    }

    // mkpath also succeeds when the folder already exists, so tests may call this both before
    // writing and again to get the folder to read.
    QString folder(const QString& name)
    {
        const QString path = MstsPath::join(trainset, name);
        QDir().mkpath(path);
        return path;
    }

    // Writes text (CR LF line ends as given) as FF FE + UTF-16LE.
    QString writeUnit(const QString& folderName, const QString& fileName, const QString& text)
    {
        return writeBytes(folderName, fileName, encodeMstsUnicode(text));
    }

    QString writeBytes(const QString& folderName, const QString& fileName, const QByteArray& bytes)
    {
        const QString path = MstsPath::join(folder(folderName), fileName);
        QFile f(path);
        // EXPECT rather than ASSERT lets the helper still return the path; if the open fails,
        // nothing is written.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
        f.write(bytes);
        return path;
    }

    QByteArray report() const
    {
        QFile f(startErrorReportPath());
        // A missing report reads as an empty array, so tests can compare against empty without
        // first checking that the file exists.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    bool reportExists() const { return QFile::exists(startErrorReportPath()); }

    // "Folder " + the folder as a native path, as the blocks end.
    QString folderLine(const QString& folderName) const
    {
        // For "LOCO" this gives "Folder " plus the TRAINSET/LOCO path plus CR LF, the closing line
        // that the scan tests' block helpers append.
        return QStringLiteral("Folder ") + MstsPath::join(trainset, folderName)
            + QStringLiteral("\r\n");
    }

    QString trainset;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// File texts that every scan step accepts. Line ends are CR LF; nesting by tabs.
inline QString lines(std::initializer_list<const char*> list)
{
    QString s;
    // Every entry gets CR LF, the last one included, so {"a", ""} gives "a" CR LF CR LF.
    for (const char* l : list)
        s += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return s;
}

inline QString goodEngine(const QString& name = QStringLiteral("loco"))
{
    QString s = lines({
        "SIMISA@@@@@@@@@@JINX0D0t______",
        "",
        "Wagon ( NAME",
        "\tType ( Engine )",
        "\tWagonShape ( NAME.s )",
        "\tSize ( 3.05m 4.2m 20.5m )",
        "\tMass ( 80.456t )",
        "\tCoupling (",
        "\t\tType ( Automatic )",
        "\t\tSpring ( Stiffness ( 1e6N/m 5e6N/m ) Damping ( 1e6N/m/s 1e6N/m/s ) Break ( 1e7N 1e7N ) r0 ( 0cm 5cm ) )",
        "\t)",
        "\tCoupling (",
        "\t\tType ( Chain )",
        "\t)",
        "\tAdheasion ( 0.2 0.4 2 0 )",
        "\tBrakeEquipmentType ( \"Handbrake, Brake_Pipe\" )",
        ")",
        "Engine ( NAME",
        "\tType ( Diesel )",
        "\tMaxPower ( 2385kW )",
        "\tCabView ( NAME.cvf )",
        "\tName ( \"Class 66\" )",
        "\tDescription ( \"A heavy freight engine.\" )",
        ")",
    });
    // Every NAME placeholder becomes the name: in the Wagon and Engine lines and in the shape and
    // cab file names. The file written must therefore carry the same name.
    s.replace(QStringLiteral("NAME"), name);
    return s;
}

inline QString goodWagon(const QString& name = QStringLiteral("car"))
{
    QString s = lines({
        "SIMISA@@@@@@@@@@JINX0D0t______",
        "",
        "Wagon ( NAME",
        "\tType ( Freight )",
        "\tName ( \"Box car\" )",
        "\tWagonShape ( NAME.s )",
        "\tSize ( 3m 4m 15.25m )",
        "\tMass ( 30t )",
        "\tCoupling (",
        "\t\tType ( Bar )",
        "\t)",
        "\tCoupling (",
        "\t\tType ( Chain )",
        "\t)",
        "\tAdheasion ( 0.2 0.4 2 0 )",
        "\tBrakeEquipmentType ( \"Handbrake\" )",
        ")",
    });
    // As for the engine, the one name fills the Wagon line and the shape file, so it must match
    // the file name the test writes.
    s.replace(QStringLiteral("NAME"), name);
    return s;
}
