/*
 * Fills the controls from the public fields and runs four articulation pages through one shared
 * set of page controls. ShowPage writes a page's record from m_pages into those controls and
 * ReadPage takes it back, so a page must be read before another is shown over it. m_tabPages turns
 * a tab position into a page, because a rest gets the fermata tab alone. The other fields are
 * written in OnOK, while m_pages already changes as the user switches tabs.
 */
#include "dialogs/properties/StemPropDlg.h"

#include "dialogs/DlgItems.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/TabCtrl.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <iterator>

BEGIN_MESSAGE_MAP(CStemPropDlg, CDialog)
ON_WM_HSCROLL()
ON_NOTIFY(TCN_SELCHANGE, CStemPropDlg::IDC_TABS, OnTabChange)
END_MESSAGE_MAP()

namespace {

// One articulation's texts, percent range and conversion. The largest amount a range gives is 100
// (accents: 200 - 100), so it fits the seven bits below the "Don't use" flag.
struct PageInfo
{
    const char* tab;
    const char* label;
    const char* dontUse;
    const char* applyAll;
    int low, high;
    int offset;    // stored = percent - offset
    bool reversed; // the slider runs the other way
    unsigned setting;
    // A stored byte, not a percent: tenuto's 30 shows as 130 and the accents' 25 as 125.
    std::uint8_t factory;
};
// Indexed by the Page enum, so the rows must keep its order.
constexpr PageInfo kPageInfo[CStemPropDlg::kPages] = {
    {"Staccato", "Shorten note duration of associated note.", "Do not shorten note duration.",
     "Apply these setting to all staccatos.", 25, 90, 0, false, 1068, 50},
    {"Tenuto", "Lengthen note duration of associated note.", "Do not lengthen note duration.",
     "Apply these setting to all tenutos.", 105, 150, 100, false, 1064, 30},
    {"Accents", "Increase velocity of associated note.", "Do not increase velocity.",
     "Apply these setting to all accents.", 110, 200, 100, false, 1065, 25},
    {"Fermata", "Reduce tempo for the duration of associated note.", "Do not reduce tempo.",
     "Apply these setting to all fermatas.", 25, 90, 0, true, 1066, 50},
};
// In the order of the entries of both accidental combos: the selected index picks the code here,
// and codeIndex goes the other way.
constexpr std::uint8_t kOrnamentCodes[] = {0, 128, 32, 8};
constexpr std::uint8_t kAmountMask = 127;

// The getter hands out a const pointer, but "Reset defaults" has to write through it. Both callers
// test the result for null.
IPropertiesOwner* programSettings()
{
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

// A code that is not in the table selects the first entry, code 0.
int codeIndex(std::uint8_t code)
{
    const auto* found = std::find(std::begin(kOrnamentCodes), std::end(kOrnamentCodes), code);
    return found == std::end(kOrnamentCodes) ? 0 : static_cast<int>(found - std::begin(kOrnamentCodes));
}

} // namespace

CStemPropDlg::CStemPropDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Does not limit the result: a tenuto value of 0 gives 100, below that page's lowest 105, so
// ShowPage clamps it.
int CStemPropDlg::PercentOf(int page, std::uint8_t value)
{
    return (value & kAmountMask) + kPageInfo[page].offset;
}

// The amount is kept beside the flag, so unticking "Don't use" brings it back: tenuto at 130 is
// 30, and 158 with the flag. A percent below the offset would wrap in the mask (99 becomes 127),
// so callers pass one from the page's range.
std::uint8_t CStemPropDlg::ValueOf(int page, int percent, bool dontUse)
{
    const int amount = (percent - kPageInfo[page].offset) & kAmountMask;
    return static_cast<std::uint8_t>(amount | (dontUse ? kDontUse : 0));
}

BOOL CStemPropDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const auto combo = [this](int id) { return static_cast<CComboBox*>(GetDlgItem(id)); };
    // Codes 1 to 9 sit at combo indexes 0 to 8; OnOK adds the 1 back.
    combo(IDC_DURATION)->SetCurSel(std::clamp(m_duration, 1, 9) - 1);
    combo(IDC_DOTS)->SetCurSel(std::clamp(m_dots, 0, 6));
    combo(IDC_HALF_BEAM)->SetCurSel(m_halfBeam == 1 ? 1 : 0);
    combo(IDC_HEAD)->SetCurSel(std::clamp(m_headType, 0, 5));
    // Which groups are visible follows from the duration the dialog opens with: the half-beam
    // direction needs code 5 or higher, the note head 3 or higher, and a rest has neither.
    const bool halfBeam = !m_rest && m_duration >= 5;
    vl::ShowDlgItems(*this, {IDC_HALF_BEAM_LABEL, IDC_HALF_BEAM}, halfBeam);
    GetDlgItem(IDC_HALF_BEAM)->EnableWindow(m_beamed);
    const bool head = !m_rest && m_duration >= 3;
    vl::ShowDlgItems(*this, {IDC_HEAD_GROUP, IDC_HEAD}, head);
    CheckDlgButton(IDC_APPLY_SIMILAR, m_applySimilar ? BST_CHECKED : BST_UNCHECKED);
    // The tick starts from m_selected; what m_applySelected held before is not read, it just
    // carries the answer out.
    CheckDlgButton(IDC_APPLY_SELECTED, m_selected ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(IDC_APPLY_SELECTED)->EnableWindow(m_selected);
    // The ornament's accidentals: a turn has both, each mordent one.
    const bool up = m_ornament == kTurn || m_ornament == kMordent;
    const bool down = m_ornament == kTurn || m_ornament == kInvertedMordent;
    vl::ShowDlgItems(*this, {IDC_ORNAMENT_GROUP}, up || down);
    SetDlgItemText(IDC_ORNAMENT_GROUP, m_ornament == kTurn ? "Turn accidentals:" : "Mordent accidental:");
    vl::ShowDlgItems(*this, {IDC_UP_LABEL, IDC_UP}, up);
    vl::ShowDlgItems(*this, {IDC_DOWN_LABEL, IDC_DOWN}, down);
    combo(IDC_UP)->SetCurSel(codeIndex(m_up));
    combo(IDC_DOWN)->SetCurSel(codeIndex(m_down));

    auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(IDC_TABS));
    int count = 0;
    // `first` is a tab position, not a page. For a rest the fermata, page 3, is inserted as tab 0
    // and m_tabPages[0] becomes 3.
    int first = -1;
    for (int page = 0; page < kPages; ++page) {
        if (m_rest && page != kFermata)
            continue;
        tabs->InsertItem(count, kPageInfo[page].tab);
        m_tabPages[static_cast<std::size_t>(count)] = page;
        if (first < 0 && m_pages[static_cast<std::size_t>(page)].carried)
            first = count;
        ++count;
    }
    // With no carried page the leftmost tab opens.
    first = std::max(first, 0);
    tabs->SetCurSel(first);
    // Selecting a tab from code sends no TCN_SELCHANGE, so the page has to be shown by hand.
    ShowPage(m_tabPages[static_cast<std::size_t>(first)]);
    return TRUE;
}

