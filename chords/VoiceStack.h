#pragma once
// VoiceStack: the working list of chord voices while a voicing is shaped —
// distinct pitches kept from the highest down, each remembering the input it
// came from. Fixed capacity, no allocation; every function is [any].

#include "chords/GuitarVoicing.h"

#include <array>
#include <span>

namespace ptx {

struct StackVoice {
    int pitch = 0;
    int source = -1;       // input index, -1 for a voice a rule added
    bool keepHigh = false; // a rule may not drop it an octave (the top, a #11 tension)
    int string = -1;       // the guitar string a grip puts it on, -1 not placed
};

class VoiceStack {
public:
    static constexpr int kCapacity = GuitarVoicing::kMaxVoices;

    int size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    bool full() const noexcept { return size_ == kCapacity; }
    const StackVoice& operator[](int i) const noexcept { return voices_[std::size_t(i)]; }
    StackVoice& operator[](int i) noexcept { return voices_[std::size_t(i)]; }

    int top() const noexcept { return size_ > 0 ? voices_[0].pitch : -1; }
    int lowest() const noexcept { return size_ > 0 ? voices_[std::size_t(size_ - 1)].pitch : -1; }
    int span() const noexcept { return size_ > 0 ? top() - lowest() : 0; }

    int find(int pitch) const noexcept
    {
        for (int i = 0; i < size_; ++i)
            if (voices_[std::size_t(i)].pitch == pitch)
                return i;
        return -1;
    }
    bool contains(int pitch) const noexcept { return find(pitch) >= 0; }

    // Inserts at its place from the top; false (nothing changes) when full
    // or when the pitch is already there.
    bool insert(const StackVoice& voice) noexcept
    {
        if (full() || contains(voice.pitch))
            return false;
        int at = size_;
        while (at > 0 && voices_[std::size_t(at - 1)].pitch < voice.pitch) {
            voices_[std::size_t(at)] = voices_[std::size_t(at - 1)];
            --at;
        }
        voices_[std::size_t(at)] = voice;
        ++size_;
        return true;
    }

    StackVoice removeAt(int i) noexcept
    {
        const StackVoice removed = voices_[std::size_t(i)];
        for (int k = i; k + 1 < size_; ++k)
            voices_[std::size_t(k)] = voices_[std::size_t(k + 1)];
        --size_;
        return removed;
    }

    // Moves voice i to another pitch, keeping the order; false (nothing
    // changes) when that pitch is taken.
    bool move(int i, int pitch) noexcept
    {
        if (contains(pitch))
            return false;
        StackVoice voice = removeAt(i);
        voice.pitch = pitch;
        return insert(voice);
    }

    // The pitches, highest first, into `out`; returns them as a span.
    std::span<const int> pitches(std::array<int, kCapacity>& out) const noexcept
    {
        for (int i = 0; i < size_; ++i)
            out[std::size_t(i)] = voices_[std::size_t(i)].pitch;
        return {out.data(), std::size_t(size_)};
    }

private:
    std::array<StackVoice, kCapacity> voices_{};
    int size_ = 0;
};

} // namespace ptx
