#include "unitfiles/UnitParameterEditor.h"

#include "catalogue/UnitFileRules.h"
#include "catalogue/UnitLists.h"
#include "catalogue/UnitScan.h"
#include "common/MstsPath.h"
#include "common/MstsText.h"
#include "common/Numbers.h"
#include "common/Questions.h"
#include "common/UnitRecord.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString trimmed(QStringView text)
{
    return trimBlanks(text).toString();
}

QString couplerWordOf(const QString& code)
{
    if (code == u"B")
        return QStringLiteral("Bar");
    if (code == u"C")
        return QStringLiteral("Chain");
    return QStringLiteral("Automatic"); // also for "?" and anything else
}

std::optional<QString> codeOfWord(const QString& word)
{
    if (word == u"Automatic")
        return QStringLiteral("A");
    if (word == u"Bar")
        return QStringLiteral("B");
    if (word == u"Chain")
        return QStringLiteral("C");
    return std::nullopt;
}

} // namespace

UnitParameterEditor::UnitParameterEditor(UnitKind kind, UnitTable& table, QLocale locale)
    : m_kind(kind), m_table(table), m_locale(std::move(locale))
{
}

QStringList UnitParameterEditor::couplerWords()
{
    return {QStringLiteral("Automatic"), QStringLiteral("Bar"), QStringLiteral("Chain")};
}

QString UnitParameterEditor::notFoundText() const
{
    return m_kind == UnitKind::Engine ? QStringLiteral("This engine could not be found")
                                      : QStringLiteral("This wagon could not be found");
}

bool UnitParameterEditor::load(const QString& selectedLine, int row, int tableIndex)
{
    oldLine = selectedLine;
    // The selected line itself: another line may read the same when two units share
    // a name and a file name.
    lineIndex = row;
    unitIndex = tableIndex >= 0 && tableIndex < m_table.count() ? tableIndex : -1;
    if (unitIndex < 0) {
        unitIndex = -1;
        showMessage(notFoundText(), MessageIcon::Critical);
        return false;
    }
    const UnitRecord& unit = m_table.at(unitIndex);
    const MstsPath::Resolved file = MstsPath::resolve(unit.folderPath, unit.fileName);
    m_unitFilePath = file.found() ? file.path : MstsPath::join(unit.folderPath, unit.fileName);
    // The name as the unit file writes it, escapes and all, so that what the file held
    // goes back as it was: the list's spelling shows its double quotes as blanks.
    const std::optional<QString> held = heldUnitName(m_unitFilePath);
    nameBox = held.value_or(unit.displayName);

    // Every edit starts without a unit, so none is carried over from the last engine.
    powerUnit.clear();
    if (m_kind == UnitKind::Engine) {
        const QString upper = upperSameLength(unit.maxPower);
        if (upper.contains(u"KW"))
            powerUnit = QStringLiteral("kW");
        if (upper.contains(u"HP"))
            powerUnit = QStringLiteral("Hp");
        QString shown = upper;
        shown = trimmed(shown.replace(QStringLiteral("KW"), QStringLiteral("  ")));
        shown = trimmed(shown.replace(QStringLiteral("HP"), QStringLiteral("  ")));
        valueBox = shown;
    } else {
        valueBox = normalisedMassText(numberText(unit.mass, m_locale));
    }

    frontCode = unit.frontCoupler;
    frontBox = couplerWordOf(frontCode);
    rearCode = unit.rearCoupler;
    rearBox = couplerWordOf(rearCode);
    m_loaded = {nameBox, valueBox, powerUnit, frontBox, rearBox};
    m_nameSeen = nameBox;
    m_nameFromFile = QList<bool>(nameBox.size(), true);
    m_shown = m_loaded;
    // A coupler word the lists do not know opens as "Automatic", which OK then writes:
    // the box shows no reading of the file to keep.
    if (codeOfWord(frontBox) != frontCode)
        m_loaded.frontBox.clear();
    if (codeOfWord(rearBox) != rearCode)
        m_loaded.rearBox.clear();
    return true;
}

