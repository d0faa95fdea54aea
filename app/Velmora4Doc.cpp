/*
 * Holds one open document's score and its MIDI song and takes them from creation or loading
 * through playback, recording, conversion, export, saving and close. OnNewDocument picks its way
 * by the application's action flags and OnOpenDocument by the file's extension; the importers and
 * the recognition fill a score of their own that becomes m_score once it has succeeded. A song
 * follows its score: it is linked at once, or owed in m_owedSong until buildOwedSong links it, and
 * m_idCounter keeps the ids of both apart. Long work runs as static job functions under progress
 * dialogs, which get their data through a pointer and leave their results for the caller to read
 * after the dialog returns. m_busy keeps an export and a conversion from overlapping.
 */
#include "app/Velmora4Doc.h"

#include "midi/MidiInstrumentList.h"

#include "app/AppIds.h"
#include "app/ChildFrame.h"
#include "app/DocumentRecording.h"
#include "app/JobProgressDlg.h"
#include "app/MainFrame.h"
#include "app/MultiExtDocTemplate.h"
#include "app/MultithreadProgressDlg.h"
#include "app/ScoreFileLoading.h"
#include "app/Velmora4App.h"
#include "app/settings/DocumentCatalogue.h"
#include "app/toolbars/Palette.h"
#include "dialogs/Midi2ScoreDialog.h"
#include "dialogs/NewEmfDlg.h"
#include "dialogs/drums/DrumTrackCreateDialog.h"
#include "dialogs/layout/SystemDlg.h"
#include "dialogs/midi/MidiMetronomeDialog.h"
#include "dialogs/midi/MidiPlayRangeDialog.h"
#include "dialogs/recognition/RecognitionDlg.h"
#include "dialogs/recognition/SummaryAfterRecogDlg.h"
#include "dialogs/templates/InstrumentTemplatesDialog.h"
#include "host/Hint.h"
#include "interchange/musicxml/MusicXmlExporter.h"
#include "interchange/niff/NiffImport.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiPart.h"
#include "midi/MidiStyles.h"
#include "midi/MidiSystem.h"
#include "midi/MidiToScoreConverter.h"
#include "midi/MidiTrack.h"
#include "midi/PitchSpellingTable.h"
#include "midiedit/MidiConsoleViewProxy.h"
#include "midiedit/MidiOverView.h"
#include "midiedit/MidiPerPartView.h"
#include "midiedit/MidiPerTrackView.h"
#include "midiedit/MidiView.h"
#include "midiedit/MidiViewOpener.h"
#include "midiedit/console/MidiConsole.h"
#include "platform/core/Log.h"
#include "platform/core/StringTable.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/DocViewIds.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/View.h"
#include "platform/docview/WinApp.h"
#include "platform/midi/Synthesizer.h"
#include "platform/thread/Clock.h"
#include "playback/MidiPlayRun.h"
#include "playback/MidiPlayback.h"
#include "playback/TimerLibrary.h"
#include "recognition/classify/ClassifierModels.h"
#include "recognition/run/RecogList.h"
#include "recognition/run/RecogManager.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PartImageList.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/StaffSpaceFit.h"
#include "view/Velmora4View.h"

#include <QCursor>
#include <QGuiApplication>

#include <filesystem>
#include <vector>

IMPLEMENT_DYNCREATE(CVelmora4Doc, CDocument)

namespace {

// What the conversion command hands the new document it opens (File New with ACTION_SCORE_FROM_MIDI).
struct PendingMidiConversion
{
    // The song belongs to the document that gave the command; the new document reads it and does
    // not take it over.
    CMidi* song;
    MidiConversionOptions options;
};
// Points at a local variable of OnConvertMidiToScore and is set just around the opening of the new
// document. Outside that span it is null, and buildScoreFromMidi then refuses.
const PendingMidiConversion* g_pendingConversion = nullptr;

// The console lets go of a song that goes away with its document, offering no conversion of it.
void closeConsoleOn(const CMidi* song, BOOL& autoDelete)
{
    // A console that shows another document's song is left alone; a null song matches nothing.
    CMidiConsole* console = CMidiConsole::GetConsole();
    if (!console || !song || console->GetSong() != song)
        return;
    // Taking the proxy view out must not close the document a second time.
    const BOOL kept = autoDelete;
    autoDelete = FALSE;
    console->SetConvertOnClose(false);
    console->Close();
    // Puts back the caller's value and not TRUE, since the flag may already have been FALSE.
    autoDelete = kept;
}

} // namespace

// A document starts with both an empty score and an empty song, so code that runs before the first
// open or new finds neither pointer null. The score gets its document here; the song gets its own
// later, from whichever method sets it up, and CreateMidiSong takes a song without a document as
// one still to be filled.
CVelmora4Doc::CVelmora4Doc()
    : m_instruments(std::make_unique<CMidiInstrumentList>(this)), m_score(std::make_unique<CScore>()),
      m_midi(std::make_unique<CMidi>()), m_transaction(this, &m_undoList, &m_idCounter),
      m_recording(std::make_unique<CDocumentRecording>(*this))
{
    m_score->SetDocument(this);
    m_autosaver.SetOwner(this);
    // Every committed, undone or redone step counts toward the recovery copy.
    m_undoList.SetDocument(this);
    // The font lists wait for the preferences dialog (FillDocumentFontLists).
    BuildDocumentPreferences(*this, {});
    CreateSettingsSet(0);
    InitNotationTables();
}

// Tears the document down from the outside in: the palette and the console let go of what they
// point at while it still exists, then the song, the score and the instruments go in that order.
CVelmora4Doc::~CVelmora4Doc()
{
    // The palette may point at this document's record.
    CPalette::Instance().ForgetViewState(&m_paletteState);
    // A document never closed (a failed open, a copy made for a job) may still have the console on its song.
    closeConsoleOn(m_midi.get(), m_bAutoDelete);
    // The song's parts refer to the score's objects, so the song goes first.
    m_midi.reset();
    m_score.reset();
    // The song's events are gone, so no instrument is still played.
    m_instruments->DeleteAll();
}

BEGIN_MESSAGE_MAP(CVelmora4Doc, CDocument)
ON_COMMAND(CVelmora4Doc::kCommandPlayPause, OnPlayPause)
ON_COMMAND(CVelmora4Doc::kCommandStop, OnMidiStop)
ON_COMMAND(CVelmora4Doc::kCommandRewind, OnMidiRewind)
ON_COMMAND(CVelmora4Doc::kCommandInstrumentTemplates, OnInstrumentTemplates)
ON_COMMAND(CVelmora4Doc::kCommandGenerateDrumStyle, OnGenerateDrumStyle)
ON_COMMAND(CVelmora4Doc::kCommandConvertMidiToScore, OnConvertMidiToScore)
ON_UPDATE_COMMAND_UI(CVelmora4Doc::kCommandConvertMidiToScore, OnUpdateConvertMidiToScore)
ON_COMMAND(CVelmora4Doc::kCommandSetPlayRange, OnSetPlayRange)
ON_UPDATE_COMMAND_UI(CVelmora4Doc::kCommandSetPlayRange, OnUpdateSetPlayRange)
ON_COMMAND(CVelmora4Doc::kCommandMetronome, OnMetronome)
ON_UPDATE_COMMAND_UI(CVelmora4Doc::kCommandPlayPause, OnUpdateTransport)
ON_UPDATE_COMMAND_UI(CVelmora4Doc::kCommandStop, OnUpdateTransport)
ON_UPDATE_COMMAND_UI(CVelmora4Doc::kCommandRewind, OnUpdateTransport)
END_MESSAGE_MAP()

