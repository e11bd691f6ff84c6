/*
 * Carries MIDI from one sender thread to JACK's process thread. send converts each message's time
 * to a JACK frame through JackSession::frameOf and pushes it into the port's single-producer ring.
 * onProcess hands every port the cycle's first frame, so that process can write the due events
 * into the port buffer. head_ and tail_ are ever-growing counts, reduced modulo kRingSize only to
 * index. JackSession owns the client and its ports, and ports are added only before activate
 * because the callback reads the list unlocked.
 */
#include "plugin/jack/JackMidiPort.h"

#include "platform/MonotonicClock.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cstdlib>

namespace ptx {

JackMidiPort::JackMidiPort(JackSession& session, jack_port_t* port, std::string name)
    : session_(session), port_(port), name_(std::move(name)), ring_(new Event[kRingSize])
{
}

std::string JackMidiPort::fullName() const
{
    return jack_port_name(port_);
}

void JackMidiPort::send(MidiMessage message, Millis at) noexcept
{
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    // head − tail is the number of messages waiting. At kRingSize the new message is counted as
    // dropped instead of overwriting one the callback has not read.
    if (head - tail_.load(std::memory_order_acquire) >= kRingSize) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // Program change and channel pressure carry one data byte; data bytes are masked to 7 bits and
    // the status byte is kept as given.
    const bool oneDataByte = message.kind() == 0xC0 || message.kind() == 0xD0;
    Event& e = ring_[head % kRingSize];
    e.frame = session_.frameOf(at);
    e.bytes[0] = message.status;
    e.bytes[1] = static_cast<std::uint8_t>(message.data1 & 0x7F);
    e.bytes[2] = static_cast<std::uint8_t>(message.data2 & 0x7F);
    e.size = oneDataByte ? 2 : 3;
    // The release store publishes the filled event to the acquire load in process.
    head_.store(head + 1, std::memory_order_release);
}

void JackMidiPort::process(jack_nframes_t periodStart, jack_nframes_t frames) noexcept
{
    void* buffer = jack_port_get_buffer(port_, frames);
    jack_midi_clear_buffer(buffer);
    std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    jack_nframes_t last = 0; // JACK wants times in order
    for (; tail != head; ++tail) {
        const Event& e = ring_[tail % kRingSize];
        // Frame times wrap: the signed difference says past or future.
        const std::int32_t offset = static_cast<std::int32_t>(e.frame - periodStart);
        // With periodStart 1000 and 256 frames, frame 990 gives −10 and plays at 0. Frame 1300
        // gives 300 and stays in the ring, with everything after it, for a later cycle.
        if (offset >= static_cast<std::int32_t>(frames))
            break; // a later period's
        // An event is never placed before the last one written, so times stay non-decreasing even
        // when ring order and frame order differ.
        const jack_nframes_t at = std::max(last, static_cast<jack_nframes_t>(std::max(offset, 0)));
        if (jack_midi_event_write(buffer, at, e.bytes, e.size) != 0)
            dropped_.fetch_add(1, std::memory_order_relaxed);
        last = at;
    }
    tail_.store(tail, std::memory_order_release);
}

std::unique_ptr<JackSession> JackSession::open(const std::string& clientName, const std::string& server)
{
    jack_status_t status{};
    jack_client_t* client =
        server.empty()
            ? jack_client_open(clientName.c_str(), JackNoStartServer, &status)
            : jack_client_open(clientName.c_str(),
                               static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                               server.c_str());
    if (client == nullptr)
        return nullptr;
    return std::unique_ptr<JackSession>(new JackSession(client));
}

JackSession::JackSession(jack_client_t* client)
    : client_(client), sampleRate_(jack_get_sample_rate(client)), periodFrames_(jack_get_buffer_size(client))
{
    // Both clocks are read once here; frameOf adds ms × 1000 to this value to get JACK time.
    epochMicros_ = jack_get_time() - static_cast<jack_time_t>(SystemClock::instance().nowMillis()) * 1000;
    jack_set_process_callback(client_, &onProcess, this);
    jack_set_buffer_size_callback(client_, &onBufferSize, this);
}

JackSession::~JackSession()
{
    // Deactivating before closing keeps the process callback from running during teardown.
    if (active_)
        jack_deactivate(client_);
    jack_client_close(client_);
}

JackMidiPort* JackSession::addMidiPort(const std::string& shortName, const std::string& displayName)
{
    if (active_)
        return nullptr; // the process callback walks the list without a lock
    jack_port_t* port = jack_port_register(client_, shortName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (port == nullptr)
        return nullptr;
    ports_.push_back(std::unique_ptr<JackMidiPort>(new JackMidiPort(*this, port, displayName)));
    return ports_.back().get();
}

bool JackSession::activate()
{
    // Repeated calls are harmless: once active, later calls return true without calling JACK
    // again.
    active_ = active_ || jack_activate(client_) == 0;
    return active_;
}

jack_nframes_t JackSession::frameOf(Millis at) noexcept
{
    const jack_time_t micros = epochMicros_ + static_cast<jack_time_t>(std::max(at.value, 0)) * 1000;
    const jack_nframes_t estimate = jack_time_to_frames(client_, micros);
    const auto elapsed = static_cast<std::int64_t>(micros - anchorMicros_);
    const auto line = anchorFrame_ + static_cast<jack_nframes_t>(elapsed * sampleRate_ / 1000000);
    const auto error = static_cast<std::int32_t>(estimate - line);
    // Behind JACK by half the delay, messages would start to clamp; ahead by
    // several periods, they wait needlessly. Within that, the line holds.
    const jack_nframes_t delay = periodFrames() + static_cast<jack_nframes_t>(kJitterMs * sampleRate_ / 1000);
    const auto behindLimit = static_cast<std::int32_t>(delay / 2);
    const auto aheadLimit = static_cast<std::int32_t>(4 * periodFrames());
    // At 48000 Hz with 256-frame periods, the delay is 256 + 384 = 640 frames. A re-anchor then
    // happens when JACK's estimate lies over 320 frames after the line or over 1024 before it.
    if (!anchored_ || error > behindLimit || error < -aheadLimit) {
        anchored_ = true;
        anchorMicros_ = micros;
        anchorFrame_ = estimate;
    }
    // Right after a re-anchor, line was still computed from the old anchor, so the new estimate is
    // used.
    const jack_nframes_t placed = anchorMicros_ != micros ? line : estimate;
    return placed + delay;
}

int JackSession::onProcess(jack_nframes_t frames, void* self)
{
    auto* session = static_cast<JackSession*>(self);
    // jack_last_frame_time gives the first frame of the current cycle, the base each port measures
    // its offsets from.
    const jack_nframes_t start = jack_last_frame_time(session->client_);
    for (const auto& port : session->ports_)
        port->process(start, frames);
    return 0;
}

int JackSession::onBufferSize(jack_nframes_t frames, void* self)
{
    // Relaxed order is enough, since only this value is shared; frameOf and time read it.
    static_cast<JackSession*>(self)->periodFrames_.store(frames, std::memory_order_relaxed);
    return 0;
}

} // namespace ptx
