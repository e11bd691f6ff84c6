/*
 * Parses the line-based panel description format into PanelTemplate values and serves the built-in
 * panels. Each line is split into bare words and quoted captions, and '#' starts a comment. The
 * first non-empty line must be the panel header and each later one describes a control. Every rule
 * breach throws PanelTemplateError prefixed with the source name and line number. Checks that
 * involve one line run as the line is read; spin buddies are resolved only after the whole text,
 * since a buddy may come later. builtInPanels parses the embedded texts once on first use and
 * keeps them sorted by dialog id for findPanelTemplate.
 */
#include "panels/PanelTemplate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <set>
#include <utility>

namespace ptx {

namespace {

// The template texts, generated from resources/panels/*.panel at build time.
struct EmbeddedPanel {
    const char* file;
    const char* text;
};
constexpr EmbeddedPanel kEmbeddedPanels[] = {
#define PTX_PANEL_TEXT(file, text) {file, text},
#include "PanelTexts.inc"
#undef PTX_PANEL_TEXT
};

// Used in both directions: classNamed reads a class word, and controlClassName writes one back.
constexpr std::array<std::pair<ControlClass, std::string_view>, 12> kClassNames{{
    {ControlClass::Label, "label"},
    {ControlClass::Group, "group"},
    {ControlClass::Edit, "edit"},
    {ControlClass::Trackbar, "trackbar"},
    {ControlClass::Combo, "combo"},
    {ControlClass::Check, "check"},
    {ControlClass::Radio, "radio"},
    {ControlClass::Button, "button"},
    {ControlClass::Spin, "spin"},
    {ControlClass::Swatch, "swatch"},
    {ControlClass::Graph, "graph"},
    {ControlClass::Area, "area"},
}};

// Sizes a panel can sensibly have; anything beyond is a typing slip.
constexpr int kMaxPanelSide = 4000;
// Ids, buddy ids and dialog ids all share this upper limit.
constexpr int kMaxControlId = 65535;
constexpr std::size_t kMaxCaption = 255;

struct Token {
    std::string text;
    // Set for a "..." token: quoted tokens can only be captions, and number rejects them even when
    // they contain digits.
    bool quoted = false;
};

class LineReader {
public:
    LineReader(std::string_view source, int line) : source_(source), line_(line) {}

    [[noreturn]] void fail(const std::string& what) const
    {
        // Messages take the form "source:line: what".
        throw PanelTemplateError(std::string(source_) + ":" + std::to_string(line_) + ": " + what);
    }

    std::vector<Token> split(std::string_view text) const
    {
        std::vector<Token> tokens;
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            // '#' starts a comment only where a token would begin; inside a bare word such as a#b
            // it is kept as text.
            if (c == '#')
                break;
            Token token;
            if (c == '"') {
                token.quoted = true;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    const char q = text[i++];
                    if (q == '"') {
                        closed = true;
                        break;
                    }
                    // A backslash takes the next character literally, so \" adds a quote; a
                    // backslash that ends the line is kept as is.
                    if (q == '\\' && i < text.size())
                        token.text += text[i++];
                    else
                        token.text += q;
                }
                if (!closed)
                    fail("a caption without its closing quote");
                // The length is checked after escapes are removed, so it counts the caption's
                // characters, not the source's.
                if (token.text.size() > kMaxCaption)
                    fail("a caption longer than 255 characters");
            } else {
                while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
                    token.text += text[i++];
            }
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