void CVelmora4Doc::OnSetPlayRange()
{
    CMidiPlayRangeDialog::EditSongRange(GetMidi(), AfxGetMainWnd());
}

void CVelmora4Doc::OnUpdateSetPlayRange(CCmdUI* pCmdUI)
{
    // Asks just whether there is a song object. A score whose song is still owed has an empty one
    // in place (oweSongForScore), so the command is enabled for it too.
    pCmdUI->Enable(m_midi != nullptr);
}

void CVelmora4Doc::OnMetronome()
{
    CMidiMetronomeDialog dialog(GetMidiChannelRouter(), AfxGetMainWnd());
    dialog.DoModal();
}

// One command for four actions, chosen by the first state that holds: a running recording is
// finished, a playing song is paused, an armed recording is started, and otherwise playback
// starts. The order of the tests decides when more than one is true.
void CVelmora4Doc::Play()
{
    if (!GetMidi() || !CTimerLibrary::IsLoaded())
        return;
    if (m_midi->IsRecording()) {
        m_recording->Finish();
        return;
    }
    if (m_midi->IsPlaying()) {
        m_midi->PausePlayback();
        return;
    }
    if (m_recording->IsArmed()) {
        m_recording->Start();
        return;
    }
    auto* run = dynamic_cast<CMidiPlayRun*>(m_midi->GetPlayRun());
    if (!run)
        return;
    // A paused run goes on from where it stopped, so the cursor is not imposed on it. Otherwise a
    // cursor at 960 makes the run start at 960, while the -1 that Rewind leaves means no cursor,
    // and the run's own position stands.
    if (!run->IsPaused() && m_midi->GetCursorTime() >= 0)
        run->SetPlayPosition(m_midi->GetCursorTime());
    m_midi->StartPlayback();
    // Starting can fail, so the song is asked again before the user is told anything about the
    // sound.
    if (m_midi->IsPlaying())
        tellWhereTheSoundGoes();
}

// Tells the user why playback may not be heard. A missing sound font is reported ahead of a
// missing sound card, so with both missing just the first is mentioned.
void CVelmora4Doc::tellWhereTheSoundGoes()
{
    // Once a run: the same words on every Play would only be in the way.
    static bool told = false;
    // The flag is shared by all documents of the program, not kept for each.
    if (told)
        return;
    CString text;
    if (vl::Synthesizer::soundFontPath().empty())
        text.LoadString(IDS_NO_SOUND_FONT);
    else if (const std::string file = vl::Synthesizer::fallbackAudioFile(); !file.empty())
        text = vl::formatString(IDS_NO_SOUND_CARD, {file.c_str()});
    // With nothing to report the flag stays false, so a later Play still speaks if the sound font
    // or the card has gone by then.
    if (text.IsEmpty())
        return;
    // Set before the box opens, because messages are still handled while it is up and another Play
    // in that time must not open a second one.
    told = true;
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

// Returns false when the song is not playing, or when its run is of a kind that cannot move by
// systems, so the caller knows that nothing was moved.
bool CVelmora4Doc::StepPlayback(int systems)
{
    auto* run = m_midi && m_midi->IsPlaying() ? dynamic_cast<CMidiPlayRun*>(m_midi->GetPlayRun()) : nullptr;
    if (!run)
        return false;
    run->MoveBySystems(systems);
    return true;
}

void CVelmora4Doc::OnPlayPause()
{
    Play();
}

void CVelmora4Doc::OnMidiStop()
{
    if (!m_midi)
        return;
    // A recording has to end through the recorder's Finish, as it does in Play and
    // OnCloseDocument; StopPlayback is for a song that is not recording.
    if (m_midi->IsRecording())
        m_recording->Finish();
    else
        m_midi->StopPlayback();
    // The views hear that the song's cursor moved: the score view takes its playback mark away.
    NotifyMidiViews(nullptr, static_cast<DWORD>(kHintPlayPosition), nullptr);
}

void CVelmora4Doc::OnInstrumentTemplates()
{
    CScore* score = GetScore();
    if (!score)
        return;
    CInstrumentTemplatesDialog dialog(AfxGetMainWnd());
    dialog.m_table = score->GetInstrumentTemplates();
    if (dialog.DoModal() != IDOK)
        return;
    constexpr UINT IDS_CHANGE_SCORE_VOICES = 44091;
    // Everything the change does up to End belongs to one transaction. Cancel has already returned
    // by now, so it leaves no empty step behind.
    m_transaction.Begin(IDS_CHANGE_SCORE_VOICES);
    CVelmora4App* app = GetVelmoraApp();
    score->ChangeInstrumentTemplates(dialog.m_table, m_transaction,
                                     app ? &app->GetMainThreadRequests() : nullptr);
    m_transaction.End();
}

void CVelmora4Doc::OnGenerateDrumStyle()
{
    CDrumTrackCreateDialog dialog(GetMidi(), AfxGetMainWnd());
    dialog.m_name = m_drumPattern.GetName();
    dialog.m_style = m_drumPattern.category;
    dialog.m_length = m_drumPattern.measures;
    if (dialog.DoModal() != IDOK)
        return;
    m_drumPattern.SetName(dialog.m_name);
    m_drumPattern.category = std::uint8_t(dialog.m_style);
}

// A song that already belongs to this document's score has nothing to be converted to, so the
// command is greyed for it. A MIDI document has no score, and its song can be converted.
void CVelmora4Doc::OnUpdateConvertMidiToScore(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetMidi() && (!m_score || m_midi->GetScore() != m_score.get()));
}

// The conversion happens in a new score document, not in this one. The action flag makes that
// document's OnNewDocument call buildScoreFromMidi, which picks up the song and the options from
// g_pendingConversion; all of it runs inside the OpenDocumentFile call below.
void CVelmora4Doc::OnConvertMidiToScore()
{
    CVelmora4App* app = GetVelmoraApp();
    if (!GetMidi() || !app || (m_score && m_midi->GetScore() == m_score.get()))
        return;
    // A recording in progress ends first, so that its notes are part of what is converted.
    if (m_midi->IsRecording())
        OnMidiStop();
    CMidi2ScoreDialog dialog(m_midi.get(), AfxGetMainWnd());
    if (dialog.DoModal() == IDOK) {
        // Lives on the stack, which is enough because the new document has finished with it when
        // OpenDocumentFile returns. The pointer is set to null again before this variable goes.
        const PendingMidiConversion pending{m_midi.get(), dialog.m_options};
        g_pendingConversion = &pending;
        app->SetActionFlag(ACTION_SCORE_FROM_MIDI);
        if (CDocTemplate* scores = app->GetTemplateByMask(TEMPLATE_SCORE))
            scores->OpenDocumentFile(nullptr);
        // OnNewDocument normally clears the flag itself. This covers a new document that failed
        // earlier, or no template at all, where the flag would make the next new document start a
        // conversion.
        app->ClearActionFlag(ACTION_SCORE_FROM_MIDI);
        g_pendingConversion = nullptr;
    }
    UpdateAllViews(nullptr);
}

