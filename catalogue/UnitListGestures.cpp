/*
 * Turns the gestures of the engine and wagon lists into actions. Del asks, sends the unit's folder
 * to the trash and offers the consists search. A right click hands the selection to the
 * description window, a Ctrl+click opens the unit file in the configured editor, and the search
 * gesture opens the consists-using-a-unit window. A selected line is tied to its table entry
 * through the UnitRef its item carries, with the file name as fallback when the stored index no
 * longer fits. Each window step goes through a Hooks member and is skipped when that hook is
 * empty.
 */
#include "catalogue/UnitListGestures.h"

#include "common/AppState.h"
#include "common/MstsPath.h"
#include "common/OutsideProgram.h"
#include "common/Questions.h"
#include "common/Recycle.h"
#include "common/Settings.h"
#include "common/TextSource.h"

namespace {

// The gestures' own texts; the numbered ones come from the light edition's table there.
const QString kDeleteEngine = QStringLiteral("Do you really want to delete this locomotive?");
const QString kDeleteWagon = QStringLiteral("Do you really want to delete this wagon?");
const QString kDeleteSecondLine =
    QStringLiteral("The files in its folder will all be sent to the Recycle Bin!");
const QString kCheckAfterDeleteEngine = QStringLiteral(
    "Do you want to check all consists now to search for dependencies about this locomotive?\n"
    "(Do not forget to hit the refresh button after deleting engines)");
const QString kCheckAfterDeleteWagon = QStringLiteral(
    "Do you want to check all consists now to search for dependencies about this wagon?\n"
    "(Do not forget to hit the refresh button after deleting wagons)");
const QString kStillCheckEngine =
    QStringLiteral("You can still search all consists related to this locomotive. Check now?");
const QString kStillCheckWagon =
    QStringLiteral("You still can search all consists related to this wagon. Check now?");
const QString kNoEditor = QStringLiteral(
    "Please select \"Options\" from the menu and choose a text editor program.");
const QString kEditorFailed = QStringLiteral("The text editor could not be started:\n");
const QString kNothingSelected =
    QStringLiteral("Nothing selected, please click on an engine or wagon first.");
// %1 takes the unit's stored folder name. This text is shown instead of any trash call when that
// name fails isOwnUnitFolder or the TRAINSET path is not set.
const QString kFolderRefused = QStringLiteral(
    "This unit cannot be deleted: its folder name \"%1\" does not name one folder of its own "
    "inside the TRAINSET folder.");

// The modifiers the gestures test. Del counts only with none of them held, and Ctrl+click only
// with Ctrl alone, so Shift+Ctrl+click is no gesture.
constexpr Qt::KeyboardModifiers kShiftCtrlAlt =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// The unit the consists-using-a-unit window looks for.
DependencyTarget dependencyTarget(UnitKind kind, const UnitTable& table, int index)
{
    // index must be a valid entry of table. The names are copied in, so the target still means
    // something once the entry has left the table.
    const UnitRecord& unit = table.at(index);
    return DependencyTarget{kind, index, unit.fileName, unit.folderName};
}

} // namespace

// The state is held by reference and must outlive this object; the hooks are moved in.
UnitListGestures::UnitListGestures(AppState& state, Hooks hooks)
    : m_state(state), m_hooks(std::move(hooks))
{
}

const UnitTable& UnitListGestures::tableOf(UnitKind kind) const
{
    return kind == UnitKind::Engine ? m_state.engineTable : m_state.wagonTable;
}

QString UnitListGestures::tableNameOf(UnitKind kind)
{
    // The value showUnit stores in descShowType, telling which list the description came from.
    return kind == UnitKind::Engine ? QStringLiteral("locList") : QStringLiteral("wagList");
}

// The last "[" is taken, so a "[" inside the display name stays in the name part. Only blanks are
// trimmed, not tabs. Example: "Big Boy" padded to 31 characters, followed by "[AA] 4000kW ...",
// gives bracket 31 and the name part "Big Boy".
QString UnitListGestures::namePartOf(const QString& line)
{
    const qsizetype bracket = line.lastIndexOf(u'[');
    const QString name = bracket < 0 ? line : line.left(bracket);
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name[begin] == u' ')
        ++begin;
    while (end > begin && name[end - 1] == u' ')
        --end;
    return name.mid(begin, end - begin);
}

int UnitListGestures::unitIndexFor(const UnitTable& table, const UnitListSelection& selection,
                                   Qt::CaseSensitivity cs)
{
    // A line whose item carried no unit resolves to -1, even when its text names a file.
    return selection.unit ? tableIndexOfUnit(table, *selection.unit, cs) : -1;
}

