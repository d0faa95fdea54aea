// A small audio plug-in for the host's tests: every output is an input plus a constant, it counts the MIDI
// events it is handed and keeps what the host told it.

#include "tests/support/vst-test-plugin/TestPluginState.h"

#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {

// One effect with everything it owns. The host sees only the address of record, whose object field
// leads back here. VSTPluginMain allocates it and effClose deletes it, which ends the record and
// the state together.
struct Instance
{
    vl::vst::Effect record{};
    TestPluginState state;
    vl::vst::HostCallback host = nullptr;
    float parameters[kTestPluginParameters] = {};
    vl::vst::EditorRect editorRect{};
};

// What a test asked for through VelmoraTestPluginQueue; mode holds a TestPluginMode value.
struct Config
{
    int inputs;
    int outputs;
    int mode;
};

// Guards the queue, the live map and the refused list, but not the fields of an instance.
std::mutex g_lock;
// Requests are used first in, first out, one for each call of VSTPluginMain.
std::deque<Config> g_queue;
// Effects made and not yet closed. The map does not own them: effClose removes the entry and
// deletes the instance.
std::map<vl::vst::Effect*, Instance*> g_live;
// Records of the wrong kind, which no host closes: freed when the library is unloaded.
std::vector<std::unique_ptr<Instance>> g_refused;

Instance* instanceOf(vl::vst::Effect* effect)
{
    return static_cast<Instance*>(effect->object);
}

std::intptr_t dispatcher(vl::vst::Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                         void* ptr, float option)
{
    Instance* self = instanceOf(effect);
    // numParams is 0 unless the effect was made with parameters, so for other effects the three
    // text requests below write nothing.
    const bool parameter = index >= 0 && index < effect->numParams;
    switch (opcode) {
    case vl::vst::effGetParamName:
        if (parameter)
            std::snprintf(static_cast<char*>(ptr), 16, "Level %d", index);
        return 0;
    case vl::vst::effGetParamDisplay:
        if (parameter)
            std::snprintf(static_cast<char*>(ptr), 16, "%.2f", double(self->parameters[index]));
        return 0;
    case vl::vst::effGetParamLabel:
        if (parameter)
            std::snprintf(static_cast<char*>(ptr), 8, "dB");
        return 0;
    // The host receives a pointer to the instance's own rectangle, which is valid only until
    // effClose.
    case vl::vst::effEditGetRect:
        *static_cast<vl::vst::EditorRect**>(ptr) = &self->editorRect;
        return 1;
    // The entry goes before the instance, under one lock, so a state lookup cannot return a
    // deleted one. The record is part of the instance, so the host must not touch the effect after
    // this.
    case vl::vst::effClose: {
        std::lock_guard lock(g_lock);
        g_live.erase(effect);
        delete self;
        return 1;
    }
    case vl::vst::effSetSampleRate:
        self->state.sampleRate = option;
        return 0;
    case vl::vst::effSetBlockSize:
        self->state.blockSize = static_cast<int>(value);
        return 0;
    case vl::vst::effMainsChanged:
        self->state.mainsOn = static_cast<int>(value);
        return 0;
    // The two lists describe only the latest call, while eventsReceived keeps adding up. A null
    // pointer empties the lists and counts nothing.
    case vl::vst::effProcessEvents: {
        const auto* events = static_cast<const vl::vst::Events*>(ptr);
        self->state.lastDeltaFrames.clear();
        self->state.lastMessages.clear();
        for (int i = 0; events && i < events->numEvents; ++i) {
            const auto* e = reinterpret_cast<const vl::vst::MidiEvent*>(events->events[i]);
            if (e->type != vl::vst::kEventMidi || e->byteSize != 32)
                continue;
            self->state.lastDeltaFrames.push_back(e->deltaFrames);
            // Packs the four bytes with the first one lowest: 90 3C 64 00 becomes 0x00643C90.
            // Without the cast to unsigned char, a status byte such as 0x90 could be sign-extended
            // and set all the higher bits.
            std::uint32_t word = 0;
            for (int b = 0; b < 4; ++b)
                word |= static_cast<std::uint32_t>(static_cast<unsigned char>(e->midiData[b])) << (8 * b);
            self->state.lastMessages.push_back(word);
            ++self->state.eventsReceived;
        }
        return 1;
    }
    default:
        return 0;
    }
}

