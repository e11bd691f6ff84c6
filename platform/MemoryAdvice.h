#pragma once
// Memory advice for the few large buffers a render fills at once (a long
// song's chord list, its slot table). The kernel then backs them with huge
// pages where it can: one page fault per 2 MB instead of one per 4 KB,
// which on some machines is most of what filling them costs. A hint: it
// changes no content, and where it is not supported nothing happens. [any]

#include <cstddef>

namespace ptx {

// Buffers smaller than this are left alone (a huge page would only cost memory).
inline constexpr std::size_t kHugePageAdviceMinimum = std::size_t{2} << 20;

void adviseHugePages(const void* data, std::size_t bytes) noexcept;

} // namespace ptx
