#pragma once
// Black and white keys of a piano keyboard, by pitch class. [any]

namespace ptx {

// [any] Whether a MIDI key (any integer, octaves wrap) is a black key.
constexpr bool isBlackKey(int key) noexcept
{
    const int pc = ((key % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

} // namespace ptx
