#pragma once
// A browse state with every part in use: levels with a filter and a
// sort-only category, a path down to a style, a pattern and a selection.
// The browse state's tests and the fuzz seeds start from it.

#include "library/model/LibraryBrowseState.h"

#include <vector>

namespace ptx::test {

inline LibraryBrowseState richBrowseState()
{
    constexpr std::int32_t N = kNone;
    constexpr std::int32_t S = kSortOnlyValue;
    LibraryBrowseState s;
    s.SetLevels("Fu\"nk", 2, 1, std::vector<std::int32_t>{kKind, kTempo, kMeter, kTempoDS},
                std::vector<std::int32_t>{N, 5, N, S}, false);
    s.m_Path[0] = {kStyleItemCategory, 0, "Funk", -1, 0};
    s.m_Path[1] = {kKind, 2, "", categoryItemBit(kKind) | categoryItemBit(kTempo), 0};
    s.m_Path[2] = {kRootItemCategory, 0, "", categoryItemBit(kTempo), 0};
    s.m_PathLength = 3;
    s.m_PatternID = 1234;
    s.m_SelStyleName = "Funk";
    s.m_SelValue[kKind] = 2;
    s.m_SelValue[kTempo] = 5;
    s.m_SelJoinBits = 19;
    s.m_SelLabel = 3;
    s.m_SelStyleID = 17;
    s.m_SelItemBits = categoryItemBit(kTempo) | categoryItemBit(kMeter);
    return s;
}

} // namespace ptx::test
