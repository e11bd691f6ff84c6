/*
 * Validates a parsed LibrarySource and encodes each pattern grid into pattern data, collecting
 * every problem with its source location instead of stopping at the first. SourceChecker::run
 * checks the category tables, then tempo-group overlaps, then the styles in order. Each style
 * resolves its value names against the tables by case-folded text, and then checks its own
 * patterns. Uniqueness across the whole library is kept in the checker's sets (style identifiers
 * and names, pattern identifiers, lyric names). The per-style sets are cleared before each style's
 * patterns. The result holds one CompiledStyle per source style, even a faulty one. It holds a
 * CompiledPattern for each pattern whose meter and division were valid and whose grid parsed,
 * encoded and decoded without throwing.
 */
#include "tools/library-compiler/LibrarySourceCheck.h"

#include "library/LibrarySchema.h"
#include "strum/PatternData.h"
#include "strum/StrokeCode.h"
#include "tools/library-compiler/StrokeGrid.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

namespace ptx {

namespace {

// The unsigned char cast keeps std::tolower defined for bytes above 127. Texts differing only in
// letter case then compare equal.
std::string folded(std::string_view text)
{
    std::string f(text);
    for (char& c : f)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return f;
}

// A lyric text as the encoder writes it: blanks and "-" become "_".
std::string lyricText(std::string_view text)
{
    std::string t(text);
    // For example, "Rock Ballad-1" becomes "Rock_Ballad_1". Comparisons against decoded lyrics go
    // through this same mapping.
    std::replace_if(t.begin(), t.end(), [](char c) { return c == ' ' || c == '-'; }, '_');
    return t;
}

// "6/8": both parts plain decimal numbers, the denominator a power of two
// a MIDI time signature can carry.
std::optional<MeterFraction> strictMeter(std::string_view text)
{
    // Only the first slash splits, so "3/4/4" leaves "4/4" as the denominator part, which the
    // end-of-text test in number rejects.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto number = [](std::string_view part) -> std::optional<std::int32_t> {
        std::int32_t v = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        // The whole part must be digits. An empty part, a sign, a blank or trailing text all fail.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size())
            return std::nullopt;
        return v;
    };
    const auto n = number(text.substr(0, slash));
    const auto d = number(text.substr(slash + 1));
    // d & (d - 1) is zero only for powers of two: 8 & 7 = 0 passes, 6 & 5 = 4 fails. Both parts
    // must also lie within the meter limits.
    if (!n || !d || *n < 1 || *n > kMaxMeterPart || *d < 1 || *d > (1 << kMaxMeterDenominatorPower) || (*d & (*d - 1)) != 0)
        return std::nullopt;
    return MeterFraction{*n, *d};
}

std::string meterText(MeterFraction m)
{
    return std::to_string(m.numerator) + "/" + std::to_string(m.denominator);
}

// Holds a reference to the source, which must outlive it. compileLibrarySource runs a temporary
// checker once.
class SourceChecker {
public:
    explicit SourceChecker(const LibrarySource& source) : source_(source) {}

    CompiledLibrary run()
    {
        // This order fixes the order of the problem list. lookUp reads the raw rows, so styles do
        // not depend on the tables having passed.
        for (const SourceTableInfo& t : kSourceTables)
            checkTable(t);
        checkTempoGroupsApart();
        for (std::size_t s = 0; s < source_.styles.size(); ++s)
            checkStyle(s);
        return std::move(out_);
    }

private:
    void problem(const SourceLocation& where, std::string what) { out_.problems.push_back({where, std::move(what)}); }

    void checkText(const SourceLocation& where, std::string_view what, std::string_view text)
    {
        // size() counts bytes, so a multibyte UTF-8 character counts more than once toward the
        // limit.
        if (text.size() > kMaxLibraryTextLength)
            problem(where, std::string(what) + " is longer than " + std::to_string(kMaxLibraryTextLength) + " characters");
    }

    // ---- category tables ----

