/*
 * Turns the stored "Language" value into the chooser's state. Options map to blocks of 1000 text
 * ids, so option 2 stands for block 2000, and each caption is looked up at its base id plus the
 * block the window opened in, with the design text as fallback.
 */
#include "light/LanguageChoice.h"

#include "light/UiStringTable.h"

namespace {
const char* const kDesignOptions[LanguageChoice::kOptionCount] = {
    "English", "Portuguese", "French", "German", "Spanish", "Italian",
    "Dutch", "Language 2", "Language 3", "Language 4", "Language 5"};
}

LanguageChoice::LanguageChoice(const std::optional<QString>& storedLanguage)
{
    bool isNumber = false;
    // Surrounding blanks are ignored; a missing or non-numeric value leaves isNumber false, so the
    // current block is 0.
    const int stored = storedLanguage ? storedLanguage->trimmed().toInt(&isNumber) : 0;
    m_fromTable = isNumber && isBlockOffset(stored);
    m_current = m_fromTable ? stored : 0;
    m_chosen = m_current;
}

std::optional<int> LanguageChoice::initialOption() const
{
    // The block number is the option: a current value of 3000 selects option 3, and 6000 or more
    // selects none.
    const int option = m_current / 1000;
    if (option < kLanguageOptions)
        return option;
    return std::nullopt;
}

QString LanguageChoice::designOptionText(int option)
{
    if (option < 0 || option >= kOptionCount)
        return {};
    return QString::fromLatin1(kDesignOptions[option]);
}

QString LanguageChoice::fromTable(const UiStringTable& table, int textId, const QString& design) const
{
    if (!m_fromTable)
        return design;
    // A missing table entry falls back to the design text.
    return table.at(textId + m_current).value_or(design);
}

QString LanguageChoice::caption(const UiStringTable& table) const
{
    return fromTable(table, 736, QStringLiteral("Languages"));
}

QString LanguageChoice::optionText(const UiStringTable& table, int option) const
{
    return fromTable(table, 737 + option, designOptionText(option));
}

QString LanguageChoice::okText(const UiStringTable& table) const
{
    return fromTable(table, 704, QStringLiteral("OK"));
}

QString LanguageChoice::cancelText(const UiStringTable& table) const
{
    return fromTable(table, 705, QStringLiteral("Cancel"));
}

void LanguageChoice::optionClicked(int option)
{
    // Clicks on options 6 to 10, or out of range, leave the choice as it was.
    if (option >= 0 && option < kLanguageOptions)
        m_chosen = option * 1000;
}

QString LanguageChoice::restartMessage(const UiStringTable& table) const
{
    // Looked up in the block the window opened in, even when design captions are shown; a missing
    // entry gives an empty message.
    return table.at(749 + m_current).value_or(QString());
}
