#include "tests/hostlink/JackServer.h"

#include "tests/support/RunProgram.h"

#include <jack/jack.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace ptx::test {

bool JackServer::installed()
{
    return ::access("/usr/bin/jackd", X_OK) == 0;
}

JackServer::JackServer(int sampleRate, int periodFrames)
    : name_("ptxtest" + std::to_string(::getpid()))
{
    const std::string rate = std::to_string(sampleRate), period = std::to_string(periodFrames);
    pid_ = startProgram("/usr/bin/jackd", {"--no-realtime", "-n", name_, "-d", "dummy", "-r", rate, "-p", period});
    if (pid_ < 0)
        return;
    for (int i = 0; i < 100 && !ready_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        jack_status_t status{};
        if (jack_client_t* c = jack_client_open("probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                                &status, name_.c_str())) {
            jack_client_close(c);
            ready_ = true;
        }
    }
}

JackServer::~JackServer()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

} // namespace ptx::test
