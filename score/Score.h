#pragma once
// CScore: the root of a document's score model. It owns the parts in score order (every part knows its
// score and its index among them), the instrument templates, the text styles, the automatic drum-track
// assignments and the score-wide settings, and it reads and writes the score file.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"
#include "score/PageAssociation.h"
#include "score/PartImageList.h"
#include "score/ScoreObject.h"
#include "score/records/DrumStyleAssignments.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/InstrumentTemplateTable.h"
#include "score/records/PageTemplate.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CScoreDrawContext;
class ILayoutCursor;
class CLayoutPage;
class CMidi;
class CMidiInstrumentList;
class COperation;
class CPart;
class CScoreReadStream;
struct CLayoutPools;
class CScoreWriteStream;
class CStaff;
class IProgressSink;
class IQuestionSink;
class IScoreHost;
class CScoreObjectList;
class CSystemTemplateTable;
class CUndoTransaction;
class CPageTemplateSet;
struct CNewScoreSettings;
struct CSystemStaffLayout;

class CScore : public CScoreObject
{
public:
    static constexpr int kDevices = 32;
    static constexpr std::uint16_t kFullVolume = 65535;
    // Page view modes.
    static constexpr std::uint32_t kHorizontal = 0, kVertical = 1, kFacingPages = 2, kOneLine = 3;

    CScore();
    ~CScore() override;

    IScoreHost* GetDocument() const { return m_document; }
    // The document's MIDI instruments; null without a document that keeps them.
    CMidiInstrumentList* GetInstrumentList() const;
    void SetDocument(IScoreHost* document) { m_document = document; }

    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    // Null for an index outside the parts.
    CPart* GetPart(int index) const;
    CPart* FindPartById(std::uint32_t id) const;
    // -1 when the part is not this score's.
    int IndexOfPart(const CPart* part) const;
    // Takes ownership and places the part at the index (appending when past the end).
    void InsertPart(int index, CPart* part);
    void AddPart(CPart* part) { InsertPart(GetPartCount(), part); }
    // Hands the part back to the caller; it then has no score. Null when the part is not this score's.
    CPart* TakePart(const CPart* part);
    // The direct steps behind part insertion and removal (COpPartIns, COpPartDel): a new part with its
    // first grid under the ids, or a made part, placed at the index, laid out with every part, with its
    // MIDI twin when the score has one. Null when the id is 0 or a part of the score has it already.
    CPart* InsertPartAt(int index, std::uint32_t partId, const std::array<std::uint32_t, 5>& gridIds);
    void InsertPartAt(int index, CPart* part);
    // Takes the part out with its MIDI twin and destroys it. False for an index outside the parts.
    bool RemovePartAt(int index);
    // "Insert part": a new part with fresh ids through COpPartIns; null when it could not be made.
    CPart* InsertNewPart(CUndoTransaction& transaction, int index);
    // "Delete part": the part leaves the score through COpPartDel; the others are laid out again.
    void DeletePart(CPart* part, CUndoTransaction& transaction);
    CPart* GetCurrentPart() const { return m_currentPart; }
    // Null, or a part of this score.
    void SetCurrentPart(CPart* part);

    // The document's counter from which new objects draw their ids; a score without a document keeps
    // one of its own.
    std::uint32_t* GetIdCounter();

