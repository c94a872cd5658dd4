#include "consist/ConsistModel.h"

#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Numbers.h"
#include "common/Questions.h"
#include "common/TextSource.h"
#include "consist/LightStripPress.h"
#include "consist/ConsistFileAccess.h"
#include "consist/ConsistTexts.h"
#include "consist/FullStripPress.h"
#include "consist/StripKeys.h"

#include <QDir>
#include <QFileInfo>

namespace {

using namespace ConsistTexts;
using StripKeys::isSelectedUnitKey;
using StripKeys::kEmp;

using StripKeys::isEngineType;
using StripKeys::isWagonType;

// The part of a path after its last separator, either form.
QString lastPathPart(const QString& path)
{
    const qsizetype cut = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(cut + 1);
}

QString withoutExtension(QString name)
{
    name.chop(4);
    return name;
}

} // namespace

ConsistModel::ConsistModel(AppState& state, QObject* parent)
    : QObject(parent), m_state(state), m_writeFile(writeMstsUnicodeFile)
{
}

void ConsistModel::setFileWriter(FileWriter writer)
{
    m_writeFile = writer ? std::move(writer) : FileWriter(writeMstsUnicodeFile);
}

void ConsistModel::setOptions(const ConsistEditorOptions& options)
{
    m_options = options;
    m_totals.setPointFormat(options.pointTotals);
    emit totalsChanged();
}

void ConsistModel::setLocale(const QLocale& locale)
{
    m_locale = locale;
    m_totals.setLocale(locale);
    emit totalsChanged();
}

const UnitRecord& ConsistModel::slot(int index) const
{
    return m_slots.at(index);
}

UnitRecord& ConsistModel::slotRef(int index)
{
    return m_slots[qBound(0, index, kSlotCount - 1)];
}

QString ConsistModel::headerText(int box) const
{
    return m_header.text(box);
}

void ConsistModel::setHeaderText(int box, const QString& text)
{
    if (box < 0 || box >= kHeaderBoxes)
        return;
    m_header.setText(box, text);
    emit headerChanged();
}

void ConsistModel::headerBoxEdited(int box, const QString& text)
{
    if (box < 0 || box >= kHeaderBoxes)
        return;
    m_header.edit(box, text);
    m_consistChanged = true;
    emit headerChanged();
}

// --- totals --------------------------------------------------------------------------

void ConsistModel::setTotals(float length, float mass, qint64 wagons)
{
    m_totals.set(length, mass, wagons);
    emit totalsChanged();
}

void ConsistModel::addToTotals(const UnitRecord& unit, int sign, bool rounded, bool wagonByExactType)
{
    m_totals.add(unit, sign, rounded, wagonByExactType);
    emit totalsChanged();
}

void ConsistModel::resetTotals()
{
    setTotals(0, 0, 0);
}

// --- strip page ------------------------------------------------------------------------

bool ConsistModel::isKnownKey(const QString& key)
{
    return StripKeys::isKnownKey(key);
}

QString ConsistModel::pictureKey(int pictureIndex) const
{
    const QString& key = slot(slotOfPicture(pictureIndex)).imageKey;
    return isKnownKey(key) ? key : kEmp;
}

QString ConsistModel::pictureToolTip(int pictureIndex) const
{
    const UnitRecord& unit = slot(slotOfPicture(pictureIndex));
    if (unit.fileName.isEmpty())
        return {};
    if (ConsistFile::isUnitOnDiskOnly(unit)) {
        // No length or weight is known; where the unit lies is what helps.
        const QString folder = unit.folderPath.isEmpty() ? unit.folderName : QDir::toNativeSeparators(unit.folderPath);
        return u' ' + unit.fileName + kNotInTheLists + folder + QStringLiteral("  ");
    }
    return u' ' + unit.fileName + uiText(759, u"   Length: ") + numberText(unit.length, m_locale)
        + u'm' + uiText(760, u"   Weight:") + numberText(unit.mass, m_locale) + QStringLiteral("t  ");
}

QString ConsistModel::numberBoxText(int pictureIndex) const
{
    const UnitRecord& unit = slot(slotOfPicture(pictureIndex));
    return unit.displayName.isEmpty() ? QString() : numberText(unit.uid, QLocale::c());
}

