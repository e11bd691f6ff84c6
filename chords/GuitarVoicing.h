#pragma once
// GuitarVoicing: what a guitarist's left hand holds for one chord — one note
// per string from the top note (the chord's position) down, and possibly a
// separate bass on a lower string. A Chord carries its voicing and copies it
// with itself; the ChordVoicer fills a working instance and copies it into
// the chord, the keyboard's live chord (LiveChordSource) fills its own, and
// the strum generator reads the finished voices.
//
// The record is a plain value with fixed capacities, so copying a chord never
// allocates. It holds no settings: the voicer that fills it reads them from
// the instance's KnobSet at the moment of voicing, so a copied chord never
// points into an instance that may be gone. Every function here is [any].

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace ptx {

// How a voice came to be: an ordinary chord voice, a bass added for the chord
// (the root of a root-bass type, a bass split off a wide shape, a bass played
// apart on the keyboard; never strummed, only played by bass strokes), or the
// chord's slash bass.
enum class BassMark : std::int16_t { None = 0, ChordBass = 1, SlashBass = 2 };

// A note offered to the voicing: a shape note, a user note or a held key.
struct VoicingInput {
    std::int16_t pitch = 0;
    std::int16_t mappedVoice = -1; // the voice it became, -1 none
    std::int16_t held = 0;
    std::int16_t active = 1;       // only active inputs become voices
    std::int16_t source = 0;
    std::int16_t state = 0;        // 2 = marked for single-note handling
    bool operator==(const VoicingInput&) const = default;
};

// One voice of the finished voicing.
struct VoicedNote {
    std::int16_t pitch = 0;
    std::int16_t sourceInput = -1; // the input it came from, -1 none (added by a rule)
    std::int16_t string = 0;       // guitar string 0 (high E) .. 5, 6 for a separate bass
    std::int16_t outputSlot = -1;
    BassMark bassMark = BassMark::None;
    bool operator==(const VoicedNote&) const = default;
};

struct GuitarVoicing {
    static constexpr int kMaxInputs = 24;
    static constexpr int kMaxVoices = 26;
    static constexpr int kBassString = 6;

    std::array<VoicingInput, kMaxInputs> inputs{};
    std::int16_t inputCount = 0;
    std::array<VoicedNote, kMaxVoices> voices{}; // highest first
    std::int16_t voiceCount = 0;
    std::int16_t requestedBass = -1;           // a bass asked for apart from the chord, -1 none
    std::int16_t requestedBassAccidental = 0;  // its spelling, -1 flat, +1 sharp
    std::int16_t rootPitch = -1;               // where the root sounds, -1 not yet known
    std::int16_t bassPitch = -1;               // the separate bass actually voiced, -1 none
    std::int16_t firstString = 0;              // the string of the top voice
    // The alternating bass a "Bass II" stroke plays against the chord's bass:
    // the fifth (the root when the bass is the fifth) on a neighbouring bass
    // string. A voice of the voicing when one holds it in the bass register,
    // else a note of its own on a string the grip leaves free.
    std::int16_t alternateBass = -1;       // pitch, -1 none
    std::int16_t alternateBassVoice = -1;  // the voice holding it, -1 a note of its own
    std::int16_t alternateBassString = -1; // its string (0..5, 6 the bass string)

    // The last finished voicing, kept for continuity between successive
    // voicings (voice leading, the keyboard's remembered top note).
    struct Memory {
        std::array<std::int16_t, kMaxVoices> pitches{};
        std::int16_t count = 0;
        std::int16_t bass = -1;
        bool operator==(const Memory&) const = default;
    } previous;

    // Forgets voices, inputs, bass and root; keeps the memory and a requested bass.
    void clearWorking() noexcept
    {
        inputCount = 0;
        voiceCount = 0;
        rootPitch = -1;
        bassPitch = -1;
        firstString = 0;
        alternateBass = -1;
        alternateBassVoice = -1;
        alternateBassString = -1;
    }

    // Clears what lies behind the counts, so that nothing of an earlier
    // voicing stays in a finished one: two voicings of the same chord from
    // the same memory are then equal.
    void clearUnused() noexcept
    {
        std::fill(inputs.begin() + std::clamp<int>(inputCount, 0, kMaxInputs), inputs.end(), VoicingInput{});
        std::fill(voices.begin() + std::clamp<int>(voiceCount, 0, kMaxVoices), voices.end(), VoicedNote{});
    }

    // Adds an active input note; false when full or outside 0..127.
    bool addInput(int pitch) noexcept
    {
        if (inputCount >= kMaxInputs || pitch < 0 || pitch > 127)
            return false;
        inputs[std::size_t(inputCount++)] = VoicingInput{std::int16_t(pitch)};
        return true;
    }

    std::span<const VoicingInput> inputList() const noexcept { return {inputs.data(), std::size_t(inputCount)}; }
    std::span<const VoicedNote> voiceList() const noexcept { return {voices.data(), std::size_t(voiceCount)}; }
    std::span<const std::int16_t> previousPitches() const noexcept
    {
        return {previous.pitches.data(), std::size_t(previous.count)};
    }

    bool empty() const noexcept { return voiceCount == 0; }
    // The top voice (the position), -1 without voices.
    int topPitch() const noexcept { return voiceCount > 0 ? voices[0].pitch : -1; }
    // The lowest voice, the separate bass included; -1 without voices.
    int lowestPitch() const noexcept { return voiceCount > 0 ? voices[std::size_t(voiceCount - 1)].pitch : -1; }

    // This voicing as another voicing's memory of it.
    Memory snapshot() const noexcept
    {
        Memory m;
        m.count = voiceCount;
        for (std::size_t i = 0; i < std::size_t(voiceCount); ++i)
            m.pitches[i] = voices[i].pitch;
        m.bass = bassPitch;
        return m;
    }

    // Keeps this voicing as the previous one.
    void remember() noexcept { previous = snapshot(); }

    bool operator==(const GuitarVoicing&) const = default;
};

} // namespace ptx
