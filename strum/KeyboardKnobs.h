#pragma once
// The Knobs of the keyboard layout and of manual play, by knob index. Read
// from the instance's KnobSet at every key, never cached.

namespace ptx::knob {

inline constexpr int kKeyboardLowest = 63;       // KBDl
inline constexpr int kKeyboardHighest = 64;      // KBDr
inline constexpr int kSplit = 65;                // KBDs: key offset of the right hand's start
inline constexpr int kUpStrumPosition = 66;      // KBSp: 1 to the left, 2 to the right, 3 off
inline constexpr int kStringZoneBlackKeys = 67;  // KBSb: 1 top strum, 2 grace, 3 grace except 1st
inline constexpr int kStrumZoneBlackKeys = 68;   // KBSm: 1 normal, 2 top strum, 3 bass layer, 4 grace strum
inline constexpr int kPushController = 78;       // CHPc: -1 none
inline constexpr int kRightHandDelayMs = 88;     // MPdy
inline constexpr int kMultipleStrokesMs = 89;    // MPdl
inline constexpr int kArticulation = 90;         // MPmm: 0 normal, 1 sustain, 2 muted/sustain

// Zones: on/off, low and high key offsets, key colours (1 all, 2 black, 3 white).
inline constexpr int kZoneP = 135;               // KBp , KBpl, KBpr, KBp#
inline constexpr int kZoneS = 139;               // KBs ...
inline constexpr int kZoneB = 143;               // KBb ...
inline constexpr int kStringZone = 147;          // KBr  (on), then 148 low, 149 high, 150 colours
inline constexpr int kStringZoneLow = 148;
inline constexpr int kStrumHalf1 = 152;          // KB1 ...
inline constexpr int kStrumHalf2 = 156;          // KB2 ...
inline constexpr int kZoneK = 160;               // KBk ...: muted strums
inline constexpr int kZoneA = 164;               // KBa ...: slow strums

inline constexpr int kUpStrumLeft = 1;
inline constexpr int kUpStrumRight = 2;
inline constexpr int kUpStrumOff = 3;

} // namespace ptx::knob
