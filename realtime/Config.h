#pragma once
// Every capacity and timing of the real-time engine, in one place. Values a
// user may tune live in the profile's "Undocumented" section and are clamped
// to the range given here whenever they are read.

#include "platform/TunableInt.h"
#include "realtime/TimeTypes.h"

#include <cstdint>

namespace ptx::config {

// ---- Tunable through the profile ("Undocumented" section) ----------------
// key, default, min, max.

// A port context's message ring: editor auditions posted between two timer
// ticks; a chord audition is a few dozen messages.
inline constexpr TunableInt kPortRingSize{"MMEBufSizeRt", 3000, 16, 65536};
// Each of a port context's three event queues: half a quarter of generated
// strokes normally, a whole dense pattern bar after a locate. 2 is the
// smallest that can hold one note (on and off).
inline constexpr TunableInt kPortQueueSize{"MMEBufSizeIn", 5000, 2, 200000};
// Each of a port context's three side queues.
inline constexpr TunableInt kPortSideQueueSize{"MMEBufSizeIIIn", 5000, 2, 200000};
// Largest host step, in 1/24 quarter notes, that the position history still
// smooths by interpolation; a larger step is a locate and is taken at once.
inline constexpr TunableInt kTimerApproxLimit{"MMETimerApproxLimit", 2, 0, 96};
// An instrument context's message ring.
inline constexpr TunableInt kInstrumentRingSize{"VSTiBufSizeRt", 1000, 16, 65536};
// An instrument context's single event queue (filled block by block).
inline constexpr TunableInt kInstrumentQueueSize{"QVBufSizeIn", 1000, 2, 200000};
// Step of an instrument context's clock in milliseconds: the strum resolution
// inside an audio block. Above 10 ms strums audibly lose their shape.
inline constexpr TunableInt kInstrumentStepMs{"QVBufResolution", 1, 1, 10};

// ---- Fixed -----------------------------------------------------------------

// Period of the shared timer thread that dispatches every running port
// context: fine enough for strum offsets of a few milliseconds.
inline constexpr Millis kTimerPeriod{2};
// When the timer thread wakes up later than this, it skips the missed
// periods instead of running them back to back.
inline constexpr Millis kTimerMaxLateness{20};
// The position history keeps one entry per millisecond; at least this many,
// more when the host's output latency is longer (power of two for cheap
// indexing).
inline constexpr std::int32_t kPositionHistoryMin = 2048;
// Longest output latency honoured: the history must cover it, and more than
// ten seconds is a broken host report rather than a real latency.
inline constexpr Millis kMaxOutputLatency{10000};
// The instrument's VST event list of one block: 500 events at first, 100 more
// whenever it is full (grown off the audio path).
inline constexpr std::int32_t kBlockEventsInitial = 500;
inline constexpr std::int32_t kBlockEventsGrowth = 100;
// The host MIDI output's event list of one block, allocated once: a block of
// 8192 frames holds a few bars of dense strums, a few hundred messages.
inline constexpr std::int32_t kHostMidiBlockEvents = 2048;
// A stepping context never takes more steps than this in one advance (ten
// seconds at 1 ms): a wild target position jumps instead of freezing the
// audio thread.
inline constexpr std::int32_t kMaxStepsPerAdvance = 10000;
// Dispatch tries a busy queue lock this many times before leaving the queue
// for the next timer tick, so a preempted producer never stalls the timer.
inline constexpr int kDispatchLockTries = 64;

// ---- Timing defaults -------------------------------------------------------

// Host ticks per quarter until the host answers (and without a host).
inline constexpr std::int32_t kDefaultTicksPerQuarter = 1920;
// Tempo in 1/1000 beats per minute before the host gives one.
inline constexpr std::int32_t kDefaultTempo = 120000;
// Accepted tempo range in 1/1000 bpm: a zero or negative tempo from a host
// or file would stop time or run it backwards.
inline constexpr std::int32_t kMinTempo = 1000;
inline constexpr std::int32_t kMaxTempo = 1000000;
// Accepted ticks per quarter from a host (a factor of the tempo products).
inline constexpr std::int32_t kMinTicksPerQuarter = 24;
inline constexpr std::int32_t kMaxTicksPerQuarter = 65536;
// The time shift Knob counts 1/384 quarter notes.
inline constexpr std::int32_t kTimeShiftPerQuarter = 384;
// The recording context's note track starts with room for this many bytes.
inline constexpr std::int32_t kRecordingTrackReserve = 20000;

} // namespace ptx::config
