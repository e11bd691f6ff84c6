#pragma once
// The Knobs the strum generator reads, by knob index. Every value is read
// from the instance's KnobSet at the moment of the stroke, never cached, so a
// change in the panels applies to the next stroke.

namespace ptx::knob {

// Output settings the strokes need for their channels and pitches.
inline constexpr int kOutputChannel = 12;        // CWch: 1..16, 0 = channel 1
inline constexpr int kOneChannelPerString = 168; // stst
inline constexpr int kOutputTranspose = 473;     // outr
inline constexpr int kMutedChannel = 483;        // mfch: 0 = the output channel
inline constexpr int kMutedTranspose = 484;      // mftr
inline constexpr int kStringChannel1 = 486;      // smch .. smc5 (486..491): 1-based, string 0..5
inline constexpr int kBassStringChannel = 491;   // the bass uses the sixth string's channel
inline constexpr int kAuditionChannel = 514;     // mpch: 0 = the usual channel

// Strum times.
inline constexpr int kNormalStrumOn = 24;        // AR__
inline constexpr int kNormalStrumMs = 25;        // ARrt
inline constexpr int kTopStrumOn = 26;           // ARp_
inline constexpr int kTopStrumPercent = 27;      // ARpp
inline constexpr int kFastStrumOn = 28;          // ARf_
inline constexpr int kFastStrumPercent = 29;     // ARfp
inline constexpr int kMutedStrumOn = 30;         // ARm_
inline constexpr int kMutedStrumPercent = 31;    // ARmp
inline constexpr int kVelocityFunctionOn = 32;   // ARi_
inline constexpr int kVelocityFunctionPercent = 33; // ARip: percent at velocity 127
inline constexpr int kInputVelocityLevel = 34;   // ARiv
inline constexpr int kSlowStrumOn = 35;          // ASR_
inline constexpr int kSlowStrumMs = 36;          // ASRt
inline constexpr int kThreeVoicePercent = 125;   // AR3v
inline constexpr int kTwoVoicePercent = 126;     // AR2v
inline constexpr int kChordAuditionArpeggioMs = 70; // CHrt
inline constexpr int kChordAuditionSustainS = 71;   // CHtm

// Add velocities.
inline constexpr int kAddVelocityUp = 37;        // VBpU
inline constexpr int kAddVelocityNormal = 38;    // VBp0
inline constexpr int kAddVelocityMuted = 39;     // VBpM
inline constexpr int kAddVelocitySlow = 57;      // VSps
inline constexpr int kAddVelocityString = 61;    // VRpr
inline constexpr int kSingleVoiceVelocity = 121; // SRbv

// Voice balance.
inline constexpr int kStrumBalanceOn = 40;       // VB__
inline constexpr int kBaseVelocityPoint = 41;    // VB0v
inline constexpr int kStrumBalanceUpper = 42;    // VB0u
inline constexpr int kStrumBalanceLower = 43;    // VB0l
inline constexpr int kSecondPointOn = 44;        // VB1_
inline constexpr int kSecondPointVelocity = 45;  // VB1v
inline constexpr int kSecondPointUpper = 46;     // VB1u (percent of the base balance)
inline constexpr int kSecondPointLower = 47;     // VB1l
inline constexpr int kUpBalanceOn = 48;          // VBU_
inline constexpr int kUpBalanceUpper = 49;       // VBUu
inline constexpr int kUpBalanceLower = 50;       // VBUl
inline constexpr int kMutedBalanceOn = 51;       // VBM_
inline constexpr int kMutedBalanceUpper = 52;    // VBMu
inline constexpr int kMutedBalanceLower = 53;    // VBMl
inline constexpr int kSlowBalanceOn = 54;        // VSs_
inline constexpr int kSlowBalanceUpper = 55;     // VSsu
inline constexpr int kSlowBalanceLower = 56;     // VSsl
inline constexpr int kStringBalanceOn = 58;      // VRr_
inline constexpr int kStringBalanceUpper = 59;   // VRru
inline constexpr int kStringBalanceLower = 60;   // VRrl
inline constexpr int kVoiceCountBalanceOn = 122; // VBv_
inline constexpr int kVoiceCountBaseUpper = 123; // VBvu
inline constexpr int kVoiceCountBaseLower = 124; // VBvl
inline constexpr int kThirdPointOn = 128;        // VB2_
inline constexpr int kThirdPointVelocity = 129;  // VB2v
inline constexpr int kThirdPointUpper = 130;     // VB2u
inline constexpr int kThirdPointLower = 131;     // VB2l

// Voices and lengths.
inline constexpr int kMutedVoices = 102;         // PFMm
inline constexpr int kTopVoices = 103;           // PFMp
inline constexpr int kSlowVoices = 104;          // PFMl
inline constexpr int kNormalVoices = 105;        // PFMs
inline constexpr int kMutedLengthMs = 107;       // PFmt
inline constexpr int kMutedTopLeftOut = 114;     // SRmt
inline constexpr int kSingleVoiceOnBass = 181;   // bsmD
inline constexpr int kAutoNoteOffS = 87;         // MPof

// Slow strums from channel pressure.
inline constexpr int kPressureSlowOn = 85;       // MPI_
inline constexpr int kPressureSlowStart = 86;    // MPIv

// Auto strumming layers.
inline constexpr int kAutoStrumOn = 91;          // PFA_
inline constexpr int kUpperLayerOn = 92;         // PFAu
inline constexpr int kBassLayerOn = 93;          // PFAb
inline constexpr int kAlternativeSustain = 94;   // PFAa
inline constexpr int kSlowRhythmMs = 95;         // PFAs
inline constexpr int kFastRhythmMs = 96;         // PFAq
inline constexpr int kBassResetBeats = 97;       // PFAo
inline constexpr int kBassLayerVoices = 112;     // PFMb

} // namespace ptx::knob
