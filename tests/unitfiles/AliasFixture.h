#pragma once

#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/ProgramFolder.h"
#include "common/Questions.h"
#include "common/UnitRecord.h"
#include "unitfiles/AliasTexts.h"
#include "unitfiles/Aliasing.h"

#include "AsAnotherUser.h"
#include "SmallDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <utility>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A small installation of engines with cab views and sounds, a program folder and a
// trash of their own.
class AliasFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && msts.isValid() && trash.isValid());
        oldHome = qgetenv("VANTOREL_HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("VANTOREL_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", trash.path().toUtf8());
        QDir().mkpath(trainset());
        MstsPath::clearCache();
    }
    void TearDown() override
    {
        qputenv("VANTOREL_HOME", oldHome);
        qputenv("XDG_DATA_HOME", oldData);
        MstsPath::clearCache();
    }

    QString trainset() const { return msts.path() + QStringLiteral("/TRAINS/TRAINSET"); }

    AliasContext context()
    {
        return AliasContext{engines, trainset(), true, [this](bool on) { busyLevel = on ? 1 : 0; }};
    }

    static QByteArray unicode(std::initializer_list<QString> lines) { return unicode(QStringList(lines)); }
    static QByteArray unicode(const QStringList& lines)
    {
        QString text;
        for (const QString& line : lines)
            text += line + QStringLiteral("\r\n");
        return encodeMstsUnicode(text);
    }
    static QByteArray cvf(const QStringList& lines) { return unicode(QStringList{QString::fromLatin1(kMstsHeader)} + lines); }
    static QByteArray sms(const QStringList& lines) { return cvf(lines); }

    void writeFile(const QString& relative, const QByteArray& bytes)
    {
        const QString path = trainset() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
        f.close();
        MstsPath::clearCache();
    }
    QByteArray fileBytes(const QString& relative) const
    {
        QFile f(trainset() + u'/' + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList listing(const QString& relative) const
    {
        return QDir(trainset() + u'/' + relative).entryList(QDir::Files, QDir::Name);
    }
    QByteArray trashed(const QString& relative) const
    {
        QFile f(trash.path() + QStringLiteral("/Trash/files/") + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<not in the trash>");
    }
    // Every file below TRAINSET with its content.
    QMap<QString, QByteArray> snapshotTree() const
    {
        QMap<QString, QByteArray> tree;
        QDirIterator it(trainset(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            tree.insert(QDir(trainset()).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : "?");
        }
        return tree;
    }

    // An engine in its own folder; lines empty gives a small engine of that name.
    void addEngine(const QString& folder, const QString& fileName, QStringList lines,
                   const QList<std::pair<QString, QByteArray>>& files)
    {
        if (lines.isEmpty())
            lines = {"Wagon ( " + folder, ")"};
        addEngineInFolder(folder, fileName, lines);
        for (const auto& [relative, bytes] : files)
            writeFile(folder + u'/' + relative, bytes);
    }
    void addEngineInFolder(const QString& folder, const QString& fileName, const QStringList& lines,
                           const QString& displayName = {})
    {
        writeFile(folder + u'/' + fileName, unicode(QStringList{QString::fromLatin1(kMstsHeader)} + lines));
        UnitRecord unit;
        unit.folderPath = trainset() + u'/' + folder;
        unit.folderName = folder;
        unit.fileName = fileName;
        unit.displayName = displayName.isEmpty() ? fileName : displayName;
        engines.add(unit);
    }

    // dash9.eng: cab and sound source; Target.eng: an engine with a cab view and
    // sounds of its own; other.eng: a sound source with one Sound line.
    void addStandardEngines()
    {
        addEngine("DASH9", "dash9.eng",
                  {"Wagon ( Dash9", "\tSound ( \"d9eng.sms\" )", "\tEngine ( Dash9", "\t\tCabView ( dash9.cvf )",
                   "\t\tSound ( \"d9cab.sms\" )", ")"},
                  {{"CABVIEW/dash9.cvf", cvf({"Graphic ( front.ace )", "Graphic ( \"dial one.ace\" )", "Position ( 1 2 )"})},
                   {"CABVIEW/front.ace", "ace"},
                   {"SOUND/d9eng.sms", sms({"File ( \"horn.wav\" -1 )", "Files ( \"a.wav\" \"b.wav\" \"c.wav\" )"})},
                   {"SOUND/d9cab.sms", sms({"File ( \"cab.wav\" -1 )"})}});
        addEngineInFolder("TARGET", "Target.eng",
                          {"Wagon ( Target", "\tSound ( \"teng.sms\" )", "\tEngine ( Target", "\t\tCabView ( target.cvf )",
                           "\t\tSound ( \"tcab.sms\" )", ")"},
                          "Target engine");
        writeFile("TARGET/CABVIEW/target.cvf", cvf({"Graphic ( old.ace )"}));
        writeFile("TARGET/CABVIEW/old.ace", "ace");
        writeFile("TARGET/SOUND/teng.sms", sms({"File ( \"old.wav\" -1 )"}));
        writeFile("TARGET/SOUND/tcab.sms", sms({"File ( \"old.wav\" -1 )"}));
        writeFile("TARGET/SOUND/old.wav", "wav");
        addEngine("OTHER", "other.eng", {"Wagon ( Other", "\tSound ( \"o.sms\" )", ")"},
                  {{"SOUND/o.sms", sms({"File ( \"o.wav\" -1 )"})}});
    }

    // An alias of Target.eng from dash9.eng stopped, as a kill would stop it, right after
    // it backed up Target's cab-view and sound files and before it backed up the engine
    // file: the backup folder holds complete copies and no engine backup belongs to it.
    // False when the alias ran past that point.
    bool aliasStoppedBeforeTheEngineBackup()
    {
        struct Stopped {};
        const QString soundBackup = trainset() + "/TARGET/TARGET.ENG.bk.files/SOUND";
        setAliasStepHook([&] {
            if (QFileInfo::exists(soundBackup))
                throw Stopped{};
        });
        bool stopped = false;
        try {
            aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"});
        } catch (const Stopped&) {
            stopped = true;
        }
        setAliasStepHook({});
        MstsPath::clearCache();
        return stopped && !QFileInfo::exists(trainset() + "/TARGET/TARGET.ENG.bk");
    }

    // An alias of Target.eng from dash9.eng that fails on a full disk right after putInPlace
    // has put something in place of the cab view the alias wrote: whether the alias failed
    // with one message that names that cab view as not put back.
    ::testing::AssertionResult failedAliasNamesTheCabViewPutInPlace(const std::function<void()>& putInPlace)
    {
        const QString written = trainset() + "/TARGET/CABVIEW/dash9.cvf";
        std::optional<FileSizeLimit> full;
        setAliasStepHook([&] {
            if (full || !QFileInfo::exists(written))
                return;
            QFile::remove(written);
            putInPlace();
            full.emplace(0);
        });
        answers.script.asked.clear();
        const bool aliased = aliasFromEngine(context(), {3, "Target.eng", "dash9.eng", "dash9.eng"});
        setAliasStepHook({});
        full.reset();
        if (aliased)
            return ::testing::AssertionFailure() << "the alias was made";
        if (answers.script.asked.size() != 1)
            return ::testing::AssertionFailure() << answers.script.asked.size() << " messages";
        const QString said = answers.script.asked[0].text;
        if (!said.section(AliasTexts::kNotPutBack + u'\n', 1).split(u'\n').contains(QDir::toNativeSeparators(written)))
            return ::testing::AssertionFailure() << said.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Restore's words when it brought everything back: the engine restored, and the
    // files of its folders it sent to the trash (below TRAINSET) that no alias wrote named.
    QString restoredWith(const QStringList& trashedFiles, const QString& displayName = QStringLiteral("Target engine")) const
    {
        QString text = AliasTexts::restored(displayName);
        if (!trashedFiles.isEmpty())
            text += u'\n' + AliasTexts::kMovedToTrash;
        for (const QString& file : trashedFiles)
            text += u'\n' + QDir::toNativeSeparators(trainset() + u'/' + file);
        return text;
    }
    // The same for files the user put under the name of a file the backup brings back.
    QString restoredWithInPlace(const QStringList& trashedFiles) const
    {
        QString text = AliasTexts::restored(QStringLiteral("Target engine")) + u'\n' + AliasTexts::kMovedToTrashInPlace;
        for (const QString& file : trashedFiles)
            text += u'\n' + QDir::toNativeSeparators(trainset() + u'/' + file);
        return text;
    }
    // Whether `text` is the plain word of a restore that brought everything back and
    // took away only what the aliases wrote.
    static bool saysRestoredWhole(const QString& text, const QString& displayName = QStringLiteral("Target engine"))
    {
        return text == AliasTexts::restored(displayName);
    }
    void expectRestoredWhole(const QString& displayName = QStringLiteral("Target engine"))
    {
        expectOnlyMessage(AliasTexts::restored(displayName), MessageIcon::Information);
    }

    void expectOnlyMessage(const QString& text, MessageIcon icon)
    {
        ASSERT_EQ(answers.script.asked.size(), 1) << (answers.script.asked.isEmpty() ? std::string("none") : answers.script.asked.last().text.toStdString());
        EXPECT_EQ(answers.script.asked[0].text.toStdString(), text.toStdString());
        EXPECT_EQ(answers.script.asked[0].icon, icon);
    }

    // Restores the engine (also as another user, in a child) and says what differs from
    // one warning of expected; empty where Restore said just that.
    QString restoreSaysOnly(const QString& expected)
    {
        answers.script.asked.clear();
        if (!restoreEngine(context(), "Target.eng"))
            return QStringLiteral("not taken back");
        if (answers.script.asked.size() != 1)
            return QStringLiteral("said %1 things").arg(answers.script.asked.size());
        if (answers.script.asked[0].text != expected || answers.script.asked[0].icon != MessageIcon::Exclamation)
            return QStringLiteral("said: ") + answers.script.asked[0].text;
        return {};
    }

    // Where another user reaches them: one test restores as an ordinary user.
    TemporaryDirOthersReach home{QStringLiteral("alias-home")};
    TemporaryDirOthersReach msts{QStringLiteral("alias-msts")};
    TemporaryDirOthersReach trash{QStringLiteral("alias-trash")};
    QByteArray oldHome;
    QByteArray oldData;
    UnitTable engines{kEngineTableLimit};
    int busyLevel = 0;
    ScopedScriptedQuestions answers;
};