void UnitParameterEditor::editName(const QString& text)
{
    m_nameFromFile = originAfterEdit(m_nameSeen, m_nameFromFile, text);
    m_nameSeen = text;
    nameBox = text;
}

void UnitParameterEditor::chooseFront(const QString& word)
{
    frontBox = word;
    if (const auto code = codeOfWord(word))
        frontCode = *code;
}

void UnitParameterEditor::chooseRear(const QString& word)
{
    rearBox = word;
    if (const auto code = codeOfWord(word))
        rearCode = *code;
}

bool UnitParameterEditor::keyPasses(int code) const
{
    if (m_kind == UnitKind::Wagon)
        return true;
    return code == 8 || code == 46 || (code >= 47 && code <= 57);
}

UnitRecord& UnitParameterEditor::entry()
{
    return m_table.entry(unitIndex);
}

UnitEdits UnitParameterEditor::edits() const
{
    UnitEdits edits{nameBox, valueBox, powerUnit, frontBox, rearBox};
    edits.nameAsked = nameBox != m_loaded.name;
    edits.nameFromFile = nameBox == m_nameSeen ? m_nameFromFile : originAfterEdit(m_nameSeen, m_nameFromFile, nameBox);
    // Edit by edit, a character typed back where it was taken away (an undo, or the
    // backslash of an escape put back) counts as typed; seen against the name as it
    // opened, it stands where the file holds it.
    const QList<bool> asOpened = originAfterEdit(m_loaded.name, QList<bool>(m_loaded.name.size(), true), nameBox);
    for (qsizetype i = 0; i < edits.nameFromFile.size() && i < asOpened.size(); ++i)
        edits.nameFromFile[i] = edits.nameFromFile[i] || asOpened[i];
    edits.valueAsked = valueBox != m_loaded.value || powerUnit != m_loaded.powerUnit;
    edits.frontAsked = frontBox != m_loaded.frontBox;
    edits.rearAsked = rearBox != m_loaded.rearBox;
    return edits;
}

bool UnitParameterEditor::writeToUnitFile()
{
    m_lastRewrite = ::writeToUnitFile(m_unitFilePath, m_kind, edits());
    return m_lastRewrite.written;
}

std::optional<QString> UnitParameterEditor::refusal() const
{
    return editsRefusal(m_kind, edits());
}

QString UnitParameterEditor::ok()
{
    if (unitIndex < 0 || unitIndex >= m_table.count())
        return oldLine;
    if (const std::optional<QString> refused = refusal()) {
        // Nothing is changed: neither the entry, nor its line, nor the file.
        showMessage(*refused, MessageIcon::Exclamation);
        return oldLine;
    }
    frontCode = frontBox.left(1);
    const UnitRecord before = entry();

    UnitRecord& unit = entry();
    unit.displayName = nameBox;
    if (m_kind == UnitKind::Engine) {
        unit.maxPower = valueBox + powerUnit;
    } else {
        bool ok = false;
        const double mass = m_locale.toDouble(valueBox, &ok);
        unit.mass = float(ok ? mass : leadingDecimalNumber(normalisedMassText(valueBox)));
    }
    unit.frontCoupler = frontCode.left(1);
    unit.rearCoupler = rearCode.left(1);

    if (!writeToUnitFile()) {
        // The file still holds the old values: so do the entry and its line.
        entry() = before;
        return oldLine;
    }
    const UnitTextRewrite& pass = m_lastRewrite.pass;
    valueBox = pass.valueBox;
    if (!takeWrittenFile())
        keepWhatTheFileTook(before);
    // A power or mass the file holds no statement for is said to be not changed.
    if (!pass.made.contains(ChangePoint::Value) && !pass.skipped.contains(ChangePoint::Value) &&
        valueBox != m_loaded.value)
        showMessage(valueNotChangedText(m_kind), MessageIcon::Critical);
    tellCouplersNotTaken();
    if (!unicodeFirstLineTestBytes(m_lastRewrite.bytes))
        showMessage(notMstsUnicodeText(m_kind, QDir::toNativeSeparators(m_unitFilePath)), MessageIcon::Exclamation);
    return unitListLine(entry(), m_kind == UnitKind::Engine);
}

