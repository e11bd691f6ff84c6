#pragma once
// Every capacity, size and timing of the editor in one place, each with the
// reason for its value. [any]

#include <cstddef>

namespace ptx::editor::config {

// The host-side rectangle: a stored size larger than this would push the
// host's window off a laptop screen.
inline constexpr int kMaxEditorWidth = 760;
inline constexpr int kMaxEditorHeight = 520;
// The status strip under the frame, inside the host's window.
inline constexpr int kStatusStripHeight = 20;
// Below this a stored frame size from a song is not applied (a song that
// never saw an editor stores 0).
inline constexpr int kSmallestStoredFrameSide = 20;

// Registered messages waiting for the UI thread. Playback posts a cursor
// move every slot and a display event per stroke; 20 ms of idle gaps at the
// fastest tempos stay far below this. A full mailbox asks for one refresh.
inline constexpr std::size_t kMailboxCapacity = 256;

// Idle: the host calls effEditIdle every 10..50 ms; one pump of Qt's events
// gets this many milliseconds, so the host's own UI stays responsive.
inline constexpr int kIdlePumpMillis = 5;
// The playback cursor follows the song position at this period.
inline constexpr int kPlaybackTimerMillis = 50;

} // namespace ptx::editor::config
