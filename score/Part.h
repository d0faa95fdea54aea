#pragma once
// CPart: one part of the score: the grid of systems and staves held by its system manager, the page
// templates that size its pages, the scanned page images it was recognized from, its name and four header
// parameters. It is written as one `part` record followed by the records of its staves and systems.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"
#include "score/PartImageList.h"
#include "score/ScoreObject.h"
#include "score/SystemManager.h"
#include "score/records/PageTemplate.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CArticulationSet;
class CScoreDrawContext;
class CScoreSelection;
class ILayoutCursor;
class CLayoutLine;
class CLayoutPage;
class CMeasure;
class CPlayOrder;
class CScore;
class CScoreObjectList;
class CScoreWriteStream;
class CStaff;
class CSystem;
class CUndoTransaction;
class IProgressSink;
struct CNewScoreSettings;
struct CSystemStaffLayout;

class CPart : public CScoreObject
{
public:
    static constexpr int kParamCount = 4;
    // The ids of a new part's first grid: its staff, its system, their measure, the system's start and
    // end barlines.
    using GridIds = std::array<std::uint32_t, 5>;

    explicit CPart(std::uint32_t id);
    ~CPart() override;

    CScore* GetScore() const { return m_score; }
    // Set by the score that takes the part; null while the part is cloned or loaded.
    void SetScore(CScore* score) { m_score = score; }
    std::uint32_t GetIndex() const { return m_index; }
    void SetIndex(std::uint32_t index) { m_index = index; }
    // The grid's staff records name the part by this id, so both change together.
    void SetPartId(std::uint32_t id);

    CSystemManager& GetSystemManager() { return m_manager; }
    const CSystemManager& GetSystemManager() const { return m_manager; }
    CStaff* FindStaffById(std::uint32_t id) const { return m_manager.FindStaffById(id); }
    CLongChunkData* FindSpannerById(std::uint32_t id) const { return m_manager.FindSpannerById(id); }
    CSystem* FindSystemById(std::uint32_t id) const;
    // Fills the order in which the systems are played, through repeats, endings and jumps.
    void BuildPlayOrder(CPlayOrder& order) const;

