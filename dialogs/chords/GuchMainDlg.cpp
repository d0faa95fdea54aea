/*
 * Lets the user pick a guitar chord by name or by its number in the library, and edit that
 * library. m_chord is the chord being chosen and m_index its place in m_library, or -1 when it has
 * none; handlers update both and then call refresh, which sets the controls to match. Setting
 * controls raises the same notifications as the user's input, so m_writing is on meanwhile and the
 * handlers ignore them. Closing the dialog either way goes through finish, which writes a changed
 * library and remembers the chord for the next time.
 */
#include "dialogs/chords/GuchMainDlg.h"

#include "dialogs/chords/GuchAdvancedDlg.h"
#include "dialogs/chords/GuchEditSheet.h"
#include "dialogs/chords/GuchLabel.h"
#include "dialogs/chords/GuchPopupDlg.h"
#include "dialogs/chords/GuchQuestions.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/SpinButtonCtrl.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT IDS_ADD_CHORDS = 24823;
constexpr UINT IDS_CHANGE_CHORD = 24824;
// The tip texts have consecutive ids, so this order must match the control list in OnInitDialog.
constexpr UINT IDS_FIRST_TIP = 24825; // Add, Change, Delete, Reorder, File, index, scale
constexpr int kMinScale = 10;
constexpr int kMaxScale = 500;
constexpr char kUndefined[] = "undefined";

const std::vector<const char*> kAugmentations = {"",    "(b5)",   "(b9)", "(#5)", "(add9)", "(add13)", "-5",
                                                 "+5",  "#7",     "-9",   "+9",   "+11",    "#",       "b",
                                                 "sus", "(maj7)", "-",    "+",    "O"};

// Starts out with the marker word as its augmentation, which tells "nothing chosen yet" from a
// real chord.
struct LastChord : CGuitarChordChunk
{
    LastChord()
    {
        CGuitarChunkData data = GetChord();
        // Copies ten bytes, the nine letters and the ending zero, so the field must be at least
        // that wide.
        std::memcpy(data.augmentation.data(), kUndefined, sizeof kUndefined);
        SetChord(data);
    }
};

} // namespace

BEGIN_MESSAGE_MAP(CGuchMainDlg, CDialog)
ON_WM_VSCROLL()
ON_BN_CLICKED(IDC_ADD, OnAdd)
ON_BN_CLICKED(IDC_CHANGE, OnChange)
ON_BN_CLICKED(IDC_DELETE, OnDelete)
ON_BN_CLICKED(IDC_REORDER, OnReorder)
ON_BN_CLICKED(IDC_PRIMARY, OnPrimary)
ON_BN_CLICKED(IDC_FILE, OnFile)
END_MESSAGE_MAP()

CGuitarChordChunk& CGuchMainDlg::LastChordUsed()
{
    // Created at the first call and kept until the program ends, so every dialog shares this one
    // chord.
    static LastChord last;
    return last;
}

bool CGuchMainDlg::IsLastChordUndefined()
{
    const auto& a = LastChordUsed().GetChord().augmentation;
    return std::strncmp(a.data(), kUndefined, a.size()) == 0;
}

void CGuchMainDlg::ClearLastChordMarker()
{
    // Without the marker there is a real chord here, and its augmentation must not be wiped.
    if (!IsLastChordUndefined())
        return;
    CGuitarChunkData data = LastChordUsed().GetChord();
    data.augmentation.fill(0);
    LastChordUsed().SetChord(data);
}

CGuchMainDlg::CGuchMainDlg(CWnd* pParent, IPropertiesOwner* preferences)
    : CDialog(IDD, pParent), m_preferences(preferences)
{
    m_chord.SetPreferencesOwner(preferences);
}

void CGuchMainDlg::setText(int id, const CString& value)
{
    // The old value is put back rather than false, so a call made during a longer write does not
    // end that write early.
    const bool was = m_writing;
    m_writing = true;
    SetDlgItemText(id, value);
    m_writing = was;
}

