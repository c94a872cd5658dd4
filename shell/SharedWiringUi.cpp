/*
 * Builds the main window's collaborators and wires them in through hook structures and named
 * commands: a scan progress reporter, the unit list gestures, the consist model with its strip and
 * totals, the picture window and the shape viewer. The reporter and gestures live in a heap Wiring
 * block that is deleted when the window is destroyed. Most lambdas capture the window and state by
 * reference, so both must outlive every hook set here. The model and strip are returned to the
 * caller.
 */
#include "shell/SharedWiringUi.h"

#include "catalogue/UnitListGestures.h"
#include "catalogue/UnitListItemUi.h"
#include "catalogue/UnitLists.h"
#include "catalogue/UnitScan.h"
#include "catalogue/frmBigOnes.h"
#include "catalogue/frmDesc.h"
#include "catalogue/frmStats.h"
#include "common/AppState.h"
#include "consist/ConsistModel.h"
#include "consist/StripTotalsWidget.h"
#include "consist/StripWidget.h"
#include "consist/frmDep.h"
#include "consist/frmLoadCon.h"
#include "consist/frmMaxVelocity.h"
#include "consist/frmPreview.h"
#include "consist/frmQtd.h"
#include "consist/frmRand.h"
#include "shell/PictureConvertUi.h"
#include "shell/ShapeViewer.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <memory>

namespace {

// The scans report to the splash window (also when it is hidden, after start-up) and,
// in debug mode, to the debug window; each report lets the window repaint.
class ShellScanProgress : public ScanProgress {
public:
    explicit ShellScanProgress(frmMain& window) : m_window(window) {}
    void setStatus(const QString& text) override
    {
        // With no splash window the status is not shown anywhere.
        if (frmSplash* splash = m_window.splash())
            splash->setStatus(text);
    }
    void setRange(int maximum) override
    {
        // The maximum is kept so setValue always lets the final value through.
        m_maximum = maximum;
        // Invalidating the timer makes the first value of a new range paint at once.
        m_lastShown.invalidate();
        if (frmSplash* splash = m_window.splash())
            splash->setMaximum(maximum);
    }
    void setValue(int value) override
    {
        // A scan reports every one of thousands of files; repainting for each kept the
        // main thread from taking the results. The bar moves every few milliseconds,
        // and always shows the end of its range.
        if (m_lastShown.isValid() && m_lastShown.elapsed() < kRepaintMs && value < m_maximum)
            return;
        // Restarting here measures the next gap from this repaint: with 8 ms, values reported 3 ms
        // and 6 ms later are skipped and one 9 ms later is shown, unless a value reaches the
        // maximum.
        m_lastShown.start();
        if (frmSplash* splash = m_window.splash())
            splash->setValue(value);
        // processEvents lets the splash repaint before the scan carries on.
        QApplication::processEvents();
    }
    void showDebug() override { m_window.debugWindow()->show(); }
    void debugFile(const QString& fileName, const QString& folderPath) override
    {
        // The debug window shows the file being read and its folder, repainted at once by
        // processEvents.
        m_window.debugWindow()->lblDebug1->setText(fileName);
        m_window.debugWindow()->lblDebug2->setText(folderPath);
        QApplication::processEvents();
    }
    void debugStep(const QString& text) override
    {
        m_window.debugWindow()->lblDebug3->setText(text);
        QApplication::processEvents();
    }

private:
    static constexpr qint64 kRepaintMs = 8;
    frmMain& m_window;
    int m_maximum = 0;
    // Time since the last painted value; invalid until the first value after setRange.
    QElapsedTimer m_lastShown;
};

UnitListSelection selectionOf(const QListWidget* list)
{
    UnitListSelection selection;
    // With no current item the selection stays default-constructed.
    if (const QListWidgetItem* item = list->currentItem()) {
        selection.line = item->text();
        selection.unit = unitOfItem(item);
    }
    return selection;
}

// What lives as long as the main window and belongs to none of its controls.
struct Wiring {
    std::unique_ptr<ShellScanProgress> progress;
    std::unique_ptr<UnitListGestures> gestures;
    QPointer<frmDesc> steppedDesc; // the picture window whose step buttons are connected
};

} // namespace