// Joining the result below TRAINSET must give one direct sub-folder. Blanks-only names, "." and
// ".." are refused, and so is any name holding a slash, a backslash or a NUL, such as "A/B".
bool UnitListGestures::isOwnUnitFolder(const QString& folderName)
{
    if (folderName.trimmed().isEmpty() || folderName == QStringLiteral(".")
        || folderName == QStringLiteral(".."))
        return false;
    return !folderName.contains(u'/') && !folderName.contains(u'\\')
        && !folderName.contains(QChar(0));
}

// Any step that is not negative moves forward. Examples with count 5: current 4 and step 1 give -1
// (already last); current -1 and step 1 give 0; current 0 and step -1 give -1; current 3 and step
// -1 give 2.
int UnitListGestures::steppedRow(int current, int count, int step)
{
    if (count <= 0)
        return -1;
    if (step < 0) {
        if (current <= 0)
            return -1;
        return current - 1;
    }
    if (current < 0)
        return 0;
    if (current >= count - 1)
        return -1;
    return current + 1;
}

bool UnitListGestures::keyDown(UnitKind kind, const UnitListSelection& selection, int key,
                               Qt::KeyboardModifiers modifiers)
{
    // A Del without a selected line is not consumed (false), so the list still receives it.
    if (key != Qt::Key_Delete || (modifiers & kShiftCtrlAlt) || !selection.selected())
        return false;
    deleteUnit(kind, selection);
    return true;
}

bool UnitListGestures::mouseDown(UnitKind kind, const UnitListSelection& selection,
                                 Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // A right click is consumed even with nothing selected; showUnit then still records which list
    // was clicked.
    if (button == Qt::RightButton) {
        showUnit(kind, selection);
        return true;
    }
    // The light edition has no Ctrl+click: its lists only show pictures.
    if (!m_state.lightEdition && button == Qt::LeftButton
        && (modifiers & kShiftCtrlAlt) == Qt::ControlModifier) {
        // Consumed whether or not openUnitFile finds the unit or starts the editor.
        openUnitFile(kind, selection);
        return true;
    }
    return false;
}

// Asks before anything else, then finds the line's own entry with case-sensitive file names. On No
// it only offers the consists search for the unit that is still there. On Yes it checks the folder
// and closes the description window. It then recycles the folder and refreshes or prunes the list.
// Finally it offers the search for the deleted unit and reopens the window if it had been open.
void UnitListGestures::deleteUnit(UnitKind kind, const UnitListSelection& selection)
{
    if (!selection.selected())
        return;
    const bool engine = kind == UnitKind::Engine;
    const Answer answer =
        askQuestion((engine ? uiText(642, kDeleteEngine) : uiText(648, kDeleteWagon)) + u'\n'
                        + uiText(643, kDeleteSecondLine),
                    MessageButtons::YesNo, MessageIcon::None);
    const UnitTable& table = tableOf(kind);
    // The line's own unit: a file name may stand in several folders.
    const int index = unitIndexFor(table, selection, Qt::CaseSensitive);

    if (answer != Answer::Yes) {
        if (index < 0 || !m_hooks.openDependencies)
            return;
        if (askQuestion(engine ? uiText(646, kStillCheckEngine) : uiText(650, kStillCheckWagon),
                        MessageButtons::YesNo,
                        MessageIcon::None)
            == Answer::Yes) {
            m_hooks.openDependencies(dependencyTarget(kind, table, index));
        }
        return;
    }
    // Confirmed, but the line's unit is no longer in the table: nothing is recycled and no message
    // is shown.
    if (index < 0)
        return;

    // A copy, because its folder name is still needed after refreshList, which may change the
    // table the reference would point into.
    const UnitRecord unit = table.at(index);
    // Only ever one unit's own folder: an odd folder name must not turn the target into
    // TRAINSET itself or anything outside it.
    if (!isOwnUnitFolder(unit.folderName) || isNotSet(m_state.paths.trainsetPath)) {
        showMessage(kFolderRefused.arg(unit.folderName), MessageIcon::Exclamation);
        return;
    }
    // Built while index still names the entry. tableIndex -1 makes the consists window go by the
    // names alone, since the entry is about to leave the table.
    DependencyTarget deleted = dependencyTarget(kind, table, index);
    deleted.tableIndex = -1;

    // The window is closed while its unit goes and comes back afterwards only when it
    // was open: a Del must not open a window the user closed or never asked for.
    const bool descriptionWasOpen = m_hooks.descriptionOpen && m_hooks.descriptionOpen();
    // Called on both ways out after the window was closed, and it reopens the window only if it
    // had been open before.
    const auto reopenDescription = [this, descriptionWasOpen] {
        if (descriptionWasOpen && m_hooks.openDescription)
            m_hooks.openDescription();
    };
    if (m_hooks.closeDescription)
        m_hooks.closeDescription();
    // The user has just confirmed; the folder goes to the trash without a second question.
    const RecycleResult result =
        recycleFile(MstsPath::join(MstsPath::onDisk(m_state.paths.trainsetPath), unit.folderName), false);
    MstsPath::clearCache();
    // The trash refused and the user has been told: the unit is still there, so the
    // lists and the search for consists that lose it have nothing to do.
    if (result == RecycleResult::Failed || result == RecycleResult::Refused) {
        reopenDescription();
        return;
    }
    // A list that could not be refreshed must still not offer the unit just deleted.
    if (m_hooks.refreshList && !m_hooks.refreshList(kind) && m_hooks.dropUnitLines)
        m_hooks.dropUnitLines(kind, unit.folderName);
    // The search targets the deleted unit by its names. It is offered only when the hook exists,
    // and only after the list was refreshed or pruned.
    if (m_hooks.openDependencies
        && askQuestion(engine ? uiTextLines({644, 645}, kCheckAfterDeleteEngine)
                              : uiTextLines({649, 758}, kCheckAfterDeleteWagon),
                       MessageButtons::YesNo, MessageIcon::None)
            == Answer::Yes)
        m_hooks.openDependencies(deleted);
    reopenDescription();
}

