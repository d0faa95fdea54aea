/*
 * Keeps the state of the tool palettes and derives their buttons, windows and cursor from it. The
 * centre is one state byte per tool, which combines its bar with the enabled, checked and
 * exclusive flags: SelectTool changes it, showButtons copies it to the buttons, and ApplyTool
 * turns it and the mode word into a cursor. Build must run before there are bars to show.
 * SyncPositions carries positions between the windows and m_positions, StorePositions between
 * m_positions and the settings store. SwitchViewState stores the palettes in the old document's
 * record before it takes up the next one.
 */
#include "app/toolbars/Palette.h"

#include "app/ProfileEntries.h"
#include "app/RcDataResource.h"
#include "app/Velmora4App.h"
#include "app/WindowPlacement.h"
#include "app/toolbars/PalCustomDialogs.h"
#include "app/toolbars/PaletteBar.h"
#include "app/toolbars/ToolbarIds.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/WinApp.h"
#include "platform/msg/KeyState.h"
#include "platform/settings/ProfileStore.h"
#include "platform/wnd/Cursor.h"
#include "score/records/PaletteStateRecord.h"

#include <QDockWidget>

#include <bit>
#include <cstring>

using namespace vl::palette;

namespace {

constexpr int kDot = 16432, kDoubleDot = 16433;
constexpr int kRightBeam = 16410, kMiddleBeam = 16411, kLeftBeam = 16412, kGraceNote = 16413;
constexpr int kRehearsalFirst = 16536;
// Every bit of the mode word that the program knows.
constexpr std::uint32_t kKnownModes = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x40 | 0x100 | 0x200 | 0x400 | 0x800 |
                                      0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x100000 | 0x200000 |
                                      0x400000 | 0x800000;

// A run of tool ids, both ends included, that start with the same state byte.
struct Range
{
    int first, last;
    BYTE state;
};
// The rows cover 16400 to 16573 without a gap. Reset relies on this: a tool that had no row would
// keep its old state.
constexpr Range kInitialStates[] = {
    {16400, 16409, 0xC0}, {16410, 16413, 0x00}, {16414, 16420, 0xC0}, {16421, 16421, 0x40},
    {16422, 16433, 0xC0}, {16434, 16446, 0xC3}, {16447, 16455, 0xC2}, {16456, 16473, 0xC1},
    {16474, 16497, 0xC2}, {16498, 16503, 0xC0}, {16504, 16517, 0xC4}, {16518, 16528, 0xC5},
    {16529, 16545, 0xC6}, {16546, 16547, 0xC2}, {16548, 16548, 0xC3}, {16549, 16551, 0xC6},
    {16552, 16552, 0xC5}, {16553, 16553, 0xC2}, {16554, 16555, 0xC4}, {16556, 16557, 0xC3},
    {16558, 16558, 0xC4}, {16559, 16560, 0xC1}, {16561, 16561, 0xC0}, {16562, 16562, 0xC5},
    {16563, 16567, 0xC3}, {16568, 16573, 0x40},
};
// In the order that EditCustomValues slices them: rest count 2, time signature 4 and 4, rhythmic
// group 3 and 1.
constexpr std::uint16_t kInitialCustom[5] = {2, 4, 4, 3, 1};
// The ranges the custom-value dialogs allow.
constexpr std::uint16_t kCustomMax[5] = {127, 64, 64, 64, 64};

// The tools that may stay checked together with a dot. The neighbours 16400, 16409 and 16422 are
// left out on purpose of the range tests in pickTool: choosing one clears the dots.
bool combinesWithDots(int id)
{
    return (id >= 16401 && id <= 16408) || (id >= 16423 && id <= 16430);
}

bool keyDown(int key)
{
    // The high bit, which makes the result negative, means that the key is held; the low bit is
    // the toggle state that ReleaseShiftTools reads for Caps Lock.
    return GetKeyState(key) < 0;
}

bool mainWindowMinimized()
{
    CWnd* main = AfxGetMainWnd();
    return main && main->IsIconic();
}

bool programPref(UINT id)
{
    CVelmora4App* app = GetVelmoraApp();
    // Without an application object a preference counts as off.
    return app && app->GetPrefBool(id);
}

} // namespace

CPalette& CPalette::Instance()
{
    static CPalette palette;
    return palette;
}

CPalette::CPalette()
{
    Reset();
}

CPalette::~CPalette() = default;

