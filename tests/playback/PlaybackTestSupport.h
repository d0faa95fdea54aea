#pragma once
// Playback tests: the real timing library bound through the program's binding (its buffers hold what the
// scheduler writes; no timer runs unless a test starts one), MIDI songs built in code and the records of
// a play buffer read back without taking them.

#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "platform/dl/Module.h"
#include "platform/msg/MessageQueue.h"
#include "playback/MidiPlayback.h"
#include "playback/TimerLibrary.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vl::test {

// The records of a buffer in the order the library would take them in its direction.
inline std::vector<TimerEventRecord> pendingRecords(const TimerRingBuffer* b)
{
    std::vector<TimerEventRecord> out;
    if (!b)
        return out;
    const auto* records =
        reinterpret_cast<const TimerEventRecord*>(reinterpret_cast<const BYTE*>(b) + sizeof(TimerRingBuffer));
    if (b->direction > 0) {
        std::uint32_t slot = b->cursor == kTimerNoSlot ? b->backwardHead : b->cursor;
        for (std::uint32_t i = 0; i < b->ahead; ++i) {
            slot = slot + 1 >= b->end ? b->base : slot + 1;
            out.push_back(records[slot]);
        }
    } else {
        std::uint32_t slot = b->cursor == kTimerNoSlot ? b->forwardHead : b->cursor;
        for (std::uint32_t i = 0; i < b->behind; ++i) {
            slot = slot <= b->base ? b->end - 1 : slot - 1;
            out.push_back(records[slot]);
        }
    }
    return out;
}

// A word as text: "on60 p1 c0", "off60 p0 c2", "cmd137", "marker", "ctl7=84" ...
inline std::string describeWord(DWORD word, DWORD user)
{
    char text[64];
    if (word == 0)
        return user ? "marker" : "start";
    if (word & 0x80000000u) {
        std::snprintf(text, sizeof text, "cmd%u", unsigned(word >> 24));
        return text;
    }
    const unsigned status = word & 0xF0, channel = word & 0x0F, d1 = word >> 8 & 0x7F, d2 = word >> 16 & 0x7F;
    const unsigned port = word >> 24 & 0x7F;
    if (status == 0x90)
        std::snprintf(text, sizeof text, "on%u p%u c%u", d1, port, channel);
    else if (status == 0x80)
        std::snprintf(text, sizeof text, "off%u p%u c%u", d1, port, channel);
    else if (status == 0xB0)
        std::snprintf(text, sizeof text, "ctl%u=%u", d1, d2);
    else
        std::snprintf(text, sizeof text, "%02x %u %u", status | channel, d1, d2);
    return text;
}

// "time:word" for every record, skipping the start marker and command words unless asked.
inline std::vector<std::string> describe(const std::vector<TimerEventRecord>& records, bool all = false)
{
    std::vector<std::string> out;
    for (const TimerEventRecord& r : records) {
        const std::string word = describeWord(r.forwardWord, r.forwardUser);
        if (!all && (word == "start" || word.rfind("cmd", 0) == 0))
            continue;
        out.push_back(std::to_string(r.time) + ":" + word);
    }
    return out;
}

// A song of one part in 4/4 systems (1920 ticks at 480 a quarter) with the given number of tracks.
struct PlaySong
{
    FakeSongHost host;
    CMidi song;
    CMidiPart* part = nullptr;

