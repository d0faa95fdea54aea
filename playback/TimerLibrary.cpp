/*
 * Keeps one static Binding, a module handle with a table of function pointers, and sends calls
 * through it. Load fills it: it opens the file, has ResolveExports look up the pointers, and
 * Initialize then hands over the native sound procedures and starts the library. The
 * VL_TIMER_EXPORTS list is expanded to declare, bind and count the slots, so the three cannot
 * drift apart. Each forwarder tests its own slot, so a library that lacks some exports still
 * serves the others. The packers at the end build the command words that MidiMessage carries.
 */
#include "playback/TimerLibrary.h"

#include "platform/core/Log.h"
#include "platform/core/StringTable.h"
#include "platform/dl/Module.h"
#include "platform/dlg/MessageBox.h"
#include "playback/native/NativeSoundsPlayer.h"

#include <string>
#include <type_traits>

namespace {

struct Slots
{
// type_identity_t lets a function pointer type stand in front of the name. Pasted in directly, a
// type such as int (*)(UINT) followed by a name would not parse as a declaration.
#define VL_SLOT(name, type) std::type_identity_t<type> name = nullptr;
    VL_TIMER_EXPORTS(VL_SLOT)
#undef VL_SLOT
};

// The module and the slots. The module is cleared before any start-up code runs (constant
// initialization); the destructor finishes the library only when the program's exit did not.
struct Binding
{
    HMODULE module = nullptr;
    Slots slots;
    ~Binding()
    {
        if (module) {
            // BeforeFreeDll is code inside the module, so it has to run before FreeLibrary. Unload
            // sets the handle to null, which makes this destructor do nothing afterwards.
            if (slots.BeforeFreeDll)
                slots.BeforeFreeDll();
            FreeLibrary(module);
        }
    }
};

Binding g_binding;

Slots& bound()
{
    return g_binding.slots;
}

} // namespace

bool CTimerLibrary::Load(HWND window, const char* fileName)
{
    // A second call answers true at once and ignores both its window and its file name.
    if (g_binding.module)
        return true;
    HMODULE module = LoadLibrary(fileName);
    if (!module) {
        VL_LOG_ERROR("%s: %s", fileName, vl::lastModuleError().c_str());
        CString text;
        text.LoadString(kLoadFailedString);
        // The text names the file where it says %s; it is never used as a format.
        std::string message = text.str();
        // Only the first %s is replaced, as plain text, so percent signs in the file name or
        // elsewhere in the message do no harm.
        if (const size_t at = message.find("%s"); at != std::string::npos)
            message.replace(at, 2, fileName);
        AfxMessageBox(message.c_str(), MB_OK);
        return false;
    }
    // Recorded before the exports are resolved, so IsLoaded() is already true while the library
    // initializes. The failure path below takes it back.
    g_binding.module = module;
    if (!ResolveExports(module, window)) {
        FreeLibrary(module);
        g_binding.module = nullptr;
        // The slots still point into the module just freed; cleared, the forwarders fall back to
        // their fixed answers.
        bound() = Slots();
        return false;
    }
    return true;
}

// Starts from an empty table, so no pointer of an earlier module survives, even when `module` is
// null. The handle is not kept here: after a direct call IsLoaded() stays false and freeing the
// module remains the caller's business.
bool CTimerLibrary::ResolveExports(HMODULE module, HWND window)
{
    Slots& s = bound();
    s = Slots();
    if (!module)
        return false;
// #name turns the slot's name into the export's name, so the two must be spelled alike.
// GetProcAddress answers null for a missing export, which leaves that slot unbound without failing
// the others.
#define VL_BIND(name, type) s.name = reinterpret_cast<type>(GetProcAddress(module, #name));
    VL_TIMER_EXPORTS(VL_BIND)
#undef VL_BIND
    return Initialize(window) == 1;
}

// Each registration is optional, but InitializeDll is not: without it the answer is 0, which
// ResolveExports takes as failure.
int CTimerLibrary::Initialize(HWND window)
{
    // The native sound engine joins the output devices before the library counts them.
    Slots& s = bound();
    if (s.RegisterCustomMidiOutGetNumDevsProc)
        s.RegisterCustomMidiOutGetNumDevsProc(&NativeMidiOutGetNumDevs);
    if (s.RegisterCustomMidiOutGetDevCapsAProc)
        s.RegisterCustomMidiOutGetDevCapsAProc(&NativeMidiOutGetDevCaps);
    if (s.RegisterCustomMidiOutOpenProc)
        s.RegisterCustomMidiOutOpenProc(&NativeMidiOutOpen);
    if (s.RegisterCustomMidiOutCloseProc)
        s.RegisterCustomMidiOutCloseProc(&NativeMidiOutClose);
    if (s.RegisterCustomMidiOutResetProc)
        s.RegisterCustomMidiOutResetProc(&NativeMidiOutReset);
    if (s.RegisterCustomMidiOutShortMsgProc)
        s.RegisterCustomMidiOutShortMsgProc(&NativeMidiOutShortMsg);
    if (s.RegisterCustomMidiOutGetVolumeProc)
        s.RegisterCustomMidiOutGetVolumeProc(&NativeMidiOutGetVolume);
    if (s.RegisterCustomMidiOutSetVolumeProc)
        s.RegisterCustomMidiOutSetVolumeProc(&NativeMidiOutVolume);
    return s.InitializeDll ? s.InitializeDll(window) : 0;
}