// Stops first, since a running song would go on moving the cursor. OnMidiStop's own notice went
// out with the old cursor, so the views need a second one after the reset.
void CVelmora4Doc::OnMidiRewind()
{
    OnMidiStop();
    if (!m_midi)
        return;
    // A negative time stands for no cursor: Play then leaves the run's position as it is.
    m_midi->SetCursorTime(-1);
    NotifyMidiViews(nullptr, static_cast<DWORD>(kHintPlayPosition), nullptr);
}

void CVelmora4Doc::OnUpdateTransport(CCmdUI* pCmdUI)
{
    // Play does nothing without the timing library, so its buttons are greyed as well.
    pCmdUI->Enable(m_midi && CTimerLibrary::IsLoaded());
}

bool CVelmora4Doc::IsScoreAttached() const
{
    return m_score && m_score->GetDocument() == this;
}

bool CVelmora4Doc::IsMidiAttached() const
{
    // The song knows its document as an IMidiSongHost, whose address inside the document can
    // differ from the document's own. The cast brings both sides to the same type before they are
    // compared.
    return m_midi && m_midi->GetDocument() == static_cast<const IMidiSongHost*>(this);
}

bool CVelmora4Doc::HasRecordTarget() const
{
    return m_recording->IsArmed();
}

// For the imports, which want the song linked before they return. m_score must already be the new
// score, as buildOwedSong links to whatever is there. openScoreFile owes the song and leaves the
// building for later.
void CVelmora4Doc::createSongForScore()
{
    oweSongForScore(CString());
    buildOwedSong();
}

// Puts an empty song in place at once, so m_midi is not null while the real one is owed. The id
// counter is noted with it, so that buildOwedSong can tell whether ids were drawn in between.
void CVelmora4Doc::oweSongForScore(const CString& path)
{
    m_midi = std::make_unique<CMidi>();
    m_midi->SetDocument(this);
    m_owedSong = OwedSong{m_idCounter, path};
}

void CVelmora4Doc::buildOwedSong()
{
    if (!m_owedSong)
        return;
    // Taken first: the build draws its ids through this document.
    const OwedSong owed = std::move(*m_owedSong);
    // A call that comes back here during the build finds nothing owed and returns, instead of
    // building a second time.
    m_owedSong.reset();
    // Owed at counter 500 and built at 512, the song gets ids 12 higher than an immediate build
    // would have given it. The build goes on all the same; the log entry explains the difference.
    if (m_idCounter != owed.idCounter)
        VL_LOG_WARNING("the song is built after %u ids were drawn without it: later ids differ from an "
                       "open that built it at once",
                       m_idCounter - owed.idCounter);
    // Held until the method returns, so that it covers both the linking and the styles.
    const vl::HeapReservation songRoom = vl::songRoomForScoreFile(owed.path);
    if (m_score)
        m_score->LinkMidi(m_midi.get());
    UpdatePerformanceStyles();
}

// Reads its four preferences anew on each call, so it has to come after the document's settings
// are in place: after finishNewScore for a new score, after ReadProperties for a copy.
void CVelmora4Doc::UpdatePerformanceStyles()
{
    if (m_midi)
        UpdateSongStyles(*m_midi, GetPrefBool(8322), GetPrefBool(8323), GetPrefInt(8324), GetPrefInt(8326));
}

// Takes the first action flag that matches, in the order of the tests, and falls back to the New
// Score dialog when none does. A FALSE from the chosen branch fails the new document, and that is
// also how a cancelled dialog ends.
BOOL CVelmora4Doc::OnNewDocument()
{
    NotReady notReady(*this);
    if (!CDocument::OnNewDocument())
        return FALSE;
    // A new document starts with the palettes where they were last left.
    CPalette::Instance().SyncPositions(false);
    CVelmora4App* app = GetVelmoraApp();
    // A copy, so the tests below still see a flag after its branch has cleared it. Without an
    // application it is 0, and therefore the branches that use app without a test are reached just
    // when there is one.
    const DWORD flags = app ? app->GetActionFlags() : 0;
    BOOL result = FALSE;
    if (flags & ACTION_RECOGNIZE) {
        // Cleared before the run and not after it, so that a new document opened in the meantime
        // does not start a recognition too.
        app->ClearActionFlag(ACTION_RECOGNIZE);
        result = RunRecognition();
        if (result)
            finishRecognizedScore();
    } else if (flags & ACTION_SCORE_FROM_MIDI) {
        app->ClearActionFlag(ACTION_SCORE_FROM_MIDI);
        result = buildScoreFromMidi();
    } else if (flags & ACTION_RECOVERY_COPY) {
        result = openRecoveryCopy();
    } else if (flags & ACTION_NEW_MIDI) {
        // A MIDI document is marked by having no score: saving refuses it, and the conversion
        // command is offered for it.
        m_score.reset();
        result = CreateMidiSong();
    } else if (flags & ACTION_DRUM_SCORE) {
        result = newDrumScore();
    } else if (flags & ACTION_MIDI_DRUM_DOCUMENT) {
        m_score.reset();
        result = CreateMidiDrumDocument();
        app->ClearActionFlag(ACTION_DRUM_SCORE);
    } else {
        result = newScoreFromDialog();
    }
    if (!result)
        return FALSE;
    // A new score arrives here with a song that knows no score yet, such as the fresh one
    // RunRecognition makes. A song that is already linked is left as it is.
    if (m_score && !m_midi->GetScore()) {
        m_midi->SetDocument(this);
        m_score->LinkMidi(m_midi.get());
        m_recording->Clear();
    }
    // Texts are sized for the screen the new score is shown on.
    if (m_score)
        MeasureScoreTexts();
    UpdatePerformanceStyles();
    return TRUE;
}

BOOL CVelmora4Doc::newScoreFromDialog()
{
    CNewEmfDlg dialog;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    if (!createScoreFromLayout(dialog.m_settings, dialog.m_layout, dialog.m_table, dialog.m_pageSet))
        return FALSE;
    finishNewScore();
    return TRUE;
}

