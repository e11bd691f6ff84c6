#pragma once
// Shared by the knob block, preset and knob store tests: a private catalogue
// per test (opening an instance takes values as the catalogue's defaults,
// which must not leak between tests), scratch folders, and hand-made blocks.

#include "knobs/FourCC.h"
#include "knobs/KnobCatalog.h"
#include "knobs/KnobTable.h"
#include "platform/ByteStreams.h"
#include "knobs/KnobIndex.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ptx::test {

// Knobs of each storage class, used throughout.
constexpr int kUserPreset = knobIndex("USER");       // preset name, instance
constexpr int kTranspose = knobIndex("CBkp");       // -127..127, instance
constexpr int kVelocityPlus = knobIndex("CBvp");    // -127..127, instance
constexpr int kKeyboardPreset = knobIndex("KBRD");  // preset name, instance
constexpr int kLowestNote = knobIndex("KBDl");      // 0..127 default 36, global and song, in 'KBRD'
constexpr int kSplitPoint = knobIndex("KBDs");      // defaults only
constexpr int kAudition = knobIndex("AU__");        // 0..1 default 1, global

inline std::filesystem::path freshFolder(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::path(PTX_TEST_TMP) / "knobstore" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds a knob block entry by entry, as another program version might write it.
class BlockBuilder {
public:
    explicit BlockBuilder(std::int32_t count, std::int32_t version = 1)
    {
        out_.writeInt32(version);
        out_.writeInt32(count);
    }
    BlockBuilder& number(const char (&code)[5], std::int32_t value, std::uint8_t kind = 0)
    {
        out_.writeUInt32(fourCC(code));
        out_.writeUInt8(kind);
        out_.writeInt32(value);
        return *this;
    }
    BlockBuilder& text(const char (&code)[5], std::string_view value, std::uint8_t kind = 2)
    {
        out_.writeUInt32(fourCC(code));
        out_.writeUInt8(kind);
        out_.writeText(value);
        return *this;
    }
    std::vector<std::uint8_t> bytes() const { return out_.bytes(); }

private:
    ByteArrayStream out_;
};

} // namespace ptx::test
