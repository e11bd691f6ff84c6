#include "strum/PatternData.h"

#include "platform/ByteStreams.h"
#include "realtime/MidiFile.h"
#include "realtime/MidiTempo.h"
#include "realtime/MidiTrackCursor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <queue>

namespace ptx {

MeterFraction normalMeter(MeterFraction meter) noexcept
{
    if (meter.numerator < 1 || meter.denominator < 1)
        return MeterFraction{};
    return meter;
}

// ---- length -----------------------------------------------------------------

namespace {

std::int64_t measureTicksOf(MeterFraction meter, std::int32_t division)
{
    const MeterFraction m = normalMeter(meter);
    const std::int64_t ticks = std::int64_t{m.numerator} * std::max(division, 1) * 4 / m.denominator;
    return std::max<std::int64_t>(ticks, 1);
}

std::int64_t songLengthOf(const PatternData& d)
{
    const std::int64_t measure = measureTicksOf(d.meter, d.division);
    const std::int64_t measures = std::max<std::int64_t>(1, (std::int64_t{d.endTime} + measure - 1) / measure);
    const std::int64_t ticks = measure * measures * kSongTicksPerQuarter / std::max(d.division, 1);
    return std::max<std::int64_t>(ticks, 1);
}

} // namespace

std::int32_t PatternData::measureTicks() const noexcept
{
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(measureTicksOf(meter, division), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t PatternData::songLength() const noexcept
{
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(songLengthOf(*this), std::numeric_limits<std::int32_t>::max()));
}

// ---- decoding -----------------------------------------------------------------

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw PatternDataError("pattern data: " + what);
}

// Walks a whole track and tells whether it holds a note; damage is an error.
// A track whose data simply stops between two events (no End of Track) is
// read as it stands: every event in it is whole.
bool trackHoldsNote(const MidiTrack& track, std::size_t index)
{
    MidiTrackCursor cursor(track.bytes);
    MidiEvent e;
    bool note = false;
    MidiReadStatus s;
    while ((s = cursor.next(e)) == MidiReadStatus::Event)
        note = note || e.isNote();
    if (s != MidiReadStatus::EndOfTrack && s != MidiReadStatus::NoEndOfTrack)
        fail("track " + std::to_string(index + 1) + ", byte " + std::to_string(cursor.eventStart()) + ": " +
             describe(s));
    return note;
}

// Among the second and later tracks the last one with notes; else the first
// track when it has notes (a single-track file). A file without any note is
// a pattern without strokes, whose name and other events sit in its last
// track, where a pattern writer puts them: that one, so a named empty
// pattern (a pause) keeps its name.
std::size_t strokeTrack(const MidiFile& file)
{
    std::optional<std::size_t> later;
    bool first = false;
    for (std::size_t i = 0; i < file.tracks.size(); ++i) {
        const bool notes = trackHoldsNote(file.tracks[i], i);
        if (notes && i > 0)
            later = i;
        else if (notes)
            first = true;
    }
    if (later)
        return *later;
    return first || file.tracks.empty() ? 0 : file.tracks.size() - 1;
}

MeterFraction fileMeter(const MidiFile& file)
{
    if (file.tracks.empty())
        return {};
    const std::optional<MidiMeter> m = nextMeter(file.tracks.front());
    // A time signature of 0 beats, or of a denominator no measure can
    // hold, is damage in a meta event the strokes do not depend on: 4/4.
    if (!m || m->numerator < 1 || m->denominatorPower > kMaxMeterDenominatorPower)
        return {};
    return {m->numerator, 1 << m->denominatorPower};
}

PatternEventKind kindOf(std::uint8_t status)
{
    switch (status & 0xF0) {
    case 0xA0: return PatternEventKind::PolyPressure;
    case 0xB0: return PatternEventKind::Controller;
    case 0xC0: return PatternEventKind::Program;
    case 0xD0: return PatternEventKind::ChannelPressure;
    case 0xE0: return PatternEventKind::PitchBend;
    default: return PatternEventKind::Note;
    }
}

// The notes still waiting for their note-off, per channel and note, in the
// order they began (so a note-off closes the earliest, and hostile files
// with thousands of open notes cost no quadratic search).
class OpenNotes {
public:
    OpenNotes() : queues_(16 * 128) {}
    void open(const PatternEvent& e, std::size_t index) { queue(e.channel, e.data1).indices.push_back(index); }
    std::optional<std::size_t> close(std::uint8_t channel, std::uint8_t note)
    {
        Queue& q = queue(channel, note);
        if (q.head == q.indices.size())
            return std::nullopt;
        return q.indices[q.head++];
    }

private:
    struct Queue {
        std::vector<std::size_t> indices;
        std::size_t head = 0;
    };
    Queue& queue(std::uint8_t channel, std::uint8_t note) { return queues_[std::size_t{channel} * 128 + note]; }
    std::vector<Queue> queues_;
};

class StrokeTrackReader {
public:
    explicit StrokeTrackReader(PatternData& out) : out_(out) {}

