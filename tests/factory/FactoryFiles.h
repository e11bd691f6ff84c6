#pragma once
// Where the factory-library tests find their files: the library the build
// compiled from data/library/, its source, and a scratch folder of their
// own for user files and compiled fixtures.

#include "library/LibraryPaths.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ptx::test {

// The build's compiled factory folder and the source folder.
std::filesystem::path builtDataDir();
std::filesystem::path librarySourceDir();

// An empty folder for the running test, below PTX_TEST_TMP.
std::filesystem::path scratchDir();

// The built factory library with a user file in the running test's scratch
// folder.
LibraryPaths builtLibraryPaths();

// --data-dir and --user-file for the CLI, pointing at the built library.
std::vector<std::string> builtLibraryArgs();

} // namespace ptx::test
