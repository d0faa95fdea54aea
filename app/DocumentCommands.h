#pragma once
// CDocumentCommands: the score document's commands of its song that have no window of their own: the
// default tempo, the playback console, the MIDI views, the performance styles (swing, randomizer), the
// recording set-up and the recording options, with their update handlers; and what a document re-applies after its preferences
// were committed. The application hands every command that no window took to the commands of the active
// document.

#include "platform/msg/CmdTarget.h"

class CCmdUI;
class CVelmora4Doc;

class CDocumentCommands : public CCmdTarget
{
public:
    // "Default &Tempo...": the tempo dialog over the score's default tempo; OK is one undo step.
    static constexpr UINT kDefaultTempo = 32889;
    // "Console...": opens the playback console on this song, or closes it when it shows it already.
    static constexpr UINT kConsole = 32872;
    // The MIDI views of the song: new view (22411), piano roll (33131), event list (33132), overview (33133).
    static constexpr UINT kNewView = 22411, kFirstViewKind = 33131, kOverview = 33133;
    // "S&wing" and "Ra&ndomizer" switch the document's performance style and apply it to the song.
    static constexpr UINT kRandomizer = 32800, kSwing = 32794;
    static constexpr UINT kPrefSwing = 8322, kPrefRandomizer = 8323;
    // Recording options: external timer (22450), synchro start (22451), metronome while recording (22453).
    static constexpr UINT kExternalTimer = 22450, kSynchroStart = 22451, kRecordMetronome = 22453;
    // "Record" stays disabled: recording is set up by Step Time Recording and the mini console.
    static constexpr UINT kRecord = 22442;
    // Recording set-up: the virtual drum kit, a new track, step time.
    static constexpr UINT kRecordDrumKit = 32883, kRecordNewTrack = 33176, kStepTimeRecording = 22459;

    explicit CDocumentCommands(CVelmora4Doc& document) : m_document(document) {}

    // After the preferences dialog committed: a score document renumbers its measures, passes the playback
    // lengths to the song, times its events again, refreshes its playback styles and the palette's
    // rehearsal marks, and updates its views. A document without a score does nothing.
    static void ReapplySettings(CVelmora4Doc& document);
    // The editing palette writes rehearsal marks as letters when the document's setting says so.
    static void ApplyRehearsalStyle(const CVelmora4Doc& document);

protected:
    void OnDefaultTempo();
    void OnConsole();
    void OnUpdateConsole(CCmdUI* pCmdUI);
    void OnNewMidiView(UINT id);
    void OnUpdateNeedsSong(CCmdUI* pCmdUI);
    void OnPerformanceStyle(UINT id);
    void OnUpdatePerformanceStyle(CCmdUI* pCmdUI);
    void OnRecordingOption(UINT id);
    void OnUpdateRecordingOption(CCmdUI* pCmdUI);
    void OnRecord();
    void OnUpdateRecord(CCmdUI* pCmdUI);
    void OnRecordDrumKit();
    void OnUpdateRecordDrumKit(CCmdUI* pCmdUI);
    void OnRecordNewTrack();
    void OnUpdateRecordNewTrack(CCmdUI* pCmdUI);
    void OnStepTimeRecording();
    void OnUpdateStepTimeRecording(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    CVelmora4Doc& m_document;
};
