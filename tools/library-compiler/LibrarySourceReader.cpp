#include "tools/library-compiler/LibrarySourceReader.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

namespace ptx {

// Parts that are zero are left out, so {"styles/a.txt", 12, 0} gives "styles/a.txt:12:" and a
// whole-file problem gives just "styles/a.txt:".
std::string SourceLocation::text() const
{
    std::string t = file + ":";
    if (line > 0)
        t += std::to_string(line) + ":";
    if (column > 0)
        t += std::to_string(column) + ":";
    return t;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Words of one source line, each with the column it starts at.
class LineCursor {
public:
    // Holds only a view, so the line's text must outlive the cursor.
    explicit LineCursor(std::string_view line) : line_(line) {}

    // Both atEnd and column skip blanks first, so trailing spaces and tabs count as the end and
    // column points at the next word rather than at a blank.
    bool atEnd()
    {
        skipBlanks();
        return pos_ >= line_.size();
    }
    // Where the next word starts (1-based).
    int column()
    {
        skipBlanks();
        return static_cast<int>(pos_) + 1;
    }

    // The next blank-delimited word; empty at the end of the line.
    std::string_view word()
    {
        skipBlanks();
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !isBlank(line_[pos_]))
            ++pos_;
        return line_.substr(start, pos_ - start);
    }

    // The next word if it is a quoted text: its inside; nothing otherwise
    // (the cursor then stays put).
    std::optional<std::string_view> quoted(std::string_view prefix = {})
    {
        // The prefix must stand right at the cursor and be followed at once by a quote; no escapes
        // exist, so the text ends at the next quote. If either quote is missing, only the blanks
        // before it have been consumed.
        skipBlanks();
        if (line_.substr(pos_, prefix.size()) != prefix || pos_ + prefix.size() >= line_.size()
            || line_[pos_ + prefix.size()] != '"')
            return std::nullopt;
        const std::size_t open = pos_ + prefix.size() + 1;
        const std::size_t close = line_.find('"', open);
        if (close == std::string_view::npos)
            return std::nullopt;
        pos_ = close + 1;
        return line_.substr(open, close - open);
    }

    // Everything left, without the blanks around it.
    std::string_view rest()
    {
        // Consumes the whole line, so any later word() or atEnd() sees the end.
        skipBlanks();
        std::string_view r = line_.substr(pos_);
        while (!r.empty() && isBlank(r.back()))
            r.remove_suffix(1);
        pos_ = line_.size();
        return r;
    }

private:
    void skipBlanks()
    {
        while (pos_ < line_.size() && isBlank(line_[pos_]))
            ++pos_;
    }

    std::string_view line_;
    std::size_t pos_ = 0;
};

// The whole text must be digits with an optional leading minus: "12a", "+3", " 4", "" and values
// beyond int32 all give nothing.
std::optional<std::int32_t> parseInt(std::string_view text)
{
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Also drops a trailing carriage return, so CRLF text reads like LF text.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Calls `onLine(number, line)` for every line that is neither blank nor a
// comment; lines beyond the length bound are reported instead.
template <typename OnLine>
void forEachLine(const SourceText& source, std::vector<SourceProblem>& problems, OnLine onLine)
{
    // Line numbers count every physical line from 1, including the skipped ones, so reported lines
    // match the file.
    std::string_view text = source.text;
    int number = 0;
    while (!text.empty()) {
        // A last line without a newline is still read, and a final newline adds no empty line
        // because the loop stops once the text is used up.
        const std::size_t eol = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(std::min(eol + 1, text.size()));
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The length is measured after the carriage return is removed; an overlong line is
        // reported with column 0 and not parsed at all.
        if (line.size() > kMaxSourceLineBytes) {
            problems.push_back({{source.file, number, 0},
                                "line longer than " + std::to_string(kMaxSourceLineBytes) + " characters"});
            continue;
        }
        const std::string_view content = trimmed(line);
        // A comment is any line whose first non-blank character is '#'.
        if (content.empty() || content.front() == '#')
            continue;
        // The line goes on untrimmed so column numbers taken from it match the file.
        onLine(number, line);
    }
}

// ---- categories.txt ---------------------------------------------------------------

class CategoriesReader {
public:
    // Reads one categories text; rows are appended to the table named by the most recent heading.
    CategoriesReader(LibrarySource& source, std::vector<SourceProblem>& problems) : source_(source), problems_(problems) {}

    void read(const SourceText& file)
    {
        file_ = file.file;
        forEachLine(file, problems_, [this](int number, std::string_view line) { readLine(number, line); });
    }

private:
    void problem(int line, int column, std::string what) { problems_.push_back({{file_, line, column}, std::move(what)}); }

    void readLine(int number, std::string_view line)
    {
        const std::string_view content = trimmed(line);
        // forEachLine passes only lines with content, so front() always has a character.
        if (content.front() == '[')
            return readHeading(number, content);
        if (!table_) {
            problem(number, 0, "a row before the first table heading such as [Meters]");
            return;
        }
        readRow(number, line);
    }

    // The whole trimmed line, brackets included, must equal a table's heading. An unknown heading
    // clears the current table, so every row below it is reported as standing before a heading
    // instead of being put into the wrong table.
    void readHeading(int number, std::string_view heading)
    {
        const auto it = std::find_if(kSourceTables.begin(), kSourceTables.end(),
                                     [heading](const SourceTableInfo& t) { return t.heading == heading; });
        if (it == kSourceTables.end()) {
            problem(number, 0, "unknown table " + std::string(heading));
            table_.reset();
            return;
        }
        table_ = it->table;
    }

    // "3 Slow 40 84" under the tempo group heading gives id 3, text "Slow", tempo 40 to 84. Rows
    // are only appended; repeated identifiers are not looked for here.
    void readRow(int number, std::string_view line)
    {
        LineCursor cursor(line);
        CategoryRowSource row;
        row.where = {file_, number, 0};
        const int idColumn = cursor.column();
        const std::string_view idWord = cursor.word();
        const auto id = parseInt(idWord);
        if (!id) {
            problem(number, idColumn, "'" + std::string(idWord) + "' is no identifier");
            return;
        }
        row.id = *id;
        // Everything after the identifier is the row's text, inner blanks kept.
        std::string_view text = cursor.rest();
        // For tempo groups the two numbers are cut off the text first, so the empty-text check
        // then applies to the name alone.
        if (*table_ == SourceTable::TempoGroups && !splitTempoRange(number, text, row))
            return;
        if (text.empty()) {
            problem(number, 0, "row " + std::to_string(row.id) + " has no text");
            return;
        }
        row.text = std::string(text);
        source_.tables[static_cast<std::size_t>(*table_)].push_back(std::move(row));
    }

    // "Slow 40 84": the last two words are the tempo range.
    bool splitTempoRange(int number, std::string_view& text, CategoryRowSource& row)
    {
        // Takes the last word off t and trims what remains; with no blank, the whole of t is the
        // word and t becomes empty.
        const auto lastWord = [](std::string_view& t) {
            const std::size_t blank = t.find_last_of(" \t");
            const std::string_view w = blank == std::string_view::npos ? t : t.substr(blank + 1);
            t = trimmed(t.substr(0, blank == std::string_view::npos ? 0 : blank));
            return w;
        };
        // Read right to left: the last word is the highest tempo, the one before it the lowest.
        // "40 84" alone leaves no name and later fails as a row without text.
        const auto to = parseInt(lastWord(text));
        const auto from = parseInt(lastWord(text));
        if (!from || !to) {
            problem(number, 0, "a tempo group row is: identifier, name, lowest and highest tempo");
            return false;
        }
        row.tempoFrom = *from;
        row.tempoTo = *to;
        return true;
    }

    LibrarySource& source_;
    std::vector<SourceProblem>& problems_;
    std::string file_;
    // Empty before the first heading and after an unknown one; rows are rejected while it is
    // empty.
    std::optional<SourceTable> table_;
};

// ---- styles/*.txt -------------------------------------------------------------------

enum class StyleKey { Texture, Meter, Feel, Tempo, Volume, Collection, Kinds, Patches, Comment };

// Keys that map to a table take one category value; keys without a table have their own parsing in
// readKey.
struct StyleKeyInfo {
    std::string_view word;
    StyleKey key;
    std::optional<SourceTable> table; // single-valued category lines
};

// clang-format off
constexpr std::array<StyleKeyInfo, 9> kStyleKeys = {{
    {"texture",    StyleKey::Texture,    SourceTable::Textures},
    {"meter",      StyleKey::Meter,      SourceTable::Meters},
    {"feel",       StyleKey::Feel,       SourceTable::Feels},
    {"tempo",      StyleKey::Tempo,      std::nullopt},
    {"volume",     StyleKey::Volume,     SourceTable::Volumes},
    {"collection", StyleKey::Collection, SourceTable::Collections},
    {"kinds",      StyleKey::Kinds,      std::nullopt},
    {"patches",    StyleKey::Patches,    std::nullopt},
    {"comment",    StyleKey::Comment,    std::nullopt},
}};
// clang-format on

// The word a style line uses for "this category is left open".
constexpr std::string_view kOpenValue = "-";

// One instance reads every style file in turn, appending each finished style to source_.styles;
// style_ holds the block being read and keysSeen_ records which keys it has had.
class StylesReader {
public:
    StylesReader(LibrarySource& source, std::vector<SourceProblem>& problems) : source_(source), problems_(problems) {}

    void read(const SourceText& file)
    {
        file_ = file.file;
        forEachLine(file, problems_, [this](int number, std::string_view line) { readLine(number, line); });
        // A style left open at the end of a file is reported and closed here, so no block runs on
        // into the next file and the problem names the file it is in.
        if (style_) {
            problem(style_->where.line, 0, "style \"" + style_->name + "\" has no 'end' line");
            closeStyle();
        }
    }

private:
    void problem(int line, int column, std::string what) { problems_.push_back({{file_, line, column}, std::move(what)}); }

    // The first word picks the line's kind: style, end, pattern or one of kStyleKeys; anything but
    // "style" needs an open block.
    void readLine(int number, std::string_view line)
    {
        LineCursor cursor(line);
        const std::string_view first = cursor.word();
        if (first == "style")
            return openStyle(number, cursor);
        if (!style_) {
            problem(number, 0, "'" + std::string(first) + "' outside a style block");
            return;
        }
        // Words after 'end' are reported, but the block is still closed.
        if (first == "end") {
            if (!cursor.atEnd())
                problem(number, cursor.column(), "nothing may follow 'end'");
            return closeStyle();
        }
        if (first == "pattern")
            return readPattern(number, cursor);
        const auto key = std::find_if(kStyleKeys.begin(), kStyleKeys.end(),
                                      [first](const StyleKeyInfo& k) { return k.word == first; });
        if (key == kStyleKeys.end()) {
            problem(number, 0, "unknown line '" + std::string(first) + "' in a style block");
            return;
        }
        readKey(number, *key, cursor);
    }

    // A new 'style' line while a block is open first closes the old one, which also reports that
    // block's missing keys.
    void openStyle(int number, LineCursor& cursor)
    {
        if (style_) {
            problem(number, 0, "style \"" + style_->name + "\" is not closed with 'end'");
            closeStyle();
        }
        // The style is opened even with a bad identifier or name, so its lines are still read
        // instead of each being reported as outside a block.
        style_.emplace();
        style_->where = {file_, number, 0};
        keysSeen_ = 0;
        const int idColumn = cursor.column();
        const std::string_view idWord = cursor.word();
        const auto id = parseInt(idWord);
        if (!id)
            problem(number, idColumn, "'" + std::string(idWord) + "' is no style identifier");
        // A bad identifier becomes 0 and a missing name becomes empty; both were reported just
        // above.
        style_->styleId = id.value_or(0);
        const int nameColumn = cursor.column();
        const auto name = cursor.quoted();
        if (!name || !cursor.atEnd())
            problem(number, nameColumn, "a style line is: style <StyleID> \"<name>\"");
        style_->name = std::string(name.value_or(""));
    }

    void closeStyle()
    {
        // Every key in kStyleKeys, 'comment' included, must appear once per style, though a
        // comment line may be empty.
        for (const StyleKeyInfo& k : kStyleKeys)
            if ((keysSeen_ & bit(k.key)) == 0)
                problem(style_->where.line, 0, "style \"" + style_->name + "\" has no '" + std::string(k.word) + "' line");
        source_.styles.push_back(std::move(*style_));
        style_.reset();
    }

    // The nine keys use bits 0 to 8 of keysSeen_.
    static unsigned bit(StyleKey k) { return 1u << static_cast<unsigned>(k); }

    void readKey(int number, const StyleKeyInfo& key, LineCursor& cursor)
    {
        // A repeated key is reported but still read, so a later single value replaces the earlier
        // one and a later list adds to it; 'comment' may repeat freely.
        if ((keysSeen_ & bit(key.key)) != 0 && key.key != StyleKey::Comment)
            problem(number, 0, "a second '" + std::string(key.word) + "' line");
        keysSeen_ |= bit(key.key);
        // The location points at the start of the value, for later checks on what the value names.
        const SourceLocation where{file_, number, cursor.column()};
        const std::string value(cursor.rest());
        if (value.empty() && key.key != StyleKey::Comment) {
            problem(number, 0, "'" + std::string(key.word) + "' needs a value, or - for none");
            return;
        }
        // For single-valued keys "-" leaves the category unset rather than storing the dash.
        if (key.table) {
            if (value != kOpenValue)
                style_->values[static_cast<std::size_t>(*key.table)] = ValueReference{value, where};
            return;
        }
        switch (key.key) {
        case StyleKey::Kinds: return readList(value, where, style_->kinds);
        case StyleKey::Patches: return readList(value, where, style_->patches);
        case StyleKey::Tempo: return readTempo(number, value);
        case StyleKey::Comment:
            // Repeated comment lines are joined with single spaces, and an empty line adds no
            // space.
            style_->comment += (style_->comment.empty() || value.empty() ? "" : " ") + value;
            return;
        default: return;
        }
    }

    // "Steel, 12-string" or "-".
    static void readList(std::string_view value, const SourceLocation& where, std::vector<ValueReference>& into)
    {
        // "Steel, 12-string" gives "Steel" and "12-string", each trimmed and sharing the line's
        // location.
        if (value == kOpenValue)
            return;
        while (true) {
            const std::size_t comma = value.find(',');
            into.push_back({std::string(trimmed(value.substr(0, comma))), where});
            if (comma == std::string_view::npos)
                return;
            value.remove_prefix(comma + 1);
        }
    }

    // "100 76-130" (normal tempo, lowest-highest) or "-".
    void readTempo(int number, std::string_view value)
    {
        // "-" leaves all three tempo values unset.
        if (value == kOpenValue)
            return;
        LineCursor cursor(value);
        const auto tempo = parseInt(cursor.word());
        const std::string_view range = cursor.word();
        const std::size_t dash = range.find('-');
        const auto low = parseInt(range.substr(0, dash));
        const auto high = dash == std::string_view::npos ? std::nullopt : parseInt(range.substr(dash + 1));
        // "100 76-130" gives tempo 100, lowest 76, highest 130; a missing dash, an extra word or
        // any non-number rejects the whole line and sets nothing.
        if (!tempo || !low || !high || !cursor.atEnd()) {
            problem(number, 0, "a tempo line is: tempo <bpm> <lowest>-<highest>, or tempo -");
            return;
        }
        style_->tempo = tempo;
        style_->tempoLow = low;
        style_->tempoHigh = high;
    }

    // Fields are taken in order: identifier, number, quoted name, meter word, division word, an
    // optional comment="..." and then the rest of the line as the grid.
    void readPattern(int number, LineCursor& cursor)
    {
        PatternSource p;
        p.where = {file_, number, 0};
        const auto id = parseInt(cursor.word());
        const auto patternNumber = parseInt(cursor.word());
        const auto name = cursor.quoted();
        p.meter = std::string(cursor.word());
        p.division = std::string(cursor.word());
        // The comment is optional; when the next word does not start with comment=" the cursor
        // stays put and that word becomes the start of the grid.
        if (const auto comment = cursor.quoted("comment="))
            p.comment = std::string(*comment);
        // The grid's starting column is kept with the grid text.
        p.gridColumn = cursor.column();
        p.grid = std::string(cursor.rest());
        // Any missing or malformed field drops the whole pattern with one problem; meter, division
        // and grid are only checked for being present.
        if (!id || !patternNumber || !name || p.meter.empty() || p.division.empty() || p.grid.empty()) {
            problem(number, 0,
                    "a pattern line is: pattern <PatternID> <Number> \"<name>\" <meter> <division> "
                    "[comment=\"...\"] <grid>");
            return;
        }
        p.patternId = *id;
        p.number = *patternNumber;
        p.name = std::string(*name);
        style_->patterns.push_back(std::move(p));
    }

    LibrarySource& source_;
    std::vector<SourceProblem>& problems_;
    std::string file_;
    std::optional<StyleSource> style_;
    // One bit per StyleKey, cleared whenever a style opens.
    unsigned keysSeen_ = 0;
};

// The size is checked before reading, so an oversized or unreachable file is never loaded; its
// problems carry line and column 0.
std::optional<std::string> readFileText(const std::filesystem::path& path, const std::string& name,
                                        std::vector<SourceProblem>& problems)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        problems.push_back({{name, 0, 0}, "cannot read: " + ec.message()});
        return std::nullopt;
    }
    if (size > kMaxSourceFileBytes) {
        problems.push_back({{name, 0, 0}, "larger than " + std::to_string(kMaxSourceFileBytes) + " bytes"});
        return std::nullopt;
    }
    // Binary mode keeps the bytes as they are; carriage returns are removed later, line by line.
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file also clears the stream's state, so only a failure before the end counts
    // as a read error.
    if (!in && !in.eof()) {
        problems.push_back({{name, 0, 0}, "cannot read"});
        return std::nullopt;
    }
    return text;
}

} // namespace

