#pragma once
// A private JACK server for one test: `jackd -d dummy` under a name of its
// own, stopped by its PID. Skips the test when jackd is not installed.

#include <sys/types.h>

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

private:
    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

} // namespace ptx::test
