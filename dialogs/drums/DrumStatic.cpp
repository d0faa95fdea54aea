/*
 * Draws a drum row as links between named keys and staff positions and lets the mouse relink them.
 * Setup lays out the fields and loads the row for the line count; the mouse handlers find a field
 * with HitTest, and a drag from one kind to the other ends in link. The working row lives twice,
 * in m_row for storing and in the values of m_positions for drawing, and both must change
 * together. Edits reach the caller's map only through StoreRow. Holding Shift with the left button
 * sounds the field under the mouse.
 */
#include "dialogs/drums/DrumStatic.h"

#include "midi/InstrumentNames.h"
#include "midi/MidiInstrument.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/MidiPlayback.h"

#include <algorithm>
#include <array>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CDrumStatic, CStatic)

BEGIN_MESSAGE_MAP(CDrumStatic, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kBackground = 0xFFFFFF;
constexpr COLORREF kInk = 0x000000;
constexpr COLORREF kHighlight = 0xFF0000;
constexpr int kStaffLeft = 162, kStaffTop = 12, kStaffRight = 297, kStaffBottom = 388;
constexpr int kFieldStep = 15;

// Keys 35 to 59 stand on the right, stacked from the bottom; 60 to 81 on the left.
constexpr int kRightKeys = 25;
// Fields repeat every 15 pixels and are 13 high, so the 2 pixels between keys hit nothing: key 35
// covers y 373 to 386, key 36 y 358 to 371.
constexpr int kRightLeft = 358, kRightRight = 458, kRightFirstBottom = 386, kKeyHeight = 13;
constexpr int kLeftLeft = 2, kLeftRight = 102, kLeftFirstTop = 351;
constexpr int kPositionHeight = 14, kPositionFirstBottom = 387;
constexpr int kOffStaffLeft = 208, kOnStaffLeft = 168, kPositionRight = 291;

// One preview instrument serves every open editor.
CMidiInstrument* g_previewInstrument = nullptr;
int g_liveControls = 0;

// A two-line staff uses the positions of a three-line staff.
int positionLines(int lines)
{
    return lines == 2 ? 3 : lines;
}

CPoint middleLeft(const CRect& r, int x)
{
    return CPoint(x, (r.top + r.bottom) / 2);
}

} // namespace

CDrumStatic::CDrumStatic()
{
    if (g_liveControls++ == 0) {
        g_previewInstrument = new CMidiInstrument;
        g_previewInstrument->SetPercussion(true);
        g_previewInstrument->SetProgram(0);
        g_previewInstrument->SetOwnTransposition(0);
    }
}

CDrumStatic::~CDrumStatic()
{
    stopSound();
    // The window goes while the members still exist, since destroying it can bring a focus loss
    // whose handler uses them.
    if (GetSafeHwnd())
        DestroyWindow();
    if (--g_liveControls == 0) {
        // A sounding preview must end before its instrument goes; the instrument leaves the router itself.
        if (CMidiPlayback* playback = CMidiPlayback::Instance())
            playback->EndPreview();
        delete g_previewInstrument;
        g_previewInstrument = nullptr;
    }
}

BOOL CDrumStatic::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id);
}

// The map stays the caller's and must outlive its use here, because StoreRow writes through the
// kept pointer. Giving a map overwrites the working row, so callers store unsaved edits first.
void CDrumStatic::Setup(CDrumSetMap* map, int lineCount)
{
    m_map = map;
    m_lines = std::clamp(lineCount, 1, CDrumSetMap::kRows);
    buildFields();
}

void CDrumStatic::SetRow(const CDrumSetMap& map, int lineCount)
{
    m_row = map.GetRow(lineCount);
    for (CDrumField& field : m_positions)
        field.value = m_row[static_cast<size_t>(field.index)];
}

