/*
 * Starts a private jackd on the dummy driver under a name built from this process's ID, sends its
 * output to a log file, and polls with a short-lived client until the server accepts connections.
 * The constructor runs jackd with --realtime only if a throwaway thread could set SCHED_FIFO. The
 * destructor sends SIGTERM, reaps the child and deletes the log. problems() and
 * clientMissedACycle() must therefore be called while the object lives, and each rereads the log
 * from its start.
 */
#include "tests/hostlink/JackServer.h"

#include "tests/support/RunProgram.h"

#include <jack/jack.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

namespace ptx::test {

bool JackServer::installed()
{
    // Only this fixed path is checked, not PATH, so a jackd installed elsewhere counts as absent.
    return ::access("/usr/bin/jackd", X_OK) == 0;
}

bool JackServer::realtimeAllowed()
{
    bool allowed = false;
    // The probe runs on a thread of its own, so a successful SCHED_FIFO change ends with that
    // thread and the caller keeps its scheduling.
    std::thread probe([&] {
        sched_param param{};
        param.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    probe.join();
    return allowed;
}

JackServer::JackServer(int sampleRate, int periodFrames)
    : name_("ptxtest" + std::to_string(::getpid())), logPath_(std::string(PTX_TEST_TMP) + "/jackd-" + name_ + ".log")
{
    const std::string rate = std::to_string(sampleRate), period = std::to_string(periodFrames);
    std::vector<std::string> args = {"-n", name_, "-d", "dummy", "-r", rate, "-p", period};
    // The scheduling flag goes at the front, among the server options before "-d dummy"; the -r
    // and -p that follow the driver name set the dummy driver's rate and period.
    args.insert(args.begin(), realtimeAllowed() ? std::string("--realtime") : std::string("--no-realtime"));
    pid_ = startProgram("/usr/bin/jackd", args, logPath_, {}, logPath_);
    // A negative PID means jackd never started; ready_ stays false and ok() reports it.
    if (pid_ < 0)
        return;
    // At most 100 tries 50 ms apart, so a server that never accepts clients is given up on after
    // about 5 s.
    for (int i = 0; i < 100 && !ready_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        jack_status_t status{};
        // JackNoStartServer keeps the probe from launching a server of its own while this one is
        // still coming up; JackServerName points it at name_.
        if (jack_client_t* c = jack_client_open("probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                                &status, name_.c_str())) {
            jack_client_close(c);
            ready_ = true;
        }
    }
}

JackServer::~JackServer()
{
    // pid_ is still -1 when startProgram failed, so no signal is sent; waitpid waits for jackd to
    // exit and reaps it.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    std::remove(logPath_.c_str());
}

std::string JackServer::problems(std::size_t limit) const
{
    std::ifstream log(logPath_);
    std::string found, line;
    // n counts only matching lines, so limit caps the lines returned, not the lines scanned.
    for (std::size_t n = 0; n < limit && std::getline(log, line);) {
        // "rror" catches both "Error" and "error".
        const bool fault = line.find("rror") != std::string::npos || line.find("XRun") != std::string::npos ||
                           line.find("not finished") != std::string::npos;
        if (fault) {
            found += line + "\n";
            ++n;
        }
    }
    return found;
}

bool JackServer::clientMissedACycle() const
{
    std::ifstream log(logPath_);
    std::string line;
    while (std::getline(log, line))
        if (line.find("XRun: client") != std::string::npos)
            return true;
    return false;
}

} // namespace ptx::test