    void read(const MidiTrack& track)
    {
        MidiTrackCursor cursor(track.bytes);
        MidiEvent e;
        while (cursor.next(e) == MidiReadStatus::Event) {
            if (cursor.tick() > kMaxPatternTick)
                fail("an event at tick " + std::to_string(cursor.tick()) + ", beyond " +
                     std::to_string(kMaxPatternTick));
            const auto time = static_cast<std::int32_t>(cursor.tick());
            if (e.isMeta() && e.data1 == kMetaLyric)
                takeLyric(e);
            else if (e.isChannel())
                takeChannelEvent(e, time);
        }
        if (!out_.events.empty())
            out_.endTime = lastTime_;
    }

private:
    void takeLyric(const MidiEvent& e)
    {
        const std::string text(e.payload.begin(), e.payload.end());
        const std::size_t slash = text.find('/');
        out_.name = text.substr(0, slash);
        out_.comment = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    }

    void takeChannelEvent(const MidiEvent& e, std::int32_t time)
    {
        lastTime_ = time;
        const auto kind = static_cast<std::uint8_t>(e.status & 0xF0);
        if (kind == 0x80) // note-offs and note-ons of velocity 0 both arrive as 0x8n
            closeNote(e, time);
        else
            append({time, kindOf(e.status), e.channel(), e.data1, e.data2, PatternEvent::kOpenLength});
        if (kind == 0x90) {
            out_.lowestNote = std::min<std::int16_t>(out_.lowestNote, e.data1);
            out_.highestNote = std::max<std::int16_t>(out_.highestNote, e.data1);
            open_.open(out_.events.back(), out_.events.size() - 1);
        }
    }

    void closeNote(const MidiEvent& e, std::int32_t time)
    {
        if (const auto index = open_.close(e.channel(), e.data1)) {
            PatternEvent& note = out_.events[*index];
            note.length = time - note.time;
        }
    }

    void append(const PatternEvent& event)
    {
        if (out_.events.size() == kMaxPatternEvents)
            fail("more than " + std::to_string(kMaxPatternEvents) + " events");
        out_.events.push_back(event);
    }

    PatternData& out_;
    OpenNotes open_;
    std::int32_t lastTime_ = -1;
};

} // namespace

PatternData PatternData::decode(const MidiFile& file, std::optional<MeterFraction> meter)
{
    if (file.division <= 0)
        fail(file.division == 0 ? "division 0" : "a time-code division, not ticks per quarter note");
    PatternData d;
    d.division = file.division;
    d.meter = meter ? normalMeter(*meter) : fileMeter(file);
    const std::size_t track = strokeTrack(file);
    if (track < file.tracks.size())
        StrokeTrackReader(d).read(file.tracks[track]);
    if (songLengthOf(d) > std::numeric_limits<std::int32_t>::max())
        fail("longer than a song can hold at " + std::to_string(kSongTicksPerQuarter) + " ticks per quarter");
    return d;
}

PatternData PatternData::decode(std::span<const std::uint8_t> bytes, std::optional<MeterFraction> meter)
{
    MemoryByteStream stream(bytes);
    MidiFile file;
    if (const MidiFileStatus s = file.read(stream); !s.ok())
        fail(s.reason);
    return decode(file, meter);
}

PatternData PatternData::read(ByteStream& stream, std::optional<MeterFraction> meter)
{
    MidiFile file;
    if (const MidiFileStatus s = file.read(stream); !s.ok())
        throw StreamError("pattern data: " + s.reason);
    return decode(file, meter);
}

// ---- encoding -----------------------------------------------------------------

namespace {

bool unwrittenController(std::uint8_t controller)
{
    return std::find(std::begin(kUnwrittenControllers), std::end(kUnwrittenControllers), controller) !=
           std::end(kUnwrittenControllers);
}

// Whether MIDI can hold the event and the pattern form keeps it. A note
// whose note-off would fall beyond the largest delta is left out whole.
bool written(const PatternEvent& e)
{
    const std::uint8_t status = statusOf(e.kind);
    if (status == 0 || e.kind == PatternEventKind::Program || e.channel > 15 || e.data1 > 127 ||
        e.time < 0 || e.time > kMaxPatternTick)
        return false;
    if (!hasOneDataByte(status) && e.data2 > 127)
        return false;
    if (e.kind == PatternEventKind::Controller)
        return !unwrittenController(e.data1);
    if (e.isNote()) // a note-on of velocity 0 would read back as a note-off
        return e.data2 > 0 && std::int64_t{e.time} + std::max(e.length, 0) <= kMaxPatternTick;
    return true;
}

struct NoteOff {
    std::int64_t time;
    std::size_t order; // note-offs of one tick leave in the order their notes began
    std::uint8_t status;
    std::uint8_t note;
    std::uint8_t velocity;
    bool operator>(const NoteOff& o) const { return time != o.time ? time > o.time : order > o.order; }
};

class StrokeTrackWriter {
public:
    explicit StrokeTrackWriter(MidiTrack& track) : track_(track) {}

