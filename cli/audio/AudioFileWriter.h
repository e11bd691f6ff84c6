#pragma once
// AudioFileWriter: 16-bit stereo audio into a WAV or FLAC file through
// libsndfile, written atomically: the frames go to a temporary file beside
// the target, which replaces the target only when everything was written.

#include <cstdint>
#include <span>
#include <string>

struct sf_private_tag;

namespace ptx::audio {

class AudioFileWriter {
public:
    // Throws std::runtime_error naming the path and the reason. The kind
    // comes from the extension: .wav or .flac.
    AudioFileWriter(const std::string& path, int sampleRate);
    ~AudioFileWriter(); // removes the temporary file unless commit() ran
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Interleaved left/right frames.
    void write(std::span<const std::int16_t> interleaved);
    // Closes the file and puts it in place.
    void commit();

private:
    [[noreturn]] void fail(const std::string& what);

    std::string path_;
    std::string temp_;
    sf_private_tag* file_ = nullptr;
};

} // namespace ptx::audio
