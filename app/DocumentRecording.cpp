/*
 * Arms a recording, starts it and turns the result into finished tracks. The arming commands open
 * per-track views through openTrackView and keep them as first and second view; a non-null first
 * view is what armed means, and the tracks are looked up from the views when needed. Start hands
 * those tracks to the recorder, and Finish stops the song, quantizes the tracks, converts them in
 * a score and clears the set-up. Since the views are held as plain pointers, ForgetView must be
 * called before an armed view goes away.
 */
#include "app/DocumentRecording.h"

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "app/toolbars/VLMiniConsole.h"
#include "dialogs/midi/MidiNewTrackDialog.h"
#include "midi/Midi.h"
#include "midi/MidiMeasureRebuild.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/QuantizeParams.h"
#include "midiedit/MidiPerTrackView.h"
#include "midiedit/MidiViewBase.h"
#include "midiedit/MidiViewOpener.h"
#include "platform/core/String.h"
#include "platform/docview/MDIChildWnd.h"
#include "platform/docview/MDIFrameWnd.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayRun.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiRecorder.h"
#include "playback/PlaybackConsole.h"
#include "playback/TimerLibrary.h"
#include "score/Score.h"

#include <algorithm>
#include <vector>

namespace {

// The new track's name: "new track".
constexpr UINT IDS_NEW_TRACK = 44187;
// "Turn on/off shuttle".
constexpr UINT ID_TOGGLE_SHUTTLE = 32924;
// A note at or below the split key goes to the first track; 128 takes every note.
constexpr int kAllKeys = CMidiRecorder::kNoLimit;

// Null when there is no view or when its parent frame is not an MDI child window.
CMDIChildWnd* windowOf(CView* view)
{
    return view ? dynamic_cast<CMDIChildWnd*>(view->GetParentFrame()) : nullptr;
}

// Two record views share the document area: the second's window in the upper half, the first's below.
void tile(CView* first, CView* second)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CMDIChildWnd* lower = windowOf(first);
    CMDIChildWnd* upper = windowOf(second);
    if (!main || !lower || !upper)
        return;
    const CRect area = main->GetMDIClientRect();
    const int half = area.Height() / 2;
    // Each window is restored first, so that a maximized or minimized one takes the new rectangle
    // as its normal place. In an area 600 high, the upper window covers 0 to 300 and the lower one
    // 300 to 600.
    for (CMDIChildWnd* window : {upper, lower}) {
        window->MDIRestore();
        window->MoveWindow(0, window == upper ? 0 : half, area.Width(), half);
        window->ShowWindow(SW_SHOW);
    }
}

void bringToTop(CView* view)
{
    if (CFrameWnd* frame = view ? view->GetParentFrame() : nullptr)
        frame->BringWindowToTop();
}

} // namespace

bool CDocumentRecording::IsMidiInputAvailable()
{
    const CMidiChannelRouter* router = GetMidiChannelRouter();
    return CTimerLibrary::IsLoaded() && router && router->GetInputDeviceMask() != 0;
}

bool CDocumentRecording::IsPlaybackIdle()
{
    const CMidiPlayback* playback = CMidiPlayback::Instance();
    // No playback object counts as idle, since nothing can be playing then.
    return !playback || (!playback->IsPlaying() && !playback->IsRecording());
}

void CDocumentRecording::Clear()
{
    m_firstView = nullptr;
    m_secondView = nullptr;
    m_recordValue = 0;
    m_drumKit = false;
    m_stepTime = false;
    m_newTrack = false;
}

CMidi* CDocumentRecording::song() const
{
    return m_document.GetMidi();
}

CMidiTrack* CDocumentRecording::trackOf(const CView* view)
{
    // The cast yields null for a null view as well as for another kind of view, so callers may
    // pass an empty slot.
    const auto* perTrack = dynamic_cast<const CMidiPerTrackView*>(view);
    return perTrack ? perTrack->GetTrack() : nullptr;
}

