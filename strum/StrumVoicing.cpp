#include "strum/StrumVoicing.h"

#include <algorithm>

namespace ptx {

StrumVoicing StrumVoicing::fromPitches(std::span<const int> pitches) noexcept
{
    StrumVoicing result;
    for (int pitch : pitches.first(std::min<std::size_t>(pitches.size(), kMaxVoices))) {
        const bool valid = pitch >= 0 && pitch <= 127;
        result.voices[std::size_t(result.count++)] = StrumVoice{std::int16_t(valid ? pitch : -1), BassMark::None};
    }
    return result;
}

StrumVoicing StrumVoicing::fromGuitarVoicing(const GuitarVoicing& voicing) noexcept
{
    StrumVoicing result;
    const std::span<const VoicedNote> notes = voicing.voiceList();
    const auto take = [&result](const VoicedNote& note) {
        result.voices[std::size_t(result.count++)] = StrumVoice{note.pitch, note.bassMark};
    };
    if (notes.size() <= std::size_t(kMaxVoices)) {
        std::for_each(notes.begin(), notes.end(), take);
    } else {
        std::for_each(notes.begin(), notes.begin() + (kMaxVoices - 1), take);
        take(notes.back());
    }
    result.firstString = std::clamp<std::int16_t>(voicing.firstString, 0, 5);
    return result;
}

} // namespace ptx
