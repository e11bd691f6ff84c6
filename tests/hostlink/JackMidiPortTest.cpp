#include "plugin/jack/JackMidiPort.h"
#include "platform/MonotonicClock.h"
#include "tests/hostlink/JackServer.h"

#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace ptx {
namespace {

// A JACK client of the test's own that notes the absolute frame of every
// MIDI message arriving at its input.
class MidiReader {
public:
    struct Arrival {
        jack_nframes_t frame;
        std::uint8_t status, data1;
    };

    explicit MidiReader(const std::string& server)
    {
        jack_status_t status{};
        client_ = jack_client_open("reader", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                                   server.c_str());
        if (client_ == nullptr)
            return;
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_, &onProcess, this);
        jack_activate(client_);
    }
    ~MidiReader()
    {
        if (client_ != nullptr) {
            jack_deactivate(client_);
            jack_client_close(client_);
        }
    }
    bool ok() const { return client_ != nullptr && port_ != nullptr; }
    std::string portName() const { return jack_port_name(port_); }
    std::size_t count() const { return count_.load(std::memory_order_acquire); }
    const Arrival& at(std::size_t i) const { return arrivals_[i]; }

private:
    static int onProcess(jack_nframes_t frames, void* self)
    {
        auto* r = static_cast<MidiReader*>(self);
        void* buffer = jack_port_get_buffer(r->port_, frames);
        const jack_nframes_t start = jack_last_frame_time(r->client_);
        const std::uint32_t n = jack_midi_get_event_count(buffer);
        for (std::uint32_t i = 0; i < n; ++i) {
            jack_midi_event_t e;
            const std::size_t k = r->count_.load(std::memory_order_relaxed);
            if (jack_midi_event_get(&e, buffer, i) != 0 || k >= r->arrivals_.size() || e.size < 2)
                continue;
            r->arrivals_[k] = {start + e.time, e.buffer[0], e.buffer[1]};
            r->count_.store(k + 1, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::array<Arrival, 64> arrivals_{};
    std::atomic<std::size_t> count_{0};
};

TEST(JackMidiPort, StrumKeepsItsFourMillisecondSpacingInsideThePeriods)
{
    if (!test::JackServer::installed())
        GTEST_SKIP() << "jackd is not installed";
    constexpr int kRate = 48000;
    test::JackServer server(kRate, 256); // 5.33 ms periods: 4 ms gaps cross them
    ASSERT_TRUE(server.ok()) << "jackd did not come up";

    auto session = JackSession::open("plektora", server.name());
    ASSERT_TRUE(session);
    JackMidiPort* port = session->addMidiPort("midi_out", "JACK MIDI Out 1");
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(session->activate());
    MidiReader reader(server.name());
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(jack_connect(session->client(), port->fullName().c_str(), reader.portName().c_str()), 0);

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
    for (int i = 0; i < 100 && reader.count() < 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    ASSERT_EQ(reader.count(), 6u);
    EXPECT_EQ(port->dropped(), 0u);
    for (std::size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(reader.at(i).data1, 40 + i);
        const double gapMs = static_cast<double>(reader.at(i).frame - reader.at(i - 1).frame) * 1000.0 / kRate;
        EXPECT_NEAR(gapMs, 4.0, 0.1) << "string " << i;
    }
}

} // namespace
} // namespace ptx
