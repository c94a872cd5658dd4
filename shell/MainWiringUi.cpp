#include "shell/MainWiring.h"

#include "catalogue/UnitLists.h"
#include "catalogue/UnitScan.h"
#include "catalogue/frmDesc.h"
#include "common/AppState.h"
#include "consist/ConsistModel.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

// The scans report to the splash window (also when it is hidden, after start-up) and,
// in debug mode, to the debug window; each report lets the window repaint.
class ShellScanProgress : public ScanProgress {
public:
    explicit ShellScanProgress(frmMain& window) : m_window(window) {}
    void setStatus(const QString& text) override
    {
        if (frmSplash* splash = m_window.splash())
            splash->setStatus(text);
    }
    void setRange(int maximum) override
    {
        if (frmSplash* splash = m_window.splash())
            splash->setMaximum(maximum);
    }
    void setValue(int value) override
    {
        if (frmSplash* splash = m_window.splash())
            splash->setValue(value);
        QApplication::processEvents();
    }
    void showDebug() override { m_window.debugWindow()->show(); }
    void debugFile(const QString& fileName, const QString& folderPath) override
    {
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
    frmMain& m_window;
};

UnitListSelection selectionOf(const QListWidget* list, const UnitTable& table)
{
    UnitListSelection selection;
    if (const QListWidgetItem* item = list->currentItem()) {
        selection.line = item->text();
        selection.tableIndex = table.findByFileName(listLineFileName(selection.line));
    }
    return selection;
}

} // namespace

void connectSubsystems(frmMain& window, AppState& state)
{
    // ---- Catalogue: scans, list lines, picture window ----
    auto* progress = new ShellScanProgress(window);
    QObject::connect(&window, &QObject::destroyed, [progress] { delete progress; });
    frmMain::CatalogueHooks catalogue;
    catalogue.readEngineFiles = [&state, progress] {
        ScanOptions options;
        options.debugMode = state.debugMode;
        options.progress = progress;
        readEngineFiles(state.paths.trainsetPath, state.engineTable, options);
    };
    catalogue.readWagonFiles = [&state, progress] {
        ScanOptions options;
        options.debugMode = state.debugMode;
        options.progress = progress;
        readWagonFiles(state.paths.trainsetPath, state.wagonTable, options);
    };
    catalogue.engineListLines = [&state] { return readEngFilter(state.engineTable, state.paths.engineFilter).lines; };
    catalogue.wagonListLines = [&state] { return readWagFilter(state.wagonTable, state.paths.wagonFilter).lines; };
    window.setCatalogueHooks(catalogue);

    frmMain::PictureWindowHooks picture;
    picture.show = [&state, &window] { frmDesc::open(state, &window)->show(); };
    picture.close = [] { frmDesc::closeCurrent(); };
    picture.isVisible = [] { return frmDesc::current() && frmDesc::current()->isVisible(); };
    picture.showPic = [&state, &window](const QString& showType) {
        frmDesc* desc = frmDesc::open(state, &window);
        const bool engines = showType == QLatin1String("locList");
        desc->showPic(showType, selectionOf(engines ? window.locList : window.wagList,
                                            engines ? state.engineTable : state.wagonTable));
    };
    window.setPictureWindowHooks(picture);

    // ---- Consist editor: the model behind the header boxes and the strip ----
    auto* model = new ConsistModel(state, &window);
    frmMain::ConsistHooks consist;
    consist.isChanged = [model] { return model->consistChanged(); };
    consist.clearChanged = [model] { model->setConsistChanged(false); };
    consist.saveConsistFile = [model] { return model->saveConsistFile(); };
    consist.clearAll = [model] { model->clearAll(); };
    consist.loadConsistFile = [model](const QString& path) {
        model->setConsistFilePath(path);
        model->loadConsistFile();
    };
    window.setConsistHooks(consist);
    window.setCommand(QStringLiteral("reorderUnits"), [model] { model->reorderUnits(); });
    window.setCommand(QStringLiteral("pasteUnits"), [model] { model->pasteUnits(); });
    window.setCommand(QStringLiteral("deleteUnits"), [model] { model->deleteUnits(); });

    for (int box = 0; box < ConsistModel::kHeaderBoxes; ++box) {
        QLineEdit* edit = window.Text2[box];
        QObject::connect(edit, &QLineEdit::textEdited, model,
                         [model, box](const QString& text) { model->headerBoxEdited(box, text); });
    }
    QObject::connect(model, &ConsistModel::headerChanged, &window, [model, &window] {
        for (int box = 0; box < ConsistModel::kHeaderBoxes; ++box)
            if (window.Text2[box]->text() != model->headerText(box))
                window.Text2[box]->setText(model->headerText(box));
    });
    QObject::connect(model, &ConsistModel::fileNameBoxFocusRequested, &window,
                     [&window] { window.Text2[ConsistModel::FileNameBox]->setFocus(); });
    QObject::connect(model, &ConsistModel::recentConsistsChanged, &window,
                     [model, &window] { window.showRecentConsists(model->recentConsists()); });
}
