#pragma once
// Reading songs and charts into an instance for the editor and for
// plektora-draw: a song (.ptx), a chart file (.cht, and any other name) or a
// plain-text chart (.txt). Unlike the plain file operations, a read that
// fails leaves the instance exactly as it was and says why: a missing file
// gives "File: <path>  - not found.", a damaged one the reader's reason.
// Each file is checked whole first (a song through a scratch instance, a
// chart by reading it without a target), then read into the instance. [ui]

#include <filesystem>
#include <string>

namespace ptx {
class RhythmLibrary;
class SongEngine;
} // namespace ptx

namespace ptx::editor {

struct DocumentLoad {
    bool ok = false;
    std::string error; // for the user, when !ok
};

enum class DocumentKind { Song, Chart, TextChart };

// [any] By extension, without regard to case: .ptx song, .txt text chart,
// anything else a chart file.
DocumentKind documentKindOf(const std::filesystem::path& path);

// [ui] Files are limited to 64 MB; `library` may be null (then library
// patterns count as missing, and a text chart cannot be built).
DocumentLoad loadDocument(SongEngine& engine, RhythmLibrary* library, const std::filesystem::path& path);
DocumentLoad loadDocument(SongEngine& engine, RhythmLibrary* library, const std::filesystem::path& path,
                          DocumentKind kind);

// [ui] "File: " + path + "  - not found."
std::string notFoundMessage(const std::filesystem::path& path);

} // namespace ptx::editor
