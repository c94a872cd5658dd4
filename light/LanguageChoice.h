#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class UiStringTable;

// The language chooser's state: what the stored "Language" value shows when the
// window opens, which option the user picked and what OK stores. A stored value that
// is empty, not a number or no block offset counts as English.
class LanguageChoice {
public:
    static constexpr int kOptionCount = 11;
    static constexpr int kLanguageOptions = 6; // options 0-5 choose a language; 6-10 nothing

    explicit LanguageChoice(const std::optional<QString>& storedLanguage);

    int currentLanguage() const { return m_current; }
    int chosenLanguage() const { return m_chosen; }
    // The option selected when the window opens; nullopt when none (the Dutch block).
    std::optional<int> initialOption() const;

    // Texts of the window: the stored language's texts when it names a block,
    // otherwise the design captions.
    QString caption(const UiStringTable& table) const;
    QString optionText(const UiStringTable& table, int option) const;
    QString okText(const UiStringTable& table) const;
    QString cancelText(const UiStringTable& table) const;
    static QString designOptionText(int option);

    void optionClicked(int option);
    // The restart message, in the language the window opened in.
    QString restartMessage(const UiStringTable& table) const;
    // What OK stores as "Language".
    QString valueToStore() const { return QString::number(m_chosen); }

private:
    QString fromTable(const UiStringTable& table, int textId, const QString& design) const;

    bool m_fromTable = false;
    int m_current = 0;
    int m_chosen = 0;
};
