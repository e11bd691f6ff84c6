/*
 * Carries out the chart editor's commands on the song engine's chart. Most edits create a Change
 * (a snapshot of the chart and the selection), alter the chart while holding its lock, and pass
 * the Change to finish(). finish() records the difference as one undo action and tells the view
 * what to redraw. While locked() holds, edits return refused(). Chord menus preview by writing
 * into the chart and putting back what was there, through menu_. A pattern resize keeps its own
 * snapshot in resize_, so a whole drag becomes one undo step. Copy, paste and drops go through
 * chord and pattern fragments or MIDI. noticeLoads() and chartReplaced() drop history and sessions
 * when a chart is loaded.
 */
#include "editor/model/ChartCommands.h"

#include "chords/ChordVoicer.h"
#include "editor/model/ChordFromNotes.h"
#include "editor/model/CommandIds.h"
#include "editor/model/MidiChordImport.h"
#include "knobs/KnobSet.h"
#include "platform/ByteStreams.h"
#include "song/ChartFragments.h"
#include "song/ChordsAsMidi.h"
#include "song/SongEngine.h"
#include "strum/StrokeCode.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace ptx::editor {

namespace {

// Knob numbers read by movePositionNote: the first two must both be nonzero for an audition to be
// queued, and the third gives its velocity.
constexpr int kAuditionMaster = 79;    // AU__
constexpr int kAuditionPlusMinus = 82; // AUmp
constexpr int kAuditionVelocity = 72;  // CHvl

// A chord whose root is not a note is how the chart holds No Chord.
bool isNoChord(const Chord& chord) noexcept { return !chord.root.isNote(); }

// A bass may be set only on a table chord with a note root that is neither the bass-only type nor
// a type whose root is already the bass.
bool allowsBass(const Chord& chord) noexcept
{
    return !chord.isUser && chord.root.isNote() && chord.typeIndex != kBassOnlyTypeIndex && !chord.type().rootBass;
}

// A chord of the menus: the type of a chord code on a root, a table chord.
// The position note of the chord in force stays, so the new chord is voiced
// near where the old one lay.
Chord menuChord(const Chord& inForce, const NoteName& root, int chordCode)
{
    // Starting from a cleared chord means only the position, root and type set below come into the
    // new chord.
    Chord chord;
    chord.clear();
    chord.position = inForce.position;
    chord.root = root;
    // The chord code is split into the family, level and sub that select the chord type.
    const ChordCode code = ChordCode::fromCode(chordCode);
    chord.setTypeByCode(code.family, code.level, code.sub);
    return chord;
}

// Default spelling of a pitch class moved by `steps`, with flats unless `sharps`.
void transposeNote(NoteName& note, int steps, bool sharps)
{
    // A name that is no note, such as an absent bass, is left as it is.
    if (!note.isNote())
        return;
    const std::int16_t octave = note.octave;
    // The double modulo keeps the result in 0..11 for negative steps: pitch class 0 moved by -3
    // gives -3, then 9.
    const int pitch = ((note.pitchClass() + steps) % 12 + 12) % 12;
    note.setFromPitch(pitch);
    // The octave field is put back, so only the pitch class and its spelling change.
    note.octave = octave;
    // A sharp spelling from setFromPitch is turned into its flat when flats are wanted.
    if (!sharps && note.accidental > 0)
        note.enharmonicChange();
}

std::vector<std::uint8_t> readDroppedFile(const std::filesystem::path& path, std::string& error)
{
    // A size error and a path that is not a regular file both report "not found".
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        error = "File: " + path.string() + "  - not found.";
        return {};
    }
    // The size is checked before reading, so an oversized file is refused without loading it.
    if (size > kMaxDroppedFileBytes) {
        error = "File: " + path.string() + "  - too large for a MIDI file of chords.";
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // A read that cannot fill the buffer counts as unreadable.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        error = "File: " + path.string() + "  - cannot be read.";
        return {};
    }
    return bytes;
}

bool endsInMid(const std::filesystem::path& path)
{
    std::string name = path.filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The last three letters are compared after lowercasing, so "Song.MID" matches; the dot before
    // them is not checked.
    return name.size() >= 3 && name.compare(name.size() - 3, 3, "mid") == 0;
}

template <typename Item>
void sortByOffset(std::vector<std::pair<Item, std::int32_t>>& items)
{
    // A stable sort, so items at the same offset keep the order they came in.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
}

} // namespace

// The chart's content before a command, and the selection then: finish()
// compares it with what the command left and records the difference.
class ChartCommands::Change {
public:
    // The snapshot is taken here, so a Change must be made before the command touches the chart.
    explicit Change(ChartCommands& commands)
        : before(commands.chart_.snapshot()), selection(commands.view_.selectionState())
    {
    }
    ChartSnapshot before;
    SelectionState selection;
};

// seenLoads_ starts at the current load count, so the first noticeLoads() reports nothing.
ChartCommands::ChartCommands(SongEngine& engine, ChartViewModel& view, UndoHistory& history, RhythmLibrary* library)
    : engine_(engine), chart_(engine.chart()), view_(view), history_(history), library_(library),
      seenLoads_(engine.chart().loadCount())
{
}

// Returns true once for each load since the last call, after resetting everything tied to the old
// chart.
bool ChartCommands::noticeLoads()
{
    const std::int32_t loads = chart_.loadCount();
    if (loads == seenLoads_)
        return false;
    seenLoads_ = loads;
    chartReplaced();
    return true;
}

// Undo actions, the menu preview, the resize session and selections all refer to the chart that
// was there before, so each is dropped.
void ChartCommands::chartReplaced()
{
    seenLoads_ = chart_.loadCount();
    endChordMenu();
    resize_.reset();
    history_.clear();
    view_.clearSelections();
}

// The command was seen but declined, which lets the caller tell a locked chart from an unknown
// command.
EditResult ChartCommands::refused() const
{
    EditResult r;
    r.handled = true;
    r.refused = true;
    return r;
}

// Chooses the selections to restore. A pattern change restores the old selection on undo and the
// new pattern selection on redo. Deleting chords re-selects the deleted chords on undo. Other
// kinds restore no selection.
EditResult ChartCommands::finish(Change& change, UndoKind kind)
{
    SelectionState redone;
    SelectionState undone;
    switch (kind) {
    case UndoKind::ChangePattern:
        undone = change.selection;
        redone.patterns = view_.patternSelection();
        break;
    case UndoKind::DeleteChords:
        undone.chords = change.selection.chords;
        break;
    default: break;
    }
    return finish(change, kind, std::move(undone), std::move(redone));
}

EditResult ChartCommands::finish(Change& change, UndoKind kind, SelectionState undone, SelectionState redone)
{
    EditResult r;
    r.handled = true;
    // A command that changed nothing is still handled but records no undo step and asks for no
    // redraw.
    ChartDelta delta = ChartDelta::between(change.before, chart_.snapshot());
    if (delta.empty())
        return r;
    r.changed = true;
    r.chords = r.patterns = true; // the banks read the chart again themselves
    history_.record(std::make_unique<UndoAction>(kind, std::move(delta), std::move(undone), std::move(redone)));
    // The cursor is clamped, since the command may have shortened the song under it.
    r.view = view_.clampCursor();
    r.view.handled = true;
    r.view.relayout = true;
    r.view.repaintAll = true;
    r.view.status = view_.statusText();
    return r;
}