SourceReadResult readLibrarySource(const SourceText& categories, std::span<const SourceText> styleFiles)
{
    SourceReadResult result;
    // Categories are read first, then the style files in the order given, all into the same
    // result.
    CategoriesReader(result.source, result.problems).read(categories);
    StylesReader styles(result.source, result.problems);
    for (const SourceText& file : styleFiles)
        styles.read(file);
    return result;
}

// A missing categories file is a problem, and reading goes on with empty category text.
SourceReadResult readLibrarySourceFolder(const std::filesystem::path& folder)
{
    std::vector<SourceProblem> problems;
    SourceText categories{kCategoriesFileName, {}};
    if (auto text = readFileText(folder / kCategoriesFileName, categories.file, problems))
        categories.text = std::move(*text);

    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    // Collects at most kMaxStyleFiles + 1 .txt files, one more than allowed, so that too many can
    // be detected below; a listing error stops the loop.
    for (std::filesystem::directory_iterator it(folder / kStylesFolderName, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt" && paths.size() <= kMaxStyleFiles)
            paths.push_back(it->path());
    if (ec)
        problems.push_back({{kStylesFolderName, 0, 0}, "cannot list the style files: " + ec.message()});
    if (paths.size() > kMaxStyleFiles)
        problems.push_back({{kStylesFolderName, 0, 0}, "more than " + std::to_string(kMaxStyleFiles) + " style files"});
    // Sorted by path so styles come out in the same order whatever order the directory lists them
    // in.
    std::sort(paths.begin(), paths.end());

    std::vector<SourceText> styleFiles;
    for (const auto& path : paths) {
        const std::string name = std::string(kStylesFolderName) + "/" + path.filename().string();
        if (auto text = readFileText(path, name, problems))
            styleFiles.push_back({name, std::move(*text)});
    }
    SourceReadResult result = readLibrarySource(categories, styleFiles);
    // File problems come first, then the problems found while reading the lines.
    problems.insert(problems.end(), result.problems.begin(), result.problems.end());
    result.problems = std::move(problems);
    return result;
}

} // namespace ptx
