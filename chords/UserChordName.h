#pragma once
// UserChordName: the name a user chord shows instead of a type name. Held
// inline with a fixed capacity so that copying a Chord — which the chart and
// the playback side do freely — never allocates. Longer names are cut; the
// chord readers refuse such names before they get here. [any]

#include <array>
#include <cstddef>
#include <string_view>

namespace ptx {

class UserChordName {
public:
    static constexpr std::size_t kCapacity = 255;

    UserChordName() = default;
    explicit UserChordName(std::string_view text) noexcept { assign(text); }

    // [any] Keeps at most kCapacity bytes of `text`.
    void assign(std::string_view text) noexcept
    {
        size_ = text.size() < kCapacity ? text.size() : kCapacity;
        text.copy(chars_.data(), size_);
    }
    void clear() noexcept { size_ = 0; }

    std::string_view view() const noexcept { return {chars_.data(), size_}; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t size() const noexcept { return size_; }

    friend bool operator==(const UserChordName& a, const UserChordName& b) noexcept { return a.view() == b.view(); }

private:
    std::array<char, kCapacity> chars_{};
    std::size_t size_ = 0;
};

} // namespace ptx
