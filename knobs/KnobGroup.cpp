/*
 * Builds knob groups from fixed index lists and checks each index against a catalogue. Each group
 * keeps a reverse table from knob index to group position, so a membership test is one array read.
 * The three built-in groups are created lazily over the process catalogue and then shared
 * read-only, and find() scans them by code.
 */
#include "knobs/KnobGroup.h"

#include "knobs/FourCC.h"
#include "knobs/KnobCatalog.h"

#include <stdexcept>
#include <string>

namespace ptx {
namespace {

// Group members in group order.
constexpr int kChart[] = {70, 71, 72, 73, 74, 75, 76, 77, 78};
constexpr int kKeyboard[] = {63, 64, 147, 66, 67, 68};
constexpr int kFullKeyboard[] = {63, 64, 147, 66, 67, 68, 151, 65, 135, 136, 137, 138, 139, 140, 141, 142,
    143, 144, 145, 146, 148, 149, 150, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165,
    166, 167, 258, 204, 260, 259, 261, 263, 262, 264};

} // namespace

KnobGroup::KnobGroup(std::uint32_t code, const KnobCatalog& catalog, std::span<const int> indexes)
    : code_(code)
    , catalog_(&catalog)
    , indexes_(indexes.begin(), indexes.end())
    , positions_(catalog.indexMap().size(), -1)
{
    for (int position = 0; position < count(); ++position) {
        const int index = indexes_[std::size_t(position)];
        if (catalog.rowOfIndex(index) < 0)
            throw std::invalid_argument("group '" + fourCCText(code) + "' names unknown knob " + std::to_string(index));
        // positions_ has one slot per catalogue index from minIndex up, so index minus minIndex is
        // its offset. A slot that is already set means the list names that index twice.
        int& slot = positions_[std::size_t(index - catalog.minIndex())];
        if (slot != -1)
            throw std::invalid_argument("group '" + fourCCText(code) + "' names knob " + std::to_string(index) + " twice");
        slot = position;
    }
}

std::span<const KnobGroup> KnobGroup::builtIn()
{
    // Built once, on the first call, after the process catalogue exists; every later call returns
    // a span over the same vector.
    static const std::vector<KnobGroup> groups = [] {
        const KnobCatalog& catalog = KnobCatalog::instance();
        std::vector<KnobGroup> built;
        built.emplace_back(fourCC("CHRT"), catalog, kChart);
        built.emplace_back(fourCC("KBRD"), catalog, kKeyboard);
        built.emplace_back(fourCC("FKBD"), catalog, kFullKeyboard);
        return built;
    }();
    return groups;
}

const KnobGroup* KnobGroup::find(std::uint32_t code)
{
    for (const KnobGroup& group : builtIn()) {
        if (group.code() == code)
            return &group;
    }
    return nullptr;
}

int KnobGroup::position(int index) const noexcept
{
    const std::size_t offset = unsigned(index) - unsigned(catalog_->minIndex()); // wraps: no overflow
    return offset < positions_.size() ? positions_[offset] : -1;
}

} // namespace ptx
