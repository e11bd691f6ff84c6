#pragma once
// SongState: what the song format reads and writes, as references into the
// members of the instance that owns them (the song engine). The format code
// works on this view so it can be tested and reused without a whole engine:
// knob values, the chord chart with its pattern track, the current pattern,
// the pattern bank, the rhythm source, the instant playback flag, the editor
// layout and the output block.
//
// The output block travels as an opaque extension block: read, kept and
// written back byte for byte, so a song never loses the output settings of
// a newer or older program. [ui]

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

class ChartData;
class KnobSet;
class Pattern;
class Prompter;
class RhythmLibrary;

// The editor layout fields of the song format, with the values a fresh editor
// has. Pane sizes in the order "Chart-all", "Parameters-all",
// "Add parameters-all", "Chart-param", "Parameters-chart",
// "Add parameters-chart", "Chart-addparam", "Parameters-addparam",
// "Add parameters-param".
struct SongLayout {
    std::array<std::int16_t, 9> paneSizes{};
    std::int16_t treeViewWidth = 0;
    bool enableChart = true;
    bool enableParameters = true;
    bool enableAddParameters = true;
    std::int32_t panelId = 224; // the dialog shown in the parameter pane; 224 is the empty page
    bool operator==(const SongLayout&) const = default;
};

// The tag of the output block, the only extension block this program reads.
inline constexpr std::uint32_t kOutputBlockTag = 0x51626173;

struct SongExtensionBlock {
    std::uint32_t tag = kOutputBlockTag;
    std::vector<std::uint8_t> bytes; // the block's content, without tag and size
    bool operator==(const SongExtensionBlock&) const = default;
};

// Rhythm source ("RSType").
enum class RhythmSource : std::int32_t { PluginAndTrack = 0, PluginOnly = 1, TrackOnly = 2 };

// The outcome of reading a song. ok=false comes with an error text for the
// log; the user has already been told what the user needs to know.
struct SongLoad {
    bool ok = false;
    bool nothing = false;            // the stream held the "no song" marker (version -1)
    std::int32_t version = 0;
    bool allPatternsFound = true;    // every pattern referenced from the library was found
    std::string error;
};

struct SongState {
    KnobSet& knobs;
    ChartData* chart;                // null: the instance has no chart document
    Pattern& currentPattern;
    std::vector<Pattern>& bank;
    std::int32_t& rhythmSource;      // a RhythmSource value
    bool& instant;
    SongLayout& layout;
    std::optional<SongExtensionBlock>& extension;
    RhythmLibrary* library;          // null: referenced patterns cannot be resolved
    Prompter& prompter;
};

} // namespace ptx
