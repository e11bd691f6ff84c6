/*
 * Turns a text chart into a ChartSketch. splitLines bounds the text, drops a byte-order mark and
 * splits it into numbered lines. parse skips blank lines and lines starting with '#', and sends
 * each other line to a SketchWriter: a line whose text before its first colon is a single word of
 * letters is a setting, and any other line holds measures. Meter, part, style and pattern settings
 * wait in the writer until beginMeasure applies them to the next measure. finish rejects settings
 * that no measure follows, and a chart with no measures. Every error is a TextChartError carrying
 * the line and the character column.
 */
#include "song/TextChart.h"

#include "chords/ChordSymbolParser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ptx {

TextChartError::TextChartError(TextPlace place, const std::string& problem)
    : std::runtime_error("line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ": " +
                         problem),
      place_(place), problem_(problem)
{
}

namespace {

// Being [[noreturn]], it lets callers such as settingNamed end on a failure without a return
// statement.
[[noreturn]] void fail(TextPlace place, const std::string& problem)
{
    throw TextChartError(place, problem);
}

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// ---- lines and words --------------------------------------------------------------

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

// Columns count characters, not bytes: a chord symbol may hold a "Δ".
int columnOf(std::string_view line, std::size_t byteOffset) noexcept
{
    int column = 1;
    for (std::size_t i = 0; i < byteOffset && i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80)
            ++column;
    return column;
}

struct Word {
    std::string_view text;
    TextPlace place;
};

// One line of the text with its number, and the words of any part of it.
struct Line {
    std::string_view text;
    int number = 0;

    TextPlace at(std::size_t byteOffset) const noexcept { return {number, columnOf(text, byteOffset)}; }

    // Blank-separated words of text[from, to).
    std::vector<Word> words(std::size_t from, std::size_t to) const
    {
        std::vector<Word> out;
        std::size_t i = from;
        // Runs of blanks are skipped and each non-empty run is kept with its place. For "  Am  G"
        // this gives Am at column 3 and G at column 7.
        while (i < to) {
            while (i < to && isBlank(text[i]))
                ++i;
            const std::size_t start = i;
            while (i < to && !isBlank(text[i]))
                ++i;
            if (i > start)
                out.push_back({text.substr(start, i - start), at(start)});
        }
        return out;
    }