void CPalette::Reset()
{
    // The windows go in a pass of their own, so that messages sent during their destruction still
    // find all the bar objects in place.
    for (auto& bar : m_bars)
        if (bar && bar->GetSafeHwnd())
            bar->DestroyWindow();
    for (auto& bar : m_bars)
        bar.reset();
    // These are plain pointers to parts of the bars and would dangle once the bars are gone.
    m_flyouts.fill(nullptr);
    m_rehearsalButton = nullptr;
    m_rehearsalFlyoutButtons.fill(nullptr);
    for (const Range& r : kInitialStates)
        for (int id = r.first; id <= r.last; ++id)
            ToolState(id) = r.state;
    std::copy(std::begin(kInitialCustom), std::end(kInitialCustom), m_custom.begin());
    m_shown = false;
    m_record = nullptr;
    m_switchedState.reset();
    // The full mask drops every earlier mode, so Insert is the one mode left.
    SetFlags(0xFFFFFFFFu, kModeInsert);
    m_positions.fill(0);
    m_cursorId = kArrowCursor;
    m_cursor = LoadCursor(nullptr, IDC_ARROW);
    m_frame = nullptr;
    m_currentTool = 0;
    m_rehearsalLetters = false;
    m_lastDuration = 16403;
    m_recycle = 0;
    m_snapshot = Snapshot{};
}

CPaletteBar* CPalette::GetBar(int index) const
{
    // Callers subtract kFirstBarId from an id they were given, so negative and too large indexes
    // do arrive here and yield null.
    return index >= 0 && index < kBars ? m_bars[static_cast<size_t>(index)].get() : nullptr;
}

// A bar enters m_bars after its last button is in place, so GetBar does not return a half-built
// one. On failure the bar in progress is destroyed and those already finished stay.
bool CPalette::Build(CWnd* frame)
{
    m_frame = frame;
    for (const Bar& contents : kBarContents) {
        auto bar = std::make_unique<CPaletteBar>();
        if (!bar->Create(frame, CVLToolBox::kFlyoutStyle, static_cast<UINT>(kFirstBarId + contents.index)))
            return false;
        bar->m_buttonsPerRow = contents.perRow;
        for (const Button& b : contents.buttons) {
            // A size of 0 in the table means the bar's usual size. The size is set on the bar
            // before the button is added, and the usual one is put back after the loop.
            bar->m_buttonWidth = b.width ? b.width : contents.buttonWidth;
            bar->m_buttonHeight = b.height ? b.height : contents.buttonHeight;
            // A button uses four consecutive bitmaps, passed in the order n, n+3, n+2, n+1.
            // SetRehearsalStyle must keep to the same order.
            const std::uint32_t n = b.tool.bitmap;
            CVLToolBoxBtn* button = bar->AddButton(static_cast<UINT>(b.tool.command), n, n + 3, n + 2, n + 1);
            if (!button)
                return false;
            if (b.tool.command == kRehearsalFirst)
                m_rehearsalButton = button;
            if (!b.flyout)
                continue;
            CVLToolBox* flyout = button->CreateFlyout(frame, b.flyout->id);
            if (!flyout)
                return false;
            flyout->m_buttonsPerRow = b.flyout->perRow;
            int k = 0;
            for (const Tool& t : b.flyout->tools) {
                const std::uint32_t m = t.bitmap;
                CVLToolBoxBtn* inner =
                    flyout->AddButton(static_cast<UINT>(t.command), m, m + 3, m + 2, m + 1);
                if (!inner)
                    return false;
                // Flyout 16366 holds the rehearsal tools. Its buttons are remembered so that
                // SetRehearsalStyle can swap their pictures later.
                if (b.flyout->id == 16366)
                    m_rehearsalFlyoutButtons[static_cast<size_t>(k++)] = inner;
            }
            // The flyout id serves as an index, so the ids must run on from 16366 and stay below
            // 16366 + kFlyouts.
            m_flyouts[b.flyout->id - 16366] = flyout;
        }
        bar->m_buttonWidth = contents.buttonWidth;
        bar->m_buttonHeight = contents.buttonHeight;
        bar->EnableDocking(0);
        // The corner is just a starting place and the bar stays hidden; SyncPositions(false) later
        // gives it its real position and visibility.
        bar->FloatAt(CPoint(0, 0));
        bar->DelayShow(FALSE);
        m_bars[static_cast<size_t>(contents.index)] = std::move(bar);
    }
    return true;
}

CRect CPalette::floatingRect(CVLToolBox* bar) const
{
    if (!bar || !bar->dockWidget())
        return CRect();
    const QRect g = bar->dockWidget()->frameGeometry();
    // The far edges are computed from the size because QRect::right() is one less than left plus
    // width: left 10 and width 100 must give 110, not 109.
    return CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
}

