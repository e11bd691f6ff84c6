#include "strum/VoiceVelocity.h"

#include "knobs/KnobSet.h"
#include "strum/StrumKnobs.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace ptx {

namespace {

// The voice a stroke is centred on: the upper voices of a strum are fewer
// than the lower ones, as on a guitar the melody strings sit on top.
int centreVoice(int voices) noexcept
{
    if (voices <= 1)
        return 0;
    return voices <= 4 ? 1 : 2;
}

struct Side {
    bool upper = false;
    int distance = 0;
    int size = 0;
};

struct BalanceKnobs {
    int on, upper, lower;
};

// One row per kind: its switch and its base balances.
constexpr std::array<BalanceKnobs, 4> kBaseBalance = {{
    {knob::kStrumBalanceOn, knob::kStrumBalanceUpper, knob::kStrumBalanceLower},   // normal
    {knob::kStrumBalanceOn, knob::kStrumBalanceUpper, knob::kStrumBalanceLower},   // muted
    {knob::kSlowBalanceOn, knob::kSlowBalanceUpper, knob::kSlowBalanceLower},      // slow
    {knob::kStringBalanceOn, knob::kStringBalanceUpper, knob::kStringBalanceLower}, // strings
}};

struct Point {
    int velocity;
    std::int64_t value; // balance x 100
};

// The balance x 100 at the input velocity: flat outside the points,
// straight lines between them.
std::int64_t curveValue(std::array<Point, 3>& points, int count, int c) noexcept
{
    // Insertion sort: stable (the earlier point wins a tie) and, unlike
    // std::stable_sort, free of a temporary buffer.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && points[std::size_t(j)].velocity < points[std::size_t(j - 1)].velocity; --j)
            std::swap(points[std::size_t(j)], points[std::size_t(j - 1)]);
    if (c <= points[0].velocity)
        return points[0].value;
    for (int i = 1; i < count; ++i) {
        const Point& a = points[std::size_t(i - 1)];
        const Point& b = points[std::size_t(i)];
        if (c <= b.velocity)
            return a.value + (c - a.velocity) * (b.value - a.value) / (b.velocity - a.velocity);
    }
    return points[std::size_t(count - 1)].value;
}

std::int64_t balanceAt(const KnobSet& k, int c, int e, bool upper, BalanceKind kind) noexcept
{
    std::array<Point, 3> points{};
    int count = 0;
    points[std::size_t(count++)] = {k.value(knob::kBaseVelocityPoint), std::int64_t{e} * 100};
    const bool strum = kind == BalanceKind::Normal || kind == BalanceKind::Muted;
    if (strum && k.value(knob::kSecondPointOn) != 0) {
        const int percent = k.value(upper ? knob::kSecondPointUpper : knob::kSecondPointLower);
        points[std::size_t(count++)] = {k.value(knob::kSecondPointVelocity), std::int64_t{percent} * e};
    }
    if (k.value(knob::kThirdPointOn) != 0) {
        const int percent = k.value(upper ? knob::kThirdPointUpper : knob::kThirdPointLower);
        points[std::size_t(count++)] = {k.value(knob::kThirdPointVelocity), std::int64_t{percent} * e};
    }
    return curveValue(points, count, c);
}

// C from the curve value: up strums and muted strums scale each side by
// their own percentages (both together multiply).
std::int64_t directionScaled(const KnobSet& k, std::int64_t value, bool upper, bool up, BalanceKind kind) noexcept
{
    if (kind != BalanceKind::Normal && kind != BalanceKind::Muted)
        return value / 100;
    std::int64_t percents = 1;
    int factors = 0;
    if (up && k.value(knob::kUpBalanceOn) != 0) {
        percents *= k.value(upper ? knob::kUpBalanceUpper : knob::kUpBalanceLower);
        ++factors;
    }
    if (kind == BalanceKind::Muted && k.value(knob::kMutedBalanceOn) != 0) {
        percents *= k.value(upper ? knob::kMutedBalanceUpper : knob::kMutedBalanceLower);
        ++factors;
    }
    constexpr std::int64_t kDivisors[] = {100, 10000, 1000000};
    return value * percents / kDivisors[factors];
}

} // namespace

int voiceVelocity(const KnobSet& k, int position, int voices, int velocity, bool up, BalanceKind kind) noexcept
{
    const int z = centreVoice(voices);
    if (position == z)
        return velocity;
    const Side side = position < z ? Side{true, z - position, z} : Side{false, position - z, voices - z - 1};
    const BalanceKnobs& row = kBaseBalance[std::size_t(kind)];
    if (k.value(row.on) == 0)
        return velocity;
    const int e = k.value(side.upper ? row.upper : row.lower);
    std::int64_t c = directionScaled(k, balanceAt(k, velocity, e, side.upper, kind), side.upper, up, kind);
    std::int64_t divisor = side.upper ? 2 : 3;
    const bool strum = kind == BalanceKind::Normal || kind == BalanceKind::Muted;
    if (strum && k.value(knob::kVoiceCountBalanceOn) != 0 && side.size > 0) {
        const int s = side.size;
        if (side.upper)
            c = c * ((100 - k.value(knob::kVoiceCountBaseUpper)) * (s - 1) + k.value(knob::kVoiceCountBaseUpper)) / 100;
        else
            c = c * ((100 - k.value(knob::kVoiceCountBaseLower)) * (s - 1) / 2 + k.value(knob::kVoiceCountBaseLower)) / 100;
        divisor = s;
    }
    return int(velocity + c * side.distance / divisor);
}

} // namespace ptx
