#pragma once
// RevoiceMemo: voicing a whole chart again voices its chords one after the
// other, each led on from the voicing before it. A song repeats its chords,
// so the same chord after the same voicing comes back again and again; the
// memo keeps the last few of those and hands back the chord the first one
// became, instead of searching the fretboard anew. What it gives is exactly
// what the voicer gives: the key is the whole chord as it came in, what the
// voicer carries from one voicing to the next, and the Knobs' change count.
// One memo serves one pass over a chart with one voicer. [any]

#include "chords/Chord.h"
#include "chords/ChordVoicer.h"

#include <array>
#include <cstdint>

namespace ptx {

class RevoiceMemo {
public:
    explicit RevoiceMemo(ChordVoicer& voicer) noexcept : voicer_(voicer) {}

    // Brings `chord` to what `revoice` (which voices it with this memo's
    // voicer) makes of it: from the memo when the same request came before.
    template <class Revoice>
    void apply(Chord& chord, Revoice&& revoice)
    {
        const ChordVoicer::Carry carry = voicer_.carry();
        const std::int32_t knobChanges = voicer_.knobChanges();
        if (const Entry* known = find(chord, carry, knobChanges)) {
            const DisplayRect kept = chord.displayRect;
            chord = known->after;
            chord.displayRect = kept;
            voicer_.resume(known->after.voicing, known->accepted);
            return;
        }
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % entries_.size();
        entry.used = false;
        entry.before = chord;
        entry.carry = carry;
        entry.knobChanges = knobChanges;
        revoice(chord);
        entry.after = chord;
        entry.accepted = voicer_.lastAccepted();
        entry.used = voicer_.voicing() == chord.voicing; // the voicer's state is the chord's voicing
    }

private:
    struct Entry {
        Chord before;
        ChordVoicer::Carry carry;
        std::int32_t knobChanges = 0;
        Chord after;
        bool accepted = true;
        bool used = false;
    };

    const Entry* find(const Chord& chord, const ChordVoicer::Carry& carry, std::int32_t knobChanges) const noexcept;

    ChordVoicer& voicer_;
    std::array<Entry, 8> entries_{};
    std::size_t next_ = 0;
};

} // namespace ptx
