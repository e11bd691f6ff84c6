/*
 * Renders a timeline with a fresh FluidSynth instance set up for one thread with the chorus off.
 * It loads the SoundFont, then produces audio in blocks of at most kBlockFrames. Each message is
 * sent just before the first block that starts at or after its frame. A block is cut short at the
 * next message's frame, so every message takes effect on its exact frame. Settings and Synth free
 * the library objects at scope end, even when a step throws; Synth is destroyed first, as it is
 * declared later. Progress is reported at most once per second of rendered audio.
 */
#include "cli/audio/SynthPass.h"

#include <fluidsynth.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace ptx::audio {

namespace {

// The upper bound of a block; a block is shorter where a message falls inside it or the render
// ends.
constexpr std::size_t kBlockFrames = 1024;

// Owns the FluidSynth settings, freed when synthPass leaves, normally or by a throw.
struct Settings {
    fluid_settings_t* p = new_fluid_settings();
    ~Settings() { delete_fluid_settings(p); }
};
// Declared after Settings in synthPass, so the synthesizer is deleted before the settings it was
// made from.
struct Synth {
    fluid_synth_t* p;
    explicit Synth(fluid_settings_t* s) : p(new_fluid_synth(s)) {}
    ~Synth() { delete_fluid_synth(p); }
};

// A null log function for each level keeps FluidSynth from printing anything during the render.
void silenceLogs()
{
    for (int level = 0; level < LAST_LOG_LEVEL; ++level)
        fluid_set_log_function(level, nullptr, nullptr);
}

// The low nibble of the status is the channel and the high nibble the kind of message; status
// bytes from 0xF0 up fall to the default branch and are not sent.
void send(fluid_synth_t* synth, const TimedMessage& m)
{
    const int channel = m.status & 0x0F;
    switch (m.status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, m.data1); break;
    case 0x90:
        // A note on with velocity 0 means note off in MIDI, and is sent as one.
        if (m.data2 == 0)
            fluid_synth_noteoff(synth, channel, m.data1);
        else
            fluid_synth_noteon(synth, channel, m.data1, m.data2);
        break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, m.data1, m.data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, m.data1, m.data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, m.data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, m.data1); break;
    // Pitch bend joins two 7-bit values, data1 low and data2 high: 0x00 and 0x40 give 8192, the
    // centre.
    case 0xE0: fluid_synth_pitch_bend(synth, channel, m.data1 | (m.data2 << 7)); break;
    default: break;
    }
}

} // namespace

void synthPass(const MidiTimeline& timeline, const std::string& soundFont, int sampleRate, std::int64_t frames,
               const BlockSink& sink, const std::function<void(double)>& progress)
{
    silenceLogs();
    Settings settings;
    if (settings.p == nullptr)
        throw std::runtime_error("FluidSynth cannot start");
    // The synthesizer must run at the output rate, or the frames computed by the timeline would
    // not match the samples produced.
    fluid_settings_setnum(settings.p, "synth.sample-rate", double(sampleRate));
    // One thread, no locking: the render is the synthesizer's only user.
    fluid_settings_setint(settings.p, "synth.cpu-cores", 1);
    // This goes with the single-core setting in the comment above.
    fluid_settings_setint(settings.p, "synth.threadsafe-api", 0);
    // A rhythm guitar wants the room's reverb but no chorus, which would
    // cost an eighth of the synthesis.
    fluid_settings_setint(settings.p, "synth.chorus.active", 0);
    Synth synth(settings.p);
    if (synth.p == nullptr)
        throw std::runtime_error("FluidSynth cannot start");
    // The final 1 asks FluidSynth to reassign the presets to the channels from the newly loaded
    // font.
    if (fluid_synth_sfload(synth.p, soundFont.c_str(), 1) == FLUID_FAILED)
        throw std::runtime_error(soundFont + ": not a SoundFont FluidSynth can read");

    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    std::size_t next = 0;
    std::int64_t done = 0;
    std::int64_t reported = 0;
    // Messages at or after `frames` are never reached, since the loop ends there.
    while (done < frames) {
        // Every message due at or before the current frame goes out first, so the next pending
        // message lies strictly after done. That keeps each block at least one frame long.
        while (next < timeline.messages.size() && timeline.messages[next].frame <= done)
            send(synth.p, timeline.messages[next++]);
        std::int64_t until = std::min<std::int64_t>(done + std::int64_t(kBlockFrames), frames);
        if (next < timeline.messages.size())
            until = std::min(until, timeline.messages[next].frame);
        const auto n = std::size_t(until - done);
        // Left and right go to separate buffers, each from offset 0 with a stride of 1.
        if (fluid_synth_write_float(synth.p, int(n), left.data(), 0, 1, right.data(), 0, 1) != FLUID_OK)
            throw std::runtime_error("FluidSynth failed to render");
        sink(left.data(), right.data(), n);
        done = until;
        // Progress is sent only after another sampleRate frames, i.e. one second of audio, have
        // passed since the last report.
        if (progress && done - reported >= sampleRate) {
            reported = done;
            progress(double(done) / double(frames));
        }
    }
}

} // namespace ptx::audio
