/*
 * Replaces the binary's global operator new and delete with counting versions backed by malloc,
 * aligned_alloc and free. Each allocation raises two counters: one per thread and one process-wide
 * atomic. The two readers return those counters. NoAllocScope saves the thread counter when it is
 * built and compares it when destroyed, so it reports only allocations made by the constructing
 * thread between those two points.
 */
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// initial-exec: reading the counter must itself never allocate (a dynamic TLS
// model may allocate on a thread's first access).
__attribute__((tls_model("initial-exec"))) thread_local std::int64_t tAllocations = 0;
// Relaxed ordering is enough because the total is only a tally and never orders other memory
// accesses.
std::atomic<std::int64_t> gAllocations{0};

void count() noexcept
{
    ++tAllocations;
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// A zero-byte request still asks malloc for one byte, so each call returns a distinct non-null
// pointer or throws bad_alloc.
void* allocate(std::size_t size)
{
    count();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    count();
    const auto align = static_cast<std::size_t>(alignment);
    // For example, size 10 with alignment 64 rounds up to 64. Size 0 rounds to 0, which the next
    // line turns into one alignment unit.
    const std::size_t rounded = (size + align - 1) / align * align; // aligned_alloc wants a multiple
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }

// Counts like the throwing form but hands back malloc's null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    // Reuses the throwing helper, so the allocation is counted exactly once, and turns its
    // bad_alloc into a null result.
    try {
        return allocateAligned(size, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t& tag) noexcept
{
    return operator new(size, a, tag);
}

// Every form releases with free, which accepts blocks from both malloc and aligned_alloc, so the
// size and alignment arguments go unused.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace ptx::test {

std::int64_t allocationsTotal() noexcept
{
    return gAllocations.load(std::memory_order_relaxed);
}

std::int64_t allocationsOnThisThread() noexcept
{
    return tAllocations;
}

NoAllocScope::NoAllocScope(const char* what) noexcept
    : what_(what)
    , start_(tAllocations)
{
}

NoAllocScope::~NoAllocScope()
{
    const std::int64_t made = allocations(); // read before the failure message allocates
    if (made != 0)
        ADD_FAILURE() << what_ << " allocated " << made << " time(s)";
}

std::int64_t NoAllocScope::allocations() const noexcept
{
    return tAllocations - start_;
}

} // namespace ptx::test