// ---- State ------------------------------------------------------------------------------

CommandState ChartCommands::state(int command, bool clipboardHasOurs) const
{
    const bool open = !locked();
    const ChartPosition at = view_.cursor();
    // The lock returned by chart_.lock() is held until the scope ends, so every read below sees
    // one state of the chart.
    const auto lock = chart_.lock();
    const ChordEntry* entry = chart_.chordAt(at);
    const auto& parts = chart_.partChanges();
    // A part change at the cursor's measure enables Delete Part and disables Insert Part.
    const bool partHere = std::any_of(parts.begin(), parts.end(), [&](const PartChange& p) { return p.measure == at.measure; });
    switch (command) {
    case cmd::kUndo: return {open && history_.canUndo(), false, false};
    case cmd::kRedo: return {open && history_.canRedo(), false, false};
    case cmd::kPaste: return {open && clipboardHasOurs, false, false};
    case cmd::kRenameUserChord: return {open && entry != nullptr && entry->chord.isUser, false, false};
    case cmd::kInsertPart: return {open && !partHere, false, false};
    case cmd::kDeletePart: return {open && partHere, false, false};
    case cmd::kDeleteMeter: {
        const auto& meters = chart_.meterChanges();
        // Measure 0 carries the song's first meter, so only a meter change at a later measure can
        // be deleted.
        const bool meterHere = at.measure > 0 && std::any_of(meters.begin(), meters.end(), [&](const MeterChangeEntry& m) {
                                                     return m.measure == at.measure;
                                                 });
        return {open && meterHere, false, false};
    }
    case cmd::kSmoothInSelection: return {open && view_.multiSelection(), false, false};
    // Pattern properties stay enabled while the chart is locked.
    case cmd::kPatternProperties: return {true, false, false};
    default: return {open, false, false};
    }
}

ContextState ChartCommands::contextState(ChartPosition slot, bool clipboardHasOurs) const
{
    ContextState s;
    // A locked chart leaves every context entry at its default.
    if (locked())
        return s;
    const auto lock = chart_.lock();
    s.undo = history_.canUndo();
    s.redo = history_.canRedo();
    s.paste = clipboardHasOurs;
    const ChordEntry* entry = chart_.chordAt(slot);
    const bool chord = entry != nullptr && !isNoChord(entry->chord);
    // Transpose and remove apply to a real chord under the slot, or to a multiple selection
    // wherever the click was.
    s.transpose = s.remove = chord || view_.multiSelection();
    s.bass = chord && allowsBass(entry->chord);
    s.rename = entry != nullptr && entry->chord.isUser;
    s.smooth = chord;
    s.smoothSelection = view_.multiSelection();
    const auto& parts = chart_.partChanges();
    s.deletePart = std::any_of(parts.begin(), parts.end(), [&](const PartChange& p) { return p.measure == slot.measure; });
    // The slot offers exactly one of inserting or deleting a part change.
    s.insertPart = !s.deletePart;
    const auto& meters = chart_.meterChanges();
    s.deleteMeter = slot.measure > 0 && std::any_of(meters.begin(), meters.end(), [&](const MeterChangeEntry& m) {
                                            return m.measure == slot.measure;
                                        });
    if (chord) {
        // Each enharmonic entry is offered only where that note has an accidental to respell; the
        // position note only on a user chord.
        s.enharmonicRoot = entry->chord.root.accidental != 0;
        s.enharmonicBass = entry->chord.bass.isNote() && entry->chord.bass.accidental != 0;
        s.enharmonicPosition = entry->chord.isUser && entry->chord.position.isNote() && entry->chord.position.accidental != 0;
    }
    return s;
}

// ---- Commands without a dialog -----------------------------------------------------------

EditResult ChartCommands::run(int command, ChartPosition at)
{
    switch (command) {
    case cmd::kSharps:
    // Sharps and flats are dispatched before the lock check below, so they run on a locked chart
    // too.
    case cmd::kFlats: return sharpsOrFlats(command);
    default: break;
    }
    // When the chart is locked, editing commands come back refused and any other command
    // unhandled; pattern properties passes through.
    if (locked() && command != cmd::kPatternProperties) {
        switch (command) {
        case cmd::kClearChart:
        case cmd::kUndo:
        case cmd::kRedo:
        case cmd::kSelectAll:
        case cmd::kEditDelete:
        case cmd::kDeleteChord:
        case cmd::kEnharmonic:
        case cmd::kEnharmonicRoot:
        case cmd::kEnharmonicBass:
        case cmd::kEnharmonicPosition:
        case cmd::kNoChord:
        case cmd::kInsertPart:
        case cmd::kDeletePart:
        case cmd::kDeleteMeter:
        case cmd::kSmoothToPartEnd:
        case cmd::kSmoothToSongEnd:
        case cmd::kSmoothInSelection:
        case cmd::kRefreshVoicings:
        case cmd::kSplitPattern: return refused();
        default: return {};
        }
    }
    switch (command) {
    case cmd::kClearChart: return clearChart();
    case cmd::kUndo: return undo();
    case cmd::kRedo: return redo();
    case cmd::kSelectAll: return selectAll();
    case cmd::kEditDelete:
    case cmd::kDeleteChord: return deleteAt(at);
    case cmd::kEnharmonic:
    case cmd::kEnharmonicRoot:
    case cmd::kEnharmonicBass:
    case cmd::kEnharmonicPosition: return respell(at, command);
    case cmd::kNoChord: return noChord(at);
    case cmd::kInsertPart: return insertPart(at, true);
    case cmd::kDeletePart: return insertPart(at, false);
    case cmd::kDeleteMeter: return deleteMeter(at);
    case cmd::kSmoothToPartEnd:
    case cmd::kSmoothToSongEnd:
    case cmd::kSmoothInSelection: return smooth(at, command);
    case cmd::kRefreshVoicings: return refreshVoicings();
    case cmd::kSplitPattern: return splitPattern(at);
    case cmd::kPatternProperties: {
        EditResult r; // the pattern properties bar comes later
        r.handled = true;
        return r;
    }
    default: return {};
    }
}

EditResult ChartCommands::undo()
{
    return stepHistory(false);
}

EditResult ChartCommands::redo()
{
    return stepHistory(true);
}

// An undo or a redo: the chart as the action left it (or found it), and the
// selection of that moment.
EditResult ChartCommands::stepHistory(bool forward)
{
    EditResult r;
    r.handled = true;
    // The pattern selection is cleared first; the selection stored with the action then replaces
    // it.
    view_.selectPatterns({});
    // The history applies the action to the chart itself and returns null when there is nothing to
    // undo or redo.
    const UndoAction* action = forward ? history_.redo(chart_) : history_.undo(chart_);
    if (action == nullptr)
        return r;
    r.changed = r.chords = r.patterns = true;
    r.view = view_.restoreSelection(forward ? action->selectionRedone() : action->selectionUndone());
    return r;
}

