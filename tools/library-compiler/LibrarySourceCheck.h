#pragma once
// Checking the factory library's source and turning every pattern grid into
// pattern data with the project's own encoder (strum/PatternData). What the
// check guarantees of the library it lets through:
//  - category values: identifiers positive and unique, texts unique (case
//    aside), meters readable, tempo groups apart from each other;
//  - styles: identifiers unique, names unique (case aside), every category
//    value, kind and patch it names exists, tempo range in order;
//  - patterns: identifiers unique and inside the factory range 1..99999,
//    numbers 1..99 and names unique within their style, lyric names unique;
//    the meter written is the style's; the grid reads; and the encoded data
//    decodes back to the same strokes, with stroke codes 0..22, the meter
//    of its meter text, and every stroke ending inside its measures.
// Problems carry the file and line (and column, in a grid). [ui]

#include "tools/library-compiler/LibrarySource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

// Jet text columns held 255 characters; the library keeps to that.
inline constexpr std::size_t kMaxLibraryTextLength = 255;
// Display names show the pattern number in two digits.
inline constexpr std::int32_t kMaxPatternNumber = 99;
inline constexpr std::int32_t kMaxSourceTempo = 999;

struct CompiledPattern {
    std::size_t style = 0;   // index into LibrarySource::styles
    std::size_t pattern = 0; // index into that style's patterns
    std::vector<std::uint8_t> data;
};

struct CompiledStyle {
    // Category value identifiers per table (Null where the style leaves it open).
    std::array<std::optional<std::int32_t>, kSourceTableCount> valueIds{};
    std::vector<std::int32_t> kindIds;
    std::vector<std::int32_t> patchIds;
};

struct CompiledLibrary {
    std::vector<CompiledStyle> styles; // parallel to LibrarySource::styles
    std::vector<CompiledPattern> patterns;
    std::vector<SourceProblem> problems;

    bool ok() const { return problems.empty(); }
};

// The lyric name of a factory pattern: its style's name and its own. [any]
std::string factoryLyricName(const StyleSource& style, const PatternSource& pattern);

// [ui]
CompiledLibrary compileLibrarySource(const LibrarySource& source);

} // namespace ptx
