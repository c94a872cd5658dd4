/*
 * Converts between the settings record and the editor's box texts by walking the record layout in
 * order, so box i always belongs to layout entry i in both directions.
 */
#include "shell/SettingsEditor.h"

#include "common/Numbers.h"

namespace SettingsEditor {
namespace {
bool isReserved(Setting member)
{
    return member == Setting::reserved1 || member == Setting::reserved2;
}

QString withoutOuterBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Only spaces are trimmed, unlike QString::trimmed, which also drops tabs and newlines; for
    // example "  ab " gives "ab".
    while (start < end && text[start] == u' ')
        ++start;
    while (end > start && text[end - 1] == u' ')
        --end;
    return text.mid(start, end - start);
}
} // namespace

QStringList boxTexts(const SettingsRecord& settings)
{
    QStringList texts;
    const SettingInfo* layout = settingsLayout();
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingInfo& info = layout[i];
        if (info.isText) {
            QString text = withoutOuterBlanks(settings.text(info.member));
            // A NUL and everything after it never reaches the box.
            const qsizetype nul = text.indexOf(QChar(0));
            if (nul >= 0)
                text.truncate(nul);
            texts.append(text);
        } else {
            texts.append(QString::number(settings.integer(info.member)));
        }
    }
    return texts;
}

QList<Setting> storeBoxTexts(SettingsRecord& settings, const QStringList& texts)
{
    QList<Setting> kept;
    const SettingInfo* layout = settingsLayout();
    // With fewer texts than members the later members are left unchanged; extra texts are ignored.
    for (int i = 0; i < kSettingCount && i < texts.size(); ++i) {
        const SettingInfo& info = layout[i];
        if (isReserved(info.member))
            continue;
        // A false result from setInteger marks the member as kept unchanged, and it is reported
        // back to the caller.
        if (info.isText)
            settings.setText(info.member, texts[i]);
        else if (!settings.setInteger(info.member, leadingNumber(texts[i])))
            kept.append(info.member);
    }
    return kept;
}

} // namespace SettingsEditor
