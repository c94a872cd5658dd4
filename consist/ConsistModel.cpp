#include "consist/ConsistModel.h"

#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Numbers.h"
#include "common/Questions.h"
#include "common/TextSource.h"
#include "consist/LightStripPress.h"
#include "consist/StripKeys.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The consist editor's own texts.
const QString kSaveChanges = QStringLiteral("Save changes to the consist?");
const QString kConsistEmpty = QStringLiteral("The consist is empty!");
const QString kGapsShifted =
    QStringLiteral("This consist contained gaps and one or more units had to be shifted!");
const QString kNoFileName = QStringLiteral("You must provide a file name for this consist!");
const QString kNotPlainName = QStringLiteral(
    "The file name must be a plain name: no \"\\\", no \"/\", no \":\", no \"..\" and no control characters!");
const QString kOverwrite = QStringLiteral("Overwrite this consist?");
const QString kUnitsNotFound = QStringLiteral(
    "This consist contains unit(s) not found!\nYou must erase it from the consist before saving.");
const QString kSaveFailed = QStringLiteral("The consist could not be saved!");
const QString kNoConsistsFolder = QStringLiteral("The consists folder is not set.");
const QString kMoreThan300 = QStringLiteral(
    "This consist has more than 300 units: the units after the 300th will not be saved.\n"
    "Do you wish to save it anyway?");
const QString kDoesNotExist =
    QStringLiteral("This consist does not exist! Do you wish to create a new one?");
const QString kNotUnicode = QStringLiteral("This consist isn't in Unicode format!");
const QString kNameError = QStringLiteral("There is an error in the name of this consist!");
const QString kContentError = QStringLiteral("This consist contains an error.\nPlease test it!");
const QString kCriticalErrorTitle = QStringLiteral("Critical error");
const QString kNumberTooBig = QStringLiteral("Number too big! You must choose a smaller one.");
const QString kPasteNothing = QStringLiteral(
    "First select a unit in the editor by clicking on it\n"
    "or use Ctrl-Click to select more than one unit at a time.");
const QString kDeleteNothing = QStringLiteral("First select a unit in the editor with Shift + Click!");
const QString kShiftGaps = QStringLiteral("Do you wish to shift and clear the gaps?");
const QString kEngineMissing = QStringLiteral("The unit does not exist!");
const QString kUnitMissing = QStringLiteral("This unit does not exist!");
const QString kWarningNonDriveable = QStringLiteral("WARNING: Non-driveable engine!");
const QString kWarningCoupling = QStringLiteral("WARNING: Different coupling type !");

using StripKeys::isSelectedUnitKey;
using StripKeys::isUnselectedUnitKey;
using StripKeys::kDel;
using StripKeys::kEmp;
using StripKeys::kEmpSel;
using StripKeys::kNotFound;
using StripKeys::kSel;

bool isEngineType(const QString& unitType)
{
    const QString key = ConsistFile::baseKeyOfType(unitType);
    return key == QStringLiteral("ENG") || key == QStringLiteral("DSL") || key == QStringLiteral("ELE");
}

bool isWagonTypeAnyCase(const QString& unitType)
{
    const QString key = ConsistFile::baseKeyOfType(unitType);
    return key == QStringLiteral("CAR") || key == QStringLiteral("WAG") || key == QStringLiteral("TEN");
}

bool isWagonTypeExact(const QString& unitType)
{
    return unitType == QStringLiteral("Carriage") || unitType == QStringLiteral("Freight")
        || unitType == QStringLiteral("Tender");
}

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
    emit totalsChanged();
}

void ConsistModel::setLocale(const QLocale& locale)
{
    m_locale = locale;
    emit totalsChanged();
}

const UnitRecord& ConsistModel::slot(int index) const
{
    static const UnitRecord empty;
    return index >= 0 && index < kSlotCount ? m_slots[index] : empty;
}

UnitRecord& ConsistModel::slotRef(int index)
{
    return m_slots[qBound(0, index, kSlotCount - 1)];
}