// The dialog object is used for its default settings, layout, template table and pages, and is not
// shown. The drum system's staves are put into the layout, which then goes the same way as one the
// user chose.
BOOL CVelmora4Doc::newDrumScore()
{
    CNewEmfDlg dialog;
    if (CVelmora4App* app = GetVelmoraApp())
        app->ClearActionFlag(ACTION_DRUM_SCORE);
    dialog.m_settings.systemType = dialog.m_table.FindByName("IDR_ST_SYSTEM_DRUM");
    CopySystemTemplateStaves(dialog.m_layout, dialog.m_table, dialog.m_settings.systemType, 0);
    if (!createScoreFromLayout(dialog.m_settings, dialog.m_layout, dialog.m_table, dialog.m_pageSet)) {
        AfxMessageBox(IDS_DRUM_SCORE_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    finishNewScore();
    return TRUE;
}

// The new score is built aside, so a failure leaves m_score as it was.
bool CVelmora4Doc::createScoreFromLayout(const CNewScoreSettings& settings, const CSystemStaffLayout& layout,
                                         const CSystemTemplateTable& table, const CPageTemplateSet& pages)
{
    auto score = std::make_unique<CScore>();
    if (!score->CreateFromTemplate(this, settings, layout, pages, table))
        return false;
    m_score = std::move(score);
    return true;
}

namespace {

// Shows the wait cursor while it lives.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    // Qt keeps override cursors on a stack, so several of these may be nested as long as each set
    // has its one restore. A copy would restore twice, hence the deleted copy operations.
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

constexpr UINT IDS_MODELS_REFUSED = 387;
// The image editor's Deskew tool.
constexpr UINT kDeskewToolCommand = 374;
// Program preference: run Unify Signatures after a recognition; its command.
constexpr UINT kPrefLaunchUnify = 530, kUnifySignaturesCommand = 32853;

// The file name of a path without its folder and extension.
CString fileStem(const CString& path)
{
    // Just the last extension goes: "scans/suite.p1.png" gives "suite.p1".
    return CString(std::filesystem::path(path.str()).stem().string());
}

} // namespace

// Converts into the empty score the constructor made, so m_score must not have been dropped
// before. Without a pending conversion the flag was set by something other than the command, and
// there is nothing to build.
bool CVelmora4Doc::buildScoreFromMidi()
{
    if (!g_pendingConversion)
        return false;
    WaitCursor wait;
    if (!RunMidiConversion(g_pendingConversion->song, g_pendingConversion->options))
        return false;
    // The layout places elements by the systems it made: it settles in two passes.
    m_score->Repaginate(nullptr);
    m_score->Repaginate(nullptr);
    // A negative stored count is taken as none: -1 becomes 0 and is saved as 1.
    if (CVelmora4App* app = GetVelmoraApp())
        app->SetSettingInt(SETTING_MIDI_CONVERSION_COUNT,
                           std::max(0, app->GetSettingInt(SETTING_MIDI_CONVERSION_COUNT)) + 1);
    finishNewScore();
    return true;
}

// Lets the user pick the pages, with the image the application remembers offered to the dialog as
// a start. Returns null on Cancel; otherwise the caller owns the list, which RunRecognition holds
// in a unique_ptr.
CRecogList* CVelmora4Doc::BuildPageList()
{
    auto list = std::make_unique<CRecogList>();
    CVelmora4App* app = GetVelmoraApp();
    CRecognitionDlg dialog(*list, app, app ? app->m_recognitionSourcePath : CString(), AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return nullptr;
    // Pages that do not load, or lie outside 200..1200 dpi, are left out of the size (not of the list).
    list->MeasurePages();
    return list.release();
}

// Runs on the progress dialog's side with the document as its argument, and hands back more than
// its result: the score, the page to straighten, the summary and the wish to scan again go into
// members. RunRecognition clears the first two and the last beforehand and reads them after the
// dialog has returned.
int CVelmora4Doc::RecognitionJob(CMultithreadProgressDlg* dialog, void* document)
{
    auto* doc = static_cast<CVelmora4Doc*>(document);
    // The new score stays off the document while its views may paint: the document takes it on the
    // main thread once the job has ended.
    auto score = std::make_unique<CScore>();
    bool ok = false;
    {
        // The manager works on the bare score pointer, so this block ends its life before the
        // score is handed over. Its questions to the user go through the main thread's requests,
        // because a dialog must not be opened from here.
        CRecogManager manager(doc->m_pageList, score.get(), dialog->GetPageResultOption());
        if (CVelmora4App* app = GetVelmoraApp())
            manager.SetQuestionSink(&app->GetMainThreadRequests());
        ok = manager.Run(dialog);
        if (manager.IsRescanRequested())
            doc->m_rescanRequested.store(true);
        // A page without staves or measures may only be tilted: the user is offered to straighten it.
        for (const TRecogPageJob& failed : manager.GetFailedPages())
            if (failed.failure == EPageFailure::kNoStaves || failed.failure == EPageFailure::kNoMeasures) {
                // The first such page is enough, since the user is offered one page to straighten.
                doc->m_pageToStraighten = failed.path;
                break;
            }
        TRecogSummary summary;
        if (ok && manager.GetSummary(summary))
            doc->m_summary = {summary.lines,          summary.pages,        summary.widestStaves,
                              summary.widestCount,    summary.widestPage,   summary.narrowestStaves,
                              summary.narrowestCount, summary.narrowestPage};
    }
    // Handed over even after a failure; RunRecognition looks at the result as well before it uses
    // the score.
    doc->m_recognizedScore = std::move(score);
    return ok ? TRUE : FALSE;
}

// Runs the page dialog, the job and the take-over of its score. The document's own score and song
// are not touched until the job has succeeded. On failure it may still start a new scan or offer
// to straighten a page, and the new document is then given up.
BOOL CVelmora4Doc::RunRecognition()
{
    m_rescanRequested.store(false);
    m_pageToStraighten.Empty();
    m_recognizedScore.reset();
    std::unique_ptr<CRecogList> list(BuildPageList());
    // Borrowed by the job for as long as it runs. The list itself stays with this method, and the
    // member goes back to null before the list is deleted.
    m_pageList = list.get();
    CVelmora4App* app = GetVelmoraApp();
    if (!list) {
        if (app)
            for (DWORD flag : {0x1u, 0x2u, 0x10u, 0x20u, 0x2000u, 0x8000u})
                app->ClearActionFlag(flag);
        return FALSE;
    }
    // The job's name, and the folder its first Save proposes: the first page's.
    CString job;
    CString firstPage;
    int pages = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        const CRecogItem* item = list->GetAt(i);
        if (!item)
            continue;
        // A group marker counts as the job's name when it is the very first item, and markers are
        // not pages. The list [marker "Suite", a.png, b.png] gives the job "Suite", the first page
        // a.png and 2 pages; without the marker the job is called "a", after that page.
        if (i == 0 && item->IsGroupMarker())
            job = item->GetPath();
        if (item->IsGroupMarker())
            continue;
        if (firstPage.IsEmpty())
            firstPage = item->GetPath();
        ++pages;
    }
    if (job.IsEmpty())
        job = fileStem(firstPage);

    int result = FALSE;
    if (pages > 0) {
        // Refused models are logged once per program; the user hears of them once per run.
        if (!vl::GetClassifierModels().GetErrors().empty())
            AfxMessageBox(IDS_MODELS_REFUSED, MB_OK | MB_ICONEXCLAMATION);
        WaitCursor wait;
        CMultithreadProgressDlg dialog(static_cast<int>(vl::processorCount()), pages, &RecognitionJob, this);
        dialog.SetPageResultOption(0);
        result = dialog.Run();
    }
    m_pageList = nullptr;
    list.reset();

    std::unique_ptr<CScore> score = std::move(m_recognizedScore);
    // The larger counter wins: a document at 40 that takes a score whose counter is at 900 goes on
    // from 900. The counter must not go back, or new objects would repeat ids already in use.
    if (result && score) {
        // Ids drawn by the run continue in the document.
        m_idCounter = std::max(m_idCounter, *score->GetIdCounter());
        score->SetDocument(this);
        // The old song goes before the score its parts refer to is replaced. The new one stays
        // unlinked here, and OnNewDocument links it.
        m_midi.reset();
        m_midi = std::make_unique<CMidi>();
        // An owed build was meant for the song just dropped and would otherwise be carried out on
        // the new one.
        m_owedSong.reset();
        m_score = std::move(score);
        // Texts are measured before the layout, which places them by their sizes; it settles in two passes.
        MeasureScoreTexts();
        m_score->Repaginate(nullptr);
        m_score->Repaginate(nullptr);
        // The page's words, chord names and diagrams stood where the page had room for them: the staves make
        // that room here too.
        vl::fitScoreStaffSpacesToContent(*m_score);
        // The document has no file yet: its first Save proposes the name in the first page's folder.
        SetPathName("", FALSE);
        SetTitle(job + ".zar");
        m_proposedFolder = CString(std::filesystem::path(firstPage.str()).parent_path().string());
        return TRUE;
    }
    if (m_rescanRequested.load()) {
        // Posted, not sent, so that Acquire starts after this new document has been given up and
        // the calls above have returned. A wish to scan again comes before the offer to straighten
        // a page.
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_COMMAND, ID_APP_ACQUIRE, 0);
    } else if (!m_pageToStraighten.IsEmpty()) {
        offerToStraighten(m_pageToStraighten);
    }
    return FALSE;
}

void CVelmora4Doc::offerToStraighten(const CString& path)
{
    CVelmora4App* app = GetVelmoraApp();
    if (!app || AfxMessageBox(vl::formatString(IDS_OFFER_DESKEW, {path.c_str()}),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The page opens in the image editor with its Deskew tool chosen: a line drawn along a staff line
    // turns the page level.
    if (app->OpenDocumentFile(path))
        if (CWnd* main = AfxGetMainWnd())
            main->PostMessage(WM_COMMAND, kDeskewToolCommand, 0);
}

// Leaves the measuring to the first score view that can do it, and one is enough because the sizes
// belong to the score. A document without such a view has the score measure against the screen
// itself.
void CVelmora4Doc::MeasureScoreTexts()
{
    if (!m_score)
        return;
    for (POSITION pos = GetFirstViewPosition(); pos;)
        if (auto* view = dynamic_cast<CVelmora4View*>(GetNextView(pos)))
            if (view->RemeasureTexts())
                return;
    m_score->MeasureTextsOnScreen();
}

void CVelmora4Doc::finishRecognizedScore()
{
    // The two flags together let TakeSummaryToShow answer true a single time.
    m_madeByRecognition = true;
    m_summaryShown = false;
    CPalette::Instance().SetFlags(0x800000 | 0x400000, 0);
    if (CVelmora4App* app = GetVelmoraApp())
        app->SetSettingInt(SETTING_RECOGNITION_COUNT, app->GetSettingInt(SETTING_RECOGNITION_COUNT) + 1);
    finishNewScore();
    // The recognized score exists nowhere else yet: closing it unsaved asks first.
    SetModifiedFlag(TRUE);
}

bool CVelmora4Doc::TakeSummaryToShow()
{
    if (!m_madeByRecognition || m_summaryShown)
        return false;
    // Marked as shown before the dialog exists, so a second request that arrives while it is open
    // gets false.
    m_summaryShown = true;
    return true;
}

void CVelmora4Doc::ShowRecognitionSummary(CWnd* view)
{
    CVelmora4App* app = GetVelmoraApp();
    // The application is tested first, so that its absence does not use up the one showing. The
    // showing is used up even when the preference hides the report, which keeps the signature step
    // below to once per document as well.
    if (!app || !TakeSummaryToShow())
        return;
    if (app->GetPrefBool(kPrefShowSummary)) {
        CSummaryAfterRecogDlg dialog(view);
        // The figures keep the order in which RecognitionJob stored them, and the dialog reads
        // them by position.
        std::copy(m_summary.begin(), m_summary.end(), dialog.m_summary.begin());
        const INT_PTR answer = dialog.DoModal();
        if (answer == CSummaryAfterRecogDlg::IDC_OPEN_IMAGE_EDITOR) {
            CString image;
            std::int32_t page = 0;
            // The page shown is the first image of the first part. Without a part or an image the
            // name stays empty, and no editor is opened.
            if (m_score && m_score->GetPartCount() > 0)
                m_score->GetPart(0)->GetImages().GetImageInfo(0, image, page);
            // A missing file gets the image document's own message.
            if (CDocTemplate* images = app->GetTemplateByMask(TEMPLATE_IMAGE); images && !image.IsEmpty())
                images->OpenDocumentFile(image, TRUE);
        } else if (answer == CSummaryAfterRecogDlg::IDC_OPEN_SUPER_SYSTEM) {
            if (view && view->GetSafeHwnd()) {
                // Has to come before the command, whose dialog opens in this mode.
                CEMFSystemDlg::OpenNextInSuperMode();
                view->SendMessage(WM_COMMAND, kSystemManagerCommand, 0);
            }
        }
        if (dialog.m_doNotShow)
            app->SetPrefBool(kPrefShowSummary, false);
    }
    // The recognized score's signatures are made alike once, after the report.
    if (app->GetPrefBool(kPrefLaunchUnify) && view && view->GetSafeHwnd()) {
        // Sent, not posted, so the command has finished and the views are refreshed with the
        // changed signatures.
        view->SendMessage(WM_COMMAND, kUnifySignaturesCommand, 0);
        UpdateAllViews(nullptr, 0, nullptr);
    }
}

// The defaults come first and the stored settings are laid over them; the other way round the
// defaults would wipe out what was loaded.
void CVelmora4Doc::finishNewScore()
{
    ResetAllToDefaults();
    LoadAllFromRegistry();
}

// The recovered copy opens as a document of its own, so this new document is not needed and the
// method returns FALSE even on success. The recovery flag stays set during the opening, because
// SetPathName, OnOpenDocument and openScoreFile act on it, and is cleared afterwards whether or
// not the copy opened.
BOOL CVelmora4Doc::openRecoveryCopy()
{
    CVelmora4App* app = GetVelmoraApp();
    if (CDocument* doc = app->OpenDocumentFile(app->m_recoveryPath)) {
        // A recovered copy is no file of the user's: it must be saved under a new name, and until then it
        // is named as a new document is.
        doc->SetPathName("", FALSE);
        if (CDocTemplate* docTemplate = doc->GetDocTemplate())
            docTemplate->SetDefaultTitle(doc);
        doc->SetModifiedFlag(TRUE);
        if (auto* recovered = dynamic_cast<CVelmora4Doc*>(doc))
            recovered->m_autosaver.AdoptRecoveredCopy(app->m_recoveryPath);
    }
    app->ClearActionFlag(ACTION_RECOVERY_COPY);
    return FALSE;
}

void CVelmora4Doc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    const CVelmora4App* app = GetVelmoraApp();
    const bool recovering = app && app->HasActionFlag(ACTION_RECOVERY_COPY);
    // A recovery copy is kept off the recent files list, whatever the caller asked for.
    CDocument::SetPathName(lpszPathName, bAddToMRU && !recovering);
}

// Fills an empty song with one part that has one track and one system; a song with a document and
// at least one part is kept as it is.
BOOL CVelmora4Doc::CreateMidiSong()
{
    CVelmora4App* app = GetVelmoraApp();
    if (!m_midi->GetDocument() || m_midi->GetPartCount() == 0) {
        m_midi->SetDocument(this);
        CMidiPart* part = m_midi->CreatePart(0);
        if (!part)
            return FALSE;
        part->InsertTrack(1, new CMidiTrack(m_midi->AllocateObjectId(), part, false));
        part->AppendSystem(true);
    }
    // The views are told while the new-MIDI and record flags are still set, so they can still see
    // which of the two commands made the document.
    UpdateAllViews(nullptr, kHintRecordingSetUp);
    if (app) {
        app->ClearActionFlag(ACTION_NEW_MIDI);
        app->ClearActionFlag(ACTION_MIDI_RECORD);
    }
    return TRUE;
}

// Makes an ordinary new MIDI song, then lengthens it to the application's drum pattern and gives
// its systems the pattern's beats. The flags are cleared ahead of the test, so a failure leaves
// none of them behind.
BOOL CVelmora4Doc::CreateMidiDrumDocument()
{
    CVelmora4App* app = GetVelmoraApp();
    if (app)
        app->SetActionFlag(ACTION_NEW_MIDI);
    const BOOL made = CreateMidiSong();
    if (app) {
        app->ClearActionFlag(ACTION_NEW_MIDI);
        app->ClearActionFlag(ACTION_MIDI_DRUM_DOCUMENT);
    }
    if (!made)
        return FALSE;
    if (app)
        m_drumPattern = app->m_drumPattern;
    CMidiPart* part = m_midi->GetPart(0);
    if (!part)
        return FALSE;
    // Counts the systems that are already there: with one from CreateMidiSong and a pattern of 4
    // measures, three are added. A failed append ends the method, so the loop cannot run on
    // without progress.
    while (part->GetSystemCount() < m_drumPattern.measures)
        if (!part->AppendSystem(true))
            return FALSE;
    for (CMidiSystem* system = part->GetFirstSystem(); system; system = system->GetNext())
        system->SetTimeSignature(static_cast<int>(m_drumPattern.beats), 4, 120, 8);
    return TRUE;
}

// Chooses the reader by the extension alone, not by what the file contains. If the reader fails or
// the extension is not known, the opening fails; a recording set-up from before is dropped just
// after a success.
BOOL CVelmora4Doc::OnOpenDocument(LPCTSTR lpszPathName)
{
    NotReady notReady(*this);
    if (!CDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    // While the file loads, the main frame's current view is the opening document's first view.
    if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd())) {
        POSITION pos = GetFirstViewPosition();
        if (CView* first = pos ? GetNextView(pos) : nullptr)
            main->SetActiveView(first, FALSE);
    }
    CVelmora4App* app = GetVelmoraApp();
    if (app && app->HasActionFlag(ACTION_RECOVERY_COPY))
        m_retrieved = true;
    const CString path = lpszPathName;
    CString ext = vl::pathExtension(path);
    // Drops the dot and, with the line below, the case: "Song.MID" gives ".MID" and then "mid". A
    // path without an extension is compared as a whole.
    ext = ext.IsEmpty() ? path : ext.Mid(1);
    ext.MakeLower();
    bool opened = false;
    if (ext == "mid" || ext == "midi" || ext == "rmi") {
        opened = openMidiFile(path);
    } else if (ext == "zar") {
        opened = openScoreFile(path);
    } else if (ext == "xml" || ext == "musicxml" || ext == "mxl") {
        opened = openMusicXmlFile(path);
    } else if (ext == "nif") {
        // The import fills a score of its own, which becomes the document's only when the file was taken.
        auto score = std::make_unique<CScore>();
        CVelmora4App* requests = GetVelmoraApp();
        if (CNiffImport::ImportFile(*score, this, path,
                                    requests ? &requests->GetMainThreadRequests() : nullptr)) {
            // The score has to be in place first, as the song is linked to m_score.
            m_score = std::move(score);
            createSongForScore();
            CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewScore, false);
            opened = true;
        }
    } else {
        VL_LOG_WARNING("importing %s files is not available in this build", ext.c_str());
    }
    if (!opened)
        return FALSE;
    m_recording->Clear();
    return TRUE;
}