// Hiding through this method leaves m_shown set, unlike HidePalettes, which also records the
// positions and closes the flyouts.
void CPalette::ShowPalettes(bool show)
{
    if (show)
        m_shown = true;
    for (auto& bar : m_bars)
        if (bar)
            bar->DelayShow(show);
}

void CPalette::HidePalettes()
{
    // The capture must come first: it refuses to run once m_shown is false, and after the loop it
    // would record each bar as hidden.
    if (m_shown && !mainWindowMinimized())
        SyncPositions(true);
    m_shown = false;
    for (auto& bar : m_bars)
        if (bar)
            bar->DelayShow(FALSE);
    CloseAllFlyouts();
}

void CPalette::CloseAllFlyouts()
{
    for (auto& bar : m_bars)
        if (bar)
            bar->CloseFlyouts();
}

void CPalette::ShowBar(UINT barId)
{
    // The visibility test is needed because toggling a bar that is already visible would hide it.
    if (CPaletteBar* bar = GetBar(static_cast<int>(barId) - kFirstBarId); bar && !bar->IsVisible())
        TogglePalette(barId, 0);
}

// Hides a visible bar. A hidden one either takes the place of the bar to be recycled or appears at
// its own place, shifted clear of the others. The result is false just when the bar does not
// exist.
bool CPalette::TogglePalette(UINT barId, int toolId)
{
    const int index = static_cast<int>(barId) - kFirstBarId;
    CPaletteBar* bar = GetBar(index);
    if (!bar)
        return false;
    bar->NotifyCommandSelected(toolId);
    if (bar->IsVisible()) {
        bar->DelayShow(FALSE);
        return true;
    }
    // With no bar marked for recycling, the visible one with the highest index is taken. The mark
    // is used up when a bar is shown.
    if (m_recycle == 0)
        for (int i = kBars - 1; i >= 0; --i)
            if (GetBar(i) && GetBar(i)->IsVisible()) {
                m_recycle = static_cast<UINT>(kFirstBarId + i);
                break;
            }
    bool recycle = m_recycle != 0;
    // Holding Shift and Ctrl keeps the old palette open this once, whatever the preference says.
    if (keyDown(VK_SHIFT) && keyDown(VK_CONTROL)) {
        MessageBeep(0);
        recycle = false;
    }
    // A bar must not replace itself, or it would be hidden and then placed at its own corner.
    if (recycle && m_recycle != barId && programPref(PREF_RECYCLE_PALETTES)) {
        CPaletteBar* old = GetBar(static_cast<int>(m_recycle) - kFirstBarId);
        const CRect place = floatingRect(old);
        old->DelayShow(FALSE);
        bar->FloatAt(place.TopLeft());
        m_recycle = 0;
        return true;
    }
    // Cascade: never two palettes at exactly the same corner.
    CPoint at = floatingRect(bar).TopLeft();
    const CPoint start = at;
    // Scans again after a shift, because the new corner may match a bar already passed. With
    // others at (100,100) and (116,116), a bar meant for (100,100) ends at (132,132). Each step
    // moves further down and right, so the loop ends.
    for (bool moved = true; moved;) {
        moved = false;
        for (int i = 0; i < kBars; ++i) {
            CPaletteBar* other = GetBar(i);
            if (other && other != bar && other->IsVisible() && floatingRect(other).TopLeft() == at) {
                at.Offset(16, 16);
                moved = true;
            }
        }
    }
    if (at != start)
        bar->FloatAt(at);
    else
        bar->DelayShow(TRUE);
    m_recycle = 0;
    return true;
}

void CPalette::SetDefaultPositions()
{
    std::array<std::uint32_t, kBars> defaults{};
    CRcDataResource data;
    // A resource of another size is not used in part. The zeros then put each palette, hidden, at
    // the corner of the work area.
    if (data.Load(IDR_PALETTE_POSITIONS, defaults.data(), sizeof defaults) != sizeof defaults)
        defaults.fill(0);
    CRect work;
    GetWorkArea(work);
    for (size_t i = 0; i < kBars; ++i) {
        // Bits 0 to 11 hold the left edge, bits 12 to 23 the top and bit 31 the visibility:
        // 0x80064032 is a visible palette at (50,100), counted from the corner of the work area.
        const std::uint32_t w = defaults[i];
        // 12-bit fields: an overflow wraps within the field.
        m_positions[i] = Pack(static_cast<int>(w & 0xFFF) + work.left,
                              static_cast<int>(w >> 12 & 0xFFF) + work.top, (w & 0x80000000u) != 0);
    }
}

