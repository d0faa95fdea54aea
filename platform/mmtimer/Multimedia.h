#pragma once
// Result codes and open flags shared by the multimedia calls (timers, MIDI and wave devices), with
// their Windows values: callers compare and store them as numbers.

#include "platform/core/Types.h"

typedef UINT MMRESULT;

#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_NOTENABLED 3u
#define MMSYSERR_ALLOCATED 4u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_NOTSUPPORTED 8u
#define MMSYSERR_BADERRNUM 9u
#define MMSYSERR_INVALFLAG 10u
#define MMSYSERR_INVALPARAM 11u

#define WAVERR_BADFORMAT 32u
#define WAVERR_STILLPLAYING 33u
#define WAVERR_UNPREPARED 34u

#define MIDIERR_STILLPLAYING 65u
#define MIDIERR_NOTREADY 67u
#define MIDIERR_NODEVICE 68u

// Length of device names in capability records, with the terminating zero.
#define MAXPNAMELEN 32

// How a device reports open, data, done and close: only function callbacks (or none) are offered.
#define CALLBACK_TYPEMASK 0x00070000u
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_FUNCTION 0x00030000u
