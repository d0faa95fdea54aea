/*
 * Carries a document's menu commands to the document, its recording set-up or the application's
 * recording settings, and keeps the menu items' enabled and checked states in step with them. The
 * class holds no state but the document reference, so the update handlers read what they show
 * afresh. The two static functions form a separate path: after a settings change, one recomputes
 * the score and refreshes the views, and calls the other to bring the palette's rehearsal marks
 * into line.
 */
#include "app/DocumentCommands.h"

#include "app/DocumentRecording.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "dialogs/TempoDlg.h"
#include "elements/RehearsalChunk.h"
#include "midi/Midi.h"
#include "midiedit/MidiViewOpener.h"
#include "midiedit/console/MidiConsole.h"
#include "platform/msg/CmdUI.h"
#include "playback/RecordingSettings.h"
#include "playback/TimerLibrary.h"
#include "score/Score.h"

// A range with equal ends serves a single command whose handler needs the id, which is how
// OnPerformanceStyle tells swing from the randomizer. The metronome has its own entry because
// 22453 does not adjoin 22450 to 22451, and a wider range would also take 22452.
BEGIN_MESSAGE_MAP(CDocumentCommands, CCmdTarget)
ON_COMMAND(CDocumentCommands::kDefaultTempo, OnDefaultTempo)
ON_COMMAND(CDocumentCommands::kConsole, OnConsole)
ON_UPDATE_COMMAND_UI(CDocumentCommands::kConsole, OnUpdateConsole)
ON_COMMAND_RANGE(CDocumentCommands::kFirstViewKind, CDocumentCommands::kOverview, OnNewMidiView)
ON_UPDATE_COMMAND_UI_RANGE(CDocumentCommands::kFirstViewKind, CDocumentCommands::kOverview, OnUpdateNeedsSong)
ON_COMMAND_RANGE(CDocumentCommands::kNewView, CDocumentCommands::kNewView, OnNewMidiView)
ON_COMMAND_RANGE(CDocumentCommands::kRandomizer, CDocumentCommands::kRandomizer, OnPerformanceStyle)
ON_UPDATE_COMMAND_UI(CDocumentCommands::kRandomizer, OnUpdatePerformanceStyle)
ON_COMMAND_RANGE(CDocumentCommands::kSwing, CDocumentCommands::kSwing, OnPerformanceStyle)
ON_UPDATE_COMMAND_UI(CDocumentCommands::kSwing, OnUpdatePerformanceStyle)
ON_COMMAND_RANGE(CDocumentCommands::kExternalTimer, CDocumentCommands::kSynchroStart, OnRecordingOption)
ON_UPDATE_COMMAND_UI_RANGE(CDocumentCommands::kExternalTimer, CDocumentCommands::kSynchroStart,
                           OnUpdateRecordingOption)
ON_COMMAND_RANGE(CDocumentCommands::kRecordMetronome, CDocumentCommands::kRecordMetronome, OnRecordingOption)
ON_UPDATE_COMMAND_UI(CDocumentCommands::kRecordMetronome, OnUpdateRecordingOption)
ON_COMMAND(CDocumentCommands::kRecord, OnRecord)
ON_UPDATE_COMMAND_UI(CDocumentCommands::kRecord, OnUpdateRecord)
ON_COMMAND(CDocumentCommands::kRecordDrumKit, OnRecordDrumKit)
ON_UPDATE_COMMAND_UI(CDocumentCommands::kRecordDrumKit, OnUpdateRecordDrumKit)
ON_COMMAND(CDocumentCommands::kRecordNewTrack, OnRecordNewTrack)
ON_UPDATE_COMMAND_UI(CDocumentCommands::kRecordNewTrack, OnUpdateRecordNewTrack)
ON_COMMAND(CDocumentCommands::kStepTimeRecording, OnStepTimeRecording)
ON_UPDATE_COMMAND_UI(CDocumentCommands::kStepTimeRecording, OnUpdateStepTimeRecording)
END_MESSAGE_MAP()

namespace {

// Ties a command id to the getter and setter of its setting, so that one pair of handlers serves
// all the recording options. The setter needs a properties owner, for which OnRecordingOption
// passes the application.
struct RecordingOption
{
    UINT command;
    bool (*get)();
    void (*set)(IPropertiesOwner&, bool);
};
// A new option needs a row here as well as message map entries; without the row its command does
// nothing and its item stays unchecked.
constexpr RecordingOption kRecordingOptions[] = {
    {CDocumentCommands::kExternalTimer, CRecordingSettings::GetExternalClock, CRecordingSettings::SetExternalClock},
    {CDocumentCommands::kSynchroStart, CRecordingSettings::GetSynchroStart, CRecordingSettings::SetSynchroStart},
    {CDocumentCommands::kRecordMetronome, CRecordingSettings::GetMetronome, CRecordingSettings::SetMetronome},
};

const RecordingOption* findRecordingOption(UINT command)
{
    for (const RecordingOption& option : kRecordingOptions)
        if (option.command == command)
            return &option;
    return nullptr;
}

// Any id but swing counts as the randomizer, so a third style routed to the same handlers would
// switch the randomizer's preference.
UINT performancePreference(UINT command)
{
    return command == CDocumentCommands::kSwing ? CDocumentCommands::kPrefSwing
                                                : CDocumentCommands::kPrefRandomizer;
}

} // namespace

