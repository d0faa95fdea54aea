/*
 * Loads a chain of plug-in libraries, creates and opens one effect from each, and answers the
 * requests the plug-ins send back. Start goes from loading through creation, registration, buffers
 * and opening to the render engine, and any failure runs Shutdown, which takes the same things
 * down in the opposite direction. Plug-ins call a static function that carries no host pointer, so
 * the current host and a registry from effect records to wrappers are kept in globals. Requests
 * the base class answers with a plain default are virtual, for a derived host to override.
 */
#include "playback/native/VstHost.h"

#include "platform/core/Log.h"
#include "platform/dl/Module.h"
#include "platform/vst/PluginLibrary.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace {

// The host constructed last. HostCallback finds its object through this pointer, so it is set
// before any plug-in entry is called.
std::atomic<CVstHost*> g_current{nullptr};

// The effect registry: created with its first entry, deleted with its last.
std::mutex g_registryLock;
// Keyed by the plug-in's own record, which is what it passes to the callback. The wrappers are not
// owned here; they belong to their CVstPlugin, which removes the entry before deleting one.
std::map<const vl::vst::Effect*, CVstEffect*>* g_registry = nullptr;
} // namespace

// ---------------------------------------------------------------------------------------------------
// Buffers, effects, plug-ins

bool CVstEffectBuffers::Allocate(int inputs, int outputs)
{
    Free();
    try {
        m_inputCount = std::max(inputs, 0);
        m_outputCount = std::max(outputs, 0);
        m_silence.assign(kSamples, 0.0f);
        // Every input starts out on the shared silence, so an unconnected one can still be read.
        m_inputs.assign(static_cast<size_t>(m_inputCount), m_silence.data());
        if (m_outputCount > 0) {
            m_outputStorage.resize(static_cast<size_t>(m_outputCount));
            // Storage is sized before any pointer into it is taken, as a later assign could move
            // the samples.
            for (auto& storage : m_outputStorage)
                storage.assign(kSamples, 0.0f);
            // At least two pointers, all on the first output to begin with. An effect with one
            // output therefore ends up with that output twice, and the engine can read a left and
            // a right channel; an effect with none gets no pointers.
            m_outputs.assign(static_cast<size_t>(std::max(m_outputCount, 2)), m_outputStorage[0].data());
            for (int i = 0; i < m_outputCount; ++i)
                m_outputs[static_cast<size_t>(i)] = m_outputStorage[static_cast<size_t>(i)].data();
        }
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    return true;
}

// Counts and pointers are cleared together, because loops over the channels trust the counts.
void CVstEffectBuffers::Free()
{
    m_inputCount = m_outputCount = 0;
    m_inputs = {};
    m_outputs = {};
    m_outputStorage = {};
    m_silence = {};
}

// Holds the plug-in's record without owning it; the record is given up by the effClose that
// closeEffects sends.
CVstEffect::CVstEffect(vl::vst::Effect* effect) : m_effect(effect) {}

CVstEffect::~CVstEffect() = default;

std::intptr_t CVstEffect::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                   float option) const
{
    // A missing dispatcher answers 0, which a caller cannot tell from a plug-in that answers 0.
    if (!m_effect || !m_effect->dispatcher)
        return 0;
    return m_effect->dispatcher(m_effect, opcode, index, value, ptr, option);
}

CString CVstEffect::GetText(std::int32_t opcode, std::int32_t index) const
{
    // Larger than the 63 characters kept, as plug-ins may write more than they should; zeroed, so
    // one that writes nothing yields an empty text.
    char text[1024] = {};
    Dispatch(opcode, index, 0, text);
    text[63] = '\0';
    return CString(text);
}

float CVstEffect::GetParameter(int index) const
{
    return m_effect && m_effect->getParameter && index >= 0 && index < GetParameterCount()
               ? m_effect->getParameter(m_effect, index)
               : 0.0f;
}

void CVstEffect::SetParameter(int index, float value) const
{
    if (m_effect && m_effect->setParameter && index >= 0 && index < GetParameterCount())
        m_effect->setParameter(m_effect, index, value);
}

// The effect goes first, while the library it came from is still loaded.
CVstPlugin::~CVstPlugin()
{
    ReleaseEffect();
    Unload();
}

