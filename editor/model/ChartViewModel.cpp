/*
 * Turns key presses, mouse events, menu commands and host messages into Effects for the chart
 * view. Each handler updates the view's own state and returns what the frame should do: repaints,
 * reveal, status text, menus, commands, edit requests, auditions or a host locate. That state
 * covers the chord cursor, the pattern cursor and selection, the multi-selection flag, the lock,
 * and drag and resize tracking. It reads ChartData under the chart's lock; in the chart it writes
 * only the current tick and the chord selection, and chart edits leave as EditRequest or
 * CommandRequest. relayout() rebuilds the layout on resize, setting changes, loads and restores,
 * and every hit test uses the last layout built. A key that starts an audition is kept in holder_
 * so its release stops it.
 */
#include "editor/model/ChartViewModel.h"

#include "editor/model/ChordSymbol.h"
#include "editor/model/CommandIds.h"
#include "editor/model/TextMetrics.h"
#include "knobs/KnobSet.h"
#include "song/ChartData.h"
#include "strum/StrokeCode.h"
#include "knobs/KnobIndex.h"

#include <algorithm>
#include <cstdlib>

namespace ptx::editor {

namespace {

// Knobs the view reads.
constexpr int kAuditionVelocity = knobIndex("CHvl");
constexpr int kAuditionMaster = knobIndex("AU__");
constexpr int kAuditionMouse = knobIndex("AUms");
constexpr int kAuditionArrows = knobIndex("AUtb");
constexpr int kFollowPlayback = knobIndex("CHfw");

// Moving this far with the button down starts a drag (the usual system distance).
constexpr int kDragDistance = 4;

// Narrows both numbers to 16 bits.
ChartPosition pos(int measure, int slot) noexcept
{
    return {static_cast<std::int16_t>(measure), static_cast<std::int16_t>(slot)};
}

// handled(false) leaves the event to other handlers.
Effects handled(bool taken = true)
{
    Effects fx;
    fx.handled = taken;
    return fx;
}

Effects withCommand(CommandRequest request)
{
    Effects fx = handled();
    fx.command = request;
    return fx;
}

Effects withEdit(EditRequest request)
{
    Effects fx = handled();
    fx.edit = request;
    return fx;
}

bool sameKey(const KeyPress& a, const KeyPress& b) noexcept { return a.key == b.key && a.ch == b.ch; }

// Copies the chord's fields and as many voicing pitches as the mail holds; extra voices are
// dropped.
MailChord toMail(const Chord& chord) noexcept
{
    MailChord m;
    m.root = chord.root;
    m.bass = chord.bass;
    m.position = chord.position;
    m.typeIndex = chord.typeIndex;
    m.isUser = chord.isUser;
    const auto voices = chord.voicing.voiceList();
    m.noteCount = static_cast<std::uint8_t>(std::min<std::size_t>(voices.size(), m.notes.size()));
    for (std::size_t i = 0; i < m.noteCount; ++i)
        m.notes[i] = voices[i].pitch;
    return m;
}

} // namespace

ChartViewModel::ChartViewModel(ChartData& chart, KnobSet& knobs, const TextMetrics& metrics, ChartViewSettings settings)
    : chart_(chart), knobs_(knobs), metrics_(metrics), settings_(settings)
{
    relayout();
    const ChartPosition current = chart_.currentPosition();
    // The chart's current position becomes the cursor, or (0, 0) when it is not valid.
    cursor_ = chart_.isValid(current) ? current : pos(0, 0);
}

// ---- Layout -------------------------------------------------------------------------

void ChartViewModel::resize(Size client)
{
    client_ = client;
    relayout();
}

void ChartViewModel::relayout()
{
    const auto lock = chart_.lock();
    // The rhythm track is always laid out here; position notes follow the settings.
    layout_.build(chart_, client_.width, metrics_, {settings_.positionNotes, true});
}

// ---- Cursor ---------------------------------------------------------------------------

bool ChartViewModel::chordStartsAt(ChartPosition p) const noexcept { return chart_.chordStartsAt(p); }

bool ChartViewModel::noChordAt(ChartPosition p) const noexcept
{
    const ChordEntry* entry = chart_.chordAt(p);
    return entry == nullptr || entry->chord.root.letter == NoteName::kNoLetter;
}

std::string ChartViewModel::statusText() const
{
    const auto lock = chart_.lock();
    const ChordEntry* entry = chart_.chordAt(cursor_);
    // "NC." is shown both when no entry covers the cursor and when the entry has no root letter.
    if (entry == nullptr || entry->chord.root.letter == NoteName::kNoLetter)
        return "NC.";
    std::string text = entry->chord.chordText();
    if (settings_.showChordIndex != 0) {
        const auto& chords = chart_.chords();
        // The index comes from pointer arithmetic, so it is the entry's place in chords().
        const auto index = entry - chords.data();
        text = "[" + std::to_string(index) + "] " + text;
    }
    return text;
}

Effects ChartViewModel::setCursor(ChartPosition p)
{
    Effects fx;
    {
        const auto lock = chart_.lock();
        if (!chart_.isValid(p))
            return fx;
        fx.handled = true;
        // The old cell is queued before the move and the new one after it, so both get repainted.
        fx.addRepaint(cursorCell());
        cursor_ = p;
        // Moving the cursor also moves the chart's current tick, counted at kSongTicksPerQuarter.
        chart_.setCurrentTick(chart_.tickOf(p, kSongTicksPerQuarter));
        if (const ChordEntry* entry = chart_.chordAt(p))
            fx.keyboardChord = toMail(entry->chord);
    }
    // A cursor that leaves the multi-selection drops it and repaints everything; inside it, the
    // selection stays.
    if (multiSelection_) {
        const auto& selection = chart_.selection();
        const bool inside = std::any_of(selection.begin(), selection.end(),
                                        [&](const ChordEntry& e) { return e.position == p; });
        if (!inside) {
            chart_.selection().clear();
            multiSelection_ = false;
            fx.repaintAll = true;
        }
    }
    fx.addRepaint(cursorCell());
    // While the host plays with follow-playback on, the view does not scroll to the cursor.
    if (!(hostPlaying_ && knobs_.value(kFollowPlayback) != 0))
        fx.reveal = cursorCell();
    fx.status = statusText();
    return fx;
}

ChartPosition ChartViewModel::lastSlot() const noexcept
{
    const int m = chart_.songLength() - 1;
    // The last slot of the last measure; it relies on the song having at least one measure.
    return pos(m, chart_.divisionOf(m) - 1);
}

ChartPosition ChartViewModel::slotBefore(ChartPosition p) const noexcept
{
    if (p.slot > 0)
        return pos(p.measure, p.slot - 1);
    // Example: (3, 0) after a measure 2 of division 4 goes to (2, 3). Before (0, 0) the cursor
    // wraps to the last slot, and slotAfter() wraps the other way to (0, 0).
    if (p.measure > 0)
        return pos(p.measure - 1, chart_.divisionOf(p.measure - 1) - 1);
    return lastSlot();
}

ChartPosition ChartViewModel::slotAfter(ChartPosition p) const noexcept
{
    if (p.slot + 1 < chart_.divisionOf(p.measure))
        return pos(p.measure, p.slot + 1);
    if (p.measure + 1 < chart_.songLength())
        return pos(p.measure + 1, 0);
    return pos(0, 0);
}

// The next chord entry, or the start of the chord in force (or the one
// before it) going back; the position itself when there is none.
ChartPosition ChartViewModel::chordStep(ChartPosition from, int direction) const noexcept
{
    const auto lock = chart_.lock();
    if (direction > 0) {
        const ChordEntry* next = chart_.nextChordAfter(from);
        return next != nullptr ? next->position : from;
    }
    const ChordEntry* current = chart_.chordAt(from);
    // Going back from inside a chord lands on that chord's start. From a chord's start, it lands
    // on the previous chord.
    if (current != nullptr && current->position < from)
        return current->position;
    const ChordEntry* previous = chart_.previousChordBefore(from);
    return previous != nullptr ? previous->position : from;
}

std::optional<ChartPosition> ChartViewModel::verticalStep(int direction) const noexcept
{
    const SlotGeometry* s = layout_.slot(cursor_);
    if (s == nullptr)
        return std::nullopt;
    // The staff above or below. slotNear() gives nullopt past the first or last staff, so Up on
    // the top staff only consumes the key.
    const int staff = layout_.measure(cursor_.measure).staff + direction;
    return layout_.slotNear(staff, s->x);
}

bool ChartViewModel::auditionOn(int option) const noexcept
{
    return knobs_.value(kAuditionMaster) != 0 && knobs_.value(option) != 0;
}

Audition ChartViewModel::audition(int stroke, ChartPosition at) const noexcept
{
    // The velocity comes from the audition velocity knob; false marks a start, not a release.
    return {stroke, knobs_.value(kAuditionVelocity), at, false};
}

bool ChartViewModel::keyActsWhileLocked(const KeyPress& k) const noexcept
{
    // These keys still work while the chart is locked: navigation, F2, digits 1 to 6 and P or O.
    switch (k.key) {
    case Key::Tab:
    case Key::Home:
    case Key::End:
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
    case Key::F2:
        return true;
    case Key::Digit: return k.ch >= '1' && k.ch <= '6';
    case Key::Letter: return k.ch == 'P' || k.ch == 'O';
    default: return false;
    }
}

Effects ChartViewModel::moveTo(ChartPosition p, const KeyPress* key)
{
    Effects fx = setCursor(p);
    fx.handled = true;
    // Shift with the host stopped also asks the host to locate to the new cursor.
    if (key != nullptr && key->shift() && !hostPlaying_)
        fx.locate = cursor_;
    return fx;
}

// ---- Keys ------------------------------------------------------------------------------

Effects ChartViewModel::keyDown(const KeyPress& k)
{
    Effects none;
    if (locked_ && !keyActsWhileLocked(k))
        return none;
    const auto lock = chart_.lock();
    switch (k.key) {
    case Key::Tab: {
        // Tab goes to the next chord and Shift+Tab back. With arrow audition on, the chord sounds
        // until the key is released.
        Effects fx = moveTo(chordStep(cursor_, k.shift() ? -1 : 1), &k);
        if (auditionOn(kAuditionArrows)) {
            fx.auditions.push_back(audition(kStrokeChordAudition, cursor_));
            holder_ = k;
        }
        return fx;
    }
    case Key::Home: return moveTo(chart_.chords().front().position, &k);
    case Key::End: return moveTo(chart_.chords().back().position, &k);
    case Key::Left:
    case Key::Right: {
        const int direction = k.key == Key::Right ? 1 : -1;
        if (!k.ctrl())
            return moveTo(direction > 0 ? slotAfter(cursor_) : slotBefore(cursor_), &k);
        Effects fx = moveTo(chordStep(cursor_, direction), &k);
        if (auditionOn(kAuditionArrows))
            fx.auditions.push_back(audition(kStrokeChordAuditionNext, cursor_));
        return fx;
    }
    case Key::Up:
    case Key::Down: {
        const auto to = verticalStep(k.key == Key::Down ? 1 : -1);
        if (!to)
            return handled();
        return moveTo(*to, &k);
    }
    case Key::PageUp:
    case Key::PageDown: {
        Effects fx;
        fx.handled = true;
        // Scrolls one client height, at least 1 pixel; Shift also locates the host, as in
        // moveTo().
        fx.scrollBy = (k.key == Key::PageDown ? 1 : -1) * std::max(1, client_.height);
        if (k.shift() && !hostPlaying_)
            fx.locate = cursor_;
        return fx;
    }
    case Key::Application: {
        Effects fx;
        fx.handled = true;
        fx.menu = MenuRequest{trackFocus_ ? MenuRequest::Kind::Pattern : MenuRequest::Kind::ChordContext,
                              cursorCell(), trackFocus_ ? patternCursor_ : cursor_};
        return fx;
    }
    case Key::F2:
        return withCommand(CommandRequest{cmd::kRenameUserChord, cursor_});
    case Key::F5:
        return withCommand(CommandRequest{cmd::kRefreshVoicings, cursor_});
    case Key::Digit: {
        // Digits 1 to 6 audition one string each. Their auto-repeats are consumed without sound,
        // and other digits are left unhandled.
        if (k.ch < '1' || k.ch > '6' || k.repeat)
            return handled(k.ch >= '1' && k.ch <= '6');
        Effects fx;
        fx.handled = true;
        fx.auditions.push_back(audition(kStrokeAuditionString1 + (k.ch - '1'), cursor_));
        return fx;
    }
    case Key::Letter: {
        if (k.ch == 'P' || k.ch == 'O') {
            Effects fx;
            fx.handled = true;
            if (k.repeat)
                return fx;
            if (k.ch == 'P') {
                fx.auditions.push_back(audition(kStrokeChordAudition, cursor_));
                holder_ = k;
                return fx;
            }
            // O steps back to the previous chord and sounds it. Its release, in keyUp(), steps
            // forward again and sounds the next chord. There is nothing to do at the first entry
            // or where there is no chord.
            const ChordEntry* current = chart_.chordAt(cursor_);
            if (current == nullptr || current == &chart_.chords().front() || noChordAt(cursor_))
                return fx;
            fx = moveTo(chordStep(cursor_, -1), nullptr);
            fx.auditions.push_back(audition(kStrokeChordAudition, cursor_));
            oHeld_ = true;
            holder_ = k;
            return fx;
        }
        // A to G without Ctrl open the chord type menu, passing the letter and the Shift state.
        if (k.ch >= 'A' && k.ch <= 'G' && !k.ctrl()) {
            Effects fx;
            fx.handled = true;
            fx.menu = MenuRequest{MenuRequest::Kind::ChordType, cursorCell(), cursor_, k.ch, k.shift()};
            return fx;
        }
        return none;
    }
    case Key::Backspace: {
        // Without track focus, the cursor first moves back one chord. The DeleteBefore request
        // then carries the cursor as it stands after that.
        Effects fx = trackFocus_ ? handled() : moveTo(chordStep(cursor_, -1), &k);
        fx.edit = EditRequest{EditRequest::Kind::DeleteBefore, 0, cursor_};
        return fx;
    }
    case Key::Delete:
        return withCommand(CommandRequest{cmd::kEditDelete, cursor_});
    case Key::KeypadPlus:
    case Key::KeypadMinus: {
        if (k.repeat)
            return handled();
        const int step = k.key == Key::KeypadPlus ? 1 : -1;
        // Shift or Ctrl transposes; a plain key moves the position note by one step.
        const bool transpose = k.shift() || k.ctrl();
        return withEdit(EditRequest{transpose ? EditRequest::Kind::Transpose : EditRequest::Kind::MovePositionNote,
                                           step, cursor_});
    }
    case Key::Enter:
    case Key::Backslash:
        // Recorded so keyUp() acts only on a release whose press reached this view.
        releaseActs_ = k.key; // they act on the release of this press
        return handled();
    default:
        return none;
    }
}

Effects ChartViewModel::keyUp(const KeyPress& k)
{
    Effects fx;
    if (holder_ && sameKey(*holder_, k)) {
        holder_.reset();
        fx.handled = true;
        // The stop is sent with velocity 0 and the release flag set.
        fx.auditions.push_back({kStrokeChordAudition, 0, cursor_, true});
        if (oHeld_) {
            oHeld_ = false;
            Effects forward = moveTo(chordStep(cursor_, 1), nullptr);
            // After an O release, the stop comes first in the list, followed by the audition of
            // the chord stepped to.
            forward.auditions.insert(forward.auditions.begin(), fx.auditions.begin(), fx.auditions.end());
            forward.auditions.push_back(audition(kStrokeChordAuditionNext, cursor_));
            return forward;
        }
        return fx;
    }
    // A release whose press went elsewhere (the Enter that chose an item of
    // a menu, which then closed) does nothing here.
    const bool pressedHere = releaseActs_ == k.key;
    // The recorded press is consumed by any Enter or Backslash release, so a second release does
    // nothing.
    if (k.key == Key::Enter || k.key == Key::Backslash)
        releaseActs_.reset();
    if (locked_ || !pressedHere)
        return fx;
    if (k.key == Key::Enter) {
        fx.handled = true;
        // Enter with track focus opens the pattern properties. Shift+Enter, or Enter with the
        // chord cursor, opens the chord entry menu.
        if (trackFocus_ && !k.shift())
            fx.command = CommandRequest{cmd::kPatternProperties, patternCursor_};
        else
            fx.menu = MenuRequest{MenuRequest::Kind::ChordEntry, cursorCell(), cursor_};
    } else if (k.key == Key::Backslash) {
        fx.handled = true;
        fx.menu = MenuRequest{MenuRequest::Kind::Bass, cursorCell(), cursor_};
    }
    return fx;
}

// ---- Mouse --------------------------------------------------------------------------------

Effects ChartViewModel::selectRange(ChartPosition a, ChartPosition b)
{
    // The bounds are ordered, then every chord entry from one to the other, both included, is
    // selected. A single match does not count as a multi-selection.
    const ChartPosition from = std::min(a, b);
    const ChartPosition to = std::max(a, b);
    const auto lock = chart_.lock();
    auto& selection = chart_.selection();
    selection.clear();
    for (const ChordEntry& entry : chart_.chords())
        if (entry.position >= from && entry.position <= to)
            selection.push_back(entry);
    multiSelection_ = selection.size() > 1;
    Effects fx;
    fx.handled = true;
    fx.repaintAll = true;
    return fx;
}

Effects ChartViewModel::mouseDown(const MouseEvent& e)
{
    Effects fx;
    // Only the left and right buttons count as pressed. The hit is kept because the drag decision
    // is made later, from the press point.
    pressed_ = e.button == MouseButton::Left || e.button == MouseButton::Right;
    pressedButton_ = e.button;
    pressedAt_ = e.at;
    dragging_ = false;
    resizing_ = false;
    const HitResult hit = layout_.hitTest(e.at);
    pressedHit_ = hit;
    if (e.button != MouseButton::Left)
        return fx;
    fx.handled = true;
    if (hit.kind == HitResult::Kind::Track) {
        trackFocus_ = true;
        fx.repaintAll = true;
        if (!locked_) {
            // A press near a pattern's end starts a resize and leaves both the selection and the
            // pattern cursor alone.
            if (const auto entry = resizeTarget(e.at)) {
                resizing_ = true;
                fx.edit = EditRequest{EditRequest::Kind::ResizeStart, 0, *entry};
                return fx;
            }
        }
        patternCursor_ = hit.position;
        const PatternEntry* entry = nullptr;
        {
            const auto lock = chart_.lock();
            entry = chart_.patternAt(chart_.tickOf(hit.position, kSongTicksPerQuarter));
            // Shift adds the entry under the press to the current pattern selection; without
            // Shift, it replaces the selection.
            std::vector<ChartPosition> selection = (e.modifiers & Shift) ? patternSelection_ : std::vector<ChartPosition>{};
            if (entry != nullptr && std::find(selection.begin(), selection.end(), entry->position) == selection.end())
                selection.push_back(entry->position);
            selectPatterns(std::move(selection));
        }
        // Alt+click on the track requests a pattern length edit at the pressed slot.
        if ((e.modifiers & Alt) && !locked_)
            fx.edit = EditRequest{EditRequest::Kind::PatternLength, 0, hit.position};
        return fx;
    }
    if (hit.kind != HitResult::Kind::Slot)
        return fx;
    const auto lock = chart_.lock();
    // Shift-click on a chord start selects from the cursor to there; elsewhere, Shift-click moves
    // the cursor as usual.
    if ((e.modifiers & Shift) && chordStartsAt(hit.position))
        return selectRange(cursor_, hit.position);
    const bool trackHadFocus = trackFocus_;
    trackFocus_ = false;
    const ChordEntry* before = chart_.chordAt(cursor_);
    // Clicking within the chord that already holds the cursor sounds it, when mouse audition is
    // on.
    const bool sameChord = before != nullptr && before == chart_.chordAt(hit.position);
    Effects moved = setCursor(hit.position);
    moved.handled = true;
    moved.repaintAll = moved.repaintAll || trackHadFocus;
    if (sameChord && auditionOn(kAuditionMouse) && !noChordAt(hit.position))
        moved.auditions.push_back(audition(kStrokeChordAuditionNext, cursor_));
    // A press in the band's top margin also locates the host to that slot.
    if (hit.nearStaffTop)
        moved.locate = hit.position;
    return moved;
}

Effects ChartViewModel::mouseUp(const MouseEvent& e)
{
    Effects fx;
    const bool wasDragging = dragging_;
    const bool wasResizing = resizing_;
    pressed_ = false;
    dragging_ = false;
    resizing_ = false;
    if (wasResizing) {
        fx.handled = true;
        fx.edit = EditRequest{EditRequest::Kind::ResizeEnd};
        return fx;
    }
    const HitResult hit = layout_.hitTest(e.at);
    if (e.button == MouseButton::Right) {
        // A right release does nothing after a drag, while locked, or off any slot or track; part
        // labels are excluded too.
        if (wasDragging || locked_ || hit.kind == HitResult::Kind::None || hit.kind == HitResult::Kind::PartLabel)
            return fx;
        fx.handled = true;
        const bool track = hit.kind == HitResult::Kind::Track;
        if (track) {
            // The entry under the mouse becomes the selection.
            trackFocus_ = true;
            patternCursor_ = hit.position;
            const auto lock = chart_.lock();
            const PatternEntry* entry = chart_.patternAt(chart_.tickOf(hit.position, kSongTicksPerQuarter));
            selectPatterns(entry != nullptr ? std::vector<ChartPosition>{entry->position} : std::vector<ChartPosition>{});
            fx.repaintAll = true;
        }
        fx.menu = MenuRequest{track ? MenuRequest::Kind::Pattern : MenuRequest::Kind::ChordContext,
                              layout_.cellRect(hit.position), hit.position};
        return fx;
    }
    if (e.button != MouseButton::Left || wasDragging)
        return fx;
    // A left release with a multi-selection only clears it, so the click does not also open a
    // menu.
    if (multiSelection_) {
        chart_.selection().clear();
        multiSelection_ = false;
        fx.handled = true;
        fx.repaintAll = true;
        return fx;
    }
    // The first click moves the cursor in mouseDown(); a release on the slot already under the
    // cursor opens the chord entry menu.
    if (!locked_ && hit.kind == HitResult::Kind::Slot && hit.position == cursor_) {
        fx.handled = true;
        fx.menu = MenuRequest{MenuRequest::Kind::ChordEntry, cursorCell(), cursor_};
    }
    return fx;
}

Effects ChartViewModel::mouseDoubleClick(const MouseEvent& e)
{
    Effects fx;
    const HitResult hit = layout_.hitTest(e.at);
    if (locked_ || hit.kind != HitResult::Kind::Track)
        return fx;
    fx.handled = true;
    trackFocus_ = true;
    patternCursor_ = hit.position;
    fx.edit = EditRequest{EditRequest::Kind::TrackDoubleClick, 0, hit.position};
    return fx;
}

std::vector<ChartPosition> ChartViewModel::dragSelection(ChartPosition pressed, bool track) const
{
    const auto lock = chart_.lock();
    if (track) {
        // A track drag takes the whole pattern selection, or else the entry under the press.
        if (!patternSelection_.empty())
            return patternSelection_;
        const PatternEntry* entry = chart_.patternAt(chart_.tickOf(pressed, kSongTicksPerQuarter));
        return entry != nullptr ? std::vector<ChartPosition>{entry->position} : std::vector<ChartPosition>{};
    }
    if (multiSelection_) {
        std::vector<ChartPosition> chosen;
        for (const ChordEntry& e : chart_.selection())
            chosen.push_back(e.position);
        return chosen;
    }
    // A single chord drags only when it has a root letter.
    const ChordEntry* entry = chart_.chordAt(pressed);
    if (entry == nullptr || entry->chord.root.letter == NoteName::kNoLetter)
        return {};
    return {entry->position};
}

Effects ChartViewModel::mouseMove(const MouseEvent& e, bool leftHeld)
{
    Effects fx;
    if (resizing_ && leftHeld) {
        fx.handled = true;
        if (const auto tick = trackTickAt(e.at))
            fx.edit = EditRequest{EditRequest::Kind::ResizeMove, 0, {}, *tick};
        return fx;
    }
    const bool rightHeld = e.button == MouseButton::Right;
    // The held button must be the one that started the press.
    const bool held = (leftHeld && pressedButton_ == MouseButton::Left) || (rightHeld && pressedButton_ == MouseButton::Right);
    // The drag begins past 4 pixels of horizontal plus vertical distance. For example, 3 right and
    // 2 down makes 5.
    if (held && pressed_ && !dragging_ && !locked_
        && std::abs(e.at.x - pressedAt_.x) + std::abs(e.at.y - pressedAt_.y) > kDragDistance) {
        const bool track = pressedHit_.kind == HitResult::Kind::Track;
        if (pressedHit_.kind != HitResult::Kind::Slot && !track)
            return fx;
        dragging_ = true;
        fx.handled = true;
        fx.dragStart = true;
        fx.dragMove = pressedButton_ == MouseButton::Right;
        fx.dragPatterns = track;
        fx.dragged = dragSelection(pressedHit_.position, track);
        // With nothing to drag, dragging_ stays set until the release, so this press never starts
        // a drag.
        if (fx.dragged.empty())
            fx.dragStart = false;
        return fx;
    }
    if (leftHeld || rightHeld)
        return fx;
    if (!locked_ && layout_.hitTest(e.at).kind == HitResult::Kind::Track) {
        // Over the track, the pointer becomes the horizontal resize arrow near a pattern's end.
        fx.pointer = resizeTarget(e.at) ? Effects::Pointer::SizeWestEast : Effects::Pointer::Arrow;
        return fx;
    }
    fx.pointer = Effects::Pointer::Arrow;
    const HitResult hit = layout_.hitTest(e.at);
    if (hit.kind != HitResult::Kind::Slot)
        return fx;
    const auto lock = chart_.lock();
    if (!chordStartsAt(hit.position))
        return fx;
    const ChordEntry* entry = chart_.chordAt(hit.position);
    const SlotGeometry* s = layout_.slot(hit.position);
    const ChordEntry* next = chart_.nextChordAfter(hit.position);
    const SlotGeometry* nextSlot = next != nullptr ? layout_.slot(next->position) : nullptr;
    // The room is the distance to the next chord's slash on the same staff, or else to the staff's
    // right edge. A symbol wider than that gets its full text as a tooltip.
    const int room = nextSlot != nullptr && layout_.measure(next->position.measure).staff
                                                 == layout_.measure(hit.position.measure).staff
                         ? nextSlot->x - s->x
                         : layout_.staffs()[std::size_t(layout_.measure(hit.position.measure).staff)].right - s->x;
    if (chordSymbolWidth(entry->chord, metrics_) > room)
        fx.tooltip = entry->chord.chordText();
    return fx;
}

std::optional<std::int32_t> ChartViewModel::trackTickAt(Point p) const
{
    const int staff = layout_.staffAt(p.y);
    if (staff < 0)
        return std::nullopt;
    const auto slot = layout_.slotNear(staff, p.x);
    if (!slot)
        return std::nullopt;
    const SlotGeometry* g = layout_.slot(*slot);
    const auto lock = chart_.lock();
    const std::int32_t start = chart_.tickOf(*slot, kSongTicksPerQuarter);
    const std::int32_t perSlot = chart_.ticksPerSlot(slot->measure, kSongTicksPerQuarter);
    const int width = std::max(1, layout_.measure(slot->measure).slotWidth);
    // The pixel offset into the slot, clamped to [0, width], is scaled to ticks. Example: 480
    // ticks per slot, width 60 and 15 pixels in add 120. The 64-bit product keeps the
    // multiplication from overflowing.
    const int into = std::clamp(p.x - g->rect.left, 0, width);
    return start + static_cast<std::int32_t>(std::int64_t{perSlot} * into / width);
}

// The pattern entry whose end lies under the point (within a few pixels).
std::optional<ChartPosition> ChartViewModel::resizeTarget(Point p) const
{
    const HitResult hit = layout_.hitTest(p);
    if (hit.kind != HitResult::Kind::Track)
        return std::nullopt;
    const auto tick = trackTickAt(p);
    if (!tick)
        return std::nullopt;
    const auto lock = chart_.lock();
    const int width = std::max(1, layout_.measure(hit.position.measure).slotWidth);
    // The tolerance is three pixels' worth of ticks, at least 1. For example, 480 ticks over 60
    // pixels gives 24.
    const std::int32_t slack = std::max(1, chart_.ticksPerSlot(hit.position.measure, kSongTicksPerQuarter) * 3 / width);
    // The first entry whose end lies within that tolerance wins.
    for (const PatternEntry& entry : chart_.patterns()) {
        const std::int32_t end = chart_.tickOf(entry.position, kSongTicksPerQuarter) + entry.pattern.length;
        if (std::abs(end - *tick) <= slack)
            return entry.position;
    }
    return std::nullopt;
}

void ChartViewModel::selectPatterns(std::vector<ChartPosition> entries)
{
    // Sorted, because the painter looks entries up with binary_search.
    std::sort(entries.begin(), entries.end());
    patternSelection_ = std::move(entries);
}

void ChartViewModel::selectChords(const std::vector<ChartPosition>& positions)
{
    const auto lock = chart_.lock();
    auto& selection = chart_.selection();
    selection.clear();
    for (const ChordEntry& entry : chart_.chords())
        if (std::find(positions.begin(), positions.end(), entry.position) != positions.end())
            selection.push_back(entry);
    // Only more than one chord makes a multi-selection; a single match is cleared again.
    multiSelection_ = selection.size() > 1;
    if (!multiSelection_)
        selection.clear();
}

void ChartViewModel::clearSelections()
{
    chart_.selection().clear();
    multiSelection_ = false;
    patternSelection_.clear();
}

SelectionState ChartViewModel::selectionState() const
{
    SelectionState state;
    if (multiSelection_)
        for (const ChordEntry& e : chart_.selection())
            state.chords.push_back(e.position);
    state.patterns = patternSelection_;
    return state;
}

Effects ChartViewModel::clampCursor()
{
    const auto lock = chart_.lock();
    if (chart_.isValid(cursor_))
        return {};
    // A cursor past the song's end goes to the last slot. Otherwise its slot is clamped to the
    // measure's division. For example, (9, 2) in an 8-measure song goes to the last slot.
    const int m = std::clamp<int>(cursor_.measure, 0, chart_.songLength() - 1);
    const ChartPosition to = m < cursor_.measure ? lastSlot() : pos(m, std::min<int>(cursor_.slot, chart_.divisionOf(m) - 1));
    return setCursor(to);
}

Effects ChartViewModel::restoreSelection(const SelectionState& state)
{
    // The layout is rebuilt and all selections cleared before a saved pattern selection, preferred
    // over a chord selection, is reapplied.
    relayout();
    patternSelection_.clear();
    chart_.selection().clear();
    multiSelection_ = false;
    Effects fx;
    if (!state.patterns.empty()) {
        trackFocus_ = true;
        selectPatterns(state.patterns);
        patternCursor_ = patternSelection_.front();
    } else if (!state.chords.empty()) {
        trackFocus_ = false;
        // multiSelection_ is already false here, so setCursor() keeps its hands off the selection
        // about to be rebuilt.
        fx = setCursor(state.chords.front());
        selectChords(state.chords);
    }
    Effects clamped = clampCursor();
    // When the cursor had to be clamped, those effects replace the earlier ones.
    if (clamped.handled)
        fx = clamped;
    fx.handled = true;
    fx.relayout = true;
    fx.repaintAll = true;
    if (!fx.status)
        fx.status = statusText();
    return fx;
}

// ---- Commands ------------------------------------------------------------------------------

CommandState ChartViewModel::commandState(int command) const
{
    switch (command) {
    case cmd::kSharps: return {true, settings_.sharps, true};
    case cmd::kFlats: return {true, !settings_.sharps, true};
    case cmd::kShowPositionNotes: return {true, settings_.positionNotes, true};
    case cmd::kLockChart: return {true, locked_, true};
    default: break;
    }
    // The chart-changing commands come with the editing commands; until a
    // handler takes them they are offered while the chart is unlocked.
    return {!locked_, false, false};
}

Effects ChartViewModel::command(int command)
{
    Effects fx;
    switch (command) {
    case cmd::kSharps:
    case cmd::kFlats:
        // Only the setting changes; this handler asks for no repaint.
        settings_.sharps = command == cmd::kSharps;
        fx.handled = true;
        return fx;
    case cmd::kShowPositionNotes:
        settings_.positionNotes = !settings_.positionNotes;
        relayout();
        fx.handled = true;
        fx.relayout = true;
        fx.repaintAll = true;
        return fx;
    case cmd::kLockChart:
        locked_ = !locked_;
        fx.handled = true;
        return fx;
    default:
        return fx; // not the view's own: the frame's handlers come next
    }
}

// ---- Messages ---------------------------------------------------------------------------------

Effects ChartViewModel::playbackAt(ChartPosition position)
{
    Effects fx;
    if (position == playback_)
        return fx;
    fx.handled = true;
    // The old mark's cell and the new one are both repainted. An invalid position gives an empty
    // rectangle.
    fx.addRepaint(layout_.cellRect(playback_));
    playback_ = position;
    fx.addRepaint(layout_.cellRect(playback_));
    return fx;
}

Effects ChartViewModel::refreshAfterLoad()
{
    relayout();
    chart_.selection().clear();
    multiSelection_ = false;
    const ChartPosition current = chart_.currentPosition();
    cursor_ = chart_.isValid(current) ? current : pos(0, 0);
    Effects fx;
    fx.handled = true;
    fx.relayout = true;
    fx.repaintAll = true;
    fx.status = statusText();
    return fx;
}

Effects ChartViewModel::onMail(const Mail& mail)
{
    Effects fx;
    switch (mail.kind) {
    case MailKind::SetChordCursor: {
        const auto lock = chart_.lock();
        const ChartPosition current = chart_.currentPosition();
        // The cursor follows the chart's current position, but only when that position is valid
        // and different.
        if (!chart_.isValid(current) || current == cursor_)
            return fx;
        fx.addRepaint(cursorCell());
        cursor_ = current;
        fx.handled = true;
        fx.addRepaint(cursorCell());
        fx.status = statusText();
        if (!(hostPlaying_ && knobs_.value(kFollowPlayback) != 0))
            fx.reveal = cursorCell();
        if (const ChordEntry* entry = chart_.chordAt(current)) {
            fx.keyboardChord = toMail(entry->chord);
            // A chord that starts exactly at the new cursor with an accidental sets the sharps or
            // flats preference.
            if (entry->position == current && entry->chord.root.accidental != 0)
                settings_.sharps = entry->chord.root.accidental > 0;
        }
        return fx;
    }
    case MailKind::StartStop:
        hostPlaying_ = mail.w != 0;
        if (!hostPlaying_) {
            // Stopping removes the playback mark by moving it to (-1, -1).
            fx = playbackAt({-1, -1});
            fx.repaintAll = true;
        }
        fx.handled = true;
        return fx;
    case MailKind::SetBbCursor:
        // The measure and slot are unpacked from the message's l value.
        return playbackAt(pos(unpackMeasure(mail.l), unpackSlot(mail.l)));
    case MailKind::ChartEnable:
        chartIsSource_ = mail.w != 0;
        fx.handled = true;
        fx.repaintAll = true;
        return fx;
    case MailKind::RefreshAll:
        return refreshAfterLoad();
    case MailKind::MidiChord:
    case MailKind::SetUserChord:
        // An incoming chord is placed at the cursor unless the chart is locked.
        if (locked_)
            return fx;
        fx.handled = true;
        fx.edit = EditRequest{EditRequest::Kind::PlaceChordFromMessage, 0, cursor_};
        return fx;
    default:
        return fx;
    }
}

} // namespace ptx::editor
