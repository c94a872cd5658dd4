#include "consist/QuantityPrompt.h"

namespace QuantityPrompt {

bool keyAllowed(int keyCode)
{
    return keyCode == 8 || (keyCode >= 47 && keyCode <= 57);
}

int countOf(const QString& text)
{
    int count = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        count = count * 10 + (c.unicode() - u'0');
        if (count > 100000)
            break; // the box holds three characters; a pasted long number is too big anyway
    }
    return count;
}

QString wagonNameOf(const QString& wagListLine)
{
    const qsizetype bracket = wagListLine.indexOf(u'[');
    return (bracket < 0 ? wagListLine : wagListLine.left(bracket)).trimmed();
}

} // namespace QuantityPrompt
