// The score view's keyboard: a flashed tablature note takes digits and an open text editor takes keys first; letters and digits choose tools or
// run commands from one table, Shift held down nudges, Ctrl with Up or Down nudges the selection, the page
// and arrow keys move through the score and F2 to F9 show palette bars.

#include "view/Velmora4View.h"

#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "platform/msg/KeyState.h"
#include "view/ScoreCursor.h"
#include "view/SelectionBandDrag.h"
#include "view/Velmora4ViewCommands.h"

#include <iterator>
#include <string_view>

namespace {

// The key of each row of the tables below.
constexpr std::string_view kKeyLetters = "123456789ABCDFGHILOPRSTUVXYZ";
// Plain keys: note values, then the letters' tools and commands.
constexpr UINT kPlainKeys[] = {16401, 16402, 16403, 16404, 16405, 16406, 16407, 16408, 16400, 32850,
                               32776, 32845, 32848, 63547, 32900, 32936, 16456, 63502, 32855, 16510,
                               16425, 32837, 16499, 32853, 32849, 32878, 32901, 32879};
static_assert(std::size(kPlainKeys) == kKeyLetters.size());
// Ctrl with 1 to 3: natural, flat, sharp. Shift with 1 to 6: the rests of the same values as the notes.
constexpr UINT kCtrlKeys[] = {16420, 16418, 16416};
constexpr UINT kShiftKeys[] = {16423, 16424, 16425, 16426, 16427, 16428};

// The palette bar F2 to F9 show: Notes & Rests, Articulations, Clefs & Signatures, Barlines & Repeats,
// Tempo, Text and Tools, Dynamics, Tempo.
constexpr UINT kFunctionKeyBars[] = {16384, 16387, 16386, 16385, 16389, 16390, 16388, 16389};

// The cursor's drag kinds of a selection rectangle: from a left press, and from a right press.
constexpr int kRubberBandDrag = int(vl::view::SelectionBandDrag::Kind::select);
constexpr int kRubberBandExtendDrag = int(vl::view::SelectionBandDrag::Kind::extend);

bool keyDown(int key)
{
    return (::GetKeyState(key) & 0x8000) != 0;
}

// The table row of a key: its letter or digit, or a keypad digit; -1 for any other key.
int keyRow(UINT key)
{
    if (key > VK_NUMPAD0 && key <= VK_NUMPAD9)
        return static_cast<int>(key - VK_NUMPAD0 - 1);
    const std::size_t at = kKeyLetters.find(static_cast<char>(key & 0xFF));
    return key <= 0xFF && at != std::string_view::npos ? static_cast<int>(at) : -1;
}

} // namespace

void CVelmora4View::EnterShiftNudge()
{
    CPalette& palette = CPalette::Instance();
    if (m_savedViewState || (palette.GetMode() & CPalette::kModeShiftTools) ||
        (m_cursor && m_cursor->AnyControllersShown()))
        return;
    palette.putToolsAside();
    palette.SetFlags(CPalette::kExclusiveModes | CPalette::kModeShiftTools,
                     CPalette::kModeNudge | CPalette::kModeShiftTools);
    RefreshPaletteTool(false);
    Invalidate(FALSE);
}

void CVelmora4View::LeaveShiftNudge()
{
    CPalette& palette = CPalette::Instance();
    if (!(palette.GetMode() & CPalette::kModeShiftTools))
        return;
    palette.RestoreDefaultTools();
    palette.SetFlags(CPalette::kModeShiftTools, 0);
    RefreshPaletteTool(false);
    if (CVelmora4Doc* doc = GetDocument())
        doc->UpdateAllViews(nullptr, kHintGeneral, nullptr);
}

void CVelmora4View::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const bool shift = keyDown(VK_SHIFT), ctrl = keyDown(VK_CONTROL);
    if (m_cursor && m_cursor->OnFlashedNoteKey(nChar)) {
        Invalidate(FALSE);
        return;
    }
    if (m_cursor && m_cursor->OnEditorKey(nChar, shift))
        return;
    // A key ends a rubber band being drawn; Ctrl (which extends selections) keeps what it highlighted.
    if (m_cursor &&
        (m_cursor->GetDragKind() == kRubberBandDrag || m_cursor->GetDragKind() == kRubberBandExtendDrag)) {
        m_cursor->DropSelection(nChar != VK_CONTROL);
        Invalidate(FALSE);
    }
    switch (nChar) {
    case VK_SHIFT: EnterShiftNudge(); break;
    case VK_CAPITAL:
        if (CVelmora4Doc* doc = GetDocument())
            doc->UpdateAllViews(nullptr, kHintGeneral, nullptr);
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (m_cursor) {
            nChar == VK_PRIOR ? m_cursor->GoToPreviousPage() : m_cursor->GoToNextPage();
            Invalidate(FALSE);
        }
        break;
    case VK_HOME: OnVScroll(SB_TOP, 0, nullptr); break;
    case VK_END: OnVScroll(SB_BOTTOM, 0, nullptr); break;
    case VK_LEFT:
    case VK_RIGHT:
        // A playing song steps a system back or on; otherwise the page scrolls.
        if (CVelmora4Doc* doc = GetDocument(); !doc || !doc->StepPlayback(nChar == VK_LEFT ? -1 : 1))
            OnHScroll(nChar == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0, nullptr);
        break;
    case VK_UP:
    case VK_DOWN:
        if (!ctrl) {
            OnVScroll(nChar == VK_UP ? SB_LINEUP : SB_LINEDOWN, 0, nullptr);
        } else if (m_cursor) {
            m_cursor->NudgeSelection(nChar == VK_UP ? 1 : -1, 0);
            Invalidate(FALSE);
            if (CVelmora4Doc* doc = GetDocument())
                doc->UpdateAllViews(nullptr, kHintGeneral, nullptr);
        }
        break;
    default:
        if (nChar >= VK_F2 && nChar <= VK_F9)
            CPalette::Instance().ShowBar(kFunctionKeyBars[nChar - VK_F2]);
        break;
    }
    const int row = keyRow(nChar);
    if (row >= 0 && shift) {
        if (row < static_cast<int>(std::size(kShiftKeys))) {
            // The rest is chosen with the tools Shift put aside, then Shift nudges again.
            LeaveShiftNudge();
            SendMessage(WM_COMMAND, kShiftKeys[row], 0);
            EnterShiftNudge();
        }
    } else if (row >= 0 && ctrl) {
        if (row < static_cast<int>(std::size(kCtrlKeys)))
            PostMessage(WM_COMMAND, kCtrlKeys[row], 0);
    } else if (row >= 0) {
        PostMessage(WM_COMMAND, kPlainKeys[row], 0);
    }
    CScrollZoomView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CVelmora4View::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_SHIFT)
        LeaveShiftNudge();
    CScrollZoomView::OnKeyUp(nChar, nRepCnt, nFlags);
}
