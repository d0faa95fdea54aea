#pragma once
// PlaySound: one short sound at a time from a WAV file or from the program's sound resources
// (<program folder>/resources/sounds/<id>.wav), played on the wave mapper. A new sound, or a null one,
// stops the sound that is playing.

#include "platform/core/Types.h"

#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_MEMORY 0x0004u
#define SND_PURGE 0x0040u
#define SND_FILENAME 0x00020000u
#define SND_RESOURCE 0x00040004u

// `sound`: a path with SND_FILENAME, a resource number (cast to a pointer) with SND_RESOURCE, or null to
// stop. SND_ASYNC returns once the sound is queued; otherwise it returns when it has played. FALSE when
// the sound cannot be read or the device cannot be opened; a missing sound plays nothing (no default).
BOOL PlaySound(LPCTSTR sound, HMODULE module, DWORD flags);
