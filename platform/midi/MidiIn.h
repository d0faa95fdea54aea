#pragma once
// MIDI input devices: every ALSA sequencer port that can be read, and a replay device for tests
// (VELMORA_MIDI_IN_REPLAY names a file in the MIDI-out log format). Messages reach the open callback
// as MIM_DATA with the message in param1 and the milliseconds since midiInStart in param2.

#include "platform/mmtimer/Multimedia.h"

VL_DECLARE_HANDLE(HMIDIIN);
typedef HMIDIIN* LPHMIDIIN;

#define MIM_OPEN 0x3C1u
#define MIM_CLOSE 0x3C2u
#define MIM_DATA 0x3C3u

struct MIDIINCAPSA
{
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD dwSupport;
};
typedef MIDIINCAPSA* LPMIDIINCAPSA;

// MIM_OPEN and MIM_CLOSE come on the opening and closing thread, MIM_DATA on the device's own thread.
typedef void (*LPMIDIINCALLBACK)(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                 DWORD_PTR param2);

UINT midiInGetNumDevs();
// `deviceId` is a device number or an open handle.
MMRESULT midiInGetDevCapsA(UINT_PTR deviceId, LPMIDIINCAPSA caps, UINT size);
// An input device is open at most once (MMSYSERR_ALLOCATED).
MMRESULT midiInOpen(LPHMIDIIN device, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiInStart(HMIDIIN device);
// Returns once no further MIM_DATA will come (at once when called from the callback).
MMRESULT midiInStop(HMIDIIN device);
MMRESULT midiInClose(HMIDIIN device);

inline MMRESULT midiInGetDevCaps(UINT_PTR deviceId, LPMIDIINCAPSA caps, UINT size)
{
    return midiInGetDevCapsA(deviceId, caps, size);
}