bool CVelmora4Doc::openMidiFile(const CString& path)
{
    m_score.reset();
    m_midi = std::make_unique<CMidi>();
    // The song now comes from the file, so a build still owed must not be carried out on it.
    m_owedSong.reset();
    m_midi->SetDocument(this);
    CMidiFileReader reader(path);
    if (!reader.Read(m_midi.get())) {
        CString caption;
        caption.LoadString(IDS_MIDI_FILE_CAPTION);
        MessageBox(nullptr, reader.FormatErrorMessage(), caption, MB_OK | MB_ICONSTOP);
        return false;
    }
    // A song opened on its own is heard through the console.
    OpenMidiConsole();
    return true;
}

// A file that cannot be read leaves the document's score in place and gives its message, if it has
// one; an empty message fails without a box.
bool CVelmora4Doc::openScoreFile(const CString& path)
{
    CString message;
    std::unique_ptr<CScore> score = vl::readScoreFileShowingProgress(path, this, message);
    if (!score) {
        if (!message.IsEmpty())
            AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_score = std::move(score);
    CVelmora4App* app = GetVelmoraApp();
    if (app) {
        // A recovery copy is no score of the user's to offer again.
        if (!app->HasActionFlag(ACTION_RECOVERY_COPY))
            app->SetSettingString(SETTING_LAST_SCORE, path);
        // Pages whose image files are gone do not stop the opening; the user is told and the score
        // is kept. The check reads m_score, so it follows the take-over above.
        if (!app->HasActionFlag(ACTION_SKIP_IMAGE_CHECK) && !imageAssociationsValid())
            AfxMessageBox(IDS_INVALID_IMAGE_ASSOCIATIONS, MB_OK | MB_ICONEXCLAMATION);
    }
    // The song is owed rather than built, so the opening does not wait for it. Ids drawn before it
    // is built shift its own, as buildOwedSong logs.
    oweSongForScore(path);
    CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewScore, false);
    return true;
}

