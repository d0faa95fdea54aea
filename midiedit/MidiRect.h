#pragma once
// CMidiRect: the bar of one note in a MIDI view's measure cell, in cell units (ticks from the cell's left
// edge, row units from its top). The pieces of one tied note in neighbouring cells are linked both ways
// and light up together. The note knows the bar under its view's key and clears the bar's back reference
// when it is destroyed.

#include "midi/MidiViewItem.h"
#include "platform/core/Geometry.h"
#include "platform/core/Color.h"

class CDC;
class CMidiMeasureRect;
class CMidiTrackEvent;

class CMidiRect : public CRect, public IMidiViewItem
{
public:
    static constexpr COLORREF kFill = RGB(255, 0, 0);
    static constexpr COLORREF kHighlight = RGB(0, 255, 0);
    static constexpr COLORREF kOutline = RGB(255, 0, 0);

    explicit CMidiRect(CMidiTrackEvent* event) : m_event(event) {}
    virtual ~CMidiRect() = default;
    CMidiRect(const CMidiRect&) = delete;
    CMidiRect& operator=(const CMidiRect&) = delete;

    CMidiTrackEvent* GetEvent() const { return m_event; }
    CMidiMeasureRect* GetCell() const { return m_cell; }
    void SetCell(CMidiMeasureRect* cell) { m_cell = cell; }
    CMidiRect* GetPrevPiece() const { return m_prev; }
    CMidiRect* GetNextPiece() const { return m_next; }
    // Each sets the reverse link on the other piece and unhooks the piece linked before.
    void SetPrevPiece(CMidiRect* piece);
    void SetNextPiece(CMidiRect* piece);
    // Cuts both links (the rectangle is going away).
    void Unlink();

    int GetHighlightCount() const { return m_highlight; }
    // Raises or lowers the count of every piece of the note; it never drops below 0.
    void Highlight(bool on);
    COLORREF GetFillColor() const { return m_fill; }
    void SetFillColor(COLORREF color) { m_fill = color; }

    CRect ScaleRect(double zoomX, double zoomY) const;
    // In view logical units: offset by the cell's corner.
    CRect GetViewRect() const;
    // The union of the view rectangles of every piece of the note.
    CRect GetBounds() const;

    virtual void Draw(CDC* dc, double zoomX, double zoomY, bool outline) const;

    void OnEventDestroyed() override { m_event = nullptr; }

    // Damaged links could form a ring; walks along the pieces stop after this many steps.
    static constexpr int kMaxPieces = 4096;

private:
    template <class Visit> void forEachPiece(Visit visit) const;

    CMidiTrackEvent* m_event;
    CMidiMeasureRect* m_cell = nullptr;
    CMidiRect* m_prev = nullptr;
    CMidiRect* m_next = nullptr;
    int m_highlight = 0;
    COLORREF m_fill = kFill;
};
