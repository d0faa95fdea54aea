#pragma once
// IMidiSongHost: what a MIDI song needs of the document that owns it (the score document implements it):
// the notification of its MIDI views, its open undo transaction, its object id counter and whether a
// track view is armed for recording. A song without a host (the MIDI clipboard's) gives ids 0 and sends
// no notifications.

#include "platform/core/Types.h"

#include <cstdint>

class CHint;
class CMidiInstrumentList;
class CUndoTransaction;

class IMidiSongHost
{
public:
    virtual void NotifyMidiViews(void* sender, DWORD code, CHint* hint) = 0;
    virtual CUndoTransaction* GetUndoTransaction() = 0;
    virtual std::uint32_t* GetNextIdCounter() = 0;
    virtual bool IsRecordArmed() const = 0;
    // The document's instruments.
    virtual CMidiInstrumentList* GetInstrumentList() = 0;

protected:
    ~IMidiSongHost() = default;
};

// IMidiPlayControl: the song's view of its playback run, so that a structural change can stop a run that
// walks the song. The playback window provides it.
class IMidiPlayControl
{
public:
    virtual bool IsPlaying() const = 0;
    virtual bool IsRecording() const = 0;
    // Stops the run and rewinds it to its start.
    virtual void StopAndRewind() = 0;

protected:
    ~IMidiPlayControl() = default;
};