namespace {

// Lives on the opening method's stack while that waits in RunJob. The message comes back through
// it, both for a refusal and for remarks about a file that was taken.
struct MusicXmlJob
{
    CScore* score;
    CString path;
    CString message;
};

int runMusicXmlJob(CJobProgressDlg* dialog, void* argument)
{
    auto* job = static_cast<MusicXmlJob*>(argument);
    // Made on the job's thread, whose own heap the import fills.
    const vl::HeapReservation room = vl::importRoomForMusicXmlFile(job->path);
    return job->score->ImportMusicXml(job->path, dialog, job->message) ? TRUE : FALSE;
}

} // namespace

bool CVelmora4Doc::openMusicXmlFile(const CString& path)
{
    // The score is built aside on the job's worker and taken only when the whole file was read, so a
    // refused file leaves no document behind.
    auto score = std::make_unique<CScore>();
    *score->GetIdCounter() = m_idCounter;
    MusicXmlJob job{score.get(), path, CString()};
    CJobProgressDlg dialog(&runMusicXmlJob, &job);
    dialog.SetStatusText(vl::formatString(IDS_LOADING_FILE, {path.c_str()}));
    if (!dialog.RunJob()) {
        CString caption;
        caption.LoadString(IDS_MUSICXML_CAPTION);
        MessageBox(nullptr, job.message, caption, MB_OK | MB_ICONSTOP);
        return false;
    }
    // What the import had to change is told once, now that the file is read.
    if (!job.message.IsEmpty()) {
        CString caption;
        caption.LoadString(IDS_MUSICXML_CAPTION);
        MessageBox(nullptr, job.message, caption, MB_OK | MB_ICONINFORMATION);
    }
    // The import started from the document's counter, so its ids follow those already given out:
    // from 100, with 250 objects read, the document goes on from 350.
    m_idCounter = std::max(m_idCounter, *score->GetIdCounter());
    score->SetDocument(this);
    m_score = std::move(score);
    // A file that opens with a pickup keeps numbering its measures from 0 as the score is edited.
    if (m_score->GetPartCount() > 0 && m_score->GetPart(0)->GetSystemManager().GetFirstBarNumber() == 0)
        if (IPropertiesOwner* settings = GetDocumentSettings())
            settings->SetPrefInt(CSystemManager::kFirstBarNumberSetting, 0);
    createSongForScore();
    CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewScore, false);
    return true;
}

