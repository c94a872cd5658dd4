#pragma once

#include "common/UnitRecord.h"
#include "consist/StripOperations.h"

#include <QFrame>
#include <QString>
#include <QWidget>
#include <QFont>
#include <array>
#include <functional>

class ConsistModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// One picture of the strip (an element of Picture1): shows the picture of a slot key
// and turns the mouse into the press, click and double-click steps.
class StripPictureBox : public QFrame {
    Q_OBJECT

public:
    StripPictureBox(int index, QWidget* parent);

    int index() const { return m_index; }
    // The key whose picture is shown; a key that is not one of the 28 shows "EMP".
    QString shownKey() const { return m_key; }
    void setPicture(const QString& key);

signals:
    void pressed(int index, int button, int modifiers); // button 1/2/4, modifiers 1/2/4 bits
    void clicked(int index);
    void doubleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int m_index;
    QString m_key;
    Qt::MouseButton m_pressedButton = Qt::NoButton;
    bool m_releaseEndsDoubleClick = false;
};

// The consist strip: six pictures with their number boxes and name labels, the two
// arrows, the paging and shift buttons and the blinking warning. It shows the model
// and forwards the user's gestures to it. The main window places it at the strip's
// area (twips: left 0, top H - 3900, kWidthTwips x kHeightTwips) and the totals box
// (StripTotalsWidget) beside it.
class StripWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidthTwips = 10365;
    static constexpr int kHeightTwips = 3900 - 2355 + 375;
    static constexpr int kTopFromBottomTwips = 3900; // top = H - this

    explicit StripWidget(ConsistModel& model, QWidget* parent = nullptr);

    ConsistModel& model() { return m_model; }

    // --- operations of the strip (the main window's menu and toolbar call these) ---
    void refreshPics();
    void deselectPics();
    void setNewPositions();
    bool insertUnit(int sel); // false when refused (no free slot behind sel)
    void pasteUnits();
    void deleteUnits();
    void reorderUnits();
    // Adds several copies of the wagon list's selected line (empty: none selected).
    void insMultiple(const QString& wagonListLine, int wagonIndex);

    // The quantity prompt insMultiple shows (frmQtd): wagon name in, count out,
    // 0 when cancelled. Without one nothing is added.
    void setQuantityPrompt(StripOperations::QuantityPrompt prompt);

    // For a preview window that does not follow the model's signals itself: whether
    // it is shown or minimised, its refresh button and the emptying of its pictures.
    // Every repaint refreshes it while shown; the paging buttons and the end of a load
    // refresh it unless minimised. Leave unset for frmPreview, which listens to the
    // model on its own (setting both would refresh it twice).
    struct PreviewHooks {
        std::function<bool()> isVisible;
        std::function<bool()> isMinimised;
        std::function<void()> refresh; // Command2 pressed
        std::function<void()> clear;   // six pictures to none
    };
    void setPreviewHooks(PreviewHooks hooks);

    // Buttons pressed from code.
    void cmdHome_Click();
    void cmdEnd_Click();
    void cmdMove_Click(int index);
    void cmdShift_Click(int index);
    void Label1_Click(int index);

    // --- controls, named as the main window's code knows them ---
    std::array<StripPictureBox*, 6> Picture1{};
    std::array<QLineEdit*, 6> Text1{};
    std::array<QLabel*, 6> Label1{};
    QWidget* imgLeft = nullptr;  // shown when units lie before the page
    QWidget* imgRight = nullptr; // shown when units lie after the page
    QLabel* Label2 = nullptr; // the warning
    QPushButton* cmdHome = nullptr;
    std::array<QPushButton*, 2> cmdMove{};
    std::array<QPushButton*, 2> cmdShift{};
    QPushButton* cmdEnd = nullptr;
    QTimer* Timer1 = nullptr; // ends a warning after 2 s
    QTimer* Timer2 = nullptr; // blinks it every 250 ms

signals:
    // A name label was clicked on an installed unit: the main window selects the
    // unit's line in the list named by listName ("locList" or "wagList"), sets
    // descShowType to it and, when the picture window is shown, shows the unit there.
    void unitPictureRequested(const QString& listName, const QString& fileName,
                              const UnitRecord& unit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void placeControls();
    int nameHeightTwips() const;
    void updateButtonIcons();
    void showPage();
    void showName(int index);
    void showPictures();
    void showWarning(const QString& text);
    void refreshPreviewIfVisible();
    void refreshPreviewUnlessMinimised();

    ConsistModel& m_model;
    StripOperations::QuantityPrompt m_askQuantity;
    PreviewHooks m_preview;
    QFont m_warningFont;
};
