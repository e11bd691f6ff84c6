#pragma once
// What the fuzz targets share: the input as a byte span, a scratch folder of
// the running process for the readers that take a path, the built factory
// library (song, chart and fragment readers resolve pattern references in
// it) and the check that turns a broken property into a crash libFuzzer
// keeps.
//
// A target reads the input as the program would, then, when the read
// succeeded, writes what it read and reads that again: whatever we write
// must read back, and the second writing must equal the first.

#include "library/RhythmLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace ptx::fuzz {

using Bytes = std::span<const std::uint8_t>;

// Aborts (a finding) when a property of the reader does not hold.
inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz property broken: %s\n", what);
        std::abort();
    }
}

// The first byte chooses among `count` variants (a mask, a format); the
// rest is the reader's input.
inline std::size_t takeChoice(Bytes& bytes, std::size_t count)
{
    if (bytes.empty())
        return 0;
    const std::size_t choice = bytes.front() % count;
    bytes = bytes.subspan(1);
    return choice;
}

// An empty folder of this process, removed when it ends normally.
const std::filesystem::path& scratchDir();

// Replaces the scratch file `name` with `bytes` and returns its path.
std::filesystem::path writeScratchFile(std::string_view name, Bytes bytes);

// The factory library of the fuzz build with a user file in the scratch folder.
RhythmLibrary& factoryLibrary();

} // namespace ptx::fuzz
