#include "strum/Stroke.h"

namespace ptx {

namespace {

// Bass I names the chord's bass, Bass II the alternative bass.
std::int8_t bassTarget(const StrokeInfo& row) noexcept
{
    const int code = row.auditionOf >= 0 ? row.auditionOf : row.code;
    return code == kStrokeBassII ? 2 : 1;
}

std::int8_t targetOf(const StrokeInfo& row) noexcept
{
    switch (row.kind) {
    case StrokeKind::Bass: return bassTarget(row);
    case StrokeKind::SingleString: return row.string;
    case StrokeKind::Grace: return 1; // a pattern grace slides into the top voice, the melody note
    default: return 0;
    }
}

} // namespace

Stroke strokeFromCode(int code, int velocity, Millis time, bool keyboardUp) noexcept
{
    Stroke stroke;
    stroke.code = std::int16_t(code);
    stroke.velocity = std::int16_t(velocity);
    stroke.time = time;
    const StrokeInfo* row = findStroke(code);
    if (row == nullptr) {
        stroke.kind = StrokeKind::Unassigned;
        return stroke;
    }
    stroke.kind = row->kind;
    stroke.up = row->direction == StrokeDirection::Up
        || (row->direction == StrokeDirection::FromKeyboard && keyboardUp);
    stroke.grace = row->graceInterval;
    stroke.target = targetOf(*row);
    stroke.audition = isAuditionStroke(code);
    // The audition strings 142..147 name a guitar string of the chart view's
    // diagram, not a voice of the chord.
    stroke.exactString = code >= kStrokeAuditionString1 && code < kStrokeAuditionString1 + 6;
    return stroke;
}

} // namespace ptx
