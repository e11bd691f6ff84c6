/*
 * Records MIDI messages with host-clock times into preallocated slots and later writes them as a
 * format-0 Standard MIDI File. send() applies the delay rule before record(); record() claims a
 * slot with one atomic increment, so concurrent senders never share a slot. entries() and
 * toMidiFile() are meant to run after sending has stopped.
 */
#include "host/RecordingPort.h"

#include "host/HostClock.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ptx::host {

RecordingPort::RecordingPort(std::string name, std::size_t capacity)
    : name_(std::move(name)), slots_(new Entry[capacity]), capacity_(capacity)
{
}

bool RecordingPort::send(std::uint32_t message, std::int64_t dueMicros) noexcept
{
    const std::int64_t arrival = nowMicros();
    // Example with arrival at 100000: a due time of 95000 stays 95000, 80000 becomes 90000, and
    // 105000 becomes 100000.
    const std::int64_t now = dueMicros == kNow ? arrival : std::clamp(dueMicros, arrival - kDelayMicros, arrival);
    return record(message, now);
}

bool RecordingPort::record(std::uint32_t message, std::int64_t micros) noexcept
{
    // next_ keeps growing past capacity on every refused send, which is why entries() caps it with
    // min.
    const std::size_t slot = next_.fetch_add(1, std::memory_order_acq_rel);
    if (slot >= capacity_) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    slots_[slot] = Entry{micros, message};
    return true;
}

std::vector<RecordingPort::Entry> RecordingPort::entries() const
{
    const std::size_t n = std::min(next_.load(std::memory_order_acquire), capacity_);
    return std::vector<Entry>(slots_.get(), slots_.get() + n);
}

MidiFile RecordingPort::toMidiFile(std::int32_t tempoMilli, HostMeter meter) const
{
    std::vector<Entry> list = entries();
    // Senders on several threads may have claimed slots out of time order.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.micros < b.micros; });

    MidiFile file;
    file.format = 0;
    file.division = kDivision;
    MidiTrack& track = file.addTrack();
    track.appendDelta(0);
    // Microseconds per quarter: 120000 (120 bpm) gives 500000.
    track.appendTempo(static_cast<std::uint32_t>(std::llround(6e10 / tempoMilli)));
    track.appendDelta(0);
    // The file stores the denominator as a power of two: 8 gives 3.
    const auto power = static_cast<std::uint8_t>(std::countr_zero(static_cast<unsigned>(std::max(1, meter.denominator))));
    track.appendTimeSignature(static_cast<std::uint8_t>(meter.numerator), power);
    const std::int64_t origin = origin_.load(std::memory_order_acquire);
    for (const Entry& e : list) {
        const auto status = static_cast<std::uint8_t>(e.message & 0xFF);
        if (status < 0x80 || status >= 0xF0)
            continue; // only channel messages reach a track
        const double micros = static_cast<double>(std::max<std::int64_t>(0, e.micros - origin));
        // Ticks since the origin: 500000 microseconds at 120000 gives 500000 * 120000 * 1920 /
        // 6e10 = 1920, one quarter.
        track.appendDeltaTo(std::llround(micros * tempoMilli * kDivision / 6e10));
        track.appendEvent(status, (e.message >> 8) & 0x7F, (e.message >> 16) & 0x7F);
    }
    track.appendDelta(0);
    track.appendEndOfTrack();
    return file;
}

} // namespace ptx::host
