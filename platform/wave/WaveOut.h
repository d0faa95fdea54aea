#pragma once
// Wave-out devices: PCM buffers (headers) queued to a device and played in order on the device's own
// thread, with open/done/close callbacks and a play position. Devices are the sound cards (ALSA) and a
// WAV-file device; the wave mapper picks the first card, or the file device when there is none or when
// VELMORA_WAVE_FILE names the file to write.

#include "platform/mmtimer/Multimedia.h"

VL_DECLARE_HANDLE(HWAVEOUT);
typedef HWAVEOUT* LPHWAVEOUT;

#define WAVE_MAPPER 0xFFFFFFFFu
#define WAVE_FORMAT_QUERY 0x0001u
#define WAVE_FORMAT_PCM 1u

#define WOM_OPEN 0x3BBu
#define WOM_CLOSE 0x3BCu
#define WOM_DONE 0x3BDu

#define WHDR_DONE 0x01u
#define WHDR_PREPARED 0x02u
#define WHDR_BEGINLOOP 0x04u
#define WHDR_ENDLOOP 0x08u
#define WHDR_INQUEUE 0x10u

#define WAVECAPS_SAMPLEACCURATE 0x0020u

#define TIME_MS 0x0001u
#define TIME_SAMPLES 0x0002u
#define TIME_BYTES 0x0004u
#define TIME_SMPTE 0x0008u
#define TIME_MIDI 0x0010u
#define TIME_TICKS 0x0020u

#pragma pack(push, 1)
struct WAVEFORMATEX
{
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

struct WAVEHDR
{
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags; // changed by the device thread: read it atomically while the header is queued
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
typedef WAVEHDR* LPWAVEHDR;

struct WAVEOUTCAPSA
{
    WORD wMid;
    WORD wPid;
    DWORD vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
typedef WAVEOUTCAPSA* LPWAVEOUTCAPSA;

struct MMTIME
{
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
        struct
        {
            BYTE hour, min, sec, frame, fps, dummy;
            BYTE pad[2];
        } smpte;
        struct
        {
            DWORD songptrpos;
        } midi;
    } u;
};
typedef MMTIME* LPMMTIME;

// Called on the device thread for WOM_DONE (param1 = the header) and on the opening and closing thread
// for WOM_OPEN and WOM_CLOSE. It may unprepare the finished header.
typedef void (*LPWAVEOUTCALLBACK)(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                  DWORD_PTR param2);

UINT waveOutGetNumDevs();
// `deviceId` is a device number, WAVE_MAPPER or an open handle.
MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size);
// PCM only; flags: a callback kind (CALLBACK_NULL or CALLBACK_FUNCTION) and WAVE_FORMAT_QUERY.
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// Refused with WAVERR_STILLPLAYING while headers are queued.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Stops playing, returns every queued header as done and sets the position to 0.
MMRESULT waveOutReset(HWAVEOUT device);
// Samples, bytes or milliseconds; any other kind is answered in bytes.
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);

// The device number the handle was opened on (the mapper's choice for WAVE_MAPPER).
MMRESULT waveOutGetID(HWAVEOUT device, UINT* deviceId);
// Driver-specific messages: none are offered.
MMRESULT waveOutMessage(HWAVEOUT device, UINT message, DWORD_PTR param1, DWORD_PTR param2);
// A text for a result code, cut to fit `size` characters with the terminating zero.
MMRESULT waveOutGetErrorTextA(MMRESULT error, LPSTR text, UINT size);

#define MAXERRORLENGTH 256

inline MMRESULT waveOutGetDevCaps(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size)
{
    return waveOutGetDevCapsA(deviceId, caps, size);
}
