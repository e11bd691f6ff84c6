#pragma once
// The song format: everything one plug-in instance needs to play again what
// the user prepared, as one byte stream — the host project's chunk and the
// content of song files alike. Fields in order: version, a reserved int32,
// the chart-present flag, the knob block, the chart section, the editor
// layout, the current pattern, the pattern track, an obsolete empty list,
// the rhythm source, the pattern bank, the instant playback flag and the
// output block (tagged and sized, so readers can skip what they don't know).
//
// Reading treats the stream as hostile. Each item is read into a stand-in
// first and applied to the song only once it was read whole, so a damaged
// stream leaves every item either as the stream had it or as it was; the
// items read before the damage stay. [ui]

#include "song/SongState.h"

#include <cstdint>
#include <string>

namespace ptx {

class ByteStream;

// The version this program writes.
inline constexpr std::int32_t kSongVersion = 18;
// The version a host stores for an instance that has no song yet.
inline constexpr std::int32_t kNoSongVersion = -1;
// The rhythm library page must not come back in the parameter pane (the
// library is opened by its own command); the empty page shows instead.
inline constexpr std::int32_t kRhythmLibraryPanelId = 407;
inline constexpr std::int32_t kEmptyPanelId = 224;
// Bounds on what a stream may claim, far above what any song holds.
inline constexpr std::int32_t kMaxExtensionBlockSize = 16 << 20;
inline constexpr std::int32_t kMaxBankPatterns = 10000;
inline constexpr std::int32_t kMaxObsoleteEntries = 1 << 20;
// The version of the output block written when the song holds none.
inline constexpr std::int32_t kOutputBlockVersion = 5;

// Texts shown to the user while reading.
inline constexpr const char* kMissingPatternsWarning =
    "The opening song includes references to rhythm patterns missing in the Rhythm Library of your "
    "Plektora plug-in. The song will not sound correctly. ";
// [ui] "Unsupported document version (vers = <version>), contacted developers"
std::string unsupportedVersionText(std::int32_t version);

// [ui] Whether readSong reads a song of this version.
constexpr bool isReadableSongVersion(std::int32_t version) noexcept
{
    return version == 9 || version == 14 || version >= 15;
}

// [ui] Reads a song into `state`, all or nothing: the song is read whole
// into values of its own and then taken over in one step (the chart under
// its lock, which readSong takes itself). Never throws for the stream's
// content: version -1 is "nothing" (ok, nothing changes); an unsupported
// version shows its message and changes nothing; a short or damaged stream
// gives ok=false with the reason and changes nothing. Missing library
// patterns are warned about once.
SongLoad readSong(ByteStream& in, SongState& state);

// [ui] Writes the song at version 18. Throws StreamError from the stream and
// PatternDataError for a pattern whose data cannot be encoded.
void writeSong(ByteStream& out, const SongState& state);

} // namespace ptx
