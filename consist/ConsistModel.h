#pragma once

#include "common/AppState.h"
#include "common/AtomicFile.h"
#include "common/UnitRecord.h"
#include "consist/ConsistEditorOptions.h"
#include "consist/ConsistFile.h"
#include "consist/ConsistHeader.h"
#include "consist/ConsistSlots.h"
#include "consist/ConsistTotals.h"
#include "consist/RecentConsists.h"
#include "consist/StripSelection.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

// The consist being edited, and what the editor's commands do with it. Its parts are
// small classes of their own: the slots (ConsistSlots), the selection buffer
// (StripSelection), the header boxes (ConsistHeader), the totals (ConsistTotals) and
// the recent-consists items (RecentConsists); the light program's variants are options
// (ConsistEditorOptions) that those parts and the operations here take. Windows show
// the model and forward the user's gestures as calls; buttons that other operations
// "press" are the cmd* calls here.
class ConsistModel : public QObject {
    Q_OBJECT

public:
    static constexpr int kSlotCount = ConsistFile::kSlotCount;
    static constexpr int kStripSlots = ConsistFile::kStripSlots;
    static constexpr int kPageCount = 50;
    static constexpr int kPageSize = 6;
    static constexpr float kMaxUnitNumber = 9999700.0f;

    // Header boxes Text2(0..4).
    using HeaderBox = ConsistHeader::Box;
    static constexpr HeaderBox FileNameBox = ConsistHeader::FileNameBox;
    static constexpr HeaderBox DescriptionBox = ConsistHeader::DescriptionBox;
    static constexpr HeaderBox MaxVelocityBox = ConsistHeader::MaxVelocityBox;
    static constexpr HeaderBox DurabilityBox = ConsistHeader::DurabilityBox;
    static constexpr HeaderBox SerialBox = ConsistHeader::SerialBox;
    static constexpr int kHeaderBoxes = ConsistHeader::kBoxes;

    // Mouse buttons and modifier bits of the strip's press step.
    enum StripButton { LeftButton = 1, RightButton = 2, MiddleButton = 4, OtherButton = 8 };
    enum StripModifier { NoModifier = 0, ShiftModifier = 1, CtrlModifier = 2, AltModifier = 4,
                         OtherModifier = 8 };

    // state supplies the catalogue tables and consistsPath; it must outlive the model.
    explicit ConsistModel(AppState& state, QObject* parent = nullptr);

    // The light program's variants of the editor's operations (default: the full one's).
    void setOptions(const ConsistEditorOptions& options);
    const ConsistEditorOptions& options() const { return m_options; }

    // The user's number format for totals, tool tips and engine UiDs.
    void setLocale(const QLocale& locale);
    const QLocale& locale() const { return m_locale; }

    // --- state ------------------------------------------------------------------
    const std::array<UnitRecord, kSlotCount>& consistSlots() const { return m_slots.all(); }
    const UnitRecord& slot(int index) const;
    // Direct slot access for the random generator's transfer; call pasteUnits (or
    // refreshPics) afterwards so the strip follows.
    UnitRecord& slotRef(int index);
    const QVector<UnitRecord>& selectedUnits() const { return m_selection.selectedUnits(); }

    bool consistChanged() const { return m_consistChanged; }
    void setConsistChanged(bool changed) { m_consistChanged = changed; }
    bool selectionActive() const { return m_selection.selectionActive(); }
    void setSelectionActive(bool active) { m_selection.setSelectionActive(active); }
    int stripButton() const { return m_selection.stripButton(); }
    int currentPage() const { return m_currentPage; }
    int slotOfPicture(int pictureIndex) const { return m_currentPage * kPageSize + pictureIndex; }

    QString headerText(int box) const;
    void setHeaderText(int box, const QString& text); // from code: no change mark
    // How long typing may make a box's text (a long loaded text keeps its length).
    int headerTypingLimit(int box) const { return m_header.typingLimit(box); }
    QString maxVelocityResult() const { return m_header.maxVelocityResult(); }
    void setMaxVelocityResult(const QString& value) { m_header.setMaxVelocityResult(value); }
    QString trainCfgName() const { return m_header.trainCfgName(); }
    QString consistFilePath() const { return m_consistFilePath; }
    void setConsistFilePath(const QString& nativePath) { m_consistFilePath = nativePath; }

    // --- totals -------------------------------------------------------------------
    float totalLength() const { return m_totals.length(); } // metres (lblLenght)
    float totalMass() const { return m_totals.mass(); }     // tonnes (lblWeight)
    qint64 wagonCount() const { return m_totals.wagons(); } // lblWagons
    // Setting a total runs the label's change rule: a negative value becomes 0.
    void setTotals(float length, float mass, qint64 wagons);
    float lengthInFeet() const { return m_totals.lengthInFeet(); }
    float massInImperialTons() const { return m_totals.massInImperialTons(); }
    // Captions in the user's number format (with a point under pointTotals).
    QString lengthText() const { return m_totals.lengthText(); } // lblLenght
    QString weightText() const { return m_totals.weightText(); } // lblWeight
    QString feetText() const { return m_totals.feetText(); }     // lblFeet
    QString impTonText() const { return m_totals.impTonText(); } // lblImpTon
    QString wagonsText() const { return m_totals.wagonsText(); } // lblWagons
    // Point sizes of the captions that shrink when their text is long.
    int weightFontPoints() const { return m_totals.weightFontPoints(); }
    int feetFontPoints() const { return m_totals.feetFontPoints(); }
    int impTonFontPoints() const { return m_totals.impTonFontPoints(); }

