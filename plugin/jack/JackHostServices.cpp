/*
 * Serves the host interface from a JACK client. open registers the MIDI output ports and activates
 * the session. Every transport read goes through query, which turns a jack_position_t into a
 * running flag, a tick position at kTicksPerQuarter, a tempo in thousandths of a bpm and a meter.
 * connect starts a thread that polls query once per task period and turns differences between
 * polls into HostEvents calls; disconnect stops and joins it. Port handles are one-based indexes
 * into the session's port list.
 */
#include "plugin/jack/JackHostServices.h"

#include "plugin/hostlink/ExportsHostServices.h"

#include <jack/transport.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ptx {

namespace {

struct Transport {
    bool rolling = false;
    HostTime time;
    int numerator = 4, denominator = 4;
};

Transport query(jack_client_t* client) noexcept
{
    jack_position_t pos{};
    Transport t;
    t.rolling = jack_transport_query(client, &pos) == JackTransportRolling;
    const std::int64_t tpq = JackHostServices::kTicksPerQuarter;
    t.time.ticksPerQuarter = JackHostServices::kTicksPerQuarter;
    // BBT is used only when it is valid and every divisor is positive. For example, bar 2, beat 3
    // of 6/8 gives (2−1)·6 + 2 = 8 beats of 1920·4/8 = 960 ticks: 7680 ticks plus the tick
    // fraction.
    if ((pos.valid & JackPositionBBT) && pos.beats_per_minute > 0 && pos.beat_type > 0 && pos.ticks_per_beat > 0) {
        t.time.tempo = static_cast<std::int32_t>(std::lround(pos.beats_per_minute * 1000.0));
        t.numerator = std::max(1, static_cast<int>(pos.beats_per_bar));
        t.denominator = std::max(1, static_cast<int>(pos.beat_type));
        const std::int64_t beatTicks = tpq * 4 / t.denominator;
        const std::int64_t beats = std::int64_t{pos.bar - 1} * t.numerator + (pos.beat - 1);
        const std::int64_t ticks =
            beats * beatTicks + static_cast<std::int64_t>(pos.tick / pos.ticks_per_beat * static_cast<double>(beatTicks));
        t.time.position = Tick{static_cast<std::int32_t>(std::clamp<std::int64_t>(ticks, 0, INT32_MAX))};
    } else if (pos.frame_rate > 0) {
        // No timebase master: 120 bpm from the frame, two quarters a second.
        const std::int64_t ticks = std::int64_t{pos.frame} * 2 * tpq / pos.frame_rate;
        // At 48000 Hz, frame 48000 is one second, which is 2 × 1920 = 3840 ticks; the result is
        // capped at INT32_MAX.
        t.time.position = Tick{static_cast<std::int32_t>(std::min<std::int64_t>(ticks, INT32_MAX))};
    }
    return t;
}

} // namespace

std::unique_ptr<JackHostServices> JackHostServices::open(const std::string& clientName, const std::string& server)
{
    auto session = JackSession::open(clientName, server);
    if (!session)
        return nullptr;
    // Ports must be added before activate, because addMidiPort refuses them afterwards. A failed
    // activation drops the session and with it the client.
    for (int i = 1; i <= kPortCount; ++i)
        session->addMidiPort("midi_out_" + std::to_string(i), "JACK MIDI Out " + std::to_string(i));
    if (!session->activate())
        return nullptr;
    return std::unique_ptr<JackHostServices>(new JackHostServices(std::move(session)));
}

JackHostServices::JackHostServices(std::unique_ptr<JackSession> session) : session_(std::move(session)) {}

JackHostServices::~JackHostServices()
{
    // Joins the task thread before session_ is destroyed, because the thread reads the session's
    // client.
    disconnect();
}

bool JackHostServices::connect(HostEvents& events, std::int32_t)
{
    // Disconnecting first keeps at most one task thread. `events` is captured by reference and
    // must outlive the thread until disconnect.
    disconnect();
    running_.store(true);
    task_ = std::thread([this, &events] { runTask(events); });
    return true;
}

