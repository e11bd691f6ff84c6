/*
 * Walks a host tempo list from its first entry, jumping through link entries, collecting each
 * tempo entry with its tick and keeping the first meter entry that decodes. The walk stops at the
 * end tick, at a null pointer or after maxSteps visits. The allocating overload only wraps the one
 * that fills a caller's list.
 */
#include "plugin/hostlink/TempoListReader.h"

#include <cstdint>

namespace ptx {

namespace {

bool isLink(std::int32_t tick) noexcept
{
    return tick < PTX_TEMPO_LINK_LIMIT && (tick & PTX_TEMPO_LINK_MASK) == PTX_TEMPO_LINK_MASK;
}

// Value byte 1 numerator, byte 0 denominator. Zero or beyond what a meter
// can hold would later divide by zero or wrap: such an entry is skipped.
std::optional<Meter> meterOf(std::uint32_t value) noexcept
{
    const int denominator = static_cast<int>(value & 0xFF);
    const int numerator = static_cast<int>((value >> 8) & 0xFF);
    if (numerator < 1 || numerator > 127 || denominator < 1 || denominator > 64)
        return std::nullopt;
    return Meter{static_cast<std::int8_t>(numerator), static_cast<std::int8_t>(denominator)};
}

} // namespace

HostTempoList readHostTempoList(const PtxTempoEntry* entry, std::size_t maxSteps)
{
    HostTempoList result;
    readHostTempoList(entry, result, maxSteps);
    return result;
}

void readHostTempoList(const PtxTempoEntry* entry, HostTempoList& result, std::size_t maxSteps)
{
    // Every field is reset first, so a reused list never keeps entries or a meter from the last
    // read; clear keeps the vector's capacity.
    result.tempos.clear();
    result.meter.reset();
    result.truncated = false;
    std::size_t steps = 0;
    while (entry != nullptr && entry->tick != PTX_TEMPO_LIST_END) {
        // Links count as steps too, so a block whose link points back to itself still ends here
        // with truncated set.
        if (++steps > maxSteps) {
            result.truncated = true;
            break;
        }
        if (isLink(entry->tick)) {
            entry = entry->link;
            continue;
        }
        // The top byte is the entry type and the low 24 bits its value; a meter that fails to
        // decode leaves meter empty, so a later meter entry can still be taken.
        const std::uint32_t type = entry->typeValue >> 24;
        const std::uint32_t value = entry->typeValue & 0x00FFFFFF;
        if (type == PTX_TEMPO_TYPE_TEMPO)
            result.tempos.push_back({Tick{entry->tick}, static_cast<std::int32_t>(value)});
        else if (type == PTX_TEMPO_TYPE_METER && !result.meter)
            result.meter = meterOf(value);
        ++entry;
    }
}

} // namespace ptx
