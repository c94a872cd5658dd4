/*
 * Checks that captionText keeps a single ampersand before a letter or digit as a shortcut mark,
 * leaves a doubled one as it is, and doubles every other lone ampersand so Qt shows it literally.
 */
#include "common/Captions.h"

#include <gtest/gtest.h>

TEST(CaptionText, OnlyAnAmpersandBeforeALetterMarksAShortcut)
{
    const struct {
        const char* caption;
        const char* shown; // as handed to Qt
    } cases[] = {
        {"&Picture & description", "&Picture && description"},
        {"&Load", "&Load"},
        {"Show &wagon types", "Show &wagon types"},
        {"&3D view", "&3D view"},
        {"Fish && chips", "Fish && chips"},
        {"Trailing &", "Trailing &&"},
        {"&", "&&"},
        {"a &-b", "a &&-b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captionText(QString::fromLatin1(c.caption)), QString::fromLatin1(c.shown)) << c.caption;
}
