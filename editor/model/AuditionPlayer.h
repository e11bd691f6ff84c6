#pragma once
// AuditionPlayer: plays the chart view's auditions through the song engine.
// The chord at the audition's position becomes the pending chord, then the
// stroke is posted to the output context's message ring, so the player
// strums it at its next dispatch; a release lets the held chord audition go.
// [ui]

namespace ptx {
class SongEngine;
}

namespace ptx::editor {

struct Audition;

class AuditionPlayer {
public:
    explicit AuditionPlayer(SongEngine& engine) noexcept : engine_(engine) {}
    // [ui] False when there is no output context or its ring is full.
    bool play(const Audition& audition) noexcept;

private:
    SongEngine& engine_;
};

} // namespace ptx::editor
