#pragma once
// CPalette: the program-wide editing palette. It owns seven floating palette bars with eighteen fly-outs
// and the table of tool states that the score view reads and sets: which tools are exclusive, enabled and
// checked, and which bar holds each. Per score document it keeps a state record (checked tools, custom
// values, where the bars float, the mode word) that follows the user from document to document.

#include "app/toolbars/PaletteContents.h"
#include "host/PaletteModeWord.h"
#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

#include <array>
#include <cstdint>
#include <memory>

class CWnd;
class CPaletteBar;
class CPaletteStateRecord;
class CVLToolBox;
class CVLToolBoxBtn;

class CPalette
{
public:
    // Tool state byte.
    static constexpr BYTE kExclusive = 0x80, kEnabled = 0x40, kChecked = 0x20, kBarMask = 0x1F;
    // Mode word bits the palette reads or sets.
    enum : std::uint32_t {
        kModeFlipStems = 0x1,
        kModeStemDown = 0x2,
        kModeFallbackCursor = 0x4,
        kModeShiftTools = 0x8,
        kModeInsert = 0x10,
        kModeDeleteGroup = 0x40,
        kModeSelect = 0x100,
        kModeSelectShared = 0x200,
        kModeVoiceColour = 0x400,
        kModeZoom = 0x800,
        kModePaste = 0x1000,
        kModePasteReplace = 0x2000,
        // Set while the program sets tools itself, restoring them or picking up a clicked element's
        // tool: no custom-value dialog interrupts it.
        kModeRestoring = 0x4000,
        kModeNudge = 0x8000,
        kModeOwnCursor = 0x10000,
        kModeProperties = 0x100000,
        kModeHand = 0x200000,
        kExclusiveModes = 0x30BF58,
    };
    static constexpr UINT kArrowCursor = 0;

    static CPalette& Instance();
    CPalette();
    ~CPalette();
    // Back to the start-up state (no bars; tests).
    void Reset();

    bool Build(CWnd* frame);
    void ShowPalettes(bool show);
    void HidePalettes();
    void CloseAllFlyouts();
    bool TogglePalette(UINT barId, int toolId);
    // Shows the bar unless it is shown already (a toggle would hide it).
    void ShowBar(UINT barId);
    void SetDefaultPositions();
    void StorePositions(bool save);
    bool SyncPositions(bool capture);

    int GetActiveTool() const;
    int FindCheckedTool(int first, int last) const;
    void ClearToolChecks(bool all);
    // The mode word is the program's (a recognition thread may hold it changed while it commits).
    void SetFlags(std::uint32_t mask, std::uint32_t bits) { CPaletteModeWord::Instance().Set(mask, bits); }
    bool SelectTool(int id);
    void ApplyTool(int tool, bool fixed, bool alternate, bool closed);
    void RefreshActiveTool(bool fixed, bool alternate, bool closed);
    void SaveToolSnapshot();
    // The tools put aside for a while: the snapshot that RestoreDefaultTools brings back is taken, and no
    // tool stays checked.
    void putToolsAside();
    void RestoreDefaultTools();
    bool ReleaseShiftTools();
    void SetRehearsalStyle();

    void SaveViewState();
    void ApplyViewState(const CPaletteStateRecord& record);
    void SwitchViewState(CPaletteStateRecord* record);
    void ForgetViewState(CPaletteStateRecord* record);
    bool IsPaletteWindow(CWnd* window) const;

    // What SaveViewState stores of the palette as it is now.
    void captureViewState(CPaletteStateRecord& r) const;
    // The state table and the values the score view reads.
    BYTE& ToolState(int id) { return m_tools[static_cast<size_t>(id - vl::palette::kFirstTool)]; }
    BYTE GetToolState(int id) const
    {
        return IsTool(id) ? m_tools[static_cast<size_t>(id - vl::palette::kFirstTool)] : 0;
    }
    static bool IsTool(int id) { return id >= vl::palette::kFirstTool && id <= vl::palette::kLastTool; }
    bool IsChecked(int id) const { return (GetToolState(id) & kChecked) != 0; }
    bool IsEnabled(int id) const { return (GetToolState(id) & kEnabled) != 0; }
    std::uint32_t GetMode() const { return CPaletteModeWord::Instance().Get(); }
    std::uint32_t GetSnapshotMode() const { return m_snapshot.mode; }
    // The cursor resource the last ApplyTool chose (kArrowCursor for the arrow).
    UINT GetCursorId() const { return m_cursorId; }
    // The edit cursor the view shows.
    HCURSOR GetEditCursor() const { return m_cursor; }
    int GetCurrentTool() const { return m_currentTool; }
    int GetLastDurationTool() const { return m_lastDuration; }
    std::array<std::uint16_t, 5>& CustomValues() { return m_custom; }
    std::uint32_t GetPosition(int bar) const { return m_positions[static_cast<size_t>(bar)]; }
    void SetPosition(int bar, std::uint32_t packed) { m_positions[static_cast<size_t>(bar)] = packed; }
    bool IsShown() const { return m_shown; }
    CPaletteStateRecord* GetCurrentRecord() const { return m_record; }
    CPaletteBar* GetBar(int index) const;
    CVLToolBox* GetFlyout(int index) const { return m_flyouts[static_cast<size_t>(index)]; }
    UINT GetBarToRecycle() const { return m_recycle; }
    void ForgetBarToRecycle() { m_recycle = 0; }
    void SetBarToRecycle(UINT barId) { m_recycle = barId; }
    void SetRehearsalLetters(bool letters) { m_rehearsalLetters = letters; }

    static std::uint32_t Pack(int x, int y, bool visible)
    {
        return (static_cast<std::uint32_t>(x) & 0xFFF) | (static_cast<std::uint32_t>(y) & 0xFFF) << 12 |
               (visible ? 0x80000000u : 0u);
    }

private:
    struct Snapshot
    {
        std::uint32_t mode = 0;
        int tool = 0, beam = 0, dot = 0;
    };
    void pickTool(int id);
    void followEnabled(int first, int last, int sourceFirst, int sourceLast);
    void showButtons();
    bool anyCheckedIn(int first, int last) const;
    CRect floatingRect(CVLToolBox* bar) const;
    // Makes cursor resource `id` (kArrowCursor: the arrow) current; false when it cannot be loaded.
    bool setCursor(UINT id);

    std::array<BYTE, vl::palette::kToolCount> m_tools{};
    std::array<std::uint16_t, 5> m_custom{};
    std::array<std::unique_ptr<CPaletteBar>, vl::palette::kBars> m_bars;
    std::array<CVLToolBox*, vl::palette::kFlyouts> m_flyouts{};
    CVLToolBoxBtn* m_rehearsalButton = nullptr;
    std::array<CVLToolBoxBtn*, 10> m_rehearsalFlyoutButtons{};
    bool m_shown = false;
    CPaletteStateRecord* m_record = nullptr;
    // The state as it stood right after the switch to the current record: a palette the user left alone
    // saves nothing, so the document stores the record it read.
    std::unique_ptr<CPaletteStateRecord> m_switchedState;
    std::array<std::uint32_t, vl::palette::kBars> m_positions{};
    UINT m_cursorId = kArrowCursor;
    HCURSOR m_cursor = nullptr;
    CWnd* m_frame = nullptr;
    int m_currentTool = 0;
    bool m_rehearsalLetters = false;
    Snapshot m_snapshot;
    int m_lastDuration = 16403;
    UINT m_recycle = 0;
};
