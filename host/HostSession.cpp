#include "host/HostSession.h"

#include "host/AudioDriver.h"
#ifdef PTX_HOST_WITH_X11
#include "host/EditorWindows.h"
#endif
#include "host/HostClock.h"
#include "host/HostExports.h"
#include "host/HostPorts.h"
#include "host/HostTaskThread.h"
#include "host/HostTransport.h"
#include "host/ProgressLine.h"
#include "host/RecordingPort.h"
#include "host/WavWriter.h"
#include "platform/AtomicFile.h"
#include "platform/ByteStreams.h"

#ifdef PTX_HOST_WITH_JACK
#include "host/JackOutput.h"
#include "host/JackTransportSource.h"
#endif

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>

#include <unistd.h>

namespace ptx::host {

namespace {

// The plug-in's ticks per quarter come from the host. 1920 keeps a tick
// near a quarter millisecond at usual tempos, so the whole-tick position in
// the time record adds little to the timing of what the plug-in sends.
constexpr std::int32_t kHostTicksPerQuarter = 1920;
constexpr std::int32_t kDefaultTempo = 120;

// The exports answer for this session's parts until it ends, whatever way.
struct InstalledExports {
    explicit InstalledExports(const ExportTargets& targets) { installExportTargets(targets); }
    ~InstalledExports() { installExportTargets({}); }
};

void writeRecording(const RecordingPort& port, const std::filesystem::path& path, std::int32_t tempoMilli,
                    HostMeter meter)
{
    const MidiFile file = port.toMidiFile(tempoMilli, meter);
    writeFileAtomically(path, [&](ByteStream& out) { file.write(out); });
}

// Audio runs in slices while the session watches the followed transport
// between them; the driver keeps its song frame across slices.
constexpr std::int64_t kFollowSliceMicros = 20000;

void runSlice(AudioDriver& audio, std::int64_t micros, AudioFormat format)
{
    audio.start(std::max<std::int64_t>(1, AudioDriver::blocksFor(micros, format)));
    audio.wait();
}

// Waits until `until` on the host clock, showing the progress meanwhile.
void waitShowing(std::int64_t until, const HostTransport& transport, ProgressLine& progress)
{
    for (std::int64_t now = nowMicros(); now < until; now = nowMicros()) {
        progress.show(transport, now);
        sleepUntilMicros(std::min(until, now + ProgressLine::kPeriodMicros));
    }
}

// The run with a followed transport (JACK): plays while the source rolls,
// until `bars` bars of rolling; with `follow` also ends when the source
// stops after it rolled, else gives up after standing `waitSeconds` still.
// Takes a tempo the source announces. Returns the moment it first rolled.
std::int64_t playFollowing(const SessionOptions& options, HostMeter meter, HostTransport& transport,
                           TransportSource& source, AudioDriver& audio, std::ostream& log, ProgressLine& progress)
{
    const std::int64_t wait = std::int64_t{options.waitSeconds} * 1000000;
    std::int64_t stillSince = nowMicros();
    std::int64_t origin = 0;
    bool rolled = false;
    for (;;) {
        const std::int32_t announced = source.query().tempoMilli;
        if (announced > 0 && announced != transport.tempo())
            transport.setTempo(announced);
        const std::int64_t now = nowMicros();
        const std::int64_t left = playMicros(options.bars, meter, transport.tempo()) - transport.rollingMicros(now);
        const bool playing = transport.playing();
        if (playing && !rolled) {
            rolled = true;
            origin = now - transport.rollingMicros(now);
        }
        if (playing)
            stillSince = now;
        if (left <= 0 || (rolled && !playing && options.follow))
            break;
        if (now - stillSince > wait) {
            if (!rolled)
                throw std::runtime_error("no JACK transport started within " + std::to_string(options.waitSeconds) + " s");
            log << "plektora-host: the JACK transport stood still for " << options.waitSeconds << " s\n";
            break;
        }
        progress.show(transport, now);
        runSlice(audio, playing ? std::min(left, kFollowSliceMicros) : kFollowSliceMicros, options.format);
    }
    return origin;
}

} // namespace

std::int64_t playMicros(std::int32_t bars, HostMeter meter, std::int32_t tempoMilli) noexcept
{
    const double quarters = static_cast<double>(bars) * meter.numerator * 4.0 / meter.denominator;
    return std::llround(quarters * 6e10 / tempoMilli);
}

SessionResult runSession(const SessionOptions& options, Prompter& prompter, std::ostream& log)
{
    SongChunk song;
    if (options.song)
        song = makeSongChunk(*options.song, prompter);
    const std::int32_t bpm = options.tempo > 0 ? options.tempo : song.tempo > 0 ? song.tempo : kDefaultTempo;
    const std::int32_t tempoMilli = std::clamp(bpm * 1000, HostTransport::kMinTempo, HostTransport::kMaxTempo);

#ifdef PTX_HOST_WITH_JACK
    // Before the task thread: its passes ask the source until it stops.
    std::unique_ptr<JackOutput> jack;
    std::unique_ptr<JackTransportSource> jackTransport;
    if (options.jack) {
        jack = std::make_unique<JackOutput>("plektora-host");
        jackTransport = std::make_unique<JackTransportSource>(jack->client());
        for (const std::string& port : options.connect)
            jack->connect(port);
    }
#else
    if (options.jack)
        throw std::runtime_error("this plektora-host was built without JACK");
#endif
    HostTransport transport(tempoMilli, kHostTicksPerQuarter, song.meter);
    HostTaskThread task(transport);
    HostPorts ports;
    RecordingPort* recorder = nullptr;
    std::unique_ptr<RecordingPort> hostMidiRecorder; // --host-midi records what the host takes, not a port
    if (!options.record.empty() && options.hostMidi) {
        hostMidiRecorder = std::make_unique<RecordingPort>();
        recorder = hostMidiRecorder.get();
    } else if (!options.record.empty()) {
        auto port = std::make_unique<RecordingPort>();
        recorder = port.get();
        ports.add(std::move(port));
    }
    std::unique_ptr<HostMidiInput> hostMidi;
    if (options.hostMidi)
        hostMidi = std::make_unique<HostMidiInput>(hostMidiRecorder.get(), options.format.sampleRate);
    TransportSource* followed = nullptr;
#ifdef PTX_HOST_WITH_JACK
    if (jack) {
        ports.add(jack->makePort());
        followed = jackTransport.get();
    }
#endif
    const InstalledExports exports({&transport, &task, &ports});
    task.start();

    SessionResult result;
    result.tempoMilli = tempoMilli;
    WavWriter wav(static_cast<std::int32_t>(options.format.sampleRate));
    {
        std::vector<std::unique_ptr<PluginLoader>> instances;
        std::vector<PluginLoader*> shown;
        for (int i = 0; i < std::max(1, options.instances); ++i) {
            instances.push_back(
                std::make_unique<PluginLoader>(options.plugin, transport, options.format, hostMidi.get()));
            PluginLoader& instance = *instances.back();
            instance.open();
            instance.resume();
            if (options.song && instance.setChunk(song.bytes) == 0)
                log << "plektora-host: the plug-in did not take the song state\n";
            shown.push_back(&instance);
        }
        PluginLoader& plugin = *instances.front();
        ProgressLine progress(log, options.progress || isatty(STDERR_FILENO) != 0, options.bars);
#ifdef PTX_HOST_WITH_X11
        std::unique_ptr<EditorWindows> windows;
        if (options.gui) {
            windows = std::make_unique<EditorWindows>(shown, log);
            windows->cycle(options.cycles);
            windows->open();
        }
#else
        struct NoWindows {
            void run(const std::function<bool()>&) {}
        };
        std::unique_ptr<NoWindows> windows;
        if (options.gui)
            throw std::runtime_error("this plektora-host was built without X11 (no --gui)");
#endif

        AudioDriver audio(plugin, transport, options.format, options.audio.empty() ? nullptr : &wav);
        if (followed == nullptr) {
            const std::int64_t play = playMicros(options.bars, song.meter, tempoMilli);
            const std::int64_t total = play + std::int64_t{options.tailMillis} * 1000;
            if (windows != nullptr && options.startSeconds > 0) {
                // The editors first, with the transport stopped; the
                // recording counts from their opening.
                const std::int64_t opened = nowMicros();
                if (recorder != nullptr)
                    recorder->setOrigin(hostMidi ? 0 : opened);
                windows->run([&] { return nowMicros() >= opened + std::int64_t{options.startSeconds} * 1000000; });
            }
            const std::int64_t origin = transport.start();
            if (recorder != nullptr && !(windows != nullptr && options.startSeconds > 0))
                recorder->setOrigin(hostMidi ? 0 : origin); // host MIDI is recorded in song time
            const std::int64_t blocks = AudioDriver::blocksFor(total, options.format);
            audio.start(blocks, origin);
            if (windows != nullptr) {
                // The tail plays with the editors still open; a closed window ends it all.
                windows->run([&] {
                    progress.show(transport, nowMicros());
                    return nowMicros() >= origin + play;
                });
                transport.stop();
                windows->run([&] { return audio.blocksDone() >= blocks; });
            } else {
                waitShowing(origin + play, transport, progress);
                transport.stop();
            }
            progress.show(transport, nowMicros());
        } else {
            // Followed from here on, once the plug-in is ready for the events.
            transport.follow(followed);
            if (!options.follow) {
                followed->locate(0);
                followed->start();
            }
            const std::int64_t origin =
                playFollowing(options, song.meter, transport, *followed, audio, log, progress);
            if (recorder != nullptr)
                recorder->setOrigin(hostMidi ? 0 : origin);
            if (!options.follow)
                followed->stop();
            transport.detach();
            runSlice(audio, std::int64_t{options.tailMillis} * 1000, options.format);
        }
        audio.wait();
        progress.finish();
        result.blocksProcessed = audio.blocksDone();
        windows.reset(); // the editors close before their instances
        if (!options.saveSong.empty()) {
            // What a sequencer stores in its project: the state by effGetChunk.
            const std::vector<std::uint8_t> state = plugin.getChunk();
            if (state.empty())
                throw std::runtime_error("the plug-in handed out no song state to save");
            writeFileAtomically(options.saveSong, state);
        }
        for (auto& instance : instances) {
            instance->suspend();
            instance->close();
        }
    }
    task.stop();

    if (recorder != nullptr) {
        writeRecording(*recorder, options.record, tempoMilli, song.meter);
        result.messagesRecorded = recorder->entries().size();
    }
    for (std::size_t i = 0; i < ports.size(); ++i)
        result.messagesDropped += ports.port(i).dropped();
    if (hostMidi)
        result.hostMidi = hostMidi->counts();
    if (!options.audio.empty()) {
        wav.write(options.audio);
        result.silentAudio = wav.silent();
    }
    return result;
}

} // namespace ptx::host
