/*
 * Builds the starting browse state from two lookups: the tempo group whose range holds the song's
 * tempo, and the meter matching its time signature. Each identifier found adds its category with
 * that value, and volume always comes last with kNone. A lookup that throws only records its
 * message.
 */
#include "library/StartBrowseState.h"

#include "library/SqliteDb.h"

#include <optional>

namespace ptx {

namespace {

// Turns a database error into a recorded message and no value, so one failing lookup does not stop
// the other.
std::optional<std::int64_t> lookup(SqliteDb& db, const BoundSql& q, std::vector<std::string>& errors)
{
    try {
        return db.queryInt(q);
    } catch (const LibraryError& e) {
        errors.emplace_back(e.what());
        return std::nullopt;
    }
}

} // namespace

StartBrowseState startBrowseState(SqliteDb& db, std::int32_t tempo, std::int32_t numerator, std::int32_t denominator)
{
    StartBrowseState result;
    std::vector<std::int32_t> categories;
    std::vector<std::int32_t> values;
    // ?1 appears twice but binds one value. A tempo of 120 matches every group with
    // TempoFrom<=120<=TempoTo, and the lowest ID is taken.
    const auto tempoGroup = lookup(
        db,
        BoundSql{"SELECT TempoGroupID FROM TempoGroups WHERE TempoFrom<=?1 AND ?1<=TempoTo ORDER BY TempoGroupID",
                 {std::int64_t{tempo}}},
        result.errors);
    if (tempoGroup) {
        categories.push_back(kTempo);
        values.push_back(static_cast<std::int32_t>(*tempoGroup));
    }
    const std::string meterText = std::to_string(numerator) + "/" + std::to_string(denominator);
    const auto meter = lookup(db, BoundSql{"SELECT MeterID FROM Meters WHERE Meter=? ORDER BY MeterID", {meterText}},
                              result.errors);
    if (meter) {
        categories.push_back(kMeter);
        values.push_back(static_cast<std::int32_t>(*meter));
    }
    categories.push_back(kVolume);
    values.push_back(kNone);
    const auto pairs = static_cast<std::int32_t>(categories.size());
    // With both lookups found, the categories are Tempo, Meter, Volume, so 3 and 2 are passed.
    // With neither, only Volume remains, so 1 and 0 are passed.
    result.state.SetLevels("", pairs, pairs - 1, categories, values, true);
    return result;
}

} // namespace ptx