namespace {

struct MusicXmlExportJob
{
    CScore* score;
    CString path;
};

int runMusicXmlExportJob(CJobProgressDlg* dialog, void* argument)
{
    auto* job = static_cast<MusicXmlExportJob*>(argument);
    const int parts = job->score->GetPartCount();
    bool ok = true;
    // A score without parts still gets a stage of one step, so that the progress has no length of
    // zero; the export then succeeds with nothing written.
    dialog->BeginStage(std::max(parts, 1));
    for (int i = 0; i < parts; ++i) {
        // Every part is written even after one failed.
        CMusicXmlExporter exporter(job->score, job->path);
        // The call stands before "&& ok" on purpose: the other way round, the first failure would
        // keep the later parts from being exported.
        ok = exporter.ExportPart(dialog, i) && ok;
        dialog->Step(1);
    }
    dialog->EndStage();
    return ok ? TRUE : FALSE;
}

} // namespace

// Turns this document into a copy of another one's score and settings. The settings travel through
// a write stream in memory and back in, the same form they are stored in, and a failure up to
// there leaves this document's own score in place.
BOOL CVelmora4Doc::InitAsCopyOf(CVelmora4Doc& source, CPart* part)
{
    NotReady notReady(*this);
    // The base class empties the document: it runs first, so that it cannot wipe the copy.
    if (!source.m_score || !CDocument::OnNewDocument())
        return FALSE;
    std::unique_ptr<CScore> copy = source.m_score->Clone(this, part);
    if (!copy)
        return FALSE;
    CScoreWriteStream settings;
    source.WriteProperties(settings);
    CScoreReadStream in = CScoreReadStream::FromWriteStream(settings, this);
    if (!ReadProperties(in))
        return FALSE;
    // The song goes before the score is replaced, because its parts refer to that score.
    m_midi.reset();
    m_score = std::move(copy);
    m_midi = std::make_unique<CMidi>();
    m_owedSong.reset();
    m_midi->SetDocument(this);
    m_score->LinkMidi(m_midi.get());
    m_recording->Clear();
    CPalette::Instance().SyncPositions(false);
    MeasureScoreTexts();
    UpdatePerformanceStyles();
    return TRUE;
}

bool CVelmora4Doc::ExportMusicXml(const CString& path)
{
    // The progress dialog keeps handling messages, so another export or a conversion could be
    // asked for while the score is being read; m_busy turns it away.
    if (m_busy || !m_score)
        return false;
    const bool wasBusy = m_busy;
    m_busy = true;
    const int parts = m_score->GetPartCount();
    if (parts > 1) {
        CString text;
        text.LoadString(IDS_EXPORT_PARTS_SEPARATELY);
        std::string message = text.str();
        // Puts the number of parts where the text has its "%d": with 3 parts, "%d" becomes "3". A
        // text without the mark is shown unchanged.
        if (const std::size_t at = message.find("%d"); at != std::string::npos)
            message.replace(at, 2, std::to_string(parts));
        AfxMessageBox(message.c_str(), MB_OK);
    }
    MusicXmlExportJob job{m_score.get(), path};
    CJobProgressDlg dialog(&runMusicXmlExportJob, &job);
    const bool ok = dialog.RunJob() != FALSE;
    m_busy = wasBusy;
    return ok;
}

namespace {

struct MidiConversionJob
{
    CMidi* song;
    CScore* score;
    CUndoTransaction* transaction;
    const MidiConversionOptions* options;
};

int runMidiConversionJob(CJobProgressDlg* dialog, void* argument)
{
    auto* job = static_cast<MidiConversionJob*>(argument);
    return ConvertMidiSong(job->song, job->score, *job->transaction, *job->options, dialog) ? TRUE : FALSE;
}

} // namespace

// The song may come from another document, while the score and the transaction are this one's.
// False stands both for a refusal, when the document is busy or lacks a score, and for a
// conversion that failed.
bool CVelmora4Doc::RunMidiConversion(CMidi* song, const MidiConversionOptions& options)
{
    if (m_busy || !m_score || !song)
        return false;
    m_busy = true;
    MidiConversionJob job{song, m_score.get(), &GetTransaction(), &options};
    CJobProgressDlg dialog(&runMidiConversionJob, &job);
    dialog.SetStatusTextId(IDS_MIDI_CONVERTING);
    const bool converted = dialog.RunJob() != FALSE;
    m_busy = false;
    return converted;
}

bool CVelmora4Doc::imageAssociationsValid() const
{
    for (int p = 0; p < m_score->GetPartCount(); ++p) {
        const CPartImageList& images = m_score->GetPart(p)->GetImages();
        for (int i = 0; i < images.GetCount(); ++i)
            if (const CPartImage* image = images.GetAt(i)) {
                std::error_code error;
                // Given an error code, the test answers false for a path it cannot examine, where
                // the plain form would throw. The first missing file settles the answer.
                if (!std::filesystem::is_regular_file(image->fileName.str(), error))
                    return false;
            }
    }
    return true;
}

