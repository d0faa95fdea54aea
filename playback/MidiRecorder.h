#pragma once
// CMidiRecorder: turns recorded MIDI input into track events of the song, one undo step per take. Three
// modes: real time from the MIDI input devices, the virtual drum kit (computer keys injected as input),
// and step time (notes entered one at a time at a step position while the sequencer stands still). It
// owns the record buffer that the timing library's input thread fills. Main thread only.

#include "platform/core/Types.h"
#include "timerlib/TimerApi.h"

#include <array>
#include <memory>
#include <vector>

class CMidi;
class CMidiControlEvent;
class CMidiInstrument;
class CMidiPlayRun;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CStepRecWnd;
class COperation;
class CUndoList;
class CUndoTransaction;

class CMidiRecorder
{
public:
    enum Mode { kRealTime = 0, kDrumKit = 1, kStepTime = 2 };
    static constexpr DWORD kBufferRecords = 4096;
    static constexpr int kNoLimit = 128;
    // The library's end-of-recording marker in the record buffer.
    static constexpr BYTE kEndMarker = 0xFC;
    // Step commands of the step keyboard: note values, undo, beat and bar moves.
    static constexpr UINT kFirstStepCommand = 310, kStepUndo = 323, kBeatBack = 324, kBeatForward = 325,
                          kBarBack = 326, kBarForward = 327;
    static constexpr UINT kUndoRecord = 44167, kUndoRecordDrums = 44168, kUndoRecordStep = 44169;

    explicit CMidiRecorder(CMidiPlayRun* run);
    ~CMidiRecorder();
    CMidiRecorder(const CMidiRecorder&) = delete;
    CMidiRecorder& operator=(const CMidiRecorder&) = delete;

    TimerRingBuffer* GetRecordBuffer() const { return m_buffer; }
    void ClearBuffer();
    int GetMode() const { return m_mode; }
    bool IsActive() const { return m_active; }

    // Targets: a note goes to the first target whose upper limit is not below its number; the last one
    // takes the rest.
    void SetSingleTarget(CMidiTrack* track);
    void SetTargets(const std::vector<CMidiTrack*>& tracks, const std::vector<int>& limits);
    void RemoveTarget(const CMidiTrack* track);
    void SetTargetVoice(const CMidiTrack* track, int voice);
    bool HasTarget() const { return !m_targets.empty(); }
    int GetTargetVoice(int index) const;

    // For a song without score: the first channel other than 9 that none of its instruments uses.
    int FindFreeChannel() const;
    // Where the library echoes input: 255 keeps it as played, except for the drum kit, which sounds on
    // the current device's first drum channel.
    int GetThruPort() const;
    int GetThruChannel() const;
    // Minus the count-in bars in ticks when a count-in applies; else 0.
    int GetCountInOffset(int mode) const;

    void Begin(int mode);
    void End();
    // Takes everything the input thread put into the record buffer.
    void Drain();
    // One input word at a play time: bits 0-3 channel, 4-7 status, 8-15 and 16-23 data, 24-31 device.
    void ProcessInput(int time, DWORD word);
    void OnStepCommand(UINT id);

    // Step time: the note value as a fraction of a quarter, and the steps entered so far.
    int GetNoteNumerator() const { return m_numerator; }
    int GetNoteDenominator() const { return m_denominator; }
    int GetCompletedSteps() const { return m_completedSteps; }
    // The step keyboard window lives from Begin to End in step time. Its check box ("do not display")
    // keeps later step takes from showing it; its keys work all the same.
    void ShowStepKeyboard();
    void CloseStepKeyboard();
    CStepRecWnd* GetStepKeyboard() const { return m_stepKeyboard.get(); }

private:
    struct Target
    {
        CMidiTrack* track;
        int limit;
        int voice;
    };
    struct HeldNote
    {
        int start;
        int velocity;
    };
    struct RecentControl
    {
        CMidiControlEvent* event = nullptr;
        int time = 0;
    };

    CMidi* song() const;
    const Target& targetFor(int note) const;
    CMidiInstrument* chooseInstrument(int channel, int device, const Target& target);
    void execute(COperation* operation);
    std::uint32_t newId() const;
    void openStep();
    void closeStep();
    int stepPosition() const;
    void moveStepTo(int tick);
    void noteOff(const Target& target, CMidiInstrument* instrument, int channel, int key, int time);
    void insertNote(const Target& target, CMidiInstrument* instrument, int key, int velocity, int start,
                    int duration);
    void control(const Target& target, CMidiInstrument* instrument, int channel, int controller, int value,
                 int time);
    // The system holding a time for the target; the song grows to hold the time and `end`, the last tick an
    // event reaches (a note's end).
    CMidiSystem* systemFor(const Target& target, int time, int end);
    // Inserts a detached event at a time into the target's measure there (the song grown as above).
    CMidiSystem* insertEvent(const Target& target, CMidiTrackEvent& event, int time, int end = 0);
    void stepMove(UINT id);
    void clearTables();
    int heldCount() const;

    CMidiPlayRun* m_run;
    TimerRingBuffer* m_buffer = nullptr;
    int m_mode = kRealTime;
    bool m_active = false;
    int m_numerator = 1, m_denominator = 1;
    bool m_enteredSinceMove = false;
    bool m_stepOpen = false;
    int m_completedSteps = 0;
    std::vector<Target> m_targets;
    std::array<std::vector<CMidiInstrument*>, 16> m_instruments;
    std::array<std::array<std::vector<HeldNote>, 128>, 16> m_held;
    std::array<std::array<RecentControl, 128>, 16> m_controls;
    CUndoTransaction* m_transaction = nullptr;
    std::unique_ptr<CUndoTransaction> m_ownTransaction;
    std::unique_ptr<CUndoList> m_stepUndo;
    std::unique_ptr<CStepRecWnd> m_stepKeyboard;
    // The step keyboard's check box, for the program's lifetime.
    static inline int s_stepKeyboardHidden = 0;
};
