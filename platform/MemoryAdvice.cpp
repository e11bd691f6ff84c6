#include "platform/MemoryAdvice.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace ptx {

namespace {
// Linux 5.14; older kernels refuse it, which changes nothing.
constexpr int kPopulateWrite = 23; // MADV_POPULATE_WRITE
} // namespace

void adviseHugePages(const void* data, std::size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    if (data == nullptr || bytes < kHugePageAdviceMinimum)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= begin)
        return;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // What is not huge is still faulted in with one call rather than one
    // trap per page.
    ::madvise(reinterpret_cast<void*>(begin), end - begin, kPopulateWrite);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace ptx
