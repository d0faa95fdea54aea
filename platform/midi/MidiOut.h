#pragma once
// MIDI output devices: the built-in General MIDI synthesizer (what the mapper opens), every ALSA
// sequencer port that takes input, and a log device for tests (VELMORA_MIDI_OUT_LOG names its file).
// Device numbers are positions in the list as last counted by midiOutGetNumDevs.

#include "platform/mmtimer/Multimedia.h"

VL_DECLARE_HANDLE(HMIDIOUT);
typedef HMIDIOUT* LPHMIDIOUT;

#define MIDI_MAPPER 0xFFFFFFFFu

#define MOD_MIDIPORT 1
#define MOD_SYNTH 2
#define MOD_MAPPER 5
#define MOD_WAVETABLE 6
#define MOD_SWSYNTH 7

#define MIDICAPS_VOLUME 0x0001u
#define MIDICAPS_LRVOLUME 0x0002u

#define MOM_OPEN 0x3C7u
#define MOM_CLOSE 0x3C8u

struct MIDIOUTCAPSA
{
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};
typedef MIDIOUTCAPSA* LPMIDIOUTCAPSA;

typedef void (*LPMIDIOUTCALLBACK)(HMIDIOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                  DWORD_PTR param2);

UINT midiOutGetNumDevs();
// `deviceId` is a device number, MIDI_MAPPER or an open handle.
MMRESULT midiOutGetDevCapsA(UINT_PTR deviceId, LPMIDIOUTCAPSA caps, UINT size);
// Flags: CALLBACK_NULL or CALLBACK_FUNCTION (MOM_OPEN and MOM_CLOSE on the calling thread).
MMRESULT midiOutOpen(LPHMIDIOUT device, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiOutClose(HMIDIOUT device);
// Turns off every sounding note on every channel.
MMRESULT midiOutReset(HMIDIOUT device);
// Status in the low byte, then up to two data bytes; a message that starts with a data byte continues
// the running status of this handle. Callable from any thread.
MMRESULT midiOutShortMsg(HMIDIOUT device, DWORD message);
// Left volume in the low word, right in the high word (0xFFFF full); MMSYSERR_NOTSUPPORTED for devices
// without volume control.
MMRESULT midiOutGetVolume(HMIDIOUT device, LPDWORD volume);
MMRESULT midiOutSetVolume(HMIDIOUT device, DWORD volume);

inline MMRESULT midiOutGetDevCaps(UINT_PTR deviceId, LPMIDIOUTCAPSA caps, UINT size)
{
    return midiOutGetDevCapsA(deviceId, caps, size);
}