BOOL CGuchMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_preferences)
        m_chord.SetPreferencesOwner(m_preferences);
    vl::MessageBoxQuestions questions;
    if (m_library.GetCount() == 0)
        m_library.LoadDefault(&questions);
    const CGuitarChunkData& c = m_chord.GetChord();
    // A chord with a root is looked up by its full data, and one without a diagram gets no index.
    // Without a root the first library entry is taken, if there is one.
    if (c.root != 0)
        m_index = c.diagramSize != 0 ? m_library.FindChord(c) : -1;
    else
        m_index = m_library.GetCount() > 0 ? 0 : -1;
    if (IsLastChordUndefined()) {
        // No chord chosen since start-up: the library's second chord is shown, the index stays.
        CGuitarChunkData first;
        if (m_library.GetChordData(1, first) >= 0) {
            m_chord.SetChord(first);
            LastChordUsed().SetChord(first);
        }
    }
    // The marker can also be in the dialog's own chord. It has to go before Fill below, which
    // would otherwise list the word as an augmentation.
    if (std::strncmp(m_chord.GetChord().augmentation.data(), kUndefined,
                     CGuitarChunkData::kAugmentationWidth) == 0) {
        CGuitarChunkData data = m_chord.GetChord();
        data.augmentation.fill(0);
        m_chord.SetChord(data);
    }

    m_diagram.CreateInPlaceOf(this, IDC_DIAGRAM);
    GetDlgItemText(IDC_INDEX_LABEL, m_indexLabel);
    if (auto* display = dynamic_cast<CComboBox*>(GetDlgItem(IDC_DISPLAY)))
        display->SetCurSel(std::clamp<int>(m_chord.GetDisplayMode(), 0, 3));
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SCALE_SPIN))) {
        spin->SetRange32(kMinScale, kMaxScale);
        // Moving a spin control can write the number into its edit field, which would come back as
        // typed input.
        m_writing = true;
        spin->SetPos32(m_chord.GetScalePreference());
        m_writing = false;
    }
    setText(IDC_SCALE, CString(std::to_string(m_chord.GetScalePreference())));
    if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER)))
        slider->SetPageSize(10);
    if (m_tips.Create(this)) {
        // Entry i gets the text IDS_FIRST_TIP + i; the file button, at 4, gets 24829.
        const int ids[] = {IDC_ADD, IDC_CHANGE, IDC_DELETE, IDC_REORDER, IDC_FILE, IDC_INDEX, IDC_SCALE};
        for (size_t i = 0; i < std::size(ids); ++i)
            if (CWnd* control = GetDlgItem(ids[i]))
                m_tips.AddTool(control, CString::Load(IDS_FIRST_TIP + static_cast<UINT>(i)));
        m_tips.Activate(TRUE);
    }
    m_writing = true;
    GuchLabel::Fill(*this, m_chord, kAugmentations);
    m_writing = false;
    // Fill has just set the label controls, so only the rest needs refreshing.
    refresh(false);
    return TRUE;
}

