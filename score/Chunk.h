#pragma once
// CChunk: base of every notational element. An element is drawn, hit by the pointer, laid out into the
// score's pools of hit areas and edit handles (it keeps only their indices), and written to and read
// from the score file as one record.

#include "score/ScoreObject.h"

#include <cstdint>
#include <vector>

class CHitAreaPool;
class CLayoutArea;
class CLayoutNode;
class CLayoutNodePool;
class CLineStaff;
class CScoreDrawContext;
class CScoreWriteStream;

class CChunk : public CScoreObject
{
public:
    CChunk(std::uint32_t tag, std::uint32_t id);
    // Gives every listed hit area and edit handle back to its pool.
    ~CChunk() override;

    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject*) override {}

    virtual BOOL IsHidden() const { return m_hidden; }
    virtual void SetHidden(BOOL hidden) { m_hidden = hidden ? 1 : 0; }
    // The id under which edit handles refer back to the element.
    virtual std::uint32_t GetReferenceId() const { return GetId(); }
    virtual void AddLayoutNode(CLayoutNodePool* pool, int index);
    // Forgets every occurrence of the index; with release the handle goes back to its pool.
    virtual void RemoveLayoutNode(int index, bool release);
    // One of the element's edit handles was dragged to (x, y).
    virtual void Move(CLayoutNode&, LONG, LONG, CUndoTransaction*) {}
    // Places the element's edit handles for one of its hit areas in a row.
    virtual void BuildLayout(CLayoutNodePool&, CLineStaff&, const CLayoutArea&) {}
    virtual void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) = 0;
    virtual bool Delete(CUndoTransaction*, int) { return false; }
    // Forgets the area when listed; with release the area goes back to its pool.
    virtual void RemoveLayoutArea(int index, bool release);
    virtual void ClearLayoutAreas() { m_areas.clear(); }
    virtual void AddLayoutArea(CHitAreaPool* pool, int index);
    virtual void ChangeVoice(CUndoTransaction*, int) {}
    virtual bool HasContent() const { return true; }
    virtual int GetVoice() const { return -1; }
    virtual CChunk* FindChildById(std::uint32_t) { return nullptr; }
    // Whether a selection filter (tool flags, palette command, modifier bits) matches the element.
    virtual bool PassesFilter(const CLayoutArea*, DWORD, UINT, DWORD) const { return false; }
    virtual UINT GetPaletteId(const CLayoutArea*) const { return 0; }
    virtual UINT GetAttributePaletteId1(const CLayoutArea*) const { return 0; }
    virtual UINT GetAttributePaletteId2(const CLayoutArea*) const { return 0; }
    virtual UINT GetAttributePaletteId3(const CLayoutArea*) const { return 0; }
    virtual UINT GetAttributePaletteId4(const CLayoutArea*) const { return 0; }
    virtual bool IsSimpleSymbol() const { return false; }
    virtual bool IsMeasureChunk() const { return false; }
    // The element's record, then the records of what it stores after itself; false when the stream
    // refused a record.
    virtual bool WriteRecord(CScoreWriteStream& stream, bool markedOnly);
    virtual bool WriteDependents(CScoreWriteStream&, bool) { return true; }
    virtual void ResetLinkLists();
    virtual bool IsSelectedAsWhole() const { return IsSelected(); }
    virtual bool IsSpannerAnchor() const { return false; }
    // Whether the element still means something where it stands; a measure's clean-up deletes those
    // that do not (a column without voices, an anchor of no spanner).
    virtual bool IsValid() const { return true; }
    virtual void WriteBody(CScoreWriteStream&, bool) const {}

    // The view's flash after an edit: 1 inserted, 2 changed, 0 none.
    BYTE GetFlash() const { return m_flash; }
    void SetFlash(BYTE flash) { m_flash = flash; }

    CLayoutArea* GetFirstLayoutArea() const;
    const std::vector<int>& GetLayoutAreas() const { return m_areas; }
    const std::vector<int>& GetLayoutNodes() const { return m_nodes; }
    CHitAreaPool* GetAreaPool() const { return m_areaPool; }
    CLayoutNodePool* GetNodePool() const { return m_nodePool; }

private:
    std::vector<int> m_areas;
    std::vector<int> m_nodes;
    BYTE m_hidden = 0;
    BYTE m_flash = 0;
    CHitAreaPool* m_areaPool = nullptr;
    CLayoutNodePool* m_nodePool = nullptr;
};