    const CString& GetTitle() const { return m_title; }
    const CString& GetComposer() const { return m_composer; }
    void SetTitle(const CString& title) { m_title = title; }
    void SetComposer(const CString& composer) { m_composer = composer; }
    // Beat note as a duration code, its dots, and beats per minute.
    void GetDefaultTempo(std::uint16_t& beat, std::uint8_t& dots, std::uint16_t& bpm) const;
    void SetDefaultTempo(std::uint16_t beat, std::uint8_t dots, std::uint16_t bpm);
    // The default tempo in quarter notes per minute.
    int GetDefaultTempoInQuarters() const;
    // Only index 0 is a parameter.
    std::uint32_t GetParam(int index) const { return index == 0 && m_param0 ? 1 : 0; }
    void SetParam(int index, std::uint32_t value);
    std::uint16_t GetVolumeLeft(int device) const { return m_volumesLeft[static_cast<size_t>(device)]; }
    std::uint16_t GetVolumeRight(int device) const { return m_volumesRight[static_cast<size_t>(device)]; }
    void SetVolumes(int device, std::uint16_t left, std::uint16_t right);
    // Pan and volume of the percussion instrument as the file keeps them.
    std::uint32_t GetPercussionPan() const { return m_percussionPan; }
    std::uint32_t GetPercussionVolume() const { return m_percussionVolume; }
    void SetPercussionPanAndVolume(std::uint32_t pan, std::uint32_t volume);
    std::uint32_t GetPageViewMode() const { return m_pageViewMode; }
    // Lays every part out again for the mode.
    void SetPageViewMode(std::uint32_t mode);
    // Makes the song this score's MIDI twin and has it rebuilt from the score; nothing when it already is.
    void LinkMidi(CMidi* song);
    // The 32 left and right device volumes go to the song's console.
    void ApplyOutputVolumes(CMidi& song) const;
    std::uint32_t GetLayoutGeneration() const { return m_layoutGeneration; }
    // After 4294967295 comes 1: 0 never names a layout.
    void AdvanceLayoutGeneration();