CView* CDocumentRecording::openTrackView(CMidiTrack* track)
{
    CView* view = track ? m_document.OpenMidiView(CMidiViewOpener::kPianoRoll, nullptr, track) : nullptr;
    // Only a view that shows the track can take its recording.
    return trackOf(view) == track ? view : nullptr;
}

void CDocumentRecording::announce()
{
    m_document.UpdateAllViews(nullptr, CVelmora4Doc::kHintRecordingSetUp);
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetMiniConsole().GetSafeHwnd())
        frame->GetMiniConsole().OnDocumentHint(&m_document, CVelmora4Doc::kHintRecordingSetUp);
    NotifyPlaybackConsole(nullptr, CVelmora4Doc::kHintRecordingSetUp, 0);
}

// Works as a switch: armed, it drops the views; otherwise it arms through the dialog, provided
// there is a song, an input device and idle playback. A cancelled dialog changes nothing, but the
// set-up is announced in every case, so the consoles and menus stay current.
void CDocumentRecording::OnRecord()
{
    if (IsArmed()) {
        m_firstView = nullptr;
        m_secondView = nullptr;
        m_newTrack = false;
    } else if (song() && IsMidiInputAvailable() && IsPlaybackIdle()) {
        CMidiNewTrackDialog dialog(song(), AfxGetMainWnd());
        dialog.SetTwoTrackForm(true);
        if (dialog.DoModal() == IDOK) {
            m_recordValue = dialog.GetKey();
            CMidiTrack* second = dialog.IsSecondTrackOn() ? dialog.GetSecondTrack() : nullptr;
            m_firstView = openTrackView(dialog.GetFirstTrack());
            // The second view is opened only once the first has been, so a second view never
            // stands alone and IsArmed can test the first only.
            m_secondView = m_firstView && second ? openTrackView(second) : nullptr;
            if (m_secondView)
                tile(m_firstView, m_secondView);
            m_drumKit = false;
            m_newTrack = false;
        }
    }
    announce();
}

void CDocumentRecording::OnRecordDrumKit()
{
    if (IsArmed()) {
        // While armed, only the flag changes; the views stay, so the same track is recorded in the
        // other way.
        m_drumKit = !m_drumKit;
    } else if (song()) {
        CMidiNewTrackDialog dialog(song(), AfxGetMainWnd());
        dialog.SetTwoTrackForm(false);
        if (dialog.DoModal() == IDOK && dialog.GetFirstTrack()) {
            m_firstView = openTrackView(dialog.GetFirstTrack());
            m_secondView = nullptr;
            m_drumKit = m_firstView != nullptr;
        }
    }
    announce();
}

void CDocumentRecording::OnRecordNewTrack()
{
    if (IsArmed()) {
        // OnRecord disarms here and makes the announcement itself, hence the early return.
        OnRecord();
        return;
    }
    CMidiPart* part = song() ? song()->GetPart(0) : nullptr;
    if (part && IsMidiInputAvailable() && IsPlaybackIdle()) {
        CString name;
        name.LoadString(IDS_NEW_TRACK);
        // The track count serves as the insert position, which puts the new track behind the
        // existing ones.
        CMidiTrack* track = AddMidiTrack(&m_document.GetTransaction(), part, part->GetTrackCount(), name);
        m_document.UpdateAllViews(nullptr);
        m_recordValue = 0;
        m_firstView = openTrackView(track);
        m_secondView = nullptr;
        m_drumKit = false;
        m_newTrack = m_firstView != nullptr;
    }
    announce();
}

void CDocumentRecording::OnStepTimeRecording()
{
    m_stepTime = !m_stepTime;
    if (m_stepTime)
        OnRecord();
    else
        announce();
}