// Exchanges m_positions with the settings store and moves no window. Saving needs a
// SyncPositions(true) before it to be up to date, and loading a SyncPositions(false) after it to
// take effect.
void CPalette::StorePositions(bool save)
{
    CString section, key, defaultValue;
    SplitProfileEntry(IDS_PROFILE_PALETTES, section, key, defaultValue);
    if (save) {
        WriteProfileBinaryEntry(IDS_PROFILE_PALETTES, m_positions.data(), sizeof m_positions);
        return;
    }
    // The defaults go in first, so each early return below leaves a complete set of positions.
    SetDefaultPositions();
    BYTE* data = nullptr;
    UINT bytes = 0;
    if (!vl::ProfileStore::application().GetProfileBinary(section, key, &data, &bytes) || !data)
        return;
    const std::unique_ptr<BYTE[]> owned(data);
    // A damaged value keeps the defaults.
    if (bytes == sizeof m_positions)
        std::memcpy(m_positions.data(), data, sizeof m_positions);
}

// With `capture` reads the windows into m_positions, otherwise moves the windows to what
// m_positions says. Returns false when it did nothing. A capture also needs m_shown, because
// hidden palettes would overwrite the remembered visibility.
bool CPalette::SyncPositions(bool capture)
{
    if ((capture && !m_shown) || mainWindowMinimized())
        return false;
    if (capture) {
        for (int i = 0; i < kBars; ++i) {
            CPaletteBar* bar = GetBar(i);
            if (!bar)
                continue;
            const CRect r = floatingRect(bar);
            // Negative coordinates, as on a screen left of the main one, become 0: the 12-bit
            // field has no sign, and -5 would come back as 4091.
            m_positions[static_cast<size_t>(i)] =
                Pack(std::max(0, static_cast<int>(r.left)), std::max(0, static_cast<int>(r.top)),
                     bar->IsVisible());
        }
        return true;
    }
    CRect work;
    GetWorkArea(work);
    for (int i = 0; i < kBars; ++i) {
        CPaletteBar* bar = GetBar(i);
        if (!bar)
            continue;
        const std::uint32_t packed = m_positions[static_cast<size_t>(i)];
        const CPoint at(static_cast<int>(packed & 0xFFF), static_cast<int>(packed >> 12 & 0xFFF));
        // The bar is placed before it is measured, since the correction below needs the size of
        // its floating frame. It moves a second time just when the corrected corner differs.
        vl::floatControlBar(m_frame, bar, at);
        bar->DelayShow((packed & 0x80000000u) != 0);
        // Keep it inside the work area: all of it across, at least half of it at the bottom.
        const CRect r = floatingRect(bar);
        // With a work area from (0,0) to (1920,1040) and a palette 200 wide and 300 high, a saved
        // corner of (1900,1000) becomes (1720,890).
        CPoint in(
            std::min(std::max(at.x, static_cast<int>(work.left)), static_cast<int>(work.right - r.Width())),
            std::max(at.y, static_cast<int>(work.top)));
        const int lowest = static_cast<int>(work.bottom) - r.Height() / 2;
        if (in.y >= lowest)
            in.y = lowest;
        if (in != at)
            vl::floatControlBar(m_frame, bar, in);
    }
    return true;
}

// Returns the lowest checked exclusive tool, or 0. A duration and a dot can be checked together;
// the duration has the lower id and therefore wins.
int CPalette::GetActiveTool() const
{
    for (int id = kFirstTool; id <= kLastTool; ++id)
        if ((GetToolState(id) & (kExclusive | kChecked)) == (kExclusive | kChecked))
            return id;
    return 0;
}

int CPalette::FindCheckedTool(int first, int last) const
{
    // The range is cut to the known tools, which keeps the table lookup within bounds.
    for (int id = std::max(first, kFirstTool); id <= std::min(last, kLastTool); ++id)
        if (IsChecked(id))
            return id;
    return 0;
}

bool CPalette::anyCheckedIn(int first, int last) const
{
    return FindCheckedTool(first, last) != 0;
}

void CPalette::ClearToolChecks(bool all)
{
    // Without `all`, tools that merely switch on and off keep their check.
    for (BYTE& state : m_tools)
        if (all || (state & kExclusive))
            state &= static_cast<BYTE>(~kChecked);
}

