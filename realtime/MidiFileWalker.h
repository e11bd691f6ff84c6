#pragma once
// MidiFileWalker: every event of every track, track after track, with its
// absolute tick. A damaged track ends where the damage is; the walk goes on
// with the next track and the first damage met stays visible in damage(),
// so a caller can use what is readable and still tell the user the file is
// broken. [any]

#include "realtime/MidiFile.h"
#include "realtime/MidiTrackCursor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ptx {

struct WalkedEvent {
    std::int64_t tick = 0;
    std::size_t track = 0;
    MidiEvent event; // points into the file's track bytes
};

struct MidiTrackDamage {
    std::size_t track = 0;    // 0-based
    std::size_t position = 0; // byte offset in the track's data
    MidiReadStatus status = MidiReadStatus::NoEndOfTrack;
    // "track 2, byte 14: data byte without running status" (tracks counted from 1). [ui]
    std::string describe() const;
};

class MidiFileWalker {
public:
    explicit MidiFileWalker(const MidiFile& file) noexcept : file_(file) {}

    // The next event, End of Track events included; false once every track
    // is done. [any]
    bool next(WalkedEvent& out) noexcept;

    const std::optional<MidiTrackDamage>& damage() const noexcept { return damage_; }

private:
    bool openNextTrack() noexcept;

    const MidiFile& file_;
    std::size_t track_ = 0;
    std::optional<MidiTrackCursor> cursor_;
    std::optional<MidiTrackDamage> damage_;
};

} // namespace ptx
