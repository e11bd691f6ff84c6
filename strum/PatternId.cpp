#include "strum/PatternId.h"

#include <limits>

namespace ptx {

namespace {

// A value below the int32 range, or one that is not negative, starts the
// count over: the counter only ever holds temporary identifiers.
std::int32_t keepTemporary(std::int64_t value) noexcept
{
    if (value >= 0 || value < std::numeric_limits<std::int32_t>::min())
        return TemporaryPatternIds::kFirst;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::int32_t TemporaryPatternIds::take() noexcept
{
    std::int32_t current = next_.load(std::memory_order_relaxed);
    while (!next_.compare_exchange_weak(current, keepTemporary(std::int64_t{current} - kStep),
                                        std::memory_order_relaxed))
        ;
    return current;
}

void TemporaryPatternIds::noteRead(std::int32_t id) noexcept
{
    const std::int32_t below = keepTemporary(std::int64_t{id} - 1);
    std::int32_t current = next_.load(std::memory_order_relaxed);
    while (current >= id && current != below &&
           !next_.compare_exchange_weak(current, below, std::memory_order_relaxed))
        ;
}

TemporaryPatternIds& temporaryPatternIds() noexcept
{
    static TemporaryPatternIds counter;
    return counter;
}

} // namespace ptx
