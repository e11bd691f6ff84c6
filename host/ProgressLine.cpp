/*
 * Formats and prints a single status line that is rewritten in place. text() converts a tick
 * position into bar, beat and clock time. show() pads and overwrites the previous line, and
 * finish() ends it with a newline.
 */
#include "host/ProgressLine.h"

#include "host/HostTransport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace ptx::host {

std::string ProgressLine::text(double ticks, std::int32_t ticksPerQuarter, std::int32_t numerator,
                               std::int32_t denominator, std::int32_t tempoMilli, bool rolling, std::int32_t bars)
{
    // Ticks per beat, where a beat is the meter's denominator note: 960 per quarter in 6/8 gives
    // 480. Zero numerators, denominators and tempos are raised to 1, and negative ticks to 0.
    const double beatTicks = ticksPerQuarter * 4.0 / std::max(1, denominator);
    const double beats = std::max(0.0, ticks) / beatTicks;
    // Example at 960 per quarter in 4/4 and 120000: 5760 ticks gives beats = 6, so bar 2, beat 3,
    // and seconds = 6 * 0.5 = 3.0, shown as "0:03.0".
    const auto bar = static_cast<long long>(beats / std::max(1, numerator)) + 1;
    const auto beat = static_cast<long long>(std::fmod(beats, std::max(1, numerator))) + 1;
    const double seconds = std::max(0.0, ticks) / ticksPerQuarter * 60000.0 / std::max(1, tempoMilli);
    char line[96];
    std::snprintf(line, sizeof line, "bar %lld/%d beat %lld  %lld:%04.1f  %s", bar, bars, beat,
                  static_cast<long long>(seconds / 60), std::fmod(seconds, 60.0), rolling ? "rolling" : "stopped");
    return line;
}

void ProgressLine::show(const HostTransport& transport, std::int64_t micros)
{
    if (!enabled_)
        return;
    const HostMeter meter = transport.meter();
    std::string line = text(transport.positionAt(micros), transport.ticksPerQuarter(), meter.numerator,
                            meter.denominator, transport.tempo(), transport.playing(), bars_);
    const std::size_t width = line.size();
    // Padding to the previous width overwrites the tail of a longer earlier line after the
    // carriage return.
    line.resize(std::max(width, width_), ' '); // blank out what a longer line left
    width_ = width;
    out_ << '\r' << line << std::flush;
    shown_ = true;
}

void ProgressLine::finish()
{
    // The newline is written only if a line was shown, and shown_ is reset so a second finish()
    // adds nothing.
    if (shown_)
        out_ << '\n' << std::flush;
    shown_ = false;
}

} // namespace ptx::host