void CDocumentRecording::Start()
{
    CMidi* midi = song();
    auto* run = midi ? dynamic_cast<CMidiPlayRun*>(midi->GetPlayRun(true)) : nullptr;
    CMidiTrack* first = trackOf(m_firstView);
    if (!run || !first)
        return;
    // A click in a MIDI view would seek the recording: the shuttle goes off through the active view, which
    // also takes its play line away; without a MIDI view active, nobody took the command.
    if (CMidiViewBase::IsShuttleOn()) {
        // SendMessage returns only after the command has been handled, so the flag is forced off
        // after the active view had its chance to clean up.
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, ID_TOGGLE_SHUTTLE, 0);
        CMidiViewBase::SetShuttle(false);
    }
    // A paused run records from where it stood.
    if (run->IsPaused()) {
        midi->SetCursorTime(run->GetPosition());
        run->SetLinearOrder(true);
        m_document.UpdateAllViews(nullptr, CVelmora4Doc::kHintPlayPosition);
    }
    bringToTop(m_firstView);
    CMidiRecorder* recorder = run->EnsureRecorder();
    // The drum kit takes precedence: it records into the first track alone, whatever the second
    // view or the step time flag says.
    if (m_drumKit) {
        recorder->SetSingleTarget(first);
        midi->StartRecording(CMidiRecorder::kDrumKit);
        return;
    }
    std::vector<CMidiTrack*> tracks{first};
    std::vector<int> limits{kAllKeys};
    if (CMidiTrack* second = trackOf(m_secondView)) {
        bringToTop(m_secondView);
        tracks.push_back(second);
        // Limits pair with tracks by index and must ascend. With a record value of 60, notes up to
        // key 60 go to the first track and those from 61 on to the second, whose limit of 128
        // takes all that remain.
        limits = {m_recordValue, kAllKeys};
    }
    recorder->SetTargets(tracks, limits);
    midi->StartRecording(m_stepTime ? CMidiRecorder::kStepTime : CMidiRecorder::kRealTime);
}

int CDocumentRecording::quantizeGrid() const
{
    const auto* perTrack = dynamic_cast<const CMidiPerTrackView*>(m_firstView);
    // The fallback of one quarter note dereferences the song, so call this only with a song
    // present, as Finish does.
    const int grid = perTrack ? perTrack->GetQuantizeGrid() : song()->GetTicksPerQuarter();
    // A grid below one tick would leave the notes where they were played.
    return std::max(1, grid);
}

void CDocumentRecording::Finish()
{
    CMidi* midi = song();
    if (!midi)
        return;
    CMidiPlayback* playback = CMidiPlayback::Instance();
    if (midi->IsRecording() && playback)
        playback->StopPlayback();
    midi->StopPlayback();
    std::vector<CMidiTrack*> tracks;
    for (const CView* view : {m_firstView, m_secondView})
        if (CMidiTrack* track = trackOf(view))
            tracks.push_back(track);
    if (!tracks.empty()) {
        const bool toScore = m_document.IsScoreAttached();
        // The first view's grid applies to both tracks, even if the second view has a different
        // one.
        const int grid = quantizeGrid();
        CUndoTransaction& transaction = m_document.GetTransaction();
        CQuantizeParams params;
        params.mode = toScore ? CQuantizeParams::kJustify : CQuantizeParams::kLengthen;
        // A third of the grid, at least one tick: a grid of 120 gives 40, while a grid of 2 would
        // give 0 and is raised to 1.
        params.tolerance = std::max(1, grid / 3);
        params.transaction = &transaction;
        transaction.Begin(0);
        for (CMidiTrack* track : tracks) {
            // In a score, a track without a staff has nowhere to be notated, so it is left as it
            // was played.
            if (toScore && !track->GetStaff())
                continue;
            QuantizeTrackOnDuration(params, track, grid, grid);
            if (toScore)
                ConvertTrackToScore(track, transaction);
        }
        transaction.End();
        if (CScore* score = toScore ? m_document.GetScore() : nullptr) {
            score->Repaginate(nullptr);
            score->Repaginate(nullptr);
        }
        m_document.UpdateAllViews(nullptr);
    }
    Clear();
}

bool CDocumentRecording::ForgetView(const CView* view)
{
    // The null test comes first because an empty second slot would otherwise match a null view and
    // clear an armed set-up.
    if (!view || (view != m_firstView && view != m_secondView))
        return false;
    Clear();
    announce();
    return true;
}
