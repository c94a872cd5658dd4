#include "common/TextSource.h"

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