bool CVstPlugin::Load(const CString& path)
{
    std::string error;
    const vl::vst::LoadedLibrary loaded = vl::vst::LoadPluginLibrary(path.str(), &error);
    if (!loaded.module) {
        VL_LOG_ERROR("plug-in %s", error.c_str());
        return false;
    }
    m_module = loaded.module;
    m_entry = loaded.entry;
    return true;
}

void CVstPlugin::Unload()
{
    if (m_module)
        FreeLibrary(m_module);
    m_module = nullptr;
    m_entry = nullptr;
}

// Drops the wrapper without telling the plug-in; closeEffects sends effClose beforehand.
// Unregistering comes first, so that a callback cannot look up a wrapper that is being deleted.
void CVstPlugin::ReleaseEffect()
{
    if (!m_effect)
        return;
    vl::vst::UnregisterEffect(m_effect.get());
    m_effect->GetBuffers().Free();
    m_effect.reset();
}

namespace vl::vst {

void RegisterEffect(CVstEffect* effect)
{
    std::lock_guard lock(g_registryLock);
    if (!g_registry)
        g_registry = new std::map<const Effect*, CVstEffect*>;
    (*g_registry)[effect->GetEffect()] = effect;
}

void UnregisterEffect(CVstEffect* effect)
{
    std::lock_guard lock(g_registryLock);
    if (!g_registry)
        return;
    auto it = g_registry->find(effect->GetEffect());
    // If two wrappers were registered for the same record, the later one replaced the earlier.
    // Releasing the earlier must then leave the entry alone.
    if (it != g_registry->end() && it->second == effect)
        g_registry->erase(it);
    if (g_registry->empty()) {
        delete g_registry;
        g_registry = nullptr;
    }
}

CVstEffect* FindEffect(const Effect* effect)
{
    std::lock_guard lock(g_registryLock);
    if (!g_registry)
        return nullptr;
    auto it = g_registry->find(effect);
    return it == g_registry->end() ? nullptr : it->second;
}

} // namespace vl::vst

// ---------------------------------------------------------------------------------------------------
// Host

CVstHost::CVstHost()
{
    g_current = this;
}