void CGuchMainDlg::refresh(bool labels)
{
    const int count = m_library.GetCount();
    const bool current = m_index >= 0 && m_index < count;
    m_writing = true;
    // While a name is being typed only the preview is renewed; setting the name controls again
    // would interfere with the typing.
    if (labels)
        GuchLabel::Show(*this, m_chord);
    else
        GuchLabel::ShowPreview(*this, m_chord);
    if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER))) {
        // Position -1 means that no library chord is current. An empty library gives the range -1
        // to -1.
        slider->SetRange(-1, std::max(count - 1, -1));
        slider->SetPos(m_index);
        slider->EnableWindow(count > 0);
    }
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_INDEX_SPIN))) {
        // The upper arrow goes to lower numbers.
        spin->SetRange32(count, 0);
        spin->SetPos32(m_index + 1);
        spin->EnableWindow(count > 0);
    }
    // The user sees numbers from 1, so index 0 shows as 1 and "no chord" (-1) as 0.
    SetDlgItemText(IDC_INDEX, CString(std::to_string(m_index + 1)));
    if (CWnd* index = GetDlgItem(IDC_INDEX))
        index->EnableWindow(count > 0);
    // Keeps the template's label up to its bracket and appends the present range: "Index (1..9)"
    // with 40 chords becomes "Index (1..40)". Starting from the stored text keeps ranges from
    // piling up.
    const std::string label = m_indexLabel.str().substr(0, m_indexLabel.str().find('('));
    SetDlgItemText(IDC_INDEX_LABEL, CString(label + "(1.." + std::to_string(count) + ")"));
    int place = -1;
    // place is counted from 0: the second of three chords with the same name has place 1 and shows
    // as "2/3".
    const int same = m_library.CountSameName(m_index, place);
    SetDlgItemText(IDC_COUNT,
                   CString(same > 0 ? std::to_string(place + 1) + "/" + std::to_string(same) : "0/0"));
    CheckDlgButton(IDC_PRIMARY, current && (m_library.GetAt(m_index).position & CGuchLibrary::kPrimary)
                                    ? BST_CHECKED
                                    : BST_UNCHECKED);
    GetDlgItem(IDC_PRIMARY)->EnableWindow(same >= 2);
    GetDlgItem(IDC_CHANGE)->EnableWindow(current);
    GetDlgItem(IDC_DELETE)->EnableWindow(current);
    GetDlgItem(IDC_REORDER)->EnableWindow(count >= 2);
    // The diagram control is given the address of m_chord, not of a library entry; a chord without
    // a diagram size is passed as null.
    m_diagram.SetChord(m_chord.GetChord().diagramSize != 0 ? &m_chord : nullptr);
    // Unlike setText, this ends the writing state whatever it was before, so a caller that goes on
    // writing must set it again.
    m_writing = false;
}

void CGuchMainDlg::select(int index)
{
    // An index outside the library, such as -1, is allowed: GetChordData then fails and only
    // ClearDiagram is applied to the chord.
    m_index = index;
    CGuitarChunkData data;
    if (m_library.GetChordData(index, data) >= 0)
        m_chord.SetChord(data);
    else
        m_chord.ClearDiagram();
    refresh(true);
}

