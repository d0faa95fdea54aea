#pragma once
// The program's host for version 2 audio plug-ins. CVstHost owns the chain of plug-ins (one library and
// one effect each), answers their callback requests and runs the render engine; CNativeSoundsPlayer is
// its one concrete kind. The living host is process-wide: its constructor makes it current, its
// destructor clears it.

#include "platform/core/String.h"
#include "platform/core/Types.h"
#include "platform/thread/CriticalSection.h"
#include "platform/vst/VstAbi.h"
#include "playback/native/PlayerEngine.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// One effect's audio buffers; its lock serialises the render's use of them.
class CVstEffectBuffers : public CCriticalSection
{
public:
    static constexpr int kSamples = 24000;

    // False when out of memory.
    bool Allocate(int inputs, int outputs);
    void Free();

    int GetInputCount() const { return m_inputCount; }
    int GetOutputCount() const { return m_outputCount; }
    // One pointer per plug-in input (null array without inputs).
    float** GetInputs() { return m_inputs.empty() ? nullptr : m_inputs.data(); }
    // max(2, outputs) pointers, entries past the real outputs repeating entry 0 (null without outputs).
    float** GetOutputs() { return m_outputs.empty() ? nullptr : m_outputs.data(); }
    // A zeroed buffer for inputs that the previous stage does not feed.
    float* GetSilence() { return m_silence.data(); }

private:
    int m_inputCount = 0;
    int m_outputCount = 0;
    std::vector<float*> m_inputs;
    std::vector<float*> m_outputs;
    std::vector<std::vector<float>> m_outputStorage;
    std::vector<float> m_silence;
};

class CVstEffect
{
public:
    explicit CVstEffect(vl::vst::Effect* effect);
    ~CVstEffect();
    CVstEffect(const CVstEffect&) = delete;
    CVstEffect& operator=(const CVstEffect&) = delete;

    vl::vst::Effect* GetEffect() const { return m_effect; }
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float option = 0.0f) const;
    CVstEffectBuffers& GetBuffers() { return m_buffers; }
    // A text the plug-in writes (a parameter's name, label or display, vendor, product): it gets a zeroed
    // buffer far larger than the nominal size, and the text is cut to 63 characters.
    CString GetText(std::int32_t opcode, std::int32_t index = 0) const;
    int GetParameterCount() const { return m_effect ? std::max(m_effect->numParams, 0) : 0; }
    float GetParameter(int index) const;
    void SetParameter(int index, float value) const;
    bool HasEditor() const { return m_effect && (m_effect->flags & vl::vst::kFlagHasEditor); }

    bool IsBypassed() const { return m_bypass; }
    void SetBypass(bool bypass) { m_bypass = bypass; }
    int GetBypassParameter() const { return m_bypassParameter; }
    void SetBypassParameter(int index) { m_bypassParameter = index; }
    // Opened and resumed by the host's start: only such an effect is suspended and closed.
    bool IsOpen() const { return m_open; }
    void SetOpen(bool open) { m_open = open; }

private:
    vl::vst::Effect* m_effect;
    CVstEffectBuffers m_buffers;
    bool m_bypass = false;
    int m_bypassParameter = -1;
    bool m_open = false;
};

// One line of the chain: the library, its entry point and its effect (none until started).
class CVstPlugin
{
public:
    CVstPlugin() = default;
    virtual ~CVstPlugin();
    CVstPlugin(const CVstPlugin&) = delete;
    CVstPlugin& operator=(const CVstPlugin&) = delete;

    // Loads the library; false (nothing loaded) without a plain file, an entry point of its own, or memory.
    bool Load(const CString& path);
    void Unload();
    vl::vst::EntryProc GetEntry() const { return m_entry; }
    CVstEffect* GetEffect() const { return m_effect.get(); }
    void SetEffect(std::unique_ptr<CVstEffect> effect) { m_effect = std::move(effect); }
    // Releases the effect: out of the registry, buffers freed.
    void ReleaseEffect();

private:
    HMODULE m_module = nullptr;
    vl::vst::EntryProc m_entry = nullptr;
    std::unique_ptr<CVstEffect> m_effect;
};

// The effects of every living host by their record, for the host callback to find its caller.
namespace vl::vst {
void RegisterEffect(CVstEffect* effect);
void UnregisterEffect(CVstEffect* effect);
CVstEffect* FindEffect(const Effect* effect);
} // namespace vl::vst

class CVstHost
{
public:
    static constexpr float kSampleRate = 44100.0f;
    static constexpr int kBlockSize = 4410;

    CVstHost();
    virtual ~CVstHost();
    CVstHost(const CVstHost&) = delete;
    CVstHost& operator=(const CVstHost&) = delete;

    // The chain loaded, every effect opened and resumed, the engine started; on failure everything is
    // shut down again and false returned.
    virtual bool Start();
    // Stops the engine, suspends and closes every effect and unloads every library; true when every step
    // succeeded.
    virtual bool Shutdown();
    // Fills the plug-in list; false when any line fails (the plug-ins loaded so far stay until Shutdown).
    virtual bool LoadChain() = 0;

    // Callback handlers whose answers differ between the base and the player; `calling` is the effect
    // the request comes from, null when it is not registered (yet).
    virtual std::intptr_t Automate(CVstEffect* calling, std::int32_t index, float value);
    // Resizes the calling effect's open editor window; 0 without one.
    virtual std::intptr_t SizeWindow(CVstEffect* calling, std::int32_t width, std::intptr_t height);
    virtual std::intptr_t GetVersion(CVstEffect* calling);
    virtual std::intptr_t PinConnected(CVstEffect* calling, std::int32_t index, std::intptr_t value);
    virtual std::intptr_t GetTime(CVstEffect* calling, std::intptr_t filter);
    virtual std::intptr_t GetSampleRate(CVstEffect* calling);
    virtual std::intptr_t GetBlockSize(CVstEffect* calling);
    virtual std::intptr_t GetVendorString(CVstEffect* calling, char* text);
    virtual std::intptr_t GetProductString(CVstEffect* calling, char* text);
    virtual std::intptr_t GetVendorVersion(CVstEffect* calling);
    virtual std::intptr_t CanDo(CVstEffect* calling, const char* text);
    // Capability answers, in the order the can-do texts are compared.
    virtual bool CanSendVstEvents() { return false; }
    virtual bool CanSendVstMidiEvent() { return false; }
    virtual bool CanSendVstTimeInfo() { return true; }
    virtual bool CanSizeWindow() { return true; }
    virtual bool CanOpenFileSelector() { return false; }
    virtual bool CanCloseFileSelector() { return false; }

    // The host callback every plug-in receives.
    static std::intptr_t HostCallback(vl::vst::Effect* effect, std::int32_t opcode, std::int32_t index,
                                      std::intptr_t value, void* ptr, float option);
    // The living host, or null.
    static CVstHost* GetCurrent();

    const std::vector<std::unique_ptr<CVstPlugin>>& GetPlugins() const { return m_plugins; }
    CPlayerEngine& GetEngine() { return m_engine; }

protected:
    // Appends a plug-in and loads the library at `path`; false when it cannot be loaded.
    bool AddPlugin(const CString& path);

private:
    std::intptr_t dispatch(CVstEffect* calling, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                           void* ptr, float option);
    bool openEffects();
    bool closeEffects();

    std::vector<std::unique_ptr<CVstPlugin>> m_plugins;
    CPlayerEngine m_engine;
};
