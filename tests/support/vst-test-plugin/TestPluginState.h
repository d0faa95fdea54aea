#pragma once
// What the test plug-in records of its host, read by the tests through the library's own exports.

#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <vector>

struct TestPluginState
{
    int inputs = 2;
    int outputs = 2;
    // Each output is its input (its first input for outputs past the inputs) plus this offset, channel 1
    // adding half of it.
    float offset = 0.25f;
    std::intptr_t versionAtEntry = -1;
    int processCalls = 0;
    int eventsReceived = 0;
    std::vector<int> lastDeltaFrames;
    std::vector<std::uint32_t> lastMessages;
    double lastPpq = -1.0;
    double lastSamplePos = -1.0;
    bool sawNullInput = false;
    bool sawNullOutput = false;
    int blockSize = 0;
    float sampleRate = 0.0f;
    int mainsOn = 0;
};

// Modes of the next effect the entry point makes.
// A plug-in "with parameters" has kTestPluginParameters of them, named "Level <n>", and an editor whose
// rectangle is empty.
enum TestPluginMode {
    kTestPluginNormal = 0,
    kTestPluginNullEffect = 1,
    kTestPluginWrongMagic = 2,
    kTestPluginWithParameters = 3,
};
constexpr int kTestPluginParameters = 100;

extern "C" {
// Queues the counts and mode of the next effect the entry point makes (later ones take the defaults).
typedef void (*TestPluginQueueProc)(int inputs, int outputs, int mode);
// The state of a living effect, null for another record.
typedef TestPluginState* (*TestPluginStateProc)(vl::vst::Effect* effect);
// Effects made and not yet closed.
typedef int (*TestPluginLiveProc)();
}