    void checkTable(const SourceTableInfo& t)
    {
        // Both sets are local, so identifiers and texts need only be unique within one table. Each
        // repeat after the first is reported.
        std::set<std::int32_t> ids;
        std::set<std::string> texts;
        for (const CategoryRowSource& row : source_.rows(t.table)) {
            // A non-positive identifier is reported and still enters the set, so repeats of it are
            // reported too.
            if (row.id < 1)
                problem(row.where, std::string(t.heading) + " identifier " + std::to_string(row.id) + " is not positive");
            if (!ids.insert(row.id).second)
                problem(row.where, std::string(t.heading) + " identifier " + std::to_string(row.id) + " is used twice");
            if (!texts.insert(folded(row.text)).second)
                problem(row.where, std::string(t.heading) + " has \"" + row.text + "\" twice");
            checkText(row.where, "the text", row.text);
            if (t.table == SourceTable::Meters && !strictMeter(row.text))
                problem(row.where, "\"" + row.text + "\" is no meter such as 4/4 or 6/8");
            // Both ends are inclusive: 60..60 passes, 80..70 fails.
            if (t.table == SourceTable::TempoGroups
                && (row.tempoFrom < 1 || row.tempoFrom > row.tempoTo || row.tempoTo > kMaxSourceTempo))
                problem(row.where, "tempo group \"" + row.text + "\" needs 1 <= lowest <= highest <= "
                                       + std::to_string(kMaxSourceTempo));
        }
    }

