// The chord type table. Each row is written as the table reads on paper —
// code, display name, tones as semitone:degree, recognition intervals with
// "*" on the omittable ones, the main and root-bass marks, and the guitar
// shapes separated by "/" — and is parsed into a ChordType at compile time,
// so a malformed row stops the build instead of shipping.

#include "chords/ChordType.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace ptx {
namespace {

// Named constants so the main and root-bass columns of the row table read as words rather than
// bare true/false.
constexpr bool yes = true;
constexpr bool no = false;

// One row exactly as written in kRows. The cells stay text until makeType parses them. `index` is
// only a cross-check: buildTable requires it to equal the row's position.
struct RowText {
    int index;
    int code;
    std::string_view displayName;
    std::string_view tones;
    std::string_view intervals;
    bool main;
    bool rootBass;
    std::string_view shapes;
};

// clang-format off
constexpr RowText kRows[] = {
    //   code   display name    tones (semitone:degree)           recognition     main root shapes (over C = 36)
    { 0, 21101, " ",            "0:1 4:3 7:5",                    "4* 7*",        yes, no,  "36 40 43 / 43 48 52 / 40 43 48"},
    { 1, 21102, ".6",           "0:1 4:3 7:5 9:6",                "4* 7* 9",      no,  no,  "36 40 43 45 / 36 40 43 45 48 / 40 43 45 48 52"},
    { 2, 21103, ".7",           "0:1 4:3 7:5 10:7",               "4* 7* 10",     yes, no,  "36 40 43 46 / 40 43 46 48 / 43 46 48 52 / 46 48 52 55"},
    { 3, 21104, ".7[b5]",       "0:1 4:3 6:5 10:7",               "4* 6 10",      no,  no,  "40 42 46 48 / 46 48 52 54 58 / 40 42 46 48 52 / 46 48 52 54"},
    { 4, 21105, ".7[#5]",       "0:1 4:3 8:5 10:7",               "4* 8 10",      no,  no,  "46 48 52 56 / 40 44 46 48 / 40 44 46 48 52"},
    { 5, 21106, ".7[b5/b13]",   "0:1 4:3 6:5 8:13 10:7",          "4* 6 8 10",    no,  no,  "46 48 52 54 56 / 36 52 54 56 58 60 / 36 54 56 58 60 64"},
    { 6, 21107, ".7[13]",       "0:1 4:3 9:13 10:7",              "4* 7* 9 10",   no,  no,  "46 48 52 57 / 36 40 45 46 48 / 40 45 46 48 52"},
    { 7, 21108, "maj.7",        "0:1 4:3 7:5 11:7",               "4* 7* 11",     yes, no,  "47 48 52 55 / 36 40 43 47 / 40 47 48 / 43 47 48 52"},
    { 8, 21109, "maj.7[b5]",    "0:1 4:3 6:5 11:7",               "4* 6 11",      no,  yes, "47 52 54 / 40 42 47 / 42 47 52"},
    { 9, 21110, "maj.7[#5]",    "0:1 4:3 8:5 11:7",               "4* 8 11",      no,  yes, "40 44 47 / 47 52 56 / 44 47 52"},
    {10, 21111, "maj.7[13]",    "0:1 4:3 7:5 9:13 11:7",          "4* 7* 9 11",   no,  no,  "47 48 52 57 / 36 52 57 59"},
    {11, 21201, "(add9)",       "0:1 4:3 7:5 2:9",                "2 4* 7*",      no,  no,  "36 40 43 50 / 36 43 50 52 / 36 50 55 60 / 43 48 50 52 55"},
    {12, 21202, ".6,9",         "0:1 4:3 7:5 9:6 2:9",            "2 4* 7* 9",    no,  no,  "40 43 45 48 50 / 45 48 50 52 55 / 43 48 50 52 57 / 36 50 52 55 57 60 / 36 55 57 60 62 64"},
    {13, 21203, ".9",           "0:1 4:3 7:5 10:7 2:9",           "2 4* 7* 10",   no,  no,  "46 48 50 52 55 / 40 46 48 50 / 36 38 40 43 46 / 36 50 52 55 58 60"},
    {14, 21204, ".7[b9]",       "0:1 4:3 7:5 10:7 1:9",           "1 4* 7* 10",   no,  no,  "40 46 48 49 / 36 37 40 43 46 / 46 48 49 52 55 / 43 46 48 49 52"},
    {15, 21205, ".7[#9]",       "0:1 4:3 7:5 10:7 3:9",           "3 4 7* 10*",   no,  no,  "46 48 51 52 55 / 46 48 51 52 58 / 40 46 48 51 / 36 51 52 55 58 60"},
    {16, 21206, ".9[b5]",       "0:1 4:3 6:5 10:7 2:9",           "2 4* 6 10",    no,  no,  "46 48 50 52 54 / 36 52 54 58 60 62 / 36 50 54 58"},
    {17, 21207, ".7[b5/b9]",    "0:1 4:3 6:5 10:7 1:9",           "1 4* 6 10",    no,  no,  "36 52 54 58 60 61 / 46 48 49 52 54 / 36 49 52 54 58"},
    {18, 21208, ".7[b5/#9]",    "0:1 4:3 6:5 10:7 3:9",           "3 4 6 10*",    no,  no,  "36 52 54 58 60 63 / 46 48 51 52 54"},
    {19, 21209, ".9[#5]",       "0:1 4:3 8:5 10:7 2:9",           "2 4* 8 10",    no,  no,  "46 48 50 52 56 / 40 44 46 48 50"},
    {20, 21210, ".7[#5/b9]",    "0:1 4:3 8:5 10:7 1:9",           "1 4* 8 10*",   no,  no,  "46 48 49 52 56 / 40 44 46 48 49 / 36 56 58 61 64"},
    {21, 21211, ".7[#5/#9]",    "0:1 4:3 8:5 10:7 3:9",           "3 4 8 10*",    no,  no,  "46 48 51 52 56 / 40 44 46 48 51 / 36 51 52 56 58 60"},
    {22, 21212, "maj.9",        "0:1 4:3 7:5 11:7 2:9",           "2 4* 7* 11",   no,  no,  "40 47 48 50 / 47 48 50 52 55"},
    {23, 21213, "maj.7[#9]",    "0:1 4:3 7:5 11:7 3:9",           "3 4 7* 11",    no,  no,  "36 51 52 55 / 36 51 52 55 59 / 40 47 48 51"},
    {24, 21214, "maj.13",       "0:1 4:3 7:5 9:13 11:7 2:9",      "2 4* 7* 9 11", no,  no,  "36 50 52 55 57 59 / 40 45 47 48 50 / 47 48 50 52 57 / 36 55 57 59 62 64"},
    {25, 21301, ".11",          "0:1 4:3 7:5 10:7 2:9 5:11",      "2 4 5 7* 10",  no,  no,  "46 48 50 52 53"},
    {26, 21302, ".9[#11]",      "0:1 4:3 7:5 10:7 2:9 6:11",      "2 4* 6 10",    no,  no,  "46 48 50 52 54"},
    {27, 21303, ".11[b9]",      "0:1 4:3 7:5 10:7 1:9 5:11",      "1 4 5 7* 10",  no,  no,  "46 48 49 52 53"},
    {28, 21304, ".7[b9/#11]",   "0:1 4:3 7:5 10:7 1:9 6:11",      "1 4* 6 10",    no,  no,  "46 48 49 52 54"},
    {29, 21305, ".7[#9/#11]",   "0:1 4:3 7:5 10:7 3:9 6:11",      "3 4 6 10*",    no,  no,  "46 48 51 52 54"},
    {30, 21401, ".13",          "0:1 4:3 7:5 10:7 2:9 9:13",      "2 4* 7* 9 10", no,  no,  "40 45 46 48 50 / 46 48 50 52 57"},
    {31, 21402, ".13[b9]",      "0:1 4:3 7:5 10:7 1:9 9:13",      "1 4* 9 10",    no,  no,  "40 45 46 48 49 / 46 48 49 52 57"},
    {32, 21403, ".13,sus",      "0:1 4:3 7:5 10:7 2:9 5:11 9:13", "2 4* 5 9 10",  no,  no,  "41 45 46 48 50 / 46 48 50 53 57"},
    {33, 21404, ".13[#11]",     "0:1 4:3 7:5 10:7 2:9 6:11 9:13", "2 4* 6 9 10",  no,  no,  "46 48 50 54 57 / 36 54 57 58 62"},
    {34, 21405, ".13,sus-[b9]", "0:1 4:3 7:5 10:7 1:9 5:11 9:13", "1 4* 5 9 10",  no,  no,  "36 53 57 58 61 / 46 48 49 53 57"},
    {35, 21406, ".13[b9/#11]",  "0:1 4:3 7:5 10:7 1:9 6:11 9:13", "1 4* 6 9 10",  no,  no,  "36 52 54 57 58 61 / 46 48 49 54 57"},
    {36, 22101, "m",            "0:1 3:3 7:5",                    "3 7*",         yes, no,  "36 39 43 / 39 43 48 / 43 48 51"},
    {37, 22102, "m.6",          "0:1 3:3 7:5 9:6",                "3 7* 9",       no,  no,  "36 39 43 45 / 39 43 45 48 51 / 36 39 43 45 48 / 43 45 48 51 55"},
    {38, 22103, "m-[b6]",       "0:1 3:3 7:5 8:6",                "3 7* 8",       no,  yes, "36 39 43 44 / 51 56 60 / 56 60 63 / 44 48 51 55"},
    {39, 22104, "m.7",          "0:1 3:3 7:5 10:7",               "3 7* 10",      yes, no,  "36 39 43 46 / 39 46 48 / 46 48 51 55 / 43 46 48 51"},
    {40, 22105, "m.7[13]",      "0:1 3:3 7:5 9:6 10:7",           "3 7* 9 10",    no,  no,  "46 48 51 55 57 / 36 39 45 46 48"},
    {41, 22106, "m.7[b5]",      "0:1 3:3 6:5 10:7",               "3 6 10",       yes, no,  "36 39 42 46 / 36 39 42 46 48 / 46 48 51 54 / 42 46 48 51"},
    {42, 22107, "m(maj7)",      "0:1 3:3 7:5 11:7",               "3 7* 11",      yes, no,  "36 39 43 47 / 39 47 48 / 47 48 51 55 / 43 47 48 51"},
    {43, 22108, "m(maj7)13",    "0:1 3:3 7:5 9:13 11:7",          "3 7* 9 11",    no,  no,  "47 48 51 55 57 / 36 39 43 45 47"},
    {44, 22201, "m(add9)",      "0:1 3:3 7:5 2:9",                "2 3 7*",       no,  no,  "36 39 43 50 / 43 48 50 51 55"},
    {45, 22202, "m.6,9",        "0:1 3:3 7:5 9:6 2:9",            "2 3 7* 9",     no,  no,  "39 43 45 48 50 / 45 48 50 51 55 / 43 48 50 51 57 / 36 50 51 55 57 60"},
    {46, 22203, "m.9",          "0:1 3:3 7:5 10:7 2:9",           "2 3 7* 10",    no,  no,  "46 48 50 51 58 / 46 48 50 51 55 / 39 46 48 50 / 36 38 39 43 46"},
    {47, 22204, "m.13",         "0:1 3:3 7:5 9:13 10:7 2:9",      "2 3 7* 9 10",  no,  no,  "39 45 46 48 50 / 46 48 50 51 57"},
    {48, 22205, "m.9[maj7]",    "0:1 3:3 7:5 11:7 2:9",           "2 3 7* 11",    no,  no,  "39 47 48 50 / 47 48 50 51 55"},
    {49, 22206, "m.13[maj7]",   "0:1 3:3 7:5 9:13 11:7 2:9",      "2 3 7* 9 11",  no,  no,  "39 45 47 48 50 / 47 48 50 51 57 / 36 50 51 55 57 59"},
    {50, 22207, "m.9[b5]",      "0:1 3:3 6:5 10:7 2:9",           "2 3 6 10",     no,  no,  "46 48 50 51 54 / 36 51 54 58 62"},
    {51, 22208, "m.7[b9/b5]",   "0:1 3:3 6:5 10:7 1:9",           "1 3 6 10",     no,  no,  "46 48 51 54 61"},
    {52, 22301, "m(add11)",     "0:1 3:3 7:5 5:11",               "3 5 7*",       no,  no,  "43 48 51 53"},
    {53, 22302, "m.7[11]",      "0:1 3:3 7:5 10:7 5:11",          "3 5 7* 10",    no,  no,  "46 48 51 53 55 / 36 46 48 51 53 / 36 51 53 58 / 36 51 53 55 58 60 / 41 43 46 48 51"},
    {54, 22303, "m.11",         "0:1 3:3 7:5 10:7 2:9 5:11",      "2 3 5 7* 10",  no,  no,  "46 48 50 51 53 / 36 46 50 51 53 55"},
    {55, 22304, "m.7[b5/b13]",  "0:1 3:3 6:5 10:7 8:13",          "3 6* 8 10",    no,  no,  "46 48 51 56"},
    {56, 22305, "m.7[b5/11]",   "0:1 3:3 6:5 10:7 5:11",          "3* 5 6 10",    no,  no,  "42 46 48 53 / 36 48 53 54 58"},
    {57, 22306, "m.11[b5]",     "0:1 3:3 6:5 10:7 2:9 5:11",      "2 3* 5 6 10",  no,  no,  "36 42 46 50 53"},
    {58, 23101, "sus",          "0:1 5:4 7:5",                    "5 7*",         yes, no,  "36 41 43 / 41 43 48 / 43 48 53"},
    {59, 23102, ".7,sus",       "0:1 5:4 7:5 10:7",               "5 7* 10",      no,  no,  "36 41 43 46 / 41 43 46 48 / 43 46 48 53 / 46 48 53 55"},
    {60, 23103, ".9,sus",       "0:1 5:4 7:5 10:7 2:9",           "2 5 7* 10",    no,  no,  "36 46 50 53 / 46 48 50 53 55 / 36 50 53 58 60 / 41 46 48 50 / 36 53 58 62 / 46 48 50 53 58"},
    {61, 23104, ".7,sus-[b9]",  "0:1 5:4 7:5 10:7 1:9",           "1 5 7* 10",    no,  no,  "36 46 49 53 / 46 48 49 53 55 / 36 49 53 58 60 / 41 46 48 49 / 36 53 58 61 / 46 48 49 53 58"},
    {62, 23105, ".13,sus",      "0:1 5:4 7:5 10:7 2:9 9:13",      "2 5 7* 9 10",  no,  no,  "41 45 46 48 50 / 46 48 50 53 57 / 36 50 53 57 58 60 / 36 53 57 58 62"},
    {63, 23106, ".13,sus-[b9]", "0:1 5:4 7:5 10:7 1:9 9:13",      "1 5 7* 9 10",  no,  no,  "46 48 49 53 57 / 36 49 53 57 58 60 / 36 53 57 58 61"},
    {64, 23107, "maj.7,sus",    "0:1 5:4 7:5 11:7",               "5 7* 11",      no,  no,  "36 41 43 47 / 47 48 53 55 / 43 47 48 53"},
    {65, 24101, "dim.7",        "0:1 3:3 6:5 9:7",                "3* 6 9*",      yes, no,  "36 39 42 45 / 45 48 51 54 / 39 42 45 48 / 42 45 48 51"},
    {66, 25101, "aug",          "0:1 4:3 8:5",                    "4* 8",         yes, yes, "36 40 44 / 40 44 48 / 44 48 52"},
    {67, 21101, " ",            "0:1",                            "4*",           no,  yes, "36"},
};
// clang-format on

static_assert(std::size(kRows) == kChordTypeCount);

// Reads numbers and marks out of one cell of a row, at compile time only:
// a throw during constant evaluation is a build error naming the row's text.
class CellScanner {
public:
    constexpr explicit CellScanner(std::string_view text) : text_(text) {}