// Writes the file and nothing more; the path, the changed mark and the recovery copy are DoSave's
// business, once this has succeeded.
BOOL CVelmora4Doc::OnSaveDocument(LPCTSTR lpszPathName)
{
    if (!m_score) {
        AfxMessageBox(IDS_NO_SCORE_TO_SAVE, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CString message;
    if (!WriteScoreFile(lpszPathName, message)) {
        AfxMessageBox(message, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    return TRUE;
}

bool CVelmora4Doc::WriteScoreFile(const CString& path, CString& message) const
{
    // Without a score it returns false and leaves the message as the caller set it.
    return m_score && vl::writeScoreFile(*m_score, path, message);
}

// Brings text that is still in an open editor into the score. With a frame just that window's
// views are asked, since the others stay open; without one all of them are.
void CVelmora4Doc::CommitTextEditors(CFrameWnd* frame)
{
    for (POSITION pos = GetFirstViewPosition(); pos;)
        if (auto* view = dynamic_cast<CVelmora4View*>(GetNextView(pos)))
            if (!frame || view->GetParentFrame() == frame)
                view->CommitTextEditor();
}

BOOL CVelmora4Doc::CanCloseFrame(CFrameWnd* pFrame)
{
    CommitTextEditors(pFrame);
    return CDocument::CanCloseFrame(pFrame);
}

BOOL CVelmora4Doc::SaveModified()
{
    // Comes before the question whether anything changed: text in an open editor may be the only
    // change, and it would be lost without a word.
    CommitTextEditors();
    if (!IsModified())
        return TRUE;
    const CString name = GetPathName().IsEmpty() ? GetTitle() : GetPathName();
    switch (AfxMessageBox(vl::formatString(AFX_IDP_ASK_TO_SAVE, {name.c_str()}),
                          MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // A save that fails or is cancelled returns FALSE, so the document stays open instead of
        // closing with its changes lost.
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CVelmora4Doc::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    CommitTextEditors();
    CString path = lpszPathName ? lpszPathName : "";
    if (path.IsEmpty()) {
        CString filter;
        if (m_pDocTemplate) {
            CString name, ext;
            m_pDocTemplate->GetDocString(name, CDocTemplate::filterName);
            m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt);
            // The dialog wants pairs of text and pattern with a double bar at the end: the name
            // "Score" and the extension ".zar" give "Score|*.zar||".
            filter = name + "|*" + ext + "||";
        }
        CFileDialog dialog(FALSE, "zar", GetTitle(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter,
                           AfxGetMainWnd());
        // The dialog gets a pointer into the member's text, which stays valid while it runs. The
        // folder comes from a recognition; other documents leave the choice to the dialog.
        if (!m_proposedFolder.IsEmpty())
            dialog.m_ofn.lpstrInitialDir = m_proposedFolder.c_str();
        if (dialog.DoModal() != IDOK)
            return FALSE;
        path = dialog.GetPathName();
    }
    // Returns before anything else is changed, so after a failed write the document keeps its old
    // path and still counts as unsaved.
    if (!OnSaveDocument(path))
        return FALSE;
    if (bReplace)
        SetPathName(path);
    SetModifiedFlag(FALSE);
    m_autosaver.OnDocumentSaved();
    return TRUE;
}

// Ends the sound and takes the views' playback marks away while the views still exist, then frees
// the console. The base class comes last because it may delete this document, and no member may be
// used after it.
void CVelmora4Doc::OnCloseDocument()
{
    if (m_midi) {
        if (m_midi->IsRecording())
            m_recording->Finish();
        else
            m_midi->StopUnlessRecording();
        m_midi->SetCursorTime(-1);
        NotifyMidiViews(nullptr, static_cast<DWORD>(kHintPlayPosition), nullptr);
    }
    closeConsoleOn(m_midi.get(), m_bAutoDelete);
    CDocument::OnCloseDocument();
}

void CVelmora4Doc::OnChangedViewList()
{
    POSITION pos = GetFirstViewPosition();
    CView* only = pos ? GetNextView(pos) : nullptr;
    const CMidiConsole* console = CMidiConsole::GetConsole();
    // Decided before the base class runs, since the document may be gone afterwards. The cleared
    // position after the first view shows that there is no second one.
    const bool onlyProxy = only && !pos && console && only == static_cast<CView*>(console->GetProxy());
    // A record view that went leaves no set-up pointing at it.
    const auto attached = [this](const CView* view) {
        for (POSITION at = GetFirstViewPosition(); at;)
            if (GetNextView(at) == view)
                return true;
        return false;
    };
    for (CView* recordView : {m_recording->GetFirstView(), m_recording->GetSecondView()})
        if (recordView && !attached(recordView) && m_recording->ForgetView(recordView))
            break;
    // Without views the base closes the document and may delete it: nothing of it is touched after,
    // here nor once the proxy is taken out.
    CDocument::OnChangedViewList();
    // The console's proxy has no window of the document's own, so it must not keep the document
    // open. Removing it calls this method again with an empty list, and the base class then closes
    // the document.
    if (onlyProxy)
        RemoveView(only);
}

// Works as a switch: a console on this song is closed, one on another song is moved to this one,
// and without a console a new one is made.
void CVelmora4Doc::OpenMidiConsole()
{
    CMidi* song = GetMidi();
    if (!song)
        return;
    if (CMidiConsole* console = CMidiConsole::GetConsole()) {
        if (console->GetSong() == song) {
            console->Close();
            return;
        }
        console->AttachSong(song);
        console->ShowWindow(SW_SHOW);
        return;
    }
    auto* console = new CMidiConsole(song);
    if (!console->Create(AfxGetMainWnd())) {
        delete console;
        return;
    }
    console->ShowWindow(SW_SHOW);
}

namespace {

// The application's template whose windows show the overview.
CDocTemplate* midiTemplate()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;)
        if (CDocTemplate* candidate = app->GetNextDocTemplate(pos);
            candidate && candidate->m_pViewClass == RUNTIME_CLASS(CMidiOverView))
            return candidate;
    return nullptr;
}

} // namespace

// Opens another window on this same document with the template for the kind of view asked for.
// Returns null when there is no song, template or frame; the view may also be null when the frame
// has none.
CView* CVelmora4Doc::OpenMidiView(int kind, CMidiPart* part, CMidiTrack* track)
{
    CDocTemplate* midi =
        kind == CMidiViewOpener::kOverview ? midiTemplate() : CMidiViewOpener::GetViewTemplate(kind);
    if (!GetMidi() || !midi)
        return nullptr;
    CFrameWnd* frame = midi->CreateNewFrame(this, nullptr);
    if (!frame)
        return nullptr;
    midi->InitialUpdateFrame(frame, this, TRUE);
    CView* view = frame->GetActiveView();
    // A frame may not have an active view yet; its first pane is then taken. InitMidiView accepts
    // a null view and does nothing with it, as its casts all fail.
    if (!view)
        view = dynamic_cast<CView*>(frame->GetDlgItem(AFX_IDW_PANE_FIRST));
    InitMidiView(view, part, track);
    return view;
}

// Gives a view its part and track. The part is the one passed in, else the track's, else the
// song's first, so a view opened with a track of part 3 shows part 3. The refresh comes last, when
// both are set.
void CVelmora4Doc::InitMidiView(CView* view, CMidiPart* part, CMidiTrack* track)
{
    CMidi* song = GetMidi();
    if (auto* perPart = dynamic_cast<CMidiPerPartView*>(view)) {
        if (!part && track)
            part = track->GetPart();
        if (!part && song)
            part = song->GetPart(0);
        perPart->SetPart(part);
    }
    if (auto* perTrack = dynamic_cast<CMidiPerTrackView*>(view))
        perTrack->SetTrack(track);
    if (auto* midiView = dynamic_cast<CMidiView*>(view))
        midiView->UpdateView(nullptr, 0, nullptr);
}

void CVelmora4Doc::NotifyMidiViews(void* sender, DWORD code, CHint* hint)
{
    // A view may close its window while it hears the notice (its part is going): the others are told from
    // a copy of the list, and a view that has left the document meanwhile is passed over.
    std::vector<CView*> views;
    for (POSITION pos = GetFirstViewPosition(); pos;)
        views.push_back(GetNextView(pos));
    // The sender comes as a bare pointer and is looked for among the views by its address. If it
    // is not one of them this stays null, and every view is told.
    CView* senderView = nullptr;
    for (CView* view : views)
        if (view == sender)
            senderView = view;
    auto stillHere = [this](const CView* view) {
        for (POSITION pos = GetFirstViewPosition(); pos;)
            if (GetNextView(pos) == view)
                return true;
        return false;
    };
    for (CView* view : views) {
        // The search compares pointers without following them, which is what makes it usable for a
        // view that has been deleted meanwhile. The sender is left out because it already shows
        // its own change.
        if ((senderView && view == senderView) || !stillHere(view))
            continue;
        if (auto* midiView = dynamic_cast<CMidiView*>(view))
            midiView->UpdateView(senderView, static_cast<LPARAM>(code), hint);
        else if (auto* scoreView = dynamic_cast<CVelmora4View*>(view))
            scoreView->FollowPlayback(code, hint);
    }
}


void CVelmora4Doc::SetFrameTitleSuffix(CWnd* window, const CString& text)
{
    // "Piano" is shown as " : Piano" after the title, and an empty text takes the suffix away. A
    // window that is not a child frame is passed over.
    if (auto* frame = dynamic_cast<CChildFrame*>(window))
        frame->SetTitleSuffix(text.IsEmpty() ? CString() : " : " + text);
}