QString ConsistModel::nameLabelText(int pictureIndex) const
{
    return slot(slotOfPicture(pictureIndex)).displayName;
}

bool ConsistModel::leftArrowVisible() const
{
    return m_currentPage >= 1 && !slot(m_currentPage * kPageSize - 1).fileName.isEmpty();
}

bool ConsistModel::rightArrowVisible() const
{
    const int last = m_currentPage * kPageSize + 5;
    return last < kStripSlots - 1 && !slot(last + 1).fileName.isEmpty();
}

void ConsistModel::refreshPics()
{
    if (m_currentPage > kPageCount - 1)
        return;
    // The number boxes hand what they show back to the slot, so a unit's number is
    // always the number the user sees.
    for (int i = 0; i < kPageSize; ++i) {
        UnitRecord& unit = m_slots[slotOfPicture(i)];
        const double shown = leadingNumber(numberBoxText(i));
        if (shown <= kMaxUnitNumber)
            unit.uid = float(shown);
        else
            showMessage(uiText(647, kNumberTooBig), MessageIcon::Critical);
    }
    emit stripChanged();
}

void ConsistModel::deselectPics()
{
    LightStripPress::deselect(m_slots.page(m_currentPage));
    emit pictureKeysChanged();
}

void ConsistModel::setNewPositions()
{
    m_slots.setNewPositions();
}

// --- helpers -----------------------------------------------------------------------------

void ConsistModel::emptySlot(UnitRecord& unit, const QString& key) const
{
    unit = UnitRecord();
    unit.imageKey = key;
}

void ConsistModel::raiseWarning(const QString& text)
{
    emit warningRaised(text);
}

void ConsistModel::checkCouplers(int s)
{
    if (m_slots.couplersMismatch(s))
        raiseWarning(uiText(569, kWarningCoupling));
}

void ConsistModel::clearSelectedUnits()
{
    m_selection.clear();
}

void ConsistModel::resetSelection()
{
    clearSelectedUnits();
    m_selection.setSelectionActive(false);
}

int ConsistModel::selectedPictureOnPage() const
{
    for (int i = 0; i < kPageSize; ++i) {
        if (isSelectedUnitKey(m_slots[slotOfPicture(i)].imageKey))
            return i;
    }
    return -1;
}

QString ConsistModel::folderOfConsists() const
{
    return MstsPath::onDisk(m_state.paths.consistsPath);
}

// --- clearing --------------------------------------------------------------------------

bool ConsistModel::offerToSaveChanges(bool keepMarkOnNo)
{
    if (!m_consistChanged)
        return true;
    if (askQuestion(uiText(570, kSaveChanges), MessageButtons::YesNo, MessageIcon::Question) == Answer::Yes) {
        // The user wants the consist kept: when it was not written, whatever asked
        // must not throw it away.
        if (!saveConsistFile())
            return false;
    } else if (keepMarkOnNo) {
        return true;
    }
    m_consistChanged = false;
    return true;
}

bool ConsistModel::clearAll()
{
    if (!offerToSaveChanges())
        return false;
    m_slots.emptyAll();
    m_loadedWithoutSome = false;
    // The calculator's value and the TrainCfg name belong to the consist they were
    // made for; a new consist starts without them.
    m_header.clear();
    resetTotals();
    m_currentPage = 0;
    clearSelectedUnits();
    emit headerChanged();
    emit stripChanged();
    emit previewCleared();
    return true;
}

// --- adding from the lists ----------------------------------------------------------------