QString ConsistModel::headerText(int box) const
{
    return box >= 0 && box < kHeaderBoxes ? m_header[box] : QString();
}

void ConsistModel::setHeaderText(int box, const QString& text)
{
    if (box < 0 || box >= kHeaderBoxes)
        return;
    m_header[box] = text;
    emit headerChanged();
}

void ConsistModel::headerBoxEdited(int box, const QString& text)
{
    setHeaderText(box, text);
    m_consistChanged = true;
}

// --- totals --------------------------------------------------------------------------

void ConsistModel::setTotals(float length, float mass, qint64 wagons)
{
    m_totalLength = length < 0 ? 0 : length;
    m_totalMass = mass < 0 ? 0 : mass;
    m_wagonCount = wagons;
    emit totalsChanged();
}

float ConsistModel::lengthInFeet() const
{
    return round2(float(double(m_totalLength) / 0.3048));
}

float ConsistModel::massInImperialTons() const
{
    return round2(float(double(m_totalMass) * 0.9842065));
}

QLocale ConsistModel::totalsLocale() const
{
    return m_options.pointTotals ? QLocale::c() : m_locale;
}

QString ConsistModel::lengthText() const { return numberText(m_totalLength, totalsLocale()); }
QString ConsistModel::weightText() const { return numberText(m_totalMass, totalsLocale()); }
QString ConsistModel::feetText() const { return numberText(lengthInFeet(), totalsLocale()); }
QString ConsistModel::impTonText() const { return numberText(massInImperialTons(), totalsLocale()); }
QString ConsistModel::wagonsText() const { return QString::number(m_wagonCount); }
int ConsistModel::weightFontPoints() const { return weightText().size() < 8 ? 10 : 8; }
int ConsistModel::feetFontPoints() const { return feetText().size() > 7 ? 8 : 10; }
int ConsistModel::impTonFontPoints() const { return impTonText().size() > 7 ? 8 : 10; }

void ConsistModel::addToTotals(const UnitRecord& unit, int sign, bool rounded,
                               bool wagonByExactType)
{
    float length = m_totalLength;
    float mass = m_totalMass;
    if (rounded) {
        length = round2(round2(length) + sign * unit.length);
        mass = round2(round2(mass) + sign * unit.mass);
    } else {
        length = float(double(length) + sign * double(unit.length));
        mass = float(double(mass) + sign * double(unit.mass));
    }
    const bool wagon = wagonByExactType ? isWagonTypeExact(unit.unitType)
                                        : isWagonTypeAnyCase(unit.unitType);
    setTotals(length, mass, m_wagonCount + (wagon ? sign : 0));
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
    for (int i = 0; i < kPageSize; ++i) {
        QString& key = m_slots[slotOfPicture(i)].imageKey;
        if (isSelectedUnitKey(key) || key == kEmpSel)
            key.chop(3);
    }
    emit pictureKeysChanged();
}

void ConsistModel::setNewPositions()
{
    qint16 next = 1;
    for (int i = 0; i < kStripSlots; ++i) {
        if (slotUsed(i))
            m_slots[i].position = next++;
    }
}

// --- helpers -----------------------------------------------------------------------------

void ConsistModel::emptySlot(UnitRecord& unit, const QString& key) const
{
    unit = UnitRecord();
    unit.imageKey = key;
}

void ConsistModel::emptyAllSlots()
{
    m_slots.fill(UnitRecord());
}

int ConsistModel::firstFreeSlot() const
{
    for (int i = 0; i < kStripSlots; ++i) {
        if (m_slots[i].position == 0)
            return i;
    }
    return -1;
}

float ConsistModel::largestPosition(bool withBuffer) const
{
    int largest = 0;
    for (int i = 0; i < kStripSlots; ++i)
        largest = qMax<int>(largest, m_slots[i].position);
    if (withBuffer) {
        for (const UnitRecord& entry : m_selection.selectedUnits())
            largest = qMax<int>(largest, entry.position);
    }
    return float(largest);
}

