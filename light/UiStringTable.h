#pragma once

#include "common/TextSource.h"

#include <QHash>
#include <QString>
#include <array>
#include <optional>

// The light edition's numbered texts: seven language blocks of 275 texts, a text's
// number being its English number (501 to 775) plus its block's offset. The blocks
// are data files built into the program, one per language; a language file that
// leaves a number out shows the English text there.
class UiStringTable {
public:
    static constexpr int kFirstTextId = 501;
    static constexpr int kLastTextId = 775;
    static constexpr int kBlockSize = kLastTextId - kFirstTextId + 1;
    static constexpr int kBlockCount = 7;
    static constexpr std::array<int, kBlockCount> kBlockOffsets{0, 1000, 2000, 3000, 4000, 5000, 6000};

    // The table built into the program (loaded on first use).
    static const UiStringTable& builtIn();

    // The text stored under `number` (textId plus a block offset); nullopt for a
    // number outside the seven blocks.
    std::optional<QString> at(int number) const;
    int size() const { return m_texts.size(); }

    // Reads one language file: a JSON object from English text number to text.
    // Unknown numbers and non-text values are errors (false, `error` set).
    static bool readLanguageFile(const QByteArray& json, QHash<int, QString>& texts, QString* error);

private:
    UiStringTable() = default;
    QHash<int, QString> m_texts;
};

// The offset of the language in use: set once at start, never changed during a run.
// A stored value that is empty, not a number or not one of the seven block offsets
// counts as English (0).
int languageOffsetFromStored(const std::optional<QString>& stored);
int languageOffset();
void setLanguageOffset(int offset); // at start only; anything but a block offset gives 0
bool isBlockOffset(int offset);

namespace light {
// The table's text for textId in the language in use. An id outside 501-775 gives an
// empty text.
QString text(int textId);
} // namespace light

// The light edition's source for the shared windows' texts.
class StringTableTextSource : public TextSource {
public:
    QString text(int textId, QStringView fullEditionText) const override;
};
