#include "chords/Chord.h"
#include "chords/ChordSymbolParser.h"
#include "chords/ChordVoicer.h"
#include "chords/RevoiceMemo.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ptx {
namespace {

// A chart that repeats a progression, as songs do: each chord comes back
// after the same chord, and a few after a different one.
std::vector<Chord> progression()
{
    std::vector<Chord> chart;
    for (int round = 0; round < 4; ++round)
        for (const char* symbol : {"C", "Am7", "Dm7", "G7", "F/C", "E7", round % 2 ? "A7b9" : "Bb13"})
            chart.push_back(parseChordSymbol(symbol));
    return chart;
}

bool sameChord(const Chord& a, const Chord& b)
{
    return a.equals(b) && a.voicing == b.voicing && a.userNoteCount == b.userNoteCount && a.userNotes == b.userNotes
        && a.position.absolutePitch() == b.position.absolutePitch();
}

// Each chord as the voicer makes it, one after the other, and the same with
// the memo: every chord and the voicer's state after it are the same, and
// a Knob changed in the middle of the pass is honoured from that chord on.
TEST(RevoiceMemo, GivesWhatTheVoicerGives)
{
    for (const bool knobChangeHalfway : {false, true}) {
        SCOPED_TRACE(knobChangeHalfway ? "a Knob changes halfway" : "the Knobs stay");
        KnobSet plainKnobs;
        KnobSet memoKnobs;
        ChordVoicer plain(plainKnobs);
        ChordVoicer memoized(memoKnobs);
        RevoiceMemo memo(memoized);
        std::vector<Chord> expected = progression();
        std::vector<Chord> got = progression();
        int revoiced = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (knobChangeHalfway && i == got.size() / 2) {
                plainKnobs.setValue(knob::kDoubleThird, 1);
                memoKnobs.setValue(knob::kDoubleThird, 1);
            }
            plain.refresh(expected[i]);
            memo.apply(got[i], [&](Chord& c) {
                ++revoiced;
                memoized.refresh(c);
            });
            ASSERT_TRUE(sameChord(got[i], expected[i])) << "chord " << i;
            ASSERT_EQ(memoized.voicing(), plain.voicing()) << "chord " << i;
            ASSERT_EQ(memoized.lastAccepted(), plain.lastAccepted());
        }
        // The first round (and, after the change, the next) needs the voicer;
        // the repeats do not.
        EXPECT_LE(revoiced, knobChangeHalfway ? 28 : 21);
        EXPECT_GE(revoiced, 7);
    }
}

} // namespace
} // namespace ptx