bool CTimerLibrary::IsLoaded()
{
    return g_binding.module != nullptr;
}

void CTimerLibrary::Unload()
{
    if (g_binding.module) {
        if (bound().BeforeFreeDll)
            bound().BeforeFreeDll();
        FreeLibrary(g_binding.module);
        g_binding.module = nullptr;
    }
    bound() = Slots();
}

void CTimerLibrary::Forget()
{
    bound() = Slots();
}

// Each comparison adds 1 for a filled slot and 0 for an empty one.
int CTimerLibrary::CountBound()
{
    int count = 0;
#define VL_COUNT(name, type) count += bound().name != nullptr;
    VL_TIMER_EXPORTS(VL_COUNT)
#undef VL_COUNT
    return count;
}

int CTimerLibrary::SetTimerData(UINT period, UINT barPeriod, UINT beatPeriod, UINT clockStep, LONG startTick,
                                HWND window, TimerRingBuffer* playBuffer, WORD flags, DWORD portMask)
{
    return bound().SetTimerData ? bound().SetTimerData(period, barPeriod, beatPeriod, clockStep, startTick,
                                                       window, playBuffer, flags, portMask)
                                : 0;
}

int CTimerLibrary::StartTimer(UINT period, UINT barPeriod, UINT beatPeriod, UINT clockStep, LONG startTick,
                              HWND window, TimerRingBuffer* playBuffer, WORD flags, DWORD portMask)
{
    return bound().StartTimer ? bound().StartTimer(period, barPeriod, beatPeriod, clockStep, startTick,
                                                   window, playBuffer, flags, portMask)
                              : 0;
}

// The 1 says that the library was called, not what it made of the call.
int CTimerLibrary::StopTimer()
{
    if (!bound().StopTimer)
        return 0;
    bound().StopTimer();
    return 1;
}

int CTimerLibrary::StartRecord(UINT period, HWND window, TimerRingBuffer* playBuffer,
                               TimerRingBuffer* recordBuffer, LONG startTick, LONG endTick, int waitForInput,
                               DWORD deviceMask)
{
    return bound().StartRecord ? bound().StartRecord(period, window, playBuffer, recordBuffer, startTick,
                                                     endTick, waitForInput, deviceMask)
                               : 0;
}

int CTimerLibrary::StopRecord()
{
    return bound().StopRecord ? bound().StopRecord() : 0;
}

// As with StopTimer, 1 means that the word was handed over and 0 that the entry point is missing.
int CTimerLibrary::MidiMessage(DWORD word, LONG value)
{
    if (!bound().MidiMessage)
        return 0;
    bound().MidiMessage(word, value);
    return 1;
}

// Null when unbound. With no library at all, the other buffer forwarders never touch the pointer,
// so that null can be passed on to them.
TimerRingBuffer* CTimerLibrary::AllocCircularBuffer(DWORD records)
{
    return bound().AllocCircularBuffer ? bound().AllocCircularBuffer(records) : nullptr;
}

int CTimerLibrary::GetEvent(TimerRingBuffer* buffer, TimerEventRecord* record)
{
    return bound().GetEvent ? bound().GetEvent(buffer, record) : 0;
}

UINT CTimerLibrary::MidiOutGetNumDevs()
{
    return bound().MidiOutGetNumDevs ? bound().MidiOutGetNumDevs() : 0;
}

MMRESULT CTimerLibrary::MidiOutGetDevCapsA(UINT_PTR device, LPMIDIOUTCAPSA caps, UINT size)
{
    return bound().MidiOutGetDevCapsA ? bound().MidiOutGetDevCapsA(device, caps, size) : 0;
}

int CTimerLibrary::IsBufFull(TimerRingBuffer* buffer)
{
    // Without the library every buffer counts as full, so nothing is ever put.
    return bound().IsBufFull ? bound().IsBufFull(buffer) : 1;
}

// Only an answer of exactly 1 counts as success; any other number reads as false.
bool CTimerLibrary::StartEcho(DWORD inputMask, DWORD outputMask)
{
    return bound().StartEcho && bound().StartEcho(inputMask, outputMask) == 1;
}

