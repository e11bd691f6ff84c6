#pragma once
// The Knobs the voicing and chord recognition read, by knob index. Values are
// read from the instance's KnobSet at the moment of use, never cached, so a
// change in the panels applies to the next chord voiced.

namespace ptx::knob {

inline constexpr int kChordSource = 84;          // MPcs: live chord source 0..7
inline constexpr int kChordPositionNote = 108;   // mlps: default target of the top note
inline constexpr int kPositionRange = 109;       // mlpd: semitones above it where the nearer shape wins
inline constexpr int kUpperVoiceLowest = 110;    // ml1s: lowest allowed top note
inline constexpr int kBassVoiceLowest = 111;     // bslo
inline constexpr int kStringsFitTest = 132;      // cccs: voices must fit the strings under the top
inline constexpr int kSpanTest = 133;            // cccr: minimum spans of 3..6 voices
inline constexpr int kThreeVoicesTest = 134;     // cccv: at least three voices
inline constexpr int kStringCount = 406;         // admd: 1 Four, 2 Five, 3 Six strings
inline constexpr int kAdvancedVoicing = 407;     // advn: drop voicings chosen by voice leading
inline constexpr int kAddRoot = 408;             // voad: add the root below a rootless voicing
inline constexpr int kBassRegisterTop = 409;     // bsrg: highest note of a separate bass
inline constexpr int kBassGap = 410;             // bsad: least distance of the bass below the chord
inline constexpr int kVoicingRange = 411;        // rnge: widest distance from the top note down
inline constexpr int kTritoneReading = 412;      // vcb5: 1 flat 5, 2 sharp 11 (when no type says)
inline constexpr int kFlatNineApart = 413;       // vcb2: keep the root off a semitone under the flat 9
inline constexpr int kLowIntervalLimit = 414;    // vccr: no seconds below knob 415
inline constexpr int kLowIntervalPitch = 415;    // crvl: pitch under which seconds are removed
inline constexpr int kPlayedShapeLowestTop = 416;  // ainl
inline constexpr int kPlayedShapeHighestTop = 417; // ainr
inline constexpr int kCloseSeventh = 418;        // vcD7
inline constexpr int kDoubleSeventh = 419;       // vcd7
inline constexpr int kDoubleFifth = 420;         // vcd5
inline constexpr int kDoubleThird = 421;         // vcd3
inline constexpr int kSplitWideBass = 422;       // albs: keyboard voicings also split off a wide bass

inline constexpr int kReadFlatFive = 1;
inline constexpr int kReadSharpEleven = 2;

} // namespace ptx::knob
