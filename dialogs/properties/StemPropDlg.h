#pragma once
// CStemPropDlg: "Properties" of a stem with a note, or of a rest: duration, dots, half-beam direction,
// note head, ornament accidentals and, on one tab each, how a staccato, tenuto, accent or fermata plays.
// An articulation's value is one byte: the low seven bits its amount, bit 128 "Don't use". The dialog
// changes nothing in the score; its caller fills the fields and applies them. "Reset defaults" writes
// the current page's factory value into its program setting at once.

#include "platform/dlg/Dialog.h"

#include <array>
#include <cstdint>

class CStemPropDlg : public CDialog
{
public:
    static constexpr UINT IDD = 298;
    enum Control {
        IDC_DURATION = 1001,
        IDC_DOTS = 1002,
        IDC_HALF_BEAM_LABEL = 1003,
        IDC_HALF_BEAM = 1004,
        IDC_HEAD_GROUP = 1005,
        IDC_HEAD = 1006,
        IDC_APPLY_SIMILAR = 1007,
        IDC_APPLY_SELECTED = 1008,
        IDC_ORNAMENT_GROUP = 1009,
        IDC_UP_LABEL = 1010,
        IDC_UP = 1011,
        IDC_DOWN_LABEL = 1012,
        IDC_DOWN = 1013,
        IDC_TABS = 1014,
        IDC_PAGE_LABEL = 1015,
        IDC_SLIDER = 1016,
        IDC_PERCENT = 1017,
        IDC_PERCENT_SIGN = 1018,
        IDC_DONT_USE = 1019,
        IDC_APPLY_ALL = 1020,
        IDC_RESET_DEFAULTS = 1021,
        IDC_BACK_TO_DEFAULT = 1022,
        IDC_FUTURE_FILES = 1023,
    };
    enum Page { kStaccato = 0, kTenuto = 1, kAccent = 2, kFermata = 3, kPages = 4 };
    enum Ornament { kNoOrnament = 0, kTurn = 1, kMordent = 2, kInvertedMordent = 3 };
    static constexpr std::uint8_t kDontUse = 128;

    struct Articulation
    {
        bool carried = false; // the element has it: the first carried page opens
        std::uint8_t value = 0;
        bool applyAll = false;
        bool futureFiles = false;
    };

    explicit CStemPropDlg(CWnd* parent = nullptr);

    // The percent a stored byte stands for, and back; the low seven bits only.
    static int PercentOf(int page, std::uint8_t value);
    static std::uint8_t ValueOf(int page, int percent, bool dontUse);

    bool m_rest = false;
    int m_duration = 4; // code 1..9
    int m_dots = 0;     // 0..6
    int m_halfBeam = 0; // 0 left, 1 right
    bool m_beamed = false;
    int m_headType = 0; // 0..5
    int m_applySimilar = FALSE;
    int m_applySelected = FALSE;
    bool m_selected = false;
    int m_ornament = kNoOrnament;
    std::uint8_t m_up = 0; // accidental codes 0, 128, 32, 8
    std::uint8_t m_down = 0;
    std::array<Articulation, kPages> m_pages;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    void OnTabChange(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    int CurrentPage() const;
    void ShowPage(int page);
    void ReadPage(int page);
    void EnablePage();

    std::array<int, kPages> m_tabPages{};
    int m_shownPage = -1;
};
