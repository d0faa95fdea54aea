#pragma once
// CVelmora4Doc: the document of score and MIDI windows. It owns the score, its MIDI song, the undo
// history, the transaction every edit runs in and the counter from which new objects draw their ids,
// with the document's typed settings. New documents are steered by the application's action flags;
// opened ones are chosen by the file's extension.

#include "app/Autosaver.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "host/ScoreHost.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MidiSongHost.h"
#include "platform/docview/Document.h"
#include "score/records/DrumPattern.h"
#include "score/records/PaletteStateRecord.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

struct MidiConversionOptions;
class CMidi;
class CMidiPart;
class CMidiTrack;
class CDocumentRecording;
class CMultithreadProgressDlg;
class CRecogList;
class CMidiInstrumentList;
class CPageTemplateSet;
class CSystemTemplateTable;
struct CNewScoreSettings;
struct CSystemStaffLayout;
class CPart;
class CScore;
class CView;
class CWnd;

class CVelmora4Doc : public CDocument,
                     public IPropertiesOwner,
                     public IScoreHost,
                     public IMidiSongHost,
                     public IAutosaveCounter
{
    DECLARE_DYNCREATE(CVelmora4Doc)
public:
    // Integer hints of the views' updates.
    static constexpr LPARAM kHintRefresh = 0;
    static constexpr LPARAM kHintPlayPosition = 12;
    static constexpr LPARAM kHintRecordingSetUp = 13;
    static constexpr int kSummaryValues = 8;

    CVelmora4Doc();
    ~CVelmora4Doc() override;

    CScore* GetScore() const override { return m_score.get(); }
    // The song; an opened score's song is built here when first asked for.
    CMidi* GetMidi()
    {
        buildOwedSong();
        return m_midi.get();
    }
    // The song's swing and random styles follow the document's settings 8322 to 8326.
    void UpdatePerformanceStyles();
    CUndoList& GetUndoList() { return m_undoList; }
    CUndoTransaction& GetTransaction() { return m_transaction; }
    // A new id, like an edit (PrepareForEdit), comes after the owed song, which so takes the ids it would
    // have taken at once.
    std::uint32_t* GetIdCounter() override
    {
        buildOwedSong();
        return &m_idCounter;
    }

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    // A recovery copy being reopened stays out of the recent files: it is no file of the user's.
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    // Writes the score file beside the target and renames it over it only when complete.
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    // A recording finishes first; the playback console lets go of the song: the song goes with the
    // document.
    void OnCloseDocument() override;
    // A record view that left clears the recording set-up; a document whose only view left is the
    // playback console's proxy closes.
    void OnChangedViewList() override;
    // Texts still open in a score view's editor are committed first, so that they count as changes.
    BOOL SaveModified() override;
    BOOL CanCloseFrame(CFrameWnd* pFrame) override;
    // A document without a real file (new, recognized, recovered) is saved under a name the user picks;
    // texts open in the score views are committed first and saved with the rest.
    BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE) override;
    // Every score view's open text editor (only those in the frame, when one is given) turns its text
    // into the score.
    void CommitTextEditors(CFrameWnd* frame = nullptr);

    // Writes the score file at the path, leaving the document's name and modified state alone and showing
    // nothing (saves and the recovery copy); false, with the message, when it cannot be written.
    bool WriteScoreFile(const CString& path, CString& message) const;
    // Writes every score part as a MusicXML file (the per-part names when there are several, after a
    // message saying so) under a progress dialog. False when the document is busy, has no score or a
    // part could not be saved; nothing is shown then.
    bool ExportMusicXml(const CString& path);
    // Fills this new, empty document with a copy of the source's score (one part, or all for null) and
    // its document settings; the copy is untitled, unmodified and has no history.
    BOOL InitAsCopyOf(CVelmora4Doc& source, CPart* part);
    // Converts the song into this (new) document's score as the conversion command asks, on a worker under
    // a progress dialog: one undo step, false when the user cancelled (what was made stays in that step).
    bool RunMidiConversion(CMidi* song, const MidiConversionOptions& options);
    CAutosaver& GetAutosaver() { return m_autosaver; }
    // IAutosaveCounter: every committed, undone or redone step changes the score, so the document is
    // marked changed too (closing it then asks to save).
    void CountChange() override
    {
        m_autosaver.CountChange();
        SetModifiedFlag(TRUE);
    }

    // New documents without a score: an empty MIDI song with one track and one measure, or one
    // measured for the drum pattern.
    BOOL CreateMidiSong();
    BOOL CreateMidiDrumDocument();

    // MIDI views give their window a title suffix " : text".
    void SetFrameTitleSuffix(CWnd* window, const CString& text);

    bool IsScoreAttached() const;
    bool IsMidiAttached() const;

    // Transport commands (the mini console's buttons and the menus).
    static constexpr UINT kCommandPlayPause = 32869, kCommandStop = 32870, kCommandRewind = 32871;
    // Play: a recording finishes, a playing run pauses, an armed recording set-up records, else the song
    // plays (a paused run resumes, else from the time cursor).
    void Play();
    // While the song plays, its position moves by whole systems (back when negative); false when it
    // does not play.
    bool StepPlayback(int systems);
    void OnPlayPause();
    void OnMidiStop();
    void OnMidiRewind();
    void OnUpdateTransport(CCmdUI* pCmdUI);
    // "&Instrument Templates...": the templates dialog over a copy of the score's table; OK is one undo step.
    static constexpr UINT kCommandInstrumentTemplates = 32816;
    void OnInstrumentTemplates();
    // Generates a drum style from the song's percussion; the document's pattern takes its name and style.
    static constexpr UINT kCommandGenerateDrumStyle = 22466;
    void OnGenerateDrumStyle();
    // "Convert MIDI to &ZAR...": the conversion dialog over the song; OK makes a new document whose score
    // is converted from it. Offered while the song is not this document's score's own.
    static constexpr UINT kCommandConvertMidiToScore = 32890;
    void OnConvertMidiToScore();
    void OnUpdateConvertMidiToScore(CCmdUI* pCmdUI);
    // "Set Play &Range...": the play range dialog over the song; OK stores the range and rewinds.
    static constexpr UINT kCommandSetPlayRange = 32881;
    void OnSetPlayRange();
    void OnUpdateSetPlayRange(CCmdUI* pCmdUI);
    // The console's metronome button: the metronome dialog, which writes its settings itself.
    static constexpr UINT kCommandMetronome = 22474;
    void OnMetronome();
    bool IsBusy() const { return m_busy; }
    // A long operation on the document: views paint "Please Wait..." until it ends.
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsReady() const { return m_ready; }
    // Views wait for the ready byte before their start-up steps; a recovered copy is marked retrieved.
    void SetReady(bool ready) { m_ready = ready; }
    void SetRetrieved(bool retrieved) { m_retrieved = retrieved; }
    bool IsMadeByRecognition() const { return m_madeByRecognition; }

    // Recognition of a new document: the pages the user chooses become its score. False when nothing
    // was recognized (the new document is then discarded).
    BOOL RunRecognition();
    // Runs the recognition dialog and measures the chosen pages; null when the user cancels.
    virtual CRecogList* BuildPageList();
    // The job on the progress dialog's worker: recognizes the page list into a new score that the
    // document takes on the main thread once the job has ended. Non-zero for success.
    static int RecognitionJob(CMultithreadProgressDlg* dialog, void* document);
    // The score's texts measured again: on the first score view's window, or on a device compatible with
    // the screen when the document has no view yet. Virtual so that tests can see it called.
    virtual void MeasureScoreTexts();
    // The page list while a recognition runs, else null.
    CRecogList* GetPageList() const { return m_pageList; }
    // Systems, pages, largest and smallest system of the recognition (see CSummaryAfterRecogDlg).
    const std::array<std::int32_t, kSummaryValues>& GetRecognitionSummary() const { return m_summary; }
    // The summary is reported once per recognition: true the first time it is asked for.
    bool TakeSummaryToShow();
    // The score view's first update after a recognition: the System Report and what its buttons ask for
    // (image editor, System Manager), then Unify Signatures, each when its preference asks for it.
    void ShowRecognitionSummary(CWnd* view);
    static constexpr UINT kPrefShowSummary = 8249;
    static constexpr UINT kSystemManagerCommand = 32819;
    // The folder that the first Save of a recognized score proposes (the first page image's).
    const CString& GetProposedFolder() const { return m_proposedFolder; }
    bool IsRetrieved() const { return m_retrieved; }
    void ClearRetrieved() { m_retrieved = false; }
    bool HasRecordTarget() const;
    CDocumentRecording& GetRecording() { return *m_recording; }
    const CDrumPattern& GetDrumPattern() const { return m_drumPattern; }

    // The palette state that the editing palette applies while one of this document's views is active;
    // score files carry it.
    CPaletteStateRecord& GetPaletteState() { return m_paletteState; }

    // IScoreHost
    IPropertiesOwner* GetDocumentSettings() override { return this; }
    CPaletteStateRecord* GetPaletteStateRecord() override { return &m_paletteState; }
    IMidiSongHost* GetMidiSongHost() override { return this; }
    void PrepareForEdit() override { buildOwedSong(); }

    // The MIDI view of the kind (0 piano roll, 1 event list, 2 overview, 3 karaoke) in a new window of
    // the kind's template, showing the part (and the track, in a per-track view); null without a song or
    // a template for the kind (only the overview has one in the program).
    CView* OpenMidiView(int kind, CMidiPart* part, CMidiTrack* track);
    // The playback console for this document's song: opened, moved here from another song, or closed
    // when it shows this song already.
    void OpenMidiConsole();
    // A view that shows one part gets the part, else the track's part, else the song's first part; then
    // the view updates itself.
    void InitMidiView(CView* view, CMidiPart* part, CMidiTrack* track);

    // IMidiSongHost
    void NotifyMidiViews(void* sender, DWORD code, CHint* hint) override;
    CUndoTransaction* GetUndoTransaction() override { return &m_transaction; }
    std::uint32_t* GetNextIdCounter() override { return GetIdCounter(); }
    CMidiInstrumentList* GetInstrumentList() override { return m_instruments.get(); }
    bool IsRecordArmed() const override { return HasRecordTarget(); }

