#pragma once
// MidiTimeline: the channel messages of a Standard MIDI File in the order
// they sound, each with the sample frame at which it sounds: the file's
// tempo changes (from any track) turn its ticks into time, exactly, and
// the sample rate turns time into frames. Messages on the same tick keep
// the order of their tracks, then the order within a track.

#include "realtime/MidiFile.h"

#include <cstdint>
#include <vector>

namespace ptx::audio {

struct TimedMessage {
    std::int64_t frame = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct MidiTimeline {
    std::vector<TimedMessage> messages;
    std::int64_t endFrame = 0; // the last event of any kind, End of Track included
};

// Throws std::runtime_error for a file that is no readable MIDI file or
// whose division is SMPTE time.
MidiTimeline timelineOf(const MidiFile& file, int sampleRate);

} // namespace ptx::audio
