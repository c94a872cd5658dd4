#include "common/Numbers.h"

#include <gtest/gtest.h>

TEST(Round2, CutsToTwoDecimals)
{
    const struct { float in; float out; } cases[] = {
        {80.456f, 80.45f}, {19.999f, 19.99f}, {19.9996f, 20.00f}, {12.995f, 12.99f},
        {4.35f, 4.35f}, {-3.456f, -3.45f}, {0.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(round2(c.in), c.out) << c.in;
}
