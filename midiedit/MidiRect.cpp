/*
 * Keeps the bars that together show one note in a doubly linked chain and treats them as one for
 * highlighting and bounds. The setters keep both directions of a link consistent, and forEachPiece
 * walks the chain from whichever piece it is called on. Drawing works on a single piece and uses
 * its links only to leave the joined sides open.
 */
#include "midiedit/MidiRect.h"

#include "midi/TrackEvent.h"
#include "midiedit/MidiMeasureRect.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

#include <algorithm>
#include <vector>

template <class Visit> void CMidiRect::forEachPiece(Visit visit) const
{
    // Damaged links may form a ring: each piece is visited once, and the walks are bounded.
    std::vector<const CMidiRect*> seen{this};
    // In a ring A-B-C entered at B, the backward walk visits A and C and stops at B; the forward
    // walk then stops at once because C has been seen.
    auto walk = [&](CMidiRect* piece, CMidiRect* CMidiRect::*link) {
        for (; piece && seen.size() < kMaxPieces; piece = piece->*link) {
            if (std::find(seen.begin(), seen.end(), piece) != seen.end())
                return;
            seen.push_back(piece);
            visit(piece);
        }
    };
    visit(const_cast<CMidiRect*>(this));
    walk(m_prev, &CMidiRect::m_prev);
    walk(m_next, &CMidiRect::m_next);
}

void CMidiRect::SetPrevPiece(CMidiRect* piece)
{
    if (m_prev && m_prev->m_next == this)
        m_prev->m_next = nullptr;
    m_prev = piece;
    if (piece) {
        // Takes the piece away from its former successor: with A-B linked, C.SetPrevPiece(A)
        // clears B's m_prev before A points to C. Without the test against this, relinking an
        // existing neighbour would clear the m_prev set just above.
        if (piece->m_next && piece->m_next != this && piece->m_next->m_prev == piece)
            piece->m_next->m_prev = nullptr;
        piece->m_next = this;
    }
}

void CMidiRect::SetNextPiece(CMidiRect* piece)
{
    if (m_next && m_next->m_prev == this)
        m_next->m_prev = nullptr;
    m_next = piece;
    if (piece) {
        if (piece->m_prev && piece->m_prev != this && piece->m_prev->m_next == piece)
            piece->m_prev->m_next = nullptr;
        piece->m_prev = this;
    }
}

void CMidiRect::Unlink()
{
    if (m_prev && m_prev->m_next == this)
        m_prev->m_next = nullptr;
    if (m_next && m_next->m_prev == this)
        m_next->m_prev = nullptr;
    // The former neighbours are not joined to each other: unlinking B from A-B-C leaves A and C
    // separate.
    m_prev = m_next = nullptr;
}

void CMidiRect::Highlight(bool on)
{
    // The highlight is a count, not a flag: after two calls with true and one with false the note
    // is still lit. It stops at zero, so a surplus false does not swallow a later true.
    forEachPiece([on](CMidiRect* piece) { piece->m_highlight = std::max(piece->m_highlight + (on ? 1 : -1), 0); });
}

CRect CMidiRect::ScaleRect(double zoomX, double zoomY) const
{
    // Edges are scaled rather than sizes, so bars that share an edge still share it after
    // truncation: at zoom 1.5 an edge at 5 becomes 7 for both.
    return CRect(static_cast<int>(left * zoomX), static_cast<int>(top * zoomY), static_cast<int>(right * zoomX),
                 static_cast<int>(bottom * zoomY));
}

CRect CMidiRect::GetViewRect() const
{
    CRect r(*this);
    // The rectangle is stored relative to its cell; adding the cell's corner gives view
    // coordinates.
    if (m_cell)
        r.OffsetRect(m_cell->left, m_cell->top);
    return r;
}

CRect CMidiRect::GetBounds() const
{
    // Starts from this piece's own rectangle, since an empty one would pull the union to the
    // origin.
    CRect bounds = GetViewRect();
    forEachPiece([&bounds](CMidiRect* piece) {
        const CRect r = piece->GetViewRect();
        bounds.SetRect(std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                       std::max(bounds.bottom, r.bottom));
    });
    return bounds;
}

void CMidiRect::Draw(CDC* dc, double zoomX, double zoomY, bool outline) const
{
    // The cell's offset is not added here, so the bar is drawn in scaled cell coordinates.
    CRect r = ScaleRect(zoomX, zoomY);
    // A gap between consecutive bars; the pieces of one note join.
    if (!m_next)
        r.right -= 1;
    const bool lit = m_highlight >= 1 || (m_event && m_event->IsMarked());
    dc->FillSolidRect(&r, lit ? kHighlight : m_fill);
    const bool selected = m_event && m_event->IsSelected();
    if (!selected && !outline)
        return;
    CPen pen(PS_SOLID, 2, kOutline);
    // Without a selection the outline uses the pen already in the device context.
    CPen* old = selected ? dc->SelectObject(&pen) : nullptr;
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    // Moving instead of drawing leaves the right side open where the note continues in the next
    // piece.
    if (m_next)
        dc->MoveTo(r.right, r.bottom);
    else
        dc->LineTo(r.right, r.bottom);
    dc->LineTo(r.left, r.bottom);
    if (!m_prev)
        dc->LineTo(r.left, r.top);
    // The local pen must be out of the device context before it is destroyed.
    if (old)
        dc->SelectObject(old);
}