protected:
    DECLARE_MESSAGE_MAP()

private:
    // Puts the ready byte back on every way out of new and open.
    class NotReady
    {
    public:
        explicit NotReady(CVelmora4Doc& doc) : m_doc(doc), m_saved(doc.m_ready) { doc.m_ready = false; }
        ~NotReady() { m_doc.m_ready = m_saved; }

    private:
        CVelmora4Doc& m_doc;
        bool m_saved;
    };

    BOOL openRecoveryCopy();
    // Playback has begun: when nothing can be heard (no sound font, no sound card), the user is told why,
    // where the sound goes and where to choose a device.
    static void tellWhereTheSoundGoes();
    // Asks whether to open the page in the image editor to straighten it; Yes opens it with Deskew chosen.
    void offerToStraighten(const CString& path);
    BOOL newScoreFromDialog();
    BOOL newDrumScore();
    // Builds the score from the chosen system template; false when it cannot be made.
    bool createScoreFromLayout(const CNewScoreSettings& settings, const CSystemStaffLayout& layout,
                               const CSystemTemplateTable& table, const CPageTemplateSet& pages);
    // The document's settings start from the program's stored defaults.
    void finishNewScore();
    // The new document's score converted from the song of the pending conversion command.
    bool buildScoreFromMidi();
    // After a recognition: marks the score as recognized and counts the run.
    void finishRecognizedScore();
    bool openMidiFile(const CString& path);
    bool openScoreFile(const CString& path);
    bool openMusicXmlFile(const CString& path);
    // Every page image that a part names is there.
    bool imageAssociationsValid() const;
    // A song for the score, bound to this document.
    void createSongForScore();
    // An empty song bound to this document whose build from the score waits until something needs it
    // (playback, a MIDI view, an edit, a new id): an opened score shows without it. The room on the heap
    // for the build is sized by the score file at `path`.
    void oweSongForScore(const CString& path);
    // The owed song built from the score, with the ids it would have taken when owed.
    void buildOwedSong();

    // Declared first so that score and song, which refer to its instruments, go before it.
    std::unique_ptr<CMidiInstrumentList> m_instruments;
    std::unique_ptr<CScore> m_score;
    std::unique_ptr<CMidi> m_midi;
    // The song's build while it is owed: the id counter it starts from and the score file read.
    struct OwedSong
    {
        std::uint32_t idCounter;
        CString path;
    };
    std::optional<OwedSong> m_owedSong;
    CUndoList m_undoList;
    std::uint32_t m_idCounter = 0;
    CUndoTransaction m_transaction;
    CAutosaver m_autosaver;

    CPaletteStateRecord m_paletteState;
    bool m_busy = false;
    bool m_madeByRecognition = false;
    bool m_summaryShown = false;
    bool m_retrieved = false;
    bool m_ready = true;
    std::array<std::int32_t, kSummaryValues> m_summary{0, 0, 0, 0, 0, 0x7FFFFFFF, 0, 0};
    // Recognition: the page list while it runs, the score the job made (taken after the job ends) and
    // whether the user asked to scan a page again.
    CRecogList* m_pageList = nullptr;
    std::unique_ptr<CScore> m_recognizedScore;
    std::atomic<bool> m_rescanRequested{false};
    // The first page that failed without staves or measures (perhaps tilted), offered to the image
    // editor's Deskew when nothing was recognized.
    CString m_pageToStraighten;
    CString m_proposedFolder;
    CDrumPattern m_drumPattern;
    // Recording set-up: the views that the next recording goes into, and how it records.
    std::unique_ptr<CDocumentRecording> m_recording;
};