bool ConsistModel::addUnitFromList(bool engine, int index)
{
    const UnitTable& table = engine ? m_state.engineTable : m_state.wagonTable;
    if (index < 0 || index >= table.count())
        return false; // a list left over from an older scan
    const UnitRecord entry = table.at(index);

    const int selected = selectedPictureOnPage();
    if (selected >= 0) {
        // Placing the unit in some earlier gap instead would put it where the user
        // did not ask for it.
        if (!roomToInsertAt(selected)) {
            showMessage(noRoomToInsertText(), MessageIcon::Exclamation);
            return false;
        }
        insertUnit(selected);
    }
    m_consistChanged = true;
    const qint64 number = m_slots.nextUnitNumber(m_locale);
    if (engine && entry.driveable == 0)
        raiseWarning(uiText(774, kWarningNonDriveable));

    const int s = m_slots.firstFree();
    if (s < 0)
        return true; // the strip is full: nothing placed

    bool pageWasFull = true;
    for (int i = 0; i < kPageSize; ++i)
        pageWasFull = pageWasFull && slotUsed(slotOfPicture(i));

    UnitRecord& unit = m_slots[s];
    const QString freeKey = unit.imageKey;
    const qint16 deleteMark = unit.deleteMark;
    unit = entry;
    unit.flipped = 0;
    unit.deleteMark = deleteMark;
    unit.uid = float(number);
    unit.position = qint16(s + 1);
    const QString key = StripKeys::prefixOfType(entry.unitType);
    const bool keyFitsList = engine ? isEngineType(entry.unitType) : isWagonType(entry.unitType);
    unit.imageKey = keyFitsList ? key : freeKey;
    if (!engine) {
        unit.maxPower.clear();
        unit.driveable = 0;
    }

    if (pageWasFull && m_currentPage < kPageCount - 1)
        ++m_currentPage;
    setTotals(float(double(m_totals.length()) + entry.length), float(double(m_totals.mass()) + entry.mass),
              m_totals.wagons() + (engine ? 0 : 1));
    checkCouplers(s);
    refreshPics();
    return true;
}

// --- paging and shifting -----------------------------------------------------------------

void ConsistModel::cmdHome()
{
    deselectPics();
    m_currentPage = 0;
    refreshPics();
    emit previewRefreshRequested();
}

void ConsistModel::cmdMove(int index)
{
    deselectPics();
    if (index == 0) {
        if (m_currentPage == 0)
            return;
        --m_currentPage;
    } else {
        if (m_currentPage >= kPageCount - 1)
            return;
        ++m_currentPage;
    }
    deselectPics();
    refreshPics();
    emit previewRefreshRequested();
}

void ConsistModel::cmdEnd()
{
    m_currentPage = qMin(kPageCount - 1, int(m_slots.largestPosition()) / kPageSize);
    refreshPics();
    emit previewRefreshRequested();
}

void ConsistModel::cmdShift(int index)
{
    deselectPics();
    const int gap = index == 0 ? m_slots.shiftLeft() : m_slots.shiftRight();
    if (gap < 0)
        return;
    refreshPics();
    if (m_options.driveableWarningOnShift && gap == 0 && m_slots[0].driveable == 0)
        raiseWarning(uiText(774, kWarningNonDriveable));
}

// --- number boxes and name labels ----------------------------------------------------------

bool ConsistModel::numberBoxChanged(int pictureIndex, const QString& text)
{
    const double value = leadingNumber(text.trimmed());
    if (value > kMaxUnitNumber) {
        showMessage(uiText(647, kNumberTooBig), MessageIcon::Critical);
        return false;
    }
    m_slots[slotOfPicture(pictureIndex)].uid = float(value);
    return true;
}

void ConsistModel::numberBoxKeyPressed()
{
    m_consistChanged = true;
}

ConsistModel::NameLabelTarget ConsistModel::nameLabelClicked(int pictureIndex)
{
    NameLabelTarget target;
    const UnitRecord& unit = slot(slotOfPicture(pictureIndex));
    target.engineList = isEngineType(unit.unitType);
    const QString caption = unit.displayName;
    if (caption.isEmpty())
        return target;
    for (const UnitRecord& candidate : m_slots) {
        if (candidate.displayName == caption) {
            // A unit the lists do not hold has no list line to show.
            if (!ConsistFile::isUnitOnDiskOnly(candidate))
                target.fileName = candidate.fileName;
            break;
        }
    }
    if (target.fileName.isEmpty())
        showMessage(target.engineList ? uiText(571, kEngineMissing) : uiText(571, kUnitMissing), MessageIcon::Critical);
    return target;
}

// --- strip mouse handling ------------------------------------------------------------------