void CPalette::pickTool(int id)
{
    BYTE& chosen = ToolState(id);
    // Tools outside the exclusive group just toggle and leave the others alone.
    if (!(chosen & kExclusive)) {
        chosen ^= kChecked;
        return;
    }
    const bool dot = id == kDot || id == kDoubleDot;
    // Must be read before the toggle at the end, which changes the very bit it tests.
    const bool valueAgain = combinesWithDots(id) && (chosen & kChecked);
    // Unchecks the other exclusive tools with two exceptions: a dot keeps its duration, and a
    // duration clicked again keeps its dot. With 16403 and 16432 checked, picking 16433 replaces
    // the dot and keeps 16403, while picking 16405 clears both.
    for (int other = kFirstTool; other <= kLastTool; ++other) {
        if (other == id)
            continue;
        BYTE& state = ToolState(other);
        if ((state & (kExclusive | kChecked)) != (kExclusive | kChecked))
            continue;
        if (dot && combinesWithDots(other))
            continue;
        if (valueAgain && (other == kDot || other == kDoubleDot))
            continue;
        state &= static_cast<BYTE>(~kChecked);
    }
    // A toggle, not a set: picking the active tool again leaves it unchecked.
    chosen ^= kChecked;
}

// Enables the tools first to last while at least one of the source tools is checked, and disables
// them otherwise.
void CPalette::followEnabled(int first, int last, int sourceFirst, int sourceLast)
{
    const bool on = anyCheckedIn(sourceFirst, sourceLast);
    for (int id = first; id <= last; ++id)
        ToolState(id) = on ? (ToolState(id) | kEnabled) : (ToolState(id) & static_cast<BYTE>(~kEnabled));
}

void CPalette::showButtons()
{
    for (int id = kFirstTool; id <= kLastTool; ++id) {
        const BYTE state = GetToolState(id);
        // The state byte names the bar that holds the button. Before Build, or for a tool without
        // a button there, nothing is updated.
        CPaletteBar* bar = GetBar(state & kBarMask);
        CVLToolBoxCtrl* control = bar ? bar->FindControl(id) : nullptr;
        if (!control)
            continue;
        control->SetChecked((state & kChecked) != 0);
        // Enabling is left to the command-update pass.
        if (!(state & kEnabled))
            control->EnableWindow(FALSE);
        control->Invalidate(FALSE);
    }
}

bool CPalette::SelectTool(int id)
{
    // An id that is no tool, such as the 0 of an empty snapshot, changes no check and just
    // refreshes the cursor.
    if (!IsTool(id)) {
        RefreshActiveTool(false, false, false);
        return false;
    }
    const int barIndex = ToolState(id) & kBarMask;
    CPaletteBar* bar = GetBar(barIndex);
    const bool dot = id == kDot || id == kDoubleDot;
    // Choosing a tool brings up its hidden palette, except for a dot on one of the first two bars.
    if (bar && !bar->IsVisible() && !(dot && barIndex <= 1))
        TogglePalette(static_cast<UINT>(kFirstBarId + barIndex), id);
    if (bar)
        bar->NotifyCommandSelected(id);
    pickTool(id);
    // The beams are toggles of which at most one may be checked, so a beam just switched on clears
    // the other two. The grace note lies outside the loop and keeps its check.
    if (id >= kRightBeam && id <= kLeftBeam && !(ToolState(id) & kExclusive) && IsChecked(id))
        for (int beam = kRightBeam; beam <= kLeftBeam; ++beam)
            if (beam != id)
                ToolState(beam) &= static_cast<BYTE>(~kChecked);
    // Beams need one of 16404 to 16408. The grace note needs 16404 to 16406, or the wider range
    // once a beam is checked: with 16407 alone it is disabled, and picking a beam enables it. A
    // beam that becomes disabled here keeps its check.
    if (anyCheckedIn(kRightBeam, kLeftBeam)) {
        followEnabled(kRightBeam, kGraceNote, 16404, 16408);
    } else {
        followEnabled(kRightBeam, kLeftBeam, 16404, 16408);
        followEnabled(kGraceNote, kGraceNote, 16404, 16406);
    }
    showButtons();
    // While tools are being restored no dialog may interrupt.
    if (!(GetMode() & kModeRestoring) && (ToolState(id) & (kExclusive | kChecked)) == (kExclusive | kChecked))
        vl::palette::EditCustomValues(id, m_custom, AfxGetMainWnd());
    // A cancelled dialog does not undo the choice: the tool stays checked with the earlier custom
    // values.
    RefreshActiveTool(false, false, false);
    // Remembered even when the click has just unchecked the tool, so a last duration remains
    // known.
    if ((id >= 16400 && id <= 16408) || (id >= 16422 && id <= 16430))
        m_lastDuration = id;
    return true;
}