bool CTimerLibrary::StopEcho()
{
    return bound().StopEcho && bound().StopEcho() == 1;
}

void CTimerLibrary::EnableSound(DWORD mask)
{
    if (bound().EnableSound)
        bound().EnableSound(mask);
}

void CTimerLibrary::AllNotesOff()
{
    if (bound().AllNotesOff)
        bound().AllNotesOff();
}

void CTimerLibrary::GoToTime(LONG tick, HWND window, TimerRingBuffer* buffer, int resetBase)
{
    if (bound().GoToTime)
        bound().GoToTime(tick, window, buffer, resetBase);
}

void CTimerLibrary::ClearCircularBuffer(TimerRingBuffer* buffer)
{
    if (bound().ClearCircularBuffer)
        bound().ClearCircularBuffer(buffer);
}

void CTimerLibrary::FreeCircularBuffer(TimerRingBuffer* buffer)
{
    if (bound().FreeCircularBuffer)
        bound().FreeCircularBuffer(buffer);
}

void CTimerLibrary::PutEvent(TimerRingBuffer* buffer, const TimerEventRecord* record)
{
    if (bound().PutEvent)
        bound().PutEvent(buffer, record);
}

LONG CTimerLibrary::GetLastPutTime(TimerRingBuffer* buffer)
{
    return bound().GetLastPutTime ? bound().GetLastPutTime(buffer) : 0;
}

void CTimerLibrary::CBufSetDir(TimerRingBuffer* buffer, LONG direction)
{
    if (bound().CBufSetDir)
        bound().CBufSetDir(buffer, direction);
}

void CTimerLibrary::SetPending_WM_PERIOD(TimerRingBuffer* buffer, LONG value)
{
    if (bound().SetPending_WM_PERIOD)
        bound().SetPending_WM_PERIOD(buffer, value);
}

void CTimerLibrary::SetPending_WM_TAKENEVENT(TimerRingBuffer* buffer, LONG value)
{
    if (bound().SetPending_WM_TAKENEVENT)
        bound().SetPending_WM_TAKENEVENT(buffer, value);
}

void CTimerLibrary::SetPending_WM_INPUTEVENT(TimerRingBuffer* buffer, LONG value)
{
    if (bound().SetPending_WM_INPUTEVENT)
        bound().SetPending_WM_INPUTEVENT(buffer, value);
}

// Two words go out, the mask first and then the values. With mask 3 the first is 0x91000300: 145
// is 0x91 and the mask sits in bits 8 to 23.
void CTimerLibrary::SetTimerFlags(WORD mask, WORD values)
{
    if (!bound().MidiMessage)
        return;
    bound().MidiMessage(PackCommand16(145, mask), 0);
    bound().MidiMessage(PackCommand16(146, values), 0);
}

// The port goes into bits 16 to 22 and the channel into bits 12 to 15: port 2 with channel 9 gives
// 0x97029000. Larger numbers wrap, so port 128 becomes 0.
void CTimerLibrary::SetThruPort(int port, int channel)
{
    if (!bound().MidiMessage)
        return;
    bound().MidiMessage(DWORD(151) << 24 | DWORD(port & 127) << 16 | DWORD(channel & 15) << 12, 0);
}

// Port 2 with channel 9 gives 0x29. The largest result is 0x7FF, so it fits one 12-bit field of
// PackCommandPair12.
std::uint32_t MakePortChannel(int port, int channel)
{
    return std::uint32_t(port & 127) << 4 | std::uint32_t(channel & 15);
}

// `a` takes bits 12 to 23 and `b` the low 12 bits: command 1 with 0x029 and 0x123 gives
// 0x01029123. Higher bits of either are cut off, so they cannot spill into the neighbouring field.
DWORD PackCommandPair12(int command, std::uint32_t a, std::uint32_t b)
{
    return DWORD(command & 0xFF) << 24 | (a & 0xFFF) << 12 | (b & 0xFFF);
}

// Bit 23 stays clear because the port has 7 bits: command 1, port 2 and value 0x1234 give
// 0x01021234.
DWORD PackPortCommand(int command, int port, std::uint16_t value)
{
    return DWORD(command & 0xFF) << 24 | DWORD(port & 127) << 16 | value;
}

DWORD PackCommand24(int command, std::uint32_t value)
{
    return DWORD(command & 0xFF) << 24 | (value & 0xFFFFFF);
}

// The value sits one byte higher than in PackCommand24 and the low byte stays 0, so the two are
// not interchangeable.
DWORD PackCommand16(int command, std::uint16_t value)
{
    return DWORD(command & 0xFF) << 24 | DWORD(value) << 8;
}