void ConsistModel::picturePressed(int pictureIndex, int button, int modifiers)
{
    const auto page = m_slots.page(m_currentPage);
    if (m_options.pressOnlyStrip)
        LightStripPress::press(page, pictureIndex, button, modifiers, m_selection, m_consistChanged);
    else
        FullStripPress::press(page, pictureIndex, button, modifiers, m_selection, m_consistChanged);
    emit pictureKeysChanged();
}

void ConsistModel::pictureClicked(int pictureIndex)
{
    if (m_options.pressOnlyStrip)
        return; // the light strip did its work in the press
    FullStripPress::click(m_slots.page(m_currentPage), pictureIndex, m_selection, m_slots.largestPosition());
    emit pictureKeysChanged();
}

void ConsistModel::pictureDoubleClicked(int pictureIndex)
{
    if (m_selection.stripButton() == RightButton)
        return;
    m_consistChanged = true;
    UnitRecord& unit = m_slots[slotOfPicture(pictureIndex)];
    addToTotals(unit, -1, true, false);
    emptySlot(unit, kEmp);
    setNewPositions();
    refreshPics();
}

// --- insert, paste, delete, renumber ---------------------------------------------------------

bool ConsistModel::roomToInsertAt(int sel) const
{
    const int b = m_currentPage * kPageSize + sel;
    return b >= kStripSlots || m_slots.roomFrom(b);
}

QString ConsistModel::noRoomToInsertText()
{
    return kNoRoomToInsert;
}

bool ConsistModel::insertUnit(int sel)
{
    deselectPics();
    const bool opened = m_slots.openSlotAt(m_currentPage * kPageSize + sel, kEmp);
    refreshPics();
    return opened;
}

void ConsistModel::pasteUnits()
{
    if (!m_options.unguardedPasteDelete && !m_selection.selectionActive()) {
        showMessage(kPasteNothing, MessageIcon::Exclamation);
        return;
    }
    m_consistChanged = true;
    m_selection.setSelectionActive(false);
    cmdEnd();
    deselectPics();
    int t = m_slots.firstFree();
    if (t < 0)
        t = kStripSlots;
    int k = int(m_slots.largestPosition());
    for (const UnitRecord& entry : m_selection.selectedUnits()) {
        if (entry.fileName.isEmpty())
            break;
        // Slots after a gap may hold units; they are skipped, never overwritten.
        while (t < kStripSlots && slotUsed(t))
            ++t;
        if (t >= kStripSlots)
            break;
        UnitRecord& unit = m_slots[t];
        unit = entry;
        unit.position = qint16(++k);
        // A pasted copy is a unit of its own: the buffer entry stays tied to the original.
        unit.selectionId = 0;
        if (!unit.displayName.isEmpty())
            addToTotals(unit, +1, true, true);
        ++t;
    }
    refreshPics();
}

void ConsistModel::deleteUnits()
{
    if (!m_options.unguardedPasteDelete && !m_selection.selectionActive()) {
        showMessage(kDeleteNothing, MessageIcon::Exclamation);
        return;
    }
    m_consistChanged = true;
    clearSelectedUnits();
    m_selection.setSelectionActive(false);
    for (int s = 0; s < kStripSlots; ++s) {
        UnitRecord& unit = m_slots[s];
        if (unit.deleteMark != -1)
            continue;
        if (!unit.displayName.isEmpty())
            addToTotals(unit, -1, true, true);
        unit = UnitRecord();
    }
    setNewPositions();
    refreshPics();
    if (m_options.unguardedPasteDelete)
        return; // the light editor leaves the gaps for the shift buttons or the writer
    if (askQuestion(kShiftGaps, MessageButtons::YesNo, MessageIcon::Question) != Answer::Yes)
        return;
    const int last = m_slots.anyUsed(0, kStripSlots) ? m_slots.lastUsed() : -1;
    for (int s = 0; s <= last; ++s) {
        if (!slotUsed(s))
            cmdShift(0);
    }
}

void ConsistModel::reorderUnits()
{
    m_consistChanged = true;
    if (roundHalfEven(m_slots[0].uid) > qint64(kMaxUnitNumber)) {
        showMessage(uiText(647, kNumberTooBig), MessageIcon::Critical);
        return;
    }
    float number = 0;
    for (int s = 0; s < kStripSlots; ++s) {
        if (slotUsed(s))
            m_slots[s].uid = number++;
    }
    refreshPics();
}