// The page whose values the controls hold, which is not always the selected tab: when
// TCN_SELCHANGE arrives the tab control has already moved on. It is -1 until the first ShowPage.
int CStemPropDlg::CurrentPage() const
{
    return m_shownPage;
}

void CStemPropDlg::ShowPage(int page)
{
    m_shownPage = page;
    const PageInfo& info = kPageInfo[page];
    const Articulation& a = m_pages[static_cast<std::size_t>(page)];
    SetDlgItemText(IDC_PAGE_LABEL, info.label);
    SetDlgItemText(IDC_DONT_USE, info.dontUse);
    SetDlgItemText(IDC_APPLY_ALL, info.applyAll);
    // A stored amount outside the range shows as the nearest end, and ReadPage then stores that
    // end: a staccato of 0 opens at 25 and is read back as 25.
    const int percent = std::clamp(PercentOf(page, a.value), info.low, info.high);
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER));
    // The range goes first because the slider limits a position to the range it has: after
    // staccato's 25 to 90, an accent of 150 would stop at 90.
    slider->SetRange(info.low, info.high, TRUE);
    // A reversed slider is mirrored within its range: a fermata of 40 percent sits at 25 + 90 - 40
    // = 75. ReadPage and OnHScroll undo it with the same sum.
    slider->SetPos(info.reversed ? info.low + info.high - percent : percent);
    SetDlgItemInt(IDC_PERCENT, static_cast<UINT>(percent), FALSE);
    CheckDlgButton(IDC_DONT_USE, (a.value & kDontUse) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_APPLY_ALL, a.applyAll ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_FUTURE_FILES, a.futureFiles ? BST_CHECKED : BST_UNCHECKED);
    // Comes after the "Don't use" tick is set, since it reads that check box.
    EnablePage();
}

