// The song commands of `plektora`, over the song engine as a host would
// drive it:
//   plektora render <song.ptx | chart.cht | chart.txt> [-o out.mid] [--audio out.wav|.flac]
//                   [--plain | --program N | --no-program] [--soundfont FILE]
//                   [--set CODE=VALUE ...] [--revoice] [--progress]
//   plektora convert <chart.txt | song.ptx | chart.cht> -o <song.ptx | chart.cht> [--set ...] [--revoice]
//   plektora song info <file> [--set ...] [--revoice] [--json]
// The input's kind comes from its extension; a plain-text chart (.txt,
// docs/text-charts.md) is read with the text chart parser and built with
// the factory library, its chords voiced with the Knobs of --set in force.
// A song or chart file keeps the voicings it stores unless --revoice asks
// for the table chords to be voiced again with the Knobs of the run.
// Human output counts measures and slots from 1, as musicians do; JSON
// keeps the chart's indexes from 0 and says so. Ticks at 240 per quarter.
// Input that cannot be used, and an output that cannot be written, is bad
// input (exit 2, one line on stderr naming the file and the reason).

#include "cli/AudioOutput.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/KnobAssignments.h"
#include "cli/LibraryAccess.h"
#include "library/LibraryError.h"
#include "library/RhythmLibrary.h"
#include "platform/AtomicFile.h"
#include "platform/ByteStreams.h"
#include "platform/Prompter.h"
#include "realtime/MidiFile.h"
#include "song/MidiExport.h"
#include "song/SongEngine.h"
#include "song/TextChartBuilder.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ptx::cli {

namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// A song file is a few hundred kilobytes at most; anything far beyond is no song.
constexpr std::uintmax_t kMaxSongFileBytes = 64u << 20;

enum class FileKind { TextChart, Song, Chart };

struct KindByExtension {
    const char* extension;
    FileKind kind;
};

constexpr KindByExtension kKinds[] = {
    {".txt", FileKind::TextChart},
    {".ptx", FileKind::Song},
    {".cht", FileKind::Chart},
};

std::optional<FileKind> kindOf(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const KindByExtension& k : kKinds)
        if (extension == k.extension)
            return k.kind;
    return std::nullopt;
}

FileKind inputKind(const fs::path& path)
{
    if (const auto kind = kindOf(path))
        return *kind;
    throw BadInput(path.string() + ": unknown kind of file (a text chart .txt, a song .ptx or a chart .cht)");
}