// --- saving ------------------------------------------------------------------------------

bool ConsistModel::isPlainConsistName(const QString& name)
{
    return ConsistFileAccess::isPlainName(name);
}

QString ConsistModel::descriptionRefusal(const ConsistHeader::DescriptionFault& fault)
{
    using Fault = QuotedTextFault;
    const QString at = QString::number(fault.character);
    switch (fault.kind) {
    case Fault::TypedQuote:
        return kDescriptionTypedRefused.arg(kDoubleQuote, at);
    case Fault::TypedBackslash:
        return kDescriptionTypedRefused.arg(kBackslash, at);
    case Fault::TypedLineBreak:
        return kDescriptionTypedRefused.arg(kLineBreak, at);
    case Fault::QuoteWithoutBackslash:
        return kDescriptionQuoteRefused.arg(at);
    case Fault::EndBackslash:
        break;
    }
    return kDescriptionEndRefused.arg(at);
}

bool ConsistModel::saveConsistFile()
{
    emit fileNameBoxFocusRequested();

    if (!m_slots.anyUsed(0, kStripSlots)) {
        showMessage(uiText(651, kConsistEmpty), MessageIcon::Exclamation);
        return false;
    }

    if (m_slots.anyUsed(kStripSlots, kSlotCount)
        && askQuestion(kMoreThan300, MessageButtons::YesNo, MessageIcon::Exclamation) != Answer::Yes)
        return false;

    bool shifted = false;
    for (int i = kStripSlots - 1; i >= 0; --i) {
        if (!slotUsed(i))
            continue;
        for (int j = i; j >= 0; --j) {
            if (!slotUsed(j)) {
                cmdShift(0);
                shifted = true;
            }
        }
    }
    // Units behind a gap would end the unit list early and be lost from the file.
    if (shifted && m_options.reportClosedGaps)
        showMessage(kGapsShifted, MessageIcon::Exclamation);

    const QString name = m_header.text(FileNameBox);
    if (name.isEmpty()) {
        showMessage(uiText(652, kNoFileName), MessageIcon::Exclamation);
        return false;
    }
    if (!isPlainConsistName(name)) {
        showMessage(kNotPlainName, MessageIcon::Critical);
        return false;
    }
    // The description is written between double quotes: one that would not read back
    // from there as itself is refused, not written into a file nobody reads whole. What
    // the file held goes back as it was, escapes and all; only what was typed is refused.
    if (const auto fault = m_header.descriptionFault()) {
        showMessage(descriptionRefusal(*fault), MessageIcon::Exclamation);
        return false;
    }

    if (folderOfConsists().trimmed().isEmpty()) {
        showMessage(kSaveFailed + u'\n' + kNoConsistsFolder, MessageIcon::Critical);
        return false;
    }
    if (m_loadedWithoutSome
        && askQuestion(m_consistChanged ? kSaveEditedWithoutNotPlaced : kSaveWithoutNotPlaced, MessageButtons::YesNo,
                       MessageIcon::Question)
            != Answer::Yes)
        return false;
    const QString fileName = name + QStringLiteral(".con");
    const QString path = ConsistFileAccess::savePath(folderOfConsists(), fileName);
    const QFileInfo existing(path);
    if (existing.isFile() && existing.size() > 0
        && askQuestion(uiText(653, kOverwrite), MessageButtons::YesNo, MessageIcon::Question) != Answer::Yes)
        return false;

    // A not-installed unit marked for deletion has lost its key but not its fault: it
    // would end the unit list early and drop every unit behind it from the file.
    if (m_slots.holdsUnitNotInstalled()) {
        showMessage(uiTextLines({654, 655}, kUnitsNotFound), MessageIcon::Exclamation);
        return false;
    }

    const QVector<UnitRecord> units = m_slots.unitsToWrite();
    const ConsistFile::HeaderValues header = m_header.forWriting(name, m_options);

    const bool wasChanged = m_consistChanged;
    m_consistChanged = false;
    const WriteResult written =
        m_writeFile(path, ConsistFile::composeText(header, units, m_locale));
    if (!written) {
        m_consistChanged = wasChanged;
        showMessage(kSaveFailed + u'\n' + written.error, MessageIcon::Critical);
        return false;
    }
    m_loadedWithoutSome = false;
    // The readers take the description without the blanks at its ends, so the file holds
    // it without them; the box shows what the file holds.
    const bool trimmed = header.description != m_header.text(DescriptionBox);
    m_header.setWrittenDescription(header.description);
    if (trimmed)
        emit headerChanged();
    return true;
}