BOOL CGuchMainDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Notifications from controls carry a window handle in lParam; menu and accelerator commands
    // have 0 there and still pass.
    if (m_writing && lParam != 0)
        return TRUE;
    if (id == GuchLabel::IDC_LONG_FORM && code == BN_CLICKED) {
        const bool longForm = IsDlgButtonChecked(id) != 0;
        // The preference is stored first because LongForm reads it back. Without preferences
        // LongForm answers true, so the tonalities then stay in their long form.
        if (m_preferences && m_preferences->GetPreferences())
            m_preferences->SetPrefBool(CGuitarChordChunk::kLongNamesPref, longForm);
        m_writing = true;
        GuchLabel::Respell(*this, GuchLabel::LongForm(m_chord));
        GuchLabel::ShowPreview(*this, m_chord);
        m_writing = false;
        return TRUE;
    }
    if (GuchLabel::IsNameControl(id) &&
        (code == BN_CLICKED || code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
        if (code == BN_CLICKED)
            GuchLabel::PressAccidental(*this, id);
        // Read must store the new name before FindName can search for it.
        GuchLabel::Read(*this, m_chord, code == CBN_SELCHANGE ? id : 0);
        // The first library chord of the new name lends its diagram; the typed name stays.
        m_index = m_library.FindName(m_chord.GetChord(), 0);
        CGuitarChunkData data = m_chord.GetChord();
        if (m_index >= 0) {
            const CGuitarChunkData& found = m_library.GetAt(m_index);
            data.diagramSize = found.diagramSize;
            data.position = found.position;
            data.strings = found.strings;
            m_chord.SetChord(data);
        } else {
            m_chord.ClearDiagram();
        }
        // Passing false leaves the typed text in the name controls.
        refresh(false);
        return TRUE;
    }
    if (id == IDC_INDEX && code == EN_CHANGE) {
        typedIndex();
        return TRUE;
    }
    if (id == IDC_SCALE && code == EN_CHANGE) {
        typedScale();
        return TRUE;
    }
    if (id == IDC_DISPLAY && code == CBN_SELCHANGE) {
        if (auto* display = dynamic_cast<CComboBox*>(GetDlgItem(IDC_DISPLAY));
            display && display->GetCurSel() >= 0)
            m_chord.SetDisplayMode(display->GetCurSel());
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CGuchMainDlg::typedIndex()
{
    const int count = m_library.GetCount();
    if (count == 0)
        return;
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(IDC_INDEX, &ok, TRUE));
    // An empty or unreadable field changes nothing, so the user can clear it and type a new
    // number.
    if (!ok)
        return;
    // With 40 chords, 45 becomes 40 and selects index 39, and 0 becomes 1 and selects index 0. The
    // corrected number goes back through setText so that it does not arrive here again.
    const int clamped = std::clamp(typed, 1, count);
    if (clamped != typed)
        setText(IDC_INDEX, CString(std::to_string(clamped)));
    // Selecting the current index again would only reload the same library chord over the one
    // shown.
    if (clamped - 1 != m_index)
        select(clamped - 1);
}

void CGuchMainDlg::typedScale()
{
    BOOL ok = FALSE;
    const int typed = static_cast<int>(GetDlgItemInt(IDC_SCALE, &ok, TRUE));
    if (!ok)
        return;
    // The limited value is used but not written back to the field, so typing can go on: on the way
    // to 150, "1" sets 10, "15" sets 15 and "150" sets 150.
    const int scale = std::clamp(typed, kMinScale, kMaxScale);
    if (m_preferences && m_preferences->GetPreferences())
        m_preferences->SetPrefInt(CGuitarChordChunk::kScalePref, scale);
    m_chord.SetSize(scale);
    m_diagram.Invalidate(TRUE);
}

void CGuchMainDlg::OnVScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
{
    // The sender is really a slider or a spin control, not a scroll bar; its control id decides
    // the cast below.
    CWnd* source = reinterpret_cast<CWnd*>(pScrollBar);
    if (!source || m_writing)
        return;
    if (source->GetDlgCtrlID() == IDC_SLIDER) {
        // The chord follows when the drag ends.
        if (nSBCode == TB_THUMBTRACK)
            return;
        const int pos = static_cast<CSliderCtrl*>(source)->GetPos();
        // The slider's -1 place cannot be chosen while there are chords: it selects the first one.
        // In an empty library -1 is passed on.
        select(pos < 0 && m_library.GetCount() > 0 ? 0 : pos);
    } else if (source->GetDlgCtrlID() == IDC_INDEX_SPIN) {
        const int pos = static_cast<CSpinButtonCtrl*>(source)->GetPos32();
        // The spin counts from 1: position 5 selects index 4, and positions 0 and 1 both select
        // index 0.
        select(std::max(pos, 1) - 1);
    } else if (source->GetDlgCtrlID() == IDC_SCALE_SPIN) {
        typedScale();
    }
}

void CGuchMainDlg::OnAdd()
{
    CGuchEditSheet sheet(CString::Load(IDS_ADD_CHORDS), this, 0, &m_library);
    CGuitarChordChunk& edited = sheet.GetChord();
    // The sheet edits its own chord, so m_chord stays as it is until the result is taken over
    // below. All preparation has to come before DoModal, since the pages read the chord when they
    // open.
    edited.Assign(m_chord);
    edited.SetSize(100);
    if (edited.GetChord().root == 0)
        edited.ResetRoot();
    if (edited.GetChord().diagramSize == 0)
        edited.ResetDiagram();
    // "Done" closes the sheet as a cancel even after chords were added, so DoModal's result says
    // nothing; the count and the search below show what happened.
    const int before = m_library.GetCount();
    sheet.DoModal();
    const int found = m_library.FindChord(edited.GetChord());
    if (found >= 0) {
        m_chord.SetChord(edited.GetChord());
        m_index = found;
    }
    // Chords added while the sheet was open are kept even when its last chord is not one of them.
    if (found >= 0 || m_library.GetCount() != before)
        m_changed = true;
    refresh(true);
}

void CGuchMainDlg::OnChange()
{
    if (m_index < 0 || m_index >= m_library.GetCount())
        return;
    // With no library the sheet is a plain editor, so its result must be checked: anything but OK
    // leaves the entry and m_chord alone.
    CGuchEditSheet sheet(CString::Load(IDS_CHANGE_CHORD), this, 0, nullptr);
    CGuitarChordChunk& edited = sheet.GetChord();
    edited.Assign(m_chord);
    edited.SetSize(100);
    if (sheet.DoModal() != IDOK)
        return;
    m_library.SetChordData(m_index, edited.GetChord());
    m_chord.SetChord(edited.GetChord());
    m_changed = true;
    refresh(true);
}

void CGuchMainDlg::OnDelete()
{
    if (m_index < 0 || m_index >= m_library.GetCount())
        return;
    m_library.RemoveAt(m_index);
    m_changed = true;
    // The removed index is no longer valid. The first remaining chord of the same name takes over;
    // if there is none the index becomes -1 and the diagram is cleared.
    m_index = m_library.FindName(m_chord.GetChord(), 0);
    CGuitarChunkData data;
    if (m_library.GetChordData(m_index, data) >= 0)
        m_chord.SetChord(data);
    else
        m_chord.ClearDiagram();
    refresh(true);
}

void CGuchMainDlg::reorder()
{
    // Sorting moves the entries, so m_index has to be found again from the chord's data. For that
    // m_chord must match its library entry before reorder is called.
    m_library.Sort();
    m_index = m_library.FindChord(m_chord.GetChord());
    m_changed = true;
    refresh(true);
    ShowReadyPopup(kReadyMilliseconds, this);
}

void CGuchMainDlg::OnReorder()
{
    reorder();
}

void CGuchMainDlg::OnPrimary()
{
    if (m_index < 0 || m_index >= m_library.GetCount())
        return;
    if (IsDlgButtonChecked(IDC_PRIMARY)) {
        m_library.SetPrimary(m_index);
        // SetPrimary alters the library's data, so the entry is copied back first; reorder then
        // searches for the chord as it is stored.
        m_chord.SetChord(m_library.GetAt(m_index));
        reorder();
        return;
    }
    CGuitarChunkData data = m_library.GetAt(m_index);
    // Clears just the primary bit; the rest of the position byte stays. No sorting follows, so the
    // index remains valid.
    data.position &= static_cast<std::uint8_t>(~CGuchLibrary::kPrimary);
    m_library.SetChordData(m_index, data);
    m_chord.SetChord(data);
    m_changed = true;
    refresh(true);
}

void CGuchMainDlg::OnFile()
{
    CGuchAdvancedDlg advanced(m_library, this);
    const int done = static_cast<int>(advanced.DoModal());
    // These three results mean that the library's content was replaced or emptied; after any other
    // the dialog stays as it was.
    if (done != CGuchAdvancedDlg::kImported && done != CGuchAdvancedDlg::kReset &&
        done != CGuchAdvancedDlg::kCleared)
        return;
    m_changed = true;
    // The old index belongs to the earlier content, so the first chord is taken. In an empty
    // library the index is -1 and the chord's root is reset instead.
    m_index = m_library.GetCount() > 0 ? 0 : -1;
    CGuitarChunkData data;
    if (m_library.GetChordData(0, data) >= 0)
        m_chord.SetChord(data);
    else
        m_chord.ResetRoot();
    refresh(true);
}

void CGuchMainDlg::finish()
{
    if (m_changed) {
        // An empty path means there is nowhere to write, and the changes then last only as long as
        // m_library.
        const CString path = CGuchLibrary::GetUserLibraryPath();
        if (!path.IsEmpty())
            m_library.Write(path);
    }
    // The last chord is kept past the document: it holds no preferences of it.
    LastChordUsed().Assign(m_chord);
    LastChordUsed().SetPreferencesOwner(nullptr);
}

void CGuchMainDlg::OnOK()
{
    finish();
    CDialog::OnOK();
}

void CGuchMainDlg::OnCancel()
{
    // Cancel does not undo library edits: they are written and the chord is remembered just as
    // with OK. The caller can tell the two apart by the dialog's result.
    finish();
    CDialog::OnCancel();
}
