#pragma once
// CDocumentRecording: a score document's recording set-up and what it does with it. The set-up names the
// per-track views that the next recording goes into (a first one, and a second one when two tracks are
// recorded from the inputs at once, split at the record value), and whether that recording plays the
// virtual drum kit, enters steps, or goes into a track made for it. Play starts the recording armed here;
// finishing it quantizes the recorded tracks to the view's grid and, in a score, writes them as notation,
// as one undo step.

#include "platform/core/Types.h"

#include <cstdint>

class CMidi;
class CMidiTrack;
class CVelmora4Doc;
class CView;

class CDocumentRecording
{
public:
    explicit CDocumentRecording(CVelmora4Doc& document) : m_document(document) {}

    // The timing library is loaded and at least one MIDI input device is chosen.
    static bool IsMidiInputAvailable();
    // The playback window neither plays nor records.
    static bool IsPlaybackIdle();

    bool IsArmed() const { return m_firstView != nullptr; }
    CView* GetFirstView() const { return m_firstView; }
    CView* GetSecondView() const { return m_secondView; }
    std::int32_t GetRecordValue() const { return m_recordValue; }
    bool IsDrumKit() const { return m_drumKit; }
    bool IsStepTime() const { return m_stepTime; }
    bool IsNewTrack() const { return m_newTrack; }
    void Clear();

    // Arms recording from the inputs into one or two tracks chosen in the new-track dialog, or disarms.
    void OnRecord();
    // Arms the virtual drum kit into a track chosen in the dialog; armed, switches the drum kit.
    void OnRecordDrumKit();
    // Arms recording into a new track at the end of the song's first part (one undo step), or disarms.
    void OnRecordNewTrack();
    // Switches step time; switched on, arms as Record does.
    void OnStepTimeRecording();

    // Play with the set-up armed: the shuttle goes off and the song records into the views' tracks.
    void Start();
    // Stops the song; a recording armed here is quantized (and in a score converted into notation) in one
    // undo step; the set-up is cleared in every case.
    void Finish();
    // A view that leaves the document while armed takes the set-up with it; true when it did.
    bool ForgetView(const CView* view);

private:
    CMidi* song() const;
    // A per-track view on the track as a record view; null when no such view can open.
    CView* openTrackView(CMidiTrack* track);
    static CMidiTrack* trackOf(const CView* view);
    int quantizeGrid() const;
    // The mini console and the playback console hear that the set-up changed.
    void announce();

    CVelmora4Doc& m_document;
    CView* m_firstView = nullptr;
    CView* m_secondView = nullptr;
    std::int32_t m_recordValue = 0;
    bool m_drumKit = false;
    bool m_stepTime = false;
    bool m_newTrack = false;
};
