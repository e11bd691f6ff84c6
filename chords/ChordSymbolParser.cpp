#include "chords/ChordSymbolParser.h"

#include "chords/Chord.h"
#include "chords/ChordType.h"
#include "platform/TextTrim.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ptx {
namespace {

constexpr std::size_t kLongestSymbol = 64; // longer text is no chord symbol

// Spellings of the table's types beyond their own plain names, written as
// people write them. Brackets, commas, blanks and "/" are ignored and
// alterations may come in any order, so "7(b9,#11)" and "7#11b9" are one key.
struct Alias {
    std::string_view text;
    int typeIndex;
};

// clang-format off
constexpr Alias kAliases[] = {
    {"", 0}, {"M", 0}, {"maj", 0}, {"major", 0},
    {"m", 36}, {"-", 36}, {"mi", 36}, {"min", 36}, {"minor", 36},
    {"maj7", 7}, {"M7", 7}, {"ma7", 7}, {"j7", 7}, {"Δ", 7}, {"Δ7", 7}, {"∆", 7}, {"∆7", 7},
    {"-7", 39}, {"mi7", 39}, {"min7", 39},
    {"ø", 41}, {"ø7", 41}, {"-7b5", 41}, {"mi7b5", 41}, {"min7b5", 41},
    {"o7", 65}, {"°7", 65}, {"dim", 65}, {"o", 65}, {"°", 65},
    {"+", 66}, {"+5", 66}, {"#5", 66},
    {"+7", 4}, {"7+", 4}, {"7+5", 4}, {"aug7", 4}, {"7aug", 4},
    {"sus4", 58},
    {"7sus4", 59},
    {"9sus4", 60},
    {"7sus4b9", 61},
    {"13sus4", 62},
    {"13sus4b9", 63},
    {"maj7sus4", 64}, {"M7sus4", 64}, {"M7sus", 64},
    {"add9", 11}, {"add2", 11}, {"2", 11},
    {"6add9", 12},
    {"M9", 22}, {"Δ9", 22}, {"∆9", 22},
    {"M13", 24}, {"Δ13", 24}, {"∆13", 24},
    {"7add13", 6},
    {"-6", 37}, {"mi6", 37}, {"min6", 37},
    {"-9", 46}, {"mi9", 46}, {"min9", 46},
    {"-11", 54}, {"mi11", 54}, {"min11", 54},
    {"-13", 47}, {"mi13", 47}, {"min13", 47},
    {"-69", 45}, {"m6add9", 45},
    {"-add9", 44}, {"madd9", 44}, {"madd2", 44},
    {"madd11", 52}, {"madd4", 52},
    {"mmaj7", 42}, {"mM7", 42}, {"-maj7", 42}, {"mΔ7", 42}, {"-Δ7", 42}, {"m∆7", 42}, {"-∆7", 42},
    {"mmaj713", 43}, {"mM713", 43},
    {"mmaj9", 48}, {"mM9", 48},
    {"mmaj13", 49}, {"mM13", 49},
    {"m+", 38}, {"m#5", 38},
    // The dominant rows with a 3rd and an 11th share their display names with
    // the sus rows; by name they read as the sus chords, these keys reach them.
    {"13add11", 32},
    {"13b9add11", 34},
};
// clang-format on

bool isDigit(char c) noexcept { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlphanumeric(char c) noexcept { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// An alteration (b5, #11, ...) begins at a sign between two digits' worth of
// text: after the chord's number and before its own ("7b9", not "mb6").
bool isAlterationStart(std::string_view text, std::size_t i) noexcept
{
    return (text[i] == 'b' || text[i] == '#') && i > 0 && i + 1 < text.size() && isDigit(text[i + 1])
        && isDigit(text[i - 1]);
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at).starts_with(from)) {
            out += to;
            at += from.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

// The key a type suffix is looked up by: accidental signs as letters, no
// brackets, commas, blanks or slashes, and the alterations after the first
// one sorted, so their order does not matter.
std::string suffixKey(std::string_view suffix)
{
    const std::string signs = replaceAll(replaceAll(suffix, "♭", "b"), "♯", "#");
    std::string text;
    for (std::size_t i = 0; i < signs.size(); ++i) {
        const char c = signs[i];
        // A slash between two alterations ("6/9", "b5/b9") separates them;
        // any other slash is no part of a type and makes the key unknown.
        const bool separatingSlash = c == '/' && i > 0 && i + 1 < signs.size() && isAlphanumeric(signs[i - 1])
            && isAlphanumeric(signs[i + 1]);
        if (c != '(' && c != ')' && c != ',' && c != ' ' && !separatingSlash)
            text += c;
    }
    std::size_t head = text.size();
    for (std::size_t i = 0; i < text.size() && head == text.size(); ++i)
        if (isAlterationStart(text, i))
            head = i;
    std::vector<std::string> alterations;
    for (std::size_t i = head; i < text.size();) {
        std::size_t end = i + 1;
        while (end < text.size() && !(text[end] == 'b' || text[end] == '#'))
            ++end;
        alterations.emplace_back(text.substr(i, end - i));
        i = end;
    }
    std::sort(alterations.begin(), alterations.end());
    std::string key = text.substr(0, head);
    for (const std::string& a : alterations)
        key += a;
    return key;
}

const std::map<std::string, int>& suffixTable()
{
    static const std::map<std::string, int> table = [] {
        std::map<std::string, int> t;
        for (int row = 0; row < kBassOnlyTypeIndex; ++row) {
            Chord chord;
            chord.typeIndex = std::int16_t(row);
            t[suffixKey(chord.plainTypeName())] = row; // a later row keeps a repeated name
        }
        for (const Alias& alias : kAliases)
            t.emplace(suffixKey(alias.text), alias.typeIndex);
        return t;
    }();
    return table;
}

struct NoteText {
    int letter = -1;
    int accidental = 0;
    std::size_t length = 0;
};

constexpr std::string_view kLetters = "CDEFGAB";

// A note name at the start of `text`: a capital letter and an optional #, b, ♯ or ♭.
NoteText readNote(std::string_view text) noexcept
{
    NoteText note;
    if (text.empty() || kLetters.find(text[0]) == std::string_view::npos)
        return note;
    note.letter = int(kLetters.find(text[0]));
    note.length = 1;
    const std::string_view rest = text.substr(1);
    constexpr std::pair<std::string_view, int> kAccidentals[] = {{"#", 1}, {"b", -1}, {"♯", 1}, {"♭", -1}};
    for (const auto& [sign, value] : kAccidentals) {
        if (rest.starts_with(sign)) {
            note.accidental = value;
            note.length += sign.size();
            break;
        }
    }
    return note;
}

NoteName noteOf(const NoteText& text) noexcept
{
    NoteName note;
    note.letter = text.letter;
    note.accidental = text.accidental;
    return note;
}


bool isNoChord(std::string_view text) noexcept
{
    return text == "N.C." || text == "N.C" || text == "NC" || text == "NC.";
}

[[noreturn]] void unknown(std::string_view symbol)
{
    throw ChordSymbolError("unknown chord symbol \"" + std::string(symbol) + "\"");
}

} // namespace

Chord parseChordSymbol(std::string_view symbol)
{
    if (symbol.size() > kLongestSymbol)
        throw ChordSymbolError("chord symbol longer than " + std::to_string(kLongestSymbol) + " characters");
    const std::string_view text = trimmed(symbol);
    Chord chord;
    if (isNoChord(text))
        return chord;
    const NoteText root = readNote(text);
    if (root.letter < 0)
        unknown(symbol);
    std::string_view suffix = text.substr(root.length);

    // A slash bass is a "/" followed by nothing but a note name; "6/9" is none.
    if (const std::size_t slash = suffix.rfind('/'); slash != std::string_view::npos) {
        const std::string_view after = trimmed(suffix.substr(slash + 1));
        const NoteText bass = readNote(after);
        if (bass.letter >= 0 && bass.length == after.size()) {
            chord.bass = noteOf(bass);
            suffix = suffix.substr(0, slash);
        }
    }

    const auto& table = suffixTable();
    const auto found = table.find(suffixKey(trimmed(suffix)));
    if (found == table.end())
        unknown(symbol);
    chord.root = noteOf(root);
    chord.typeIndex = std::int16_t(found->second);
    return chord;
}

} // namespace ptx