// Chooses the cursor. The order of the tests is the priority: a mode earlier in the chain hides
// the later ones, and the tool's own cursor comes last. `fixed` skips the modes and the tool
// altogether, and `closed` matters for the hand alone.
void CPalette::ApplyTool(int tool, bool fixed, bool alternate, bool closed)
{
    // Cleared first, so that the flag describes the outcome of this call and not of an earlier
    // one.
    SetFlags(kModeFallbackCursor, 0);
    m_currentTool = tool;
    UINT cursor = 0;
    bool found = false;
    if (fixed) {
        setCursor(alternate ? 221 : kArrowCursor);
        return;
    }
    // Stands outside the chain below, so a mode found there, such as zoom, replaces this cursor.
    if ((GetMode() & kModeOwnCursor) && tool == 0) {
        cursor = 20607;
        found = true;
    }
    if ((GetMode() & kModeDeleteGroup) && tool == 0) {
        cursor = 20602;
        found = true;
    } else if (GetMode() & kModeZoom) {
        cursor = 20603;
        found = true;
        SetFlags(kModeFallbackCursor, kModeFallbackCursor);
    } else if (GetMode() & (kModePaste | kModePasteReplace)) {
        cursor = 165;
        found = true;
    } else if (GetMode() & (kModeSelect | kModeSelectShared)) {
        cursor = 19353;
        found = true;
    } else if (GetMode() & (kModeProperties | kModeVoiceColour)) {
        cursor = kArrowCursor;
        found = true;
    } else if (GetMode() & kModeHand) {
        cursor = closed ? 343 : 342;
        found = true;
    } else if (GetMode() & kModeNudge) {
        cursor = 212;
        found = true;
    } else if (tool != 0 && !found) {
        // The cursor id is the tool id plus an offset for each condition that applies: 16404 with
        // the right beam gives 17172, and 17684 in delete mode as well. The ranges are tested on
        // `tool`, because `id` may already be shifted.
        int id = tool;
        if (GetMode() & kModeDeleteGroup)
            id += 512;
        if (tool >= 16402 && tool <= 16408 && (GetMode() & kModeInsert) && (GetMode() & 0x2))
            id += 2048;
        if (tool >= 16404 && tool <= 16408) {
            // The check alone is not enough: SelectTool can disable a beam and leave it checked.
            const auto on = [this](int beam) { return IsChecked(beam) && IsEnabled(beam); };
            if (on(kRightBeam))
                id += 768;
            else if (on(kMiddleBeam))
                id += 832;
            else if (on(kLeftBeam))
                id += 896;
        }
        // Letter cursors have two blocks of their own: 16536 to 16545 become 20011 to 20020, and
        // the ids already shifted by 512 for delete mode become 20001 to 20010.
        if (m_rehearsalLetters) {
            if (id >= 16536 && id <= 16545)
                id += 3475;
            else if (id >= 17048 && id <= 17057)
                id += 2953;
        }
        // From here on m_currentTool holds the shifted id, even if no cursor is found for it.
        m_currentTool = id;
        const CVelmora4App* app = GetVelmoraApp();
        const CCursorLibrary* library = app ? app->GetCursorLibrary() : nullptr;
        if (HCURSOR handle = library ? library->Cursor(static_cast<UINT>(id)) : nullptr) {
            m_cursorId = static_cast<UINT>(id) & 0xFFFF;
            m_cursor = handle;
            return;
        }
    }
    // Reached with a cursor chosen by a mode, or with none. If there is none or it cannot be
    // loaded, the arrow stands in and the flag records that.
    if (!found || !setCursor(cursor)) {
        setCursor(kArrowCursor);
        SetFlags(kModeFallbackCursor, kModeFallbackCursor);
    }
}

bool CPalette::setCursor(UINT id)
{
    HCURSOR handle = id == kArrowCursor ? LoadCursor(nullptr, IDC_ARROW) : vl::loadCursorResource(id);
    // A failed load leaves both members as they were, so the id and the handle still belong
    // together.
    if (!handle)
        return false;
    m_cursorId = id;
    m_cursor = handle;
    return true;
}

void CPalette::RefreshActiveTool(bool fixed, bool alternate, bool closed)
{
    ApplyTool(GetActiveTool(), fixed, alternate, closed);
}

void CPalette::SaveToolSnapshot()
{
    m_snapshot.tool = GetActiveTool();
    m_snapshot.beam = FindCheckedTool(kRightBeam, kLeftBeam);
    m_snapshot.dot = FindCheckedTool(kDot, kDoubleDot);
    // Of the mode word just the exclusive modes are kept; RestoreDefaultTools leaves the other
    // bits as they are then.
    m_snapshot.mode = GetMode() & kExclusiveModes;
}