// Stores the shown controls into the page's record, leaving `carried` as it was. The percent comes
// from the slider, not from the text beside it.
void CStemPropDlg::ReadPage(int page)
{
    if (page < 0)
        return;
    const PageInfo& info = kPageInfo[page];
    Articulation& a = m_pages[static_cast<std::size_t>(page)];
    const int position = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER))->GetPos();
    const int percent = info.reversed ? info.low + info.high - position : position;
    a.value = ValueOf(page, percent, IsDlgButtonChecked(IDC_DONT_USE) != 0);
    a.applyAll = IsDlgButtonChecked(IDC_APPLY_ALL) != 0;
    a.futureFiles = IsDlgButtonChecked(IDC_FUTURE_FILES) != 0;
}

void CStemPropDlg::EnablePage()
{
    const bool on = !IsDlgButtonChecked(IDC_DONT_USE);
    vl::EnableDlgItems(*this, {IDC_SLIDER, IDC_PERCENT, IDC_PERCENT_SIGN}, on);
}

// Updates the percent text while the slider moves; the record itself waits for ReadPage.
void CStemPropDlg::OnHScroll(UINT, UINT, CScrollBar*)
{
    const int page = CurrentPage();
    if (page < 0)
        return;
    const PageInfo& info = kPageInfo[page];
    const int position = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER))->GetPos();
    SetDlgItemInt(IDC_PERCENT, static_cast<UINT>(info.reversed ? info.low + info.high - position : position), FALSE);
}

void CStemPropDlg::OnTabChange(NMHDR*, LRESULT* result)
{
    // Must run before ShowPage, which overwrites the controls with the new page's values.
    ReadPage(CurrentPage());
    const int tab = static_cast<CTabCtrl*>(GetDlgItem(IDC_TABS))->GetCurSel();
    if (tab >= 0 && tab < kPages)
        ShowPage(m_tabPages[static_cast<std::size_t>(tab)]);
    if (result)
        *result = 0;
}

// Handles the three page buttons; other commands go on to the base class.
BOOL CStemPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int page = CurrentPage();
    if (HIWORD(wParam) == BN_CLICKED && page >= 0) {
        const PageInfo& info = kPageInfo[page];
        switch (LOWORD(wParam)) {
        case IDC_DONT_USE:
            EnablePage();
            return TRUE;
        case IDC_BACK_TO_DEFAULT:
            if (const IPropertiesOwner* settings = programSettings()) {
                // Takes in the two scope ticks first, as ShowPage rewrites them from the record;
                // the value read here is replaced next.
                ReadPage(page);
                const int stored = settings->GetSettingInt(info.setting);
                // A setting that does not fit a byte gives way to the factory value. One with bit
                // 128 set also ticks "Don't use".
                m_pages[static_cast<std::size_t>(page)].value =
                    static_cast<std::uint8_t>(stored >= 0 && stored <= 255 ? stored : info.factory);
                ShowPage(page);
            }
            return TRUE;
        // Changes the setting but not the page on screen, which takes it over with "Back to
        // default".
        case IDC_RESET_DEFAULTS:
            if (IPropertiesOwner* settings = programSettings())
                settings->SetSettingInt(info.setting, info.factory);
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CStemPropDlg::OnOK()
{
    // Pages shown earlier were stored when their tab was left, so just the current one is
    // outstanding.
    ReadPage(CurrentPage());
    const auto selected = [this](int id) { return static_cast<CComboBox*>(GetDlgItem(id))->GetCurSel(); };
    m_duration = selected(IDC_DURATION) + 1;
    m_dots = std::max(selected(IDC_DOTS), 0);
    m_halfBeam = selected(IDC_HALF_BEAM) == 1 ? 1 : 0;
    m_headType = std::max(selected(IDC_HEAD), 0);
    m_applySimilar = IsDlgButtonChecked(IDC_APPLY_SIMILAR) ? TRUE : FALSE;
    m_applySelected = IsDlgButtonChecked(IDC_APPLY_SELECTED) ? TRUE : FALSE;
    // A combo without a selection returns -1, which must not index the table; it counts as code 0.
    m_up = kOrnamentCodes[std::max(selected(IDC_UP), 0)];
    m_down = kOrnamentCodes[std::max(selected(IDC_DOWN), 0)];
    CDialog::OnOK();
}