EditResult ChartCommands::selectAll()
{
    EditResult r;
    r.handled = true;
    const auto lock = chart_.lock();
    std::vector<ChartPosition> all;
    // With the rhythm track focused, all pattern entries are selected; otherwise all chords.
    if (view_.trackFocus()) {
        for (const PatternEntry& e : chart_.patterns())
            all.push_back(e.position);
        view_.selectPatterns(std::move(all));
    } else {
        for (const ChordEntry& e : chart_.chords())
            all.push_back(e.position);
        view_.selectChords(all);
    }
    r.view.handled = true;
    r.view.repaintAll = true;
    return r;
}

EditResult ChartCommands::clearChart()
{
    Change change(*this);
    chart_.clear();
    view_.clearSelections();
    return finish(change, UndoKind::ClearChart);
}

std::vector<ChartPosition> ChartCommands::chordTargets(ChartPosition at) const
{
    std::vector<ChartPosition> targets;
    // With a multiple selection the targets are all selected chords, whatever `at` is; otherwise
    // the chord in force at `at`, by its starting position, which may lie before `at`.
    if (view_.multiSelection()) {
        for (const ChordEntry& e : chart_.selection())
            targets.push_back(e.position);
        return targets;
    }
    if (const ChordEntry* entry = chart_.chordAt(at))
        targets.push_back(entry->position);
    return targets;
}

void ChartCommands::replaceChordsAt(const std::vector<ChartPosition>& at, const auto& change)
{
    for (const ChartPosition p : at) {
        const ChordEntry* entry = chart_.chordAt(p);
        // Positions where no chord starts (chordAt gives the chord in force, starting elsewhere)
        // and No Chord entries are skipped.
        if (entry == nullptr || entry->position != p || isNoChord(entry->chord))
            continue;
        Chord chord = entry->chord;
        // The chord is edited as a copy and written back with setChord, so the change is in the
        // chart and shows in the snapshot difference.
        change(chord);
        chart_.setChord(p, chord);
    }
}

EditResult ChartCommands::respell(ChartPosition at, int command)
{
    const auto lock = chart_.lock();
    if (!chart_.isValid(at))
        return {};
    Change change(*this);
    if (command == cmd::kEnharmonic) {
        // Enharmonic respells whole chords on every target; the other three respell one note of
        // the chord in force at `at`.
        replaceChordsAt(chordTargets(at), [](Chord& c) { c.enharmonicChange(); });
    } else {
        const ChordEntry* entry = chart_.chordAt(at);
        // A position note is respelled only on a user chord. The edited chord then becomes the
        // engine's chord through gotoChordAt.
        replaceChordsAt({entry->position}, [command](Chord& c) {
            if (command == cmd::kEnharmonicRoot)
                c.root.enharmonicChange();
            else if (command == cmd::kEnharmonicBass)
                c.bass.enharmonicChange();
            else if (c.isUser)
                c.position.enharmonicChange();
        });
        engine_.gotoChordAt(entry->position);
    }
    return finish(change, UndoKind::ReplaceChords);
}

EditResult ChartCommands::sharpsOrFlats(int command)
{
    const bool sharps = command == cmd::kSharps;
    const auto lock = chart_.lock();
    Change change(*this);
    const int wrong = sharps ? -1 : +1; // the accidental that is respelled
    // Choosing sharps respells chords whose root is flat (-1); choosing flats, those with a sharp
    // root. With a multiple selection only the selected chords change; otherwise the view's
    // spelling is switched and the chord at the cursor is respelled.
    if (view_.multiSelection()) {
        replaceChordsAt(chordTargets(view_.cursor()), [wrong](Chord& c) {
            if (c.root.accidental == wrong)
                c.enharmonicChange();
        });
    } else {
        view_.setSharps(sharps);
        if (const ChordEntry* entry = chart_.chordAt(view_.cursor()); entry != nullptr && entry->chord.root.accidental == wrong)
            replaceChordsAt({entry->position}, [](Chord& c) { c.enharmonicChange(); });
    }
    EditResult r = finish(change, UndoKind::ReplaceChords);
    r.view.repaintAll = true;
    return r;
}

// A default Chord is placed; placeChord decides whether it replaces the entry or deletes it.
EditResult ChartCommands::noChord(ChartPosition at) { return placeChord(at, Chord{}); }

EditResult ChartCommands::insertPart(ChartPosition at, bool insert)
{
    if (!chart_.isValid(at))
        return {};
    Change change(*this);
    if (insert)
        chart_.insertPartChange(at.measure);
    else
        chart_.deletePartChange(at.measure);
    return finish(change, UndoKind::ChangePart);
}

EditResult ChartCommands::deleteMeter(ChartPosition at)
{
    const auto lock = chart_.lock();
    if (!chart_.isValid(at))
        return {};
    const auto& meters = chart_.meterChanges();
    const auto here = std::find_if(meters.begin(), meters.end(), [&](const MeterChangeEntry& m) { return m.measure == at.measure; });
    // Nothing happens without a meter change at this measure, or when that change is the first in
    // the list.
    if (here == meters.end() || here == meters.begin())
        return {}; // measure 0 keeps its own meter
    // Giving this change the meter of the one before makes the two equal.
    const ChartMeter before = std::prev(here)->meter;
    Change change(*this);
    chart_.setMeter(at.measure, before, -1); // the two equal changes merge
    view_.selectPatterns({});
    return finish(change, UndoKind::ChangeMeter);
}

EditResult ChartCommands::smooth(ChartPosition at, int command)
{
    const auto lock = chart_.lock();
    std::vector<ChartPosition> order;
    // Smoothing a selection voices the selected chords in order. The other two start at the chord
    // in force at `at`.
    if (command == cmd::kSmoothInSelection) {
        if (!view_.multiSelection())
            return {};
        order = chordTargets(at);
    } else {
        const ChordEntry* first = chart_.chordAt(at);
        if (first == nullptr)
            return {};
        // The part end is the first part change after the first chord's measure; with none, or for
        // the song end, the song length is the bound.
        int end = chart_.songLength();
        if (command == cmd::kSmoothToPartEnd)
            for (const PartChange& p : chart_.partChanges())
                if (p.measure > first->position.measure) {
                    end = p.measure;
                    break;
                }
        // The chords taken are those from the first chord's start up to, not including, the end
        // measure.
        for (const ChordEntry& e : chart_.chords())
            if (e.position >= first->position && e.position.measure < end)
                order.push_back(e.position);
    }
    // Each chord is voiced relative to the one before, so fewer than two chords leave nothing to
    // do.
    if (order.size() < 2)
        return {};
    Change change(*this);
    ChordVoicer voicer(engine_.knobs());
    Chord previous = chart_.chordAt(order.front())->chord;
    for (std::size_t i = 1; i < order.size(); ++i) {
        Chord chord = chart_.chordAt(order[i])->chord;
        // Only table chords with a note root are voiced near the previous one; user chords,
        // bass-only chords and No Chord are kept. previous moves on only to chords with a note
        // root, so in C, No Chord, G the G is voiced near the C.
        if (!chord.isUser && chord.root.isNote() && chord.typeIndex != kBassOnlyTypeIndex && previous.root.isNote()) {
            voicer.voiceNear(chord, previous);
            chart_.setChord(order[i], chord);
            // The chord is read back, so the next one is voiced near what the chart actually
            // stored.
            chord = chart_.chordAt(order[i])->chord;
        }
        if (chord.root.isNote())
            previous = chord;
    }
    return finish(change, UndoKind::InsertChords);
}

