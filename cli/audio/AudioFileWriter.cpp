/*
 * Writes 16-bit stereo PCM through libsndfile into a temporary file beside the target, and renames
 * it over the target in commit(), so the target is replaced only after every frame was written and
 * the file closed. file_ is the shared state: it is non-null while the temporary is open. fail()
 * and commit() close it and set it to null. The destructor closes and removes only a temporary
 * that is still open. Callers construct the writer, call write() any number of times, then
 * commit().
 */
#include "cli/audio/AudioFileWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace ptx::audio {

namespace {

int formatOf(const std::string& path)
{
    // The extension is lowercased, so ".WAV" and ".Flac" choose the same format; any other
    // extension, or none, throws before a file is opened.
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".wav")
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (ext == ".flac")
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    throw std::runtime_error(path + ": audio is written as .wav or .flac");
}

} // namespace

// The temporary is named after the target plus ".tmp" and the process id, so two processes writing
// one target use different temporaries.
AudioFileWriter::AudioFileWriter(const std::string& path, int sampleRate)
    : path_(path)
    , temp_(path + ".tmp" + std::to_string(::getpid()))
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    // The channel count is fixed at two, which write() relies on when it halves the interleaved
    // sample count.
    info.channels = 2;
    info.format = formatOf(path);
    // sf_format_check rejects a format and rate this libsndfile cannot write before anything is
    // created on disk.
    if (!sf_format_check(&info))
        throw std::runtime_error(path + ": this libsndfile cannot write that kind of file");
    // Opening temp_ rather than path_ leaves an existing target untouched until commit() renames
    // over it.
    file_ = sf_open(temp_.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
}

AudioFileWriter::~AudioFileWriter()
{
    // A writer that went through fail() or commit() has a null file_, so only a still-open,
    // uncommitted temporary is closed and removed here.
    if (file_ != nullptr) {
        sf_close(file_);
        std::remove(temp_.c_str());
    }
}

void AudioFileWriter::fail(const std::string& what)
{
    // The reason is read from the handle before sf_close, which ends it.
    const std::string reason = what + ": " + sf_strerror(file_);
    sf_close(file_);
    // Clearing file_ before the throw keeps the destructor, run during unwinding, from closing the
    // handle or removing the temporary a second time.
    file_ = nullptr;
    std::remove(temp_.c_str());
    throw std::runtime_error("cannot write " + path_ + ": " + reason);
}

void AudioFileWriter::write(std::span<const std::int16_t> interleaved)
{
    // Two interleaved samples make a frame, e.g. 16384 samples are written as 8192 frames.
    const auto frames = sf_count_t(interleaved.size() / 2);
    // Fewer frames written than asked counts as failure: fail() removes the temporary and throws.
    if (sf_writef_short(file_, interleaved.data(), frames) != frames)
        fail("writing");
}

void AudioFileWriter::commit()
{
    // Closing finishes the file; when it fails, the incomplete temporary is removed and the target
    // keeps its old content.
    if (sf_close(file_) != 0) {
        file_ = nullptr;
        std::remove(temp_.c_str());
        throw std::runtime_error("cannot write " + path_ + ": closing the file failed");
    }
    file_ = nullptr;
    // The rename replaces the target in one step; if it fails, the temporary is removed and the
    // old target stays.
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        std::remove(temp_.c_str());
        throw std::runtime_error("cannot write " + path_ + ": cannot replace the file");
    }
}

} // namespace ptx::audio