qint64 ConsistModel::nextUnitNumber() const
{
    qint64 largest = 0;
    for (int i = 0; i < kStripSlots; ++i)
        largest = qMax(largest, ConsistFile::wholeNumberUid(m_slots[i].uid, m_locale));
    return largest + 1;
}

void ConsistModel::raiseWarning(const QString& text)
{
    emit warningRaised(text);
}

void ConsistModel::checkCouplers(int s)
{
    const UnitRecord& unit = m_slots[s];
    bool mismatch = false;
    if (s > 0) {
        const UnitRecord& previous = m_slots[s - 1];
        if (!previous.frontCoupler.isEmpty() && previous.rearCoupler != unit.frontCoupler)
            mismatch = true;
    }
    if (s < kStripSlots - 1) {
        const UnitRecord& next = m_slots[s + 1];
        if (!next.frontCoupler.isEmpty() && next.frontCoupler != unit.rearCoupler)
            mismatch = true;
    }
    if (mismatch)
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

bool ConsistModel::offerToSaveChanges()
{
    if (!m_consistChanged)
        return true;
    if (askQuestion(uiText(570, kSaveChanges), MessageButtons::YesNo, MessageIcon::Question) == Answer::Yes) {
        // The user wants the consist kept: when it was not written, whatever asked
        // must not throw it away.
        if (!saveConsistFile())
            return false;
    }
    m_consistChanged = false;
    return true;
}

bool ConsistModel::clearAll()
{
    if (!offerToSaveChanges())
        return false;
    emptyAllSlots();
    for (QString& box : m_header)
        box.clear();
    // The calculator's value and the TrainCfg name belong to the consist they were
    // made for; a new consist starts without them.
    m_maxVelocityResult.clear();
    m_trainCfgName.clear();
    resetTotals();
    m_currentPage = 0;
    clearSelectedUnits();
    emit headerChanged();
    emit stripChanged();
    emit previewCleared();
    return true;
}

// --- adding from the lists ----------------------------------------------------------------

bool ConsistModel::addEngineFromList(const QString& listLine)
{
    return addFromList(listLine, true);
}

bool ConsistModel::addWagonFromList(const QString& listLine)
{
    return addFromList(listLine, false);
}

bool ConsistModel::addFromList(const QString& listLine, bool engine)
{
    const QString name = listLine.mid(listLine.lastIndexOf(u'^') + 1);
    const UnitTable& table = engine ? m_state.engineTable : m_state.wagonTable;
    return addUnitFromList(engine, table.findByFileName(name));
}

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
    const qint64 number = nextUnitNumber();
    if (engine && entry.driveable == 0)
        raiseWarning(uiText(774, kWarningNonDriveable));

    const int s = firstFreeSlot();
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
    const QString key = ConsistFile::baseKeyOfType(entry.unitType);
    const bool keyFitsList = engine ? isEngineType(entry.unitType) : isWagonTypeAnyCase(entry.unitType);
    unit.imageKey = keyFitsList ? key : freeKey;
    if (!engine) {
        unit.maxPower.clear();
        unit.driveable = 0;
    }

    if (pageWasFull && m_currentPage < kPageCount - 1)
        ++m_currentPage;
    setTotals(float(double(m_totalLength) + entry.length), float(double(m_totalMass) + entry.mass),
              m_wagonCount + (engine ? 0 : 1));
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
    m_currentPage = qMin(kPageCount - 1, int(largestPosition(false)) / kPageSize);
    refreshPics();
    emit previewRefreshRequested();
}

