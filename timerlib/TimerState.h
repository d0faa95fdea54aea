#pragma once
// The library's one sequencer: everything the exports, the timer pass and the input callbacks share.
// One recursive lock guards it; the timer pass only tries the lock (a pass that finds it taken is skipped,
// like a pass that finds another still running), and the input callbacks give up waiting while devices
// are being closed, so stopping a timer or an input device never waits on a thread that waits on us.

#include "timerlib/TimerApi.h"

#include "platform/midi/MidiIn.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vl::timer {

constexpr int kPorts = 32;
constexpr int kPortChannels = kPorts * 16;
constexpr int kInputs = 32;

struct PortVolume
{
    std::uint32_t saved = 0xFFFFFFFFu;
    std::uint16_t left = 0xFFFF;
    std::uint16_t right = 0xFFFF;
    std::int32_t velocityPercent = -1;
};

struct PortChannel
{
    std::uint8_t heldCount = 0;
    std::uint32_t held[4] = {};
    std::uint8_t filters = 0;
    std::int8_t transposition = 0;
};

struct State
{
    std::recursive_mutex lock;
    std::atomic<bool> inputClosing{false};

    // Custom output procedures.
    CustomMidiOutGetNumDevsProc customNumDevs = nullptr;
    CustomMidiOutGetDevCapsAProc customCaps = nullptr;
    CustomMidiOutOpenProc customOpen = nullptr;
    CustomMidiOutCloseProc customClose = nullptr;
    CustomMidiOutResetProc customReset = nullptr;
    CustomMidiOutShortMsgProc customShortMsg = nullptr;
    CustomMidiOutGetVolumeProc customGetVolume = nullptr;
    CustomMidiOutSetVolumeProc customSetVolume = nullptr;

    // Port set.
    TimerMidiOut* ports[kPorts] = {};
    DWORD portMask = 0;
    int portCount = 0;
    bool soundOn = false;
    PortVolume volumes[kPorts];
    PortChannel channels[kPortChannels];
    std::int8_t globalTransposition = 0;

    // Sequencer parameters.
    UINT period = 0;
    UINT barPeriod = 0;
    UINT beatPeriod = 0;
    UINT clockStep = 0;
    LONG startTick = 0;
    HWND window = nullptr;
    TimerRingBuffer* playBuffer = nullptr;
    WORD flags = 0;
    bool externalClock = false;
    bool metronomeOn = false;
    bool thru = false;
    WORD flagMask = 0;

    // Clock.
    UINT timerId = 0;
    UINT raisedPeriod = 0;
    bool running = false;
    std::int32_t clockBase = 0;
    std::int32_t lastSongTime = 0;
    std::int32_t lastPostedTick = 0;
    std::int32_t nextBarClick = 0;
    std::int32_t nextBeatClick = 0;
    std::int32_t lastClick = -1000;
    std::uint32_t timerCalls = 0;
    int countIn = 0;
    bool busy = false;
    bool endOfDataPosted = false;

    // Tempo model.
    std::uint16_t ticksPerSecond = 96;
    std::uint16_t ticksPerWhole = 96;
    bool fixedRate = false;
    std::uint32_t wholeNoteTempo = 1000;
    std::uint32_t tempoFactor = 1;
    std::uint32_t ratioMultiplier = 1;
    std::uint32_t ratioDivisor = 1;
    std::uint16_t beatsPerBar = 4;
    std::uint16_t beatUnit = 4;
    std::uint16_t ticksPerBar = 96;
    bool tempoOverride = false;
    std::int32_t baseMs = 0;
    std::int32_t baseTick = 0;

    // Metronome.
    int clickPort = 0;
    BYTE clickChannel = 9;
    BYTE accentNote = 42;
    BYTE normalNote = 42;
    BYTE accentVelocity = 120;
    BYTE normalVelocity = 90;
    int countInBars = 2;
    DWORD accentOn = 0, normalOn = 0, accentOff = 0, normalOff = 0;
    bool accentSounding = false;
    bool normalSounding = false;

    // Input.
    UINT inputCount = 0;
    HMIDIIN inputs[kInputs] = {};
    bool recording = false;
    TimerRingBuffer* recordBuffer = nullptr;
    DWORD recordMask = 0;
    std::int32_t recordStart = 0;
    std::int32_t recordEnd = 0x7FFFFFFF;
    bool synchroStart = false;
    std::int32_t inputOffset = 0;
    std::int32_t inputOpenTime = 0;
    int thruPort = 255;
    int thruChannel = 255;
    DWORD echoInputMask = 0;
    DWORD echoOutputMask = 0;
    DWORD activeEchoMask = 0;
    bool clockRunning = false;
    std::int32_t clockCount = 0;
};

State& state();

// Ring buffer (the caller holds the lock).
TimerRingBuffer* allocBuffer(DWORD records);
void clearBuffer(TimerRingBuffer* buffer);
void freeBuffer(TimerRingBuffer* buffer);
bool isFull(const TimerRingBuffer* buffer);
bool isEmpty(const TimerRingBuffer* buffer);
void putEvent(TimerRingBuffer* buffer, const TimerEventRecord& record);
bool getEvent(TimerRingBuffer* buffer, TimerEventRecord* record);
// The next record without taking it; false when nothing is ahead.
bool peekEvent(const TimerRingBuffer* buffer, TimerEventRecord* record);
const TimerEventRecord* lastPut(const TimerRingBuffer* buffer);
void changeDirection(TimerRingBuffer* buffer);
void setPendingTaken(TimerRingBuffer* buffer, LONG value);
TimerEventRecord* records(const TimerRingBuffer* buffer);

// Output devices and ports.
UINT outGetNumDevs();
MMRESULT outGetDevCaps(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size);
MMRESULT outOpen(TimerMidiOut** place, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT outClose(TimerMidiOut* handle);
MMRESULT outReset(TimerMidiOut* handle);
MMRESULT outShortMsg(TimerMidiOut* handle, DWORD message);
MMRESULT outGetVolume(TimerMidiOut* handle, LPDWORD volume);
MMRESULT outSetVolume(TimerMidiOut* handle, DWORD volume);
void enableSound(DWORD mask);
void disableSound();
void allNotesOff();
void closePort(int port);
void silencePortChannel(int portChannel);
void sendToPort(int port, DWORD message);
// Sets the device volume from the stored halves, falling back to velocity scaling.
void applyVolume(int port);
void resetPortChannels();

// Metronome clicks.
void rebuildClicks();
void clickOff();

// Clock and tempo.
std::int32_t ticksToMs(std::int32_t ticks);
std::int32_t msToTicks(std::int32_t ms);
std::int32_t currentMs();
int startTimer(VL_TIMER_PARAMS);
int setTimerData(VL_TIMER_PARAMS);
void stopTimer();
void goToTime(LONG tick, HWND window, TimerRingBuffer* playBuffer, int resetBase);
void timerPass(UINT timerId, DWORD_PTR user);
void post(UINT message, WPARAM wParam, LPARAM lParam);

// Command words and immediate messages.
void midiMessage(DWORD word, LONG value);

// Input.
void countInputs();
int startRecord(UINT period, HWND window, TimerRingBuffer* playBuffer, TimerRingBuffer* recordBuffer,
                LONG startTick, LONG endTick, int waitForInput, DWORD deviceMask);
void stopRecord();
int startEcho(DWORD inputMask, DWORD outputMask);
int stopEcho();
void inputHandler(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR data, DWORD_PTR time);
void echoHandler(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR data, DWORD_PTR time);
void closeInputs();

} // namespace vl::timer
