#include "song/Player.h"

#include "realtime/RtContext.h"
#include "knobs/KnobIndex.h"

#include <algorithm>

namespace ptx {

namespace {

// Knobs of the output channel and the send path, by knob index.
namespace k {
constexpr int kOutputChannel = knobIndex("CWch");
constexpr int kProgram = knobIndex("CBpr");
constexpr int kBankMsb = knobIndex("CBbk");
constexpr int kBankLsb = knobIndex("CBbK");
constexpr int kVolume = knobIndex("CBvo");
constexpr int kPan = knobIndex("CBpn");
constexpr int kChorus = knobIndex("CBcr");
constexpr int kReverb = knobIndex("CBrv");
constexpr int kOneChannelPerString = knobIndex("stst");
constexpr int kInputTranspose = knobIndex("intr");    // shifts the keyboard bar's live notes
constexpr int kInstrumentMode = knobIndex("symd");    // 1 sequencer, 2 combi, 3 program
constexpr int kSongNumber = knobIndex("sngn");
constexpr int kInstrumentBank = knobIndex("bank");
constexpr int kInstrumentProgram = knobIndex("prog");
constexpr int kInstrumentChannel = knobIndex("chgl");
constexpr int kFirstStringChannel = knobIndex("smch");
constexpr int kOverrideOn = knobIndex("oson");
constexpr int kOverrideSuspended = knobIndex("osun");
constexpr int kOverrideChannel = knobIndex("osch");
constexpr int kCurvesOn = knobIndex("c*on");
constexpr int kFirstCurve = knobIndex("c1mi");        // 4 Knobs per curve: mi, Mi, mo, Mo
constexpr int kChannelProcessing = knobIndex("MOn ");
constexpr int kFirstRowSwitch = knobIndex("Mpr ");    // .. Mft: rows 0..6
constexpr int kChannelTranspose = knobIndex("Mtr ");
constexpr int kChannelVelocity = knobIndex("Mvl ");
constexpr int kChannelCurve = knobIndex("Mcv ");
constexpr int kChannelBlock = knobIndex("M0pr");      // 10 Knobs per channel
constexpr int kDoublingOn = knobIndex("dbon");
constexpr int kDouble = knobIndex("db0 ");            // db<c>
constexpr int kDoubleChannel = knobIndex("dbc0");     // dbc<c>, 1-based
constexpr int kDoubleCurve = knobIndex("dbv0");       // dbv<c>
constexpr int kDoubleTranspose = knobIndex("dbt0");   // dbt<c>
constexpr int kDoubleKeepOriginal = knobIndex("dbu0"); // dbu<c>
} // namespace k

// Offsets inside a channel's block of ten Knobs (608 + 10c).
constexpr int kBlockTranspose = 4;
constexpr int kBlockVelocity = 5;
constexpr int kBlockCurve = 6;

// The setup rows: the offset of the row's value in a channel's block and
// the controller that carries it (-1: a program change; the fine tuning row
// is three controllers, see sendRow).
struct SetupRow {
    int blockOffset;
    int controller;
};
// clang-format off
constexpr std::array<SetupRow, 7> kSetupRowTable = {{
    /* 0 bank        */ {1,  0},
    /* 1 program     */ {0, -1},
    /* 2 volume      */ {2,  7},
    /* 3 pan         */ {3, 10},
    /* 4 chorus      */ {7, 93},
    /* 5 reverb      */ {8, 91},
    /* 6 fine tuning */ {9,  6},
}};
// clang-format on
constexpr int kBankRow = 0;
constexpr int kProgramRow = 1;
constexpr int kFineTuningRow = 6;

constexpr std::uint8_t kNoteOffStatus = 0x80;
constexpr std::uint8_t kControllerStatus = 0xB0;
constexpr std::uint8_t kProgramStatus = 0xC0;
constexpr std::uint8_t kSongSelect = 0xF3;

constexpr int kCurveAll127 = 17;

// The parts of the output channel setup a Knob change asks for.
constexpr std::uint32_t kSetupBankProgram = 1u << 0;
constexpr std::uint32_t kSetupVolume = 1u << 1;
constexpr std::uint32_t kSetupPan = 1u << 2;
constexpr std::uint32_t kSetupChorus = 1u << 3;
constexpr std::uint32_t kSetupReverb = 1u << 4;
constexpr std::uint32_t kSetupAll = 0x1F;

std::uint8_t byte7(int v) noexcept
{
    return std::uint8_t(std::clamp(v, 0, 127));
}

MidiMessage controllerOn(int channel, int controller, int value) noexcept
{
    return {std::uint8_t(kControllerStatus | (channel & 0x0F)), byte7(controller), byte7(value)};
}

} // namespace

Player::Player(const KnobSet& knobs)
    : knobs_(knobs)
    , generator_(knobs, *this)
    , dispatcher_(knobs, generator_, *this)
{
    attach(nullptr);
}

void Player::attach(RtContext* context) noexcept
{
    context_ = context;
    for (auto& row : lastSent_)
        row.fill(kNeverSent);
    force_.store(false, std::memory_order_relaxed);
    followed_ = false;
    instrumentSent_ = {};
}

Millis Player::now() const noexcept
{
    return context_ ? context_->now() : Millis{0};
}

// ---- Velocity curves ---------------------------------------------------------

int Player::velocityCurve(int a, int n) const noexcept
{
    if (n >= kCurveAll127)
        return 127;
    if (knobs_.value(k::kCurvesOn) == 0 || n <= 0)
        return a;
    const int base = k::kFirstCurve + 4 * (n - 1);
    const int mi = knobs_.value(base), Mi = knobs_.value(base + 1);
    const int mo = knobs_.value(base + 2), Mo = knobs_.value(base + 3);
    if (a <= mi)
        return mo;
    if (a < Mi)
        return mo + (a - mi) * (Mo - mo) / (Mi - mi);
    return Mo;
}

// ---- The send path -----------------------------------------------------------

void Player::send(MidiMessage message) noexcept
{
    sendPath(message);
}

void Player::sendPath(MidiMessage& m) noexcept
{
    doubleMessage(m);
    processAndSend(m);
}

// A doubled channel sends the note once more on the double's channel,
// transposed (only when that stays in range) and with its own curve. The
// undoubled note-on can be left out; its note-off never is, so nothing hangs.
void Player::doubleMessage(MidiMessage& m) noexcept
{
    if (!m.isChannel())
        return;
    const int c = m.channel();
    if (knobs_.value(k::kDoublingOn) == 0 || knobs_.value(k::kDouble + c) == 0)
        return;
    if (!(knobs_.value(k::kDoubleKeepOriginal + c) == 0 && m.isNoteOn()))
        processAndSend(m);
    const int transpose = knobs_.value(k::kDoubleTranspose + c);
    if (transpose != 0 && m.isNote() && m.data1 + transpose >= 0 && m.data1 + transpose <= 127)
        m.data1 = std::uint8_t(m.data1 + transpose);
    m.status = std::uint8_t((m.status & 0xF0) | ((knobs_.value(k::kDoubleChannel + c) - 1) & 0x0F));
    if (m.isNoteOn())
        m.data2 = std::uint8_t(std::clamp(velocityCurve(m.data2, knobs_.value(k::kDoubleCurve + c)), 1, 127));
}

void Player::channelProcessing(MidiMessage& m) noexcept
{
    if (knobs_.value(k::kChannelProcessing) == 0 || !m.isNote())
        return;
    const int block = k::kChannelBlock + 10 * m.channel();
    const int transpose = knobs_.value(block + kBlockTranspose);
    if (knobs_.value(k::kChannelTranspose) != 0 && transpose != 0)
        m.data1 = byte7(m.data1 + transpose);
    if (!m.isNoteOn())
        return; // velocity changes never touch a note-off
    const int offset = knobs_.value(block + kBlockVelocity);
    if (knobs_.value(k::kChannelVelocity) != 0 && offset != 0)
        m.data2 = std::uint8_t(std::clamp(m.data2 + offset, 1, 127));
    if (knobs_.value(k::kChannelCurve) != 0)
        m.data2 = std::uint8_t(std::clamp(velocityCurve(m.data2, knobs_.value(block + kBlockCurve)), 1, 127));
}

void Player::finish(MidiMessage& m) noexcept
{
    if (context_ == nullptr)
        return;
    const int offset = context_->velocityOffset();
    if (offset != 0 && m.isNoteOn())
        m.data2 = std::uint8_t(std::clamp(m.data2 + offset, 1, 127));
    // The output's transpose (Knob 14 as copied into the context) moves
    // every note, note-offs alike, so each note-off still meets its note.
    const int transpose = context_->transpose();
    if (transpose != 0 && m.isNote())
        m.data1 = byte7(m.data1 + transpose);
    context_->sendAt(m, sendTime_);
}

// Steps 2 onwards of the send path: channel processing, the context's
// velocity offset, the context.
void Player::processAndSend(MidiMessage m) noexcept
{
    channelProcessing(m);
    finish(m);
}

void Player::sendNote(std::uint8_t status, int note, int velocity) noexcept
{
    MidiMessage m{status, byte7(note), std::uint8_t(std::clamp(velocity, 1, 127))};
    const bool off = (status & 0xF0) == kNoteOffStatus;
    sendPath(m);
    if (m.isNote())
        postDisplay({3, m.data1, std::uint8_t(off ? 0 : m.data2), 0});
}

void Player::postDisplay(DisplayEvent event) noexcept
{
    if (context_)
        context_->postDisplayEvent(event.packed());
}

// ---- Delivered events ----------------------------------------------------------

void Player::deliver(const RtEvent& event, bool muted) noexcept
{
    muted_ = muted;
    MidiMessage m = event.message;
    if (m.isNote()) {
        const int shown = m.data1 + knobs_.value(k::kInputTranspose);
        postDisplay({1, byte7(shown), std::uint8_t(m.isNoteOff() ? 0 : m.data2), 0});
    }
    m.status = std::uint8_t(m.status & 0xF0);
    const Millis t = now();
    dispatcher_.dispatch(m, t, muted);
    // A stroke's first string is due at once: it leaves with the event, not
    // at the next follow a timer period later.
    serviceStrings(t);
}

void Player::followPosition(Tick) noexcept
{
    const Millis t = now();
    followSetup();
    // Looked at before it is taken: no atomic write on a follow that finds nothing.
    if (outputSetupRequests_.load(std::memory_order_relaxed) != 0) {
        const std::uint32_t parts = outputSetupRequests_.exchange(0, std::memory_order_acquire);
        if (parts != 0)
            sendOutputSetup(parts);
    }
    dispatcher_.service(t);
    serviceStrings(t);
}

// Strings that came due since the last service leave stamped with their own
// times, in time order: a port that plays by time keeps a strum's spacing
// though the timer only comes every period.
void Player::serviceStrings(Millis now) noexcept
{
    for (Millis due = generator_.nextDue(); due <= now; due = generator_.nextDue()) {
        sendTime_ = due;
        generator_.service(due);
    }
    sendTime_ = kEndOfMillis;
}

void Player::positionJumpedBack(Tick) noexcept
{
    // The strings ring on into the new position, as they would at a loop;
    // the next strokes there take them over.
}

void Player::contextStopped() noexcept
{
    dispatcher_.reset();
    generator_.stopAll();
}

// ---- Manual play's requests ----------------------------------------------------

int Player::outputChannel() const noexcept
{
    const int base = knobs_.value(k::kOutputChannel);
    int channel = base == 0 ? 0 : base - 1;
    if (knobs_.value(k::kOneChannelPerString) != 0)
        channel = knobs_.value(k::kFirstStringChannel) - 1;
    if (knobs_.value(k::kOverrideOn) != 0 && knobs_.value(k::kOverrideSuspended) == 0)
        channel = knobs_.value(k::kOverrideChannel) - 1;
    return std::clamp(channel, 0, 15);
}

void Player::passThrough(MidiMessage message) noexcept
{
    message.status = std::uint8_t((message.status & 0xF0) | outputChannel());
    send(message);
}

void Player::sendOnChannel(MidiMessage message) noexcept
{
    send(message);
}

void Player::pushChordChange() noexcept
{
    if (listener_)
        listener_->pushChordChange();
}

void Player::resetKeyPressed() noexcept
{
    force_.store(true, std::memory_order_relaxed);
    if (listener_)
        listener_->resetKeyPressed();
}

void Player::chartZoneKey(KeyRole zone, int key, int velocity) noexcept
{
    if (listener_)
        listener_->chartZoneKey(zone, key, velocity);
}

// ---- Setup -------------------------------------------------------------------

// On the first follow, after the reset key, and whenever a Knob changed.
void Player::followSetup() noexcept
{
    const std::int32_t count = knobs_.changeCount();
    if (followed_ && !force_.load(std::memory_order_relaxed) && count == seenChangeCount_)
        return;
    followed_ = true;
    seenChangeCount_ = count;
    sendInstrumentMode();
    sendSetup();
}

int Player::rowValue(int row, int channel) const noexcept
{
    return knobs_.value(k::kChannelBlock + 10 * channel + kSetupRowTable[std::size_t(row)].blockOffset);
}

void Player::sendRow(int row, int channel) noexcept
{
    const int v = rowValue(row, channel);
    lastSent_[std::size_t(row)][std::size_t(channel)] = std::int16_t(v);
    if (v == -1)
        return;
    if (row == kProgramRow) {
        processAndSend({std::uint8_t(kProgramStatus | channel), byte7(v), 0});
    } else if (row == kFineTuningRow) {
        // Fine tuning is registered parameter 1, set through data entry.
        processAndSend(controllerOn(channel, 101, 0));
        processAndSend(controllerOn(channel, 100, 1));
        processAndSend(controllerOn(channel, 6, v));
    } else {
        processAndSend(controllerOn(channel, kSetupRowTable[std::size_t(row)].controller, v));
    }
}

void Player::sendSetup() noexcept
{
    if (knobs_.value(k::kChannelProcessing) == 0)
        return;
    const bool force = force_.exchange(false, std::memory_order_relaxed);
    for (int row = 0; row < kSetupRows; ++row) {
        if (knobs_.value(k::kFirstRowSwitch + row) == 0)
            continue;
        for (int c = 0; c < 16; ++c) {
            if (rowValue(row, c) == lastSent_[std::size_t(row)][std::size_t(c)] && !force)
                continue;
            const int before = lastSent_[std::size_t(row)][std::size_t(c)];
            if (row == kProgramRow)
                sendRow(kBankRow, c);
            sendRow(row, c);
            // A bank change is always followed by its program change; a bank
            // that goes back to "none" is reset to 0 first. A bank that was
            // never set has nothing to reset, so the first run stays silent
            // with the defaults.
            const bool bankChanged = !(before == kNeverSent && rowValue(kBankRow, c) == -1);
            if (row == kBankRow && bankChanged && !force && knobs_.value(k::kFirstRowSwitch + kProgramRow) != 0) {
                if (rowValue(kBankRow, c) == -1)
                    processAndSend(controllerOn(c, 0, 0));
                sendRow(kProgramRow, c);
            }
        }
    }
}

void Player::sendInstrumentMode() noexcept
{
    const InstrumentMode current{knobs_.value(k::kInstrumentMode), knobs_.value(k::kSongNumber),
        knobs_.value(k::kInstrumentBank), knobs_.value(k::kInstrumentProgram)};
    const InstrumentMode& last = instrumentSent_;
    const bool changed = current.mode != last.mode || (current.mode == 1 && current.song != last.song)
        || (current.mode != 1 && (current.program != last.program || current.bank != last.bank));
    if (!changed)
        return;
    instrumentSent_ = current;
    if (current.mode == 1) {
        if (current.song != -1)
            send({kSongSelect, byte7(current.song), 0});
        return;
    }
    const int channel = (knobs_.value(k::kInstrumentChannel) - 1) & 0x0F;
    send(controllerOn(channel, 0, 0));
    send(controllerOn(channel, 32, current.bank));
    send({std::uint8_t(kProgramStatus | channel), byte7(current.program), 0});
}

void Player::knobChanged(int index) noexcept
{
    std::uint32_t parts = 0;
    switch (index) {
    case k::kOutputChannel: parts = kSetupAll; break;
    case k::kProgram:
    case k::kBankMsb:
    case k::kBankLsb: parts = kSetupBankProgram; break;
    case k::kVolume: parts = kSetupVolume; break;
    case k::kPan: parts = kSetupPan; break;
    case k::kChorus: parts = kSetupChorus; break;
    case k::kReverb: parts = kSetupReverb; break;
    default: return;
    }
    outputSetupRequests_.fetch_or(parts, std::memory_order_release);
}

void Player::playbackStarted() noexcept
{
    outputSetupRequests_.fetch_or(kSetupAll, std::memory_order_release);
}

void Player::sendOutputSetup(std::uint32_t parts) noexcept
{
    if (context_ == nullptr || !context_->active())
        return;
    const int channel = outputChannel();
    const auto controllerIfSet = [&](int knobIndex, int controller) {
        const int v = knobs_.value(knobIndex);
        if (v != -1)
            processAndSend(controllerOn(channel, controller, v));
    };
    if (parts & kSetupBankProgram) {
        controllerIfSet(k::kBankMsb, 0);
        controllerIfSet(k::kBankLsb, 32);
        const int program = knobs_.value(k::kProgram);
        if (program != -1)
            processAndSend({std::uint8_t(kProgramStatus | channel), byte7(program), 0});
    }
    if (parts & kSetupVolume)
        controllerIfSet(k::kVolume, 7);
    if (parts & kSetupPan)
        controllerIfSet(k::kPan, 10);
    if (parts & kSetupChorus)
        controllerIfSet(k::kChorus, 93);
    if (parts & kSetupReverb)
        controllerIfSet(k::kReverb, 91);
}

} // namespace ptx