void CPalette::putToolsAside()
{
    // The snapshot must be taken before the checks are cleared, or there would be nothing to
    // restore.
    SaveToolSnapshot();
    ClearToolChecks(true);
}

// Goes through SelectTool as a click would, so the enabled beams and the cursor follow. The
// restoring flag keeps the custom-value dialogs from opening meanwhile and must be dropped at the
// end.
void CPalette::RestoreDefaultTools()
{
    SetFlags(kExclusiveModes, m_snapshot.mode | kModeRestoring);
    ClearToolChecks(true);
    // The main tool comes first: a duration picked after its dot would clear the dot, and the
    // beams become enabled by the duration.
    SelectTool(m_snapshot.tool);
    if (m_snapshot.beam)
        SelectTool(m_snapshot.beam);
    // With no duration checked, the dot itself was the active tool and is already back. Selecting
    // it again would toggle it off.
    if (m_snapshot.dot && !FindCheckedTool(kDot, kDoubleDot))
        SelectTool(m_snapshot.dot);
    SetFlags(kModeRestoring, 0);
}

// Puts the saved tools back once Shift is no longer held. Returns true while the Shift tools are
// still in use or Caps Lock is on.
bool CPalette::ReleaseShiftTools()
{
    if ((GetMode() & kModeShiftTools) && !keyDown(VK_SHIFT)) {
        RestoreDefaultTools();
        SetFlags(kModeShiftTools, 0);
    }
    if (GetMode() & kModeShiftTools)
        return true;
    return (GetKeyState(VK_CAPITAL) & 1) != 0;
}

void CPalette::SetRehearsalStyle()
{
    const auto restyle = [this](CVLToolBoxBtn* button) {
        if (!button)
            return;
        const int k = button->GetCommandId() - kRehearsalFirst;
        if (k < 0 || k > 9)
            return;
        // The two styles alternate in blocks of four bitmaps, so one tool is eight ids from the
        // next: for k = 2 letters start at 41597, the other style at 41593.
        const UINT n = static_cast<UINT>((m_rehearsalLetters ? 41581 : 41577) + 8 * k);
        button->SetBitmaps(n, n + 3, n + 2, n + 1);
    };
    restyle(m_rehearsalButton);
    for (CVLToolBoxBtn* button : m_rehearsalFlyoutButtons)
        restyle(button);
}

void CPalette::captureViewState(CPaletteStateRecord& r) const
{
    for (int id = kFirstTool; id <= kLastTool; ++id)
        r.m_checked[static_cast<size_t>(id - kFirstTool)] = IsChecked(id) ? 1 : 0;
    std::copy(m_custom.begin(), m_custom.end(), r.m_customValues.begin());
    const auto place = [this](CVLToolBox* bar, CPaletteBarPlace& p) {
        // A hidden bar is recorded as zeros, so moving it while hidden makes no difference when
        // two states are compared.
        p = CPaletteBarPlace{};
        if (!bar || !bar->IsVisible())
            return;
        const CRect rect = floatingRect(bar);
        p.visible = 1;
        p.left = rect.left;
        p.top = rect.top;
    };
    for (int i = 0; i < kBars; ++i)
        place(GetBar(i), r.m_bars[static_cast<size_t>(i)]);
    for (int i = 0; i < kFlyouts; ++i)
        place(m_flyouts[static_cast<size_t>(i)], r.m_flyOuts[static_cast<size_t>(i)]);
    r.m_modeWord = GetMode();
    r.m_valid = 1;
}

void CPalette::SaveViewState()
{
    // Hidden palettes are not captured, because the record would then say that the user had closed
    // them.
    if (!m_record || !m_shown)
        return;
    CPaletteStateRecord now;
    captureViewState(now);
    // Nothing changed since the switch: the record keeps what the file gave it (a record applied is
    // made safe and placed on this screen, which alone is no change of the document).
    if (m_switchedState && now == *m_switchedState)
        return;
    *m_record = now;
    // The state just saved becomes the new basis for comparison.
    m_switchedState = std::make_unique<CPaletteStateRecord>(now);
}

