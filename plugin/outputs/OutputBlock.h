#pragma once
// OutputBlock: the output choice as the song state carries it — the output
// name and item, the hosted instrument's bank and program when one is
// loaded, the size of the instrument's editor and whether it is shown.
// Written as version 5; versions 1 to 4 lack the later fields. Read from
// songs and VST chunks, i.e. from outside: every length is bounded and a
// damaged block is a StreamError, never a huge allocation.

#include "platform/ByteStream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ptx {

struct InstrumentState {
    std::vector<std::uint8_t> bank; // a whole VST bank file ("CcnK" ... big-endian)
    std::int32_t program = 0;
    friend bool operator==(const InstrumentState&, const InstrumentState&) = default;
};

struct OutputBlock {
    std::string name;
    std::int32_t item = 0;                 // >= 0 host port, -1 instrument
    std::optional<InstrumentState> instrument; // only for a loaded instrument
    std::int32_t editorWidth = 0;          // pixels
    std::int32_t editorHeight = 0;
    bool showEditor = false;
    friend bool operator==(const OutputBlock&, const OutputBlock&) = default;
};

inline constexpr std::int32_t kOutputBlockVersion = 5;
// An output's name is a port or instrument name.
inline constexpr std::size_t kMaxOutputNameLength = 4096;
// A bank larger than this is a damaged length, not an instrument's state.
inline constexpr std::uint32_t kMaxInstrumentBankBytes = 64u << 20;
// Stored editor sizes up to this are left-overs of a closed editor.
inline constexpr std::int32_t kMinEditorSize = 20;

// [ui] Version 5, instrument data only when `block.instrument` is set
// (the caller sets it only for an instrument output that is loaded).
void writeOutputBlock(ByteStream& stream, const OutputBlock& block);

// [ui] Reads the version and the block. Editor sizes below
// kMinEditorSize keep the values of `current`; fields a version lacks keep
// them too. Throws StreamError on a damaged or unknown block.
OutputBlock readOutputBlock(ByteStream& stream, const OutputBlock& current = {});
// [ui] The same after the caller read the version itself.
OutputBlock readOutputBlockBody(ByteStream& stream, std::int32_t version, const OutputBlock& current = {});

} // namespace ptx
