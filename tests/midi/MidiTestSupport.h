#pragma once
// A document stand-in for MIDI song tests: it hands out ids and records the notifications of the views.

#include "host/Hint.h"
#include "midi/MidiHints.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiSongHost.h"

#include <cstdint>
#include <vector>

namespace vl::test {

class FakeSongHost : public IMidiSongHost
{
public:
    struct Notice
    {
        DWORD code;
        DWORD hintCode;
        std::uint32_t objectId; // part or track id named by a removal hint, 0 otherwise
    };

    void NotifyMidiViews(void*, DWORD code, CHint* hint) override
    {
        std::uint32_t id = 0;
        if (auto* part = dynamic_cast<CMidiPartRemoveHint*>(hint))
            id = part->GetPartId();
        if (auto* track = dynamic_cast<CMidiTrackRemoveHint*>(hint))
            id = track->GetTrackId();
        notices.push_back({code, hint ? hint->GetCode() : 0, id});
    }
    CUndoTransaction* GetUndoTransaction() override { return transaction; }
    std::uint32_t* GetNextIdCounter() override { return &counter; }
    bool IsRecordArmed() const override { return false; }
    CMidiInstrumentList* GetInstrumentList() override { return &instruments; }

    std::vector<DWORD> codes() const
    {
        std::vector<DWORD> out;
        for (const Notice& n : notices)
            out.push_back(n.code);
        return out;
    }

    std::uint32_t counter = 1000;
    // The document's open transaction, none unless a test gives one.
    CUndoTransaction* transaction = nullptr;
    std::vector<Notice> notices;
    CMidiInstrumentList instruments{this};
};

class FakePlayControl : public IMidiPlayControl
{
public:
    bool IsPlaying() const override { return playing; }
    bool IsRecording() const override { return recording; }
    void StopAndRewind() override
    {
        playing = false;
        ++stops;
    }

    // The system count of the removed system's part when the notice came.
    void OnSystemRemoved(const CMidiSystem* system) override
    {
        systemsAtRemoval.push_back(system->GetPart()->GetSystemCount());
    }

    bool playing = false;
    bool recording = false;
    int stops = 0;
    std::vector<int> systemsAtRemoval;
};

} // namespace vl::test
