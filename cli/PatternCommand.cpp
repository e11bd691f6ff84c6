// plektora pattern show <PatternID> [--json] [--grid]: one stored pattern
// as the generator gets it — its names and comment, meter, division and
// length, and each stroke with its time, code, stroke name, velocity and
// length; --grid writes the strokes as the step grid of the library source
// (docs/library-source.md). An identifier that names no stored pattern is
// bad input (exit 2).

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/LibraryAccess.h"
#include "library/RhythmLibrary.h"
#include "strum/Pattern.h"
#include "strum/StrokeCode.h"
#include "tools/library-compiler/StrokeGrid.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

namespace ptx::cli {

namespace {

using nlohmann::ordered_json;

// Filled by CLI11 from the "show" command line. The id defaults to 0, which loadPattern would
// reject, but the positional argument is required anyway.
struct ShowOptions {
    LibraryLocation where;
    std::int32_t id = 0;
    bool json = false;
    bool grid = false;
};

// Names of the event kinds for output; the "?" after the switch covers a value outside the listed
// enumerators.
const char* kindName(PatternEventKind kind)
{
    switch (kind) {
    case PatternEventKind::Note: return "note";
    case PatternEventKind::PolyPressure: return "poly pressure";
    case PatternEventKind::Controller: return "controller";
    case PatternEventKind::Program: return "program";
    case PatternEventKind::ChannelPressure: return "channel pressure";
    case PatternEventKind::PitchBend: return "pitch bend";
    }
    return "?";
}

Pattern loadPattern(const ShowOptions& options)
{
    // The range check runs before the library is opened, so an id below 1 fails without touching
    // any file.
    if (options.id < 1)
        throw BadInput("stored patterns have identifiers from 1; " + std::to_string(options.id) + " is none");
    RhythmLibrary library;
    openLibrary(library, options.where);
    Pattern p;
    // Absence and unreadable data both come back in PatternLoad, and each is turned into its own
    // BadInput message.
    const PatternLoad load = p.readFromLibrary(library, options.id);
    if (!load.found)
        throw BadInput("no pattern " + std::to_string(options.id) + " in the rhythm library");
    if (!load.dataProblem.empty())
        throw BadInput("pattern " + std::to_string(options.id) + ": " + load.dataProblem);
    return p;
}

std::string meterOf(const Pattern& p)
{
    // Taken from the pattern data's meter: numerator 6 and denominator 8 give "6/8".
    return std::to_string(p.data.meter.numerator) + "/" + std::to_string(p.data.meter.denominator);
}

ordered_json eventJson(const PatternEvent& e)
{
    ordered_json j{{"time", e.time}};
    // Note events are strokes: data1 is the stroke code, named by strokeName, and data2 is the
    // velocity. Other events keep their kind, channel and raw data bytes.
    if (e.isNote())
        j.update({{"code", e.data1}, {"stroke", std::string(strokeName(e.data1))}, {"velocity", e.data2},
                  {"length", e.length}});
    else
        j.update({{"kind", kindName(e.kind)}, {"channel", e.channel}, {"data1", e.data1}, {"data2", e.data2}});
    return j;
}

void showJson(const Pattern& p, const ShowOptions& options)
{
    ordered_json j{{"id", p.id()},          {"name", p.patternName},     {"style", p.styleName},
                   {"number", p.number},    {"lyricName", p.lyricName()}, {"comment", p.data.comment},
                   {"meter", meterOf(p)},   {"division", p.data.division}, {"length", p.length},
                   {"measures", measuresOf(p)}};
    j["strokes"] = ordered_json::array();
    for (const PatternEvent& e : p.data.events)
        j["strokes"].push_back(eventJson(e));
    // The grid keys come only with --grid and follow the stroke list. formatStrokeGrid may throw
    // GridError, which showPattern turns into BadInput.
    if (options.grid) {
        const FormattedGrid grid = formatStrokeGrid(p.data);
        j["gridDivision"] = gridDivisionName(grid.stepTicks, p.data.division);
        j["grid"] = grid.text;
    }
    std::cout << j.dump(2) << '\n';
}

void showText(const Pattern& p, const ShowOptions& options)
{
    // A pattern without a name of its own is headed with its lyric name instead.
    std::cout << "pattern " << p.id() << ": " << (p.patternName.empty() ? p.lyricName() : p.patternName);
    if (!p.styleName.empty())
        std::cout << " (" << p.styleName << ", number " << p.number << ")";
    std::cout << "\nlyric name: " << p.lyricName() << '\n';
    if (!p.data.comment.empty())
        std::cout << "comment: " << p.data.comment << '\n';
    std::cout << "meter " << meterOf(p) << ", division " << p.data.division << ", length " << p.length << " ("
              << measuresOf(p) << (measuresOf(p) == 1 ? " measure" : " measures") << ")\n";
    // With --grid, the grid line replaces the stroke table instead of following it.
    if (options.grid) {
        const FormattedGrid grid = formatStrokeGrid(p.data);
        std::cout << "grid " << gridDivisionName(grid.stepTicks, p.data.division) << ": " << grid.text << '\n';
        return;
    }
    // The header widths match the printf below: time 6, code 4, stroke name 13 left-aligned,
    // velocity 8, length 6.
    std::cout << "  time  code  stroke         velocity  length\n";
    for (const PatternEvent& e : p.data.events) {
        if (e.isNote())
            std::printf("%6d  %4d  %-13s  %8d  %6d\n", e.time, e.data1, std::string(strokeName(e.data1)).c_str(),
                        e.data2, e.length);
        else
            std::printf("%6d  %s channel %d: %d %d\n", e.time, kindName(e.kind), e.channel, e.data1, e.data2);
    }
}

void showPattern(const ShowOptions& options)
{
    const Pattern p = loadPattern(options);
    // GridError is caught here so both output forms report an ungriddable pattern the same way.
    // JSON prints nothing before the throw, because the dump comes last; text mode has already
    // printed its header lines.
    try {
        if (options.json)
            showJson(p, options);
        else
            showText(p, options);
    } catch (const GridError& e) {
        throw BadInput("pattern " + std::to_string(p.id()) + " cannot be shown as a grid: " + e.what());
    }
}

} // namespace

void addPatternCommand(CLI::App& app)
{
    CLI::App* pattern = app.add_subcommand("pattern", "Look at stored rhythm patterns");
    // "show" is the only subcommand under "pattern", and require_subcommand(1) makes it mandatory.
    pattern->require_subcommand(1);
    auto options = std::make_shared<ShowOptions>();
    CLI::App* show = pattern->add_subcommand("show", "One pattern: names, meter, length and every stroke");
    // The id is positional; CLI11 rejects text that is not an integer before the callback runs.
    show->add_option("id", options->id, "the PatternID")->required();
    show->add_flag("--json", options->json, "print JSON");
    show->add_flag("--grid", options->grid, "write the strokes as a step grid");
    addLibraryLocationOptions(*show, options->where);
    show->callback([options] { showPattern(*options); });
}

} // namespace ptx::cli