void processReplacing(vl::vst::Effect* effect, float** inputs, float** outputs, std::int32_t frames)
{
    Instance* self = instanceOf(effect);
    TestPluginState& s = self->state;
    ++s.processCalls;
    // A host that answers null leaves the last position as it was, -1 if none was ever given.
    if (auto* time = reinterpret_cast<const vl::vst::TimeInfo*>(self->host(effect, 7, 0, 0, nullptr, 0.0f))) {
        s.lastPpq = time->ppqPos;
        s.lastSamplePos = time->samplePos;
    }
    // Once set, the flag stays set for the life of the effect, so a test can check it after many
    // blocks.
    for (int i = 0; i < s.inputs; ++i)
        s.sawNullInput = s.sawNullInput || !inputs || !inputs[i];
    for (int c = 0; c < s.outputs; ++c) {
        if (!outputs || !outputs[c]) {
            s.sawNullOutput = true;
            continue;
        }
        // Outputs past the inputs use input 0: with one input and two outputs, both read input 0.
        // If the chosen input is null, the output is the constant alone.
        const float* in =
            s.inputs > 0 && inputs && inputs[c < s.inputs ? c : 0] ? inputs[c < s.inputs ? c : 0] : nullptr;
        // With the default offset of 0.25, channel 1 adds 0.125 and the others 0.25, so swapped
        // channels show in the result.
        const float add = c == 1 ? s.offset / 2 : s.offset;
        for (int i = 0; i < frames; ++i)
            outputs[c][i] = (in ? in[i] : 0.0f) + add;
    }
}

// An index out of range is ignored here and reads as 0 in getParameter.
void setParameter(vl::vst::Effect* effect, std::int32_t index, float value)
{
    if (index >= 0 && index < effect->numParams)
        instanceOf(effect)->parameters[index] = value;
}
float getParameter(vl::vst::Effect* effect, std::int32_t index)
{
    return index >= 0 && index < effect->numParams ? instanceOf(effect)->parameters[index] : 0.0f;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) vl::vst::Effect* VSTPluginMain(vl::vst::HostCallback host)
{
    // Used when nothing is queued: a normal effect with two inputs and two outputs.
    Config config{2, 2, kTestPluginNormal};
    {
        // The lock ends with this block, before the host is called below; a host that called back
        // into an export taking the same lock would otherwise deadlock.
        std::lock_guard lock(g_lock);
        if (!g_queue.empty()) {
            config = g_queue.front();
            g_queue.pop_front();
        }
    }
    // The queued request is already used up, so the next call takes the one after it.
    if (config.mode == kTestPluginNullEffect)
        return nullptr;
    auto* self = new Instance;
    self->host = host;
    self->state.inputs = config.inputs;
    self->state.outputs = config.outputs;
    // The effect argument is null because the record is filled only afterwards. Without a host
    // callback the value stays -1.
    self->state.versionAtEntry = host ? host(nullptr, 1, 0, 0, nullptr, 0.0f) : -1;
    vl::vst::Effect& r = self->record;
    r.magic = config.mode == kTestPluginWrongMagic ? 0x12345678 : vl::vst::kEffectMagic;
    r.dispatcher = &dispatcher;
    r.setParameter = &setParameter;
    r.getParameter = &getParameter;
    r.numInputs = config.inputs;
    r.numOutputs = config.outputs;
    r.flags = vl::vst::kFlagCanReplacing;
    if (config.mode == kTestPluginWithParameters) {
        r.numParams = kTestPluginParameters;
        r.flags |= vl::vst::kFlagHasEditor;
    }
    r.object = self;
    r.processReplacing = &processReplacing;
    std::lock_guard lock(g_lock);
    // A refused record never enters the live map, so VelmoraTestPluginLive does not count it and
    // VelmoraTestPluginState returns null for it.
    if (config.mode == kTestPluginWrongMagic)
        g_refused.emplace_back(self);
    else
        g_live[&r] = self;
    return &r;
}

__attribute__((visibility("default"))) void VelmoraTestPluginQueue(int inputs, int outputs, int mode)
{
    std::lock_guard lock(g_lock);
    g_queue.push_back({inputs, outputs, mode});
}

// The pointer leads into the instance itself, so it shows later changes and is valid only until
// the effect is closed.
__attribute__((visibility("default"))) TestPluginState* VelmoraTestPluginState(vl::vst::Effect* effect)
{
    std::lock_guard lock(g_lock);
    auto it = g_live.find(effect);
    return it == g_live.end() ? nullptr : &it->second->state;
}

__attribute__((visibility("default"))) int VelmoraTestPluginLive()
{
    std::lock_guard lock(g_lock);
    return static_cast<int>(g_live.size());
}
}
