/*
 * Chains one MidiTrackCursor per track: next() reads from the current cursor and opens the next
 * track whenever that cursor has ended. It drops the rest of a damaged track after recording only
 * the first damage, and stamps each event with its tick and track index.
 */
#include "realtime/MidiFileWalker.h"

namespace ptx {

std::string MidiTrackDamage::describe() const
{
    return "track " + std::to_string(track + 1) + ", byte " + std::to_string(position) + ": " +
           ptx::describe(status);
}

// track_ advances only once a cursor exists, so the first call opens track 0.
bool MidiFileWalker::openNextTrack() noexcept
{
    if (cursor_)
        ++track_;
    if (track_ >= file_.tracks.size()) {
        cursor_.reset();
        return false;
    }
    cursor_.emplace(file_.tracks[track_].bytes);
    return true;
}

bool MidiFileWalker::next(WalkedEvent& out) noexcept
{
    // Every pass either yields an event or ends a track.
    for (;;) {
        if ((!cursor_ || cursor_->ended()) && !openNextTrack())
            return false;
        const MidiReadStatus status = cursor_->next(out.event);
        if (isDamage(status)) {
            if (!damage_)
                damage_ = MidiTrackDamage{track_, cursor_->eventStart(), status};
            continue;
        }
        out.tick = cursor_->tick();
        out.track = track_;
        return true;
    }
}

} // namespace ptx