EditResult ChartCommands::refreshVoicings()
{
    // No Change is taken, so this leaves the undo history untouched.
    chart_.revoiceAll();
    EditResult r;
    r.handled = true;
    r.view.handled = true;
    r.view.repaintAll = true;
    r.chords = true;
    return r;
}

// ---- Dialogs ----------------------------------------------------------------------------

ChartMeter ChartCommands::meterAt(ChartPosition at) const { return chart_.meterOf(at.measure); }

std::optional<DialogForm> ChartCommands::dialogFor(int command, ChartPosition at) const
{
    // A locked chart or an invalid slot opens no dialog.
    if (locked())
        return std::nullopt;
    const auto lock = chart_.lock();
    if (!chart_.isValid(at))
        return std::nullopt;
    std::optional<DialogForm> form;
    switch (command) {
    case cmd::kSongLength: form = songLengthForm(chart_.songLength()); break;
    case cmd::kSetDivision: form = divisionForm(chart_.divisionOf(at.measure)); break;
    case cmd::kLayout: form = layoutForm(chart_.partLabelStyle() != 0, view_.settings().everyMeasureNumber); break;
    case cmd::kInsertMeasures: form = measuresForm(false); break;
    case cmd::kDeleteMeasures: form = measuresForm(true); break;
    case cmd::kMeasuresInStaff: {
        // Four measures is the default when no staff covers the measure, and the value shown is
        // kept within 1..16.
        int chosen = 4;
        for (const Staff& s : chart_.staffs())
            if (at.measure >= s.firstMeasure && at.measure < s.firstMeasure + s.measuresInEffect)
                chosen = s.measuresChosen;
        form = staffMeasuresForm(std::clamp(chosen, 1, 16));
        break;
    }
    case cmd::kTranspose:
        // Transpose offers no dialog when neither a selection nor a chord under the slot gives it
        // something to change.
        if (chordTargets(at).empty())
            return std::nullopt;
        form = transposeForm();
        break;
    case cmd::kInsertMeter: form = meterForm(chart_.meterOf(at.measure)); break;
    default: return std::nullopt;
    }
    // These three dialogs open at the top-left corner of the slot's cell.
    if (command == cmd::kInsertMeasures || command == cmd::kDeleteMeasures || command == cmd::kTranspose) {
        const Rect cell = view_.layout().cellRect(at);
        form->at = Point{cell.left, cell.top};
    }
    return form;
}

EditResult ChartCommands::applyDialog(int command, ChartPosition at, const DialogForm& form)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    // The form is checked again against the meter at the slot, and a form that fails the check
    // does nothing.
    if (!chart_.isValid(at) || !checkForm(form, chart_.meterOf(at.measure)).ok)
        return {};
    using namespace dialog;
    switch (command) {
    case cmd::kSongLength: {
        const int n = form.value(kMeasuresInSong);
        if (n == chart_.songLength())
            return {};
        Change change(*this);
        chart_.setSongLength(n);
        view_.clearSelections();
        return finish(change, UndoKind::ChangeBars);
    }
    case cmd::kSetDivision: {
        const ChartMeter meter = chart_.meterOf(at.measure);
        const int division = form.value(kDivisionValue);
        int count = form.value(kDivisionMeasures);
        // An unchanged division, or a count of zero measures, changes nothing.
        if (division == meter.division || count == 0)
            return {};
        // The count holds only inside the song and under the same meter change.
        const int end = at.measure + count;
        // Example: at measure 4 with a count of 4, a meter change at measure 6, or a song of 8
        // measures, makes the count -1.
        bool sameChange = end < chart_.songLength();
        for (const MeterChangeEntry& m : chart_.meterChanges())
            if (m.measure > at.measure && m.measure <= end)
                sameChange = false;
        if (!sameChange)
            count = -1;
        Change change(*this);
        chart_.setMeter(at.measure, {meter.beats, meter.beatValue, static_cast<std::int16_t>(division)}, count);
        view_.selectPatterns({});
        return finish(change, UndoKind::ChangeMeter);
    }
    case cmd::kLayout: {
        const std::int32_t style = form.value(kPartNumbers);
        // Neither setting goes through a Change, so no undo step is recorded; the view is only
        // laid out again.
        if (style != chart_.partLabelStyle())
            chart_.setPartLabelStyle(style);
        view_.setEveryMeasureNumber(form.value(kMeasureNumbers) != 0);
        EditResult r;
        r.handled = true;
        r.view.handled = true;
        r.view.relayout = true;
        r.view.repaintAll = true;
        return r;
    }
    case cmd::kInsertMeasures: {
        Change change(*this);
        chart_.insertMeasures(at.measure, form.value(kMeasureCount));
        view_.selectPatterns({});
        return finish(change, UndoKind::ChangeBars);
    }
    case cmd::kDeleteMeasures: {
        // One measure always stays after the deleted ones.
        const int n = std::min(form.value(kMeasureCount), chart_.songLength() - 1 - at.measure);
        // Example: a 10-measure song, deleting 5 from measure 7, gives min(5, 2) = 2, so measures
        // 7 and 8 go and 9 stays. At the last measure n is 0 and nothing happens.
        if (n < 1)
            return {};
        Change change(*this);
        chart_.deleteMeasures(at.measure, n);
        view_.clearSelections();
        return finish(change, UndoKind::ChangeBars);
    }
    case cmd::kMeasuresInStaff: {
        // If more than one staff covers the measure, the last one in the list is used.
        int staff = -1;
        const auto& staffs = chart_.staffs();
        for (std::size_t i = 0; i < staffs.size(); ++i)
            if (at.measure >= staffs[i].firstMeasure && at.measure < staffs[i].firstMeasure + staffs[i].measuresInEffect)
                staff = static_cast<int>(i);
        if (staff < 0)
            return {};
        Change change(*this);
        // Apply to end sets the count on this staff and those after it; otherwise only this staff
        // changes.
        if (form.value(kApplyToEnd) != 0)
            chart_.setStaffMeasuresToEnd(staff, form.value(kMeasuresInStaff));
        else
            chart_.setStaffMeasures(staff, form.value(kMeasuresInStaff));
        view_.selectPatterns({});
        return finish(change, UndoKind::ChangeStaffs);
    }
    case cmd::kTranspose: return transpose(at, form.value(kSteps));
    case cmd::kInsertMeter: {
        const ChartMeter meter{static_cast<std::int16_t>(form.value(kBeats)), static_cast<std::int16_t>(form.value(kBeatValue)),
                               static_cast<std::int16_t>(form.value(kMeterDivision))};
        // A meter equal to the one in force, or one isUsableMeter rejects, is ignored.
        if (meter == chart_.meterOf(at.measure) || !isUsableMeter(meter))
            return {};
        Change change(*this);
        chart_.setMeter(at.measure, meter, -1);
        view_.selectPatterns({});
        return finish(change, UndoKind::ChangeMeter);
    }
    default: return {};
    }
}

