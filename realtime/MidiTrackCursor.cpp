/*
 * Steps through one track: each next() reads a delta with readVariableLength, then the event with
 * readEvent. The first End of Track or damage is latched in ended_ and endStatus_, so later calls
 * return that status without reading.
 */
#include "realtime/MidiTrackCursor.h"

#include "realtime/VariableLength.h"

namespace ptx {

MidiReadStatus MidiTrackCursor::finish(MidiReadStatus status) noexcept
{
    ended_ = true;
    endStatus_ = status;
    return status;
}

MidiReadStatus MidiTrackCursor::next(MidiEvent& event) noexcept
{
    if (ended_)
        return endStatus_;
    eventStart_ = position_;
    if (position_ >= bytes_.size())
        return finish(MidiReadStatus::NoEndOfTrack);
    std::size_t at = position_;
    std::uint32_t delta = 0;
    const VariableLengthRead r = readVariableLength(bytes_, at, delta);
    if (r != VariableLengthRead::Ok)
        return finish(r == VariableLengthRead::TooLong ? MidiReadStatus::LengthTooLong
                                                       : MidiReadStatus::Truncated);
    const MidiReadStatus status = readEvent(bytes_, at, runningStatus_, event);
    if (isDamage(status))
        return finish(status);
    // Position and tick move only when both reads succeed, so after damage they still mark the
    // last good event.
    position_ = at;
    tick_ += delta;
    return status == MidiReadStatus::EndOfTrack ? finish(status) : status;
}

} // namespace ptx
