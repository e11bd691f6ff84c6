#pragma once
// `render --audio`: the rendered song through the audio module
// (plektora-audio.so, beside the tool or in its lib/plektora folder),
// which synthesizes it with FluidSynth and a General MIDI SoundFont.
// Without --soundfont, the first of these that is installed:
// FluidR3_GM.sf2 (Debian's fluid-soundfont-gm), TimGM6mb.sf2
// (timgm6mb-soundfont), the system's default-GM.sf2.

#include <filesystem>
#include <functional>
#include <string>

namespace ptx {
class MidiFile;
}

namespace ptx::cli {

struct AudioSettings {
    std::filesystem::path output;    // .wav or .flac
    std::filesystem::path soundFont; // empty: the first installed one
    std::function<void(double)> progress;
};

struct AudioSummary {
    double seconds = 0;
    double peakDbfs = 0;
    double rmsDbfs = 0;
};

// 44.1 kHz stereo, the loudest sample at -1 dBFS, a 2 s tail. Throws
// BadInput for a missing module or SoundFont and for an output that cannot
// be written.
AudioSummary renderAudio(const MidiFile& midi, const AudioSettings& settings);

} // namespace ptx::cli
