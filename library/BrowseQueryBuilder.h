#pragma once
// The statements of the library browser, built from a browse state without
// touching the database: the style tree statement, and from the tree
// selection the pattern list and the demo-song list. They are written in
// SQLite's dialect but keep the original fragments and their order, so the
// rows come back grouped and sorted as the tree and the lists expect. Every
// value (filters, names, identifiers) is a bound parameter. [ui]

#include "library/BoundSql.h"

#include <cstdint>

namespace ptx {

class LibraryBrowseState;

struct StyleQuery {
    BoundSql statement;
    int columnCount = 0; // 17, plus 2 per extra join
};

struct PatternQuery {
    BoundSql statement;
    std::int32_t itemBits = 0; // m_SelItemBits: which descriptions the selection fixes
};

// The statement of the style tree (rows in tree order). [ui]
StyleQuery BuildStyleQuery(const LibraryBrowseState& state);
// The patterns below the selected node, in list order. [ui]
PatternQuery BuildPatternQuery(const LibraryBrowseState& state);
// The distinct demo songs of the styles below the selected node. [ui]
BoundSql BuildSongQuery(const LibraryBrowseState& state);

} // namespace ptx
