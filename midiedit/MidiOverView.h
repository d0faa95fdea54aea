#pragma once
// CMidiOverView: the MIDI view a song opens in: one row per track of a part, one column per measure of
// the part's systems. Each cell draws the notes of one measure as small bars, like a piano roll squeezed
// into the cell and scaled to the pitch range of its track; a measure that repeats the one before shows
// the repeat sign. The user selects whole tracks, the whole part or notes, moves between parts, snaps
// and quantises, and deletes a track.

#include "midiedit/MidiViewBase.h"

#include <functional>
#include <vector>

class CMidiTrack;

class CMidiOverView : public CMidiViewBase
{
    DECLARE_DYNCREATE(CMidiOverView)
public:
    // Where a row's notes lie: the keys at its bottom and top edge and row units per key.
    struct PitchRange
    {
        double scale = 0.0;
        int low = 0;
        int high = 0;
    };
    static constexpr int kRowHeight = 256;
    // Half the least height of a note bar, in row units.
    static constexpr int kMinHalfHeight = 3;
    static constexpr UINT kCommandToggleFirstTrack = 32940;

    CMidiOverView();

    void SetPart(CMidiPart* part) override;
    int GetFirstRow() const override { return m_firstTrackShown ? 0 : 1; }
    int GetRowEnd() const override;
    int GetRowFontHeight() const override { return kRowHeight / 2; }
    int GetRowHeight(int) const override { return kRowHeight; }
    CMidiMeasure* GetRowMeasure(CMidiSystem* system, int row) const override;
    void GetItemText(CString& text, const CMidiRect* rect) const override;
    void FillMeasureRect(CMidiMeasureRect& cell, CMidiMeasure* measure, int row) override;
    void BuildMeasureRects() override;
    void DrawRowHeader(CDC* dc, int top, int bottom, int row) override;
    void SelectInRect(const CRect& rect) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

    // The one selected track among the shown rows; null when none or several are.
    CMidiTrack* GetSelectedTrack() const;
    bool IsFirstTrackShown() const { return m_firstTrackShown; }
    const std::vector<PitchRange>& GetPitchRanges() const { return m_ranges; }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnSelectAll();
    void OnDeleteTrack();
    void OnUpdateDeleteTrack(CCmdUI* pCmdUI);
    void OnSnapCommand(UINT id) override;
    // The clipboard commands and the velocity and duration scaling, on the shown part.
    void OnEditCommand(UINT id);
    void OnUpdateEditCommand(CCmdUI* pCmdUI);
    void OnNextPage();
    void OnPrevPage();
    void OnToggleFirstTrack();
    void OnUpdateToggleFirstTrack(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    // The track of the header row under the point when a click there selects it; null elsewhere.
    CMidiTrack* headerTrackAt(CPoint point) const;
    void showPart(CMidiPart* part);
    // One undo step around an edit of the part (edit layer only): a failed edit is taken back; a
    // successful one writes the measures it changed back into the score part of a score's own song, or
    // gives a song's own part its events' instruments again. Then every view is told.
    void runEdit(UINT stepName, bool wholePart, const std::function<bool(CMidiPart*)>& edit);

    bool m_firstTrackShown = false;
    std::vector<PitchRange> m_ranges;
};
