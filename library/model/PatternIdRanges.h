#pragma once
// Who owns a pattern identifier: the factory library or the user's.

#include <cstdint>

namespace ptx {

// Factory patterns own identifiers 1..99999, user-stored ones the rest.
inline constexpr std::int32_t kLastFactoryPatternID = 99999;
inline constexpr std::int32_t kFirstUserPatternID = 100000;

constexpr bool isFactoryPatternID(std::int32_t id) { return id >= 1 && id <= kLastFactoryPatternID; }
constexpr bool isUserPatternID(std::int32_t id) { return id >= kFirstUserPatternID; }

} // namespace ptx
