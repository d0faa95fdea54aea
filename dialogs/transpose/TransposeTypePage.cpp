/*
 * Lets the user transpose by clef, by key or by pitch, and tells the range page which staff entry
 * and pitch mode go with it. Members hold the choices while there is no window; with one, the
 * getters refresh them from the controls and the setters write both. One scroll bar serves key and
 * clef, its range telling which of them it holds. Mode changes go through ChangeMode, which saves
 * the choice being left before it switches the members, scroll bar, names, staff picture and
 * enabled controls.
 */
#include "dialogs/transpose/TransposeTypePage.h"

#include "dialogs/DlgItems.h"
#include "dialogs/transpose/TransposeRangePage.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/DataExchange.h"
#include "platform/dlg/ScrollBar.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/wnd/WindowMessageMap.h"
#include "score/Measure.h"

#include <algorithm>

namespace {

// Both tables run from seven flats to seven sharps and are indexed by key + 7: key -3 gives index
// 4, Eb major and C minor.
constexpr const char* kMajorTonics[15] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                          "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
constexpr const char* kMinorTonics[15] = {"Ab", "Eb", "Bb", "F",  "C",  "G",  "D", "A",
                                          "E",  "B",  "F#", "C#", "G#", "D#", "A#"};
constexpr UINT IDS_MAJOR = 24901;
constexpr UINT IDS_MINOR = 24902;
constexpr int kKeyMin = -7;
constexpr int kKeyMax = 7;
constexpr int kClefMin = 1;
constexpr int kClefMax = 9;
constexpr int kModeClef = 0;
constexpr int kModeKey = 1;
constexpr int kModePitch = 2;

int clampKey(int key)
{
    return std::clamp(key, kKeyMin, kKeyMax);
}

} // namespace

BEGIN_MESSAGE_MAP(CTransposeTypePage, CPropertyPage)
ON_WM_VSCROLL()
END_MESSAGE_MAP()

CTransposeTypePage::CTransposeTypePage(CTransposeRangePage* range, int currentStaffEntry)
    : CPropertyPage(IDD), m_range(range), m_staffForClef(std::max(currentStaffEntry, 1))
{
}

CString CTransposeTypePage::MajorName(int key)
{
    CString text;
    text.LoadString(IDS_MAJOR);
    text.Replace("%1", kMajorTonics[clampKey(key) - kKeyMin]);
    return text;
}

CString CTransposeTypePage::MinorName(int key)
{
    CString text;
    text.LoadString(IDS_MINOR);
    text.Replace("%1", kMinorTonics[clampKey(key) - kKeyMin]);
    return text;
}

// Without a measure, or without its key or clef, the defaults are no accidentals and the treble
// clef; a clef kind outside 1 to 9 also leaves treble. The start values stay as the reference,
// while the chosen ones follow the user.
void CTransposeTypePage::InitFromMeasure(const CMeasure* measure)
{
    m_key = 0;
    m_clef = CClefChunk::kTreble;
    if (measure) {
        if (const CKeySignatureChunk* key = measure->GetKeySignature())
            m_key = clampKey(key->GetSignedCount());
        if (const CClefChunk* clef = measure->GetClefAt(0))
            m_clef = clef->GetKind() >= kClefMin && clef->GetKind() <= kClefMax ? clef->GetKind() : m_clef;
    }
    m_startKey = m_key;
    m_startClef = m_clef;
    m_keyChosen = m_key;
    m_clefChosen = m_clef;
}

// Refreshes m_mode from the radio buttons. If none is checked, the stored mode stands. The
// subtraction relies on the radio IDs being consecutive in mode order.
int CTransposeTypePage::GetMode() const
{
    if (hasWindow()) {
        const int checked = GetCheckedRadioButton(IDC_MODE_CLEF, IDC_MODE_PITCH);
        if (checked != 0)
            m_mode = checked - IDC_MODE_CLEF;
    }
    return m_mode;
}

void CTransposeTypePage::SetMode(int mode)
{
    m_mode = std::clamp(mode, kModeClef, kModePitch);
    if (hasWindow())
        CheckRadioButton(IDC_MODE_CLEF, IDC_MODE_PITCH, IDC_MODE_CLEF + m_mode);
}

