#pragma once
// Mailbox: the registered messages that reach an open editor. The real-time
// side (playback, the display events), the song engine and the editor's own
// bars post; the UI thread drains. Posting never blocks and never allocates
// (a fixed ring of cells, Vyukov's bounded queue: one compare-and-swap per
// post), so any thread may post at any time; payloads are plain values, so
// nothing dangles when the editor is gone before its mail is read. When the
// ring is full the mail is dropped and counted, and the next drain hands out
// one RefreshAll after the mail it holds: the receivers then read the whole
// current state themselves, as they do for every message anyway.

#include "chords/NoteName.h"
#include "editor/model/EditorConfig.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ptx::editor {

// The registered messages, by name in the comments.
enum class MailKind : std::uint8_t {
    EditArrows,     // PXCW_EDIT_ARROWS (reserved)
    MiniKbdDraw,    // PXCW_MINIKBD_DRAW: notes for the keyboard bar (w: locked, 3 unchanged)
    CloseEdit,      // PXCW_CLOSE_EDIT: an in-place edit ended (w: confirmed, text)
    SetUserChord,   // PXCW_SET_USERCHORD: the keyboard bar's user chord (notes)
    SetChordCursor, // PXCW_SETCHORDCURSOR: the current position moved (l: previous position)
    MidiNote,       // PXCW_MIDI_NOTE (reserved)
    KnobChanged,    // PXCW_KNOB_CHANGED (w: knob index or -1, l: value)
    ChangeChords,   // PXCW_CHANGE_CHORDS
    ChangePatterns, // PXCW_CHANGE_PATTERNS
    ChartEnable,    // PXCW_CHART_ENABLE (w: 1 when the chart is the chord source)
    KbdNote,        // PXCW_KBD_NOTE (w, l: a packed MIDI message)
    MidiChord,      // PXCW_MIDI_CHORD: a chord recognised from MIDI input (chord)
    SetMenu,        // PXCW_SET_MENU
    Command,        // PXCW_COMMAND (w: command identifier)
    WantBlank,      // PXCW_WantBLANK (reserved)
    StartStop,      // PXCW_STARTSTOP (w: -1 started, 0 stopped)
    SetBbCursor,    // PXCW_SET_BB_CURSOR: move the playback mark
    RefreshAll,     // not posted: the mailbox overflowed, everything is read again
    TouchView,      // a lamp of the touch view for the voice balance graph (w: the packed display event)
};
inline constexpr int kRegisteredMessageCount = 17;

// A chord carried by value (user chords keep their notes; names stay behind).
struct MailChord {
    NoteName root;
    NoteName bass;
    NoteName position;
    std::int16_t typeIndex = 0;
    bool isUser = false;
    std::uint8_t noteCount = 0;
    std::array<std::int16_t, 6> notes{};
};

struct Mail {
    MailKind kind = MailKind::RefreshAll;
    std::int32_t w = 0;
    std::int64_t l = 0;
    MailChord chord;              // MiniKbdDraw, SetUserChord, MidiChord
    std::array<char, 32> text{};  // CloseEdit: the edited text, cut to fit
};
static_assert(std::is_trivially_copyable_v<Mail>, "mail travels by value");

// [any] A mail of a kind with its two numbers.
constexpr Mail makeMail(MailKind kind, std::int32_t w = 0, std::int64_t l = 0) noexcept
{
    Mail mail;
    mail.kind = kind;
    mail.w = w;
    mail.l = l;
    return mail;
}

class Mailbox {
public:
    static constexpr std::size_t kCapacity = config::kMailboxCapacity;
    static_assert((kCapacity & (kCapacity - 1)) == 0, "a power of two");

    Mailbox() noexcept;
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // [any] Never blocks, never allocates. False when full (counted; the
    // next drain ends with one RefreshAll).
    bool post(const Mail& mail) noexcept;
    bool post(MailKind kind, std::int32_t w = 0, std::int64_t l = 0) noexcept;

    // [ui] Hands every waiting mail to `handle` in order, then a RefreshAll
    // when mail was lost since the last drain. Returns how many were handed.
    template <typename Handler>
    std::size_t drain(Handler&& handle)
    {
        std::size_t count = 0;
        Mail mail;
        while (take(mail)) {
            handle(static_cast<const Mail&>(mail));
            ++count;
        }
        if (overflowed_.exchange(false, std::memory_order_acq_rel)) {
            handle(static_cast<const Mail&>(Mail{}));
            ++count;
        }
        return count;
    }

    // [any]
    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    struct Cell {
        std::atomic<std::size_t> sequence;
        Mail mail;
    };
    bool take(Mail& out) noexcept; // [ui]

    std::array<Cell, kCapacity> cells_;
    alignas(64) std::atomic<std::size_t> enqueue_{0};
    alignas(64) std::atomic<std::size_t> dequeue_{0};
    std::atomic<bool> overflowed_{false};
    std::atomic<std::uint64_t> dropped_{0};
};

// [any] A chart position packed as the messages carry it: measure in the
// low word, slot in the high word.
constexpr std::int64_t packPosition(int measure, int slot) noexcept
{
    return static_cast<std::int64_t>(static_cast<std::uint16_t>(measure))
           | (static_cast<std::int64_t>(static_cast<std::uint16_t>(slot)) << 16);
}
constexpr int unpackMeasure(std::int64_t l) noexcept { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int unpackSlot(std::int64_t l) noexcept { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

} // namespace ptx::editor
