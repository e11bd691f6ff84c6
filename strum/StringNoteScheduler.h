#pragma once
// StringNoteScheduler: the guitar's strings in time. Each string (0..5, 6 the
// separate bass) holds at most one sounding note. A prepared note waits here
// until its start; then the note still sounding on its string is ended first
// and the new note starts. A note with a length is ended at start + length by
// the time-ordered list; a length of 0 ends it at the same service, right
// after its note-on (the short muted strum), and -1 lets it sound until a
// later note on the string ends it.
//
// The list is one fixed array kept sorted by time; equal times keep the
// order they were queued in, so a note-on always precedes its own note-off.
//
// Two strings may sound the same pitch on one channel, but a MIDI key has
// one state: a note-on on a key another string holds first ends that key
// (note-off, then note-on), and a string's note-off is sent only when no
// other string still holds its key, so no note-off ever cuts a string that
// still sounds. Holders are counted per channel and key.
// Served by the player on every dispatch of its context. Every function is
// [rt]: noexcept, no allocation, no lock; one thread owns the scheduler.

#include "realtime/TimeTypes.h"
#include "strum/NoteOutput.h"

#include <array>
#include <cstdint>

namespace ptx {

struct StringNote {
    Millis start;
    std::int16_t string = 0;   // 0..6
    std::int16_t pitch = 0;
    std::int16_t channel = 0;  // 0..15
    std::int16_t velocity = 0; // limited to 1..127 when queued
    std::int16_t length = -1;  // ms; -1 until a later note on the string
};

class StringNoteScheduler {
public:
    static constexpr int kStrings = 7;
    // Seven strings of pending starts for a few overlapping slow strums, and
    // one pending end per string: far beyond what a hand can play.
    static constexpr int kCapacity = 256;

    // [rt] Queues a note; false (and counted) when the list is full.
    bool schedule(const StringNote& note) noexcept;

    // [rt] Forgets the starts still pending on a string: a newer stroke
    // takes the string over, so an older strum's late strings must not
    // sound after it.
    void cancelPendingStarts(int string) noexcept;

    // [rt] Ends whatever sounds on the string at `at` (a string left out of a
    // stroke whose pitch changed, without the alternative sustain).
    bool damp(int string, Millis at) noexcept;

    // [rt] Damps every string at `at`, or after its last pending start when
    // that is later, so a note about to start is not left sounding.
    void dampAfterPending(Millis at) noexcept;

    // [rt] Sends every start and end due at or before `now`, in time order.
    void service(Millis now, NoteOutput& out) noexcept;

    // [rt] Ends every sounding note now and drops everything pending.
    void allNotesOff(NoteOutput& out) noexcept;

    // [rt] The pitch the string will be sounding at `at` as far as the list
    // knows now; -1 for silence.
    int pitchAt(int string, Millis at) const noexcept;

    // [rt] The pitch of the last start still pending on the string; -1 none.
    int lastPendingPitch(int string) const noexcept;

    // [rt] The time of the first pending entry; kEndOfMillis when none.
    Millis nextDue() const noexcept;

    // [any] Entries pending, and notes dropped because the list was full.
    int pending() const noexcept { return count_; }
    int dropped() const noexcept { return dropped_; }

    // [rt] Whether a note sounds on the string now.
    bool sounding(int string) const noexcept;

private:
    enum class EntryKind : std::uint8_t { Start, End, Damp };
    struct Entry {
        Millis time;
        EntryKind kind = EntryKind::Start;
        StringNote note;
        std::uint32_t id = 0; // the note an End belongs to
    };
    struct Slot {
        bool sounding = false;
        std::int16_t pitch = 0;
        std::int16_t channel = 0;
        std::uint32_t id = 0;
    };

    bool insert(const Entry& entry) noexcept;
    void removeAt(int index) noexcept;
    void removePendingEnd(std::uint32_t id) noexcept;
    void start(const Entry& entry, NoteOutput& out) noexcept;
    void end(int string, NoteOutput& out) noexcept;

    std::array<Entry, kCapacity> entries_{};
    int count_ = 0;
    std::array<Slot, kStrings> slots_{};
    std::array<std::uint8_t, 16 * 128> keyHolders_{}; // strings holding each channel's key
    std::uint32_t nextId_ = 1;
    int dropped_ = 0;
};

} // namespace ptx