    // Layout: the pools that every part's rows and lines draw from, and all pages of all parts in part
    // order, each numbered with its index here.
    CLayoutPools& GetLayoutPools() { return *m_layoutPools; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CLayoutPage* GetPage(int index) const;
    // -1 for a page that is not the score's.
    int IndexOfPage(const CLayoutPage* page) const;
    // Lays out the part's pages again (all parts for null), in one line in the single-line view mode.
    void Repaginate(CPart* part);
    // Every part measures its texts and lyrics with the context (bound to a DC).
    void MeasureTexts(CScoreDrawContext& context);
    // The same with a screen-compatible DC, where no view measures them; false when none can be made.
    bool MeasureTextsOnScreen();
    void CollectPages();
    // Every page lays out again each line that a change left not laid out (CLayoutPage::RelayoutLines).
    void UpdateAllPages();
    // Lays the parts out when none has pages yet (a score just read or built).
    void EnsurePages();
    // The drawing context learns every page of every part, in order, for the page view mode.
    void RegisterGeometry(CScoreDrawContext& context);
    // Every registered page whose sheet meets the clip rectangle (device units; none draws all).
    void DrawPages(CScoreDrawContext& context, const ILayoutCursor* cursor, const CRect* clip);
    // The image pane's drawing: each part, up to the number of slot lists, draws its pages that meet the
    // clip as their scanned images.
    void DrawPageImages(CScoreDrawContext& context, const CRect* clip, std::vector<CPartImageSlots>& slots);

    CInstrumentTemplateTable& GetInstrumentTemplates() { return m_instrumentTemplates; }
    const CInstrumentTemplateTable& GetInstrumentTemplates() const { return m_instrumentTemplates; }
    CETextStyleMgr& GetTextStyles() { return m_textStyles; }
    const CETextStyleMgr& GetTextStyles() const { return m_textStyles; }
    CDrumStyleAssignments& GetDrumAssignments() { return m_drumAssignments; }
    const CDrumStyleAssignments& GetDrumAssignments() const { return m_drumAssignments; }
    const CPageTemplate& GetDefaultPageTemplate() const { return m_defaultPageTemplate; }
    void SetInstrumentTemplates(const CInstrumentTemplateTable& templates)
    {
        m_instrumentTemplates = templates;
    }
    // The part that carries the automatic drum track; null when none does.
    CPart* GetDrumPart() const { return m_drumPart; }
    // Copies the assignments (null clears them); a part given becomes current and carries the drum track.
    void SetDrumAssignments(const CDrumStyleAssignments* assignments, CPart* part);

    // Score-wide edits, recorded as operations when the transaction keeps undo. Those that grow the score
    // record refuse (false, telling the user through the sink when there is one) a change after which the
    // record would no longer fit the score file, so that the score stays savable.
    void ChangeDefaultTempo(CUndoTransaction& transaction, std::uint16_t beat, std::uint8_t dots,
                            std::uint16_t bpm);
    void ChangeParam(CUndoTransaction& transaction, int index, std::uint32_t value);
    bool ChangeTitleComposer(CUndoTransaction& transaction, const CString& title, const CString& composer,
                             IQuestionSink* questions = nullptr);
    bool ChangeTextStyles(CUndoTransaction& transaction, const CETextStyleMgr& styles,
                          IQuestionSink* questions = nullptr);
    bool ChangeInstrumentTemplates(const CInstrumentTemplateTable& templates, CUndoTransaction& transaction,
                                   IQuestionSink* questions = nullptr);
    // A first system in 2/4 time plays at 60 quarters a minute by default.
    void SetTempoForTwoFour(CUndoTransaction& transaction);
    // Every staff of every part changes its spanners of the kind (CStaff's row-wide changes), all in one
    // undo step: "Dynamics properties" for hairpins and crescendo lines of a direction, "Trill
    // properties", "Accelerando/descelerando properties" for the tempo changes of a kind.
    void ChangeDynamicsVelocities(CUndoTransaction& transaction, std::int32_t kind, std::int32_t begin,
                                  std::int32_t end);
    void ChangeHairpinVelocities(CUndoTransaction& transaction, std::int32_t kind, std::int32_t begin,
                                 std::int32_t end);
    void ChangeTrillValue(CUndoTransaction& transaction, std::int32_t value);
    void ChangeAccelerandoTempi(CUndoTransaction& transaction, std::int32_t kind, std::int32_t begin,
                                std::int32_t end);
    // The marks of every measure of every part (CMeasure's changes of the same names), each command one
    // undo step: "Edit tempo" for the tempo marks (answering whether any changed), "Dynamic symbol
    // properties", "Tempo properties"; the arpeggios and text styles within the step the caller has open.
    bool DeleteUnsetTempoMarks(CUndoTransaction& transaction);
    bool CompressTempos(CUndoTransaction& transaction, double factor);
    void ChangeDynamicsSymbols(CUndoTransaction& transaction, std::int32_t volume, std::int32_t kind);
    void ChangeTempoSymbols(CUndoTransaction& transaction, std::int32_t tempo, std::int32_t kind);
    void ChangeArpeggios(CUndoTransaction& transaction, std::int32_t value);
    void ResetTextStyles(CUndoTransaction& transaction, std::uint16_t style);
    void SetSelectedTextStyle(CUndoTransaction& transaction, std::uint16_t style);
    void RemapTextStyles(CUndoTransaction& transaction, const std::map<std::uint16_t, std::uint16_t>& styles);
    // The text style dialog's names: texts of style `index` go to style 0; selected texts take `index`.
    void ReplaceTextStyle(CUndoTransaction& transaction, std::uint16_t index)
    {
        ResetTextStyles(transaction, index);
    }
    void SetSelectedTextsStyle(CUndoTransaction& transaction, std::uint16_t index)
    {
        SetSelectedTextStyle(transaction, index);
    }

    // A new score for the document whose parts are copies of the given part, or of all parts, each with
    // fresh ids from the document's counter; the copy of the current part is current. The instrument
    // templates, text styles and drum-track assignments come along. Null when a part cannot be copied.
    std::unique_ptr<CScore> Clone(IScoreHost* document, CPart* part);
    // Instrument templates and text styles.
    void CopyStylesFrom(const CScore& other);

    // MusicXML: reads a partwise file into one new part of this score, a score of its own that no document
    // shows yet, then lays it out. False, with a message that names the file and the cause, when the file
    // is refused; the caller then throws the score away.
    bool ImportMusicXml(const CString& path, IProgressSink* progress, CString& message);

    // Recognition. Takes the first part of a recognized page's score: as a new part, or (when newPart is
    // false and the score has parts) merged into the last part, its images, page templates and grid
    // appended there, staves paired from the bottom or the top. The page score is left without parts.
    void MergeRecognizedPage(CScore& page, bool newPart, bool pairFromBottom);
    // Every part finishes its recognized grid (one progress step each), then the parts are laid out.
    void FinishRecognizedParts(std::uint32_t option, IProgressSink* progress);
    // After the finish, with the run's transaction: every staff's hidden leading measures take the
    // spacing of its first shown one.
    void UpdatePartsAfterRecognition(CUndoTransaction& transaction);
    // Score-wide passes over every part: "Change velocity" gives every note its default velocity
    // (answering whether any changed); stems refresh their geometry; systems respace; events are timed;
    // bars renumbered; clef links and key chains rebuilt.
    bool ResetVelocity(CUndoTransaction& transaction);
    void RefreshStemGeometry();
    void RespaceAll(CUndoTransaction* transaction);
    // Within the caller's step, over the measures that hold a selection in every part: beams rebuilt
    // (CMeasure::RebuildBeams), resp. their systems respaced; false when no measure holds one.
    bool ApplyAutoBeams(CUndoTransaction& transaction);
    bool ApplyAutoSpacing(CUndoTransaction& transaction);
    void ComputeEventTimes();
    void RenumberMeasures();
    void RelinkClefsAndKeys();
    // More passes over every part. "Change velocity": every measure spreads its note velocities by the
    // factor (CMeasure::ScaleNoteVelocities); whether any changed. "Slur properties": every slur takes the
    // extension. Within the caller's step: tuplets of the counts take the text; tuplets over the beams
    // of the rhythm pattern (CStaff::TupletsFromBeams); ossia staves show only their ossia measures.
    bool ChangeVelocity(CUndoTransaction& transaction, double factor);
    void ChangeSlurExtension(CUndoTransaction& transaction, std::int32_t percent, bool on);
    void ChangeTupletTexts(CUndoTransaction& transaction, std::int32_t actual, std::int32_t normal,
                           const CString& text);
    void TupletsFromBeams(CUndoTransaction& transaction, const CString& pattern, std::int32_t actual,
                          std::int32_t normal, const CString& text);
    // Within the caller's step: parameter `index` of every stem (and rest, with `withRests`) of every part.
    void ChangeDurationParams(CUndoTransaction& transaction, int index, std::int32_t value, bool withRests);
    void SyncOssiaStaves(CUndoTransaction& transaction);
    // Parameter 0 of every system of every part takes the value (not recorded), and the parts are laid
    // out again.
    void ApplySpacing(std::int32_t value);
    // Every system tells its MIDI twin again whether it plays its time signature's length (after the
    // document's "play as written" setting changed).
    void RefreshPlaybackLengthFlags();
    // A scanned page (numbered from 1) of the file for image slot `image` of the part at the index. False
    // for no such part or a slot or page the score file cannot hold (see CPart::AddImage).
    bool AddPartImage(int partIndex, int image, const CString& fileName, std::int32_t pageNumber);
    // One list of picture slots per part, one slot per image of the part, all empty.
    void GetImagesInfo(std::vector<CPartImageSlots>& slots) const;
    // Appends one record per layout page of every part, in part and page order: the scanned page the
    // page's image slot holds (its file's page count, or -1 when the file was not read), else an empty
    // record.
    void BuildPageAssociations(std::vector<CPageAssociation>& list) const;
    // "Delete selection" over all parts: every part's grid deletes its selected elements and the columns
    // left with no shown measure (never a part's last one), within the caller's undo step.
    void DeleteSelection(CUndoTransaction& transaction);
    // The styles after the five standard ones take the percentage of their font height (truncated), and
    // every part scales its layout by it, all in the caller's undo step. False when the styles are
    // refused (see ChangeTextStyles).
    bool ScaleTextStyles(CUndoTransaction& transaction, int percent);
    // Texts measured, every part laid out, twice: the second pass sees the sizes of the first.
    void RelayoutAll(CScoreDrawContext& context);
    // Clefs that repeat the clef in force go, in every part.
    void RemoveRedundantClefs(CUndoTransaction& transaction);
    // Every object of every part, then the score itself.
    void AppendToList(CScoreObjectList& list) override;
    // After fresh ids: every part's grid names its part by the part's new id.
    void UpdatePartIds();

    // A new score from the new-score settings. The system template of the settings names a template score
    // of the program's Templates folder, which is read; the table's last (custom) entry instead builds
    // one part from the staff layout. Then title, composer and default tempo from the settings and the
    // page templates for every part. False (the score to be discarded) for a template that does not exist
    // or cannot be read.
    bool CreateFromTemplate(IScoreHost* document, const CNewScoreSettings& settings,
                            CSystemStaffLayout layout, const CPageTemplateSet& templates,
                            const CSystemTemplateTable& table);
    // "Insert part": a new part at the index set up from the settings and the staff layout.
    CPart* InsertPartFromSettings(int index, CUndoTransaction& transaction, const CNewScoreSettings& settings,
                                  const CSystemStaffLayout& layout, const CPageTemplateSet& templates);
    // Every part takes the paper and the four fixed templates of the set (its recognized pages stay), one
    // progress step per part (the sink may be null).
    void ApplyPageTemplatesToParts(CUndoTransaction& transaction, const CPageTemplateSet& templates,
                                   bool keepWidths, IProgressSink* progress);
    // The path of a template score named by the system-template table: a plain file name in the program's
    // Templates folder. Empty for a name with a folder part, or one that is not a plain file there.
    static CString TemplateScorePath(const CString& fileName);

    // Fills this empty score from a whole score file held by the stream (header included). False when
    // the file is not a score file, is of a version this program cannot read, or is damaged; `message`
    // then says why for the user, and the score holds no parts and is to be discarded.
    bool LoadFromStream(IScoreHost* document, CScoreReadStream& stream, CString& message);
    // The whole file: header, the score record (with the document's settings and palette state), then
    // every part with its staves and systems. False when some record cannot be framed.
    bool Write(CScoreWriteStream& stream) const;

private:
    void RenumberParts();
    // The part's MIDI twin made in the song twin at the part's place, or taken out and destroyed.
    void addMidiTwin(CPart* part);
    void removeMidiTwin(CPart* part);
    // After the header: the records and the loading steps. False, with the message, on damage.
    bool Load(CScoreReadStream& stream, CString& message);
    // The common steps of every load: parts in the listed order, links, grids, fresh ids, finishing.
    bool LinkLoaded(CScoreReadStream& stream, CScoreObjectList& list,
                    const std::vector<std::uint32_t>& partIds, bool legacy, CString& message);
    void ReadBody(CScoreReadStream& stream);
    void WriteBody(CScoreWriteStream& stream) const;
    // Drops every part after a failed load, together with the loaded objects no part took.
    void DiscardLoad(CScoreObjectList& list);
    // Whether the score record still fits with these in place of the score's own (null: the score's).
    bool RecordFits(const CString* title, const CString* composer, const CInstrumentTemplateTable* templates,
                    const CETextStyleMgr* styles) const;
    bool refuseOversizedRecord(IQuestionSink* questions) const;
    // Runs the operation in the transaction, opening a level of its own when none is open.
    void execute(CUndoTransaction& transaction, COperation* operation, UINT nameId);
    // Runs the change on every staff of every part inside one level named by the id.
    void changeEveryStaff(CUndoTransaction& transaction, UINT nameId,
                          const std::function<void(CStaff&)>& change);

    IScoreHost* m_document = nullptr;
    CInstrumentTemplateTable m_instrumentTemplates;
    CETextStyleMgr m_textStyles;
    std::array<std::uint16_t, kDevices> m_volumesLeft;
    std::array<std::uint16_t, kDevices> m_volumesRight;
    CDrumStyleAssignments m_drumAssignments;
    CPart* m_currentPart = nullptr;
    CPart* m_drumPart = nullptr;
    std::uint32_t m_currentPartId = 0;
    // Before the parts, so that the records their layouts hold go back before the pools go.
    std::unique_ptr<CLayoutPools> m_layoutPools;
    std::vector<CLayoutPage*> m_pages;
    std::vector<std::unique_ptr<CPart>> m_parts;
    CPageTemplate m_defaultPageTemplate;
    std::uint32_t m_layoutGeneration = 1;
    std::uint32_t m_pageViewMode = kVertical;
    std::uint16_t m_tempoBeat = 4;
    std::uint8_t m_tempoDots = 0;
    std::uint16_t m_tempoBpm = 120;
    CString m_title;
    CString m_composer;
    bool m_param0 = false;
    std::uint32_t m_percussionPan = 0;
    std::uint32_t m_percussionVolume = 0;
    std::uint32_t m_idCounter = 0;
};
