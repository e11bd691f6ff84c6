/*
 * Checks that MulDiv computes a*b/c through a 64-bit product, truncates toward zero, and gives
 * fixed results for a zero divisor and for results outside 32 bits.
 */
#include "platform/MulDiv.h"

#include <gtest/gtest.h>

using ptx::MulDiv;

TEST(MulDiv, SixtyFourBitIntermediateTruncatedTowardZero)
{
    struct Case {
        std::int32_t a, b, c, expected;
    };
    const Case cases[] = {
        {7, 2, 3, 4},                       // 14/3 = 4.67 -> 4
        {-7, 2, 3, -4},                     // toward zero, not floor
        {7, -2, 3, -4},
        {-7, -2, 3, 4},
        {60000000, 100, 12000, 500000},     // 120.00 bpm -> us per quarter
        {1920 * 1000, 60000000, 120000000, 960000}, // would overflow 32 bits in the middle
        {480, 240, 1920, 60},
        {0, 12345, 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(MulDiv, DivisionByZeroAndOverflowAreDefined)
{
    EXPECT_EQ(MulDiv(5, 5, 0), 0);
    // MAX*MAX does not fit in 32 bits and saturates to INT32_MAX; with a negative factor it
    // saturates to INT32_MIN.
    EXPECT_EQ(MulDiv(INT32_MAX, INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(MulDiv(INT32_MIN, INT32_MAX, 1), INT32_MIN);
    // Being usable in a static_assert shows that MulDiv can be evaluated at compile time.
    static_assert(MulDiv(96, 500000, 96) == 500000);
}
