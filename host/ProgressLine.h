#pragma once
// ProgressLine: the one line plektora-host shows on stderr while it plays in
// real time — the bar and beat of the song position, the song time and
// whether the transport rolls — rewritten in place ("\r") a few times a
// second and ended with a newline. Shown when stderr is a terminal (or
// asked for with --progress); otherwise every call does nothing. [ui]

#include <cstdint>
#include <iosfwd>
#include <string>

namespace ptx::host {

class HostTransport;

class ProgressLine {
public:
    ProgressLine(std::ostream& out, bool enabled, std::int32_t bars) : out_(out), enabled_(enabled), bars_(bars) {}
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The transport at `micros` (host clock).
    void show(const HostTransport& transport, std::int64_t micros);
    // Ends the line (once).
    void finish();

    // [any] The text for a song position in ticks: "bar 3/16 beat 2  0:05.2  rolling".
    static std::string text(double ticks, std::int32_t ticksPerQuarter, std::int32_t numerator,
                            std::int32_t denominator, std::int32_t tempoMilli, bool rolling, std::int32_t bars);

    // How often show() is worth calling.
    static constexpr std::int64_t kPeriodMicros = 100000;

private:
    std::ostream& out_;
    bool enabled_;
    std::int32_t bars_;
    bool shown_ = false;
    std::size_t width_ = 0;
};

} // namespace ptx::host