CVstHost::~CVstHost()
{
    // The base part only: a derived host has shut its own windows down already.
    CVstHost::Shutdown();
    // Cleared only if it still names this host; one constructed since then stays current.
    CVstHost* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

CVstHost* CVstHost::GetCurrent()
{
    return g_current.load();
}

// A plug-in that fails to load stays in the list without an entry point, so after a false the
// caller is expected to clear the chain, as Start does through Shutdown.
bool CVstHost::AddPlugin(const CString& path)
{
    try {
        m_plugins.push_back(std::make_unique<CVstPlugin>());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return m_plugins.back()->Load(path);
}

// Creates all effects before opening the first, and starts the engine last, once every effect has
// its buffers. Rendering does not begin here: the engine's timer is started separately.
bool CVstHost::Start()
{
    if (!LoadChain()) {
        Shutdown();
        return false;
    }
    for (const auto& plugin : m_plugins) {
        vl::vst::EntryProc entry = plugin->GetEntry();
        // The plug-in may call HostCallback from inside its entry. Its record is not registered
        // yet, so such a request arrives with a null calling effect.
        vl::vst::Effect* record = entry ? entry(&CVstHost::HostCallback) : nullptr;
        if (!record || record->magic != vl::vst::kEffectMagic) {
            VL_LOG_ERROR("a plug-in gave %s", record ? "an effect of another kind" : "no effect");
            Shutdown();
            return false;
        }
        try {
            plugin->SetEffect(std::make_unique<CVstEffect>(record));
        } catch (const std::bad_alloc&) {
            Shutdown();
            return false;
        }
        CVstEffect* effect = plugin->GetEffect();
        // Registered before effOpen is sent, so that requests made while opening are matched to
        // their effect.
        vl::vst::RegisterEffect(effect);
        if (!effect->GetBuffers().Allocate(record->numInputs, record->numOutputs)) {
            Shutdown();
            return false;
        }
    }
    if (!openEffects() || !m_engine.Start(this)) {
        Shutdown();
        return false;
    }
    return true;
}

bool CVstHost::openEffects()
{
    for (const auto& plugin : m_plugins) {
        CVstEffect* effect = plugin->GetEffect();
        effect->Dispatch(vl::vst::effOpen);
        // Remembered for closeEffects, which sends the switch-off only to effects that were
        // opened.
        effect->SetOpen(true);
        effect->Dispatch(vl::vst::effSetSampleRate, 0, 0, nullptr, kSampleRate);
        // Block sizes are changed while the plug-in is switched off. Hence the order: first size,
        // on, off, real size, and on again for playing.
        effect->Dispatch(vl::vst::effSetBlockSize, 0, 11025);
        effect->Dispatch(vl::vst::effMainsChanged, 0, 1);
        effect->Dispatch(vl::vst::effMainsChanged, 0, 0);
        effect->Dispatch(vl::vst::effSetBlockSize, 0, kBlockSize);
        effect->Dispatch(vl::vst::effMainsChanged, 0, 1);
    }
    return true;
}

bool CVstHost::closeEffects()
{
    // An effect that a failed start never opened is closed as well: closing is what frees it.
    for (const auto& plugin : m_plugins) {
        CVstEffect* effect = plugin->GetEffect();
        if (!effect)
            continue;
        if (effect->IsOpen())
            effect->Dispatch(vl::vst::effMainsChanged, 0, 0);
        // Sent while the wrapper is still registered, so that requests made during closing find
        // their effect. ReleaseEffect has to follow, as Dispatch needs the wrapper.
        effect->Dispatch(vl::vst::effClose);
        effect->SetOpen(false);
        plugin->ReleaseEffect();
    }
    return true;
}

// The engine ends first because its render thread calls the effects; then the effects close, and
// last their libraries are unloaded. Each step accepts an empty state, so a second call, such as
// the destructor's, does no harm. Putting `ok` last in each test makes every step run even after a
// failure.
bool CVstHost::Shutdown()
{
    bool ok = m_engine.StopTimer();
    ok = m_engine.Stop() && ok;
    ok = closeEffects() && ok;
    while (!m_plugins.empty()) {
        m_plugins.front()->ReleaseEffect();
        m_plugins.front()->Unload();
        m_plugins.erase(m_plugins.begin());
    }
    return ok;
}

// Runs on whichever thread the plug-in calls from. Without a host it answers 0; an unknown or null
// record is passed on as a null calling effect, which the handlers must accept.
std::intptr_t CVstHost::HostCallback(vl::vst::Effect* effect, std::int32_t opcode, std::int32_t index,
                                     std::intptr_t value, void* ptr, float option)
{
    CVstHost* host = GetCurrent();
    if (!host)
        return 0;
    CVstEffect* calling = effect ? vl::vst::FindEffect(effect) : nullptr;
    return host->dispatch(calling, opcode, index, value, ptr, option);
}

// Unpacks the general arguments for each request: Automate takes its parameter from index and its
// value from option, SizeWindow takes the width from index and the height from value, and GetTime
// takes its filter from value.
std::intptr_t CVstHost::dispatch(CVstEffect* calling, std::int32_t opcode, std::int32_t index,
                                 std::intptr_t value, void* ptr, float option)
{
    switch (opcode) {
    case vl::vst::audioMasterAutomate:
        return Automate(calling, index, option);
    case vl::vst::audioMasterVersion:
        return GetVersion(calling);
    case vl::vst::audioMasterPinConnected:
        return PinConnected(calling, index, value);
    case vl::vst::audioMasterGetTime:
        return GetTime(calling, value);
    case vl::vst::audioMasterSizeWindow:
        return SizeWindow(calling, index, value);
    case vl::vst::audioMasterGetSampleRate:
        return GetSampleRate(calling);
    case vl::vst::audioMasterGetBlockSize:
        return GetBlockSize(calling);
    case vl::vst::audioMasterGetVendorString:
        return GetVendorString(calling, static_cast<char*>(ptr));
    case vl::vst::audioMasterGetProductString:
        return GetProductString(calling, static_cast<char*>(ptr));
    case vl::vst::audioMasterGetVendorVersion:
        return GetVendorVersion(calling);
    case vl::vst::audioMasterCanDo:
        return CanDo(calling, static_cast<const char*>(ptr));
    // Requests that answer 0: current id, tempo at, automatable parameters, quantization, I/O changed,
    // latencies, neighbour plugs, replace or accumulate, process level, automation state, offline passes,
    // output arrangement, vendor specific, open window, directory, file selectors, input arrangement.
    case 2:
    case 10:
    case 11:
    case 12:
    case 13:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 28:
    case 29:
    case 31:
    case 35:
    case 39:
    case 41:
    case 45:
    case 46:
    case 49:
        return 0;
    default:
        return 1; // handled without a result, or unknown (opcode 5 and above 49)
    }
}

// Watches parameter changes for a bypass switch. The parameter is recognised by name the first
// time it is automated, then remembered by index; until one is found, each change asks for the
// name again. Other parameters change nothing here, and the answer is 1 in every case.
std::intptr_t CVstHost::Automate(CVstEffect* calling, std::int32_t index, float value)
{
    if (!calling || index < 0 || index >= calling->GetParameterCount())
        return 1;
    if (calling->GetBypassParameter() < 0) {
        std::string lower = calling->GetText(vl::vst::effGetParamName, index).str();
        // The lambda takes unsigned char because tolower is undefined for negative values, which a
        // plain char above 127 can be.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "bypass")
            calling->SetBypassParameter(index);
    }
    if (index == calling->GetBypassParameter()) {
        // An array, not a literal, since Dispatch takes a writable pointer.
        char bypass[] = "bypass";
        // A plug-in that answers 1 handles bypass itself and stays in the chain. For the others
        // the host sets a mark, and the engine skips the effect while it is set. The value must be
        // exactly 1.0 to switch bypass on; 0.99 switches it off.
        if (calling->Dispatch(vl::vst::effCanDo, 0, 0, bypass) == 1)
            calling->Dispatch(vl::vst::effSetBypass, 0, value == 1.0f ? 1 : 0);
        else
            calling->SetBypass(value == 1.0f);
    }
    return 1;
}

std::intptr_t CVstHost::SizeWindow(CVstEffect*, std::int32_t, std::intptr_t)
{
    return 0;
}

std::intptr_t CVstHost::GetVersion(CVstEffect*)
{
    return 0;
}

std::intptr_t CVstHost::PinConnected(CVstEffect*, std::int32_t, std::intptr_t)
{
    return 0;
}

// Without a time source the answer is 0, a null pointer to the asking plug-in.
std::intptr_t CVstHost::GetTime(CVstEffect*, std::intptr_t)
{
    return 0;
}

// CPlayerEngine::Start asks this too, with a null effect, so an override must not rely on a
// calling one.
std::intptr_t CVstHost::GetSampleRate(CVstEffect*)
{
    return 0;
}

std::intptr_t CVstHost::GetBlockSize(CVstEffect*)
{
    return 0;
}

std::intptr_t CVstHost::GetVendorString(CVstEffect*, char*)
{
    return 1;
}

std::intptr_t CVstHost::GetProductString(CVstEffect*, char*)
{
    return 1;
}

std::intptr_t CVstHost::GetVendorVersion(CVstEffect*)
{
    return 0;
}

// Compares the whole text, case included. A null or unknown text gets 0, the same as a row that
// says false.
std::intptr_t CVstHost::CanDo(CVstEffect*, const char* text)
{
    if (!text)
        return 0;
    // Built anew on each call, because several answers come from virtual methods of the derived
    // host.
    const struct
    {
        const char* text;
        bool answer;
    } table[] = {
        {"sendVstEvents", CanSendVstEvents()},
        {"sendVstMidiEvent", CanSendVstMidiEvent()},
        {"sendVstTimeInfo", CanSendVstTimeInfo()},
        {"receiveVstEvents", false},
        {"receiveVstMidiEvent", false},
        {"receiveVstTimeInfo", false},
        {"reportConnectionChanges", false},
        {"acceptIOChanges", false},
        {"sizeWindow", CanSizeWindow()},
        {"asyncProcessing", false},
        {"offline", false},
        {"supplyIdle", false},
        {"supportShell", false},
        {"openFileSelector", CanOpenFileSelector()},
        {"editFile", false},
        {"closeFileSelector", CanCloseFileSelector()},
        {"startStopProcess", false},
        {"shellCategory", false},
        {"sendVstMidiEventFlagIsRealtime", false},
    };
    for (const auto& entry : table) {
        if (std::strcmp(entry.text, text) == 0)
            return entry.answer ? 1 : 0;
    }
    return 0;
}
