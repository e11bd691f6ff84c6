#include "editor/model/AuditionPlayer.h"

#include "editor/model/ChartViewModel.h"
#include "realtime/RtContext.h"
#include "song/SongEngine.h"

#include <algorithm>

namespace ptx::editor {

namespace {
// The input dispatcher's audition messages: a stroke code with its
// velocity, and the release of the held chord audition.
constexpr std::uint8_t kAuditionOn = 0x10;
constexpr std::uint8_t kAuditionOff = 0x00;
} // namespace

bool AuditionPlayer::play(const Audition& a) noexcept
{
    RtContext* context = engine_.context();
    if (context == nullptr)
        return false;
    if (a.release)
        return context->postMessage({kAuditionOff, static_cast<std::uint8_t>(a.stroke), 0});
    engine_.gotoChordAt(a.at);
    const auto velocity = static_cast<std::uint8_t>(std::clamp(a.velocity, 1, 127));
    return context->postMessage({kAuditionOn, static_cast<std::uint8_t>(a.stroke), velocity});
}

} // namespace ptx::editor