// An unticked move-notes box gives 0 whatever radio button is checked. Otherwise the result is 1
// for up, -1 for down or 2 for closest.
int CTransposeTypePage::GetDirection() const
{
    if (!hasWindow())
        return m_direction;
    auto* self = const_cast<CTransposeTypePage*>(this);
    if (!IsDlgButtonChecked(IDC_MOVE_NOTES)) {
        m_direction = 0;
        return 0;
    }
    switch (GetCheckedRadioButton(IDC_UP, IDC_CLOSEST)) {
    case IDC_UP:
        m_direction = 1;
        break;
    case IDC_DOWN:
        m_direction = -1;
        break;
    case IDC_CLOSEST:
        m_direction = 2;
        break;
    default:
        // With no button checked, closest is used and also shown, so the dialog and the result
        // agree. Changing a control from this const getter needs the cast.
        self->CheckRadioButton(IDC_UP, IDC_CLOSEST, IDC_CLOSEST);
        m_direction = 2;
        break;
    }
    return m_direction;
}

void CTransposeTypePage::SetDirection(int direction)
{
    m_direction = direction == 1 || direction == -1 || direction == 2 ? direction : 0;
    if (!hasWindow())
        return;
    CheckDlgButton(IDC_MOVE_NOTES, m_direction != 0 ? BST_CHECKED : BST_UNCHECKED);
    // Direction 0 also checks the closest button, so ticking the box later starts from closest.
    const int button = m_direction == 1 ? IDC_UP : m_direction == -1 ? IDC_DOWN : IDC_CLOSEST;
    CheckRadioButton(IDC_UP, IDC_CLOSEST, button);
}

// The bar's lower limit, not m_mode, decides which member is updated: -7 means key and 1 means
// clef. A bar with any other range changes neither.
void CTransposeTypePage::ReadScroll() const
{
    if (!hasWindow())
        return;
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL));
    if (!bar)
        return;
    int low = 0;
    int high = 0;
    bar->GetScrollRange(&low, &high);
    // Position and key have opposite signs, so scrolling up adds sharps: position -3 is key 3.
    if (low == kKeyMin)
        m_key = -bar->GetScrollPos();
    else if (low == kClefMin)
        m_clef = bar->GetScrollPos();
}

int CTransposeTypePage::GetKey() const
{
    ReadScroll();
    return m_key;
}

void CTransposeTypePage::SetKey(int key)
{
    m_key = clampKey(key);
    // The member is set before the bar is moved; calling ReadScroll in between would bring back
    // the old position.
    SetScrollForMode();
}

int CTransposeTypePage::GetClef() const
{
    ReadScroll();
    return m_clef;
}

void CTransposeTypePage::SetClef(int clef)
{
    m_clef = std::clamp(clef, kClefMin, kClefMax);
    SetScrollForMode();
}

// Text that is not a number leaves the stored value alone, and a number out of range is clamped:
// 15 semitones are stored as 12. The field's own text is not corrected here.
int CTransposeTypePage::ReadNumber(int id, int low, int high, int& stored) const
{
    if (hasWindow()) {
        BOOL number = FALSE;
        const int value = static_cast<int>(GetDlgItemInt(id, &number, TRUE));
        if (number)
            stored = std::clamp(value, low, high);
    }
    return stored;
}

void CTransposeTypePage::ShowNumber(int id, int value, int low, int high, int& stored)
{
    stored = std::clamp(value, low, high);
    // TRUE makes the call treat the number as signed, so a negative value survives the cast to
    // UINT and shows with its minus sign.
    if (hasWindow())
        SetDlgItemInt(id, static_cast<UINT>(stored), TRUE);
}

int CTransposeTypePage::GetSemitones() const
{
    return ReadNumber(IDC_SEMITONES, -12, 12, m_semitones);
}

void CTransposeTypePage::SetSemitones(int semitones)
{
    ShowNumber(IDC_SEMITONES, semitones, -12, 12, m_semitones);
}

int CTransposeTypePage::GetOctaves() const
{
    return ReadNumber(IDC_OCTAVES, -2, 2, m_octaves);
}

void CTransposeTypePage::SetOctaves(int octaves)
{
    ShowNumber(IDC_OCTAVES, octaves, -2, 2, m_octaves);
}

int CTransposeTypePage::GetStrategy() const
{
    // A combo without a selection reports a negative index, which must not replace the stored
    // strategy.
    if (hasWindow())
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_STRATEGY)); combo && combo->GetCurSel() >= 0)
            const_cast<CTransposeTypePage*>(this)->m_strategy = combo->GetCurSel();
    return m_strategy;
}