void CPalette::ApplyViewState(const CPaletteStateRecord& record)
{
    // A record without content resets the positions but leaves the tools, custom values and mode
    // as they are.
    if (!record.m_valid) {
        SetDefaultPositions();
        CloseAllFlyouts();
        SyncPositions(false);
        return;
    }
    for (int id = kFirstTool; id <= kLastTool; ++id) {
        // Just the check comes from the record; the bar and the other flags belong to the program
        // and stay.
        BYTE& state = ToolState(id);
        state = record.m_checked[static_cast<size_t>(id - kFirstTool)]
                    ? (state | kChecked)
                    : (state & static_cast<BYTE>(~kChecked));
    }
    for (int id = kFirstTool; id <= kLastTool; ++id)
        if (IsChecked(id))
            for (int b = 0; b <= 4; ++b)
                if (CPaletteBar* bar = GetBar(b))
                    bar->NotifyCommandSelected(id);
    // Values a file brings in that the dialogs could never give take their initial value.
    for (size_t i = 0; i < m_custom.size(); ++i) {
        const std::uint16_t v = record.m_customValues[i];
        // A rest count of 200 is over 127 and becomes 2, and so does 0.
        m_custom[i] = v >= 1 && v <= kCustomMax[i] ? v : kInitialCustom[i];
    }
    CRect work;
    GetWorkArea(work);
    const auto place = [&](CVLToolBox* bar, const CPaletteBarPlace& p) {
        if (!bar)
            return;
        if (!p.visible) {
            bar->Close();
            return;
        }
        bar->FloatAt(CPoint(p.left, p.top));
        // Pulled into the work area as restored positions are.
        const CRect r = floatingRect(bar);
        CPoint in(std::min(std::max(p.left, static_cast<std::int32_t>(work.left)),
                           static_cast<std::int32_t>(work.right - r.Width())),
                  std::max(p.top, static_cast<std::int32_t>(work.top)));
        const int lowest = static_cast<int>(work.bottom) - r.Height() / 2;
        if (in.y >= lowest)
            in.y = lowest;
        if (in != CPoint(p.left, p.top))
            bar->FloatAt(in);
    };
    for (int i = 0; i < kBars; ++i)
        place(GetBar(i), record.m_bars[static_cast<size_t>(i)]);
    for (int i = 0; i < kFlyouts; ++i)
        place(m_flyouts[static_cast<size_t>(i)], record.m_flyOuts[static_cast<size_t>(i)]);
    // Known bits only, and never two exclusive modes at once.
    std::uint32_t mode = record.m_modeWord & kKnownModes;
    // Two or more exclusive bits are all dropped in favour of Insert. A single one, or none,
    // passes unchanged.
    if (std::popcount(mode & static_cast<std::uint32_t>(kExclusiveModes)) > 1)
        mode = (mode & ~static_cast<std::uint32_t>(kExclusiveModes)) | kModeInsert;
    SetFlags(0xFFFFFFFFu, mode);
    showButtons();
    // Takes over the corrected places, so m_positions agrees with what is on the screen.
    if (m_shown && !mainWindowMinimized())
        SyncPositions(true);
}

void CPalette::SwitchViewState(CPaletteStateRecord* record)
{
    // Writes to the old record, so it must run before m_record changes.
    SaveViewState();
    m_record = record;
    m_switchedState.reset();
    // Without a document to follow, the palettes are recorded and hidden. m_shown is still set
    // here, which that capture needs.
    if (!record) {
        HidePalettes();
        return;
    }
    // The first document after a hidden phase brings the windows back to their remembered
    // positions.
    if (!m_shown) {
        m_shown = true;
        SyncPositions(false);
    }
    if (programPref(PREF_APPLY_PALETTE_STATE))
        ApplyViewState(*record);
    // Taken after the record is applied, so corrections made on the way do not count as changes in
    // SaveViewState. It is taken even if the preference leaves the palettes as they were.
    m_switchedState = std::make_unique<CPaletteStateRecord>();
    captureViewState(*m_switchedState);
}

void CPalette::ForgetViewState(CPaletteStateRecord* record)
{
    // A record that is not the current one needs no action, as m_record is the one pointer kept to
    // a record.
    if (!record || record != m_record)
        return;
    // Nothing is written to the record, which its owner is giving up; the positions still go to
    // m_positions.
    HidePalettes();
    m_record = nullptr;
    m_switchedState.reset();
}

bool CPalette::IsPaletteWindow(CWnd* window) const
{
    if (!window)
        return false;
    const auto isBarId = [](int id) { return id >= kFirstBarId && id < kFirstBarId + kBars; };
    if (isBarId(window->GetDlgCtrlID()))
        return true;
    // A floating frame holds the bar as its first child; a button is held by its bar.
    if (!window->children().empty() && isBarId(window->children().front()->GetDlgCtrlID()))
        return true;
    // Looks one level up and no further: a button's direct parent is its bar.
    return window->GetParent() && isBarId(window->GetParent()->GetDlgCtrlID());
}