    // Skips blanks first, so a cell with trailing spaces still reads as finished. The parse loops
    // below use this as their loop condition, so a cell that is empty or all blanks yields no
    // entries.
    constexpr bool atEnd()
    {
        skipSpaces();
        return pos_ == text_.size();
    }
    // Consumes `c` only when it is the next non-blank character, and reports whether it did. This
    // is how the optional '*' after an interval and the '/' between shapes are detected.
    constexpr bool take(char c)
    {
        skipSpaces();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // Like take, but the character is required. Its absence throws, which during constant
    // evaluation stops the build.
    constexpr void expect(char c)
    {
        if (!take(c))
            throw std::invalid_argument("chord type row: unexpected character");
    }
    // Reads an unsigned run of decimal digits after any blanks, leaving the position on the first
    // non-digit. For example, on "36 40" it returns 36 and stops at the blank.
    constexpr int number()
    {
        skipSpaces();
        if (pos_ == text_.size() || !isDigit(text_[pos_]))
            throw std::invalid_argument("chord type row: number expected");
        int value = 0;
        while (pos_ < text_.size() && isDigit(text_[pos_]))
            value = value * 10 + (text_[pos_++] - '0');
        return value;
    }

private:
    // A hand-written ASCII test because std::isdigit cannot be used in a constant expression.
    static constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Only the plain space counts as a separator. Tabs or other characters in a cell reach
    // number() or expect() and fail there.
    constexpr void skipSpaces()
    {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The only error path of the parser. A throw reached while kTable is being built at compile time
// makes its initializer fail to be a constant expression, so the message shows up as a build
// error.
constexpr void check(bool ok, const char* what)
{
    if (!ok)
        throw std::invalid_argument(what);
}

// The accepted degrees are the same set the ChordType degrees field documents.
constexpr bool isDegree(int d)
{
    constexpr int kDegrees[] = {1, 3, 4, 5, 6, 7, 9, 11, 13};
    return std::find(std::begin(kDegrees), std::end(kDegrees), d) != std::end(kDegrees);
}

// Parses "semitone:degree" pairs. Each tone is stored as kToneRoot + semitone, which is never
// zero, so a zero entry can end the list. The `n + 1 < size` check keeps the last slot free for
// that zero, allowing at most 7 tones in 8 slots. The first pair must be exactly 0:1, and no later
// pair may repeat 0:1. Example: "0:1 4:3 7:5" gives tones 36, 40, 43 and degrees 1, 3, 5.
constexpr void parseTones(std::string_view text, ChordType& type)
{
    CellScanner cell(text);
    for (std::size_t n = 0; !cell.atEnd(); ++n) {
        check(n + 1 < type.tones.size(), "chord type row: too many tones");
        const int semitone = cell.number();
        cell.expect(':');
        const int degree = cell.number();
        check(semitone < 12 && isDegree(degree), "chord type row: bad tone");
        check((n == 0) == (semitone == 0 && degree == 1), "chord type row: the root must come first");
        type.tones[n] = static_cast<std::int16_t>(ChordType::kToneRoot + semitone);
        type.degrees[n] = static_cast<std::int16_t>(degree);
    }
}

// Intervals must lie in 1..11 and strictly ascend; this keeps zero free to act as the terminator.
// At most 6 fit in the 7 slots. A '*' right after a number sets the matching omittable flag.
// Example: "4* 7* 10" gives intervals 4, 7, 10 with omittable 1, 1, 0.
constexpr void parseIntervals(std::string_view text, ChordType& type)
{
    CellScanner cell(text);
    for (std::size_t n = 0; !cell.atEnd(); ++n) {
        check(n + 1 < type.intervals.size(), "chord type row: too many intervals");
        const int interval = cell.number();
        check(interval > 0 && interval < 12, "chord type row: interval out of the octave");
        check(n == 0 || interval > type.intervals[n - 1], "chord type row: intervals must ascend");
        type.intervals[n] = static_cast<std::int16_t>(interval);
        type.omittable[n] = cell.take('*') ? 1 : 0;
    }
}

// Notes fill the current shape until a '/' moves on to the next one. The slash check rejects an
// empty shape before a '/' and a list longer than 7 shapes. Each shape holds at most 6 ascending
// notes in 1..127, so its last slot stays zero. Example: "36 40 43 / 43 48 52 / 40 43 48" fills
// shapes 0 to 2 and leaves shapes[3][0] at 0, which shapeCount reads as the end of the list.
constexpr void parseShapes(std::string_view text, ChordType& type)
{
    CellScanner cell(text);
    std::size_t shape = 0;
    std::size_t note = 0;
    while (!cell.atEnd()) {
        if (cell.take('/')) {
            check(note > 0 && ++shape < type.shapes.size(), "chord type row: bad shape list");
            note = 0;
            continue;
        }
        auto& notes = type.shapes[shape];
        check(note + 1 < notes.size(), "chord type row: too many shape notes");
        const int pitch = cell.number();
        check(pitch > 0 && pitch < 128, "chord type row: shape note out of range");
        check(note == 0 || pitch > notes[note - 1], "chord type row: shape notes must ascend");
        notes[note++] = static_cast<std::int16_t>(pitch);
    }
    // Rejects an empty shapes cell or a trailing '/', either of which would leave the current
    // shape with no notes.
    check(note > 0, "chord type row: empty shape");
}

// Parses one row into a ChordType. The display name must be non-empty and shorter than 30
// characters, which is why the major rows are written as " " rather than "". The code is split
// into family, level and sub. A sub of zero is rejected, so 21100 fails while 21101 gives family
// 1, level 1, sub 1.
constexpr ChordType makeType(const RowText& row)
{
    ChordType type;
    check(!row.displayName.empty() && row.displayName.size() < 30, "chord type row: bad display name");
    type.displayName = row.displayName;
    parseTones(row.tones, type);
    const ChordCode code = ChordCode::fromCode(row.code);
    check(code.code() == row.code && code.sub > 0, "chord type row: bad code");
    type.family = code.family;
    type.level = code.level;
    type.sub = static_cast<std::int16_t>(code.sub);
    parseIntervals(row.intervals, type);
    type.main = row.main;
    type.rootBass = row.rootBass;
    parseShapes(row.shapes, type);
    return type;
}

// Builds every row in order. The index check together with the static_assert on the row count
// catches a missing, extra or reordered row.
constexpr std::array<ChordType, kChordTypeCount> buildTable()
{
    std::array<ChordType, kChordTypeCount> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        check(kRows[i].index == static_cast<int>(i), "chord type row: index out of order");
        table[i] = makeType(kRows[i]);
    }
    return table;
}

// Being constexpr, this forces buildTable and every check to run during compilation. At run time
// the table is plain static data.
constexpr std::array<ChordType, kChordTypeCount> kTable = buildTable();

// Counts the entries before the first zero, or returns N when there is none. The parsers always
// leave a zero after the tones, intervals and shape notes, so for those the zero is always found.
template <std::size_t N>
int countUntilZero(const std::array<std::int16_t, N>& values) noexcept
{
    const auto end = std::find(values.begin(), values.end(), std::int16_t{0});
    return static_cast<int>(end - values.begin());
}

} // namespace

// Tones are stored above 36, so the first zero marks the end of the list. For row 0, the major
// triad, this gives 3.
int ChordType::toneCount() const noexcept
{
    return countUntilZero(tones);
}

// Every stored interval is at least 1, so zero ends the list. For row 2 (".7", "4* 7* 10") this
// gives 3.
int ChordType::intervalCount() const noexcept
{
    return countUntilZero(intervals);
}

// A used shape never starts with 0, and parseShapes fills shapes without gaps, so the first shape
// starting with 0 ends the list. For row 0 this gives 3; when all 7 shapes are used, find_if
// reaches the end and the result is 7.
int ChordType::shapeCount() const noexcept
{
    const auto empty = std::find_if(shapes.begin(), shapes.end(), [](const auto& s) { return s[0] == 0; });
    return static_cast<int>(empty - shapes.begin());
}

// The span views this ChordType's own array, so for a table row it stays valid for the whole
// program. An index outside 0..shapeCount()-1 yields an empty span rather than an error.
std::span<const std::int16_t> ChordType::shape(int i) const noexcept
{
    if (i < 0 || i >= shapeCount())
        return {};
    const auto& notes = shapes[static_cast<std::size_t>(i)];
    return {notes.data(), static_cast<std::size_t>(countUntilZero(notes))};
}

std::span<const ChordType, kChordTypeCount> chordTypeTable() noexcept
{
    return kTable;
}

// Any index outside 0..67 is clamped to row 0, the major triad, so the caller always gets a valid
// row.
const ChordType& chordType(int index) noexcept
{
    if (index < 0 || index >= kChordTypeCount)
        index = 0;
    return kTable[static_cast<std::size_t>(index)];
}

// A linear scan in index order comparing family, level and sub. For example, {1, 1, 3} finds row 2
// (".7", code 21103). Because row 0 comes first, code 21101 always finds the major triad, never
// the bass-only row 67.
int findChordType(ChordCode code) noexcept
{
    const auto row = std::find_if(kTable.begin(), kTable.end(), [&](const ChordType& t) {
        return t.family == code.family && t.level == code.level && t.sub == code.sub;
    });
    return row == kTable.end() ? -1 : static_cast<int>(row - kTable.begin());
}

} // namespace ptx