// --- loading -------------------------------------------------------------------------------

void ConsistModel::addToLastMenu()
{
    if (m_recent.add(lastPathPart(m_consistFilePath)))
        emit recentConsistsChanged();
}

QString ConsistModel::recentConsistPath(int item) const
{
    if (item < 1 || item > 4 || m_recent.items()[item - 1].isEmpty())
        return {};
    return MstsPath::join(folderOfConsists(), m_recent.items()[item - 1]);
}

void ConsistModel::loadConsistFile()
{
    if (m_consistFilePath.isEmpty())
        return;
    // Every window that hands a consist to the editor comes through here, and what
    // follows replaces the consist on the strip: a changed one is offered for saving
    // first, and stays when the user wanted it saved and it could not be.
    if (!offerToSaveChanges())
        return;
    addToLastMenu();
    emit fileNameBoxFocusRequested();

    const MstsPath::Resolved resolved = MstsPath::resolvePath(m_consistFilePath);

    m_loadedWithoutSome = false;
    auto startEmpty = [this] {
        m_currentPage = 0;
        m_slots.emptyAll();
        resetTotals();
        // A new file brings its own MaxVelocity and TrainCfg name; the values kept
        // for the previous consist must not be written into it.
        m_header.forgetKeptValues();
    };

    if (resolved.status == MstsPath::Lookup::FileMissing) {
        if (askQuestion(uiText(659, kDoesNotExist), MessageButtons::OkCancel, MessageIcon::Critical) == Answer::Ok) {
            if (!clearAll())
                return;
            setHeaderText(FileNameBox, withoutExtension(lastPathPart(m_consistFilePath)));
        } else {
            startEmpty();
            m_header.setText(FileNameBox, {});
            m_header.setText(DescriptionBox, {});
            emit headerChanged();
            refreshPics();
            emit creationDeclined();
        }
        return;
    }

    startEmpty();
    // The consists folder keeps the letter case it has on disk (or as the user typed
    // the path), so its name is looked for in any case.
    m_header.setText(FileNameBox, ConsistFileAccess::fileNameBoxText(m_consistFilePath, folderOfConsists()));
    m_header.setText(DescriptionBox, {});

    const ConsistFile::ReadResult result = ConsistFileAccess::read(
        resolved, m_state.engineTable, m_state.wagonTable, m_locale, m_options.unicodeFirstLineTest,
        m_state.paths.trainsetPath);

    m_header.take(result);
    emit headerChanged();

    if (result.status != ConsistFile::ReadStatus::Ok) {
        // Nothing of a broken file stays on the strip: a later Save must not write a
        // half-read consist over the file.
        refreshPics();
        switch (result.status) {
        case ConsistFile::ReadStatus::NotUnicode:
            showMessage(kNotUnicode, MessageIcon::Critical);
            break;
        case ConsistFile::ReadStatus::NameError:
            showMessage(uiText(660, kNameError), MessageIcon::Critical);
            break;
        default:
            showMessage(uiTextLines({661, 662}, kContentError), MessageIcon::Critical, uiText(761, kCriticalErrorTitle));
            break;
        }
        return;
    }

    for (int s = 0; s < result.units.size() && s < kSlotCount; ++s)
        m_slots[s] = result.units[s];
    setTotals(result.totalLength, result.totalMass, result.wagonCount);
    refreshPics();
    emit previewRefreshRequested();
    // What the editor could not place is named now, and a save asks before it writes
    // the consist without it.
    m_loadedWithoutSome = !result.notPlaced.isEmpty();
    if (m_loadedWithoutSome)
        showMessage(kNotPlacedIntro + u'\n' + result.notPlaced.join(u'\n') + u'\n' + kNotPlacedOutro,
                    MessageIcon::Exclamation);
}
