#include "tests/support/JackMidiDump.h"

#include "tests/support/RunProgram.h"

#include <jack/jack.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace ptx::test {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "  40202: 90 28 64 note on ..." -> frame 40202, bytes 90 28 64.
bool parseLine(std::string_view line, DumpedMessage& out)
{
    std::size_t at = 0;
    while (at < line.size() && line[at] == ' ')
        ++at;
    const std::size_t digits = at;
    std::int64_t frame = 0;
    for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) && at - digits < 18; ++at)
        frame = frame * 10 + (line[at] - '0');
    if (at == digits || at >= line.size() || line[at] != ':')
        return false;
    ++at;
    out = {frame, {}};
    // Two-digit hex tokens up to the first word ("note", "control", ...).
    while (at + 2 < line.size() && line[at] == ' ' && hexDigit(line[at + 1]) >= 0 && hexDigit(line[at + 2]) >= 0 &&
           (at + 3 == line.size() || line[at + 3] == ' ')) {
        out.bytes.push_back(static_cast<std::uint8_t>(hexDigit(line[at + 1]) * 16 + hexDigit(line[at + 2])));
        at += 3;
    }
    return !out.bytes.empty();
}

// Whether `port` takes a connection yet: JACK refuses connections to a
// client that registered its port but is not active yet. Asked with a
// short-lived client of its own.
bool acceptsConnections(const std::string& server, const std::string& port)
{
    jack_status_t status{};
    jack_client_t* c =
        jack_client_open("dumpprobe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, server.c_str());
    if (c == nullptr)
        return false;
    bool accepted = false;
    if (jack_port_t* out = jack_port_register(c, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        out != nullptr && jack_activate(c) == 0) {
        accepted = jack_connect(c, jack_port_name(out), port.c_str()) == 0;
        jack_deactivate(c);
    }
    jack_client_close(c);
    return accepted;
}

std::string wholeFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::vector<DumpedMessage> parseMidiDump(std::string_view text)
{
    std::vector<DumpedMessage> messages;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        DumpedMessage m;
        if (parseLine(text.substr(0, end), m))
            messages.push_back(std::move(m));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return messages;
}

bool JackMidiDump::installed()
{
    return ::access(kProgram, X_OK) == 0;
}

JackMidiDump::JackMidiDump(const std::string& server, const std::string& client)
    : client_(client), outPath_(std::string(PTX_TEST_TMP) + "/midi-dump-" + std::to_string(::getpid()) + "-" + client + ".txt"),
      errPath_(outPath_ + ".err")
{
    // jack_midi_dump finds the server by JACK_DEFAULT_SERVER.
    pid_ = startProgram(kProgram, {"-a", client_}, outPath_, {"JACK_DEFAULT_SERVER=" + server}, errPath_);
    if (pid_ < 0)
        return;
    for (int i = 0; i < 200 && !ready_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ready_ = acceptsConnections(server, inputPort());
    }
}

JackMidiDump::~JackMidiDump()
{
    stop();
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
}

void JackMidiDump::stop()
{
    if (pid_ <= 0)
        return;
    // SIGINT lets it leave its loop and close its client. Killed, it dies
    // inside the graph, and the server waits for it up to its client
    // time-out before it takes it out.
    ::kill(pid_, SIGINT);
    int status = 0;
    for (int i = 0; i < 500 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

std::vector<DumpedMessage> JackMidiDump::finish()
{
    stop();
    return parseMidiDump(wholeFile(outPath_));
}

std::string JackMidiDump::errors() const
{
    return wholeFile(errPath_);
}

} // namespace ptx::test
