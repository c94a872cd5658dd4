#pragma once

#include "catalogue/UnitListGestures.h"

#include <QPointer>
#include <QWidget>

#include <array>

struct AppState;
struct UnitRecord;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

// The picture and description window: modeless, beside the main window, showing the
// unit selected in the engine or wagon list. Creating it loads it (stored place and
// picture size); closing it stores them and deletes it.
class frmDesc : public QWidget {
    Q_OBJECT

public:
    frmDesc(AppState& state, QWidget* mainWindow);
    ~frmDesc() override;

    // The open window, created (hidden) when there is none; the next use after a close
    // loads a new one.
    static frmDesc* open(AppState& state, QWidget* mainWindow);
    // The open window, or nullptr.
    static frmDesc* current();
    // Closes the open window, if any (stores its place and picture size).
    static void closeCurrent();
    // Points the list gestures' picture-window hooks (close, open, show a unit) at
    // this window; the main window adds its own refresh and dependency hooks.
    static void fillGestureHooks(UnitListGestures::Hooks& hooks, AppState& state,
                                 QWidget* mainWindow);

    // Shows the unit of the selected line of the list named by showtype ("locList" or
    // "wagList"). Returns the table index of the unit shown, or -1 when nothing is
    // selected or showtype names no list. Does not show or raise the window.
    int showPic(const QString& showtype, const UnitListSelection& selection);
    // Shows the picture of a unit (or the placeholder).
    void showPicOnScreen(const UnitRecord& unit);
    // Appends the unit file's comment and data lines to Text1.
    void getInfo(const QString& modelPath, const QString& e);
    // Puts the file's Description block into Text1.
    void getDescription(const QString& modelPath, const QString& e);
    // A freshly captured picture replaces what Image1 shows.
    void setUnitPicture(const QString& path);

    // -1 once getDescription reached the end of the description block, else 0.
    qint16 found = 0;

    // For the main window and tests.
    QString descriptionText() const;
    bool placeholderShown() const;
    QString shownPicture() const { return m_picturePath; }
    static QString placeholderToolTip();

signals:
    // Previous (-1) or next (+1) line of the list named by showType; the main window
    // moves that list's selection (UnitListGestures::steppedRow) and runs its click.
    void stepRequested(const QString& showType, int step);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sizePictureHeight(int twips);
    void sizePictureWidth(int twips);
    void showPlaceholder();
    static QPixmap placeholderPixmap();

    AppState& m_state;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QSlider* sliderV = nullptr;
    QSlider* SliderH = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    std::array<QPushButton*, 2> Command1{};
    QString m_picturePath;

    static QPointer<frmDesc> s_current;
};