std::vector<std::uint8_t> readBytes(const fs::path& path, std::uintmax_t maxBytes)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        throw BadInput(path.string() + ": " + error.message());
    if (size > maxBytes)
        throw BadInput(path.string() + ": larger than " + std::to_string(maxBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        throw BadInput(path.string() + ": cannot be read");
    return bytes;
}

// Keeps what the song code tells the user: a failed load ends with its
// messages as the one line of bad input; warnings of a load that worked go
// to stderr.
class CliPrompter final : public Prompter {
public:
    void message(std::string_view text) override { shown_.emplace_back(text); }
    void warning(std::string_view text) override { shown_.emplace_back(text); }
    bool ask(std::string_view) override { return false; }

    std::string joined() const
    {
        std::string all;
        for (const std::string& s : shown_)
            all += (all.empty() ? "" : "; ") + s;
        return all;
    }
    void printWarnings() const
    {
        for (const std::string& s : shown_)
            std::cerr << "plektora: warning: " << s << '\n';
    }

private:
    std::vector<std::string> shown_;
};

// The engine with its library, as one run of a song command holds it.
struct SongSession {
    RhythmLibrary library;
    CliPrompter prompter;
    std::unique_ptr<SongEngine> engine;
};

void loadTextChart(SongSession& s, const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = readBytes(path, kMaxTextChartBytes);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    try {
        buildChart(TextChartParser{}.parse(text), s.engine->chart(), s.library);
    } catch (const TextChartError& e) {
        throw BadInput(path.string() + ": " + e.what());
    } catch (const LibraryError& e) {
        throw BadInput(path.string() + ": " + e.what());
    }
}

void loadSong(SongSession& s, const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = readBytes(path, kMaxSongFileBytes);
    MemoryByteStream stream{std::span<const std::uint8_t>(bytes)};
    const SongLoad load = s.engine->readSong(stream);
    if (!load.ok)
        throw BadInput(path.string() + ": " + (load.error.empty() ? s.prompter.joined() : load.error));
    if (load.nothing)
        throw BadInput(path.string() + ": holds no song");
}

void loadChart(SongSession& s, const fs::path& path)
{
    if (!fs::is_regular_file(path))
        throw BadInput(path.string() + ": not found");
    if (!s.engine->loadChart(path)) {
        const std::string why = s.prompter.joined();
        throw BadInput(path.string() + ": " + (why.empty() ? "not a readable chart file" : why));
    }
}

// What shapes a loaded song besides its file: --set, --revoice.
struct KnobOptions {
    std::vector<std::string> settings;
    bool revoice = false;
};

void addKnobOptions(CLI::App& command, KnobOptions& options)
{
    command.add_option("--set", options.settings, "set a Knob for this run, CODE=VALUE (repeatable)");
    command.add_flag("--revoice", options.revoice,
                     "voice the table chords of a song or chart file again with this run's Knobs");
}

// A text chart is voiced as it is built, so its Knobs come first; a song
// brings its own Knobs, which --set then changes, and keeps its voicings
// unless --revoice voices its table chords again.
void load(SongSession& s, const fs::path& path, const LibraryLocation& where, const KnobOptions& knobs)
{
    const FileKind kind = inputKind(path);
    openLibrary(s.library, where);
    s.engine = std::make_unique<SongEngine>(&s.library, s.prompter);
    switch (kind) {
    case FileKind::TextChart:
        applyKnobAssignments(s.engine->knobs(), knobs.settings);
        loadTextChart(s, path);
        break;
    case FileKind::Song:
        loadSong(s, path);
        applyKnobAssignments(s.engine->knobs(), knobs.settings);
        break;
    case FileKind::Chart:
        loadChart(s, path);
        applyKnobAssignments(s.engine->knobs(), knobs.settings);
        break;
    }
    if (knobs.revoice && kind != FileKind::TextChart)
        s.engine->chart().refreshTableChords();
    s.prompter.printWarnings();
}

// ---- render ------------------------------------------------------------------------

struct RenderOptions {
    LibraryLocation where;
    KnobOptions knobs;
    std::string input;
    std::string output;
    std::string audio;
    std::string soundFont;
    bool plain = false;
    std::optional<int> program;
    bool noProgram = false;
    bool progress = false;
};

// The program a player's file starts with when the song's Knobs name none:
// General MIDI's steel-string guitar (26 counted from 1).
constexpr int kSteelStringGuitar = 26;
constexpr int kProgramKnob = 17; // CBpr, 0-based, -1 none

// A bar of 40 cells on stderr, redrawn when the percentage moves.
class ProgressBar {
public:
    void show(double done)
    {
        const int percent = int(std::clamp(done, 0.0, 1.0) * 100.0);
        if (percent == shown_)
            return;
        shown_ = percent;
        const int cells = percent * kCells / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(std::size_t(cells), '#').c_str(),
                     std::string(std::size_t(kCells - cells), ' ').c_str(), percent);
        std::fflush(stderr);
    }
    ~ProgressBar()
    {
        if (shown_ >= 0)
            std::fputc('\n', stderr);
    }

private:
    static constexpr int kCells = 40;
    int shown_ = -1;
};

// The MIDI file straight from its tracks to the disk, without a copy.
void writeMidiFile(const std::string& path, const MidiFile& file)
{
    std::vector<std::array<std::uint8_t, 8>> headers(file.tracks.size());
    std::array<std::uint8_t, 14> head{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    const auto put16 = [](std::uint8_t* at, std::uint32_t v) {
        at[0] = std::uint8_t(v >> 8);
        at[1] = std::uint8_t(v);
    };
    const auto put32 = [](std::uint8_t* at, std::uint32_t v) {
        at[0] = std::uint8_t(v >> 24);
        at[1] = std::uint8_t(v >> 16);
        at[2] = std::uint8_t(v >> 8);
        at[3] = std::uint8_t(v);
    };
    put16(&head[8], std::uint16_t(file.format));
    put16(&head[10], std::uint16_t(file.tracks.size()));
    put16(&head[12], std::uint16_t(file.division));
    std::vector<std::span<const std::uint8_t>> pieces{head};
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
        if (file.tracks[i].bytes.size() > 0xFFFFFFFFu)
            throw BadInput(path + ": a track beyond 4 GiB");
        headers[i] = {'M', 'T', 'r', 'k'};
        put32(&headers[i][4], std::uint32_t(file.tracks[i].bytes.size()));
        pieces.push_back(headers[i]);
        pieces.push_back(file.tracks[i].bytes);
    }
    try {
        writeFileAtomically(path, pieces, Durability::Renamed);
    } catch (const std::runtime_error& e) {
        throw BadInput(e.what());
    }
}

