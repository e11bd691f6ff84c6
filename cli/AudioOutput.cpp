/*
 * Renders a MidiFile to an audio file by loading a separately built shared module at run time and
 * handing it the MIDI bytes, a SoundFont path and fixed render settings. renderAudio first
 * resolves the SoundFont: the chosen one, or else the first file from a fixed list that exists. It
 * then loads the module, checks its interface number, serializes the song and fills a request
 * whose pointers borrow strings local to renderAudio, so they stay valid until render returns.
 * Progress reaches the caller's std::function through a plain callback and a context pointer, and
 * every failure becomes BadInput.
 */
#include "cli/AudioOutput.h"

#include "cli/CliSupport.h"
#include "cli/audio/AudioModule.h"
#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"

#include <array>
#include <system_error>

#include <dlfcn.h>

namespace ptx::cli {

namespace {

namespace fs = std::filesystem;

constexpr int kSampleRate = 44100;
constexpr int kTailMs = 2000;
constexpr double kPeakDbfs = -1.0;

constexpr std::array<const char*, 3> kSoundFonts = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

// A chosen path that is not a regular file fails at once instead of falling back to the list; with
// the error_code form, an unreadable path counts as absent instead of throwing filesystem_error.
fs::path soundFontFor(const fs::path& chosen)
{
    std::error_code ec;
    if (!chosen.empty()) {
        if (!fs::is_regular_file(chosen, ec))
            throw BadInput(chosen.string() + ": no such SoundFont");
        return chosen;
    }
    for (const char* candidate : kSoundFonts)
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    throw BadInput("no General MIDI SoundFont installed (apt-get install timgm6mb-soundfont, or give --soundfont FILE)");
}

// Searches next to the running executable, found through /proc/self/exe, then in ../lib/plektora
// beside it; if the link cannot be read, exe is empty and both candidates become relative to the
// current directory.
fs::path modulePath()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = exe.parent_path();
    for (const fs::path& candidate : {dir / "plektora-audio.so", dir / ".." / "lib" / "plektora" / "plektora-audio.so"})
        if (fs::is_regular_file(candidate, ec))
            return candidate;
    throw BadInput("--audio needs plektora-audio.so (built with FluidSynth and libsndfile), which is not installed "
                   "beside " + exe.string());
}

// The module stays loaded until the process ends: FluidSynth keeps state
// that must not outlive its code.
PtxRenderAudio loadModule()
{
    const fs::path path = modulePath();
    // RTLD_NOW resolves every symbol at load time, so a module with unmet dependencies fails here
    // with dlerror's text rather than partway through a render.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw BadInput(path.string() + ": " + dlerror());
    auto version = reinterpret_cast<PtxAudioInterface>(dlsym(handle, PTX_AUDIO_INTERFACE_SYMBOL));
    auto render = reinterpret_cast<PtxRenderAudio>(dlsym(handle, PTX_AUDIO_RENDER_SYMBOL));
    // version() is only called once both lookups have succeeded, because the || checks
    // short-circuit first.
    if (version == nullptr || render == nullptr || version() != PTX_AUDIO_INTERFACE)
        throw BadInput(path.string() + ": not the audio module of this plektora");
    return render;
}

// Adapts the caller's std::function to the module's plain function-pointer callback; context is
// the address of settings.progress.
void progressThunk(void* context, double done)
{
    (*static_cast<const std::function<void(double)>*>(context))(done);
}

} // namespace

AudioSummary renderAudio(const MidiFile& midi, const AudioSettings& settings)
{
    const fs::path soundFont = soundFontFor(settings.soundFont);
    const PtxRenderAudio render = loadModule();
    ByteArrayStream bytes;
    midi.write(bytes);
    const std::string output = settings.output.string();
    const std::string font = soundFont.string();
    PtxAudioRequest request{};
    request.midi = bytes.bytes().data();
    request.midiSize = bytes.bytes().size();
    request.soundFont = font.c_str();
    request.output = output.c_str();
    request.sampleRate = kSampleRate;
    request.tailMs = kTailMs;
    request.peakDbfs = kPeakDbfs;
    if (settings.progress) {
        request.progress = progressThunk;
        // The const_cast only fits the pointer into the untyped context field; progressThunk casts
        // it back to const before calling.
        request.progressContext = const_cast<std::function<void(double)>*>(&settings.progress);
    }
    PtxAudioResult result{};
    std::array<char, 512> error{};
    // A nonzero return means failure, with the message in the buffer; zero-filling the buffer
    // keeps an empty message a terminated string.
    if (render(&request, &result, error.data(), error.size()) != 0)
        throw BadInput(error.data());
    return AudioSummary{result.seconds, result.peakDbfs, result.rmsDbfs};
}

} // namespace ptx::cli
