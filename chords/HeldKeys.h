#pragma once
// HeldKeys: the keys held in the keyboard's chord zone, as the recognition
// rules see them — distinct MIDI notes, highest first; notes outside 0..127
// are ignored. Fixed capacity, no allocation. [any]

#include <array>
#include <span>

namespace ptx {

struct HeldKeys {
    std::array<int, 128> notes{};
    int count = 0;

    explicit HeldKeys(std::span<const int> played) noexcept
    {
        std::array<bool, 128> held{};
        for (int note : played)
            if (note >= 0 && note <= 127)
                held[std::size_t(note)] = true;
        for (int note = 127; note >= 0; --note)
            if (held[std::size_t(note)])
                notes[std::size_t(count++)] = note;
    }

    bool empty() const noexcept { return count == 0; }
    int operator[](int i) const noexcept { return notes[std::size_t(i)]; }
    int highest() const noexcept { return notes[0]; }
    int lowest() const noexcept { return notes[std::size_t(count - 1)]; }
    std::span<const int> list() const noexcept { return {notes.data(), std::size_t(count)}; }
};

} // namespace ptx