void CDocumentCommands::ReapplySettings(CVelmora4Doc& document)
{
    CScore* score = document.GetScore();
    if (!score)
        return;
    // The views are updated last, so that they draw the renumbered and retimed score with the new
    // styles.
    score->RenumberMeasures();
    score->RefreshPlaybackLengthFlags();
    score->ComputeEventTimes();
    document.UpdatePerformanceStyles();
    ApplyRehearsalStyle(document);
    document.UpdateAllViews(nullptr);
}

void CDocumentCommands::ApplyRehearsalStyle(const CVelmora4Doc& document)
{
    CPalette& palette = CPalette::Instance();
    palette.SetRehearsalLetters(document.GetPrefInt(CRehearsalChunk::kLettersSetting) == 1);
    // Only a stored 1 selects letters; any other value, 0 included, does not.
    palette.SetRehearsalStyle();
    palette.RefreshActiveTool(false, false, false);
}

void CDocumentCommands::OnDefaultTempo()
{
    CScore* score = m_document.GetScore();
    if (score && CTempoDlg::EditDefaultTempo(*score, m_document.GetTransaction(), AfxGetMainWnd()))
        m_document.UpdateAllViews(nullptr);
}

void CDocumentCommands::OnConsole()
{
    m_document.OpenMidiConsole();
}

void CDocumentCommands::OnUpdateConsole(CCmdUI* pCmdUI)
{
    const CMidiConsole* console = CMidiConsole::GetConsole();
    CMidi* song = m_document.GetMidi();
    pCmdUI->Enable(song != nullptr);
    // The mark means that the console shows this document's song, not merely that a console is
    // open. Testing the song first keeps a document without a song from matching a console that
    // has none either.
    pCmdUI->SetCheck(song && console && console->GetSong() == song);
}

void CDocumentCommands::OnNewMidiView(UINT id)
{
    CMidiViewOpener::RunNewViewCommand(&m_document, id);
}

void CDocumentCommands::OnUpdateNeedsSong(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_document.GetMidi() != nullptr);
}

void CDocumentCommands::OnPerformanceStyle(UINT id)
{
    if (!m_document.GetMidi())
        return;
    const UINT preference = performancePreference(id);
    // The preference is switched before the styles are updated and the views redrawn, so that both
    // follow the new value.
    m_document.SetPrefBool(preference, !m_document.GetPrefBool(preference));
    m_document.UpdatePerformanceStyles();
    m_document.UpdateAllViews(nullptr);
}

void CDocumentCommands::OnUpdatePerformanceStyle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_document.IsScoreAttached() && m_document.IsMidiAttached());
    // The mark depends on the MIDI song alone, so an item disabled for want of a score can still
    // show its preference.
    pCmdUI->SetCheck(m_document.IsMidiAttached() && m_document.GetPrefBool(performancePreference(pCmdUI->m_nID)));
}

void CDocumentCommands::OnRecordingOption(UINT id)
{
    const RecordingOption* option = findRecordingOption(id);
    CVelmora4App* app = GetVelmoraApp();
    if (option && app)
        option->set(*app, !option->get());
}

void CDocumentCommands::OnUpdateRecordingOption(CCmdUI* pCmdUI)
{
    const RecordingOption* option = findRecordingOption(pCmdUI->m_nID);
    pCmdUI->SetCheck(option && option->get());
}

void CDocumentCommands::OnUpdateRecord(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

void CDocumentCommands::OnRecord()
{
    m_document.GetRecording().OnRecord();
}

void CDocumentCommands::OnRecordDrumKit()
{
    m_document.GetRecording().OnRecordDrumKit();
}

void CDocumentCommands::OnUpdateRecordDrumKit(CCmdUI* pCmdUI)
{
    const CDocumentRecording& recording = m_document.GetRecording();
    // Unlike a new track or step time, the drum kit needs no MIDI input device, only the timer
    // library and a song document without a score.
    pCmdUI->Enable(m_document.IsMidiAttached() && !m_document.IsScoreAttached() && CTimerLibrary::IsLoaded());
    pCmdUI->SetCheck(recording.IsArmed() && recording.IsDrumKit());
}

void CDocumentCommands::OnRecordNewTrack()
{
    m_document.GetRecording().OnRecordNewTrack();
}

void CDocumentCommands::OnUpdateRecordNewTrack(CCmdUI* pCmdUI)
{
    const CDocumentRecording& recording = m_document.GetRecording();
    pCmdUI->Enable(m_document.IsMidiAttached() && CDocumentRecording::IsMidiInputAvailable());
    pCmdUI->SetCheck(recording.IsArmed() && recording.IsNewTrack());
}

void CDocumentCommands::OnStepTimeRecording()
{
    m_document.GetRecording().OnStepTimeRecording();
}

void CDocumentCommands::OnUpdateStepTimeRecording(CCmdUI* pCmdUI)
{
    const CDocumentRecording& recording = m_document.GetRecording();
    // Step time is not offered with the drum kit on, because Start tests the drum kit first and
    // would ignore it.
    pCmdUI->Enable(m_document.IsMidiAttached() && CDocumentRecording::IsMidiInputAvailable() &&
                   !recording.IsDrumKit());
    pCmdUI->SetCheck(recording.IsArmed() && recording.IsStepTime());
}
