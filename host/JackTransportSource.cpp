/*
 * Reads JACK transport state and position for the host transport to follow, and forwards start,
 * stop and relocation requests to JACK, all through the client handed in at construction.
 */
#include "host/JackTransportSource.h"

#include <jack/transport.h>

#include <algorithm>
#include <cmath>

namespace ptx::host {

SourceState JackTransportSource::query() noexcept
{
    jack_position_t pos{};
    const jack_transport_state_t state = jack_transport_query(client_, &pos);
    // JACK's extrapolated current frame, which can be later than pos.frame, the frame at the start
    // of the cycle.
    const jack_nframes_t frame = jack_get_current_transport_frame(client_);
    SourceState s;
    s.rolling = state == JackTransportRolling;
    if (pos.frame_rate > 0) {
        // Example at 48000 Hz with frame 48480 and pos.frame 48000: seconds = 1.01 and sinceCycle
        // = 0.01.
        s.seconds = static_cast<double>(frame) / pos.frame_rate;
        // A new cycle may have begun between the two questions.
        s.sinceCycle = frame >= pos.frame ? static_cast<double>(frame - pos.frame) / pos.frame_rate : 0.0;
    }
    // Tempo is taken only from a valid BBT position within 1 to 999 bpm; otherwise it keeps
    // SourceState's default. For example, 120.5 bpm becomes 120500.
    if ((pos.valid & JackPositionBBT) != 0 && pos.beats_per_minute >= 1.0 && pos.beats_per_minute <= 999.0)
        s.tempoMilli = static_cast<std::int32_t>(std::lround(pos.beats_per_minute * 1000.0));
    return s;
}

void JackTransportSource::start() noexcept
{
    jack_transport_start(client_);
}

void JackTransportSource::stop() noexcept
{
    jack_transport_stop(client_);
}

void JackTransportSource::locate(double seconds) noexcept
{
    // Negative seconds clamp to frame 0, and the frame count is capped at the largest 32-bit value
    // before conversion.
    const double frame = std::max(0.0, seconds) * jack_get_sample_rate(client_);
    jack_transport_locate(client_, static_cast<jack_nframes_t>(std::min(frame, 4294967295.0)));
}

} // namespace ptx::host
