#pragma once
// The binary interface of version 2 audio plug-ins as the program hosts them: the effect record a
// plug-in's entry point returns, its four function slots, the events block with 32-byte MIDI events, the
// time-information record and the host callback. Layouts are those of x86-64: pointers and pointer-sized
// integers take 8 bytes and every record is naturally aligned.

#include <cstddef>
#include <cstdint>

namespace vl::vst {

struct Effect;

using HostCallback = std::intptr_t (*)(Effect* effect, std::int32_t opcode, std::int32_t index,
                                       std::intptr_t value, void* ptr, float option);
using DispatcherProc = std::intptr_t (*)(Effect* effect, std::int32_t opcode, std::int32_t index,
                                         std::intptr_t value, void* ptr, float option);
using ProcessProc = void (*)(Effect* effect, float** inputs, float** outputs, std::int32_t frames);
using SetParameterProc = void (*)(Effect* effect, std::int32_t index, float value);
using GetParameterProc = float (*)(Effect* effect, std::int32_t index);
// The library's entry point ("VSTPluginMain", or "main" in older libraries).
using EntryProc = Effect* (*)(HostCallback host);

// "VstP" read as a big-endian four-character code.
constexpr std::int32_t kEffectMagic = 0x56737450;

constexpr std::int32_t kFlagHasEditor = 1 << 0;
constexpr std::int32_t kFlagCanReplacing = 1 << 4;
constexpr std::int32_t kFlagIsSynth = 1 << 8;

struct Effect
{
    std::int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process; // accumulating
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    std::int32_t numPrograms;
    std::int32_t numParams;
    std::int32_t numInputs;
    std::int32_t numOutputs;
    std::int32_t flags;
    std::intptr_t reserved1;
    std::intptr_t reserved2;
    std::int32_t initialDelay;
    std::int32_t realQualities;
    std::int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    std::int32_t uniqueId;
    std::int32_t version;
    ProcessProc processReplacing;
    void* processDoubleReplacing;
    char future[56];
};
static_assert(offsetof(Effect, dispatcher) == 8);
static_assert(offsetof(Effect, numInputs) == 48);
static_assert(offsetof(Effect, numOutputs) == 52);
static_assert(offsetof(Effect, flags) == 56);
static_assert(offsetof(Effect, processReplacing) == 120);
static_assert(sizeof(Effect) == 192);

// Effect opcodes the host sends.
enum EffectOpcode : std::int32_t {
    effOpen = 0,
    effClose = 1,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effProcessEvents = 25,
    effSetBypass = 44,
    effGetVendorString = 47,
    effGetProductString = 48,
    effCanDo = 51,
    effGetParameterProperties = 56,
};

// An editor's rectangle, as effEditGetRect points to it.
struct EditorRect
{
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

constexpr std::int32_t kParameterUsesIntegerMinMax = 1 << 1;

// What effGetParameterProperties fills in.
struct ParameterProperties
{
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    std::int32_t flags;
    std::int32_t minInteger;
    std::int32_t maxInteger;
    std::int32_t stepInteger;
    std::int32_t largeStepInteger;
    char shortLabel[8];
    std::int16_t displayIndex;
    std::int16_t category;
    std::int16_t numParametersInCategory;
    std::int16_t reserved;
    char categoryLabel[24];
    char future[16];
};
static_assert(offsetof(ParameterProperties, flags) == 76);
static_assert(sizeof(ParameterProperties) == 152);

// Host opcodes a plug-in sends through the callback.
enum HostOpcode : std::int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterLastKnown = 49,
};

constexpr std::int32_t kEventMidi = 1;
constexpr std::int32_t kEventSysEx = 6;
constexpr std::int32_t kMidiEventRealtime = 1;

// Any event: the four common fields, then the kind's own bytes.
struct Event
{
    std::int32_t type;
    std::int32_t byteSize; // the size of the whole record: 32 for MIDI
    std::int32_t deltaFrames;
    std::int32_t flags;
    char data[16];
};
static_assert(sizeof(Event) == 32);

struct MidiEvent
{
    std::int32_t type;
    std::int32_t byteSize;
    std::int32_t deltaFrames;
    std::int32_t flags;
    std::int32_t noteLength;
    std::int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};
static_assert(sizeof(MidiEvent) == 32);

// A count, then that many pointers (the record is allocated with room for all of them).
struct Events
{
    std::int32_t numEvents;
    std::intptr_t reserved;
    Event* events[2];
};
static_assert(offsetof(Events, events) == 16);

// An events block with room for N pointers, passed where an Events record is expected.
template <int N> struct EventsOf
{
    std::int32_t numEvents;
    std::intptr_t reserved;
    Event* events[N];

    Events* get() { return reinterpret_cast<Events*>(this); }
};
static_assert(offsetof(EventsOf<1000>, events) == offsetof(Events, events));

constexpr std::int32_t kTimeTransportChanged = 1;

struct TimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    std::int32_t timeSigNumerator;
    std::int32_t timeSigDenominator;
    std::int32_t smpteOffset;
    std::int32_t smpteFrameRate;
    std::int32_t samplesToNextClock;
    std::int32_t flags;
};
static_assert(sizeof(TimeInfo) == 88);

} // namespace vl::vst
