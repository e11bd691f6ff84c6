#pragma once
// A cursor over one track's bytes: reads delta time and event after event
// and keeps the absolute tick and the running status. Once the walk has
// ended (End of Track, the end of the data, or damage) the cursor stays
// there and keeps answering the same status, so no caller can loop on it. [any]

#include "realtime/MidiEvent.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace ptx {

class MidiTrackCursor {
public:
    explicit MidiTrackCursor(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    // Reads the next delta time and event; Event and EndOfTrack fill in
    // `event` and move the tick on. [any]
    MidiReadStatus next(MidiEvent& event) noexcept;

    std::int64_t tick() const noexcept { return tick_; }          // of the last event read
    std::size_t position() const noexcept { return position_; }   // of the next delta time
    std::size_t eventStart() const noexcept { return eventStart_; } // of the last delta read or failed
    bool ended() const noexcept { return ended_; }
    MidiReadStatus endStatus() const noexcept { return endStatus_; } // once ended()

private:
    MidiReadStatus finish(MidiReadStatus status) noexcept;

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::size_t eventStart_ = 0;
    std::int64_t tick_ = 0;
    std::uint8_t runningStatus_ = 0;
    bool ended_ = false;
    MidiReadStatus endStatus_ = MidiReadStatus::Event;
};

} // namespace ptx
