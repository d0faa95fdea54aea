#pragma once
// CScoreSelection: what the user has selected in the score view: the hit areas of the picked elements,
// the elements behind them and the measures picked whole. Areas are kept by pool index with the owner
// they had, because the pool moves its records when it grows and reuses freed ones: an entry whose
// record is no longer live or has another owner is dropped.

#include "platform/core/Geometry.h"

#include <vector>

class CChunk;
class CHitAreaPool;
class CLayoutArea;
class CMeasure;
class CSelectionRect;
class CSystemManager;

// What draws the marks of a selection: the score view's cursor.
class ISelectionPainter
{
public:
    virtual ~ISelectionPainter() = default;
    virtual void DrawAreaHighlight(CLayoutArea* area, bool show, bool useActiveStaff) = 0;
    virtual void SetObjectHighlight(CMeasure* measure, bool show) = 0;
};

class CScoreSelection
{
public:
    // The selection filter's kinds (the palette's mode bits that exclude each other).
    static constexpr DWORD kFilterMask = 0x30BF58;

    CScoreSelection() = default;
    CScoreSelection(const CScoreSelection&) = default;
    CScoreSelection& operator=(const CScoreSelection&) = default;
    virtual ~CScoreSelection() = default;

    void Clear();
    void ClearAreas() { m_areas.clear(); }
    void ClearChunks() { m_chunks.clear(); }
    void AddArea(const CLayoutArea* area);
    void AddMeasure(CMeasure* measure);
    // The part's collectors add elements picked without an area.
    void AddChunk(CChunk* chunk) { m_chunks.push_back(chunk); }
    bool IsEmpty() const { return m_areas.empty() && m_chunks.empty() && m_measures.empty(); }

    // Drops the entries whose records went back to the pool or serve another element now.
    void DropStaleAreas();
    // The live areas, in the order added.
    std::vector<CLayoutArea*> GetAreas() const;
    int GetAreaCount() const { return static_cast<int>(m_areas.size()); }
    const std::vector<CChunk*>& GetChunks() const { return m_chunks; }
    const std::vector<CMeasure*>& GetMeasures() const { return m_measures; }

    // The band the selection was made with (not owned; null once the band is gone) and its device
    // corners when attached, which stay.
    void SetBand(const CSelectionRect* band);
    const CSelectionRect* GetBand() const { return m_band; }
    RECT GetBandCorners() const { return m_bandCorners; }
    void CopyBandFrom(const CScoreSelection& other)
    {
        m_band = other.m_band;
        m_bandCorners = other.m_bandCorners;
    }

    // The owners of the areas that pass the filter (mode bits masked by kFilterMask, the active tool).
    void CollectChunks(DWORD filterMode, UINT activeTool);
    // The measures of the chunks that are measure elements or stems; without any, the list stays.
    void CollectMeasures();
    // Widens the measures to the block of staves and systems they span, highlighting each.
    void FillMeasureBlock(const CSystemManager& manager);
    // The areas and measures of this selection that are not in other.
    CScoreSelection Difference(const CScoreSelection& other) const;
    void SelectAll();
    // -2 without chunks, the voice all chunks share, -1 when they differ.
    int GetCommonVoice() const;
    // The measure on the smallest staff (staffIndex -1: any staff) with the smallest system index.
    CMeasure* GetFirstMeasure(int staffIndex) const;
    int GetMinSystemNumber() const;
    int GetMaxSystemNumber() const;
    void Draw(ISelectionPainter& painter, bool show);

private:
    struct AreaRef
    {
        CHitAreaPool* pool;
        int index;
        const CChunk* owner;
        bool operator==(const AreaRef&) const = default;
    };
    CLayoutArea* resolve(const AreaRef& ref) const;

    std::vector<AreaRef> m_areas;
    std::vector<CChunk*> m_chunks;
    std::vector<CMeasure*> m_measures;
    const CSelectionRect* m_band = nullptr;
    RECT m_bandCorners{0, 0, 0, 0};
};