void UnitListGestures::showUnit(UnitKind kind, const UnitListSelection& selection)
{
    // Set before the selection test, so even a click on an empty list records which list was used.
    m_state.descShowType = tableNameOf(kind);
    if (!selection.selected())
        return;
    if (m_hooks.showDescription)
        m_hooks.showDescription(kind, selection);
}

// The editor check comes first, so a missing editor is reported even when nothing is selected.
void UnitListGestures::openUnitFile(UnitKind kind, const UnitListSelection& selection)
{
    const QString editor = m_state.paths.editorPath;
    if (editor.isEmpty()) {
        showMessage(uiText(706, kNoEditor), MessageIcon::Exclamation);
        return;
    }
    if (!selection.selected() || !selection.unit)
        return;
    const UnitTable& table = tableOf(kind);
    const QString fileName = selection.unit->fileName.toUpper();
    int found = -1;
    // The stored index is used while its entry still has the line's file name, compared in upper
    // case. A mismatch means the table was rebuilt after the list was filled.
    const int own = selection.unit->tableIndex;
    if (own >= 0 && own < table.count() && table.at(own).fileName.toUpper() == fileName) {
        found = own;
    } else {
        // The line's entry has moved since the list was filled: engines are told apart
        // by name as well.
        const QString namePart = namePartOf(selection.line);
        // The first match wins. Example: two engines are both "ac44.eng", named "AC44 Blue" and
        // "AC44 Red". The line starting "AC44 Red" gives that name part, so the second entry is
        // taken. Wagons take the first entry with the file name. Because a line holds at most the
        // first 30 characters of the display name, the name part is always a piece of it.
        for (int i = 0; i < table.count() && found < 0; ++i) {
            const UnitRecord& unit = table.at(i);
            if (unit.fileName.toUpper() != fileName)
                continue;
            if (kind == UnitKind::Wagon || unit.displayName.contains(namePart))
                found = i;
        }
    }
    if (found < 0)
        return;
    const UnitRecord& unit = table.at(found);
    // The entry's own folder path, so two files of the same name in different folders each open
    // their own file.
    const QString file = MstsPath::join(unit.folderPath, unit.fileName);
    if (!startOutsideProgram(editor, file))
        showMessage(kEditorFailed + editor, MessageIcon::Critical);
}

void UnitListGestures::searchForDependencies(std::optional<UnitKind> focusedList,
                                             const UnitListSelection& focused)
{
    // Every list line holds a "^" before its file name (unitListLine), so a text without one is no
    // unit line. A text with one but no focused list ends the call silently.
    if (!focused.line.contains(u'^')) {
        showMessage(kNothingSelected, MessageIcon::Exclamation);
        return;
    }
    if (!focusedList)
        return;
    const UnitTable& table = tableOf(*focusedList);
    const int index = unitIndexFor(table, focused, Qt::CaseSensitive);
    if (index < 0 || !m_hooks.openDependencies)
        return;
    m_hooks.openDependencies(dependencyTarget(*focusedList, table, index));
}
