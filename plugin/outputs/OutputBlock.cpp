/*
 * Serializes an output block's name, item, optional instrument state and editor settings, always
 * at the newest version. Reading accepts versions 1 to kOutputBlockVersion and starts from the
 * caller's current block. Fields an older version lacks therefore keep their current values, while
 * the instrument is always cleared first.
 */
#include "plugin/outputs/OutputBlock.h"

#include <algorithm>
#include <string>

namespace ptx {

namespace {

constexpr std::uint8_t kBankMagic[4] = {'C', 'c', 'n', 'K'};

std::uint32_t bigEndian32(const std::uint8_t* p) noexcept
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// A bank file carries its own length after the magic: read exactly it.
std::vector<std::uint8_t> readBank(ByteStream& stream)
{
    // The eight header bytes stay in the bank, so writeOutputBlock writes it back raw and its own
    // header carries the length.
    std::vector<std::uint8_t> bank(8);
    stream.readExact(bank.data(), bank.size());
    if (!std::equal(kBankMagic, kBankMagic + 4, bank.begin()))
        throw StreamError("output block: instrument bank without \"CcnK\"");
    // The length is big-endian: bytes 00 00 01 00 claim 256 more bytes.
    const std::uint32_t rest = bigEndian32(bank.data() + 4);
    if (rest > kMaxInstrumentBankBytes)
        throw StreamError("output block: instrument bank of " + std::to_string(rest) + " bytes");
    // Grown piece by piece: a claimed length costs memory only as far as
    // the data really goes.
    constexpr std::size_t kPiece = 1 << 16;
    for (std::size_t left = rest; left > 0;) {
        const std::size_t n = std::min(left, kPiece);
        const std::size_t at = bank.size();
        bank.resize(at + n);
        stream.readExact(bank.data() + at, n);
        left -= n;
    }
    return bank;
}

} // namespace

void writeOutputBlock(ByteStream& stream, const OutputBlock& block)
{
    stream.writeInt32(kOutputBlockVersion);
    stream.writeText(block.name);
    stream.writeInt32(block.item);
    // Written as 1 or 0; the reader takes only exactly 1 as present.
    stream.writeInt32(block.instrument ? 1 : 0);
    if (block.instrument) {
        stream.write(block.instrument->bank.data(), block.instrument->bank.size());
        stream.writeInt32(block.instrument->program);
    }
    stream.writeInt32(block.editorWidth);
    stream.writeInt32(block.editorHeight);
    stream.writeInt32(block.showEditor ? 1 : 0);
}

OutputBlock readOutputBlock(ByteStream& stream, const OutputBlock& current)
{
    const std::int32_t version = stream.readInt32();
    // readOutputBlockBody lets a caller that has already read the version parse the rest.
    return readOutputBlockBody(stream, version, current);
}

OutputBlock readOutputBlockBody(ByteStream& stream, std::int32_t version, const OutputBlock& current)
{
    if (version < 1 || version > kOutputBlockVersion)
        throw StreamError("output block: unknown version " + std::to_string(version));
    OutputBlock block = current;
    block.instrument.reset();
    block.name = stream.readText(kMaxOutputNameLength);
    block.item = stream.readInt32();
    // The instrument is read from version 3 on, the editor size from 4 and showEditor from 5; a
    // version-2 block stops after the item.
    if (version > 2 && stream.readInt32() == 1) {
        InstrumentState state;
        state.bank = readBank(stream);
        state.program = stream.readInt32();
        block.instrument = std::move(state);
    }
    if (version > 3) {
        const std::int32_t width = stream.readInt32();
        const std::int32_t height = stream.readInt32();
        // Sizes below kMinEditorSize are ignored and the current size is kept.
        if (width >= kMinEditorSize)
            block.editorWidth = width;
        if (height >= kMinEditorSize)
            block.editorHeight = height;
    }
    if (version > 4)
        block.showEditor = stream.readInt32() != 0;
    return block;
}

} // namespace ptx
