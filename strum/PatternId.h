#pragma once
// Pattern identifiers. A pattern is known everywhere (songs, banks, the
// clipboard, the playback engine) by its PatternID: 1..99999 a factory
// pattern, above 99999 a pattern the user stored, 0 none, and negative a
// temporary pattern that lives only in memory and in songs (edited, or not
// stored yet). Temporary identifiers come from one process-wide counter so
// that two patterns in memory never share one, also after a song brought
// its own temporary identifiers along. [any]

#include "library/model/PatternIdRanges.h"

#include <atomic>
#include <cstdint>

namespace ptx {

inline constexpr std::int32_t kNoPatternID = 0;

constexpr bool isTemporaryPatternID(std::int32_t id) noexcept { return id < 0; }

// Only factory patterns are written to songs by reference: every other
// pattern carries its data with it.
constexpr bool isReferencedPatternID(std::int32_t id) noexcept { return isFactoryPatternID(id); }

// Hands out -1, -3, -5, ... and steps below every identifier it is told was
// read, so a song's temporary identifiers are never handed out again. When
// the count runs out of the int32 range it starts over at -1. Lock-free, so
// any thread may use it. [any]
class TemporaryPatternIds {
public:
    // The next temporary identifier. [any]
    std::int32_t take() noexcept;
    // A pattern with identifier `id` was read: the counter moves below it
    // unless it already is. [any]
    void noteRead(std::int32_t id) noexcept;
    // The identifier take() would hand out now. [any]
    std::int32_t peek() const noexcept { return next_.load(std::memory_order_relaxed); }

    static constexpr std::int32_t kFirst = -1;
    static constexpr std::int32_t kStep = 2;

private:
    std::atomic<std::int32_t> next_{kFirst};
};

// The process-wide counter every new Pattern takes its identifier from. [any]
TemporaryPatternIds& temporaryPatternIds() noexcept;

} // namespace ptx