void CTransposeTypePage::SetStrategy(int strategy)
{
    m_strategy = std::clamp(strategy, 0, 1);
    if (hasWindow())
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_STRATEGY)))
            combo->SetCurSel(m_strategy);
}

CTransposeTypePage::Options CTransposeTypePage::GetOptions() const
{
    if (hasWindow()) {
        Options& o = const_cast<CTransposeTypePage*>(this)->m_options;
        o.enharmonic = IsDlgButtonChecked(IDC_ENHARMONIC) != 0;
        o.adjustStems = IsDlgButtonChecked(IDC_ADJUST_STEMS) != 0;
        o.transposeSymbols = IsDlgButtonChecked(IDC_TRANSPOSE_SYMBOLS) != 0;
        o.askForChord = IsDlgButtonChecked(IDC_ASK_CHORD) != 0;
        o.moveRests = IsDlgButtonChecked(IDC_MOVE_RESTS) != 0;
    }
    return m_options;
}

void CTransposeTypePage::SetOptions(const Options& options)
{
    m_options = options;
    if (!hasWindow())
        return;
    CheckDlgButton(IDC_ENHARMONIC, options.enharmonic ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ADJUST_STEMS, options.adjustStems ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TRANSPOSE_SYMBOLS, options.transposeSymbols ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ASK_CHORD, options.askForChord ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_MOVE_RESTS, options.moveRests ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CTransposeTypePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (CWnd* place = GetDlgItem(IDC_DISPLAY)) {
        CRect rect;
        // The placeholder's rectangle must be read before it is destroyed. It is destroyed before
        // Create so that the staff picture can take over its control ID.
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        place->DestroyWindow();
        m_display.Create(rect, this, IDC_DISPLAY);
    }
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SEMITONES_SPIN)))
        spin->SetRange32(-12, 12);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_OCTAVES_SPIN)))
        spin->SetRange32(-2, 2);
    // Values set before the window existed are passed through the setters again, this time
    // reaching the controls. The mode must be set before SetScrollForMode, which picks the bar's
    // range from it.
    SetDirection(m_direction);
    SetMode(m_mode);
    SetSemitones(m_semitones);
    SetOctaves(m_octaves);
    SetStrategy(m_strategy);
    SetOptions(m_options);
    m_keyChosen = m_startKey;
    m_clefChosen = m_startClef;
    m_staffForKey = 0;
    if (m_range)
        m_range->SetStaffEntry(m_mode == kModeClef ? m_staffForClef : 0);
    SetScrollForMode();
    UpdateControls();
    return TRUE;
}

// The getters are called for their side effect: they copy the controls into the members, where the
// values remain readable once the window is gone.
void CTransposeTypePage::OnOK()
{
    GetMode();
    GetDirection();
    ReadScroll();
    GetSemitones();
    GetOctaves();
    GetStrategy();
    GetOptions();
}

void CTransposeTypePage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    // The setters show the values; only reading checks them, clamping what is out of range.
    if (!pDX->m_bSaveAndValidate)
        return;
    // The exchange goes through a local so that the member only receives the clamped number.
    int semitones = m_semitones;
    DDX_Text(pDX, IDC_SEMITONES, semitones);
    m_semitones = std::clamp(semitones, -12, 12);
    int octaves = m_octaves;
    DDX_Text(pDX, IDC_OCTAVES, octaves);
    m_octaves = std::clamp(octaves, -2, 2);
}

void CTransposeTypePage::SetScrollForMode()
{
    if (hasWindow())
        if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL))) {
            // Pitch mode shares the key range, although UpdateControls disables the bar there.
            if (m_mode == kModeClef) {
                bar->SetScrollRange(kClefMin, kClefMax, FALSE);
                bar->SetScrollPos(m_clef);
            } else {
                bar->SetScrollRange(kKeyMin, kKeyMax, FALSE);
                bar->SetScrollPos(-m_key);
            }
        }
    UpdateNames();
}

void CTransposeTypePage::UpdateNames()
{
    if (!hasWindow())
        return;
    SetDlgItemText(IDC_MAJOR, MajorName(m_key));
    SetDlgItemText(IDC_MINOR, MinorName(m_key));
    // The picture greys whichever of clef and key m_mode does not select.
    m_display.Show(m_mode, m_clef, m_key);
}