// The player's file starts with a program: the song's, the one asked for,
// or the steel-string guitar.
void chooseProgram(KnobSet& knobs, const RenderOptions& options)
{
    if (options.program)
        knobs.setValue(kProgramKnob, *options.program - 1);
    else if (!options.noProgram && knobs.value(kProgramKnob) == -1)
        knobs.setValue(kProgramKnob, kSteelStringGuitar - 1);
}

void render(const RenderOptions& options)
{
    if (options.output.empty() && options.audio.empty())
        throw BadInput("render writes a MIDI file (-o FILE), audio (--audio FILE), or both");
    SongSession s;
    load(s, options.input, options.where, options.knobs);
    if (!options.plain)
        chooseProgram(s.engine->knobs(), options);
    if (s.engine->songEndTick() == 0)
        std::cerr << "plektora: warning: " << options.input << " places no pattern: the MIDI file holds no notes\n";

    std::optional<ProgressBar> bar;
    if (options.progress)
        bar.emplace();
    // The MIDI file is the first tenth of the work when audio follows.
    const double midiShare = options.audio.empty() ? 1.0 : 0.1;
    std::function<void(std::int32_t, std::int32_t)> midiProgress;
    if (bar)
        midiProgress = [&](std::int32_t done, std::int32_t total) {
            bar->show(total > 0 ? midiShare * done / total : midiShare);
        };
    const MidiExportForm form = options.plain ? MidiExportForm::plugin()
                                              : MidiExportForm::playerFileOf(*s.engine, fs::path(options.input).stem().string());
    std::uint64_t refused = 0;
    const MidiFile file = renderSongAsMidiFile(*s.engine, form, midiProgress, &refused);
    if (bar)
        bar->show(midiShare);
    if (refused > 0)
        std::cerr << "plektora: warning: the MIDI file leaves out " << refused
                  << " message(s) the song sends that a note track cannot hold (system messages)\n";
    if (!options.output.empty())
        writeMidiFile(options.output, file);
    if (!options.audio.empty()) {
        AudioSettings audio{options.audio, options.soundFont, {}};
        if (bar)
            audio.progress = [&](double done) { bar->show(midiShare + (1.0 - midiShare) * done); };
        renderAudio(file, audio);
        if (bar)
            bar->show(1.0);
    }
}

// ---- convert -----------------------------------------------------------------------

struct ConvertOptions {
    LibraryLocation where;
    KnobOptions knobs;
    std::string input;
    std::string output;
};

void convert(const ConvertOptions& options)
{
    const std::optional<FileKind> target = kindOf(options.output);
    if (!target || *target == FileKind::TextChart)
        throw BadInput(options.output + ": convert writes a song (.ptx) or a chart (.cht)");
    SongSession s;
    load(s, options.input, options.where, options.knobs);
    ByteArrayStream bytes;
    if (*target == FileKind::Song) {
        s.engine->writeSong(bytes);
    } else {
        const auto guard = s.engine->chart().lock(); // both sections from one state of the chart
        s.engine->chart().writeChartSection(bytes);
        s.engine->chart().writePatternTrack(bytes);
    }
    try {
        writeFileAtomically(options.output, bytes.bytes());
    } catch (const std::runtime_error& e) {
        throw BadInput(e.what());
    }
}

// ---- song info ---------------------------------------------------------------------

struct InfoOptions {
    LibraryLocation where;
    KnobOptions knobs;
    std::string input;
    bool json = false;
};

// Part labels as the chart view shows them: A, B, ... or 1, 2, ...
std::string partLabel(std::size_t index, std::int32_t labelStyle)
{
    if (labelStyle != 0 && index < 26)
        return std::string(1, char('A' + index));
    return std::to_string(index + 1);
}

std::string chordName(const Chord& chord)
{
    return chord.chordText() + chord.slashText();
}

