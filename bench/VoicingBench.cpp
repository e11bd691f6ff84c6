// Voicing a chord runs whenever a chord is entered, moved or refreshed, for
// every chord of a song on "refresh", and for the keyboard's live chord on
// the real-time side. This measures one voiceChord of a table chord (shape
// search, guitarization with the voice-leading rules, respelling) and one
// live keyboard chord.

#include "chords/Chord.h"
#include "chords/ChordVoicer.h"
#include "chords/LiveChordSource.h"
#include "chords/VoicingKnobs.h"
#include "knobs/KnobSet.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

ptx::Chord menuChord(int rootCode, int chordCode, int bassCode = 56017)
{
    ptx::Chord chord;
    chord.setFromMenu(rootCode, chordCode);
    chord.setBass(bassCode);
    return chord;
}

// One chord: C7 (four voices, spread on the fretboard).
void BM_VoiceChordSeventh(benchmark::State& state)
{
    const ptx::KnobSet knobs;
    ptx::ChordVoicer voicer(knobs);
    ptx::Chord chord = menuChord(56000, 21103);
    for (auto _ : state) {
        voicer.voiceChord(chord, 0, 72);
        benchmark::DoNotOptimize(chord.voicing.voiceCount);
    }
}
BENCHMARK(BM_VoiceChordSeventh);

// A mix of chords from triads to thirteenths, slash chords and a root-bass
// type, at targets across the neck.
void BM_VoiceChordMix(benchmark::State& state)
{
    const ptx::KnobSet knobs;
    ptx::ChordVoicer voicer(knobs);
    std::array<ptx::Chord, 8> chords = {menuChord(56000, 21101), menuChord(56002, 22104), menuChord(56008, 21204),
        menuChord(56015, 21108), menuChord(56000, 21101, 56010), menuChord(56006, 25101), menuChord(56013, 21401),
        menuChord(56003, 22303)};
    constexpr std::array<int, 8> kTargets = {64, 67, 70, 72, 60, 76, 66, 80};
    std::size_t next = 0;
    for (auto _ : state) {
        voicer.voiceChord(chords[next], 0, kTargets[next]);
        benchmark::DoNotOptimize(chords[next].voicing.voiceCount);
        next = (next + 1) & 7;
    }
}
BENCHMARK(BM_VoiceChordMix);

// Every table type on every root (67 × 12 chords), each toward a target
// that walks the neck from 60 to 84: the cost of voicing any chord the
// chart can hold, grip search included.
void BM_VoiceChordEveryTypeAndRoot(benchmark::State& state)
{
    const ptx::KnobSet knobs;
    ptx::ChordVoicer voicer(knobs);
    std::vector<ptx::Chord> chords;
    for (int type = 0; type < ptx::kBassOnlyTypeIndex; ++type)
        for (int root = 0; root < 12; ++root) {
            ptx::Chord chord;
            chord.root.setFromPitch(root);
            chord.typeIndex = std::int16_t(type);
            chords.push_back(chord);
        }
    std::size_t next = 0;
    for (auto _ : state) {
        ptx::Chord& chord = chords[next];
        voicer.voiceChord(chord, 0, 60 + int(next % 25));
        benchmark::DoNotOptimize(chord.voicing.voiceCount);
        next = next + 1 == chords.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_VoiceChordEveryTypeAndRoot);

// The live chord of the "Kbd/Root pos" source: recognition, shape placement
// and guitarization, as the output stage runs it.
void BM_LiveRootPositionChord(benchmark::State& state)
{
    ptx::KnobSet knobs;
    knobs.setValue(ptx::knob::kChordSource, 3);
    ptx::LiveChordSource live(knobs);
    ptx::GuitarVoicing voicing;
    const std::array<int, 4> keys = {48, 52, 55, 58};
    for (auto _ : state) {
        live.update(keys, voicing);
        benchmark::DoNotOptimize(voicing.voiceCount);
    }
}
BENCHMARK(BM_LiveRootPositionChord);

} // namespace
