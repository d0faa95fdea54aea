#pragma once
// CDrumStatic: the picture of the drum set editor. A percussion staff of one to five lines with its 25
// positions in the middle, the drum keys 35 to 81 with their names on both sides, and a line for every
// position linked to a key. The user relinks by dragging a key onto a position (or the other way), removes
// a link with the right button on a position, and sounds a key with Shift and a click.

#include "platform/dlg/Static.h"
#include "score/DrumSetMap.h"

#include <map>
#include <vector>

class CDC;
class CMidiInstrument;

struct CDrumField
{
    enum Kind { Key = 0, Position = 1 };

    CRect rect;
    // A key field's key; a position field's linked key or 0.
    int value = 0;
    // A position field's position number; a key field's number in its array.
    int index = 0;
    int kind = Position;
    CPoint anchor;
    // (-1, -1) when the field has a single anchor.
    CPoint secondAnchor{-1, -1};
};

class CDrumStatic : public CStatic
{
    DECLARE_DYNAMIC(CDrumStatic)
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 400;
    static constexpr int kFirstKey = 35;
    static constexpr int kLastKey = 81;

    CDrumStatic();
    ~CDrumStatic() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Takes the map and the line count (1..5) and builds the fields for it.
    void Setup(CDrumSetMap* map, int lineCount);
    // The map's row for that many lines becomes the current row.
    void SetRow(const CDrumSetMap& map, int lineCount);
    // The current row takes the default keys of its line count.
    void ResetRow();
    // Stores the current row into the map's row of the current line count.
    void StoreRow() const;
    const CDrumSetMap::Row& GetRow() const { return m_row; }
    int GetLineCount() const { return m_lines; }

    // Key fields first, each array from its last field; false when the point is on none.
    bool HitTest(CPoint point, CDrumField& field) const;
    const std::vector<CDrumField>& GetKeyFields() const { return m_keys; }
    const std::vector<CDrumField>& GetPositionFields() const { return m_positions; }

    void Draw(CDC& dc) const;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    void buildFields();
    void link(const CDrumField& source, const CDrumField& target);
    void endDrag();
    void sound(CPoint point);
    void stopSound();
    const CDrumField* keyField(int key) const;
    void drawStaff(CDC& dc) const;
    void drawLink(CDC& dc, const CDrumField& from, const CDrumField& to) const;

    CDrumSetMap* m_map = nullptr;
    CDrumSetMap::Row m_row{};
    int m_lines = 1;
    std::vector<CDrumField> m_keys;
    std::vector<CDrumField> m_positions;
    std::map<int, int> m_keyIndex;

    bool m_dragging = false;
    bool m_hasTarget = false;
    CDrumField m_source;
    CDrumField m_target;
    int m_sounding = 0;
};