void CDrumStatic::ResetRow()
{
    CDrumSetMap::FillDefaultRow(m_lines, m_row);
    for (CDrumField& field : m_positions)
        field.value = m_row[static_cast<size_t>(field.index)];
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CDrumStatic::StoreRow() const
{
    if (m_map)
        m_map->GetRow(m_lines) = m_row;
}

void CDrumStatic::buildFields()
{
    m_keys.clear();
    m_positions.clear();
    m_keyIndex.clear();
    for (int key = kFirstKey; key <= kLastKey; ++key) {
        CDrumField field;
        field.kind = CDrumField::Key;
        field.value = key;
        field.index = static_cast<int>(m_keys.size());
        const int n = key - kFirstKey;
        if (n < kRightKeys) {
            const int bottom = kRightFirstBottom - kFieldStep * n;
            field.rect = CRect(kRightLeft, bottom - kKeyHeight, kRightRight, bottom);
            field.anchor = middleLeft(field.rect, kRightLeft);
        } else {
            const int top = kLeftFirstTop - kFieldStep * (n - kRightKeys);
            field.rect = CRect(kLeftLeft, top, kLeftRight, top + kKeyHeight);
            field.anchor = middleLeft(field.rect, kLeftRight);
        }
        m_keyIndex[key] = field.index;
        m_keys.push_back(field);
    }
    const int m = positionLines(m_lines);
    // These are the outermost staff lines, centred on position 12: five lines give 8 and 16, one
    // line gives 12 for both. Positions from the first to the last get the wider field.
    const int firstOnStaff = 13 - m, lastOnStaff = 11 + m;
    for (int p = 0; p < CDrumSetMap::kRowSize; ++p) {
        CDrumField field;
        field.index = p;
        const int bottom = kPositionFirstBottom - kFieldStep * p;
        const int left = p >= firstOnStaff && p <= lastOnStaff ? kOnStaffLeft : kOffStaffLeft;
        field.rect = CRect(left, bottom - kPositionHeight, kPositionRight, bottom);
        field.anchor = middleLeft(field.rect, left);
        field.secondAnchor = middleLeft(field.rect, kPositionRight);
        m_positions.push_back(field);
    }
    if (m_map)
        SetRow(*m_map, m_lines);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

const CDrumField* CDrumStatic::keyField(int key) const
{
    // An empty position holds 0, which is not a key in the map, so it yields null and Draw leaves
    // out its link.
    const auto it = m_keyIndex.find(key);
    return it == m_keyIndex.end() ? nullptr : &m_keys[static_cast<size_t>(it->second)];
}

bool CDrumStatic::HitTest(CPoint point, CDrumField& field) const
{
    for (const std::vector<CDrumField>* fields : {&m_keys, &m_positions})
        for (auto it = fields->rbegin(); it != fields->rend(); ++it)
            if (it->rect.PtInRect(point)) {
                // The caller gets a copy, which stays usable in m_source or m_target even when the
                // vectors are rebuilt; without a hit it is left unchanged.
                field = *it;
                return true;
            }
    return false;
}

void CDrumStatic::drawStaff(CDC& dc) const
{
    // A light band behind the staff's positions; the lines in ink.
    dc.FillSolidRect(CRect(kStaffLeft, kStaffTop, kStaffRight, kStaffBottom), 0xF4F4F4);
    const int m = positionLines(m_lines);
    CPen pen(PS_SOLID, 1, kInk);
    CPen* old = dc.SelectObject(&pen);
    for (int line = 0; line < m; ++line) {
        // The middle line of a three-line staff is left out for two lines.
        if (m_lines == 2 && line == 1)
            continue;
        // Lines stand on every second position: with five lines they are 8, 10, 12, 14 and 16.
        // Position 12 spans y 193 to 207, so its line is at 200.
        const CRect& r = m_positions[static_cast<size_t>(13 - m + 2 * line)].rect;
        const int y = (r.top + r.bottom) / 2;
        dc.MoveTo(kOnStaffLeft - 4, y);
        dc.LineTo(kPositionRight + 4, y);
    }
    dc.SelectObject(old);
}

void CDrumStatic::drawLink(CDC& dc, const CDrumField& from, const CDrumField& to) const
{
    // Of the anchor pairs, the one closest horizontally.
    std::array<CPoint, 2> a{from.anchor, from.secondAnchor};
    std::array<CPoint, 2> b{to.anchor, to.secondAnchor};
    CPoint bestA = from.anchor, bestB = to.anchor;
    int best = std::abs(bestA.x - bestB.x);
    // A left key's anchor at x 102 is 66 from a staff position's left end at 168 and 189 from its
    // right end at 291, so the left end is used; a right key at 358 takes the right end, 67 away.
    // Anchors with a negative x are passed over.
    for (const CPoint& p : a)
        for (const CPoint& q : b)
            if (p.x >= 0 && q.x >= 0 && std::abs(p.x - q.x) < best) {
                best = std::abs(p.x - q.x);
                bestA = p;
                bestB = q;
            }
    dc.MoveTo(bestA);
    dc.LineTo(bestB);
}

void CDrumStatic::Draw(CDC& dc) const
{
    dc.FillSolidRect(CRect(0, 0, kWidth, kHeight), kBackground);
    drawStaff(dc);
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    // Marks both ends of a drag; the index alone would not do, since keys and positions are each
    // counted from 0.
    const auto highlighted = [this](const CDrumField& f) {
        return (m_dragging && m_source.kind == f.kind && m_source.index == f.index) ||
               (m_hasTarget && m_target.kind == f.kind && m_target.index == f.index);
    };
    for (const CDrumField& key : m_keys) {
        dc.SetTextColor(highlighted(key) ? kHighlight : kInk);
        CRect text = key.rect;
        // The name sits at the side the link leaves from: left for keys on the right, right for
        // keys on the left.
        const bool anchorLeft = key.anchor.x < (key.rect.left + key.rect.right) / 2;
        text.DeflateRect(3, 0);
        dc.DrawText(GetDrumName(key.value, kNameSetGeneralMidiDrums), &text,
                    (anchorLeft ? DT_LEFT : DT_RIGHT) | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(oldFont);
    CPen ink(PS_SOLID, 1, kInk), highlight(PS_SOLID, 1, kHighlight);
    CPen* oldPen = dc.SelectObject(&ink);
    for (const CDrumField& position : m_positions) {
        if (highlighted(position)) {
            dc.SelectObject(&highlight);
            dc.MoveTo(position.rect.left, position.rect.top);
            dc.LineTo(position.rect.right - 1, position.rect.top);
            dc.LineTo(position.rect.right - 1, position.rect.bottom - 1);
            dc.LineTo(position.rect.left, position.rect.bottom - 1);
            dc.LineTo(position.rect.left, position.rect.top);
            dc.SelectObject(&ink);
        }
        // A dragged field's own link gives way to the rubber line.
        const bool dragged =
            m_dragging && ((m_source.kind == CDrumField::Position && m_source.index == position.index) ||
                           (m_source.kind == CDrumField::Key && m_source.value == position.value));
        if (const CDrumField* key = keyField(position.value); key && !dragged)
            drawLink(dc, position, *key);
    }
    if (m_dragging && m_hasTarget) {
        dc.SelectObject(&highlight);
        drawLink(dc, m_source, m_target);
    }
    dc.SelectObject(oldPen);
}

BOOL CDrumStatic::OnEraseBkgnd(CDC*)
{
    // Draw fills the whole background itself, so erasing first would only add flicker.
    return TRUE;
}

void CDrumStatic::OnPaint()
{
    CPaintDC dc(this);
    CDC memDC;
    CBitmap bitmap;
    if (!memDC.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight)) {
        Draw(dc);
        return;
    }
    CBitmap* old = memDC.SelectObject(&bitmap);
    Draw(memDC);
    dc.BitBlt(0, 0, kWidth, kHeight, &memDC, 0, 0, SRCCOPY);
    // A bitmap must not be deleted while a device context still has it selected, and this one is
    // destroyed before memDC.
    memDC.SelectObject(old);
}

void CDrumStatic::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Capture brings the button release here even when the mouse has left the control, and taking
    // the focus lets OnKillFocus cancel the drag.
    SetCapture();
    SetFocus();
    if (nFlags & MK_SHIFT)
        sound(point);
    CDrumField field;
    if (HitTest(point, field)) {
        m_dragging = true;
        m_hasTarget = false;
        m_source = field;
        Invalidate(FALSE);
    }
}

void CDrumStatic::OnMouseMove(UINT nFlags, CPoint point)
{
    if ((nFlags & MK_SHIFT) && (nFlags & MK_LBUTTON))
        sound(point);
    if (!m_dragging)
        return;
    CDrumField field;
    const bool had = m_hasTarget;
    // Only a field of the other kind is a target, so link gets one key and one position.
    m_hasTarget = HitTest(point, field) && field.kind != m_source.kind;
    if (m_hasTarget)
        m_target = field;
    // The old state forces one more repaint when the target is lost, to remove its highlight and
    // the rubber line.
    if (had || m_hasTarget)
        Invalidate(FALSE);
}

void CDrumStatic::OnLButtonUp(UINT, CPoint)
{
    // link does not repaint; endDrag does, while m_dragging is still set, so it must follow.
    if (m_dragging && m_hasTarget)
        link(m_source, m_target);
    endDrag();
    stopSound();
    ReleaseCapture();
}

void CDrumStatic::OnRButtonDown(UINT, CPoint point)
{
    // During a drag the right button only cancels it and clears no position.
    if (m_dragging) {
        endDrag();
        return;
    }
    CDrumField field;
    if (HitTest(point, field) && field.kind == CDrumField::Position) {
        m_positions[static_cast<size_t>(field.index)].value = 0;
        m_row[static_cast<size_t>(field.index)] = 0;
        Invalidate(FALSE);
    }
}

void CDrumStatic::OnKillFocus(CWnd*)
{
    if (GetCapture() == this)
        ReleaseCapture();
    endDrag();
    stopSound();
}

void CDrumStatic::link(const CDrumField& source, const CDrumField& target)
{
    const int key = source.kind == CDrumField::Key ? source.value : target.value;
    const int position = source.kind == CDrumField::Position ? source.index : target.index;
    // A key stands at one position of a row at most.
    for (CDrumField& field : m_positions)
        if (field.value == key)
            field.value = 0;
    for (auto& byte : m_row)
        if (byte == key)
            byte = 0;
    // For key 38 moved from position 12 to 14, position 12 has become 0 by now and 14 takes 38; a
    // key that stood at 14 loses its place.
    m_positions[static_cast<size_t>(position)].value = key;
    m_row[static_cast<size_t>(position)] = static_cast<std::uint8_t>(key);
}

void CDrumStatic::endDrag()
{
    const bool was = m_dragging;
    m_dragging = false;
    m_hasTarget = false;
    if (was && GetSafeHwnd())
        Invalidate(FALSE);
}

void CDrumStatic::sound(CPoint point)
{
    CDrumField field;
    const int key = HitTest(point, field) ? field.value : 0;
    // Moving within one field does not restart its note; an empty spot or position gives 0 and
    // ends the sound.
    if (key == m_sounding)
        return;
    CMidiPlayback* playback = CMidiPlayback::Instance();
    if (key == 0) {
        stopSound();
    } else if (playback) {
        playback->PreviewNote(key, 0, g_previewInstrument, true);
        m_sounding = key;
    }
}

void CDrumStatic::stopSound()
{
    // With nothing sounding from this control, playback is left alone, so the destructor, a button
    // release and a focus loss can each call this freely.
    if (m_sounding == 0)
        return;
    m_sounding = 0;
    if (CMidiPlayback* playback = CMidiPlayback::Instance())
        playback->EndPreview();
}
