#include "host/HostSession.h"

#include "host/AudioDriver.h"
#include "host/HostClock.h"
#include "host/HostExports.h"
#include "host/HostPorts.h"
#include "host/HostTaskThread.h"
#include "host/HostTransport.h"
#include "host/RecordingPort.h"
#include "host/WavWriter.h"
#include "platform/AtomicFile.h"
#include "platform/ByteStreams.h"

#ifdef PTX_HOST_WITH_JACK
#include "host/JackOutput.h"
#endif

#include <cmath>
#include <memory>
#include <ostream>
#include <stdexcept>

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

    HostTransport transport(tempoMilli, kHostTicksPerQuarter, song.meter);
    HostTaskThread task(transport);
    HostPorts ports;
    RecordingPort* recorder = nullptr;
    if (!options.record.empty()) {
        auto port = std::make_unique<RecordingPort>();
        recorder = port.get();
        ports.add(std::move(port));
    }
#ifdef PTX_HOST_WITH_JACK
    std::unique_ptr<JackOutput> jack;
    if (options.jack) {
        jack = std::make_unique<JackOutput>("plektora-host");
        ports.add(jack->makePort());
    }
#else
    if (options.jack)
        throw std::runtime_error("this plektora-host was built without JACK");
#endif
    const InstalledExports exports({&transport, &task, &ports});
    task.start();

    SessionResult result;
    result.tempoMilli = tempoMilli;
    WavWriter wav(static_cast<std::int32_t>(options.format.sampleRate));
    {
        PluginLoader plugin(options.plugin, transport, options.format);
        plugin.open();
        plugin.resume();
        if (options.song && plugin.setChunk(song.bytes) == 0)
            log << "plektora-host: the plug-in did not take the song state\n";

        const std::int64_t play = playMicros(options.bars, song.meter, tempoMilli);
        const std::int64_t total = play + std::int64_t{options.tailMillis} * 1000;
        AudioDriver audio(plugin, transport, options.format, options.audio.empty() ? nullptr : &wav);
        const std::int64_t origin = transport.start();
        if (recorder != nullptr)
            recorder->setOrigin(origin);
#ifdef PTX_HOST_WITH_JACK
        if (jack)
            jack->startTransport();
#endif
        audio.start(AudioDriver::blocksFor(total, options.format));
        sleepUntilMicros(origin + play);
        transport.stop();
#ifdef PTX_HOST_WITH_JACK
        if (jack)
            jack->stopTransport();
#endif
        audio.wait();
        result.blocksProcessed = audio.blocksDone();
        plugin.suspend();
        plugin.close();
    }
    task.stop();

    if (recorder != nullptr) {
        writeRecording(*recorder, options.record, tempoMilli, song.meter);
        result.messagesRecorded = recorder->entries().size();
    }
    for (std::size_t i = 0; i < ports.size(); ++i)
        result.messagesDropped += ports.port(i).dropped();
    if (!options.audio.empty())
        wav.write(options.audio);
    return result;
}

} // namespace ptx::host
