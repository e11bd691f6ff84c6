/*
 * Turns MIDI messages from the plug-in's timer thread into sample-accurate JACK MIDI events.
 * send() stamps each message with a JACK frame and pushes it into a single-producer,
 * single-consumer ring. The process callback drains the ring, placing each message kDelayPeriods
 * periods after its frame. head_ is written only by send() and tail_ only by process(); the
 * release and acquire pairs between them make a slot's contents visible before its index.
 * JackHostPort lends this object to the plug-in as a HostMidiPort.
 */
#include "host/JackOutput.h"

#include "host/HostClock.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace ptx::host {

namespace {

// Adapter holding a reference, so the JackOutput must outlive every port made from it; sends and
// the drop count go straight through.
class JackHostPort final : public HostMidiPort {
public:
    explicit JackHostPort(JackOutput& output) : output_(output) {}
    const std::string& name() const noexcept override { return name_; }
    bool send(std::uint32_t message, std::int64_t dueMicros) noexcept override { return output_.send(message, dueMicros); }
    std::uint64_t dropped() const noexcept override { return output_.dropped(); }

private:
    JackOutput& output_;
    std::string name_ = "JACK midi_out";
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, so they are two bytes
// long; every other status is taken as three.
std::size_t messageLength(std::uint8_t status) noexcept
{
    const std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
}

} // namespace

JackOutput::JackOutput(const std::string& clientName)
{
    jack_status_t status{};
    client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client_ == nullptr)
        throw std::runtime_error("no JACK server answers (status " + std::to_string(static_cast<int>(status)) +
                                 "): start one first, e.g. `jackd -d dummy &` (no sound card needed) or your own "
                                 "JACK set-up (qjackctl, or pw-jack with PipeWire), then run this again");
    port_ = jack_port_register(client_, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // Sampled once, before activation, so that a host-clock time plus this offset gives JACK's
    // microsecond time in send().
    clockOffset_ = static_cast<std::int64_t>(jack_get_time()) - nowMicros();
    // Any failure closes the client before throwing, since the destructor never runs for a
    // throwing constructor.
    if (port_ == nullptr || jack_set_process_callback(client_, &onProcess, this) != 0 || jack_activate(client_) != 0) {
        jack_client_close(client_);
        throw std::runtime_error("the JACK MIDI port could not be set up");
    }
}

JackOutput::~JackOutput()
{
    jack_deactivate(client_);
    jack_client_close(client_);
}

std::unique_ptr<HostMidiPort> JackOutput::makePort()
{
    return std::make_unique<JackHostPort>(*this);
}

std::string JackOutput::portName() const
{
    return jack_port_name(port_);
}

void JackOutput::connect(const std::string& port)
{
    // EEXIST means the two ports are already connected, which counts as success.
    const int rc = jack_connect(client_, jack_port_name(port_), port.c_str());
    if (rc != 0 && rc != EEXIST)
        throw std::runtime_error("cannot connect " + portName() + " to the JACK port \"" + port + "\"");
}

bool JackOutput::send(std::uint32_t message, std::int64_t dueMicros) noexcept
{
    // A due time later than now is clamped to now, so a message is never stamped ahead of its
    // arrival; kNow takes JACK's current frame directly.
    const jack_nframes_t frame =
        dueMicros == HostMidiPort::kNow
            ? jack_frame_time(client_)
            : jack_time_to_frames(client_, static_cast<jack_time_t>(std::min(dueMicros, nowMicros()) + clockOffset_));
    const std::size_t head = head_.load(std::memory_order_relaxed);
    // head and tail only ever grow; their difference is the fill level even across size_t wrap,
    // and with a power-of-two kRingSize the slot index head % kRingSize stays continuous across
    // that wrap. At 4096 items the ring is full and the message is counted as dropped.
    if (head - tail_.load(std::memory_order_acquire) >= kRingSize) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    ring_[head % kRingSize] = Item{frame, message};
    // Release publishes the slot written above before the callback can see the new head.
    head_.store(head + 1, std::memory_order_release);
    return true;
}

int JackOutput::onProcess(jack_nframes_t frames, void* self) noexcept
{
    // Static trampoline for the C callback; the JackOutput pointer registered in the constructor
    // is recovered from the void pointer.
    static_cast<JackOutput*>(self)->process(frames);
    return 0;
}

void JackOutput::process(jack_nframes_t frames) noexcept
{
    void* buffer = jack_port_get_buffer(port_, frames);
    // The port buffer must be cleared every period, including periods with no events.
    jack_midi_clear_buffer(buffer);
    // start is the frame at which this period begins.
    const jack_nframes_t start = jack_last_frame_time(client_);
    jack_nframes_t lastOffset = 0;
    std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    for (; tail != head; ++tail) {
        const Item& item = ring_[tail % kRingSize];
        // Where it plays in this period; frame counters wrap, differences
        // do not.
        const auto at = static_cast<std::int32_t>(item.frame + kDelayPeriods * frames - start);
        // Example with frames 256 and start 10000: an item at frame 9500 gives at = 12 and plays
        // at offset 12. An item at 9800 gives 312 and waits. An item at 9000 gives -488 and plays
        // at offset 0 or later. Breaking rather than skipping keeps the ring's order.
        if (at >= static_cast<std::int32_t>(frames))
            break; // a later period's: it waits, and so does what came after it
        // Too late for its place: at once. Offsets must not decrease within
        // a period.
        const auto offset = std::max<jack_nframes_t>(lastOffset, static_cast<jack_nframes_t>(std::max(at, 0)));
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(item.message & 0xFF),
                                       static_cast<std::uint8_t>((item.message >> 8) & 0x7F),
                                       static_cast<std::uint8_t>((item.message >> 16) & 0x7F)};
        // A failed write, for example because the buffer is full, consumes the item and counts it
        // as dropped.
        if (jack_midi_event_write(buffer, offset, bytes, messageLength(bytes[0])) != 0)
            dropped_.fetch_add(1, std::memory_order_relaxed);
        lastOffset = offset;
    }
    // Release hands the consumed slots back to send().
    tail_.store(tail, std::memory_order_release);
}

} // namespace ptx::host
