/*
 * Writes the drag-and-drop MIDI files into the private temporary folder and turns any exception
 * into a can't-write message.
 */
#include "editor/model/DragFiles.h"

#include "platform/AtomicFile.h"
#include "platform/ByteStreams.h"
#include "platform/PrivateTempFolder.h"
#include "song/SongEngine.h"

#include <exception>

namespace ptx::editor {

namespace {

DragFile writeInPrivateFolder(const char* name, const std::function<void(std::filesystem::path&)>& write)
{
    DragFile file;
    try {
        file.path = privateTempFolder() / name;
        write(file.path);
    } catch (const std::exception&) {
        // If the folder itself could not be obtained, the path is still empty and the message
        // names the bare file name instead.
        file.error = cannotWriteMessage(file.path.empty() ? std::filesystem::path(name) : file.path);
    }
    return file;
}

} // namespace

std::string cannotWriteMessage(const std::filesystem::path& path) { return "File: " + path.string() + "  - can't write."; }

DragFile writeSongDragFile(SongEngine& engine)
{
    return writeInPrivateFolder(kSongDragFile, [&engine](std::filesystem::path& path) {
        writeFileAtomically(path, [&engine](ByteStream& out) { engine.renderSongToMidi(out); });
    });
}

DragFile writeChordDragFile(std::span<const std::uint8_t> midi)
{
    // The span is captured by value but still refers to the caller's bytes; the write finishes
    // before this call returns.
    return writeInPrivateFolder(kChordDragFile, [midi](std::filesystem::path& path) { writeFileAtomically(path, midi); });
}

} // namespace ptx::editor
