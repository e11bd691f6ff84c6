// plektora strum: plays strokes on a chord's voicing (or on voiced pitches
// given as they are) through the strum generator, and prints every note:
// time offset, string, pitch, channel, velocity and length.
//
//   plektora strum (--chord SYMBOL | --voicing P1,P2,...) (--stroke CODE | --strokes "17@0 18@250 19@500")
//                  [--velocity V] [--previous-ms T] [--set CODE=VALUE ...] [--json]
//
// The sequence form also prints the note-offs the strokes cause (a later
// note on a string, a length running out). Channels count from 0.

#include "chords/Chord.h"
#include "chords/ChordSymbolParser.h"
#include "chords/ChordVoicer.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/KnobAssignments.h"
#include "knobs/KnobSet.h"
#include "strum/StrumGenerator.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ptx::cli {

namespace {

// Caps how many CODE@MS items parseStrokes accepts; the check runs before each push, so at most
// this many strokes are played.
constexpr int kMostStrokes = 1000;
constexpr int kLatestStrokeMs = 600000; // ten minutes
// Bounds the play loop: with a last stroke at 600000 ms, strings still pending are serviced up to
// 660000 ms at most.
constexpr int kLongestTailMs = 60000;   // notes still sounding are listed this long after the last stroke

// Exactly one of chord and voicing, and exactly one of stroke and strokes, must be set; runStrum
// checks this, because CLI11's excludes only forbids giving both, not giving neither.
struct StrumOptions {
    std::optional<std::string> chord;
    std::optional<std::string> voicing;
    std::optional<int> stroke;
    std::optional<std::string> strokes;
    int velocity = 100;
    std::optional<int> previousMs;
    std::vector<std::string> settings;
    bool json = false;
};

// A parsed stroke: a code that findStroke knows, and a start time t in ms from 0, within
// 0..kLatestStrokeMs.
struct TimedStroke {
    int code = 0;
    int t = 0;
};

// One start or end of a string note. For an end, off is true and velocity and length stay 0;
// printRows shows "off" in their place.
struct Row {
    int t = 0;
    int string = 0;
    int pitch = 0;
    int channel = 0;
    int velocity = 0;
    int length = 0;
    bool off = false;
};

// Lists what the strings do, at the time the command has reached.
class RowRecorder : public NoteOutput {
public:
    // MIDI sends and display events are dropped; only the string callbacks below make rows.
    void sendNote(std::uint8_t, int, int) noexcept override {}
    void postDisplay(DisplayEvent) noexcept override {}
    void stringNoteStarted(int string, int pitch, int channel, int velocity, int length) noexcept override
    {
        // play sets now before each millisecond's strokes and service call, so each row carries
        // the millisecond at which the generator reported it.
        rows.push_back({now, string, pitch, channel, velocity, length, false});
    }
    void stringNoteEnded(int string, int pitch, int channel) noexcept override
    {
        rows.push_back({now, string, pitch, channel, 0, 0, true});
    }

    int now = 0;
    std::vector<Row> rows;
};

// from_chars must consume the whole text: "12x", an empty item, a leading space or '+', and values
// beyond int range all fail.
int parseInt(const std::string& text, const char* what)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || p != end)
        throw BadInput(std::string(what) + ": '" + text + "' is not a whole number");
    return value;
}

void requireStrokeCode(int code)
{
    // A null result from findStroke marks an unknown code.
    if (findStroke(code) == nullptr)
        throw BadInput("--stroke: " + std::to_string(code) + " is no stroke code (0..22 or 128..158)");
}

StrumVoicing voicingFromPitches(const std::string& list)
{
    std::vector<int> pitches;
    std::stringstream in(list);
    std::string item;
    // Splits on commas, so "64,,52" fails on its empty item in parseInt.
    while (std::getline(in, item, ',')) {
        const int pitch = parseInt(item, "--voicing");
        if (pitch < 0 || pitch > 127)
            throw BadInput("--voicing: " + item + " is not a MIDI note (0..127)");
        pitches.push_back(pitch);
    }
    // The count must lie in 1..StrumVoicing::kMaxVoices.
    if (pitches.empty() || int(pitches.size()) > StrumVoicing::kMaxVoices)
        throw BadInput("--voicing: give 1 to 7 pitches, highest first");
    // Checking the reversed list for ascending order requires the given order to be
    // non-increasing: 64,64,52 passes, 52,64 fails.
    if (!std::is_sorted(pitches.rbegin(), pitches.rend()))
        throw BadInput("--voicing: give the pitches from the highest to the lowest");
    return StrumVoicing::fromPitches(pitches);
}