void JackHostServices::disconnect() noexcept
{
    running_.store(false);
    if (task_.joinable())
        task_.join();
}

// The task thread stands in for a host's task: it ticks every period and
// reports what changed in the transport since the last one.
void JackHostServices::runTask(HostEvents& events)
{
    Transport last = query(session_->client());
    auto next = std::chrono::steady_clock::now();
    while (running_.load()) {
        next += std::chrono::milliseconds(kTaskPeriodMs);
        std::this_thread::sleep_until(next);
        const Transport now = query(session_->client());
        // A tempo or meter change sends a whole fresh list, read again through tempoList.
        if (now.time.tempo != last.time.tempo || now.numerator != last.numerator || now.denominator != last.denominator)
            events.hostNewTempoList(tempoList());
        const std::int32_t moved = (now.time.position - last.time.position).value;
        const bool jumped = moved < 0 || moved > kTicksPerQuarter; // far more than one period at any tempo
        // The order is stop, then jump, then start: a locate made while stopped is reported before
        // the start, and taskTick comes last in every period.
        if (last.rolling && !now.rolling)
            events.hostStopped();
        if (jumped) {
            events.hostPositions(now.time.position, now.time.position);
            events.taskLocate();
        }
        if (!last.rolling && now.rolling)
            events.hostStarted(now.time.position);
        events.taskTick();
        last = now;
    }
}

HostTime JackHostServices::time() const noexcept
{
    HostTime t = query(session_->client()).time;
    t.hasTempoList = true;
    // This is the period length in ms plus the jitter: 256 frames at 48000 Hz give 5 + 8 = 13 ms.
    // max keeps a zero sample rate from dividing.
    t.outputLatency = Millis{static_cast<std::int32_t>(std::int64_t{session_->periodFrames()} * 1000 /
                                                           std::max<std::uint32_t>(1, session_->sampleRate())) +
                             JackSession::kJitterMs};
    return t;
}

HostTempoList JackHostServices::tempoList() const
{
    const Transport t = query(session_->client());
    HostTempoList list;
    // JACK has one tempo, so the list holds a single entry at tick 0; the meter is set only while
    // it fits Meter's int8 fields.
    list.tempos.push_back({Tick{0}, t.time.tempo});
    if (t.numerator <= 127 && t.denominator <= 64)
        list.meter = Meter{static_cast<std::int8_t>(t.numerator), static_cast<std::int8_t>(t.denominator)};
    return list;
}

void JackHostServices::stopTransport()
{
    jack_transport_stop(session_->client());
}

void JackHostServices::startTransport()
{
    jack_transport_start(session_->client());
}

void JackHostServices::moveTransport(std::int32_t ticks)
{
    jack_position_t pos{};
    jack_transport_query(session_->client(), &pos);
    const Transport t = query(session_->client());
    // ticks → frames at the current tempo: ticks × 60000 / (tempo × tpq) s.
    const double seconds = static_cast<double>(ticks) * 60000.0 / (static_cast<double>(t.time.tempo) * kTicksPerQuarter);
    const double frame = std::max(0.0, static_cast<double>(pos.frame) + seconds * session_->sampleRate());
    jack_transport_locate(session_->client(), static_cast<jack_nframes_t>(frame));
}

std::vector<HostPort> JackHostServices::ports()
{
    std::vector<HostPort> result;
    for (std::size_t i = 0; i < session_->ports().size(); ++i)
        result.push_back({static_cast<std::intptr_t>(i + 1), session_->ports()[i]->name()});
    return result;
}

MidiPort& JackHostServices::port(std::intptr_t handle) noexcept
{
    const auto& all = session_->ports();
    if (handle >= 1 && static_cast<std::size_t>(handle) <= all.size())
        return *all[static_cast<std::size_t>(handle - 1)];
    // A handle out of range gets the shared null port rather than failing.
    return NullMidiPort::instance();
}

std::unique_ptr<HostServices> detectHostServices()
{
    if (auto exports = ExportsHostServices::create(findHostExports()))
        return exports;
    if (auto jack = JackHostServices::open("Plektora"))
        return jack;
    return nullptr;
}

} // namespace ptx