    const CString& GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }
    // 0 show title and 1 show composer (0/1), 2 and 3 the heights of the title and composer areas; other
    // indices read 0 and are not stored.
    std::uint32_t GetParam(int index) const;
    void SetParam(int index, std::uint32_t value);

    // One staff and one system under the ids: the grid of a part just inserted.
    void CreateGrid(const GridIds& ids);
    // Through the transaction, recorded when it keeps undo.
    void ChangeParam(CUndoTransaction& transaction, int index, std::uint32_t value);
    void ChangeName(CUndoTransaction& transaction, const CString& name);
    // New page templates, the pages laid out again; with keepWidths every system keeps its share of its
    // line. The progress sink may be null.
    void ChangePageTemplates(CUndoTransaction& transaction, const CPageTemplateSet& templates,
                             bool keepWidths, IProgressSink* progress);
    // Within the level CScore::DeletePart opened: the part leaves its score (undo brings it back whole),
    // then that level is closed.
    void Delete(CUndoTransaction& transaction);
    // A new part's set-up from the new-score settings: header flags, name, the systems and staves of the
    // layout with their templates, brackets, clefs, keys and a 4/4 time signature, the page templates,
    // and the measures of every line.
    void SetUpFromSettings(CUndoTransaction& transaction, const CNewScoreSettings& settings,
                           const CSystemStaffLayout& layout, const CPageTemplateSet& templates);
    // Clefs and key signatures (the settings' second per-staff value: sharps above 0, flats below) when
    // the settings ask for them; the spacing of every staff from each staff's layout record.
    void SetUpStaves(CUndoTransaction& transaction, const CNewScoreSettings& settings,
                     const CSystemStaffLayout& layout);
    // From the first to the last system, line by line: n systems share the room of their line (n below 1
    // counts as 1), the part laid out again after each line.
    void SetMeasuresPerLine(CUndoTransaction& transaction, int firstSystem, int lastSystem, int n);
    // Every system's parameters and width scaled by the percentage, and the page templates with them,
    // each system keeping its share of its line.
    void ScaleLayout(CUndoTransaction& transaction, int percent);
    // The end of a recognized part, recorded nowhere: the grid's clean-up (one progress step per staff),
    // then instrument templates (and names, past three staves) by the number of main staves, tablature
    // staves unnamed with a guitar or bass template by their strings.
    void FinishRecognition(IProgressSink* progress);
    // The least common multiple of every staff's subdivision; 1 without staves.
    int GetSubdivision() const;

    CPageTemplateSet& GetPageTemplates() { return m_pageTemplates; }
    const CPageTemplateSet& GetPageTemplates() const { return m_pageTemplates; }
    CPartImageList& GetImages() { return m_images; }
    const CPartImageList& GetImages() const { return m_images; }

    // Layout pages, in page order; null out of range.
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CLayoutPage* GetPage(int index) const;
    CLayoutPage* GetFirstPage() const { return GetPage(0); }
    CLayoutPage* GetLastPage() const { return GetPage(GetPageCount() - 1); }
    bool IsFirstPage(const CLayoutPage* page) const { return page && page == GetFirstPage(); }
    CLayoutPage* GetPreviousPage(const CLayoutPage* page) const;
    CLayoutPage* GetNextPage(const CLayoutPage* page) const;
    void AppendPagesTo(std::vector<CLayoutPage*>& pages) const;
    // Breaks the grid into lines and pages again (into one line for the single-line view).
    void LayoutPages(bool singleLine);
    // Has the score lay this part's pages out again.
    void Repaginate();
    // After an edit inside the measures of one line's systems that left their barlines alone: the line
    // alone is placed again when no line moves (CSystemManager::RelayoutLine); false when the pages must
    // be laid out again.
    bool RelayoutLine(CLayoutLine& line);
    // Every system measures its texts and lyrics with the context (bound to a DC).
    void MeasureTexts(CScoreDrawContext& context) { m_manager.MeasureTexts(context); }
    // One column with a selected voice in the whole part is split into a column per selected voice;
    // several are merged, run by run, on every staff; none changes nothing.
    void MergeOrSplitSelectedEvents(CUndoTransaction* transaction);
    // The staff selection edits of the same names on every staff, inside the caller's step: splitting
    // and merging the selected columns, beaming and flipping the selected stems, exchanging the voice
    // numbers of selected voices, turning half beams over and replacing articulations of selected stems.
    void SplitSelectedVerticalEvents(CUndoTransaction* transaction);
    void MergeSelectedVerticalEvents(CUndoTransaction* transaction);
    void BeamSelection(CUndoTransaction* transaction);
    bool ChangeSelectedStems(CUndoTransaction* transaction);
    void SwapSelectedVoiceNumbers(CUndoTransaction* transaction);
    void ToggleSelectedStemFlag(CUndoTransaction* transaction);
    void ChangeSelectedArticulations(CUndoTransaction* transaction, const CArticulationSet& articulations);
    // Every column of the part takes its default voice order (CMeasure::SetDefaultVoices).
    void ResetVoices(CUndoTransaction* transaction);
    // The selected stems and rests of every measure move by staff steps and by staves
    // (CMeasure::MoveSelectedVertically), inside the caller's step.
    void NudgeSelection(CUndoTransaction* transaction, int steps, int staves);
    // Every row of every page adds the measures inside the selection's band.
    void AddRectToSelection(CScoreSelection& selection, CScoreDrawContext& context) const;
    // Every row of every page adds the areas inside the band whose elements pass the filter.
    void SelectInRect(CScoreSelection& selection, CScoreDrawContext& context, DWORD mode, UINT tool,
                      DWORD extra) const;
    void ClearPages();
    void RegisterGeometry(CScoreDrawContext& context);
    void DrawPages(CScoreDrawContext& context, const ILayoutCursor* cursor, const CRect* clip);
    // Each page that meets the clip as an image page with its scanned image (page i shows image slot i),
    // the picture made at the context's zoom into the slot on first use.
    void DrawPageImages(CScoreDrawContext& context, const CRect* clip, CPartImageSlots& slots);

    // The first line of the pages that shows the bar number (the system); null when none does.
    CLayoutLine* FindLineByMeasureNumber(std::int32_t number) const;
    CLayoutLine* FindLineBySystem(const CSystem* system) const;
    // `lines` new lines at the end, each of n systems (n below 1 counts as 1) sharing the room of the
    // line, with the layout parameters of the system before them.
    void AppendLines(CUndoTransaction& transaction, int lines, int n);
    // Parameter 0 of every system, and spaces above and below (parameters 0 and 1) of every measure.
    void ApplySpacingToAll(CUndoTransaction& transaction, std::int32_t systemSpacing, std::int32_t spaceAbove,
                           std::int32_t spaceBelow);
    // The grid's HideVoices, then the part's pages laid out again.
    void HideVoices(CUndoTransaction& transaction, const CSystemManager::VoiceFlags& shown);
    // The first system's left indent (parameter 1) takes the value, every other system's 0; every right
    // indent (parameter 2) 0.
    void ResetSystemParams(CUndoTransaction& transaction, std::int32_t firstIndent);
    // The slot takes the scanned page (numbered from 1) of the file; an empty name empties it. False,
    // nothing changed, for a slot or page beyond what the score file can hold.
    bool AddImage(int index, const CString& fileName, std::int32_t pageNumber);
    // One empty picture slot per image.
    void GetImagesInfo(CPartImageSlots& slots) const;

    // Owned by the score that holds it.
    bool HasOwner() const override { return m_score != nullptr; }
    // The record; pending links: 0 the staff ids, 1 the system ids, in grid order.
    void Read(CScoreReadStream& stream) override;
    // Keeps each listed staff and system for its place in the grid.
    void ResolveLinks(CScoreObject* object) override;
    // Puts the staves and systems kept by ResolveLinks into the grid, staves first. False, and the grid
    // left as it was, when a listed staff or system is missing, is listed twice, belongs to another grid
    // already, or a staff and a system do not name the same measure for the cell they share.
    bool AttachLoadedGrid();
    // Filled one id at a time by the reader of older files: a staff or system id and its empty place.
    void AddPendingStaffId(std::uint32_t id);
    void AddPendingSystemId(std::uint32_t id);
    void AfterLoad() override;
    // The systems with their contents, the staves with theirs, then the part itself.
    void AppendToList(CScoreObjectList& list) override;
    // The part record, then the records of every staff and every system with their contents.
    bool WriteRecord(CScoreWriteStream& stream);

    // A copy of the part, read back from its own records, whose objects all draw fresh ids from the
    // target's counter. It has no score until the caller adds it. Null when the copy cannot be made.
    CPart* Clone(CScore* target);
    // The part's records (WriteRecord's bytes) read back into a part for the target score, its grid
    // linked and every object finished as after loading; with freshIds every object then draws a new id
    // from the target's counter, else the ids of the records stay. Null when the records are refused.
    static CPart* FromRecords(std::vector<BYTE> records, CScore* target, bool freshIds);
    // WriteRecord's bytes; empty when a record could not be written.
    std::vector<BYTE> TakeRecords();

private:
    template <class Fn> void forEachStaff(Fn fn)
    {
        for (int s = 0; s < m_manager.GetStaffCount(); ++s)
            if (CStaff* staff = m_manager.GetStaff(s))
                fn(*staff);
    }
    // The staff's key from the new-score settings (sharps above 0, flats below) in its first measure.
    void setUpKeySignature(CUndoTransaction& transaction, CMeasure& first, std::int32_t key);

    CScore* m_score = nullptr;
    CSystemManager m_manager;
    // After the grid, so that pages (whose rows refer to measures) go first.
    std::vector<std::unique_ptr<CLayoutPage>> m_pages;
    std::uint32_t m_index = 0;
    CString m_name;
    std::uint8_t m_showTitle = 0;
    std::uint8_t m_showComposer = 0;
    std::uint32_t m_titleHeight = 0;
    std::uint32_t m_composerHeight = 0;
    CPageTemplateSet m_pageTemplates;
    CPartImageList m_images;
    // Filled while a load links its objects.
    std::vector<CStaff*> m_loadedStaves;
    std::vector<CSystem*> m_loadedSystems;
};
