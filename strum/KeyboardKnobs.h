#pragma once
// The Knobs of the keyboard layout and of manual play, by knob index. Read
// from the instance's KnobSet at every key, never cached.

#include "knobs/KnobIndex.h"

namespace ptx::knob {

inline constexpr int kKeyboardLowest = knobIndex("KBDl");
inline constexpr int kKeyboardHighest = knobIndex("KBDr");
inline constexpr int kSplit = knobIndex("KBDs");                // key offset of the right hand's start
inline constexpr int kUpStrumPosition = knobIndex("KBSp");      // 1 to the left, 2 to the right, 3 off
inline constexpr int kStringZoneBlackKeys = knobIndex("KBSb");  // 1 top strum, 2 grace, 3 grace except 1st
inline constexpr int kStrumZoneBlackKeys = knobIndex("KBSm");   // 1 normal, 2 top strum, 3 bass layer, 4 grace strum
inline constexpr int kPushController = knobIndex("CHPc");       // -1 none
inline constexpr int kRightHandDelayMs = knobIndex("MPdy");
inline constexpr int kMultipleStrokesMs = knobIndex("MPdl");
inline constexpr int kArticulation = knobIndex("MPmm");         // 0 normal, 1 sustain, 2 muted/sustain

// Zones: on/off, low and high key offsets, key colours (1 all, 2 black, 3 white).
inline constexpr int kZoneP = knobIndex("KBp ");               // KBpl, KBpr, KBp#
inline constexpr int kZoneS = knobIndex("KBs ");               // ...
inline constexpr int kZoneB = knobIndex("KBb ");               // ...
inline constexpr int kStringZone = knobIndex("KBr ");          // (on), then 148 low, 149 high, 150 colours
inline constexpr int kStringZoneLow = knobIndex("KBrl");
inline constexpr int kStrumHalf1 = knobIndex("KB1 ");          // ...
inline constexpr int kStrumHalf2 = knobIndex("KB2 ");          // ...
inline constexpr int kZoneK = knobIndex("KBk ");               // ...: muted strums
inline constexpr int kZoneA = knobIndex("KBa ");               // ...: slow strums

inline constexpr int kUpStrumLeft = 1;
inline constexpr int kUpStrumRight = 2;
inline constexpr int kUpStrumOff = 3;

} // namespace ptx::knob
