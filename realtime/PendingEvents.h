#pragma once
// PendingEvents: rendered events waiting for their tick, for a renderer
// that runs alone. The same order as an output context's queue — by tick,
// equal ticks in the order they came in, a note's note-off entering with it
// — without its lock, its fixed capacity or its drops: it grows as needed.
// Events come in nearly in order (a window's notes, their note-offs a little
// later), so an insert looks for its place from the back and the front is
// taken by moving an index. [ui] (the rendering thread)

#include "realtime/TimedEventSink.h"

#include <cstddef>
#include <vector>

namespace ptx {

class PendingEvents final : public TimedEventSink {
public:
    bool insertNote(RtEvent event) noexcept override
    {
        if (event.end == kEndOfTime) {
            event.tick = event.tick < Tick{0} ? Tick{0} : event.tick;
            return place(event);
        }
        const RtEvent off = noteOffOf(event);
        return place(event) && place(off);
    }
    bool insertEvent(MidiMessage message, Tick tick) noexcept override
    {
        return insertNote(RtEvent{message, tick, kEndOfTime});
    }
    // Pattern announcements are for the display; nobody watches a render.
    bool insertSideEvent(std::uint32_t, Tick) noexcept override { return true; }

    bool empty() const noexcept { return head_ == items_.size(); }
    // The first event's tick; kEndOfTime when empty.
    Tick firstTick() const noexcept { return empty() ? kEndOfTime : items_[head_].tick; }
    RtEvent popFront() noexcept
    {
        const RtEvent e = items_[head_++];
        if (head_ == items_.size())
            items_.clear(), head_ = 0;
        return e;
    }
    // Events that could not be kept (out of memory).
    std::size_t dropped() const noexcept { return dropped_; }

private:
    bool place(const RtEvent& e) noexcept
    {
        try {
            if (head_ > 4096 && head_ * 2 > items_.size()) { // keep the taken front from piling up
                items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
                head_ = 0;
            }
            std::size_t at = items_.size();
            while (at > head_ && e.tick < items_[at - 1].tick)
                --at;
            items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), e);
            return true;
        } catch (...) {
            ++dropped_;
            return false;
        }
    }

    std::vector<RtEvent> items_;
    std::size_t head_ = 0;
    std::size_t dropped_ = 0;
};

} // namespace ptx
