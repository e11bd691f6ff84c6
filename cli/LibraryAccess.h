#pragma once
// What the library subcommands share: the options that say where the rhythm
// library is (--data-dir for the folder of StylesNormal.db and the template,
// --user-file for UserBanks.db; both default to where the plug-in looks),
// opening it, and the browse view their filter and grouping options build.

#include "library/model/LibraryBrowseState.h"
#include "library/LibraryTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace ptx {
class Pattern;
class RhythmLibrary;
}

namespace ptx::cli {

struct LibraryLocation {
    std::string dataDir;
    std::string userFile;
};

void addLibraryLocationOptions(CLI::App& command, LibraryLocation& where);

// Opens both files; a library that cannot be found or opened is BadInput.
void openLibrary(RhythmLibrary& library, const LibraryLocation& where);

// The browse options of `library styles` and `library patterns`.
struct BrowseOptions {
    std::string meter, feel, texture, tempoGroup, name;
    std::vector<std::string> groupBy;
};

void addBrowseOptions(CLI::App& command, BrowseOptions& options);

// The view: the filters first, then the groups above the style level, all
// expanded. Unknown category names and values are BadInput.
LibraryBrowseState browseState(RhythmLibrary& library, const BrowseOptions& options);

// The style tree of the view, as the library window shows it.
StyleTree styleTree(RhythmLibrary& library, const LibraryBrowseState& state);

// Library texts compare without regard to case.
bool sameText(std::string_view a, std::string_view b);

// The pattern's length in whole measures of its meter.
std::int32_t measuresOf(const Pattern& p);

} // namespace ptx::cli
