#pragma once
// The captions of the library browser: the text of the tree's root ("<All
// Styles, by Volume>") and the one-line description of a selection ("Style:
// Funk, Meter: 4/4"). [ui]

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ptx {

class LibraryBrowseState;

// The text of a category's value as the library names it, or nothing when
// the library has no such value (see categoryValueText for the database one).
using CategoryTextLookup = std::function<std::optional<std::string>(int category, std::int32_t value)>;

inline constexpr const char* kAllPatternsCaption = "All rhythm patterns";

// [ui]
std::string RootCaption(const LibraryBrowseState& state);
// [ui]
std::string SelectionCaption(const LibraryBrowseState& state, const CategoryTextLookup& lookup);

} // namespace ptx
