/*
 * Binds each Knob the strum generator reads to a compile-time constant index, resolved by
 * knobIndex from a four-character tag and grouped by the part of a stroke it shapes.
 * StrumGenerator passes these constants to KnobSet::value whenever it shapes a stroke.
 */
#pragma once
// The Knobs the strum generator reads, by knob index. Every value is read
// from the instance's KnobSet at the moment of the stroke, never cached, so a
// change in the panels applies to the next stroke.

#include "knobs/KnobIndex.h"

namespace ptx::knob {

// Output settings the strokes need for their channels and pitches.
inline constexpr int kOutputChannel = knobIndex("CWch");        // 1..16, 0 = channel 1
// When nonzero, unmuted notes take their channel from the per-string Knobs below; a set muted or
// audition channel is checked first and wins.
inline constexpr int kOneChannelPerString = knobIndex("stst");
inline constexpr int kOutputTranspose = knobIndex("outr");
// 1-based: channelOf subtracts 1, so 10 sends muted notes on channel index 9.
inline constexpr int kMutedChannel = knobIndex("mfch");        // 0 = the output channel
// A muted note's pitch gets this value minus kOutputTranspose: 5 here and 2 there raise it by 3.
inline constexpr int kMutedTranspose = knobIndex("mftr");
// channelOf reads kStringChannel1 + string for strings 0..5, so the six indices must stay
// consecutive; a value of 0 still gives channel index 0.
inline constexpr int kStringChannel1 = knobIndex("smch");      // .. smc5 (486..491): 1-based, string 0..5
inline constexpr int kBassStringChannel = knobIndex("smc5");   // the bass uses the sixth string's channel
// Checked only after the muted channel.
inline constexpr int kAuditionChannel = knobIndex("mpch");     // 0 = the usual channel

// Strum times.
inline constexpr int kNormalStrumOn = knobIndex("AR__");
inline constexpr int kNormalStrumMs = knobIndex("ARrt");
inline constexpr int kTopStrumOn = knobIndex("ARp_");
inline constexpr int kTopStrumPercent = knobIndex("ARpp");
inline constexpr int kFastStrumOn = knobIndex("ARf_");
inline constexpr int kFastStrumPercent = knobIndex("ARfp");
inline constexpr int kMutedStrumOn = knobIndex("ARm_");
inline constexpr int kMutedStrumPercent = knobIndex("ARmp");
inline constexpr int kVelocityFunctionOn = knobIndex("ARi_");
inline constexpr int kVelocityFunctionPercent = knobIndex("ARip"); // percent at velocity 127
inline constexpr int kInputVelocityLevel = knobIndex("ARiv");
inline constexpr int kSlowStrumOn = knobIndex("ASR_");
inline constexpr int kSlowStrumMs = knobIndex("ASRt");
inline constexpr int kThreeVoicePercent = knobIndex("AR3v");
inline constexpr int kTwoVoicePercent = knobIndex("AR2v");
inline constexpr int kChordAuditionArpeggioMs = knobIndex("CHrt");
// In seconds; lengthOf multiplies by 1000 for every audition except the held chord audition, and a
// muted audition takes the muted length instead.
inline constexpr int kChordAuditionSustainS = knobIndex("CHtm");

// Add velocities.
inline constexpr int kAddVelocityUp = knobIndex("VBpU");
// Added in the normal mode only; up strokes also add kAddVelocityUp, so velocity 80 with 10 and 5
// gives 95.
inline constexpr int kAddVelocityNormal = knobIndex("VBp0");
inline constexpr int kAddVelocityMuted = knobIndex("VBpM");
inline constexpr int kAddVelocitySlow = knobIndex("VSps");
// Single-string, bass and grace strokes add this instead of the mode's add velocity, for the notes
// and the lamp alike.
inline constexpr int kAddVelocityString = knobIndex("VRpr");
// Added only when the voicing has one voice, it is not on string 0 and the stroke is not a top
// stroke.
inline constexpr int kSingleVoiceVelocity = knobIndex("SRbv");

// Voice balance.
inline constexpr int kStrumBalanceOn = knobIndex("VB__");
inline constexpr int kBaseVelocityPoint = knobIndex("VB0v");
inline constexpr int kStrumBalanceUpper = knobIndex("VB0u");
inline constexpr int kStrumBalanceLower = knobIndex("VB0l");
inline constexpr int kSecondPointOn = knobIndex("VB1_");
inline constexpr int kSecondPointVelocity = knobIndex("VB1v");
inline constexpr int kSecondPointUpper = knobIndex("VB1u");     // (percent of the base balance)
inline constexpr int kSecondPointLower = knobIndex("VB1l");
inline constexpr int kUpBalanceOn = knobIndex("VBU_");
inline constexpr int kUpBalanceUpper = knobIndex("VBUu");
inline constexpr int kUpBalanceLower = knobIndex("VBUl");
inline constexpr int kMutedBalanceOn = knobIndex("VBM_");
inline constexpr int kMutedBalanceUpper = knobIndex("VBMu");
inline constexpr int kMutedBalanceLower = knobIndex("VBMl");
inline constexpr int kSlowBalanceOn = knobIndex("VSs_");
inline constexpr int kSlowBalanceUpper = knobIndex("VSsu");
inline constexpr int kSlowBalanceLower = knobIndex("VSsl");
inline constexpr int kStringBalanceOn = knobIndex("VRr_");
inline constexpr int kStringBalanceUpper = knobIndex("VRru");
inline constexpr int kStringBalanceLower = knobIndex("VRrl");
inline constexpr int kVoiceCountBalanceOn = knobIndex("VBv_");
inline constexpr int kVoiceCountBaseUpper = knobIndex("VBvu");
inline constexpr int kVoiceCountBaseLower = knobIndex("VBvl");
inline constexpr int kThirdPointOn = knobIndex("VB2_");
inline constexpr int kThirdPointVelocity = knobIndex("VB2v");
inline constexpr int kThirdPointUpper = knobIndex("VB2u");
inline constexpr int kThirdPointLower = knobIndex("VB2l");

// Voices and lengths.
inline constexpr int kMutedVoices = knobIndex("PFMm");
// Applied before the mode's own voice count, so a top strum keeps the smaller of the two; keep
// clamps a negative value to no voices.
inline constexpr int kTopVoices = knobIndex("PFMp");
inline constexpr int kSlowVoices = knobIndex("PFMl");
inline constexpr int kNormalVoices = knobIndex("PFMs");
inline constexpr int kMutedLengthMs = knobIndex("PFmt");
// Capped at one less than the selected voices, so one voice always remains.
inline constexpr int kMutedTopLeftOut = knobIndex("SRmt");
// Moves only a voicing voice; the separate alternating bass note keeps its own string.
inline constexpr int kSingleVoiceOnBass = knobIndex("bsmD");
// Seconds, times 1000; muted and audition lengths take precedence.
inline constexpr int kAutoNoteOffS = knobIndex("MPof");

// Slow strums from channel pressure.
inline constexpr int kPressureSlowOn = knobIndex("MPI_");
// Checked before the muted kinds, so enough pressure makes even a muted stroke slow.
inline constexpr int kPressureSlowStart = knobIndex("MPIv");

// Auto strumming layers.
inline constexpr int kAutoStrumOn = knobIndex("PFA_");
inline constexpr int kUpperLayerOn = knobIndex("PFAu");
inline constexpr int kBassLayerOn = knobIndex("PFAb");
inline constexpr int kAlternativeSustain = knobIndex("PFAa");
inline constexpr int kSlowRhythmMs = knobIndex("PFAs");
// A stroke is fast when it follows the previous one within this many ms; with no previous stroke
// it never is.
inline constexpr int kFastRhythmMs = knobIndex("PFAq");
inline constexpr int kBassResetBeats = knobIndex("PFAo");
// Clamped to 1..selected count and kept from the bottom: 5 voices and 2 keep the lowest two.
inline constexpr int kBassLayerVoices = knobIndex("PFMb");

} // namespace ptx::knob