    int number(const Token& token, int min, int max, const char* what) const
    {
        int value = 0;
        const char* first = token.text.data();
        const char* last = first + token.text.size();
        // A single leading '+' is allowed because from_chars does not accept one; "+" alone then
        // leaves an empty range and fails.
        if (!token.quoted && !token.text.empty() && *first == '+')
            ++first;
        const auto [end, error] = std::from_chars(first, last, value);
        // The whole token must be consumed, so "12px" fails where from_chars alone would read 12.
        if (token.quoted || error != std::errc() || end != last || first == last)
            fail(std::string(what) + " '" + token.text + "' is no number");
        if (value < min || value > max)
            fail(std::string(what) + " " + token.text + " outside " + std::to_string(min) + ".." + std::to_string(max));
        return value;
    }

private:
    std::string_view source_;
    int line_;
};

std::optional<ControlClass> classNamed(std::string_view name)
{
    for (const auto& [kind, text] : kClassNames)
        if (text == name)
            return kind;
    return std::nullopt;
}

void readHeader(const LineReader& reader, const std::vector<Token>& tokens, PanelTemplate& panel)
{
    // The header needs exactly five tokens with a quoted name, e.g. panel 101 "Mixer" 300 200.
    if (tokens.size() != 5 || tokens[0].text != "panel" || !tokens[2].quoted)
        reader.fail("expected: panel <dialog id> \"<name>\" <width> <height>");
    panel.dialogId = reader.number(tokens[1], 1, kMaxControlId, "dialog id");
    panel.name = tokens[2].text;
    panel.width = reader.number(tokens[3], 1, kMaxPanelSide, "width");
    panel.height = reader.number(tokens[4], 1, kMaxPanelSide, "height");
}

void readOption(const LineReader& reader, const Token& token, PanelControl& control)
{
    const std::string& o = token.text;
    if (o == "group")
        control.groupStart = true;
    else if (o == "right")
        control.rightAligned = true;
    else if (o == "bold")
        control.bold = true;
    else if (o.starts_with("buddy="))
        control.buddy = reader.number({o.substr(6)}, 0, kMaxControlId, "buddy");
    else if (o.starts_with("step="))
        control.step = reader.number({o.substr(5)}, -32768, 32767, "step");
    else
        reader.fail("unknown option '" + o + "'");
}

PanelControl readControl(const LineReader& reader, const std::vector<Token>& tokens, const PanelTemplate& panel)
{
    if (tokens.size() < 6)
        reader.fail("expected: <id|-> <class> <x> <y> <width> <height> [\"caption\"] [options]");
    PanelControl control;
    // "-" marks a control without an id, stored as -1, which find and the duplicate check skip.
    control.id = tokens[0].text == "-" ? -1 : reader.number(tokens[0], 0, kMaxControlId, "id");
    const auto kind = classNamed(tokens[1].text);
    if (!kind)
        reader.fail("unknown control class '" + tokens[1].text + "'");
    control.kind = *kind;
    control.x = reader.number(tokens[2], 0, kMaxPanelSide, "x");
    control.y = reader.number(tokens[3], 0, kMaxPanelSide, "y");
    control.width = reader.number(tokens[4], 1, kMaxPanelSide, "width");
    control.height = reader.number(tokens[5], 1, kMaxPanelSide, "height");
    std::size_t next = 6;
    // A caption is accepted only directly after the six fixed fields; options follow it.
    if (next < tokens.size() && tokens[next].quoted)
        control.caption = tokens[next++].text;
    for (; next < tokens.size(); ++next) {
        if (tokens[next].quoted)
            reader.fail("a second caption");
        readOption(reader, tokens[next], control);
    }
    // A control must fit inside the header's size: in a 200-wide panel, x 150 with width 60
    // reaches 210 and fails. The header must already have been read, which parsePanelTemplate
    // ensures.
    if (control.x + control.width > panel.width || control.y + control.height > panel.height)
        reader.fail("the control reaches outside the panel (" + std::to_string(panel.width) + " x " +
                    std::to_string(panel.height) + ")");
    // A spin needs both a buddy and a nonzero step, while any other control must keep buddy
    // negative and step 0.
    if (control.kind == ControlClass::Spin && (control.buddy < 0 || control.step == 0))
        reader.fail("a spin button needs buddy=<edit id> and a step");
    if (control.kind != ControlClass::Spin && (control.buddy >= 0 || control.step != 0))
        reader.fail("buddy and step belong to spin buttons");
    if (control.groupStart && control.kind != ControlClass::Radio)
        reader.fail("only radio buttons start a group");
    return control;
}

// Radio buttons after the first of a group carry no id; the first one does.
void checkRadios(const LineReader& reader, const PanelControl& control, bool inGroup)
{
    if (control.kind != ControlClass::Radio)
        return;
    // The first radio carries the id that knobOf turns into the Knob.
    if (control.groupStart && control.id < 0)
        reader.fail("the first radio button of a group carries the Knob's id");
    // inGroup is true only when the previous control was a radio, so any other control in between
    // ends the group.
    if (!control.groupStart && (!inGroup || control.id >= 0))
        reader.fail("a radio button outside a group (the first one takes the `group` option)");
}

} // namespace

const PanelControl* PanelTemplate::find(int id) const noexcept
{
    if (id < 0)
        return nullptr;
    for (const PanelControl& control : controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

PanelTemplate parsePanelTemplate(std::string_view text, std::string_view source)
{
    PanelTemplate panel;
    bool haveHeader = false;
    bool inRadioGroup = false;
    std::set<int> ids;
    int lineNumber = 0;
    std::size_t at = 0;
    // Using <= processes a last line that lacks a trailing newline; a trailing newline just yields
    // one more empty line, which is skipped.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // Blank and comment lines are counted too, so error lines match the source text.
        ++lineNumber;
        const LineReader reader(source, lineNumber);
        const std::vector<Token> tokens = reader.split(line);
        if (tokens.empty())
            continue;
        // Whatever the first non-empty line holds is read as the header, so a control before it
        // fails there.
        if (!haveHeader) {
            readHeader(reader, tokens, panel);
            haveHeader = true;
            continue;
        }
        PanelControl control = readControl(reader, tokens, panel);
        // The line is kept so the later buddy check can report the spin's own line.
        control.line = lineNumber;
        checkRadios(reader, control, inRadioGroup);
        inRadioGroup = control.kind == ControlClass::Radio;
        // Only real ids are checked for duplicates; many controls may carry -1.
        if (control.id >= 0 && !ids.insert(control.id).second)
            reader.fail("id " + std::to_string(control.id) + " appears twice");
        panel.controls.push_back(std::move(control));
    }
    if (!haveHeader)
        throw PanelTemplateError(std::string(source) + ": no panel line");
    // This check runs after all lines are read because a buddy edit may be declared after its
    // spin.
    for (const PanelControl& control : panel.controls)
        if (control.kind == ControlClass::Spin) {
            const PanelControl* buddy = panel.find(control.buddy);
            if (buddy == nullptr || buddy->kind != ControlClass::Edit)
                LineReader(source, control.line).fail("buddy " + std::to_string(control.buddy) + " is no edit of the panel");
        }
    return panel;
}

std::span<const PanelTemplate> builtInPanels()
{
    // A function-local static is initialised once, on first call; a parse error throws out of that
    // call, and the language retries the initialisation on the next call.
    static const std::vector<PanelTemplate> panels = [] {
        std::vector<PanelTemplate> all;
        for (const EmbeddedPanel& embedded : kEmbeddedPanels)
            all.push_back(parsePanelTemplate(embedded.text, embedded.file));
        // Sorting makes the span's order independent of the order in PanelTexts.inc; duplicate
        // dialog ids are not rejected, and findPanelTemplate returns the first one.
        std::sort(all.begin(), all.end(),
                  [](const PanelTemplate& a, const PanelTemplate& b) { return a.dialogId < b.dialogId; });
        return all;
    }();
    return panels;
}

const PanelTemplate* findPanelTemplate(std::int32_t dialogId) noexcept
{
    for (const PanelTemplate& panel : builtInPanels())
        if (panel.dialogId == dialogId)
            return &panel;
    return nullptr;
}

std::string_view controlClassName(ControlClass kind) noexcept
{
    for (const auto& [k, text] : kClassNames)
        if (k == kind)
            return text;
    // "?" is returned for any class missing from kClassNames.
    return "?";
}

} // namespace ptx
