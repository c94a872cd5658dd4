/*
 * Turns a caption into Qt mnemonic text: each "&" that comes before no letter or digit, including
 * a trailing one, is doubled.
 */
#include "common/Captions.h"

QString captionText(const QString& caption)
{
    QString out;
    out.reserve(caption.size() + 2);
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c != u'&') {
            out += c;
            continue;
        }
        const bool hasNext = i + 1 < caption.size();
        if (hasNext && caption[i + 1] == u'&') {
            // Copying the pair and stepping past its second "&" keeps "&&x" as "&&x" instead of
            // making x a shortcut.
            out += QStringLiteral("&&");
            ++i;
        } else if (hasNext && caption[i + 1].isLetterOrNumber()) {
            out += c;
        } else {
            out += QStringLiteral("&&");
        }
    }
    return out;
}
