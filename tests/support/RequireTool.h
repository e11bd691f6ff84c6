#pragma once
// Tests that need an outside program (jackd, Xvfb, Ardour, a host scanner)
// skip with a reason when it is missing on a developer's machine, but fail
// under CI (CI=true), where the scripts install every tool: a green CI run
// must have run them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace ptx::test {

inline bool underCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

} // namespace ptx::test

// Skips the test (fails it under CI) unless `present`.
#define PTX_REQUIRE_TOOL(present, why)                                                                  \
    do {                                                                                                \
        if (!(present)) {                                                                               \
            if (::ptx::test::underCi())                                                                 \
                FAIL() << why << " (CI installs it: a missing tool fails there)";                      \
            else                                                                                        \
                GTEST_SKIP() << why;                                                                    \
        }                                                                                               \
    } while (false)