    void write(const PatternEvent& e)
    {
        flushNoteOffs(e.time);
        const std::uint8_t status = static_cast<std::uint8_t>(statusOf(e.kind) | e.channel);
        track_.appendDeltaTo(e.time);
        track_.appendEvent(status, e.data1, e.data2);
        // A note without a note-off stays open: writing one at time - 1, or
        // at its own time, would turn it into a note of length 0.
        if (e.isNote() && e.length >= 0)
            pending_.push({std::int64_t{e.time} + e.length, order_++, static_cast<std::uint8_t>(0x80 | e.channel),
                           e.data1, e.data2});
    }

    void finish()
    {
        flushNoteOffs(std::numeric_limits<std::int64_t>::max());
        track_.appendDelta(0);
        track_.appendEndOfTrack();
    }

private:
    // Note-offs due at or before `time` go first, so a note that ends where
    // the next begins is over before it starts.
    void flushNoteOffs(std::int64_t time)
    {
        while (!pending_.empty() && pending_.top().time <= time) {
            const NoteOff off = pending_.top();
            pending_.pop();
            track_.appendDeltaTo(off.time);
            track_.appendEvent(off.status, off.note, off.velocity);
        }
    }

    MidiTrack& track_;
    std::priority_queue<NoteOff, std::vector<NoteOff>, std::greater<>> pending_;
    std::size_t order_ = 0;
};

std::uint8_t denominatorPower(std::int32_t denominator)
{
    return static_cast<std::uint8_t>(std::bit_width(static_cast<std::uint32_t>(denominator)) - 1);
}

// The lyric's text: "name", "name/comment" or "/comment", with every space
// and "-" written as "_".
std::string lyricText(std::string_view name, std::string_view comment)
{
    std::string text(name);
    if (!comment.empty())
        text.append("/").append(comment);
    std::replace_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '-'; }, '_');
    return text;
}

void checkEncodable(MeterFraction meter, std::int32_t division, std::int32_t tempo)
{
    if (division < 1 || division > std::numeric_limits<std::int16_t>::max())
        fail("division " + std::to_string(division) + " outside 1..32767");
    if (meter.numerator < 1 || meter.numerator > 255 || meter.denominator < 1 || meter.denominator > 255)
        fail("meter " + std::to_string(meter.numerator) + "/" + std::to_string(meter.denominator) +
             " outside 1..255");
    const std::int64_t micros = tempo > 0 ? 6'000'000'000LL / tempo : 0;
    if (micros < 1 || micros > 0xFFFFFF)
        fail("tempo " + std::to_string(tempo) + " hundredths of a beat per minute cannot be written");
}

} // namespace

MidiFile PatternData::encodeFile(std::string_view name, std::string_view comment, MeterFraction meter,
                                 std::int32_t division, std::span<const PatternEvent> events, std::int32_t tempo)
{
    checkEncodable(meter, division, tempo);
    MidiFile file;
    file.format = 1;
    file.division = static_cast<std::int16_t>(division);

    MidiTrack& conductor = file.addTrack();
    conductor.appendDelta(0);
    conductor.appendTimeSignature(static_cast<std::uint8_t>(meter.numerator), denominatorPower(meter.denominator));
    conductor.appendDelta(0);
    conductor.appendKeySignature(0, false);
    conductor.appendDelta(0);
    conductor.appendTempo(static_cast<std::uint32_t>(6'000'000'000LL / tempo));
    conductor.appendDelta(0);
    conductor.appendEndOfTrack();

    MidiTrack& strokes = file.addTrack();
    // The name goes first whether or not there are strokes: a named empty
    // pattern keeps its name through a song.
    if (const std::string text = lyricText(name, comment); !text.empty()) {
        strokes.appendDelta(0);
        strokes.appendMetaText(kMetaTrackName, text);
        strokes.appendDelta(0);
        strokes.appendMetaText(kMetaLyric, text);
    }
    std::vector<PatternEvent> ordered(events.begin(), events.end());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const PatternEvent& a, const PatternEvent& b) { return a.time < b.time; });
    StrokeTrackWriter writer(strokes);
    for (const PatternEvent& e : ordered)
        if (written(e))
            writer.write(e);
    writer.finish();
    return file;
}

std::vector<std::uint8_t> PatternData::encode(std::string_view name, std::string_view comment, MeterFraction meter,
                                              std::int32_t division, std::span<const PatternEvent> events,
                                              std::int32_t tempo)
{
    ByteArrayStream out;
    encodeFile(name, comment, meter, division, events, tempo).write(out);
    return out.takeBytes();
}

std::vector<std::uint8_t> PatternData::encode(std::int32_t tempo) const
{
    return encode(name, comment, meter, division, events, tempo);
}

} // namespace ptx
