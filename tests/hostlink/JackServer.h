#pragma once
// A private JACK server for one test: `jackd -d dummy` under a name of its
// own, stopped by its PID. Skips the test when jackd is not installed.
//
// Where the machine allows it (root, or a real-time limit), jackd runs with
// real-time scheduling, as JACK is meant to: its cycle threads, and its
// clients' (plektora-host's, jack_midi_dump's), then come before the builds
// and fuzzers that run beside the tests. Without it a client is now and then
// not done when its cycle ends, the server goes on without it, and the MIDI
// the client writes for that cycle is lost (an xrun): a test would measure
// the scheduler, not the program. What jackd prints goes to a log, so a
// failed test can show the server's view.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace ptx::test {

class JackServer {
public:
    // Starts jackd and waits until a client can connect; ok() tells.
    JackServer(int sampleRate, int periodFrames);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool ok() const { return ready_; }
    const std::string& name() const { return name_; }
    static bool installed();
    // Whether this process may give a thread real-time (FIFO) scheduling.
    static bool realtimeAllowed();
    // The lines of the server's log that report a fault or an xrun, at most
    // `limit` of them.
    std::string problems(std::size_t limit = 20) const;
    // Whether the server logged a cycle a client did not finish in time:
    // what that client wrote for the cycle did not reach the others.
    bool clientMissedACycle() const;

private:
    std::string name_;
    std::string logPath_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace ptx::test