// ---- Keys ---------------------------------------------------------------------------------

EditResult ChartCommands::deleteAt(ChartPosition at)
{
    if (locked())
        return refused();
    // With the rhythm track focused, deleting removes pattern entries instead of chords.
    if (view_.trackFocus())
        return deletePatterns();
    const auto lock = chart_.lock();
    // With a multiple selection, `at` need not be a valid slot, as the selection gives the
    // targets.
    if (!view_.multiSelection() && !chart_.isValid(at))
        return {};
    Change change(*this);
    for (const ChartPosition p : view_.multiSelection() ? chordTargets(at) : std::vector<ChartPosition>{at})
        chart_.deleteChord(p);
    view_.clearSelections();
    return finish(change, UndoKind::DeleteChords);
}

EditResult ChartCommands::deletePatterns()
{
    const auto lock = chart_.lock();
    std::vector<ChartPosition> entries = view_.patternSelection();
    // Without a pattern selection, the entry in force at the pattern cursor's tick is the target.
    if (entries.empty())
        if (const PatternEntry* e = chart_.patternAt(chart_.tickOf(view_.patternCursor(), kSongTicksPerQuarter)))
            entries.push_back(e->position);
    if (entries.empty())
        return {};
    Change change(*this);
    for (const ChartPosition p : entries)
        chart_.removePatternAt(p);
    view_.selectPatterns({});
    return finish(change, UndoKind::ChangePattern);
}

EditResult ChartCommands::movePositionNote(ChartPosition at, int step)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    // Only when position notes are shown and a chord starts exactly at this slot.
    if (!view_.settings().positionNotes || !chart_.chordStartsAt(at))
        return {};
    Chord chord = chart_.chordAt(at)->chord;
    // User chords, No Chord and bass-only chords have no voicing to move.
    if (chord.isUser || isNoChord(chord) || chord.typeIndex == kBassOnlyTypeIndex)
        return {};
    ChordVoicer voicer(engine_.knobs());
    if (step > 0)
        voicer.positionUp(chord);
    else
        voicer.positionDown(chord);
    Change change(*this);
    chart_.setChord(at, chord);
    EditResult r = finish(change, UndoKind::InsertChords);
    const KnobSet& knobs = engine_.knobs();
    // An audition of the new voicing is queued only when the move changed the chart and both knobs
    // are nonzero; it is not a release.
    if (r.changed && knobs.value(kAuditionMaster) != 0 && knobs.value(kAuditionPlusMinus) != 0)
        r.view.auditions.push_back({kStrokeChordAuditionNext, knobs.value(kAuditionVelocity), at, false});
    return r;
}

EditResult ChartCommands::transpose(ChartPosition at, int steps)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    if (steps == 0 || !chart_.isValid(at))
        return {};
    const bool sharps = view_.settings().sharps;
    Change change(*this);
    replaceChordsAt(chordTargets(at), [steps, sharps](Chord& c) {
        // The position note's pitch is read before the root and bass move; a negative value means
        // there is none, and nothing is moved then.
        const int position = c.position.absolutePitch();
        transposeNote(c.root, steps, sharps);
        transposeNote(c.bass, steps, sharps);
        if (c.isUser) {
            std::array<std::int16_t, Chord::kMaxUserNotes> notes{};
            const auto old = c.userNoteList();
            // Each user note moves by the steps and is clamped to 0..127: 125 moved by +5 gives
            // 127.
            for (std::size_t i = 0; i < old.size(); ++i)
                notes[i] = static_cast<std::int16_t>(std::clamp(old[i] + steps, 0, 127));
            c.setUserNotes({notes.data(), old.size()});
        }
        if (position >= 0) {
            const int moved = std::clamp(position + steps, 0, 127);
            // A user chord spells its moved position note itself, with flats unless sharps are
            // set; a table chord goes through spellPosition.
            if (c.isUser) {
                c.position.setFromPitch(moved);
                if (!sharps && c.position.accidental > 0)
                    c.position.enharmonicChange();
            } else {
                c.spellPosition(moved);
            }
        }
    });
    return finish(change, UndoKind::ReplaceChords);
}

// ---- Chords placed at a slot ------------------------------------------------------------------

EditResult ChartCommands::placeChord(ChartPosition at, const Chord& chord)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    if (!chart_.isValid(at))
        return {};
    Change change(*this);
    UndoKind kind = UndoKind::InsertChords;
    if (chart_.chordStartsAt(at)) {
        // The slot before is the previous slot in this measure, the last slot of the previous
        // measure, or (-1, -1) at the song's start, which isValid rejects.
        const ChartPosition previous = at.slot > 0 ? ChartPosition{at.measure, std::int16_t(at.slot - 1)}
                                       : at.measure > 0 ? ChartPosition{std::int16_t(at.measure - 1), std::int16_t(chart_.divisionOf(at.measure - 1) - 1)}
                                                        : ChartPosition{-1, -1};
        // No Chord over a chord starting here deletes the entry when the slot before holds a chord
        // or No Chord; otherwise the entry is replaced.
        if (isNoChord(chord) && chart_.isValid(previous) && chart_.isChordOrNoChordAt(previous)) {
            chart_.deleteChord(at);
            kind = UndoKind::DeleteChords;
        } else {
            chart_.setChord(at, chord);
            kind = UndoKind::ReplaceChords;
        }
    } else {
        // Nothing starts here, so a new entry is inserted.
        chart_.setChord(at, chord);
    }
    EditResult r = finish(change, kind);
    // finish() sets the status only when the chart changed, so it is set here for the case where
    // nothing changed too.
    r.view.status = view_.statusText();
    return r;
}

EditResult ChartCommands::setUserChord(const MailChord& notes)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    const ChartPosition cursor = view_.cursor();
    const ChordEntry* atCursor = chart_.chordAt(cursor);
    if (atCursor == nullptr)
        return {};
    const Chord was = atCursor->chord;
    Chord chord;
    // Notes given make a user chord from them. Without notes, the chord in force at the slot
    // before the cursor is repeated, unless the cursor equals ChartPosition{}; there the chord
    // stays default.
    if (notes.noteCount > 0) {
        chord = userChordFromNotes(chart_, cursor, notes, view_.settings().sharps);
    } else if (cursor != ChartPosition{}) {
        const ChartPosition before = cursor.slot > 0 ? ChartPosition{cursor.measure, std::int16_t(cursor.slot - 1)}
                                                     : ChartPosition{std::int16_t(cursor.measure - 1),
                                                                     std::int16_t(chart_.divisionOf(cursor.measure - 1) - 1)};
        chord = chart_.chordAt(before)->chord;
    }
    ChordVoicer voicer(engine_.knobs());
    // The new chord is voiced near the one that was in force at the cursor, and after placing it
    // the engine moves to it.
    voicer.voiceNear(chord, was);
    EditResult r = placeChord(cursor, chord);
    engine_.gotoChordAt(cursor);
    return r;
}

