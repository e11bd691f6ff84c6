/*
 * Reads and writes knob files of one knob block each, and turns any failure reported as a
 * std::exception into a false result plus an optional reason text.
 */
#include "knobs/KnobFiles.h"

#include "knobs/KnobBlock.h"
#include "knobs/KnobSet.h"
#include "platform/AtomicFile.h"
#include "platform/ByteStreams.h"

#include <system_error>

namespace ptx {
namespace {

// Writes the reason only when the caller asked for one. Success also writes an empty text, so a
// reused string never keeps a stale reason.
void report(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
}

} // namespace

bool saveKnobFile(const std::filesystem::path& path, const KnobSet& knobs, std::uint32_t mask, std::string* error)
{
    try {
        writeFileAtomically(path, [&](ByteStream& out) { writeKnobBlock(out, knobs, mask); });
        report(error, {});
        return true;
    } catch (const std::exception& e) {
        report(error, e.what());
        return false;
    }
}

bool loadKnobFile(const std::filesystem::path& path, KnobSet& knobs, std::uint32_t mask, std::string* error)
{
    report(error, {});
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0)
        return false; // missing or empty: nothing to read, quietly
    try {
        FileByteStream in(path, FileByteStream::Mode::Read);
        readKnobBlockWhole(in, knobs, mask);
        return true;
    } catch (const std::exception& e) {
        report(error, path.string() + ": " + e.what());
        return false;
    }
}

} // namespace ptx
