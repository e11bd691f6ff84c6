#pragma once
// The files the editor hands to other programs by drag and drop: the whole
// song rendered to "VmPtxDnD.mid" for the drag window (33007), and dragged
// chords as "PXCWTemp.mid". Both live in the process's private temporary
// folder, keep their names, and are written atomically; a failure reads
// "File: " + path + "  - can't write.". [ui]

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace ptx {
class SongEngine;
}

namespace ptx::editor {

inline constexpr const char* kSongDragFile = "VmPtxDnD.mid";
inline constexpr const char* kChordDragFile = "PXCWTemp.mid";

struct DragFile {
    std::filesystem::path path;
    std::string error; // for the user; empty when the file was written
    bool ok() const noexcept { return error.empty(); }
};

// [ui] "File: " + path + "  - can't write."
std::string cannotWriteMessage(const std::filesystem::path& path);

// [ui] The song rendered as for Export MIDI, into VmPtxDnD.mid.
DragFile writeSongDragFile(SongEngine& engine);
// [ui] Chords as MIDI into PXCWTemp.mid.
DragFile writeChordDragFile(std::span<const std::uint8_t> midi);

} // namespace ptx::editor