// Octaves belong to clef mode, the direction controls to key mode, and semitones and the
// enharmonic switch to pitch mode. Up, down and closest also need the move-notes box, and the
// chord question needs symbol transposition.
void CTransposeTypePage::UpdateControls()
{
    if (!hasWindow())
        return;
    const int mode = GetMode();
    vl::EnableDlgItems(*this, {IDC_MAJOR, IDC_MINOR, IDC_SCROLL}, mode != kModePitch);
    vl::EnableDlgItems(*this, {IDC_OCTAVES, IDC_OCTAVES_SPIN}, mode == kModeClef);
    vl::EnableDlgItems(*this, {IDC_MOVE_NOTES}, mode == kModeKey);
    const bool moving = mode == kModeKey && IsDlgButtonChecked(IDC_MOVE_NOTES);
    vl::EnableDlgItems(*this, {IDC_UP, IDC_DOWN, IDC_CLOSEST}, moving);
    vl::EnableDlgItems(*this, {IDC_SEMITONES, IDC_SEMITONES_SPIN, IDC_ENHARMONIC}, mode == kModePitch);
    vl::EnableDlgItems(*this, {IDC_ASK_CHORD}, IsDlgButtonChecked(IDC_TRANSPOSE_SYMBOLS) != 0);
    if (m_range)
        m_range->SetPitchMode(mode == kModePitch);
}

// Needs m_mode to still hold the old mode, since that decides where the choice is saved. With
// start key 2 and -3 chosen, leaving key mode for clef mode saves -3 and shows 2; coming back
// restores -3. Staff entries for clef and key are kept likewise, while pitch mode begins with all
// staves.
void CTransposeTypePage::ChangeMode(int mode)
{
    // What the mode being left had chosen comes back when the user returns to it.
    ReadScroll();
    if (m_mode == kModeClef) {
        m_clefChosen = m_clef;
        if (m_range)
            m_staffForClef = m_range->GetStaffEntry();
    } else if (m_mode == kModeKey) {
        m_keyChosen = m_key;
        if (m_range)
            m_staffForKey = m_range->GetStaffEntry();
    }
    m_mode = mode;
    if (m_range)
        m_range->SetStaffEntry(mode == kModeClef ? m_staffForClef : mode == kModeKey ? m_staffForKey : 0);
    // The value not being chosen returns to the measure's own. Pitch mode keeps both as they are.
    if (mode == kModeClef) {
        m_key = m_startKey;
        m_clef = m_clefChosen;
    } else if (mode == kModeKey) {
        m_clef = m_startClef;
        m_key = m_keyChosen;
    }
    // Resetting the bar comes after the members are final, as it takes its position from them.
    SetScrollForMode();
    UpdateControls();
}

BOOL CTransposeTypePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id >= IDC_MODE_CLEF && id <= IDC_MODE_PITCH) {
            CheckRadioButton(IDC_MODE_CLEF, IDC_MODE_PITCH, id);
            // m_mode is compared directly because GetMode would first refresh it from the newly
            // checked button, hiding the change and skipping ChangeMode.
            if (id - IDC_MODE_CLEF != m_mode)
                ChangeMode(id - IDC_MODE_CLEF);
            return TRUE;
        }
        if (id == IDC_MOVE_NOTES || id == IDC_TRANSPOSE_SYMBOLS) {
            UpdateControls();
            return TRUE;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CTransposeTypePage::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (!bar)
        bar = static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL));
    if (!bar)
        return;
    int low = 0;
    int high = 0;
    bar->GetScrollRange(&low, &high);
    // Paging stops at the middle before the end: for keys this is 0, so paging up from 5 gives 0,
    // then -7. For clefs 1 to 9 it is 5.
    const int middle = (low + high) / 2;
    int pos = bar->GetScrollPos();
    switch (code) {
    case SB_LINEUP:
        --pos;
        break;
    case SB_LINEDOWN:
        ++pos;
        break;
    case SB_PAGEUP:
        pos = pos > middle ? middle : low;
        break;
    case SB_PAGEDOWN:
        pos = pos < middle ? middle : high;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = static_cast<int>(position);
        break;
    // Other codes, such as SB_ENDSCROLL, carry no new position.
    default:
        return;
    }
    pos = std::clamp(pos, low, high);
    // A scroll bar control does not move its own thumb, so the position is set here. ReadScroll
    // then takes it into the key or clef before UpdateNames shows it.
    bar->SetScrollPos(pos);
    ReadScroll();
    UpdateNames();
}
