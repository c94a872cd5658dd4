/*
 * Checks ElidedLabel's shownText for four point sizes, four texts and label widths from 30 to 695
 * pixels in steps of 7 (96 widths). For every combination, the shown text measured in the label's
 * font must fit its contents rectangle, and a text that differs from the one set must end with the
 * ellipsis character.
 */
#include "common/ElidedLabel.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace {

// Whatever the font and the width, the text drawn fits the label whole, and a text that is
// shortened says so with its ellipsis.
TEST(ElidedLabel, WhatItDrawsFitsItsWidthWhateverTheText)
{
    const QStringList texts = {
        QStringLiteral("/tmp/windows_fit_tests-FSfBdP/TRAINS/TRAINSET/Amtrak_P42DC_Genesis_Phase_V_Heritage/"
                       "CABVIEW/Amtrak_P42DC_Genesis.cvf"),
        QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"),
        QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"),
        QStringLiteral("C:\\Program Files\\Microsoft Games\\Train Simulator\\TRAINS\\CONSISTS\\long name.con"),
    };
    // The application must exist before the first widget is made.
    app();
    ElidedLabel label;
    for (int pointSize : {8, 9, 11, 13}) {
        QFont font = label.font();
        font.setPointSize(pointSize);
        label.setFont(font);
        for (const QString& text : texts) {
            label.setText(text);
            for (int width = 30; width <= 700; width += 7) {
                label.resize(width, 30);
                const QString shown = label.shownText();
                // The same font the label was given is used to measure, so the width compared is
                // the one the label draws.
                const int drawn = QFontMetrics(font).size(0, shown).width();
                EXPECT_LE(drawn, label.contentsRect().width()) << pointSize << " pt, " << width << " px: " << qPrintable(shown);
                EXPECT_TRUE(shown == text || shown.endsWith(QChar(0x2026))) << qPrintable(shown);
            }
        }
    }
}

} // namespace
