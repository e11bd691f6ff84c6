#pragma once
// jack_midi_dump (from the JACK tools) as an independent reader of what a
// JACK MIDI port sends: spawned against a test's private server with
// absolute times (`-a`: frames since it started), stopped and reaped by its
// PID, its printout parsed. Link libjack: the helper waits for its input
// port with a client of its own.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ptx::test {

struct DumpedMessage {
    std::int64_t frame = 0;          // frames since jack_midi_dump started
    std::vector<std::uint8_t> bytes;

    bool isNoteOn() const { return bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0; }
};

// Lines as jack_midi_dump -a prints them: "  40202: 90 28 64 note on  (...)".
// Lines of any other shape are left out.
std::vector<DumpedMessage> parseMidiDump(std::string_view text);

class JackMidiDump {
public:
    // Starts `jack_midi_dump -a <client>` on `server` and waits until its
    // port "<client>:input" exists; ok() tells.
    JackMidiDump(const std::string& server, const std::string& client = "dump");
    ~JackMidiDump();
    JackMidiDump(const JackMidiDump&) = delete;
    JackMidiDump& operator=(const JackMidiDump&) = delete;

    bool ok() const { return ready_; }
    std::string inputPort() const { return client_ + ":input"; }
    // Stops jack_midi_dump (it prints what it holds and closes its client) and
    // returns what it printed.
    std::vector<DumpedMessage> finish();
    // What jack_midi_dump printed on its error output (a full ring of its
    // own drops messages and says so there).
    std::string errors() const;

    static bool installed();
    static constexpr const char* kProgram = "/usr/bin/jack_midi_dump";

private:
    void stop();

    std::string client_;
    std::string outPath_;
    std::string errPath_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace ptx::test
