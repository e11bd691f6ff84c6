#pragma once
// Knob files ("Defaults.vnk", "UserDefaults.vnk", "LastKnobs.vnk",
// "Globals.vnk"): a file that holds exactly one knob block. Writing is atomic
// (platform/AtomicFile.h). Reading is forgiving, because these files are a
// convenience and must never stop an instance from opening: a missing, empty
// or unreadable file leaves the Knobs as they were, and so does a damaged
// one (the block is read whole before any Knob changes). [ui]

#include <cstdint>
#include <filesystem>
#include <string>

namespace ptx {

class KnobSet;

// [ui] Writes the Knobs under `mask` to `path`. False (and the old file kept)
// on any failure; `error`, when given, then receives the reason.
bool saveKnobFile(const std::filesystem::path& path, const KnobSet& knobs, std::uint32_t mask,
    std::string* error = nullptr);

// [ui] Reads `path` into `knobs` under `mask`. True when a whole block was
// read; false for a missing, empty, unreadable or damaged file, with the
// reason in `error` when given (empty for a missing or empty file).
bool loadKnobFile(const std::filesystem::path& path, KnobSet& knobs, std::uint32_t mask,
    std::string* error = nullptr);

} // namespace ptx
