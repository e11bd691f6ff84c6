/*
 * Keeps a fixed array of pending Start, End and Damp entries sorted by time, plus one Slot per
 * string. schedule, damp and dampAfterPending only queue entries. service pops the due entries
 * from the front and turns them into start and end calls, which send MIDI and display posts
 * through NoteOutput. start first ends the string's old note, gives the new one a fresh id and,
 * for a non-negative length, queues an End tagged with that id. end clears the slot and drops that
 * End, so an End whose id no longer matches the slot changes nothing. keyHolders_ counts strings
 * per channel and key, so a key's note-off goes out only when its last holder lets go.
 */
#include "strum/StringNoteScheduler.h"

#include <algorithm>

namespace ptx {

namespace {

// Status bytes for channel 0; the channel is ORed into the low nibble, so kNoteOn | 3 gives 0x93.
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;

// Strings 0..6 pass. Negative values and 7 or above are turned away before anything indexes
// slots_.
bool validString(int string) noexcept
{
    return string >= 0 && string < StringNoteScheduler::kStrings;
}

// The bass string shows on the touch view's sixth bar.
std::uint8_t displayString(int string) noexcept
{
    // Strings 0..5 keep their index, and string 6 gives min(6, 5) = 5, so the bass and string 5
    // light the same bar.
    return std::uint8_t(std::min(string, 5));
}

} // namespace

bool StringNoteScheduler::schedule(const StringNote& note) noexcept
{
    // A bad string is counted in dropped_ just like a full list.
    if (!validString(note.string)) {
        ++dropped_;
        return false;
    }
    // The entry sorts by note.start. A velocity of 0 or 200 becomes 1 or 127, and a channel of 17
    // becomes 1 (17 & 0x0F); pitch and length stay as given.
    Entry entry{note.start, EntryKind::Start, note, 0};
    entry.note.velocity = std::int16_t(std::clamp<int>(note.velocity, 1, 127));
    entry.note.channel = std::int16_t(note.channel & 0x0F);
    return insert(entry);
}

void StringNoteScheduler::cancelPendingStarts(int string) noexcept
{
    // The loop walks backwards because removeAt shifts later entries left, and a forward walk
    // would skip the entry moved into index i. Only Starts go; Ends and Damps stay, so notes
    // already sounding still end on time.
    for (int i = count_ - 1; i >= 0; --i) {
        const Entry& e = entries_[std::size_t(i)];
        if (e.kind == EntryKind::Start && e.note.string == string)
            removeAt(i);
    }
}

bool StringNoteScheduler::damp(int string, Millis at) noexcept
{
    if (!validString(string))
        return false;
    // A Damp carries only its string and time. When served, it ends whatever the string holds
    // then, with no id check.
    Entry entry{at, EntryKind::Damp, StringNote{}, 0};
    entry.note.string = std::int16_t(string);
    return insert(entry);
}

void StringNoteScheduler::dampAfterPending(Millis at) noexcept
{
    for (int string = 0; string < kStrings; ++string) {
        // For each string, t becomes the latest pending start time, never earlier than at. For
        // example, at 100 with Starts at 90 and 130 gives 130. insert puts the Damp behind the
        // Start at 130, so that note is ended as well. A string with no pending start and nothing
        // sounding gets no Damp.
        Millis t = at;
        for (int i = 0; i < count_; ++i) {
            const Entry& e = entries_[std::size_t(i)];
            if (e.kind == EntryKind::Start && e.note.string == string)
                t = std::max(t, e.time);
        }
        if (t != at || slots_[std::size_t(string)].sounding)
            damp(string, t);
    }
}

void StringNoteScheduler::service(Millis now, NoteOutput& out) noexcept
{
    // An entry handled here may queue another one due now (a length of 0),
    // so the front is looked at again after every step.
    while (count_ > 0 && entries_[0].time <= now) {
        // The entry is copied because removeAt overwrites index 0, and start may insert new
        // entries.
        const Entry entry = entries_[0];
        removeAt(0);
        switch (entry.kind) {
        case EntryKind::Start:
            start(entry, out);
            break;
        case EntryKind::End:
            // The End only acts when the string still holds the note it was queued for; if another
            // note now sounds there, it is left alone.
            if (slots_[std::size_t(entry.note.string)].id == entry.id)
                end(entry.note.string, out);
            break;
        case EntryKind::Damp:
            end(entry.note.string, out);
            break;
        }
    }
}

void StringNoteScheduler::allNotesOff(NoteOutput& out) noexcept
{
    // Pending entries are dropped first, so nothing queued can start after the note-offs. end
    // skips strings that are silent. dropped_ is not touched.
    count_ = 0;
    for (int string = 0; string < kStrings; ++string)
        end(string, out);
}

int StringNoteScheduler::pitchAt(int string, Millis at) const noexcept
{
    if (!validString(string))
        return -1;
    const Slot& slot = slots_[std::size_t(string)];
    // Starts from the slot's current note and replays this string's due entries in time order. For
    // example, the slot sounds 60 with id 5, an End for id 5 is at 200, and a Start of 64 with
    // length 100 is at 250. Then at 220 gives -1, at 260 gives 64, and at 360 gives -1 because 250
    // + 100 <= 360.
    int pitch = slot.sounding ? slot.pitch : -1;
    std::uint32_t id = slot.sounding ? slot.id : 0;
    // The loop stops at the first entry later than at, which the sorted order allows.
    for (int i = 0; i < count_ && entries_[std::size_t(i)].time <= at; ++i) {
        const Entry& e = entries_[std::size_t(i)];
        if (e.note.string != string)
            continue;
        if (e.kind == EntryKind::Start) {
            pitch = e.note.pitch;
            id = 0; // its own end, if any, is not queued yet
            if (e.note.length >= 0 && e.time + Millis{e.note.length} <= at)
                pitch = -1;
        } else if (e.kind == EntryKind::Damp || e.id == id) {
            pitch = -1;
        }
    }
    return pitch;
}

int StringNoteScheduler::lastPendingPitch(int string) const noexcept
{
    // The array is sorted, so the last matching Start is also the latest in time.
    int pitch = -1;
    for (int i = 0; i < count_; ++i) {
        const Entry& e = entries_[std::size_t(i)];
        if (e.kind == EntryKind::Start && e.note.string == string)
            pitch = e.note.pitch;
    }
    return pitch;
}

Millis StringNoteScheduler::nextDue() const noexcept
{
    // The front entry is the earliest because insert keeps the array sorted.
    return count_ > 0 ? entries_[0].time : kEndOfMillis;
}

bool StringNoteScheduler::sounding(int string) const noexcept
{
    return validString(string) && slots_[std::size_t(string)].sounding;
}

bool StringNoteScheduler::insert(const Entry& entry) noexcept
{
    // A full list drops Starts, Ends and Damps alike and counts each in dropped_.
    if (count_ >= kCapacity) {
        ++dropped_;
        return false;
    }
    const auto first = entries_.begin();
    const auto last = first + count_;
    // upper_bound finds the first entry with a later time, so a new entry goes behind every entry
    // with an equal time. A Start queued at 100 and then a Damp at 100 are served in that order.
    const auto at = std::upper_bound(first, last, entry.time, [](Millis t, const Entry& e) { return t < e.time; });
    // The count_ < kCapacity check above leaves room for the tail to move to last + 1.
    std::move_backward(at, last, last + 1);
    *at = entry;
    ++count_;
    return true;
}

void StringNoteScheduler::removeAt(int index) noexcept
{
    const auto first = entries_.begin();
    // Shifts the later entries one place left and keeps their order.
    std::move(first + index + 1, first + count_, first + index);
    --count_;
}

void StringNoteScheduler::removePendingEnd(std::uint32_t id) noexcept
{
    // start queues at most one End per id, so the search stops at the first match.
    for (int i = 0; i < count_; ++i) {
        const Entry& e = entries_[std::size_t(i)];
        if (e.kind == EntryKind::End && e.id == id) {
            removeAt(i);
            return;
        }
    }
}

void StringNoteScheduler::start(const Entry& entry, NoteOutput& out) noexcept
{
    const int string = entry.note.string;
    // The old note ends first, which releases its key holder before the slot is overwritten.
    end(string, out);
    Slot& slot = slots_[std::size_t(string)];
    // The id counter wraps after 2^32 starts, and the check below skips 0.
    slot = Slot{true, entry.note.pitch, entry.note.channel, nextId_++};
    if (nextId_ == 0)
        nextId_ = 1; // 0 marks "no note"
    // The index is channel * 128 + key, so channel 2 with pitch 64 gives 320. The pitch is clamped
    // only for the index.
    std::uint8_t& holders = keyHolders_[std::size_t(slot.channel * 128 + std::clamp<int>(slot.pitch, 0, 127))];
    if (holders > 0)
        out.sendNote(std::uint8_t(kNoteOff | slot.channel), slot.pitch, 0); // the key sounds anew
    // Capped at kStrings (7), so the uint8_t count cannot run away.
    holders = std::uint8_t(std::min(holders + 1, kStrings));
    out.sendNote(std::uint8_t(kNoteOn | slot.channel), slot.pitch, entry.note.velocity);
    out.stringNoteStarted(string, slot.pitch, slot.channel, entry.note.velocity, entry.note.length);
    out.postDisplay({kTouchView, kLampStringNote, displayString(string), std::uint8_t(entry.note.velocity)});
    if (entry.note.length >= 0) {
        // Never before its note-on: a length is not negative, and the end
        // goes behind every entry already queued for the same time.
        Entry endEntry{entry.time + Millis{entry.note.length}, EntryKind::End, entry.note, slot.id};
        // With a length of 0 the End shares the Start's time. It is queued behind it, and the same
        // service loop handles it straight after the note-on.
        if (!insert(endEntry))
            end(string, out); // no room to end it later: never leave it hanging
    }
}

void StringNoteScheduler::end(int string, NoteOutput& out) noexcept
{
    // Silent strings return here, which lets start and allNotesOff call end on any string.
    Slot& slot = slots_[std::size_t(string)];
    if (!slot.sounding)
        return;
    slot.sounding = false;
    // A note ended early by a Damp or a new start takes its End out of the list, so the End does
    // not fill up space.
    removePendingEnd(slot.id);
    out.stringNoteEnded(string, slot.pitch, slot.channel);
    std::uint8_t& holders = keyHolders_[std::size_t(slot.channel * 128 + std::clamp<int>(slot.pitch, 0, 127))];
    if (holders > 0)
        --holders;
    if (holders == 0)
        out.sendNote(std::uint8_t(kNoteOff | slot.channel), slot.pitch, 0);
}

} // namespace ptx