// What an analysis needs of a chord: root and slash bass pitch classes
// (null when none), the pitch classes of its tones and its voiced pitches.
ordered_json chordNotes(const Chord& chord)
{
    ordered_json j;
    j["root"] = chord.root.isNote() ? ordered_json(chord.root.pitchClass()) : ordered_json(nullptr);
    j["bass"] = chord.bass.isNote() ? ordered_json(chord.bass.pitchClass()) : ordered_json(nullptr);
    ordered_json tones = ordered_json::array();
    if (chord.root.isNote()) {
        std::uint16_t classes = 0;
        if (chord.isUser) {
            for (std::int16_t note : chord.userNoteList())
                classes |= std::uint16_t(1u << (note % 12));
        } else {
            const ChordType& type = chord.type();
            for (int i = 0; i < type.toneCount(); ++i)
                classes |= std::uint16_t(1u << ((type.tones[std::size_t(i)] + chord.root.pitchClass()) % 12));
        }
        for (int pc = 0; pc < 12; ++pc)
            if ((classes >> pc) & 1u)
                tones.push_back(pc);
    }
    j["tones"] = tones;
    ordered_json voiced = ordered_json::array();
    for (const VoicedNote& v : chord.voicing.voiceList())
        voiced.push_back(v.pitch);
    j["voiced"] = voiced;
    return j;
}

std::string patternName(const Pattern& p)
{
    return p.styleName.empty() ? p.lyricName() : p.styleName + " " + std::to_string(p.number) + " (" +
                                                     p.patternName + ")";
}

ordered_json describeChart(const ChartData& chart, std::int32_t endTick)
{
    constexpr std::int32_t q = kSongTicksPerQuarter;
    // The chart's own indexes: the first measure and slot are 0.
    ordered_json j{{"indexesFrom", 0},
                   {"title", chart.settings().first},
                   {"tempo", chart.settings().value},
                   {"songLength", chart.songLength()},
                   {"endTick", chart.tickOf({chart.songLength(), 0}, q)},
                   {"patternEndTick", endTick}};
    j["meters"] = ordered_json::array();
    for (const MeterChangeEntry& m : chart.meterChanges())
        j["meters"].push_back({{"measure", m.measure},
                               {"beats", m.meter.beats},
                               {"beatValue", m.meter.beatValue},
                               {"division", m.meter.division},
                               {"tick", chart.tickOf({m.measure, 0}, q)}});
    j["parts"] = ordered_json::array();
    for (std::size_t i = 0; i < chart.partChanges().size(); ++i) {
        const PartChange& p = chart.partChanges()[i];
        j["parts"].push_back(
            {{"measure", p.measure}, {"label", partLabel(i, p.labelStyle)}, {"tick", chart.tickOf({p.measure, 0}, q)}});
    }
    j["chords"] = ordered_json::array();
    for (const ChordEntry& c : chart.chords()) {
        ordered_json entry{{"measure", c.position.measure},
                           {"slot", c.position.slot},
                           {"tick", chart.tickOf(c.position, q)},
                           {"chord", chordName(c.chord)}};
        entry.update(chordNotes(c.chord));
        j["chords"].push_back(entry);
    }
    j["patterns"] = ordered_json::array();
    for (const PatternEntry& e : chart.patterns())
        j["patterns"].push_back({{"id", e.pattern.id()},
                                 {"name", patternName(e.pattern)},
                                 {"style", e.pattern.styleName},
                                 {"number", e.pattern.number},
                                 {"measure", e.position.measure},
                                 {"slot", e.position.slot},
                                 {"tick", chart.tickOf(e.position, q)},
                                 {"length", e.pattern.length}});
    return j;
}

// Measures and slots as musicians count them: the first is 1.
void printInfo(const ordered_json& j)
{
    const auto counted = [](const ordered_json& v) { return v.get<int>() + 1; };
    if (!j["title"].get<std::string>().empty())
        std::cout << "title: " << j["title"].get<std::string>() << '\n';
    if (j["tempo"].get<int>() != 0)
        std::cout << "tempo: " << j["tempo"] << '\n';
    std::cout << "song length: " << j["songLength"] << " measures, " << j["endTick"] << " ticks (240 per quarter)\n";
    std::cout << "meters:\n";
    for (const auto& m : j["meters"])
        std::printf("  measure %5d  tick %8d  %d/%d, %d slots\n", counted(m["measure"]), m["tick"].get<int>(),
                    m["beats"].get<int>(), m["beatValue"].get<int>(), m["division"].get<int>());
    std::cout << "parts:\n";
    for (const auto& p : j["parts"])
        std::printf("  measure %5d  tick %8d  %s\n", counted(p["measure"]), p["tick"].get<int>(),
                    p["label"].get<std::string>().c_str());
    std::cout << "chords (measure.slot):\n";
    for (const auto& c : j["chords"])
        std::printf("  %5d.%-3d tick %8d  %s\n", counted(c["measure"]), counted(c["slot"]), c["tick"].get<int>(),
                    c["chord"].get<std::string>().c_str());
    std::cout << "patterns (measure.slot):\n";
    for (const auto& p : j["patterns"])
        std::printf("  %5d.%-3d tick %8d  length %7d  #%d %s\n", counted(p["measure"]), counted(p["slot"]),
                    p["tick"].get<int>(), p["length"].get<int>(), p["id"].get<int>(),
                    p["name"].get<std::string>().c_str());
}

