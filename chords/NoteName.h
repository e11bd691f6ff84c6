#pragma once
// NoteName: a spelled note — letter, accidental and octave — as the chart
// shows roots, slash basses and position notes. Spelling matters to the
// reader (Db m7 is not C# m7), so a note keeps its letter even where the
// pitch alone would do. A plain value; every operation is [any].

#include <cstdint>
#include <string>

namespace ptx {

struct NoteName {
    static constexpr std::int32_t kNoLetter = 7;       // no root, no bass, no position
    static constexpr std::int16_t kOctaveUnset = -127; // octave never set
    static constexpr int kLetterCount = 7;

    std::int32_t accidental = 0; // -1 flat, 0 natural, +1 sharp
    std::int32_t letter = kNoLetter; // 0 C, 1 D, 2 E, 3 F, 4 G, 5 A, 6 B
    std::int16_t octave = kOctaveUnset; // MIDI note 60 lies in octave 5

    // [any] Semitone of a natural letter 0..6 above C (C 0, D 2, E 4, F 5,
    // G 7, A 9, B 11); 0 for anything else.
    static int letterSemitone(int letter) noexcept;

    // [any] Whether this names a note at all (letter 0..6).
    bool isNote() const noexcept { return letter >= 0 && letter < kLetterCount; }

    // [any] 0..11; 0 for no note.
    int pitchClass() const noexcept;
    // [any] Letter semitone plus accidental: -1 for Cb, 12 for B#.
    int semitone() const noexcept;
    // [any] semitone() + 12 × octave; -1 for no note.
    int absolutePitch() const noexcept;

    // [any] The default (sharp) spelling of p; a negative p gives no note.
    void setFromPitch(int p) noexcept;
    // [any] Spells p on `preferredLetter` when it lies within a semitone of
    // it, otherwise in the default spelling, flattened when p lies below the
    // letter. Keeps the absolute pitch.
    void setFromPitchWithLetter(int p, int preferredLetter) noexcept;
    // [any] Sharp to flat on the next letter and back; naturals and no note
    // stay as they are. Always keeps the pitch (see the .cpp for E#, B#, Fb, Cb).
    void enharmonicChange() noexcept;
    // [any] Both no note, or the same letter, accidental and octave.
    bool equals(const NoteName& other) const noexcept;
    // [any] Letter and accidental from a note-menu code (BassCode.h); the
    // octave stays. Codes below the first count as C; returns false and
    // leaves the note alone for codes past "None".
    bool setFromBassCode(int code) noexcept;

    // [any] "C", "C#", "Db", ... ; empty for no note.
    std::string text() const;
};

} // namespace ptx
