/*
 * Routes each shared window's text through one optional program-wide TextSource. With none
 * installed, the full edition's wording is returned as given. With one installed, texts are
 * answered by number, and each line of a multi-line message is asked for separately.
 */
#include "common/TextSource.h"

#include <QStringList>

namespace {
const TextSource* g_source = nullptr;
}

QString uiText(int textId, QStringView fullEditionText)
{
    if (g_source)
        return g_source->text(textId, fullEditionText);
    return fullEditionText.toString();
}

void setTextSource(const TextSource* source)
{
    g_source = source;
}

bool textsFromTable()
{
    return g_source != nullptr;
}

QString uiTextLines(std::initializer_list<int> textIds, QStringView fullEditionText)
{
    if (!g_source)
        return fullEditionText.toString();
    QStringList lines;
    for (int id : textIds)
        lines.append(g_source->text(id, {}));
    return lines.join(u'\n');
}
