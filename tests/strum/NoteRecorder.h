#pragma once
// A NoteOutput that writes down what it is sent, stamped with the time the
// test says it is.

#include "realtime/TimeTypes.h"
#include "strum/NoteOutput.h"

#include <cstdint>
#include <vector>

namespace ptx::test {

struct SentNote {
    int t = 0;
    std::uint8_t status = 0;
    int note = 0;
    int velocity = 0;

    bool on() const { return (status & 0xF0) == 0x90; }
    int channel() const { return status & 0x0F; }
};

class NoteRecorder : public NoteOutput {
public:
    void sendNote(std::uint8_t status, int note, int velocity) noexcept override
    {
        notes.push_back({now.value, status, note, velocity});
    }
    void postDisplay(DisplayEvent event) noexcept override { displays.push_back(event); }

    std::vector<SentNote> ons() const
    {
        std::vector<SentNote> out;
        for (const SentNote& n : notes)
            if (n.on())
                out.push_back(n);
        return out;
    }

    Millis now{0};
    std::vector<SentNote> notes;
    std::vector<DisplayEvent> displays;
};

} // namespace ptx::test
