#pragma once
// Atomic file replacement: every file the program writes for the user (knob
// files, presets, songs, charts, the profile) goes through here, so that a
// crash, a full disk or a failing writer never leaves half a file behind.
// The bytes go to a fresh temporary file in the target's folder, are flushed
// to the disk, and the temporary file is then renamed over the target; on any
// failure the temporary file is removed and the old target stays as it was.
// Missing folders on the way to the target are created. [ui]

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace ptx {

class ByteStream;

// [ui] Replaces `path` with `bytes`. Throws std::runtime_error naming the
// path and the reason; the previous file survives every failure.
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Whether the new file is forced to the disk before it replaces the old
// one. A file the program can make again at any time (a render) skips it:
// the rename alone keeps it whole, and a disk flush costs far more than the
// render.
enum class Durability : std::uint8_t { Synced, Renamed };

// [ui] Replaces `path` with the pieces one after the other (no copy of
// them is made).
void writeFileAtomically(const std::filesystem::path& path, std::span<const std::span<const std::uint8_t>> pieces,
                         Durability durability = Durability::Synced);

// [ui] Replaces `path` with what `writer` writes to the stream it is given.
// The content is collected in memory first, so an exception thrown by the
// writer (a StreamError, say) leaves the previous file untouched; that
// exception is passed on as it is. File failures throw std::runtime_error.
void writeFileAtomically(const std::filesystem::path& path, const std::function<void(ByteStream&)>& writer);

} // namespace ptx