bool UnitParameterEditor::takeWrittenFile()
{
    UnitRecord& unit = entry();
    // The file's name as the folder spells it, as the catalogue's walk found it: a unit
    // without a Name statement is named after it.
    const QString onDisk = QFileInfo(m_unitFilePath).fileName();
    // The rewrite keeps the file's form, which may be one the scan does not take as it
    // stands (a text editor saved it with LF line ends or as UTF-8): its text is read
    // all the same, so the entry shows what the file holds.
    const UnitFileOutcome read = m_kind == UnitKind::Engine
        ? readEngineBytesInAnyForm(onDisk, unit.folderPath, m_lastRewrite.bytes)
        : readWagonBytesInAnyForm(onDisk, unit.folderPath, m_lastRewrite.bytes);
    if (!read.added)
        return false;
    // Where the unit lives stays as the catalogue found it.
    UnitRecord scanned = read.unit;
    scanned.folderPath = unit.folderPath;
    scanned.folderName = unit.folderName;
    unit = scanned;
    return true;
}

void UnitParameterEditor::keepWhatTheFileTook(const UnitRecord& before)
{
    const UnitTextRewrite& pass = m_lastRewrite.pass;
    UnitRecord& after = entry();
    if (pass.rearCoupler)
        after.rearCoupler = *pass.rearCoupler;
    if (pass.frontCoupler)
        after.frontCoupler = *pass.frontCoupler;
    if (pass.maxPower)
        after.maxPower = *pass.maxPower;
    if (pass.mass)
        after.mass = *pass.mass;
    // The written name as the lists spell a name the catalogue reads: the file's double
    // quotes as blanks, like every other entry's.
    if (pass.displayName)
        after.displayName = nameValue(QStringLiteral(" \"") + *pass.displayName + QStringLiteral("\" )"));
    if (!pass.made.contains(ChangePoint::FirstCoupling))
        after.rearCoupler = before.rearCoupler;
    // A file with one Coupling block holds its front coupler there too: a front word
    // that block took as the rear one is in the file all the same.
    const bool frontInTheOneBlock =
        pass.made.contains(ChangePoint::FirstCoupling) && !pass.secondCouplingMet && frontBox == rearBox;
    if (!pass.made.contains(ChangePoint::SecondCoupling) && !frontInTheOneBlock)
        after.frontCoupler = before.frontCoupler;
    if (!pass.made.contains(ChangePoint::Value)) {
        after.maxPower = before.maxPower;
        after.mass = before.mass;
    }
    if (pass.skipped.contains(ChangePoint::Name))
        after.displayName = before.displayName;
}

void UnitParameterEditor::tellCouplersNotTaken()
{
    const UnitTextRewrite& pass = m_lastRewrite.pass;
    const UnitRecord& unit = entry();
    struct End {
        ChangePoint point;
        const QString& box;
        const QString& shown;
        const QString& code;
    };
    // A skipped Coupling change has said it already, for both ends.
    if (pass.skipped.contains(ChangePoint::FirstCoupling) || pass.skipped.contains(ChangePoint::SecondCoupling))
        return;
    // The rear box goes into the first Coupling block, the front box into the second.
    for (const End& end : {End{ChangePoint::FirstCoupling, rearBox, m_shown.rearBox, unit.rearCoupler},
                           End{ChangePoint::SecondCoupling, frontBox, m_shown.frontBox, unit.frontCoupler}}) {
        if (end.box == end.shown || pass.made.contains(end.point))
            continue; // not asked, or taken
        // A file with one Coupling block reads its front coupler from it: a front word
        // equal to the rear one is in the file all the same.
        if (end.code == couplerCode(trimBlanks(end.box)))
            continue;
        showMessage(couplingNotChangedText(), MessageIcon::Critical);
        return; // once for both ends
    }
}