    // text[from, to) without blanks at either end, with the place it starts.
    Word trimmed(std::size_t from, std::size_t to) const
    {
        // Clamping keeps an offset past the end away from substr; such a range yields an empty
        // word placed at the end of the line.
        std::size_t begin = std::min(from, text.size());
        std::size_t end = std::min(to, text.size());
        while (begin < end && isBlank(text[begin]))
            ++begin;
        while (end > begin && isBlank(text[end - 1]))
            --end;
        return {text.substr(begin, end - begin), at(begin)};
    }
    Word rest(std::size_t from) const { return trimmed(from, text.size()); }
};

std::vector<Line> splitLines(std::string_view text)
{
    if (text.size() > kMaxTextChartBytes)
        fail({1, 1}, "a text chart holds at most " + std::to_string(kMaxTextChartBytes) + " bytes");
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<Line> lines;
    int number = 0;
    while (!text.empty()) {
        // When there is no newline, find returns npos, and min turns that into the size, so the
        // last line is taken whole.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Lines ending in CRLF lose their carriage return as well.
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back({line, ++number});
        // columnOf at the line's end, minus 1, is the line's length in characters. The error
        // points at the first character beyond the limit.
        if (columnOf(line, line.size()) - 1 > kMaxTextChartLineLength)
            fail({number, kMaxTextChartLineLength + 1},
                 "a line holds at most " + std::to_string(kMaxTextChartLineLength) + " characters");
        // Skipping one byte past the newline, without going beyond the size, means a final "\n"
        // adds no empty line, while "a\n\n" still gives "a" and "".
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// A whole word as a number in [low, high]; nothing for anything else.
std::optional<int> numberOf(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must take up the whole word, so "", "12a" and "+5" fail, as does a value outside
    // int. A value outside [low, high] fails too: numberOf("120", 40, 300) gives 120.
    if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

int numberOrFail(const Word& word, int low, int high, const std::string& what)
{
    const std::optional<int> value = numberOf(word.text, low, high);
    if (!value)
        fail(word.place, what + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                             ", not " + inQuotes(word.text));
    return *value;
}

// ---- settings ---------------------------------------------------------------------

enum class Setting { Title, Tempo, Meter, Style, Pattern, Part };

struct SettingName {
    std::string_view name;
    Setting setting;
};

// The order of this table is the order in which knownSettings lists the names in error messages.
constexpr std::array kSettingNames{
    SettingName{"title", Setting::Title},     SettingName{"tempo", Setting::Tempo},
    SettingName{"meter", Setting::Meter},     SettingName{"style", Setting::Style},
    SettingName{"pattern", Setting::Pattern}, SettingName{"part", Setting::Part},
};

bool sameLetters(std::string_view a, std::string_view b) noexcept
{
    // With ranges, equal also compares the lengths, so "tempos" does not match "tempo". Letters
    // match regardless of case.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A setting line starts with a word of letters and a colon; no chord symbol
// holds a colon, so nothing else can be taken for one.
std::optional<std::size_t> settingColon(std::string_view text)
{
    // The key is the text before the first colon of the whole line, trimmed of blanks. "Tempo :
    // 120" is a setting, while "1st: x" has a non-letter in its key and is read as a measure line.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view key = text.substr(0, colon);
    while (!key.empty() && isBlank(key.front()))
        key.remove_prefix(1);
    while (!key.empty() && isBlank(key.back()))
        key.remove_suffix(1);
    if (key.empty() || !std::ranges::all_of(key, [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return colon;
}

std::string knownSettings()
{
    std::string list;
    for (const SettingName& s : kSettingNames)
        list += (list.empty() ? "" : ", ") + std::string(s.name);
    return list;
}

Setting settingNamed(const Word& key)
{
    for (const SettingName& s : kSettingNames)
        if (sameLetters(s.name, key.text))
            return s.setting;
    // An unknown key fails at the key's place and lists every known name.
    fail(key.place, "unknown setting " + inQuotes(key.text) + " (known: " + knownSettings() + ")");
}

bool isPowerOfTwo(int n) noexcept
{
    // n & (n - 1) clears the lowest set bit. For 8, 8 & 7 is 0, a power of two; for 6, 6 & 5 is 4,
    // not one.
    return n > 0 && (n & (n - 1)) == 0;
}

// "3/4" or "6/8 6" after the colon: beats, beat value and optionally the division.
SketchMeter meterOf(const Line& line, std::size_t colon)
{
    const std::vector<Word> parts = line.words(colon + 1, line.text.size());
    if (parts.empty() || parts.size() > 2)
        fail(line.rest(colon + 1).place,
             "a meter is written beats/beat value with an optional division, as \"3/4\" or \"6/8 6\"");
    const Word& fraction = parts[0];
    const std::size_t slash = fraction.text.find('/');
    if (slash == std::string_view::npos)
        fail(fraction.place, "a meter is written beats/beat value, as \"3/4\", not " + inQuotes(fraction.text));
    const Word beatsWord{fraction.text.substr(0, slash), fraction.place};
    // The beats are checked first, so by the time the beat value can fail, the bytes before the
    // slash are ASCII digits. The byte offset then equals the column offset: for "3/4" at column
    // 8, the 4 is at column 10.
    const Word valueWord{fraction.text.substr(slash + 1), {fraction.place.line, fraction.place.column + int(slash) + 1}};
    SketchMeter meter;
    meter.beats = std::int16_t(numberOrFail(beatsWord, 1, kMaxTextChartBeats, "the beats of a meter"));
    meter.beatValue = std::int16_t(numberOrFail(valueWord, 1, 32, "the beat value of a meter"));
    if (!isPowerOfTwo(meter.beatValue))
        fail(valueWord.place, "the beat value of a meter is 1, 2, 4, 8, 16 or 32, not " + inQuotes(valueWord.text));
    // When the beats are more than kMaxTextChartDivision, the division starts as 0, which forces
    // the line to give a division explicitly.
    meter.division = meter.beats <= kMaxTextChartDivision ? meter.beats : std::int16_t(0);
    if (parts.size() == 2)
        meter.division = std::int16_t(numberOrFail(parts[1], 1, kMaxTextChartDivision, "a division"));
    else if (meter.division == 0)
        fail(fraction.place, "a measure has at most " + std::to_string(kMaxTextChartDivision) +
                                 " slots: give a division after the meter, as \"" + std::string(fraction.text) +
                                 " 8\"");
    // Every slot must be a whole number of ticks, or chords would drift off the grid.
    if (ChartSketch::measureTicks(meter) % meter.division != 0)
        fail(parts.size() == 2 ? parts[1].place : fraction.place,
             "a measure of " + std::string(fraction.text) + " cannot be divided into " +
                 std::to_string(meter.division) + " equal slots");
    return meter;
}

// ---- the sketch as it grows ------------------------------------------------------

class SketchWriter {
public:
    void setting(const Line& line, std::size_t colon);
    void measures(const Line& line);
    ChartSketch finish(int lastLine);

private:
    void title(const Word& value);
    void tempo(const Word& value);
    void style(const Word& key, const Word& value);
    void pattern(const Word& value);
    void part(const Word& value);

    void measure(const std::vector<Word>& tokens, TextPlace place);
    void beginMeasure(TextPlace place);
    void placeTokens(const std::vector<Word>& tokens, TextPlace place);
    void repeatMeasure(const Word& token);
    void placeChord(int slot, std::uint32_t chord);
    std::uint32_t chordNamed(const Word& token);

    ChartSketch sketch_;
    SketchMeter meter_;                     // of the measures written so far
    std::optional<SketchMeter> nextMeter_;  // from the next measure on
    // The place of a meter line that has not been applied yet; finish uses it to report a meter
    // that no measure follows.
    std::optional<TextPlace> meterPlace_;
    std::optional<TextPlace> partPlace_;    // a part starts at the next measure
    std::optional<SketchPattern> nextPattern_;
    std::string style_;
    bool patternFromStyle_ = false; // nextPattern_ is a style line's pattern 1
    // Each is set on the first title or tempo line, and a second such line fails with the line
    // number of the first.
    std::optional<TextPlace> titlePlace_, tempoPlace_;
    bool partLabelSeen_ = false;
    // The chord in force at each slot of the last measure (index into the
    // sketch's chords), for "." and "%".
    std::vector<int> lastMeasure_;
    // For the measure being built, the chord index in force at each slot, with -1 where no chord
    // has sounded yet in the song.
    std::vector<int> thisMeasure_;
    // Each chord symbol is read once: its place in the sketch's chord table.
    std::unordered_map<std::string, std::uint32_t> symbols_;
};

void SketchWriter::setting(const Line& line, std::size_t colon)
{
    // The key is the trimmed text before the colon, and the value is the trimmed text after it,
    // which may be empty.
    const Word key = line.trimmed(0, colon);
    const Word value = line.rest(colon + 1);
    switch (settingNamed(key)) {
    case Setting::Title: title(value); break;
    case Setting::Tempo: tempo(value); break;
    case Setting::Meter:
        // The meter is parsed at once, so its errors point at its own line, but meter_ changes
        // only when the next measure begins.
        nextMeter_ = meterOf(line, colon);
        meterPlace_ = key.place;
        break;
    case Setting::Style: style(key, value); break;
    case Setting::Pattern: pattern(value); break;
    case Setting::Part:
        part(value);
        partPlace_ = key.place;
        break;
    }
}

// A style line alone places the style's pattern 1; a pattern line after it
// picks another.
void SketchWriter::style(const Word& key, const Word& value)
{
    if (value.text.empty() || value.text.size() > std::size_t(kMaxTextChartTitleLength))
        fail(value.place, "a style line names a style of the rhythm library");
    // style_ stays in force, so later pattern lines that give only a number refer to this style.
    style_ = value.text;
    // The measure is filled in when the next measure begins. Because a style replaces any pending
    // pattern, "pattern" followed by "style" leaves pattern 1 of the style, while "style" followed
    // by "pattern" leaves the pattern line's choice.
    nextPattern_ = SketchPattern{0, style_, 1, 0, key.place};
    patternFromStyle_ = true;
}

void SketchWriter::title(const Word& value)
{
    if (titlePlace_)
        fail(value.place, "a second title (the first is on line " + std::to_string(titlePlace_->line) + ")");
    if (value.text.empty() || value.text.size() > std::size_t(kMaxTextChartTitleLength))
        fail(value.place, "a title has 1 to " + std::to_string(kMaxTextChartTitleLength) + " characters");
    sketch_.title = value.text;
    titlePlace_ = value.place;
}

void SketchWriter::tempo(const Word& value)
{
    if (tempoPlace_)
        fail(value.place, "a second tempo (the first is on line " + std::to_string(tempoPlace_->line) + ")");
    sketch_.tempo = numberOrFail(value, kMinTextChartTempo, kMaxTextChartTempo, "a tempo in beats per minute");
    tempoPlace_ = value.place;
}

void SketchWriter::pattern(const Word& value)
{
    // "#" marks a PatternID, which needs no style. The ID's column is one more than the value's
    // because '#' is one byte.
    if (value.text.starts_with('#')) {
        const Word idWord{value.text.substr(1), {value.place.line, value.place.column + 1}};
        const int id = numberOrFail(idWord, 1, std::numeric_limits<int>::max(), "a PatternID");
        nextPattern_ = SketchPattern{0, {}, 0, id, value.place};
        patternFromStyle_ = false;
        return;
    }
    const int number = numberOrFail(value, 1, kMaxStylePatternNumber, "a pattern number");
    // A plain pattern number needs a style named on some earlier line.
    if (style_.empty())
        fail(value.place, "pattern " + std::string(value.text) +
                              " of which style? Name it on a style line first, or give a PatternID as \"#" +
                              std::string(value.text) + "\"");
    nextPattern_ = SketchPattern{0, style_, number, 0, value.place};
    patternFromStyle_ = false;
}

void SketchWriter::part(const Word& value)
{
    if (value.text.size() > std::size_t(kMaxTextChartTitleLength))
        fail(value.place, "a part label has at most " + std::to_string(kMaxTextChartTitleLength) + " characters");
    // Only the first non-empty label decides the kind: "A" makes part labels letters and "1" makes
    // them numbers. An empty label is allowed and still marks a part change.
    if (!partLabelSeen_ && !value.text.empty()) {
        sketch_.partLabelsAreLetters = !std::isdigit(static_cast<unsigned char>(value.text.front()));
        partLabelSeen_ = true;
    }
}

// A measure line: measures between bars. A bar at the start or the end of
// the line is optional; two bars side by side ("||") are one double bar.
void SketchWriter::measures(const Line& line)
{
    const std::size_t size = line.text.size();
    std::size_t from = 0;
    // The loop runs while from is at most size, so the text after the last bar is read as well.
    // With "C || G", the empty stretch between the two bars has bar equal to from and passes as a
    // double bar, while "| |" holds a blank between its bars and fails.
    while (from <= size) {
        const std::size_t bar = std::min(line.text.find('|', from), size);
        const std::vector<Word> tokens = line.words(from, bar);
        // An empty stretch before the first bar or after the last one is not a measure, so bars at
        // either end of the line are optional.
        const bool betweenBars = from > 0 && bar < size;
        if (!tokens.empty())
            measure(tokens, tokens.front().place);
        else if (betweenBars && bar > from)
            fail(line.at(from), "an empty measure: write \".\" to let the chord go on, or \"%\" to repeat a measure");
        from = bar + 1;
    }
}

void SketchWriter::measure(const std::vector<Word>& tokens, TextPlace place)
{
    beginMeasure(place);
    const int division = meter_.division;
    // Every slot starts with the last chord of the previous measure, or with -1 in the song's
    // first measure, so a leading "." continues that chord.
    thisMeasure_.assign(std::size_t(division), lastMeasure_.empty() ? -1 : lastMeasure_.back());
    if (tokens.size() == 1 && tokens.front().text == "%")
        repeatMeasure(tokens.front());
    else
        placeTokens(tokens, place);
    lastMeasure_ = thisMeasure_;
    // The count goes up only after the chords are placed, because placeChord records songLength as
    // the index of the measure being built.
    ++sketch_.songLength;
}

// What the setting lines before it placed at this measure.
void SketchWriter::beginMeasure(TextPlace place)
{
    if (sketch_.songLength >= kMaxTextChartMeasures)
        fail(place, "a song has at most " + std::to_string(kMaxTextChartMeasures) + " measures");
    const std::int16_t measure = sketch_.songLength;
    // A meter line adds an entry only if it differs from the meter in force or no meter is
    // recorded yet, so repeating the current meter adds nothing.
    if (nextMeter_ && (*nextMeter_ != meter_ || sketch_.meters.empty())) {
        meter_ = *nextMeter_;
        if (!sketch_.meters.empty() && sketch_.meters.back().measure == measure)
            sketch_.meters.back().meter = meter_;
        else
            sketch_.meters.push_back({measure, meter_});
    }
    // If no meter line comes before the first measure, that measure records meter_ as it was
    // constructed.
    if (sketch_.meters.empty())
        sketch_.meters.push_back({0, meter_});
    nextMeter_.reset();
    meterPlace_.reset();
    if (partPlace_)
        sketch_.partChanges.push_back(measure);
    partPlace_.reset();
    if (nextPattern_) {
        // A pending pattern or style takes the index of this measure.
        nextPattern_->measure = measure;
        sketch_.patterns.push_back(std::move(*nextPattern_));
    }
    nextPattern_.reset();
}

void SketchWriter::placeTokens(const std::vector<Word>& tokens, TextPlace place)
{
    const int division = meter_.division;
    const int count = int(tokens.size());
    // The number of chords must divide the slots. With 4 slots, 1, 2 or 4 chords are accepted and
    // 3 fails; for 2 chords the step is 2, so they land on slots 0 and 2.
    if (count > division || division % count != 0)
        fail(place, std::to_string(count) + " chords do not divide a measure of " + std::to_string(division) +
                        " slots");
    const int step = division / count;
    for (int i = 0; i < count; ++i) {
        const Word& token = tokens[std::size_t(i)];
        if (token.text == "%")
            fail(token.place, "\"%\" repeats a whole measure and stands alone in it");
        if (token.text == ".") {
            // The slot already shows any chord placed earlier in this measure, because placeChord
            // fills every slot up to the end.
            if (thisMeasure_[std::size_t(i * step)] < 0)
                fail(token.place, "\".\" lets the chord before it go on, but no chord comes before it");
            continue;
        }
        placeChord(i * step, chordNamed(token));
    }
}

// "%": the chords heard in the measure before, slot for slot.
void SketchWriter::repeatMeasure(const Word& token)
{
    if (lastMeasure_.empty())
        fail(token.place, "\"%\" repeats the measure before it, but none comes before it");
    // A meter change between the two measures can change the slot count, and then "%" fails.
    if (lastMeasure_.size() != thisMeasure_.size())
        fail(token.place, "\"%\" cannot repeat a measure of " + std::to_string(lastMeasure_.size()) +
                              " slots in a measure of " + std::to_string(thisMeasure_.size()));
    for (std::size_t slot = 0; slot < lastMeasure_.size(); ++slot)
        if (slot == 0 || lastMeasure_[slot] != lastMeasure_[slot - 1]) {
            placeChord(int(slot), sketch_.chords[std::size_t(lastMeasure_[slot])].chord);
        }
}

std::uint32_t SketchWriter::chordNamed(const Word& token)
{
    const std::string symbol(token.text);
    // Symbols are keyed by their exact text, so each distinct spelling is parsed once and gets its
    // own entry in the chord table.
    if (const auto known = symbols_.find(symbol); known != symbols_.end())
        return known->second;
    try {
        sketch_.chordTable.push_back(parseChordSymbol(token.text));
    } catch (const ChordSymbolError& e) {
        // A parser error is raised again at the token's place, with the parser's own text.
        fail(token.place, e.what());
    }
    const auto index = std::uint32_t(sketch_.chordTable.size() - 1);
    symbols_.emplace(symbol, index);
    return index;
}

void SketchWriter::placeChord(int slot, std::uint32_t chord)
{
    const int index = int(sketch_.chords.size());
    sketch_.chords.push_back({sketch_.songLength, std::int16_t(slot), chord});
    // The chord sounds from its slot to the end of the measure until a later chord overwrites it:
    // with 4 slots, a chord placed at slot 2 fills slots 2 and 3.
    std::fill(thisMeasure_.begin() + slot, thisMeasure_.end(), index);
}

ChartSketch SketchWriter::finish(int lastLine)
{
    const auto dangling = [](const std::optional<TextPlace>& place, const char* what) {
        if (place)
            fail(*place, std::string("no measure follows this ") + what);
    };
    dangling(meterPlace_, "meter");
    dangling(partPlace_, "part");
    // A pending pattern is reported as a dangling "style" when it came from a style line.
    if (nextPattern_)
        dangling(nextPattern_->place, patternFromStyle_ ? "style" : "pattern");
    if (sketch_.songLength == 0)
        fail({std::max(lastLine, 1), 1}, "the chart has no measures");
    return std::move(sketch_);
}

} // namespace

ChartSketch TextChartParser::parse(std::string_view text) const
{
    const std::vector<Line> lines = splitLines(text);
    SketchWriter writer;
    for (const Line& line : lines) {
        const Word content = line.rest(0);
        // A '#' as the first non-blank character makes the whole line a comment, even if it holds
        // a colon.
        if (content.text.empty() || content.text.starts_with('#'))
            continue;
        if (const std::optional<std::size_t> colon = settingColon(line.text))
            writer.setting(line, *colon);
        else
            writer.measures(line);
    }
    return writer.finish(lines.empty() ? 1 : lines.back().number);
}

} // namespace ptx