void ConsistModel::cmdShift(int index)
{
    deselectPics();
    int lastUsed = 0;
    for (int i = kStripSlots - 1; i >= 0; --i) {
        if (slotUsed(i)) {
            lastUsed = i;
            break;
        }
    }
    int gap = -1;
    for (int g = 0; g < kStripSlots - 1; ++g) {
        if (!slotUsed(g) && slotUsed(g + 1)) {
            gap = g;
            break;
        }
    }
    if (gap < 0)
        return;
    if (index == 0) {
        for (int j = gap; j <= lastUsed; ++j) {
            if (j == kStripSlots - 1)
                m_slots[j] = UnitRecord();
            else
                m_slots[j] = m_slots[j + 1];
        }
    } else {
        if (lastUsed == kStripSlots - 1)
            return;
        for (int j = lastUsed; j >= gap + 1; --j)
            m_slots[j + 1] = m_slots[j];
        m_slots[gap + 1] = UnitRecord();
    }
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
    if (m_options.pressOnlyStrip) {
        const std::span<UnitRecord, kPageSize> page(m_slots.data() + m_currentPage * kPageSize, kPageSize);
        LightStripPress::press(page, pictureIndex, button, modifiers, m_selection, m_consistChanged);
        emit pictureKeysChanged();
        return;
    }
    m_selection.setStripButton(button);
    UnitRecord& unit = m_slots[slotOfPicture(pictureIndex)];
    if (modifiers == NoModifier && button == LeftButton) {
        deselectPics();
        m_selection.setSelectionActive(false);
        if (isUnselectedUnitKey(unit.imageKey) || unit.imageKey == kEmp)
            unit.imageKey += kSel;
    } else if (modifiers == NoModifier && button == RightButton) {
        m_consistChanged = true;
        m_selection.setSelectionActive(false);
        QString base = unit.imageKey;
        if (isSelectedUnitKey(base))
            base.chop(3);
        if (isUnselectedUnitKey(base)) {
            if (base.endsWith(QStringLiteral("INV"))) {
                unit.imageKey = base.chopped(3);
                unit.flipped = 0;
            } else {
                unit.imageKey = base + QStringLiteral("INV");
                unit.flipped = -1;
            }
        }
    } else if (modifiers == ShiftModifier && button == LeftButton) {
        if (!unit.imageKey.isEmpty() && unit.imageKey != kEmp && unit.imageKey != kEmpSel) {
            unit.imageKey = kDel;
            unit.deleteMark = -1;
        }
    }
    emit pictureKeysChanged();
}

void ConsistModel::pictureClicked(int pictureIndex)
{
    if (m_options.pressOnlyStrip)
        return;
    if (!m_selection.selectionActive()) {
        deselectPics();
        clearSelectedUnits();
    }
    UnitRecord& unit = m_slots[slotOfPicture(pictureIndex)];
    if (isUnselectedUnitKey(unit.imageKey)) {
        unit.imageKey += kSel;
        UnitRecord entry = unit;
        entry.position = qint16(largestPosition(true) + 1);
        m_selection.entries().last() = entry;
        m_selection.entries().append(UnitRecord());
    } else if (isSelectedUnitKey(unit.imageKey)) {
        // The slot keeps no link to its buffer entry; the entry is the copy that
        // matches it in everything but key and selection number.
        auto sameUnit = [](UnitRecord a, UnitRecord b) {
            a.position = b.position = 0;
            a.imageKey.clear();
            b.imageKey.clear();
            return a == b;
        };
        for (UnitRecord& entry : m_selection.entries()) {
            if (!entry.fileName.isEmpty() && sameUnit(entry, unit)) {
                entry = UnitRecord();
                break;
            }
        }
        unit.imageKey.chop(3);
    }
    m_selection.setSelectionActive(true);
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
    for (int i = b; i < kStripSlots; ++i) {
        if (!slotUsed(i))
            return true;
    }
    return b >= kStripSlots;
}

QString ConsistModel::noRoomToInsertText()
{
    return QStringLiteral("There is no free slot left behind this place!\nThe unit cannot be inserted.");
}