    PlaySong(int systems, int tracks = 1)
    {
        song.SetDocument(&host);
        song.ApplyTicksPerQuarter(480);
        part = song.CreatePart(0);
        for (int t = 1; t < tracks; ++t)
            part->AppendTrack(new CMidiTrack(song.AllocateObjectId(), part, false));
        for (int s = 0; s < systems; ++s)
            part->AppendSystem(true);
    }
    CMidiMeasure* measureAt(int track, int tick) const
    {
        return part->FindSystemAt(tick, false)->GetMeasure(part->GetTrack(track));
    }
    CMidiInstrument* instrument(int port, int channel)
    {
        CMidiInstrument* instrument = host.instruments.CreateInstrument();
        instrument->SetPort(std::uint32_t(port));
        instrument->SetChannel(std::uint8_t(channel));
        instrument->SetChannelFixed(true);
        return instrument;
    }
    CMidiNote* note(int tick, int duration, int key, CMidiInstrument* instrument = nullptr, int track = 0)
    {
        CMidiMeasure* measure = measureAt(track, tick);
        auto* n =
            new CMidiNote(song.AllocateObjectId(), key, 100, tick - measure->GetSystem()->GetStartTick(),
                          duration, instrument ? instrument->GetChannel() : 0);
        measure->AddEvent(n);
        if (instrument)
            n->SetInstrument(instrument);
        return n;
    }
    CMidiControlEvent* controller(int tick, int controller, int value, int track = 0)
    {
        CMidiMeasure* measure = measureAt(track, tick);
        auto* e = new CMidiControlEvent(song.AllocateObjectId(), controller, value);
        e->SetTimes(tick - measure->GetSystem()->GetStartTick());
        measure->AddEvent(e);
        return e;
    }
};

// Pumps the program's messages (the playback window pre-translates its own) until done or the deadline.
inline bool pumpPlaybackUntil(CMidiPlayback& playback, const std::function<bool()>& done,
                              std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!playback.HandleTimerMessage(msg))
                DispatchMessage(&msg);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// The recording stand-in of the timing library, bound as the program binds the real one: every message
// it was sent, and the last timer and record parameters.
class TimerStandIn
{
public:
    ~TimerStandIn() { unbind(); }
    // Replaces a bound library; false (with the reason logged) when the stand-in cannot be bound.
    bool bind(HWND window)
    {
        CTimerLibrary::Unload();
        m_module = LoadLibrary((vl::programFolder() + "/timer-stand-in/libvl5Timer.so").c_str());
        if (!m_module) {
            ADD_FAILURE() << vl::lastModuleError();
            return false;
        }
        m_clear = reinterpret_cast<void (*)()>(GetProcAddress(m_module, "StandInClear"));
        m_count = reinterpret_cast<int (*)()>(GetProcAddress(m_module, "StandInMessageCount"));
        m_message =
            reinterpret_cast<void (*)(int, DWORD*, LONG*)>(GetProcAddress(m_module, "StandInMessage"));
        m_timerData =
            reinterpret_cast<void (*)(UINT*, WORD*, DWORD*)>(GetProcAddress(m_module, "StandInTimerData"));
        if (!m_clear || !m_count || !m_message || !m_timerData ||
            !CTimerLibrary::ResolveExports(m_module, window))
            return false;
        m_clear();
        return true;
    }
    void unbind()
    {
        if (!m_module)
            return;
        CTimerLibrary::Forget();
        FreeLibrary(m_module);
        m_module = nullptr;
    }
    void clear() const { m_clear(); }
    std::vector<DWORD> words() const
    {
        std::vector<DWORD> out;
        for (int i = 0; i < m_count(); ++i) {
            DWORD word = 0;
            LONG value = 0;
            m_message(i, &word, &value);
            out.push_back(word);
        }
        return out;
    }
    // The last SetTimerData's period and flags and the last StartRecord's device mask.
    void timerData(UINT* period, WORD* flags, DWORD* recordDevices) const
    {
        m_timerData(period, flags, recordDevices);
    }

private:
    HMODULE m_module = nullptr;
    void (*m_clear)() = nullptr;
    int (*m_count)() = nullptr;
    void (*m_message)(int, DWORD*, LONG*) = nullptr;
    void (*m_timerData)(UINT*, WORD*, DWORD*) = nullptr;
};

// The real library, bound as the program binds it (no window: nothing is posted).
class TimerLibraryScope
{
public:
    explicit TimerLibraryScope(HWND window = nullptr) { m_loaded = CTimerLibrary::Load(window); }
    ~TimerLibraryScope() { CTimerLibrary::Unload(); }
    bool loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};

} // namespace vl::test
