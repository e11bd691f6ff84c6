// Pattern data: the Standard MIDI File of strokes that the library, songs
// and the clipboard carry. The first byte chooses whether the library's
// meter text overrides the file's time signature. A pattern that decodes
// must encode, and encoding is a fixed point: decoding the encoded bytes and
// encoding them again gives the same bytes.

#include "strum/PatternData.h"
#include "tests/fuzz/FuzzSupport.h"

#include <array>

using namespace ptx;
using namespace ptx::fuzz;

namespace {

// No override, then meters as the library stores them (a part below 1 reads as 4/4).
constexpr std::array<std::optional<MeterFraction>, 4> kMeters{
    std::nullopt, MeterFraction{3, 4}, MeterFraction{12, 8}, MeterFraction{0, 4}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::optional<MeterFraction> meter = kMeters[takeChoice(bytes, kMeters.size())];
    PatternData pattern;
    try {
        pattern = PatternData::decode(bytes, meter);
    } catch (const PatternDataError&) {
        return 0;
    }
    require(pattern.events.size() <= kMaxPatternEvents, "more events than the bound");
    require(pattern.measureTicks() >= 1 && pattern.songLength() >= 1, "a pattern that does not move on");

    const std::vector<std::uint8_t> first = pattern.encode();
    const PatternData again = PatternData::decode(first);
    require(again.encode() == first, "encoding is no fixed point");
    return 0;
}