bool ConsistModel::insertUnit(int sel)
{
    const int b = m_currentPage * kPageSize + sel;
    deselectPics();
    int e = -1;
    for (int i = b; i < kStripSlots; ++i) {
        if (!slotUsed(i)) {
            e = i;
            break;
        }
    }
    // With no empty slot up to 299 the last unit would be pushed off the strip while
    // it stays counted: refuse instead.
    if (b >= kStripSlots || e < 0) {
        refreshPics();
        return false;
    }
    for (int d = e; d > b; --d)
        m_slots[d] = m_slots[d - 1];
    emptySlot(m_slots[b], kEmp);
    refreshPics();
    return true;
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
    int t = firstFreeSlot();
    if (t < 0)
        t = kStripSlots;
    int k = int(largestPosition(false));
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
    int last = -1;
    for (int s = 0; s < kStripSlots; ++s) {
        if (slotUsed(s))
            last = s;
    }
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
    // A plain name only: whatever is typed or handed over, the file stays directly in the
    // consists folder.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == u':')
            return false;
    }
    return true;
}

bool ConsistModel::saveConsistFile()
{
    emit fileNameBoxFocusRequested();

    bool anyUnit = false;
    for (int s = 0; s < kStripSlots && !anyUnit; ++s)
        anyUnit = slotUsed(s);
    if (!anyUnit) {
        showMessage(uiText(651, kConsistEmpty), MessageIcon::Exclamation);
        return false;
    }

    bool beyondStrip = false;
    for (int s = kStripSlots; s < kSlotCount && !beyondStrip; ++s)
        beyondStrip = slotUsed(s);
    if (beyondStrip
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

    const QString name = m_header[FileNameBox];
    if (name.isEmpty()) {
        showMessage(uiText(652, kNoFileName), MessageIcon::Exclamation);
        return false;
    }
    if (!isPlainConsistName(name)) {
        showMessage(kNotPlainName, MessageIcon::Critical);
        return false;
    }

    if (folderOfConsists().trimmed().isEmpty()) {
        showMessage(kSaveFailed + u'\n' + kNoConsistsFolder, MessageIcon::Critical);
        return false;
    }
    const QString fileName = name + QStringLiteral(".con");
    const MstsPath::Resolved resolved = MstsPath::resolve(folderOfConsists(), fileName);
    // An existing file in another letter case is the same consist: overwrite that one.
    const QString path = resolved.found() ? resolved.path : MstsPath::join(folderOfConsists(), fileName);
    const QFileInfo existing(path);
    if (existing.isFile() && existing.size() > 0
        && askQuestion(uiText(653, kOverwrite), MessageButtons::YesNo, MessageIcon::Question) != Answer::Yes)
        return false;

    // A not-installed unit marked for deletion has lost its key but not its fault: it
    // would end the unit list early and drop every unit behind it from the file.
    for (int s = 0; s < kStripSlots; ++s) {
        if (m_slots[s].imageKey == kNotFound || (slotUsed(s) && m_slots[s].fileName.isEmpty())) {
            showMessage(uiTextLines({654, 655}, kUnitsNotFound), MessageIcon::Exclamation);
            return false;
        }
    }

    QVector<UnitRecord> units;
    for (int s = 0; s < kStripSlots && !m_slots[s].unitType.isEmpty(); ++s)
        units.append(m_slots[s]);
    ConsistFile::HeaderValues header;
    header.trainCfgName =
        m_options.keepLoadedTrainCfg && !m_trainCfgName.isEmpty() ? m_trainCfgName : name;
    header.description = m_header[DescriptionBox];
    header.serial = m_header[SerialBox];
    if (!m_options.defaultMaxVelocity)
        header.maxVelocity =
            m_maxVelocityResult.isEmpty() ? m_header[MaxVelocityBox] : m_maxVelocityResult;
    header.durability = m_header[DurabilityBox];

    const bool wasChanged = m_consistChanged;
    m_consistChanged = false;
    const WriteResult written =
        m_writeFile(path, ConsistFile::composeText(header, units, m_locale));
    if (!written) {
        m_consistChanged = wasChanged;
        showMessage(kSaveFailed + u'\n' + written.error, MessageIcon::Critical);
        return false;
    }
    return true;
}

// --- loading -------------------------------------------------------------------------------

void ConsistModel::addToLastMenu()
{
    const QString name = lastPathPart(m_consistFilePath);
    if (m_recent.contains(name))
        return;
    if (m_recentReplace >= 4) {
        m_recent[3] = name;
        m_recentReplace = 0;
    } else if (m_recentFull) {
        m_recent[qBound(0, m_recentReplace - 1, 3)] = name;
    } else {
        const qsizetype empty = m_recent.indexOf(QString());
        if (empty >= 0)
            m_recent[empty] = name;
        if (!m_recent[3].isEmpty()) {
            m_recentFull = true;
            m_recentReplace = 0;
        }
    }
    ++m_recentReplace;
    emit recentConsistsChanged();
}

QString ConsistModel::recentConsistPath(int item) const
{
    if (item < 1 || item > 4 || m_recent[item - 1].isEmpty())
        return {};
    return MstsPath::join(folderOfConsists(), m_recent[item - 1]);
}

void ConsistModel::loadConsistFile()
{
    if (m_consistFilePath.isEmpty())
        return;
    addToLastMenu();
    emit fileNameBoxFocusRequested();

    const MstsPath::Resolved resolved = MstsPath::resolvePath(m_consistFilePath);

    auto startEmpty = [this] {
        m_currentPage = 0;
        emptyAllSlots();
        resetTotals();
        // A new file brings its own MaxVelocity and TrainCfg name; the values kept
        // for the previous consist must not be written into it.
        m_maxVelocityResult.clear();
        m_trainCfgName.clear();
    };

    // The consist on the strip is still whole here, so "Save changes?" in clearAll
    // can still save it when the user agrees to start a new one.
    if (resolved.status == MstsPath::Lookup::FileMissing) {
        if (askQuestion(uiText(659, kDoesNotExist), MessageButtons::OkCancel, MessageIcon::Critical) == Answer::Ok) {
            if (!clearAll())
                return;
            setHeaderText(FileNameBox, withoutExtension(lastPathPart(m_consistFilePath)));
        } else {
            startEmpty();
            m_header[FileNameBox].clear();
            m_header[DescriptionBox].clear();
            emit headerChanged();
            refreshPics();
            emit creationDeclined();
        }
        return;
    }

    startEmpty();
    const QString msts = MstsPath::toMsts(m_consistFilePath);
    // The consists folder keeps the letter case it has on disk (or as the user typed
    // the path), so its name is looked for in any case.
    const qsizetype consists = msts.indexOf(QStringLiteral("\\CONSISTS"), 0, Qt::CaseInsensitive);
    m_header[FileNameBox] = withoutExtension(consists >= 0 ? msts.mid(consists + 10) : msts.mid(9));
    m_header[DescriptionBox].clear();

    ConsistFile::ReadResult result;
    QFile file;
    // Only a regular file is read: a pipe or device under a consist's name would block
    // or never end. A file beyond any consist's size is not a consist.
    if (!resolved.found() || !openUserFile(file, resolved.path))
        result.status = ConsistFile::ReadStatus::NotUnicode;
    else if (file.size() > kMstsFileCap)
        result.status = ConsistFile::ReadStatus::ContentError;
    else
        result = ConsistFile::read(file, m_state.engineTable, m_state.wagonTable, m_locale,
                                   m_options.unicodeFirstLineTest);

    if (result.trainCfgName)
        m_trainCfgName = *result.trainCfgName;
    if (result.description)
        m_header[DescriptionBox] = *result.description;
    if (result.maxVelocity)
        m_header[MaxVelocityBox] = *result.maxVelocity;
    if (result.durability)
        m_header[DurabilityBox] = *result.durability;
    if (result.serial)
        m_header[SerialBox] = *result.serial;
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
}
