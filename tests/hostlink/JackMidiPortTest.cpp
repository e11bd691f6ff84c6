#include "plugin/jack/JackMidiPort.h"
#include "platform/MonotonicClock.h"
#include "tests/hostlink/JackServer.h"
#include "tests/support/JackMidiDump.h"

#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ptx {
namespace {

TEST(JackMidiPort, StrumKeepsItsFourMillisecondSpacingInsideThePeriods)
{
    PTX_REQUIRE_TOOL(test::JackServer::installed() && test::JackMidiDump::installed(),
        "jackd or jack_midi_dump is not installed");
    constexpr int kRate = 48000;
    test::JackServer server(kRate, 256); // 5.33 ms periods: 4 ms gaps cross them
    ASSERT_TRUE(server.ok()) << "jackd did not come up";

    auto session = JackSession::open("plektora", server.name());
    ASSERT_TRUE(session);
    JackMidiPort* port = session->addMidiPort("midi_out", "JACK MIDI Out 1");
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(session->activate());
    test::JackMidiDump dump(server.name());
    ASSERT_TRUE(dump.ok()) << "jack_midi_dump did not come up";
    ASSERT_EQ(jack_connect(session->client(), port->fullName().c_str(), dump.inputPort().c_str()), 0);

    // Six strings over 20 ms, stamped with the times the strum gives them.
    // They are handed over together, ahead of time: what is tested is where
    // the port puts each message inside the JACK periods, not how punctually
    // this test's thread wakes up on a loaded machine.
    const SystemClock& clock = SystemClock::instance();
    const std::int64_t start = clock.nowMillis() + 20;
    for (int string = 0; string < 6; ++string) {
        const std::int64_t due = start + 4 * string;
        port->send(MidiMessage{0x90, static_cast<std::uint8_t>(40 + string), 100}, Millis{static_cast<std::int32_t>(due)});
    }
    // Until the process callback has written all six (at most 5 s on a
    // loaded machine), then two more periods for jack_midi_dump to read the
    // last one; it prints what it holds when it is stopped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (port->written() < 6 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(port->written(), 6u);
    std::this_thread::sleep_for(std::chrono::microseconds(2 * 256 * 1000000 / kRate));
    const std::vector<test::DumpedMessage> heard = dump.finish();

    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(port->dropped(), 0u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(heard[i].bytes, (std::vector<std::uint8_t>{0x90, static_cast<std::uint8_t>(40 + i), 100}));
    for (std::size_t i = 1; i < 6; ++i) {
        const double gapMs = static_cast<double>(heard[i].frame - heard[i - 1].frame) * 1000.0 / kRate;
        EXPECT_NEAR(gapMs, 4.0, 0.1) << "string " << i;
    }
}

} // namespace
} // namespace ptx
