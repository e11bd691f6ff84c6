/*
 * Checks parseMeterText: the leading digits of each side are read, with spaces before them skipped
 * and trailing text ignored. A side below one, unreadable or large (100 and more here) falls back
 * to 4, a missing denominator gives 4, and of these inputs only the empty string yields no meter.
 */
#include "library/model/MeterText.h"

#include <gtest/gtest.h>

namespace ptx {
namespace {

TEST(MeterText, PartsBelowOneOrUnreadableGiveFour)
{
    const struct {
        const char* text;
        std::int32_t numerator;
        std::int32_t denominator;
    } cases[] = {
        {"6/8", 6, 8},   {"4/4", 4, 4},   {"3/4", 3, 4},     {"12/8", 12, 8},  {"0/0", 4, 4},
        {"44", 4, 4},    {"x/y", 4, 4},   {"7/", 7, 4},      {" 5/ 8", 5, 8},  {"6/8/2", 6, 8},
        {"-3/4", 4, 4},  {"7x/8y", 7, 8}, {"100/4", 4, 4},   {"99999999999/3", 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto meter = parseMeterText(c.text);
        ASSERT_TRUE(meter.has_value());
        EXPECT_EQ(*meter, (MeterFraction{c.numerator, c.denominator}));
    }
    EXPECT_FALSE(parseMeterText("").has_value());
}

} // namespace
} // namespace ptx
