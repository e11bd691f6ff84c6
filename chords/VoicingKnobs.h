#pragma once
// The Knobs the voicing and chord recognition read, by knob index. Values are
// read from the instance's KnobSet at the moment of use, never cached, so a
// change in the panels applies to the next chord voiced.

#include "knobs/KnobIndex.h"

namespace ptx::knob {

inline constexpr int kChordSource = knobIndex("MPcs");          // live chord source 0..7
inline constexpr int kChordPositionNote = knobIndex("mlps");   // default target of the top note
inline constexpr int kPositionRange = knobIndex("mlpd");       // semitones above it where the nearer shape wins
inline constexpr int kUpperVoiceLowest = knobIndex("ml1s");    // lowest allowed top note
inline constexpr int kBassVoiceLowest = knobIndex("bslo");
inline constexpr int kStringsFitTest = knobIndex("cccs");      // voices must fit the strings under the top
inline constexpr int kSpanTest = knobIndex("cccr");            // minimum spans of 3..6 voices
inline constexpr int kThreeVoicesTest = knobIndex("cccv");     // at least three voices
inline constexpr int kStringCount = knobIndex("admd");         // 1 Four, 2 Five, 3 Six strings
inline constexpr int kAdvancedVoicing = knobIndex("advn");     // drop voicings chosen by voice leading
inline constexpr int kAddRoot = knobIndex("voad");             // add the root below a rootless voicing
inline constexpr int kBassRegisterTop = knobIndex("bsrg");     // highest note of a separate bass
inline constexpr int kBassGap = knobIndex("bsad");             // least distance of the bass below the chord
inline constexpr int kVoicingRange = knobIndex("rnge");        // widest distance from the top note down
inline constexpr int kTritoneReading = knobIndex("vcb5");      // 1 flat 5, 2 sharp 11 (when no type says)
inline constexpr int kFlatNineApart = knobIndex("vcb2");       // keep the root off a semitone under the flat 9
inline constexpr int kLowIntervalLimit = knobIndex("vccr");    // no seconds below knob 415
inline constexpr int kLowIntervalPitch = knobIndex("crvl");    // pitch under which seconds are removed
inline constexpr int kPlayedShapeLowestTop = knobIndex("ainl");
inline constexpr int kPlayedShapeHighestTop = knobIndex("ainr");
inline constexpr int kCloseSeventh = knobIndex("vcD7");
inline constexpr int kDoubleSeventh = knobIndex("vcd7");
inline constexpr int kDoubleFifth = knobIndex("vcd5");
inline constexpr int kDoubleThird = knobIndex("vcd3");
inline constexpr int kSplitWideBass = knobIndex("albs");       // keyboard voicings also split off a wide bass

inline constexpr int kReadFlatFive = 1;
inline constexpr int kReadSharpEleven = 2;

} // namespace ptx::knob
