#pragma once
// Reading the factory library's source folder: categories.txt (the category
// tables) and styles/*.txt (the styles and their patterns), in file-name
// order so the result never depends on the directory listing. The reader
// only checks the form of each line; LibrarySourceCheck checks what the
// lines say. Files are bounded in size and line length; every problem is
// reported with its file and line, and reading goes on with the next line
// so one run shows them all. [ui]

#include "tools/library-compiler/LibrarySource.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace ptx {

inline constexpr const char* kCategoriesFileName = "categories.txt";
inline constexpr const char* kStylesFolderName = "styles";
inline constexpr std::size_t kMaxSourceFileBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxSourceLineBytes = 4096;
inline constexpr std::size_t kMaxStyleFiles = 256;

struct SourceText {
    std::string file; // the name problems are reported under
    std::string text;
};

struct SourceReadResult {
    LibrarySource source;
    std::vector<SourceProblem> problems;
};

// The category tables from `categories`, the styles from `styleFiles` in
// the order given. [ui]
SourceReadResult readLibrarySource(const SourceText& categories, std::span<const SourceText> styleFiles);

// The same from a source folder. A missing or oversized file is a problem,
// not an exception. [ui]
SourceReadResult readLibrarySourceFolder(const std::filesystem::path& folder);

} // namespace ptx
