// fuzz_seeds: writes the seed files our own writers produce, the start of
// every target's corpus, and the dictionaries of the knob formats (knob and
// group codes). Run once by scripts/fuzz.sh seeds; the corpora it grows are
// minimised and committed, so the fuzz runs of CI do not need it.
//
//   fuzz_seeds <corpus folder> <dictionary folder> <examples folder>

#include "chords/ChordMidiClip.h"
#include "chords/ChordSymbolParser.h"
#include "knobs/FourCC.h"
#include "knobs/KnobBlock.h"
#include "knobs/KnobCatalog.h"
#include "knobs/KnobMask.h"
#include "knobs/KnobSet.h"
#include "knobs/PresetRegistryStore.h"
#include "library/model/LibraryBrowseState.h"
#include "platform/ByteStreams.h"
#include "platform/Profile.h"
#include "platform/Prompter.h"
#include "plugin/outputs/OutputBlock.h"
#include "realtime/MidiFile.h"
#include "song/ChartData.h"
#include "song/ChartFragments.h"
#include "song/MidiExport.h"
#include "song/SongEngine.h"
#include "song/TextChart.h"
#include "song/TextChartBuilder.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/library/RichBrowseState.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

using namespace ptx;
namespace fs = std::filesystem;

namespace {

// The corpus folder from the first argument; put() builds every seed path beneath it, so main sets
// it before any writer runs.
fs::path corpusRoot;

using ByteVector = std::vector<std::uint8_t>;

// Writes one seed as <corpus>/<target>/seed-<name>, creating the target folder and replacing any
// file of that name. A choice of 0 or more goes out first as one byte, the byte a target calling
// takeChoice strips to pick its mask or meter; the default -1 writes the bytes alone. Example:
// put("knob_block", "song", block, 0) gives a file one byte longer than block, starting with 0.
void put(std::string_view target, const std::string& name, const ByteVector& bytes, int choice = -1)
{
    const fs::path folder = corpusRoot / target;
    fs::create_directories(folder);
    std::ofstream out(folder / ("seed-" + name), std::ios::binary | std::ios::trunc);
    if (choice >= 0)
        out.put(static_cast<char>(choice));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Text seeds never carry a choice byte; the characters are written as they are, with no
// terminator.
void putText(std::string_view target, const std::string& name, std::string_view text)
{
    put(target, name, ByteVector(text.begin(), text.end()));
}

// The first half of a file: a truncation each reader must refuse whole.
ByteVector firstHalf(const ByteVector& bytes)
{
    // Integer division keeps the shorter part on odd sizes: 7 bytes give the first 3, 1 byte gives
    // an empty seed.
    return ByteVector(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
}

// Runs a writer callable against a fresh in-memory stream and returns what it wrote, so each seed
// comes from the format's own writer.
template <typename Write>
ByteVector bytesOf(Write write)
{
    ByteArrayStream out;
    write(out);
    return out.takeBytes();
}

// Binary mode keeps the chart text byte for byte, CR LF line ends included.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A song of every example chart: its chart, patterns from the library, a
// pattern only the song has, a bank and a changed knob.
void writeSongSeeds(const fs::path& examples, RhythmLibrary& library)
{
    // Directory order is unspecified, so the charts are sorted: the first chart, which alone gets
    // the song-file choice byte and the cut seeds, is then the same on every run.
    std::vector<fs::path> charts;
    for (const auto& entry : fs::directory_iterator(examples))
        if (entry.path().extension() == ".txt")
            charts.push_back(entry.path());
    std::sort(charts.begin(), charts.end());
    bool first = true;
    for (const fs::path& path : charts) {
        const std::string text = readText(path);
        const std::string name = path.stem().string();
        putText("text_chart", name + ".txt", text);

        ScriptedPrompter prompter;
        SongEngine engine(&library, prompter);
        // The steps below take front() and back() of the built chart's patterns and chords, so
        // every example chart must yield at least one of each.
        buildChart(TextChartParser().parse(text), engine.chart(), library);
        const ChartData& chart = engine.chart();
        // The song-only pattern copies the first entry but takes the id of a default-constructed
        // Pattern, plus a new name and velocity offset, so the song carries a pattern beside the
        // library's.
        Pattern songOnly = chart.patterns().front().pattern;
        songOnly.setId(Pattern().id());
        songOnly.patternName = "Edited";
        songOnly.velocityOffset = -5;
        // The current pattern is the chart's last entry and the bank holds the first entry and the
        // song-only copy.
        engine.currentPattern() = chart.patterns().back().pattern;
        engine.bank() = {chart.patterns().front().pattern, songOnly};
        engine.knobs().setValue(73, 90); // chord notes velocity

        // One song writing feeds both song_stream and chunk; the chunk seed differs only by its
        // leading choice byte.
        const ByteVector song = bytesOf([&](ByteStream& out) { engine.writeSong(out); });
        put("song_stream", name + ".ptx", song);
        put("chunk", name + ".ptx", song, first ? 1 : 0); // one as a song file, the others as chunks
        // The chart seed is the chart section followed by the pattern track, in that order.
        put("chart_file", name + ".cht", bytesOf([&](ByteStream& out) {
                chart.writeChartSection(out);
                chart.writePatternTrack(out);
            }));
        put("midi_file", name + ".mid", bytesOf([&](ByteStream& out) { exportSongToMidi(engine, out); }));

        // Up to six chords, each tick made relative to the first chord so the fragment starts at
        // 0: chords at ticks 1920 and 2880 go in as 0 and 960.
        std::vector<std::pair<Chord, std::int32_t>> chords;
        const std::int32_t start = chart.tickOf(chart.chords().front().position, kSongTicksPerQuarter);
        for (std::size_t i = 0; i < std::min<std::size_t>(chart.chords().size(), 6); ++i)
            chords.emplace_back(chart.chords()[i].chord,
                                chart.tickOf(chart.chords()[i].position, kSongTicksPerQuarter) - start);
        put("chord_fragment", name, writeChordFragment(chords));

        // Unlike the chords, patterns keep their absolute ticks; the song-only pattern leads at
        // tick 0, followed by up to three chart patterns.
        std::vector<std::pair<Pattern, std::int32_t>> patterns{{songOnly, 0}};
        for (std::size_t i = 0; i < std::min<std::size_t>(chart.patterns().size(), 3); ++i)
            patterns.emplace_back(chart.patterns()[i].pattern,
                                  chart.tickOf(chart.patterns()[i].position, kSongTicksPerQuarter));
        put("pattern_fragment", name, writePatternFragment(patterns));

        // Only the first three entries give pattern data and browse state seeds. The choice byte k
        // % 2 runs 0, 1, 0, which PatternDataFuzz reads as no meter override, then 3/4, then none.
        int k = 0;
        for (const PatternEntry& entry : chart.patterns()) {
            if (k == 3)
                break;
            put("pattern_data", name + "-" + std::to_string(k), entry.pattern.data.encode(), k % 2);
            put("browse_state", name + "-" + std::to_string(k),
                bytesOf([&](ByteStream& out) { entry.pattern.browseState.Write(out); }));
            ++k;
        }
        if (first) { // every binary reader also gets a song's files cut in half
            put("song_stream", name + "-cut.ptx", firstHalf(song));
            // The cut chunk takes choice 0, as the later charts' chunks do.
            put("chunk", name + "-cut.ptx", firstHalf(song), 0);
            put("chart_file", name + "-cut.cht", firstHalf(bytesOf([&](ByteStream& out) {
                    chart.writeChartSection(out);
                    chart.writePatternTrack(out);
                })));
            put("chord_fragment", name + "-cut", firstHalf(writeChordFragment(chords)));
            put("pattern_fragment", name + "-cut", firstHalf(writePatternFragment(patterns)));
            put("pattern_data", name + "-cut", firstHalf(chart.patterns().front().pattern.data.encode()), 0);
            put("browse_state", name + "-cut",
                firstHalf(bytesOf([&](ByteStream& out) { chart.patterns().front().pattern.browseState.Write(out); })));
        }
        // Cleared after the first chart so no later chart gets choice 1 or cut seeds.
        first = false;
    }
}

void writeBrowseStateSeeds()
{
    constexpr std::int32_t N = kNone;
    // One state from the library tests' helper and one built by SetLevels with three levels, the
    // third given kNone.
    const LibraryBrowseState s = test::richBrowseState();
    put("browse_state", "levels", bytesOf([&](ByteStream& out) { s.Write(out); }));
    LibraryBrowseState filtered;
    filtered.SetLevels("", 0, 0, std::vector<std::int32_t>{kFeel, kBank, kPatch},
                       std::vector<std::int32_t>{3, 1, N}, true);
    put("browse_state", "filters-off", bytesOf([&](ByteStream& out) { filtered.Write(out); }));
}

void writeKnobSeeds(const fs::path& dictionaries)
{
    // Two knobs are set away from a default-constructed set, so the seeds differ from a fresh
    // set's writing.
    KnobSet knobs;
    knobs.setValue(73, 90);
    knobs.setValue(14, -12);
    const std::pair<const char*, std::uint32_t> masks[] = {{"song", KnobMask::Song},
                                                           {"last-state", KnobMask::LastState},
                                                           {"globals", KnobMask::Globals},
                                                           {"user-defaults", KnobMask::UserDefaults},
                                                           {"factory-defaults", KnobMask::FactoryDefaults}};
    // Index i is also the choice byte: kStorageMasks lists the same five masks in the same order,
    // so byte i selects masks[i] again in the targets. The knob_file seed holds the same bytes as
    // the knob_block seed.
    for (int i = 0; i < 5; ++i) {
        const ByteVector block = bytesOf([&](ByteStream& out) { writeKnobBlock(out, knobs, masks[i].second); });
        put("knob_block", masks[i].first, block, i);
        put("knob_file", std::string(masks[i].first) + ".vnk", block, i);
    }

    // Every library gets "Fuzz" with the changed knobs and "Second" with default knobs; "Fuzz" is
    // the name kFuzzPresetName also uses.
    PresetRegistryStore registry;
    for (PresetStore& library : registry.libraries()) {
        library.savePreset("Fuzz", knobs);
        library.savePreset("Second", KnobSet());
    }
    const ByteVector presets = bytesOf([&](ByteStream& out) { registry.write(out); });
    put("presets_file", "presets.vnp", presets);
    put("presets_file", "presets-cut.vnp", firstHalf(presets));
    // Drops the final four bytes of the full writing.
    put("presets_file", "presets-without-end.vnp", ByteVector(presets.begin(), presets.end() - 4));
    put("presets_file", "empty.vnp", bytesOf([](ByteStream& out) { PresetRegistryStore().write(out); }));

    // Knob and group codes are the tags of the knob formats: every one of
    // the table, as the four little-endian bytes the files hold. The song
    // dictionary adds the tags a song carries besides its knob block.
    std::set<std::uint32_t> codes;
    // The set removes codes shared by several rows and orders them ascending, so each dictionary
    // line appears once and in a stable order.
    for (const KnobInfo& info : KnobCatalog::instance().rows())
        codes.insert(info.code);
    for (std::uint32_t group : {fourCC("CHRT"), fourCC("KBRD"), fourCC("USER"), fourCC("MSTR")})
        codes.insert(group);
    std::ostringstream knobCodes;
    for (std::uint32_t code : codes) {
        knobCodes << '"';
        // Byte b is (code >> 8b) & 0xFF, least significant first: 0x11223344 becomes
        // "\x44\x33\x22\x11". hex[5] holds the backslash, x, two digits and the terminator.
        for (int b = 0; b < 4; ++b) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", (code >> (8 * b)) & 0xFF);
            knobCodes << hex;
        }
        knobCodes << "\"\n";
    }
    fs::create_directories(dictionaries);
    // libFuzzer dictionary format: one quoted token per line, lines starting with # ignored.
    std::ofstream(dictionaries / "knob.dict") << "# Knob and group codes as stored (little-endian); made by fuzz_seeds\n"
                                              << knobCodes.str();
    // The song dictionary puts its fixed tags ahead of the same knob codes.
    std::ofstream(dictionaries / "song.dict")
        << "# The song's tags and knob codes; made by fuzz_seeds\n"
           "\"sabQ\"\n\"CcnK\"\n\"FBCh\"\n\"FPCh\"\n\"MThd\"\n\"MTrk\"\n\"\\xFF\\xFF\\xFF\\xFF\"\n"
        << knobCodes.str();
}

void writeOutputBlockSeeds()
{
    // The port seed has no instrument state; the instrument seed has -1 where the port seed has 2,
    // and a bank.
    put("output_block", "port", bytesOf([](ByteStream& out) {
            writeOutputBlock(out, {"Synth 1", 2, std::nullopt, 640, 480, false});
        }));
    // A hosted instrument with a small bank ("CcnK", its length, the rest).
    const ByteVector bank{'C', 'c', 'n', 'K', 0, 0, 0, 8, 'F', 'B', 'C', 'h', 0, 0, 0, 1};
    put("output_block", "instrument", bytesOf([&](ByteStream& out) {
            writeOutputBlock(out, {"Instrument", -1, InstrumentState{bank, 3}, 800, 600, true});
        }));
    // Written field by field rather than through writeOutputBlock: a 3, a text and two zero
    // integers.
    put("output_block", "version-3", bytesOf([&](ByteStream& out) {
            out.writeInt32(3);
            out.writeText("Port");
            out.writeInt32(0);
            out.writeInt32(0);
        }));
}

void writeMidiSeeds()
{
    // Named after the symbol except the slash chord, whose "/" would act as a path separator in
    // the file name.
    for (const char* symbol : {"C", "F#m7b5/C", "Bbmaj7"})
        put("midi_file", std::string("clip-") + (symbol[0] == 'F' ? "slash" : symbol), toMidiClip(parseChordSymbol(symbol)));
    // A format 0 file at an SMPTE division with every kind of event.
    MidiFile file;
    file.format = 0;
    file.division = static_cast<std::int16_t>(0xE728); // -25 frames, 40 ticks
    MidiTrack& track = file.addTrack();
    // Every event is preceded by its own delta; only the note-on and the program change follow
    // nonzero deltas, of 10 and 96 ticks.
    track.appendDelta(0);
    track.appendTempo(600000);
    track.appendDelta(0);
    track.appendTimeSignature(6, 3);
    track.appendDelta(0);
    track.appendKeySignature(-3, true);
    track.appendDelta(0);
    track.appendMetaText(kMetaLyric, "Name/Comment");
    track.appendDelta(0);
    track.appendSysEx(std::vector<std::uint8_t>{0x7E, 0x7F, 0x09, 0x01, 0xF7});
    track.appendDelta(10);
    track.appendEvent(0x90, 60, 100);
    track.appendDelta(0);
    track.appendByte(64); // running status
    track.appendByte(90);
    track.appendDelta(96);
    track.appendEvent(0xC0, 5);
    track.appendDelta(0);
    track.appendEvent(0xE0, 0, 64);
    track.appendDelta(0);
    track.appendEvent(0x80, 60, 0);
    track.appendDelta(0);
    track.appendEndOfTrack();
    put("midi_file", "format-0-smpte", bytesOf([&](ByteStream& out) { file.write(out); }));
}

void writeTextSeeds()
{
    // StripHoleStep=480 lies inside ProfileFuzz's range of 1 to 15360 (960 * 16); PortRingSize
    // carries a value that is not a number.
    putText("profile", "profile.ini",
            "[General]\nStartSong=/home/user/song.ptx\nHostNames=Cubase*;Ardour*\n"
            "[Layout]\nChart-all=300\n; a comment\n[Undocumented]\nStripHoleStep=480\nPortRingSize=abc\n"
            "[Warnings]\nMissing=1\n");
    int n = 0;
    // Symbols contain "/" and non-ASCII characters, so the eighteen seeds are named 0 to 17 by
    // position.
    for (const char* symbol : {"C", "Dbm7", "F#7b9", "Bbmaj7", "C/G", "N.C.", "Db m7", "C ma", "Cm7b5",
                               "G7sus4", "Eadd9", "A6/9", "C7(#9,b13)", "Bø", "Fo7", "Ab+", "D-7", "CΔ7"})
        putText("chord_symbol", std::to_string(n++), symbol);
}

// A few hostile cases of the tests: what each reader must refuse or read
// forgivingly.
void writeHostileSeeds()
{
    // A chunk is the four-byte tag, the given length big-endian (shifts 24, 16, 8, 0: 8 becomes 00
    // 00 00 08), then the data; the length is passed apart from the data so it can disagree with
    // it.
    const auto chunk = [](const char* tag, const ByteVector& data, std::uint32_t length) {
        ByteVector out(tag, tag + 4);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(length >> shift));
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    const ByteVector header{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
    const ByteVector endOnly{0x00, 0xFF, 0x2F, 0x00};
    const ByteVector damaged{0x00, 0x3C, 0x40, 0x83, 0x80, 0x80, 0x80, 0x00}; // data byte, then a 5-byte delta
    ByteVector foreign = header;
    // A chunk with an unfamiliar tag sits between the two tracks, and the second track is damaged.
    for (const ByteVector& part : {chunk("MTrk", endOnly, 4), chunk("XFIH", {1, 2, 3}, 3), chunk("MTrk", damaged, 8)})
        foreign.insert(foreign.end(), part.begin(), part.end());
    put("midi_file", "foreign-chunk-and-damage", foreign);
    ByteVector beyond = header;
    // The track declares 4000 bytes but only four follow.
    const ByteVector longTrack = chunk("MTrk", endOnly, 4000);
    beyond.insert(beyond.end(), longTrack.begin(), longTrack.end());
    put("midi_file", "length-beyond-data", beyond);

    // A lone int32 of -1 and nothing else.
    put("song_stream", "no-song", bytesOf([](ByteStream& out) { out.writeInt32(-1); }));
    put("song_stream", "version-9", bytesOf([](ByteStream& out) {
            out.writeInt32(9);
            out.writeInt32(0);
            out.writeBool16(false);
            writeKnobBlock(out, KnobSet(), KnobMask::Song);
            for (int i = 0; i < 10; ++i)
                out.writeInt16(static_cast<std::int16_t>(10 * i));
            for (int i = 0; i < 3; ++i)
                out.writeBool16(true);
            out.writeInt32(407); // the rhythm library page, which comes back as the empty one
        }));

    // Knob blocks: a count far beyond the data, a negative one, an unknown
    // value kind, a text of 1 MiB, a value cut off.
    const auto block = [](std::int32_t count, const std::function<void(ByteStream&)>& entries) {
        return bytesOf([&](ByteStream& out) {
            out.writeInt32(1);
            out.writeInt32(count);
            entries(out);
        });
    };
    // One entry: code, kind byte, then an int32 value.
    const auto number = [](ByteStream& out, std::uint32_t code, std::int32_t value, std::uint8_t kind) {
        out.writeUInt32(code);
        out.writeUInt8(kind);
        out.writeInt32(value);
    };
    ByteVector cutValue = block(2, [&](ByteStream& out) {
        number(out, fourCC("CBkp"), 3, 0);
        number(out, fourCC("CBvp"), 4, 0);
    });
    // Dropping two bytes cuts the second entry's four-byte value in half.
    cutValue.resize(cutValue.size() - 2);
    const std::pair<const char*, ByteVector> blocks[] = {
        {"huge-count", block(0x7FFFFFFF, [&](ByteStream& out) { number(out, fourCC("CBkp"), 3, 0); })},
        {"negative-count", block(-1, [](ByteStream&) {})},
        {"unknown-kind", block(2, [&](ByteStream& out) {
             number(out, fourCC("CBkp"), 3, 0);
             number(out, fourCC("CBvp"), 4, 9);
         })},
        {"text-1MiB", block(2, [&](ByteStream& out) {
             number(out, fourCC("CBkp"), 3, 0);
             out.writeUInt32(fourCC("USER"));
             out.writeUInt8(2);
             out.writeInt32(1 << 20);
         })},
        {"cut-value", cutValue},
    };
    // Each hostile block goes to both knob targets with choice 0, which selects KnobMask::Song.
    for (const auto& [what, bytes] : blocks) {
        put("knob_block", std::string("hostile-") + what, bytes, 0);
        put("knob_file", std::string("hostile-") + what, bytes, 0);
    }

    // Pattern data: a delta that runs past the largest time, and a track cut
    // inside an event.
    const auto smf = [&](const ByteVector& track) {
        // The same header as above, an end-only track, then the given track with its true length.
        ByteVector out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
        for (const ByteVector& part : {chunk("MTrk", endOnly, 4),
                                       chunk("MTrk", track, static_cast<std::uint32_t>(track.size()))})
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // Choice 0 reads the pattern with no meter override.
    put("pattern_data", "far-deltas",
        smf({0xFF, 0xFF, 0xFF, 0x7F, 0x90, 17, 100, 0x01, 0x80, 17, 0, 0x00, 0xFF, 0x2F, 0x00}), 0);
    // Choice 1 reads it with the 3/4 override.
    put("pattern_data", "event-cut-off", smf({0x00, 0x90, 0x11}), 1);

    int n = 0;
    for (const char* text : {"| G |\n| G C D |", "meter: 4/4 7", "| G | G % |", "| G |\nmeter: 6/8\n| % |",
                             "pattern: #x1", "style: Waltz\npattern: 100", "# only a comment\n\ntitle: T\n",
                             "meter: 12/8 4\r\ntempo: 400\r\n| N.C. | C . G7 . |\r\npart: B\n| % |"})
        putText("text_chart", "hostile-" + std::to_string(n++), text);
    // Covers a key before any section, CR LF ends, spaces around key and value, a line without
    // "=", an empty key, a lower-case section name and an unclosed bracket.
    putText("profile", "forgiving.ini",
            "orphan=1\n; a comment\n[General]\r\n  Name = Velmorin Demo  \r\nCount=42\nno equals sign\n"
            "=no key\n[undocumented]\nHostNames=cubase.exe;plektora-host\nCount=7\n[Broken\nLost=1\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Exit 2 for wrong arguments, 1 when any writer throws, 0 otherwise.
    if (argc != 4) {
        std::cerr << "usage: fuzz_seeds <corpus folder> <dictionary folder> <examples folder>\n";
        return 2;
    }
    corpusRoot = argv[1];
    try {
        // argv[3] is the examples folder and argv[2] the dictionary folder; seeds already written
        // stay if a later writer throws.
        writeSongSeeds(argv[3], fuzz::factoryLibrary());
        writeBrowseStateSeeds();
        writeKnobSeeds(argv[2]);
        writeOutputBlockSeeds();
        writeMidiSeeds();
        writeTextSeeds();
        writeHostileSeeds();
    } catch (const std::exception& e) {
        std::cerr << "fuzz_seeds: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