EditResult ChartCommands::midiChord(const MailChord& chord) { return placeChord(view_.cursor(), chordFromMail(chord)); }

std::optional<std::string> ChartCommands::userChordName(ChartPosition at) const
{
    const auto lock = chart_.lock();
    const ChordEntry* entry = chart_.chordAt(at);
    if (entry == nullptr || !entry->chord.isUser)
        return std::nullopt;
    return std::string(entry->chord.userName.view());
}

EditResult ChartCommands::closeEdit(ChartPosition at, bool confirmed, const std::string& text)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    const ChordEntry* entry = chart_.chordAt(at);
    // A cancelled edit, empty text, or a chord that is not a user chord leaves the name as it was.
    if (!confirmed || text.empty() || entry == nullptr || !entry->chord.isUser)
        return {};
    Change change(*this);
    replaceChordsAt({entry->position}, [&text](Chord& c) { c.userName.assign(text); });
    return finish(change, UndoKind::ReplaceChords);
}

// ---- Chord menus ----------------------------------------------------------------------------

bool ChartCommands::beginChordMenu(ChartPosition slot)
{
    // Ending any menu that is still open first puts back what its preview changed.
    endChordMenu();
    if (locked() || !chart_.isValid(slot))
        return false;
    menu_ = MenuSession{slot, slot, std::nullopt, Chord{}, false};
    return true;
}

// Undoes a preview: the original chord goes back to the target, or, when no chord started there,
// the previewed entry is deleted.
void ChartCommands::restoreMenuSlot()
{
    if (!menu_ || !menu_->previewed)
        return;
    if (menu_->original)
        chart_.setChord(menu_->target, *menu_->original);
    else
        chart_.deleteChord(menu_->target);
    menu_->previewed = false;
}

std::string ChartCommands::previewChord(const NoteName& root, int chordCode)
{
    if (!menu_)
        return {};
    const auto lock = chart_.lock();
    // After a bass preview, the target can be the start of the chord in force rather than the
    // slot; that preview is undone before a chord preview.
    if (menu_->previewed && menu_->target != menu_->slot)
        restoreMenuSlot();
    if (!menu_->previewed) {
        menu_->target = menu_->slot;
        const ChordEntry* entry = chart_.chordAt(menu_->slot);
        // original is set only when a chord starts exactly at the slot; otherwise it is empty, so
        // restoring deletes the preview. base is the chord in force, whose position note menuChord
        // keeps.
        menu_->original = entry->position == menu_->slot ? std::optional<Chord>(entry->chord) : std::nullopt;
        menu_->base = entry->chord;
    }
    // Each preview is built from base rather than from the previous preview.
    chart_.setChord(menu_->slot, menuChord(menu_->base, root, chordCode));
    menu_->previewed = true;
    return chart_.chordAt(menu_->slot)->chord.chordText();
}

std::string ChartCommands::previewBass(int bassCode)
{
    if (!menu_)
        return {};
    const auto lock = chart_.lock();
    const ChordEntry* entry = chart_.chordAt(menu_->slot);
    // A bass preview targets the start of the chord in force, which may lie before the slot.
    if (menu_->previewed && menu_->target != entry->position)
        restoreMenuSlot();
    entry = chart_.chordAt(menu_->slot);
    // A chord that takes no bass gets no preview, unless a preview already stands.
    if (!allowsBass(entry->chord) && !menu_->previewed)
        return {};
    if (!menu_->previewed) {
        menu_->target = entry->position;
        menu_->original = entry->chord;
    }
    // Each bass preview starts again from the original chord, so only the last bass chosen shows.
    Chord chord = *menu_->original;
    chord.setBass(bassCode);
    chart_.setChord(menu_->target, chord);
    menu_->previewed = true;
    return chord.chordText() + chord.slashText();
}

void ChartCommands::endChordMenu()
{
    // Ending the menu puts back whatever its previews changed; a choice stays in the chart only
    // through chooseChord or chooseBass, which record undo steps.
    const auto lock = chart_.lock();
    restoreMenuSlot();
    menu_.reset();
}

EditResult ChartCommands::chooseChord(ChartPosition slot, const NoteName& root, int chordCode)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    const ChordEntry* inForce = chart_.chordAt(slot);
    // The code must lie in the chord-code range and the root must be a note.
    if (inForce == nullptr || chordCode < kChordCodeFirst || chordCode > kChordCodeLast || !root.isNote())
        return {};
    const Chord chord = menuChord(inForce->chord, root, chordCode);
    // The bass-only type is not placed from the menus.
    if (chord.typeIndex == kBassOnlyTypeIndex)
        return {};
    Chord voiced = chord;
    // A voiced copy is compared with the chord in force, so choosing the chord that is already
    // there records no undo step.
    ChordVoicer(engine_.knobs()).refresh(voiced);
    if (voiced.equals(inForce->chord))
        return {};
    return placeChord(slot, chord);
}

EditResult ChartCommands::chooseBass(ChartPosition slot, int bassCode)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    const ChordEntry* entry = chart_.chordAt(slot);
    if (entry == nullptr || !allowsBass(entry->chord))
        return {};
    Change change(*this);
    // The bass is set on the chord in force, at its starting position.
    replaceChordsAt({entry->position}, [bassCode](Chord& c) { c.setBass(bassCode); });
    return finish(change, UndoKind::ReplaceChords);
}

std::optional<std::pair<NoteName, int>> ChartCommands::menuChordAt(ChartPosition slot) const
{
    const auto lock = chart_.lock();
    const ChordEntry* entry = chart_.chordAt(slot);
    // Only a table chord starting exactly at the slot gives a root and type code.
    if (entry == nullptr || entry->position != slot || entry->chord.isUser || isNoChord(entry->chord))
        return std::nullopt;
    return std::pair<NoteName, int>{entry->chord.root, entry->chord.type().code()};
}

// ---- Clipboard -------------------------------------------------------------------------------

ChartClip ChartCommands::clipOf(const std::vector<ChartPosition>& positions, bool patterns) const
{
    ChartClip clip;
    const auto lock = chart_.lock();
    if (positions.empty())
        return clip;
    // Offsets are relative to the earliest position's tick: entries at ticks 1920 and 2880 get
    // offsets 0 and 960.
    const std::int32_t base = chart_.tickOf(*std::min_element(positions.begin(), positions.end()), kSongTicksPerQuarter);
    if (patterns) {
        std::vector<std::pair<Pattern, std::int32_t>> items;
        for (const PatternEntry& e : chart_.patterns())
            if (std::find(positions.begin(), positions.end(), e.position) != positions.end())
                items.emplace_back(e.pattern, chart_.tickOf(e.position, kSongTicksPerQuarter) - base);
        if (!items.empty())
            clip.pattern = writePatternFragment(items);
        return clip;
    }
    std::vector<std::pair<Chord, std::int32_t>> items;
    for (const ChordEntry& e : chart_.chords())
        if (std::find(positions.begin(), positions.end(), e.position) != positions.end())
            items.emplace_back(e.chord, chart_.tickOf(e.position, kSongTicksPerQuarter) - base);
    if (items.empty())
        return clip;
    clip.song = writeChordFragment(items);
    // The chords are also written as MIDI for the clipboard, given the knobs, the chart and the
    // base tick.
    ByteArrayStream midi;
    writeChordsAsMidi(midi, items, &engine_.knobs(), &chart_, base);
    clip.midi = midi.takeBytes();
    return clip;
}