StrumVoicing voicingOf(const StrumOptions& options, const KnobSet& knobs)
{
    if (options.voicing)
        return voicingFromPitches(*options.voicing);
    // runStrum has made sure --chord is set when --voicing is absent. The chord is voiced with the
    // same KnobSet that --set changed.
    try {
        Chord chord = parseChordSymbol(*options.chord);
        ChordVoicer voicer(knobs);
        voicer.voiceChord(chord, 0, -1);
        return StrumVoicing::fromGuitarVoicing(chord.voicing);
    } catch (const ChordSymbolError& e) {
        throw BadInput(e.what());
    }
}

// Items are separated by whitespace. Each item is checked for form, then code, then time, then
// count. The stable sort orders by time and keeps the given order for equal times, so "18@250 17@0
// 19@0" plays 17 and then 19 at 0 ms, and 18 at 250 ms.
std::vector<TimedStroke> parseStrokes(const std::string& text)
{
    std::vector<TimedStroke> out;
    std::stringstream in(text);
    std::string item;
    while (in >> item) {
        const std::size_t at = item.find('@');
        if (at == std::string::npos)
            throw BadInput("--strokes: '" + item + "' is not CODE@MS");
        TimedStroke s{parseInt(item.substr(0, at), "--strokes"), parseInt(item.substr(at + 1), "--strokes")};
        requireStrokeCode(s.code);
        if (s.t < 0 || s.t > kLatestStrokeMs)
            throw BadInput("--strokes: " + item + ": the time must lie in 0.." + std::to_string(kLatestStrokeMs) + " ms");
        if (int(out.size()) == kMostStrokes)
            throw BadInput("--strokes: at most " + std::to_string(kMostStrokes) + " strokes");
        out.push_back(s);
    }
    if (out.empty())
        throw BadInput("--strokes: no stroke given");
    std::stable_sort(out.begin(), out.end(), [](const TimedStroke& a, const TimedStroke& b) { return a.t < b.t; });
    return out;
}

// Plays the strokes millisecond by millisecond, as the player's dispatch
// would: at each millisecond the strokes due first, then the strings.
std::vector<int> play(StrumGenerator& gen, RowRecorder& rec, const std::vector<TimedStroke>& strokes, int velocity)
{
    // strumTimes holds one entry per stroke, in the sorted order; runStrum pairs them by index.
    std::vector<int> strumTimes;
    std::size_t next = 0;
    const int last = strokes.back().t;
    // Runs every millisecond up to the last stroke, then continues only while the strings still
    // have pending work, stopping at last + kLongestTailMs. For example, a single stroke at 0 ms
    // runs for at most 60001 iterations.
    for (int t = 0; t <= last || (gen.strings().pending() > 0 && t <= last + kLongestTailMs); ++t) {
        rec.now = t;
        // Because the strokes are sorted, next only moves forward. Every stroke due at t is
        // started before service(t) runs.
        for (; next < strokes.size() && strokes[next].t == t; ++next) {
            const Stroke stroke = strokeFromCode(strokes[next].code, velocity, Millis{t});
            strumTimes.push_back(gen.prepare(stroke).strumMs);
            gen.playStroke(stroke);
        }
        gen.service(Millis{t});
    }
    return strumTimes;
}

// The "off" key appears only on note ends, so a start has no "off" field at all.
nlohmann::json rowJson(const Row& r)
{
    nlohmann::json j = {{"t", r.t}, {"string", r.string}, {"pitch", r.pitch}, {"channel", r.channel},
        {"velocity", r.velocity}, {"length", r.length}};
    if (r.off)
        j["off"] = true;
    return j;
}

void printRows(const std::vector<Row>& rows)
{
    std::printf("%6s %6s %6s %7s %8s %6s\n", "t", "string", "pitch", "channel", "velocity", "length");
    for (const Row& r : rows) {
        if (r.off)
            std::printf("%6d %6d %6d %7d %8s %6s\n", r.t, r.string, r.pitch, r.channel, "off", "");
        else
            std::printf("%6d %6d %6d %7d %8d %6d\n", r.t, r.string, r.pitch, r.channel, r.velocity, r.length);
    }
}