    // A style may belong to one tempo group only: the style tree would
    // show it twice otherwise.
    void checkTempoGroupsApart()
    {
        // Compares every pair once and reports the later group. Inclusive ranges overlap when each
        // starts no later than the other ends, so 60..90 and 90..120 clash at 90.
        const auto& groups = source_.rows(SourceTable::TempoGroups);
        for (std::size_t i = 0; i < groups.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (groups[i].tempoFrom <= groups[j].tempoTo && groups[j].tempoFrom <= groups[i].tempoTo)
                    problem(groups[i].where, "tempo group \"" + groups[i].text + "\" overlaps \"" + groups[j].text + "\"");
    }

    // Linear search, folding each row's text on every call; the first match in table order wins.
    // An unknown text is reported at the reference's own line.
    std::optional<std::int32_t> lookUp(SourceTable table, const ValueReference& ref)
    {
        const std::string key = folded(ref.text);
        for (const CategoryRowSource& row : source_.rows(table))
            if (folded(row.text) == key)
                return row.id;
        problem(ref.where, "unknown " + std::string(sourceTableInfo(table).styleKey) + " value \"" + ref.text + "\"");
        return std::nullopt;
    }

    // ---- styles ----

    void checkStyle(std::size_t index)
    {
        const StyleSource& style = source_.styles[index];
        CompiledStyle compiled;
        // No test here stops the style: every problem is recorded, and the style is still compiled
        // and its patterns checked.
        if (style.styleId < 1)
            problem(style.where, "StyleID " + std::to_string(style.styleId) + " is not positive");
        if (!styleIds_.insert(style.styleId).second)
            problem(style.where, "StyleID " + std::to_string(style.styleId) + " is used twice");
        if (style.name.empty())
            problem(style.where, "the style has no name");
        if (!styleNames_.insert(folded(style.name)).second)
            problem(style.where, "a second style named \"" + style.name + "\" (names are compared without case)");
        checkText(style.where, "the style name", style.name);
        checkText(style.where, "the style comment", style.comment);
        // A reference that lookUp cannot find also leaves its slot empty, so the compiled style
        // then looks open there. The problem list is what tells the two apart.
        for (const SourceTableInfo& t : kSourceTables)
            if (const auto& ref = style.values[static_cast<std::size_t>(t.table)])
                compiled.valueIds[static_cast<std::size_t>(t.table)] = lookUp(t.table, *ref);
        compiled.kindIds = lookUpList(SourceTable::Kinds, style.kinds);
        compiled.patchIds = lookUpList(SourceTable::Patches, style.patches);
        checkTempo(style);
        if (style.patterns.empty())
            problem(style.where, "style \"" + style.name + "\" has no pattern");
        // Pushed before the patterns are checked, so out_.styles stays parallel to source_.styles
        // by index.
        out_.styles.push_back(std::move(compiled));

        // Cleared per style, so pattern numbers and names only need to be unique within their own
        // style.
        styleNumbers_.clear();
        stylePatternNames_.clear();
        for (std::size_t p = 0; p < style.patterns.size(); ++p)
            checkPattern(index, p);
    }

    // Duplicates are found by resolved identifier, so "Rock" and "rock" count as the same entry.
    // Unknown references are dropped after lookUp reports them.
    std::vector<std::int32_t> lookUpList(SourceTable table, const std::vector<ValueReference>& refs)
    {
        std::vector<std::int32_t> ids;
        for (const ValueReference& ref : refs) {
            const auto id = lookUp(table, ref);
            if (!id)
                continue;
            if (std::find(ids.begin(), ids.end(), *id) != ids.end())
                problem(ref.where, "\"" + ref.text + "\" is listed twice");
            else
                ids.push_back(*id);
        }
        return ids;
    }

    void checkTempo(const StyleSource& style)
    {
        // Assumes tempoLow and tempoHigh are set whenever tempo is, since they are dereferenced
        // without a test.
        if (!style.tempo)
            return;
        // For example, 1 <= 60 <= 90 <= 120 <= kMaxSourceTempo passes, while a lowest of 100 with
        // tempo 90 fails.
        if (*style.tempoLow < 1 || *style.tempoLow > *style.tempo || *style.tempo > *style.tempoHigh
            || *style.tempoHigh > kMaxSourceTempo)
            problem(style.where, "style \"" + style.name + "\" needs 1 <= lowest <= tempo <= highest <= "
                                     + std::to_string(kMaxSourceTempo));
    }

    // ---- patterns ----

    void checkPattern(std::size_t styleIndex, std::size_t patternIndex)
    {
        const StyleSource& style = source_.styles[styleIndex];
        const PatternSource& p = style.patterns[patternIndex];
        checkPatternNames(style, p);
        // Meter and division are both checked before returning, so a pattern with two bad headers
        // reports both.
        const auto meter = strictMeter(p.meter);
        const auto stepTicks = gridStepTicks(p.division);
        if (!meter)
            problem(p.where, "\"" + p.meter + "\" is no meter such as 4/4 or 6/8");
        else if (const auto& styleMeter = style.values[static_cast<std::size_t>(SourceTable::Meters)];
                 styleMeter && strictMeter(styleMeter->text) != meter)
            problem(p.where, "the pattern is in " + p.meter + " but its style in " + styleMeter->text);
        if (!stepTicks)
            problem(p.where, "\"" + p.division + "\" is no grid division (4, 8, 16, 32, 4t, 8t, 16t)");
        if (!meter || !stepTicks)
            return;
        try {
            const StrokeGrid grid = parseStrokeGrid(p.grid, *meter, *stepTicks);
            encode(styleIndex, patternIndex, *meter, grid);
        } catch (const GridError& e) {
            SourceLocation at = p.where;
            // e.column() counts from 1 within the grid, and gridColumn is where the grid starts. A
            // grid at column 12 with an error at grid column 3 points to column 14. Zero means the
            // whole line.
            at.column = e.column() > 0 ? p.gridColumn + static_cast<int>(e.column()) - 1 : 0;
            problem(at, e.what());
        } catch (const PatternDataError& e) {
            problem(p.where, e.what());
        }
    }

    void checkPatternNames(const StyleSource& style, const PatternSource& p)
    {
        const std::string id = std::to_string(p.patternId);
        if (!isFactoryPatternID(p.patternId))
            problem(p.where, "PatternID " + id + " is outside the factory range 1..99999");
        // patternIds_ spans every style, so a PatternID must be unique across the library.
        if (!patternIds_.insert(p.patternId).second)
            problem(p.where, "PatternID " + id + " is used twice");
        if (p.number < 1 || p.number > kMaxPatternNumber)
            problem(p.where, "Number " + std::to_string(p.number) + " is outside 1.." + std::to_string(kMaxPatternNumber));
        if (!styleNumbers_.insert(p.number).second)
            problem(p.where, "a second pattern numbered " + std::to_string(p.number) + " in style \"" + style.name + "\"");
        if (p.name.empty())
            problem(p.where, "the pattern has no name");
        if (!stylePatternNames_.insert(folded(p.name)).second)
            problem(p.where, "a second pattern named \"" + p.name + "\" in style \"" + style.name + "\"");
        // Compared after mapping blanks and dashes to underscores and folding case. Style "Folk
        // Rock" with pattern "Intro" and style "Folk" with pattern "rock-intro" both give
        // "folk_rock_intro", so the second is reported.
        if (!lyricNames_.insert(folded(lyricText(factoryLyricName(style, p)))).second)
            problem(p.where, "the lyric name \"" + factoryLyricName(style, p) + "\" is used twice");
        checkText(p.where, "the pattern name", p.name);
        checkText(p.where, "the pattern comment", p.comment);
    }

    void encode(std::size_t styleIndex, std::size_t patternIndex, MeterFraction meter, const StrokeGrid& grid)
    {
        const StyleSource& style = source_.styles[styleIndex];
        const PatternSource& p = style.patterns[patternIndex];
        const std::string lyric = factoryLyricName(style, p);
        auto data = PatternData::encode(lyric, p.comment, meter, kGridTicksPerQuarter, grid.events);
        // Data is kept even when verifyData reports problems, because problems alone decide ok().
        verifyData(p, lyric, meter, grid, data);
        out_.patterns.push_back({styleIndex, patternIndex, std::move(data)});
    }

    // The data as the library will read it: decoded without the style's
    // meter, it must carry that meter itself and give back the strokes.
    void verifyData(const PatternSource& p, std::string_view lyric, MeterFraction meter, const StrokeGrid& grid,
                    const std::vector<std::uint8_t>& bytes)
    {
        // A throw here reaches checkPattern's PatternDataError handler, and the pattern is then
        // not appended.
        const PatternData d = PatternData::decode(bytes);
        if (d.meter != meter)
            problem(p.where, "the data says " + meterText(d.meter) + ", the meter text " + p.meter);
        if (d.events != grid.events)
            problem(p.where, "the data does not decode to the strokes written");
        // The stored lyric has blanks and dashes replaced, so both sides are compared after
        // lyricText.
        if (d.name != lyricText(lyric) || d.comment != lyricText(p.comment))
            problem(p.where, "the lyric does not read back as the name and comment written");
        for (const PatternEvent& e : d.events)
            if (e.isNote() && (!isPatternStroke(e.data1) || e.length < 0))
                problem(p.where, "stroke code " + std::to_string(e.data1) + " at tick " + std::to_string(e.time)
                                     + " is no pattern stroke or never ends");
        const std::int32_t measure = d.measureTicks();
        // endTime is in the data's own ticks and must not pass grid.measures whole measures.
        // songLength must equal that span converted to kSongTicksPerQuarter ticks, using integer
        // division.
        if (d.endTime > grid.measures * measure || d.songLength() != grid.measures * measure * kSongTicksPerQuarter / d.division)
            problem(p.where, "the strokes do not end inside the pattern's " + std::to_string(grid.measures) + " measure(s)");
    }

    const LibrarySource& source_;
    CompiledLibrary out_;
    std::set<std::int32_t> styleIds_;
    std::set<std::string> styleNames_;
    std::set<std::int32_t> patternIds_;
    std::set<std::string> lyricNames_;
    std::set<std::int32_t> styleNumbers_;
    std::set<std::string> stylePatternNames_;
};

} // namespace

// For example, style "6/8 Ballad" with pattern "Verse" gives "6-8 Ballad Verse".
std::string factoryLyricName(const StyleSource& style, const PatternSource& pattern)
{
    // The lyric's first "/" ends the name, and "6/8 Ballad" must not end it.
    std::string lyric = style.name + " " + pattern.name;
    std::replace(lyric.begin(), lyric.end(), '/', '-');
    return lyric;
}

CompiledLibrary compileLibrarySource(const LibrarySource& source)
{
    return SourceChecker(source).run();
}

} // namespace ptx
