#pragma once
// Writing the shipped library files from a checked source: the factory
// library (category tables, styles with their kinds and patches, patterns,
// and the identifier counters one above each table's largest identifier)
// and the empty user-bank template. The same source always gives the same
// bytes: rows go in in source order inside one transaction and the file is
// vacuumed. Each file is written under a temporary name and renamed into
// place only once it is whole and has passed the integrity check, so a
// failed build never leaves a half-made library behind. [ui]

#include <filesystem>

namespace ptx {

struct LibrarySource;
struct CompiledLibrary;

// Throws LibraryError (database or file trouble, or a library that fails
// its integrity check). [ui]
void writeFactoryLibrary(const LibrarySource& source, const CompiledLibrary& compiled,
                         const std::filesystem::path& file);
void writeUserBanksTemplate(const std::filesystem::path& file);

} // namespace ptx