void info(const InfoOptions& options)
{
    SongSession s;
    load(s, options.input, options.where, options.knobs);
    const std::int32_t endTick = s.engine->songEndTick();
    ordered_json j;
    {
        const auto guard = s.engine->chart().lock();
        j = describeChart(s.engine->chart(), endTick);
    }
    if (options.json)
        std::cout << j.dump(2) << '\n';
    else
        printInfo(j);
}

} // namespace

void addSongCommands(CLI::App& app)
{
    auto renderOptions = std::make_shared<RenderOptions>();
    CLI::App* renderCmd =
        app.add_subcommand("render", "Render a song, chart or text chart to a MIDI file a player plays, and to audio");
    renderCmd->add_option("input", renderOptions->input, "song (.ptx), chart (.cht) or text chart (.txt)")->required();
    renderCmd->add_option("-o,--output", renderOptions->output, "the MIDI file to write");
    renderCmd->add_option("--audio", renderOptions->audio, "also synthesize it to audio: a .wav or .flac file");
    renderCmd->add_option("--soundfont", renderOptions->soundFont,
                          "the General MIDI SoundFont for --audio (default: an installed one)");
    CLI::Option* plain = renderCmd->add_flag(
        "--plain", renderOptions->plain,
        "the plug-in's export instead: no tempo, meter, name or setup; strum times at 120 bpm");
    CLI::Option* program = renderCmd->add_option("--program", renderOptions->program,
                                                 "start with this General MIDI program, 1..128 (default: the song's "
                                                 "program Knob, else 26, steel-string guitar)")
                               ->check(CLI::Range(1, 128));
    CLI::Option* noProgram =
        renderCmd->add_flag("--no-program", renderOptions->noProgram, "no program change unless the song has one");
    plain->excludes(program)->excludes(noProgram);
    program->excludes(noProgram);
    addKnobOptions(*renderCmd, renderOptions->knobs);
    renderCmd->add_flag("--progress", renderOptions->progress, "draw a progress bar on stderr");
    addLibraryLocationOptions(*renderCmd, renderOptions->where);
    renderCmd->callback([renderOptions] { render(*renderOptions); });

    auto convertOptions = std::make_shared<ConvertOptions>();
    CLI::App* convertCmd = app.add_subcommand("convert", "Convert a text chart, song or chart to a song or chart file");
    convertCmd->add_option("input", convertOptions->input, "text chart (.txt), song (.ptx) or chart (.cht)")->required();
    convertCmd->add_option("-o,--output", convertOptions->output, "the song (.ptx) or chart (.cht) to write")
        ->required();
    addKnobOptions(*convertCmd, convertOptions->knobs);
    addLibraryLocationOptions(*convertCmd, convertOptions->where);
    convertCmd->callback([convertOptions] { convert(*convertOptions); });

    CLI::App* song = app.add_subcommand("song", "Look at songs and charts");
    song->require_subcommand(1);
    auto infoOptions = std::make_shared<InfoOptions>();
    CLI::App* infoCmd =
        song->add_subcommand("info", "Song length, meters, parts, chords and pattern entries");
    infoCmd->add_option("file", infoOptions->input, "song (.ptx), chart (.cht) or text chart (.txt)")->required();
    infoCmd->add_flag("--json", infoOptions->json, "print JSON (measures and slots counted from 0)");
    addKnobOptions(*infoCmd, infoOptions->knobs);
    addLibraryLocationOptions(*infoCmd, infoOptions->where);
    infoCmd->callback([infoOptions] { info(*infoOptions); });
}

} // namespace ptx::cli
