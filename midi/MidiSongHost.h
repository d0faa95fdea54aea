#pragma once
// IMidiSongHost: what a MIDI song needs of the document that owns it (the score document implements it):
// the notification of its MIDI views, its open undo transaction, its object id counter and whether a
// track view is armed for recording. A song without a host (the MIDI clipboard's) gives ids 0 and sends
// no notifications.

#include "platform/core/Types.h"

#include <cstdint>

class CHint;
class CMidi;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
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

// IMidiPlayControl: the song's playback run as the model sees it (the playback side implements it), so that
// the song can start, pause and stop it and a structural change can stop a run that walks the song.
class IMidiPlayControl
{
public:
    virtual bool IsPlaying() const = 0;
    virtual bool IsRecording() const = 0;
    // Stops the run and rewinds it to its start.
    virtual void StopAndRewind() = 0;
    // Started and not stopped, but not playing now.
    virtual bool IsPaused() const { return false; }
    virtual bool CanSeekWhilePlaying() const { return false; }
    // Plays (or resumes) the song from the run's position: along the play order, or in plain time order.
    virtual void Start(bool /*linear*/) {}
    // Records into the run's targets: 0 from the MIDI input devices, 1 the virtual drum kit, 2 step
    // time. False when recording did not start.
    virtual bool StartRecording(int /*mode*/) { return false; }
    // Stops playing where it is.
    virtual void Pause() {}
    // The song goes away: the run stops and is destroyed now, or by the playback window when it lets go.
    virtual void Release() {}
    // Notices given before the object leaves the song.
    virtual void OnEventRemoved(const CMidiTrackEvent* /*event*/) {}
    virtual void OnTrackRemoved(const CMidiTrack* /*track*/) {}
    virtual void OnSystemRemoved(const CMidiSystem* /*system*/) {}
    virtual void OnTrackAdded(CMidiTrack* /*track*/) {}

protected:
    ~IMidiPlayControl() = default;
};

// Makes a song's playback run; the application registers the playback window as the factory. Without one
// a song has no run and never plays.
class IMidiPlayRunFactory
{
public:
    virtual IMidiPlayControl* CreatePlayRun(CMidi* song) = 0;
    // Ends a note preview that sounds an instrument of the song.
    virtual void EndPreviewOfSong(const CMidi* song) = 0;

protected:
    ~IMidiPlayRunFactory() = default;
};

namespace vl::midi {
IMidiPlayRunFactory* GetPlayRunFactory();
void SetPlayRunFactory(IMidiPlayRunFactory* factory);
} // namespace vl::midi