ChartClip ChartCommands::copy() const
{
    if (locked())
        return {};
    const auto lock = chart_.lock();
    if (view_.trackFocus()) {
        std::vector<ChartPosition> entries = view_.patternSelection();
        // Without a pattern selection, the entry in force at the pattern cursor is copied, as in
        // deletePatterns().
        if (entries.empty())
            if (const PatternEntry* e = chart_.patternAt(chart_.tickOf(view_.patternCursor(), kSongTicksPerQuarter)))
                entries.push_back(e->position);
        return clipOf(entries, true);
    }
    return clipOf(chordTargets(view_.cursor()), false);
}

EditResult ChartCommands::cut()
{
    if (locked())
        return refused();
    // Cut removes what deleteAt would at the cursor; putting it on the clipboard is left to the
    // caller.
    return deleteAt(view_.cursor());
}

bool ChartCommands::growthAllowed(ChartPosition base, std::int64_t lastOffset) const
{
    // A paste may lengthen the song, but not past what the Song length dialog
    // allows (or the song's own length when it is longer already).
    const std::int64_t tick = std::int64_t{chart_.tickOf(base, kSongTicksPerQuarter)} + lastOffset;
    // The sum is formed in 64 bits, and a tick past the 32-bit range is refused.
    if (tick > INT32_MAX)
        return false;
    const int measure = chart_.positionOf(static_cast<std::int32_t>(tick), kSongTicksPerQuarter).position.measure;
    // The limit is the larger of the Song length dialog's maximum and the current length.
    return measure < std::max<int>(dialog::kMaxSongMeasures, chart_.songLength());
}

EditResult ChartCommands::paste(const ChartClip& clip)
{
    if (locked())
        return refused();
    EditResult none;
    none.handled = true;
    if (!clip.song.empty()) {
        // An oversized clip is handled but ignored, with no status.
        if (clip.song.size() > kMaxClipBytes)
            return none;
        std::vector<std::pair<Chord, std::int32_t>> chords;
        try {
            chords = readChordFragment(clip.song);
        } catch (const std::exception&) {
            none.view.status = "The clipboard holds no chords that can be read.";
            return none;
        }
        // When the clip holds both chords and patterns, only the chords are pasted.
        return pasteChords(view_.cursor(), chords, {});
    }
    if (!clip.pattern.empty()) {
        if (clip.pattern.size() > kMaxClipBytes)
            return none;
        return pastePatterns(view_.patternCursor(), clip.pattern, {});
    }
    return none;
}

EditResult ChartCommands::pasteChords(ChartPosition at, const std::vector<std::pair<Chord, std::int32_t>>& fragment,
                                      const std::vector<ChartPosition>& removeFirst)
{
    EditResult none;
    none.handled = true;
    const auto lock = chart_.lock();
    std::vector<std::pair<Chord, std::int32_t>> chords = fragment;
    // After the sort the last item has the largest offset, which is what growthAllowed checks.
    sortByOffset(chords);
    if (chords.empty() || !chart_.isValid(at) || !growthAllowed(at, chords.back().second))
        return none;
    Change change(*this);
    // The positions removed first are removed inside the same Change, so a move is one undo step.
    for (const ChartPosition p : removeFirst)
        chart_.deleteChord(p);
    chart_.placeChordsByTime(at, chords);
    view_.clearSelections();
    return finish(change, UndoKind::InsertChords);
}

EditResult ChartCommands::pastePatterns(ChartPosition at, std::span<const std::uint8_t> bytes,
                                        const std::vector<ChartPosition>& removeFirst)
{
    EditResult none;
    none.handled = true;
    std::vector<std::pair<Pattern, std::int32_t>> patterns;
    try {
        patterns = readPatternFragment(bytes, library_);
    } catch (const std::exception&) {
        none.view.status = "The clipboard holds no pattern entries that can be read.";
        return none;
    }
    const auto lock = chart_.lock();
    sortByOffset(patterns);
    if (patterns.empty() || !chart_.isValid(at) || !growthAllowed(at, patterns.back().second))
        return none;
    // Pattern offsets become absolute ticks from the target slot before they are placed.
    const std::int32_t base = chart_.tickOf(at, kSongTicksPerQuarter);
    for (auto& [pattern, offset] : patterns)
        offset += base;
    Change change(*this);
    for (const ChartPosition p : removeFirst)
        chart_.removePatternAt(p);
    chart_.placePatternsByTime(patterns);
    std::vector<ChartPosition> placed;
    // The positions of the pasted entries become the new pattern selection.
    for (const auto& [pattern, tick] : patterns)
        placed.push_back(chart_.positionOf(tick, kSongTicksPerQuarter).position);
    view_.setTrackFocus(true);
    view_.selectPatterns(std::move(placed));
    return finish(change, UndoKind::ChangePattern);
}

// ---- Drops ------------------------------------------------------------------------------------

bool ChartCommands::admits(const ChartDrop& data)
{
    // A chord or pattern clip, raw MIDI bytes, or any file whose name ends in "mid" can be
    // dropped.
    return !data.clip.empty() || !data.midi.empty() || std::any_of(data.files.begin(), data.files.end(), endsInMid);
}

EditResult ChartCommands::drop(const ChartDrop& data, ChartPosition slot, bool /*track: pattern entries go to the track anyway*/)
{
    if (locked())
        return refused();
    EditResult none;
    none.handled = true;
    // The source positions are removed only when the drag came from this view; a drop from
    // elsewhere leaves them.
    const std::vector<ChartPosition> moved = data.moveFromThisView ? data.movedFrom : std::vector<ChartPosition>{};
    if (!data.clip.song.empty()) {
        if (data.clip.song.size() > kMaxClipBytes)
            return none;
        std::vector<std::pair<Chord, std::int32_t>> chords;
        try {
            chords = readChordFragment(data.clip.song);
        } catch (const std::exception&) {
            none.message = "The dropped chords cannot be read.";
            return none;
        }
        return pasteChords(slot, chords, moved);
    }
    if (!data.clip.pattern.empty()) {
        if (data.clip.pattern.size() > kMaxClipBytes)
            return none;
        return pastePatterns(slot, data.clip.pattern, moved);
    }
    // MIDI is the last choice, after both kinds of clip.
    return dropMidi(data, slot);
}

