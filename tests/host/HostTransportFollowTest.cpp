// The host transport following an outside transport (JACK's with --jack):
// what the plug-in is told when the source starts, stops, relocates or only
// drifts, and where the host's own commands go.

#include "host/HostTransport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ptx::host {
namespace {

// A source whose state the test sets, noting the requests it gets.
struct FakeSource final : TransportSource {
    SourceState state;
    std::vector<double> located;
    int starts = 0, stops = 0;
    SourceState query() noexcept override { return state; }
    void start() noexcept override { ++starts; }
    void stop() noexcept override { ++stops; }
    void locate(double seconds) noexcept override { located.push_back(seconds); }
};

struct Event {
    std::int32_t type;
    std::intptr_t b;
    bool operator==(const Event&) const = default;
};

// 120 bpm at 1920 per quarter: 3840 ticks a second.
constexpr std::int64_t kSecond = 1000000;

class Following : public ::testing::Test {
protected:
    Following() { transport.follow(&source); }

    // One pass of the task thread at `micros` with the source at `state`.
    std::vector<Event> pass(std::int64_t micros, bool rolling, double seconds)
    {
        source.state = {rolling, seconds, 0.0, 0};
        transport.publish(micros);
        std::array<TransportEvent, HostTransport::kEventCapacity> taken;
        std::vector<Event> events;
        for (std::size_t i = 0, n = transport.takeEvents(taken); i < n; ++i)
            events.push_back({taken[i].type, taken[i].b});
        return events;
    }

    HostTransport transport{120000, 1920, {4, 4}};
    FakeSource source;
};

TEST_F(Following, ChangesOfTheSourceBecomeClientEvents)
{
    struct Step {
        std::int64_t micros;
        bool rolling;
        double seconds;
        std::vector<Event> events;
        const char* what;
    };
    const std::vector<Step> steps = {
        {0, false, 0.0, {}, "stands at 0 as the host does"},
        {kSecond, true, 0.0, {{PTX_EVENT_STARTED, 0}}, "started at 0"},
        {2 * kSecond, true, 1.010, {}, "10 ms off: drift, not a relocation"},
        {3 * kSecond, true, 10.0, {{PTX_EVENT_POSITIONS, 38400}}, "relocated to 10 s while rolling"},
        {4 * kSecond, false, 11.0, {{PTX_EVENT_STOPPED, 0}}, "stopped"},
        {5 * kSecond, false, 2.0, {{PTX_EVENT_POSITIONS, 7680}}, "relocated while standing"},
        {6 * kSecond, true, 5.0, {{PTX_EVENT_POSITIONS, 19200}, {PTX_EVENT_STARTED, 19200}}, "started elsewhere"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(pass(s.micros, s.rolling, s.seconds), s.events) << s.what;
        EXPECT_EQ(transport.playing(), s.rolling) << s.what;
        EXPECT_NEAR(transport.positionAt(s.micros), s.seconds * 3840, 0.025 * 3840 + 1) << s.what;
    }
    // Rolled from 1 s to 4 s and from 6 s on.
    EXPECT_EQ(transport.rollingMicros(7 * kSecond), 4 * kSecond);
}

TEST_F(Following, HostCommandsGoToTheSourceAndDetachStopsOnce)
{
    EXPECT_EQ(pass(0, false, 1.0), (std::vector<Event>{{PTX_EVENT_POSITIONS, 3840}}));
    transport.start();
    transport.move(3840); // a second forward
    transport.stop();
    EXPECT_EQ(source.starts, 1);
    EXPECT_EQ(source.stops, 1);
    EXPECT_EQ(source.located, std::vector<double>{2.0});
    // Nothing happens until the source says so.
    EXPECT_TRUE(pass(0, false, 1.0).empty());
    EXPECT_FALSE(transport.playing());
    EXPECT_EQ(pass(kSecond, true, 1.0), (std::vector<Event>{{PTX_EVENT_STARTED, 3840}}));

    transport.detach();
    EXPECT_FALSE(transport.playing());
    EXPECT_EQ(pass(kSecond, false, 0.0), (std::vector<Event>{{PTX_EVENT_STOPPED, 0}}));
    EXPECT_TRUE(pass(2 * kSecond, true, 9.0).empty()) << "no longer following";
}

} // namespace
} // namespace ptx::host