    // --- strip page -----------------------------------------------------------------
    // What picture i of the page shows: the slot's key when it is one of the 28
    // keys, "EMP" otherwise.
    QString pictureKey(int pictureIndex) const;
    QString pictureToolTip(int pictureIndex) const;
    QString numberBoxText(int pictureIndex) const; // Text1(i)
    QString nameLabelText(int pictureIndex) const; // Label1(i)
    bool leftArrowVisible() const;                 // imgLeft
    bool rightArrowVisible() const;                // imgRight
    static bool isKnownKey(const QString& key);

    // --- operations -----------------------------------------------------------------
    // Empties the consist after offering to save it. false when the user wanted the
    // changes saved and the save did not happen: then nothing is emptied.
    bool clearAll();
    // The one question before the consist on view is replaced, emptied or closed:
    // "Save changes to the consist?" when changed, Yes saving it. true when the caller
    // may go on (nothing to save, saved, or answered No); false when the user wanted it
    // saved and it was not (a refusal, No to overwriting, a failed write): the caller
    // then keeps the consist and stops. No clears the change mark, unless keepMarkOnNo:
    // a caller that the user may still call off clears it once it goes on.
    bool offerToSaveChanges(bool keepMarkOnNo = false);

    // List double-click handler (locList / wagList) for the table entry the list item
    // stands for. false when tableIndex is outside the table, or when a picture is
    // selected and no slot behind it is free (the user is told, nothing changes).
    bool addUnitFromList(bool engine, int tableIndex);

    // Paging and shifting buttons.
    void cmdHome();
    void cmdEnd();
    void cmdMove(int index);  // 0 previous page, 1 next page
    void cmdShift(int index); // 0 shift left, 1 shift right

    // Number boxes Text1(i): the change rule (user edits), and any key typed.
    bool numberBoxChanged(int pictureIndex, const QString& text);
    void numberBoxKeyPressed();
    // A header box edited by the user: text stored and the consist marked changed.
    void headerBoxEdited(int box, const QString& text);

    // Click on name label i: the list ("locList"/"wagList") and unit file name to
    // select; empty fileName (after the message) when the unit does not exist.
    struct NameLabelTarget {
        bool engineList = false;
        QString fileName;
    };
    NameLabelTarget nameLabelClicked(int pictureIndex);

    // Strip mouse handling: press (button, modifier bits), click, double click. With
    // pressOnlyStrip the press does all the work and the click does nothing.
    void picturePressed(int pictureIndex, int button, int modifiers);
    void pictureClicked(int pictureIndex);
    void pictureDoubleClicked(int pictureIndex);

    void refreshPics();
    void deselectPics();
    void setNewPositions();
    // Opens an empty slot at picture sel (0..5, 6 = first slot of the next page).
    // false (nothing moved) when no empty slot lies between it and slot 299.
    bool insertUnit(int sel);
    // Whether insertUnit(sel) can open a slot: a place beyond the strip always can
    // (nothing moves there), any other needs a free slot from it to slot 299.
    bool roomToInsertAt(int sel) const;
    // The message of an insert refused for want of a free slot behind its place.
    static QString noRoomToInsertText();
    void pasteUnits();
    void deleteUnits();
    void reorderUnits();

    // Writes the consist into consistsPath. true when the file was written.
    bool saveConsistFile();
    // What a Save says of a description it refuses: the character at fault and where.
    static QString descriptionRefusal(const ConsistHeader::DescriptionFault& fault);
    // Reads consistFilePath into the model in place of the consist on the strip, after
    // offering to save that one when it changed; the consist loaded is unchanged.
    void loadConsistFile();
    void addToLastMenu();
    // mnuEmpty(1..4) captions; empty while an item is unused.
    QStringList recentConsists() const { return m_recent.items(); }
    // The recent item's file in the consists folder (what clicking the item loads).
    QString recentConsistPath(int item) const;

    // File name taken from the file-name box, refused unless it is a plain name that
    // stays directly in the consists folder (no separators, ":", ".." or control characters).
    static bool isPlainConsistName(const QString& name);

    // The writer of consist files (default: writeMstsUnicodeFile); tests put a
    // failing one in to see how a failed write is handled.
    using FileWriter = std::function<WriteResult(const QString& path, QStringView text)>;
    void setFileWriter(FileWriter writer);

    // Empties the selection buffer back to its one empty entry and ends the selection.
    void resetSelection();

signals:
    void stripChanged();             // refreshPics: repaint the page, arrows and labels
    void pictureKeysChanged();       // single keys changed without a full repaint
    void totalsChanged();
    void headerChanged();
    void warningRaised(const QString& text); // blink Label2 for two seconds
    void previewRefreshRequested();  // the paging buttons press the preview's refresh
    void previewCleared();           // clearAll empties the preview pictures
    void fileNameBoxFocusRequested();
    void recentConsistsChanged();
    void creationDeclined();         // "create a new one?" answered Cancel

private:
    void clearSelectedUnits();
    void emptySlot(UnitRecord& unit, const QString& key) const;
    bool slotUsed(int index) const { return m_slots.used(index); }
    void checkCouplers(int slotIndex);
    void raiseWarning(const QString& text);
    void addToTotals(const UnitRecord& unit, int sign, bool rounded, bool wagonByExactType);
    void resetTotals();
    int selectedPictureOnPage() const;
    QString folderOfConsists() const;

    AppState& m_state;
    FileWriter m_writeFile;
    QLocale m_locale;
    ConsistEditorOptions m_options;
    ConsistSlots m_slots;
    StripSelection m_selection;
    ConsistHeader m_header;
    ConsistTotals m_totals;
    RecentConsists m_recent;
    bool m_consistChanged = false;
    // The consist was loaded from a file holding what the editor could not place: a
    // save asks first.
    bool m_loadedWithoutSome = false;
    int m_currentPage = 0;
    QString m_consistFilePath;
};
