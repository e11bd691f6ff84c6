/*
 * Builds fixed-capacity StrumVoicing values, either from a plain pitch list or from a finished
 * GuitarVoicing, and clamps every string index into 0..kBassString. When a voicing has more than
 * seven notes, fromGuitarVoicing trims it and then remaps the alternate-bass voice index to match.
 * If that voice did not survive the trim, the alternate bass becomes a separate note instead.
 */
#include "strum/StrumVoicing.h"

#include <algorithm>

namespace ptx {

StrumVoicing StrumVoicing::fromPitches(std::span<const int> pitches) noexcept
{
    StrumVoicing result;
    // first() of at most kMaxVoices keeps count within the array: nine pitches give seven voices.
    for (int pitch : pitches.first(std::min<std::size_t>(pitches.size(), kMaxVoices))) {
        const bool valid = pitch >= 0 && pitch <= 127;
        // Each voice sits on the string matching its position, capped at kBassString, so the
        // seventh voice lands on the bass string.
        const std::int16_t string = std::min<std::int16_t>(result.count, GuitarVoicing::kBassString);
        result.voices[std::size_t(result.count++)] = StrumVoice{std::int16_t(valid ? pitch : -1), BassMark::None, string};
    }
    return result;
}

StrumVoicing StrumVoicing::fromGuitarVoicing(const GuitarVoicing& voicing) noexcept
{
    StrumVoicing result;
    const std::span<const VoicedNote> notes = voicing.voiceList();
    const auto take = [&result](const VoicedNote& note) {
        const std::int16_t string = std::clamp<std::int16_t>(note.string, 0, GuitarVoicing::kBassString);
        result.voices[std::size_t(result.count++)] = StrumVoice{note.pitch, note.bassMark, string};
    };
    const bool all = notes.size() <= std::size_t(kMaxVoices);
    if (all) {
        std::for_each(notes.begin(), notes.end(), take);
    } else {
        // Voices run highest first, so this keeps indices 0..5, and the last note taken after it
        // is the lowest.
        std::for_each(notes.begin(), notes.begin() + (kMaxVoices - 1), take);
        take(notes.back());
    }
    result.firstString = std::clamp<std::int16_t>(voicing.firstString, 0, 5);

    if (voicing.alternateBass >= 0) {
        int voice = voicing.alternateBassVoice;
        if (voice >= 0 && !all) // the voice was kept only if it is among the top six or the lowest
            voice = voice < kMaxVoices - 1 ? voice : voice == int(notes.size()) - 1 ? kMaxVoices - 1 : -1;
        if (voice >= 0 && voice < result.count) {
            result.alternateVoice = std::int16_t(voice);
        } else {
            const std::int16_t string
                = std::clamp<std::int16_t>(voicing.alternateBassString, 0, GuitarVoicing::kBassString);
            result.alternate = StrumVoice{voicing.alternateBass, BassMark::None, string};
        }
    }
    return result;
}

} // namespace ptx