void runStrum(const StrumOptions& o)
{
    // Comparing the two has_value results catches both the neither case and the both case.
    if (o.chord.has_value() == o.voicing.has_value())
        throw BadInput("give either --chord or --voicing");
    if (o.stroke.has_value() == o.strokes.has_value())
        throw BadInput("give either --stroke or --strokes");
    if (o.velocity < 1 || o.velocity > 127)
        throw BadInput("--velocity must lie in 1..127");
    if (o.previousMs && (*o.previousMs < 0 || *o.previousMs > kLatestStrokeMs))
        throw BadInput("--previous-ms must lie in 0.." + std::to_string(kLatestStrokeMs));
    if (o.stroke)
        requireStrokeCode(*o.stroke);

    // The Knobs are set before the voicing and the generator are made, so --set shapes both the
    // voicing of --chord and the strumming.
    auto knobs = std::make_unique<KnobSet>();
    applyKnobAssignments(*knobs, o.settings);
    RowRecorder rec;
    auto gen = std::make_unique<StrumGenerator>(*knobs, rec);
    gen->setVoicing(voicingOf(o, *knobs));
    if (o.previousMs)
        gen->setPreviousStroke(Millis{-*o.previousMs});

    const bool sequence = o.strokes.has_value();
    // The single --stroke form is played at 0 ms.
    const std::vector<TimedStroke> strokes = sequence ? parseStrokes(*o.strokes) : std::vector<TimedStroke>{{*o.stroke, 0}};
    const std::vector<int> strumTimes = play(*gen, rec, strokes, o.velocity);
    std::vector<Row> rows = rec.rows;
    // Only the sequence form lists note-offs; the single form keeps just the starts.
    if (!sequence)
        std::erase_if(rows, [](const Row& r) { return r.off; });

    if (o.json) {
        nlohmann::json out;
        if (sequence) {
            out["strokes"] = nlohmann::json::array();
            for (std::size_t i = 0; i < strokes.size(); ++i)
                out["strokes"].push_back({{"code", strokes[i].code}, {"t", strokes[i].t}, {"strum_ms", strumTimes[i]}});
        } else {
            // Here strokes has one entry, so strumTimes has exactly one.
            out["strum_ms"] = strumTimes.front();
        }
        out["notes"] = nlohmann::json::array();
        for (const Row& r : rows)
            out["notes"].push_back(rowJson(r));
        std::cout << out.dump(2) << '\n';
        return;
    }
    // Each stroke line uses the same index into strokes and strumTimes.
    for (std::size_t i = 0; i < strokes.size(); ++i)
        std::printf("stroke %d \"%s\" at %d ms: strum time %d ms\n", strokes[i].code,
            std::string(strokeName(strokes[i].code)).c_str(), strokes[i].t, strumTimes[i]);
    printRows(rows);
}

} // namespace

void addStrumCommand(CLI::App& app)
{
    // The shared_ptr keeps the options alive in the callback after this function returns.
    auto options = std::make_shared<StrumOptions>();
    CLI::App* cmd = app.add_subcommand("strum", "play strokes on a chord's voicing and list the string notes");
    cmd->footer("Usage: plektora strum (--chord SYMBOL | --voicing P1,P2,...) (--stroke CODE | --strokes \"CODE@MS ...\")\n"
                "                      [--velocity V] [--previous-ms T] [--set CODE=VALUE ...] [--json]");
    CLI::Option* chord =
        cmd->add_option("--chord", options->chord, "chord symbol, voiced with the current Knobs (e.g. E, Am7, C/G)");
    CLI::Option* voicing =
        cmd->add_option("--voicing", options->voicing, "voiced pitches, highest first, none a bass (e.g. 64,59,56,52,47,40)");
    CLI::Option* stroke = cmd->add_option("--stroke", options->stroke, "stroke code: 0..22 pattern strokes, 128..158 auditions");
    CLI::Option* strokes =
        cmd->add_option("--strokes", options->strokes, "a sequence of CODE@MS, e.g. \"17@0 18@250 19@500\"");
    // These only forbid giving both options; runStrum rejects giving neither.
    chord->excludes(voicing);
    stroke->excludes(strokes);
    cmd->add_option("--velocity", options->velocity, "input velocity 1..127 (default 100)");
    cmd->add_option("--previous-ms", options->previousMs, "time since the previous stroke, in ms");
    cmd->add_option("--set", options->settings, "set a Knob for this run, CODE=VALUE (repeatable), e.g. ARrt=30");
    cmd->add_flag("--json", options->json, "print JSON");
    cmd->callback([options] { runStrum(*options); });
}

} // namespace ptx::cli
