/*
 * Collects one line of text per problem found in the factory library ("main") or the user library
 * ("user"). Each check appends to a shared Problems collector, capped per check at
 * kMaxProblemsPerCheck. Checks are SQL statements that return one description per row, or a decode
 * of each stored pattern blob. A LibraryError from any step ends that file's remaining checks and
 * becomes a final line, after the problems already found. userLibraryProblems needs "user"
 * attached to a connection whose "main" is the factory library, because bank members are looked up
 * in both.
 */
#include "tools/library-compiler/LibraryIntegrity.h"

#include "library/LibraryError.h"
#include "library/LibrarySchema.h"
#include "library/model/MeterText.h"
#include "library/model/PatternRow.h"
#include "library/SqliteDb.h"
#include "strum/PatternData.h"
#include "strum/StrokeCode.h"

#include <string_view>

namespace ptx {

namespace {

// take() moves the lines out, so it belongs at the end, after every check has run.
class Problems {
public:
    void add(std::string line) { lines_.push_back(std::move(line)); }
    std::vector<std::string> take() { return std::move(lines_); }

    // Runs a statement whose first column describes one problem per row.
    void fromRows(SqliteDb& db, std::string_view sql, std::string_view prefix)
    {
        auto s = db.prepare(sql);
        // n counts rows added, so at most kMaxProblemsPerCheck lines come from one statement.
        for (int n = 0; s.step() && n < kMaxProblemsPerCheck; ++n)
            add(std::string(prefix) + s.columnText(0));
    }

private:
    std::vector<std::string> lines_;
};

void checkEngine(SqliteDb& db, std::string_view schema, Problems& problems)
{
    const std::string s(schema);
    // The argument caps SQLite's own error rows. An intact file yields a single "ok" row, which is
    // skipped here.
    auto check = db.prepare("PRAGMA " + s + ".integrity_check(" + std::to_string(kMaxProblemsPerCheck) + ")");
    while (check.step())
        if (const std::string line = check.columnText(0); line != "ok")
            problems.add(s + ": " + line);
    // SQLite reports each dangling reference as child table, rowid and parent table, in columns 0,
    // 1 and 2.
    auto keys = db.prepare("PRAGMA " + s + ".foreign_key_check");
    for (int n = 0; keys.step() && n < kMaxProblemsPerCheck; ++n)
        problems.add("table " + keys.columnText(0) + " row " + keys.columnText(1) + " refers to a missing row of "
                     + keys.columnText(2));
}

// What is wrong with one stored pattern's data, or nothing.
std::optional<std::string> dataProblem(const std::vector<std::uint8_t>& bytes, std::string_view meterText)
{
    // An empty blob is reported without trying to decode it.
    if (bytes.empty())
        return "has no data";
    PatternData d;
    try {
        d = PatternData::decode(bytes);
    } catch (const PatternDataError& e) {
        return std::string(e.what());
    }
    // When the meter text does not parse, the meter is not compared. This happens with the empty
    // text the user query passes, or when the style or meter row is missing.
    if (const auto meter = parseMeterText(meterText); meter && *meter != d.meter)
        return "is written in " + std::to_string(d.meter.numerator) + "/" + std::to_string(d.meter.denominator)
            + " but its style is in " + std::string(meterText);
    // Only the first faulty note is reported per pattern.
    for (const PatternEvent& e : d.events) {
        if (!e.isNote())
            continue;
        if (!isPatternStroke(e.data1))
            return "has note " + std::to_string(e.data1) + ", no stroke code";
        if (e.length < 0)
            return "has a stroke at tick " + std::to_string(e.time) + " that never ends";
    }
    return std::nullopt;
}

void checkPatternData(SqliteDb& db, std::string_view sql, Problems& problems)
{
    auto rows = db.prepare(sql);
    int reported = 0;
    // reported counts faulty patterns only: sound patterns do not use up the cap, so a clean file
    // is read to the end.
    while (rows.step() && reported < kMaxProblemsPerCheck) {
        // Columns are PatternID, Data (read up to kMaxPatternDataBytes) and meter text, matching
        // both callers' SELECT lists.
        const auto problem = dataProblem(rows.columnBlob(1, kMaxPatternDataBytes), rows.columnText(2));
        if (problem) {
            problems.add("pattern " + std::to_string(rows.columnInt(0)) + " " + *problem);
            ++reported;
        }
    }
}

// A counter must exist and stand above every identifier of its table.
void checkCounter(SqliteDb& db, std::string_view schema, std::string_view name, std::string_view table,
                  std::string_view idColumn, std::int64_t lowest, Problems& problems)
{
    const std::string s(schema);
    // max() over an empty table is NULL, and then only the missing and lowest tests apply.
    const auto counter = db.queryInt(BoundSql{"SELECT LastID FROM " + s + ".LastIDs WHERE TableName=?", {std::string(name)}});
    const auto largest = db.queryInt(BoundSql{"SELECT max(" + std::string(idColumn) + ") FROM " + s + "." + std::string(table), {}});
    const std::string where = s + " LastIDs " + std::string(name);
    // At most one line per counter, with the first failing test winning. A counter of 40 while
    // PatternID 40 exists is reported, since the counter must exceed every identifier. A counter
    // of 0 on an empty table is reported as below 1.
    if (!counter)
        problems.add(where + " is missing");
    else if (largest && *counter <= *largest)
        problems.add(where + " is " + std::to_string(*counter) + " but " + std::string(idColumn) + " "
                     + std::to_string(*largest) + " exists");
    else if (*counter < lowest)
        problems.add(where + " is " + std::to_string(*counter) + ", below " + std::to_string(lowest));
}

} // namespace

std::vector<std::string> factoryLibraryProblems(SqliteDb& db)
{
    Problems problems;
    try {
        checkEngine(db, "main", problems);
        problems.fromRows(db, "SELECT PatternID FROM main.Patterns WHERE PatternID NOT BETWEEN 1 AND 99999",
                          "pattern identifier outside 1..99999: ");
        // The query builds the whole line itself, hence the empty prefix.
        problems.fromRows(db,
                          "SELECT 'style ' || StyleID || ' has two patterns numbered ' || Number FROM main.Patterns "
                          "GROUP BY StyleID, Number HAVING count(*) > 1",
                          "");
        problems.fromRows(db, "SELECT Name FROM main.Styles GROUP BY Name HAVING count(*) > 1",
                          "two styles share the name ");
        // LEFT JOINs keep patterns whose style or meter row is gone, so their data is still
        // decoded. The meter check is then skipped.
        checkPatternData(db,
                         "SELECT Patterns.PatternID, Patterns.Data, Meters.Meter FROM (main.Patterns LEFT JOIN "
                         "main.Styles ON Patterns.StyleID=Styles.StyleID) LEFT JOIN main.Meters ON "
                         "Styles.MeterID=Meters.MeterID ORDER BY Patterns.PatternID",
                         problems);
        // Every factory counter must be at least 1, even for an empty table.
        for (const CounterTable& c : kFactoryCounters)
            checkCounter(db, "main", c.name, c.table, c.idColumn, 1, problems);
    } catch (const LibraryError& e) {
        problems.add(std::string("factory library: ") + e.what());
    }
    return problems.take();
}

std::vector<std::string> userLibraryProblems(SqliteDb& db)
{
    Problems problems;
    try {
        checkEngine(db, "user", problems);
        // A bank member is fine if its pattern exists in either file.
        problems.fromRows(db,
                          "SELECT PatternLabel.PatternID || ' in bank ' || PatternLabel.LabelID FROM user.PatternLabel "
                          "WHERE NOT EXISTS (SELECT 1 FROM main.Patterns WHERE Patterns.PatternID=PatternLabel.PatternID) "
                          "AND NOT EXISTS (SELECT 1 FROM user.Patterns WHERE Patterns.PatternID=PatternLabel.PatternID) "
                          "ORDER BY PatternLabel.LabelID, PatternLabel.PatternID",
                          "bank member names a missing pattern: ");
        // The empty meter text means user patterns are never compared with a style meter.
        checkPatternData(db, "SELECT PatternID, Data, '' FROM user.Patterns ORDER BY PatternID", problems);
        // The user Patterns counter must also stay at or above kFirstUserPatternID, keeping user
        // identifiers out of the factory range.
        checkCounter(db, "user", "[Patterns]", "Patterns", "PatternID", kFirstUserPatternID, problems);
        // The Labels counter is optional: it is only checked when its LastIDs row exists, and its
        // absence is no problem.
        if (db.queryInt(BoundSql{"SELECT 1 FROM user.LastIDs WHERE TableName='[Labels]'", {}}))
            checkCounter(db, "user", "[Labels]", "Labels", "LabelID", 1, problems);
    } catch (const LibraryError& e) {
        problems.add(std::string("user library: ") + e.what());
    }
    return problems.take();
}

} // namespace ptx
