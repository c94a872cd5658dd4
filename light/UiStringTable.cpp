/*
 * Builds one table of every language's texts, once, from seven JSON files built into the program,
 * and picks which block the program reads. The English file is read first and fills any number a
 * language file leaves out. Each text is stored under its English number plus its block's offset.
 * The offset in use is a single global value, checked against the block offsets whenever it is
 * set, and light::text adds it to each id it looks up.
 */
#include "light/UiStringTable.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>

namespace {

// One file per block, in block order.
constexpr std::array<const char*, UiStringTable::kBlockCount> kLanguageFiles{
    ":/uistrings/en.json", ":/uistrings/pt.json", ":/uistrings/fr.json", ":/uistrings/de.json",
    ":/uistrings/es.json", ":/uistrings/it.json", ":/uistrings/nl.json"};

// Read by light::text for every lookup; stays 0 (English) until setLanguageOffset sets it.
int g_languageOffset = 0;

// An unreadable or rejected built-in file ends the program with qFatal on the table's first use,
// rather than leaving its texts blank.
QHash<int, QString> readResource(const char* path)
{
    QFile file(QString::fromLatin1(path));
    QHash<int, QString> texts;
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing text table %s", path);
    QString error;
    if (!UiStringTable::readLanguageFile(file.readAll(), texts, &error))
        qFatal("bad text table %s: %s", path, qPrintable(error));
    return texts;
}

} // namespace

// Stops at the first bad entry and returns false, but `texts` keeps whatever entries were inserted
// before it. A key such as "12a" or "776" fails the check, and so does a value that is a number
// rather than a string.
bool UiStringTable::readLanguageFile(const QByteArray& json, QHash<int, QString>& texts, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        if (error)
            *error = parseError.errorString();
        return false;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool isNumber = false;
        const int id = it.key().toInt(&isNumber);
        if (!isNumber || id < kFirstTextId || id > kLastTextId || !it.value().isString()) {
            if (error)
                *error = QStringLiteral("bad entry \"%1\"").arg(it.key());
            return false;
        }
        texts.insert(id, it.value().toString());
    }
    return true;
}

const UiStringTable& UiStringTable::builtIn()
{
    // The function-local static is built once, on first call. Every block gets all 275 ids, so the
    // table holds 1925 entries. For example, French is index 2 with offset 2000, so its text for
    // 510 is stored at 2510, or English 510 when fr.json leaves 510 out.
    static const UiStringTable table = [] {
        UiStringTable built;
        const QHash<int, QString> english = readResource(kLanguageFiles[0]);
        for (int block = 0; block < kBlockCount; ++block) {
            const QHash<int, QString> own = block == 0 ? english : readResource(kLanguageFiles[block]);
            for (int id = kFirstTextId; id <= kLastTextId; ++id)
                built.m_texts.insert(kBlockOffsets[block] + id, own.value(id, english.value(id)));
        }
        return built;
    }();
    return table;
}

std::optional<QString> UiStringTable::at(int number) const
{
    const auto it = m_texts.constFind(number);
    if (it == m_texts.constEnd())
        return std::nullopt;
    return *it;
}

bool isBlockOffset(int offset)
{
    return std::ranges::find(UiStringTable::kBlockOffsets, offset) != UiStringTable::kBlockOffsets.end();
}

// " 3000 " trims to 3000 and is kept; "2500", "abc" or a missing value give 0.
int languageOffsetFromStored(const std::optional<QString>& stored)
{
    if (!stored)
        return 0;
    bool isNumber = false;
    const int offset = stored->trimmed().toInt(&isNumber);
    return isNumber && isBlockOffset(offset) ? offset : 0;
}

int languageOffset()
{
    return g_languageOffset;
}

void setLanguageOffset(int offset)
{
    g_languageOffset = isBlockOffset(offset) ? offset : 0;
}

QString light::text(int textId)
{
    // The range is checked on the English id before the offset is added, so 1501 gives an empty
    // text instead of the Portuguese text for 501.
    if (textId < UiStringTable::kFirstTextId || textId > UiStringTable::kLastTextId)
        return {};
    return UiStringTable::builtIn().at(textId + languageOffset()).value_or(QString());
}

QString StringTableTextSource::text(int textId, QStringView /*fullEditionText*/) const
{
    return light::text(textId);
}
