#pragma once
// Allocation counting for tests that prove a path allocation-free (Knob
// reads, stroke generation, dispatch, the process block). Linking
// ptx_test_support into a test binary replaces the global operator new and
// delete of that binary with counting versions; NoAllocScope then fails the
// running test when the calling thread allocates inside it.
//
//     {
//         ptx::test::NoAllocScope noAlloc("value()");
//         sum += knobs.value(14);
//     } // any allocation above is reported as a test failure here

#include <cstdint>

namespace ptx::test {

// [any] Allocations through operator new so far: by every thread, and by the
// calling thread alone.
std::int64_t allocationsTotal() noexcept;
std::int64_t allocationsOnThisThread() noexcept;

// Fails the current test (non-fatally, when the scope ends) if the thread
// that created the scope allocated inside it. Allocations of other threads
// are not counted, so a scope can sit on a real-time thread of a test.
class NoAllocScope {
public:
    explicit NoAllocScope(const char* what = "the guarded code") noexcept;
    ~NoAllocScope();

    NoAllocScope(const NoAllocScope&) = delete;
    NoAllocScope& operator=(const NoAllocScope&) = delete;

    // Allocations of this thread since the scope began.
    std::int64_t allocations() const noexcept;

private:
    const char* what_;
    std::int64_t start_;
};

} // namespace ptx::test