SharedWiring connectSharedSubsystems(frmMain& window, AppState& state)
{
    // The block is freed from the window's destroyed signal, so the reporter and gestures live as
    // long as the window.
    auto* wiring = new Wiring;
    QObject::connect(&window, &QObject::destroyed, [wiring] { delete wiring; });

    // ---- Catalogue: scans and list lines ----
    wiring->progress = std::make_unique<ShellScanProgress>(window);
    // Raw pointer captured by the scan hooks; the Wiring block keeps it alive.
    ShellScanProgress* progress = wiring->progress.get();
    frmMain::CatalogueHooks catalogue;
    // Each scan builds its options from state when it runs, so a change of debug mode between
    // scans is picked up.
    catalogue.readEngineFiles = [&state, progress] {
        ScanOptions options;
        options.debugMode = state.debugMode;
        options.lightEdition = state.lightEdition;
        options.progress = progress;
        readEngineFiles(state.paths.trainsetPath, state.engineTable, options);
    };
    catalogue.readWagonFiles = [&state, progress] {
        ScanOptions options;
        options.debugMode = state.debugMode;
        options.lightEdition = state.lightEdition;
        options.progress = progress;
        readWagonFiles(state.paths.trainsetPath, state.wagonTable, options);
    };
    // The list lines are rebuilt from the table with the current filter each time the hook runs.
    catalogue.engineListLines = [&state] { return readEngFilter(state.engineTable, state.paths.engineFilter).lines; };
    catalogue.wagonListLines = [&state] { return readWagFilter(state.wagonTable, state.paths.wagonFilter).lines; };
    window.setCatalogueHooks(catalogue);

    // ---- Picture and description window ----
    // Its previous / next buttons move the selection of the list it follows; that
    // list's click then shows the new line.
    auto descWindow = [&state, &window, wiring]() -> frmDesc* {
        frmDesc* desc = frmDesc::open(state, &window);
        // The step handler is connected only when the window differs from the last one connected,
        // so a reused window never gets it twice; the QPointer turns null when that window is
        // deleted.
        if (wiring->steppedDesc != desc) {
            wiring->steppedDesc = desc;
            QObject::connect(desc, &frmDesc::stepRequested, &window, [&window](const QString& showType, int step) {
                // Any show type other than "locList" steps the wagon list.
                QListWidget* list = showType == QLatin1String("locList") ? window.locList : window.wagList;
                // A negative row leaves the selection where it is.
                const int row = UnitListGestures::steppedRow(list->currentRow(), list->count(), step);
                if (row >= 0)
                    list->setCurrentRow(row);
            });
        }
        return desc;
    };
    frmMain::PictureWindowHooks picture;
    // show goes through descWindow, so the step buttons are connected before the window appears.
    picture.show = [descWindow] { descWindow()->show(); };
    picture.close = [] { frmDesc::closeCurrent(); };
    // current() may be null when no picture window is open.
    picture.isVisible = [] { return frmDesc::current() && frmDesc::current()->isVisible(); };
    picture.showPic = [&window, descWindow](const QString& showType) {
        const bool engines = showType == QLatin1String("locList");
        // The selection is read from the list when the hook runs, not when it was made.
        descWindow()->showPic(showType, selectionOf(engines ? window.locList : window.wagList));
    };
    window.setPictureWindowHooks(picture);

    // ---- List gestures ----
    UnitListGestures::Hooks gestureHooks;
    // The hooks assigned after this call replace whatever the picture window set for the same
    // members.
    frmDesc::fillGestureHooks(gestureHooks, state, &window);
    gestureHooks.openDescription = [descWindow] { descWindow()->show(); };
    // The picture is loaded before show, so the window appears with the selected unit.
    gestureHooks.showDescription = [descWindow](UnitKind kind, const UnitListSelection& selection) {
        frmDesc* desc = descWindow();
        desc->showPic(UnitListGestures::tableNameOf(kind), selection);
        desc->show();
    };
    // The bool tells whether the engine list is meant; every other kind is a wagon.
    gestureHooks.refreshList = [&window](UnitKind kind) { return window.pressRefresh(kind == UnitKind::Engine); };
    gestureHooks.dropUnitLines = [&window](UnitKind kind, const QString& folderName) {
        window.dropUnitLines(kind == UnitKind::Engine, folderName);
    };

    // ---- Consist editor: the model, the strip and the totals ----
    auto* model = new ConsistModel(state, &window);
    // The light options are set before the strip and totals are built on the model.
    if (state.lightEdition)
        model->setOptions(ConsistEditorOptions::light());
    auto* strip = new StripWidget(*model, &window);
    auto* totals = new StripTotalsWidget(*model, &window);
    window.setStripWidgets(strip, totals);

    // The consists that use a unit; a double click there loads one into the editor.
    // The light program's window lists each consist once and has Delete as its default.
    // After a Del (no table index) the unit's folder is gone and the catalogue refreshed.
    gestureHooks.openDependencies = [&state, &window, model](const DependencyTarget& unit) {
        const bool engine = unit.kind == UnitKind::Engine;
        frmDep::open({engine, unit.fileName, unit.folderName, engine ? &state.engineTable : &state.wagonTable,
                      state.paths.trainsetPath, unit.tableIndex < 0},
                     state.paths.consistsPath,
                     [model](const QString& path) {
                         // The same two steps as the loadConsistFile hook below: set the path,
                         // then load.
                         model->setConsistFilePath(path);
                         model->loadConsistFile();
                     },
                     &window, state.lightEdition ? frmDep::Options::light() : frmDep::Options{});
    };
    // Every gesture hook is filled before this line, where the hooks object is handed over.
    wiring->gestures = std::make_unique<UnitListGestures>(state, gestureHooks);
    UnitListGestures* gestures = wiring->gestures.get();
    // The command reads the focus when it runs to choose the list it searches.
    window.setCommand(QStringLiteral("searchForDependencies"), [&window, gestures] {
        // The menu and the toolbar leave the focus where it was: on the list, or on a
        // control whose text then tells that no unit is selected.
        QWidget* focus = window.focusWidget();
        if (focus == window.locList || focus == window.wagList) {
            const bool engines = focus == window.locList;
            gestures->searchForDependencies(engines ? UnitKind::Engine : UnitKind::Wagon,
                                            selectionOf(engines ? window.locList : window.wagList));
            return;
        }
        // From any other control the line is that control's text when it is a line edit, or empty
        // otherwise, and no unit kind is given.
        UnitListSelection other;
        if (const auto* edit = qobject_cast<const QLineEdit*>(focus))
            other.line = edit->text();
        gestures->searchForDependencies(std::nullopt, other);
    });

    frmMain::ListHooks lists;
    // Both list hooks pass the list's current selection, read at event time, to the gestures.
    lists.keyDown = [&window, gestures](bool engines, int key, Qt::KeyboardModifiers modifiers) {
        return gestures->keyDown(engines ? UnitKind::Engine : UnitKind::Wagon,
                                 selectionOf(engines ? window.locList : window.wagList), key, modifiers);
    };
    lists.mouseDown = [&window, gestures](bool engines, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        return gestures->mouseDown(engines ? UnitKind::Engine : UnitKind::Wagon,
                                   selectionOf(engines ? window.locList : window.wagList), button, modifiers);
    };
    // A double click adds the current unit to the consist by its table index.
    lists.doubleClick = [&window, model](bool engines) {
        const QListWidgetItem* item = (engines ? window.locList : window.wagList)->currentItem();
        // No current item, or an empty line, adds nothing.
        if (!item || item->text().isEmpty())
            return;
        model->addUnitFromList(engines, window.unitIndexOf(item));
    };
    window.setListHooks(lists);

    frmMain::ConsistHooks consist;
    consist.isChanged = [model] { return model->consistChanged(); };
    consist.clearChanged = [model] { model->setConsistChanged(false); };
    consist.saveConsistFile = [model] { return model->saveConsistFile(); };
    consist.clearAll = [model] { model->clearAll(); };
    consist.offerToSaveChanges = [model](bool keepMarkOnNo) { return model->offerToSaveChanges(keepMarkOnNo); };
    consist.loadConsistFile = [model](const QString& path) {
        model->setConsistFilePath(path);
        model->loadConsistFile();
    };
    consist.resetSelection = [model] { model->resetSelection(); };
    // The caller has settled the save question already; what is left is emptied.
    consist.releaseSlots = [model] {
        model->setConsistChanged(false);
        model->clearAll();
    };
    consist.emptyStripPictures = [strip] { strip->refreshPics(); };
    window.setConsistHooks(consist);

    // The strip's editing commands are registered under names the window dispatches on.
    window.setCommand(QStringLiteral("reorderUnits"), [strip] { strip->reorderUnits(); });
    window.setCommand(QStringLiteral("pasteUnits"), [strip] { strip->pasteUnits(); });
    window.setCommand(QStringLiteral("deleteUnits"), [strip] { strip->deleteUnits(); });
    // The strip asks for a wagon count through frmQtd, parented to the main window.
    strip->setQuantityPrompt([&window](const QString& wagonName) { return frmQtd::askCount(wagonName, &window); });
    window.setCommand(QStringLiteral("insMultiple"), [&window, strip] {
        // With no wagon selected, an empty name and the index for a null item go to the strip.
        const QListWidgetItem* item = window.wagList->currentItem();
        strip->insMultiple(item ? item->text() : QString(), window.unitIndexOf(item));
    });

    // A click on a unit's name finds it in its list and shows it in the picture window.
    QObject::connect(strip, &StripWidget::unitPictureRequested, &window,
                     [&window, &state](const QString& listName, const QString& fileName, const UnitRecord& slot) {
                         QListWidget* list = listName == QLatin1String("locList") ? window.locList : window.wagList;
                         window.selectLineOfFile(list, fileName, slot.folderPath);
                         // The show type is recorded even when the picture window is hidden; only
                         // a visible one is refreshed.
                         state.descShowType = listName;
                         frmDesc* desc = frmDesc::current();
                         if (desc && desc->isVisible())
                             desc->showPic(listName, selectionOf(list));
                     });

    // Each header box forwards user edits only; textEdited is not emitted for programmatic
    // changes, so texts written back on headerChanged start no loop.
    for (int box = 0; box < ConsistModel::kHeaderBoxes; ++box) {
        QLineEdit* edit = window.Text2[box];
        QObject::connect(edit, &QLineEdit::textEdited, model,
                         [model, box](const QString& text) { model->headerBoxEdited(box, text); });
    }
    QObject::connect(model, &ConsistModel::headerChanged, &window, [model, &window] {
        for (int box = 0; box < ConsistModel::kHeaderBoxes; ++box) {
            // Only differing texts are written back, while the typing limit is set on every box
            // each time.
            if (window.Text2[box]->text() != model->headerText(box))
                window.setHeaderText(box, model->headerText(box));
            window.setHeaderTypingLimit(box, model->headerTypingLimit(box));
        }
    });
    // Focus requests from the model go to the file-name box of the header.
    QObject::connect(model, &ConsistModel::fileNameBoxFocusRequested, &window,
                     [&window] { window.Text2[ConsistModel::FileNameBox]->setFocus(); });
    QObject::connect(model, &ConsistModel::recentConsistsChanged, &window,
                     [model, &window] { window.showRecentConsists(model->recentConsists()); });

    // ---- The consist editor's own windows ----
    window.setCommand(QStringLiteral("frmLoadCon"), [&state, &window, model] { frmLoadCon::open(state, *model, &window); });
    // These commands open their windows on the shared model, so what they change is the consist
    // shown in the strip.
    window.setCommand(QStringLiteral("frmPreview"),
                      [&state, &window, model] { frmPreview::Command3_Click(state, *model, &window); });
    window.setCommand(QStringLiteral("frmRand"), [&state, &window, model] { frmRand::open(state, *model, &window); });
    window.setCommand(QStringLiteral("frmMaxVelocity"), [&window, model] { frmMaxVelocity::open(*model, &window); });

    // ---- Catalogue windows ----
    window.setCommand(QStringLiteral("frmStats"), [&state, &window] { frmStats::open(state, &window); });
    window.setCommand(QStringLiteral("frmBigOnes"), [&state, &window] { frmBigOnes::open(state, &window); });

    // ---- Shape viewer and picture capture ----
    auto* viewer = new ShapeViewer(state, convertBmpToJpeg, &window);
    window.setCommand(QStringLiteral("TriDviewer"), [&state, &window, viewer] {
        // The unit comes from the list that holds the focus; from any other control the table
        // stays null and the viewer shows its no-unit message.
        const QWidget* focus = window.focusWidget();
        const UnitTable* table = nullptr;
        std::optional<UnitRef> unit;
        if (focus == window.locList) {
            table = &state.engineTable;
            unit = unitOfItem(window.locList->currentItem());
        } else if (focus == window.wagList) {
            table = &state.wagonTable;
            unit = unitOfItem(window.wagList->currentItem());
        }
        viewer->TriDviewer(table, unit);
    });
    QObject::connect(viewer, &ShapeViewer::pictureCaptured, &window,
                     [descWindow](const QString&, const QString& picturePath) {
                         // Made hidden when it is not open, so the picture is there when it is.
                         descWindow()->setUnitPicture(picturePath);
                     });

    // ---- About ----
    window.setCommand(QStringLiteral("frmAbout"), [&state, &window] {
        // Each About window is new and deletes itself when closed, so repeated commands open
        // separate windows.
        auto* about = new frmAbout(state, &window);
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
    });

    // ---- Close sequence: the other windows go with the main window ----
    window.closeSubsystemWindows = [] {
        frmRand::closeCurrent();
        frmPreview::closeCurrent();
        frmDesc::closeCurrent();
    };
    return SharedWiring{model, strip};
}
