#pragma once

#include "ControlsOnScreen.h"
#include "TextFit.h"

#include "common/AppState.h"
#include "common/Questions.h"
#include "common/Settings.h"
#include "common/UnitRecord.h"
#include "common/WindowPlacement.h"
#include "consist/ConsistModel.h"
#include "consist/frmQtd.h"
#include "shell/frmMain.h"
#include "shell/PathPickerWidget.h"
#include "tests/support/ModalAnswers.h"
#include "tools/mstsgen/MstsGenerator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// A window of the program and how to make it.
struct NamedWindow {
    const char* name;
    std::function<QWidget*()> make;
};

// A generated installation with long unit names, a program folder and a trash of our
// own, and the checks every window test makes.
class WindowFitFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && msts.isValid());
        qputenv("VANTOREL_HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/xdg")).toUtf8());
        GeneratorOptions options;
        options.outDir = msts.path();
        options.engines = 8;
        options.wagons = 12;
        options.consists = 3;
        options.routes = 1;
        options.activitiesPerRoute = 1;
        options.seed = 5;
        generated = MstsGenerator().generate(options);
        ASSERT_TRUE(generated.ok) << qPrintable(generated.error);
    }

    void TearDown() override
    {
        qunsetenv("VANTOREL_HOME");
        qunsetenv("XDG_DATA_HOME");
    }

    void writeFullEditionSettings()
    {
        SettingsRecord s;
        s.setText(Setting::mstsPath, generated.mstsPath);
        s.setText(Setting::consistsPath, generated.consistsPath);
        s.setText(Setting::trainsetPath, generated.trainsetPath);
        s.setText(Setting::soundPath, generated.soundPath);
        s.setText(Setting::editorPath, QStringLiteral("/usr/bin/editor"));
        s.setText(Setting::viewerPath, QStringLiteral("NO"));
        ASSERT_TRUE(writeSettings(s));
    }

    // A strip of the longest engine names, and counters as large as a big
    // installation makes them (the tables' own limits are four digits; six must fit).
    void fillStripAndCounters()
    {
        model = main->findChild<ConsistModel*>();
        ASSERT_TRUE(model);
        QList<QListWidgetItem*> lines;
        for (int row = 0; row < main->locList->count(); ++row)
            lines << main->locList->item(row);
        std::sort(lines.begin(), lines.end(),
                  [](auto* a, auto* b) { return a->text().size() > b->text().size(); });
        // Names as real installations have them: long, and with a word wider than a
        // picture.
        const QString names[] = {
            QStringLiteral("Amtrak GE P42DC Genesis No. 115 Phase V livery with ditch lights"),
            QStringLiteral("Schienenfahrzeugüberführungswagen"),
            QStringLiteral("BR 218 Diesel"),
        };
        for (int i = 0; i < lines.size() && i < 6; ++i) {
            const int index = frmMain::tableIndexOf(lines[i]);
            if (i < 3 && index >= 0)
                state.engineTable.entry(index).displayName = names[i];
            model->addUnitFromList(true, main->unitIndexOf(lines[i]));
        }
        main->Label3->setText(QStringLiteral("888888"));
        main->Label4->setText(QStringLiteral("888888"));
    }

    // The quantity prompt with the longest wagon name of the list.
    QWidget* longestQuantityPrompt(QWidget* parent)
    {
        QString longest;
        for (int row = 0; row < main->wagList->count(); ++row) {
            const QString line = main->wagList->item(row)->text();
            const QString name = line.left(line.indexOf(u'[')).trimmed();
            if (name.size() > longest.size())
                longest = name;
        }
        auto* prompt = new frmQtd(parent);
        prompt->setWagonName(longest);
        return prompt;
    }

    // Shows the window as the user first sees it, and checks it.
    void expectAllTextsFit(const QString& name, QWidget* window)
    {
        ASSERT_TRUE(window) << qPrintable(name);
        window->show();
        QApplication::processEvents();
        const QList<TextFit::Clipped> clipped = TextFit::clippedTexts(window);
        EXPECT_TRUE(clipped.isEmpty()) << qPrintable(name) << " at " << dpi() << " dpi:\n"
                                       << TextFit::describe(clipped);
        // A list that leaves part of its lines out of sight cuts them at its edge.
        const QList<ControlsOnScreen::Problem> elided = ControlsOnScreen::elidedRows(window);
        EXPECT_TRUE(elided.isEmpty()) << qPrintable(name) << " at " << dpi() << " dpi:\n"
                                      << ControlsOnScreen::describe(elided);
        // A text that needs room gets it; it is never made too small to read.
        QList<TextFit::Clipped> small = TextFit::smallTexts(window, 8.0);
        small.removeIf([](const TextFit::Clipped& c) { return designedSmall().contains(c.control); });
        EXPECT_TRUE(small.isEmpty()) << qPrintable(name) << " at " << dpi() << " dpi, below 8 pt:\n"
                                     << TextFit::describe(small);
    }

    // Controls whose design font is below 8 pt: the lists' one-letter refresh buttons.
    static const QStringList& designedSmall()
    {
        static const QStringList names{QStringLiteral("frmMainClient/Command1"),
                                       QStringLiteral("frmMainClient/Command2")};
        return names;
    }

    void expectAllWindowsFit(const QList<NamedWindow>& windows)
    {
        for (const NamedWindow& w : windows) {
            QPointer<QWidget> window = w.make();
            expectAllTextsFit(QString::fromLatin1(w.name), window);
            if (window) {
                window->hide();
                delete window;
            }
        }
    }

    // Without its screen file the second run would quietly repeat the first.
    static void expectScreenOfThisRun()
    {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const qreal expected = platform.contains("screen150") ? 144.0 : 96.0;
        EXPECT_EQ(dpi(), expected) << platform.constData();
        EXPECT_EQ(QApplication::primaryScreen()->devicePixelRatio(), 1.0);
    }

    static qreal dpi() { return QApplication::primaryScreen()->logicalDotsPerInch(); }

    // A folder with more sub-folders and programs than a picker's lists show at once.
    QString crowdedProgramsFolder()
    {
        const QString folder = home.path() + QStringLiteral("/Programs");
        for (int i = 1; i <= 30; ++i) {
            EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/Folder %1").arg(i, 2, 10, QLatin1Char('0'))));
            QFile program(folder + QStringLiteral("/tool%1").arg(i, 2, 10, QLatin1Char('0')));
            EXPECT_TRUE(program.open(QIODevice::WriteOnly));
            program.setPermissions(program.permissions() | QFile::ExeOwner);
        }
        return folder;
    }

    // Lines of list that lie partly in its view: those its lower edge cuts.
    static QStringList cutRows(const QListWidget* list)
    {
        QStringList cut;
        const QRect view = list->viewport()->rect();
        for (int row = 0; row < list->count(); ++row) {
            const QRect line = list->visualItemRect(list->item(row));
            if (line.intersects(view) && !view.contains(line))
                cut << list->item(row)->text();
        }
        return cut;
    }

    // Opens the editor, viewer and screenshot-folder pickers from the Options menu by
    // clicks, as the user does, and looks at their lists: every line in view whole, in
    // the window size of the design.
    void expectPickerListsShowWholeRows(const QString& where)
    {
        struct Picker {
            const char* menuItem;
            const char* window;
            QSize designTwips;
        };
        const Picker pickers[] = {{"mnuEditor", "frmEditor", {5415, 3990}},
                                  {"mnu3Dviewer", "frm3DViewer", {5415, 3990}},
                                  {"mnuScreenshots", "frmScrshots", {5385, 3720}}};
        for (const Picker& picker : pickers) {
            SCOPED_TRACE(std::string(picker.window) + " in " + where.toStdString());
            QStringList looked;
            ModalAnswers answers;
            answers.act = [&](QWidget* modal) {
                // "Other" in the editor question opens the editor picker.
                if (modal->objectName() == QLatin1String("Defeditor")) {
                    auto* other = modal->findChild<QAbstractButton*>(QStringLiteral("Other"));
                    ASSERT_TRUE(other);
                    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(4, other->height() / 2));
                    return;
                }
                looked << modal->objectName();
                QApplication::processEvents();
                EXPECT_NEAR(modal->width(), twipsToPixels(picker.designTwips.width(), modal), 2);
                EXPECT_NEAR(modal->height(), twipsToPixels(picker.designTwips.height(), modal), 2);
                auto* lists = modal->findChild<PathPickerWidget*>();
                ASSERT_TRUE(lists);
                for (QListWidget* list : {lists->Dir1, lists->File1}) {
                    if (!list)
                        continue;
                    EXPECT_GT(list->count(), 8) << qPrintable(list->objectName());
                    EXPECT_GE(list->viewport()->height(), list->visualItemRect(list->item(0)).height() * 3)
                        << qPrintable(list->objectName()) << " shows fewer than three lines";
                    const QStringList cut = cutRows(list);
                    EXPECT_TRUE(cut.isEmpty()) << qPrintable(list->objectName()) << " at " << dpi() << " dpi cuts "
                                               << qPrintable(cut.join(QStringLiteral(", ")));
                }
                auto* cancel = modal->findChild<QAbstractButton*>(QStringLiteral("Command2"));
                ASSERT_TRUE(cancel);
                QTest::mouseClick(cancel, Qt::LeftButton);
            };
            QMenu* menu = main->findChild<QMenu*>(QStringLiteral("mnuOptions"));
            ASSERT_TRUE(menu);
            QMenuBar* bar = main->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            QAction* item = main->menuItem(QString::fromLatin1(picker.menuItem));
            ASSERT_TRUE(item);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            EXPECT_EQ(looked, QStringList{QString::fromLatin1(picker.window)});
        }
    }

    QTemporaryDir home;
    QTemporaryDir msts;
    GeneratorResult generated;
    ScopedScriptedQuestions answers;
    AppState state;
    std::unique_ptr<frmMain> main;
    ConsistModel* model = nullptr;
};
