#pragma once
// A small rhythm library on disk for the tests: a factory file and a user
// bank template made with the real schema, filled with a handful of styles,
// patterns, categories and banks shaped after the library's own examples
// (a style without meter, a style with two kinds, banked and unbanked
// patterns of one style, names with LIKE wildcards and quotes).

#include "library/LibraryPaths.h"
#include <gtest/gtest.h>
#include "library/RhythmLibrary.h"

#include <filesystem>
#include <string>

namespace ptx::test {

// An empty folder of its own for the running test, below PTX_TEST_TMP.
std::filesystem::path freshTestDir();

// Paths of a library in `dir`: factory files in dir/factory, the user file
// dir/user/UserBanks.db (not made yet).
LibraryPaths libraryPathsIn(const std::filesystem::path& dir);

// Empty factory file and template with the schema.
LibraryPaths makeEmptyLibrary(const std::filesystem::path& dir);

// The sample factory content, and after opening, the sample banks and
// user-stored patterns in the user file.
LibraryPaths makeSampleLibrary(const std::filesystem::path& dir);
void addSampleUserContent(RhythmLibrary& library);

// Style identifiers of the sample.
enum SampleStyle : int {
    kFunk = 1,        // 4/4, Volume 1, kind Rock, song "Funky Demo", patterns 1 (bank 1) and 2
    kBallad = 2,      // no meter, Volume 1, kinds Rock and Ballad, patterns 3 (banks 1, 2) and 4
    kWaltz = 3,       // 3/4, Volume 2, song "Waltz Demo", pattern 5
    kNameStyle = 4,   // called "Name", pattern 6
    kQuietStyle = 5,  // Say "Quiet", pattern 7
    kUnderscore = 6,  // Under_score, pattern 8
    kPercent = 7,     // 100% Rock, pattern 9
    kBackslash = 8,   // Back\slash, pattern 10
};

class SampleLibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    RhythmLibrary library;
    LibraryPaths paths;
};

} // namespace ptx::test