EditResult ChartCommands::dropMidi(const ChartDrop& data, ChartPosition slot)
{
    EditResult none;
    none.handled = true;
    std::vector<std::uint8_t> bytes = data.midi;
    std::string source = "The dropped MIDI data";
    // Raw MIDI bytes come before files; only the first file ending in "mid" is read.
    if (bytes.empty()) {
        const auto file = std::find_if(data.files.begin(), data.files.end(), endsInMid);
        if (file == data.files.end())
            return none;
        std::string error;
        bytes = readDroppedFile(*file, error);
        if (!error.empty()) {
            none.message = error;
            return none;
        }
        source = "File: " + file->string() + " ";
    }
    // Raw bytes and file bytes are both limited to kMaxClipBytes.
    if (bytes.size() > kMaxClipBytes) {
        none.message = source + " - too large for a MIDI file of chords.";
        return none;
    }
    std::vector<std::pair<Chord, std::int32_t>> chords;
    try {
        ChordVoicer voicer(engine_.knobs());
        // Flats are asked for when the view is not set to sharps; midiMode_ chooses how chords are
        // read from the MIDI.
        chords = chordsFromMidi(bytes, midiMode_, !view_.settings().sharps, voicer);
    } catch (const MidiChordError& error) {
        none.message = source + " - " + error.what() + ".";
        return none;
    }
    return pasteChords(slot, chords, {});
}

// ---- The rhythm track --------------------------------------------------------------------------

EditResult ChartCommands::trackDoubleClick(ChartPosition slot)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    if (!chart_.isValid(slot))
        return {};
    // When a pattern entry is in force at the slot, it is focused and selected, and the chart is
    // not changed.
    if (const PatternEntry* entry = chart_.patternAt(chart_.tickOf(slot, kSongTicksPerQuarter))) {
        view_.setTrackFocus(true);
        view_.setPatternCursor(entry->position);
        view_.selectPatterns({entry->position});
        EditResult r;
        r.handled = true;
        r.view.handled = true;
        r.view.repaintAll = true;
        return r;
    }
    Pattern pattern = engine_.currentPattern();
    // A pattern with no events and no name counts as none chosen in the library.
    if (pattern.data.endTime < 1 && pattern.patternName.empty()) {
        EditResult r;
        r.handled = true;
        r.view.status = "Choose a pattern in the rhythm library first.";
        return r;
    }
    const ChartMeter meter = chart_.meterOf(slot.measure);
    pattern.length = 960 * meter.beats / meter.beatValue; // one measure
    Change change(*this);
    chart_.setPattern(slot, pattern);
    view_.setTrackFocus(true);
    view_.setPatternCursor(slot);
    view_.selectPatterns({slot});
    return finish(change, UndoKind::ChangePattern);
}

EditResult ChartCommands::altClick(ChartPosition slot)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    if (!chart_.isValid(slot))
        return {};
    // The entry in force is made to end at the clicked slot: entry at tick 0 and a click at tick
    // 1920 give a length of 1920. A click on its own first slot makes it one slot long.
    const PatternEntry* entry = chart_.patternAt(chart_.tickOf(slot, kSongTicksPerQuarter));
    // An entry whose pattern has no events is not resized.
    if (entry == nullptr || entry->pattern.data.endTime < 1)
        return {};
    const std::int32_t start = chart_.tickOf(entry->position, kSongTicksPerQuarter);
    std::int32_t end = chart_.tickOf(slot, kSongTicksPerQuarter);
    if (slot == entry->position)
        end += chart_.ticksPerSlot(slot.measure, kSongTicksPerQuarter);
    const ChartPosition at = entry->position;
    Pattern pattern = entry->pattern;
    pattern.length = end - start;
    Change change(*this);
    chart_.setPattern(at, pattern);
    view_.selectPatterns({at});
    // The resized entry is selected both after undo and after redo.
    return finish(change, UndoKind::ChangePatternLength, {{}, {at}}, {{}, {at}});
}

bool ChartCommands::beginResize(ChartPosition entry)
{
    if (locked())
        return false;
    const auto lock = chart_.lock();
    const auto& patterns = chart_.patterns();
    // A resize starts only on the position of an existing pattern entry.
    if (std::none_of(patterns.begin(), patterns.end(), [&](const PatternEntry& e) { return e.position == entry; }))
        return false;
    // The snapshot taken here is what endResize compares against, while resizeTo changes the chart
    // live without undo steps.
    resize_ = ResizeSession{entry, chart_.snapshot(), view_.selectionState()};
    return true;
}

void ChartCommands::resizeTo(std::int32_t endTick)
{
    if (!resize_)
        return;
    const auto lock = chart_.lock();
    for (const PatternEntry& e : chart_.patterns()) {
        if (e.position != resize_->entry)
            continue;
        const std::int32_t start = chart_.tickOf(e.position, kSongTicksPerQuarter);
        // The length is never less than one slot of the entry's measure.
        const std::int32_t length = std::max(chart_.ticksPerSlot(e.position.measure, kSongTicksPerQuarter), endTick - start);
        if (length == e.pattern.length)
            return;
        Pattern pattern = e.pattern;
        pattern.length = length;
        chart_.setPattern(e.position, pattern);
        return;
    }
}

EditResult ChartCommands::endResize()
{
    if (!resize_)
        return {};
    Change change(*this);
    // Replacing the fresh snapshot with the one from beginResize makes the whole drag one undo
    // action.
    change.before = std::move(resize_->before);
    const ChartPosition entry = resize_->entry;
    resize_.reset();
    view_.selectPatterns({entry});
    return finish(change, UndoKind::ChangePatternLength, {{}, {entry}}, {{}, {entry}});
}

// The first entry whose end lies within slack ticks of the tick, so an edge can be grabbed.
std::optional<ChartPosition> ChartCommands::entryEndingAt(std::int32_t tick, std::int32_t slack) const
{
    const auto lock = chart_.lock();
    for (const PatternEntry& e : chart_.patterns())
        if (std::abs(chart_.tickOf(e.position, kSongTicksPerQuarter) + e.pattern.length - tick) <= slack)
            return e.position;
    return std::nullopt;
}

EditResult ChartCommands::splitPattern(ChartPosition slot)
{
    if (locked())
        return refused();
    const auto lock = chart_.lock();
    if (!chart_.isValid(slot))
        return {};
    const PatternEntry* entry = chart_.patternAt(chart_.tickOf(slot, kSongTicksPerQuarter));
    // Only a slot inside an entry splits it: not at its start and, below, not at or after its end.
    if (entry == nullptr || entry->position == slot)
        return {};
    const std::int32_t start = chart_.tickOf(entry->position, kSongTicksPerQuarter);
    const std::int32_t split = chart_.tickOf(slot, kSongTicksPerQuarter);
    const std::int32_t end = start + entry->pattern.length;
    if (split >= end)
        return {};
    const ChartPosition first = entry->position;
    Pattern head = entry->pattern;
    Pattern tail = entry->pattern;
    // Example: an entry at tick 0 of length 3840 split at 1920 gives a head and a tail of 1920
    // each.
    head.length = split - start;
    tail.length = end - split;
    Change change(*this);
    chart_.setPattern(first, head);
    chart_.setPattern(slot, tail);
    view_.setTrackFocus(true);
    view_.setPatternCursor(slot);
    view_.selectPatterns({first, slot});
    return finish(change, UndoKind::ChangePattern);
}

} // namespace ptx::editor
