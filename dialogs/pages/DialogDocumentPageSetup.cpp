/*
 * Lets the user pick a layout mode, paper and orientation, and choose a page template for each
 * kind of page that the mode uses. The layout entry drives the rest: it decides which papers and
 * orientations are offered and which page lists are visible, and those lists show only the library
 * templates of the chosen paper and orientation. The lists hold descriptions, not templates, so a
 * choice is turned back into a template by searching m_library for its text. Adding, editing and
 * removing change m_library in memory; finish copies the choices into m_set, saves the library and
 * closes.
 */
#include "dialogs/pages/DialogDocumentPageSetup.h"

#include "dialogs/pages/PageTemplateSettings.h"
#include "host/Paths.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/MessageBox.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// The code uses the controls it fetches by these ids without testing for null, so the dialog
// resource has to contain each of them.
constexpr int IDC_LAYOUT = 1001;
constexpr int IDC_PAPER = 1002;
constexpr int IDC_ORIENTATION = 1003;
constexpr int IDC_FRONT = 1004;
constexpr int IDC_CENTERED = 1005;
constexpr int IDC_LEFT = 1006;
constexpr int IDC_RIGHT = 1007;
constexpr int IDC_AVAILABLE = 1008;
constexpr int IDC_ADD = 1009;
constexpr int IDC_EDIT = 1010;
constexpr int IDC_REMOVE = 1011;
constexpr int IDC_MINIMIZE = 1012;
constexpr int IDC_ALL_PARTS = 1013;
constexpr int IDC_FRONT_LABEL = 1014;
constexpr int IDC_CENTERED_LABEL = 1015;
constexpr int IDC_LEFT_LABEL = 1016;
constexpr int IDC_RIGHT_LABEL = 1017;
constexpr int IDC_GROUP_LAYOUT = 1020;
constexpr int IDC_GROUP_PAPER = 1021;
constexpr int IDC_GROUP_ORIENTATION = 1022;
constexpr int IDC_GROUP_PAGES = 1023;
constexpr int IDC_GROUP_AVAILABLE = 1024;
constexpr int IDC_APPLY = 1030;

constexpr UINT IDS_DOCUMENT_PAGE_SETUP = 24760;
constexpr UINT IDS_DOCUMENT_LAYOUT = 24761;
constexpr UINT IDS_PAGE_TYPES = 24762;
constexpr UINT IDS_PAGE_ORIENTATION = 24787;
constexpr UINT IDS_FRONT_PAGE = 24764;
constexpr UINT IDS_PAGE_ALIGNMENT = 24765;
constexpr UINT IDS_LEFT_PAGE = 24766;
constexpr UINT IDS_RIGHT_PAGE = 24767;
constexpr UINT IDS_PAGE_LAYOUTS_FOR_DOCUMENT = 24768;
constexpr UINT IDS_AVAILABLE_PAGE_LAYOUTS = 24769;
constexpr UINT IDS_MINIMIZE_REFORMATTING = 24770;
constexpr UINT IDS_ALL_SCORE_PARTS = 24771;
// Layout mode names: 24772 + mode for modes 0 to 5.
constexpr UINT IDS_LAYOUT_MODE_FIRST = 24772;
// Directly follows the name of mode 5 (24772 + 5 = 24777), so a further mode could not simply take
// the next string.
constexpr UINT IDS_CUSTOM_LAYOUTS_SEPARATOR = 24778;
constexpr UINT IDS_CUSTOM = 24779;
// "Available ... Layouts" for A4, Letter, Legal and custom paper.
constexpr UINT IDS_AVAILABLE_A4 = 24780;
constexpr UINT IDS_AVAILABLE_LETTER = 24781;
constexpr UINT IDS_AVAILABLE_LEGAL = 24782;
constexpr UINT IDS_AVAILABLE_CUSTOM = 24783;
constexpr UINT IDS_REMOVE_TEMPLATE = 24784;
constexpr UINT IDS_NEW_LAYOUT = 24785;
constexpr UINT IDS_LETTER = 61019;
constexpr UINT IDS_A4 = 61020;
constexpr UINT IDS_LEGAL = 61021;
constexpr UINT IDS_PORTRAIT = 61023;
constexpr UINT IDS_LANDSCAPE = 61024;

// Program preferences: default page type and orientation.
constexpr UINT kPrefPageType = 50;
constexpr UINT kPrefOrientation = 51;

// Item data of the separator entry of the layout list.
constexpr DWORD_PTR kSeparator = 99;
// The two modes that use no templates. They are offered only when the set has recognized pages;
// modes 1 to 4 are always offered.
constexpr int kFromRecognition = 0;
constexpr int kCenterOnPage = 5;

// Falls back when there are no program settings or they carry no preferences.
int programPref(UINT id, int fallback)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return program && program->GetPreferences() ? program->GetPrefInt(id) : fallback;
}

// The entry whose item data is `data`, or -1.
int findData(CWnd* control, UINT count, UINT getData, DWORD_PTR data)
{
    // The caller passes the count and item data messages, so the same scan would serve a combo box
    // or a list box. A result of -1 can go straight to SetCurSel, which then clears the selection.
    const int n = static_cast<int>(control->SendMessage(count));
    for (int i = 0; i < n; ++i)
        if (static_cast<DWORD_PTR>(control->SendMessage(getData, static_cast<WPARAM>(i))) == data)
            return i;
    return -1;
}

} // namespace

BEGIN_MESSAGE_MAP(CDialogDocumentPageSetup, CDialog)
ON_CONTROL(CBN_SELCHANGE, IDC_LAYOUT, OnLayoutChange)
ON_CONTROL(CBN_SELCHANGE, IDC_PAPER, OnPaperOrOrientationChange)
ON_CONTROL(CBN_SELCHANGE, IDC_ORIENTATION, OnPaperOrOrientationChange)
ON_CONTROL(LBN_SELCHANGE, IDC_AVAILABLE, OnAvailableChange)
ON_BN_CLICKED(IDC_ADD, OnAdd)
ON_BN_CLICKED(IDC_EDIT, OnEdit)
ON_BN_CLICKED(IDC_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()

CDialogDocumentPageSetup::CDialogDocumentPageSetup(CWnd* pParent) : CDialog(IDD, pParent) {}

// Returns the path of the template library in the user's data folder. With `create` the folder is
// made first; the error code keeps a failure there from throwing, and the path is returned all the
// same, so the trouble shows up only when the file is read or written.
CString CDialogDocumentPageSetup::GetLibraryPath(bool create)
{
    const CString folder = GetUserDataPath("Pages");
    if (create) {
        std::error_code error;
        std::filesystem::create_directories(folder.str(), error);
    }
    return folder + "/pages.vlp";
}

// Replaces whatever the library holds with one template for each built-in row.
void CDialogDocumentPageSetup::LoadDefaultLibrary()
{
    m_library.clear();
    for (int row = 0; row < CPageTemplate::kBuiltInRows; ++row) {
        CPageTemplate page;
        page.LoadBuiltIn(row);
        m_library.push_back(page);
    }
}

void CDialogDocumentPageSetup::LoadLibrary()
{
    CScoreReadStream in(GetLibraryPath(true), nullptr);
    // The file is parsed only if it could be loaded. If either step fails the built-in templates
    // take over, and since LoadDefaultLibrary clears the library first, nothing from a half-read
    // file remains.
    if (!in.LoadFile() || !CPageTemplate::ReadLibrary(in, m_library))
        LoadDefaultLibrary();
}

void CDialogDocumentPageSetup::SaveLibrary()
{
    CScoreWriteStream out(GetLibraryPath(true));
    CPageTemplate::WriteLibrary(out, m_library);
    // A failed write keeps the old file; the stream logs it.
    out.SaveFile();
}

BOOL CDialogDocumentPageSetup::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(CString::Load(IDS_DOCUMENT_PAGE_SETUP).c_str());
    // The choice to apply the setup to all parts makes sense only with more than one part.
    GetDlgItem(IDC_ALL_PARTS)->ShowWindow(m_partCount > 1 ? SW_SHOW : SW_HIDE);
    const std::pair<int, UINT> texts[] = {
        {IDC_GROUP_LAYOUT, IDS_DOCUMENT_LAYOUT},
        {IDC_GROUP_PAPER, IDS_PAGE_TYPES},
        {IDC_GROUP_ORIENTATION, IDS_PAGE_ORIENTATION},
        {IDC_FRONT_LABEL, IDS_FRONT_PAGE},
        {IDC_CENTERED_LABEL, IDS_PAGE_ALIGNMENT},
        {IDC_LEFT_LABEL, IDS_LEFT_PAGE},
        {IDC_RIGHT_LABEL, IDS_RIGHT_PAGE},
        {IDC_GROUP_PAGES, IDS_PAGE_LAYOUTS_FOR_DOCUMENT},
        {IDC_GROUP_AVAILABLE, IDS_AVAILABLE_PAGE_LAYOUTS},
        {IDC_MINIMIZE, IDS_MINIMIZE_REFORMATTING},
        {IDC_ALL_PARTS, IDS_ALL_SCORE_PARTS},
    };
    for (const auto& [id, string] : texts)
        SetDlgItemText(id, CString::Load(string).c_str());
    CheckDlgButton(IDC_MINIMIZE, m_minimizeReformatting ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ALL_PARTS, m_allParts ? BST_CHECKED : BST_UNCHECKED);

    // The layout list has to be filled and selected before the paper, the orientation and the
    // visible lists are set up, because all of them read its current entry.
    auto* layout = static_cast<CComboBox*>(GetDlgItem(IDC_LAYOUT));
    auto addMode = [layout](UINT string, DWORD_PTR mode) {
        layout->SetItemData(layout->AddString(CString::Load(string).c_str()), mode);
    };
    // With recognized pages the list reads mode 0, mode 5, separator, modes 1 to 4; without them
    // it starts at mode 1. An entry's position is thus not its mode, which is why the mode travels
    // as item data.
    if (!m_set.GetRecognizedPages().empty()) {
        addMode(IDS_LAYOUT_MODE_FIRST + kFromRecognition, kFromRecognition);
        addMode(IDS_LAYOUT_MODE_FIRST + kCenterOnPage, kCenterOnPage);
        addMode(IDS_CUSTOM_LAYOUTS_SEPARATOR, kSeparator);
    }
    for (int mode = 1; mode <= 4; ++mode)
        addMode(IDS_LAYOUT_MODE_FIRST + static_cast<UINT>(mode), static_cast<DWORD_PTR>(mode));
    const int mode = m_set.GetLayoutMode();
    // A mode outside 0 to 5, or one that is not in the list, such as 5 without recognized pages,
    // leaves nothing selected.
    layout->SetCurSel(mode >= 0 && mode <= 5
                          ? findData(layout, CB_GETCOUNT, CB_GETITEMDATA, static_cast<DWORD_PTR>(mode))
                          : -1);
    fillPaper();
    fillOrientation();
    showForLayout();

    LoadLibrary();
    fillLists();

    // OnLayoutChange refills the page lists and gives them default selections, so it has to run
    // before the loop below puts back the templates of the set.
    if (mode >= 0 && mode <= 4) {
        layout->SetCurSel(findData(layout, CB_GETCOUNT, CB_GETITEMDATA, static_cast<DWORD_PTR>(mode)));
        OnLayoutChange();
    }
    const std::pair<int, int> lists[] = {{IDC_FRONT, CPageTemplateSet::kHeader},
                                         {IDC_CENTERED, CPageTemplateSet::kCentered},
                                         {IDC_LEFT, CPageTemplateSet::kLeft},
                                         {IDC_RIGHT, CPageTemplateSet::kRight}};
    // Finds each slot's template by its description, as that is all the combo boxes hold. If no
    // entry has the same text, for instance because the template is no longer in the library, the
    // list is left without a selection.
    for (const auto& [id, slot] : lists) {
        auto* list = static_cast<CComboBox*>(GetDlgItem(id));
        const CString description = m_set.GetTemplate(slot).GetDescription();
        int found = -1;
        for (int i = 0; i < list->GetCount() && found < 0; ++i) {
            CString entry;
            list->GetLBText(i, entry);
            if (entry == description)
                found = i;
        }
        list->SetCurSel(found);
    }
    enableButtons();
    return TRUE;
}

// Gives the item data of the selected entry, or -1 when nothing is selected; callers treat any
// negative value as no choice.
int CDialogDocumentPageSetup::entryData(int nID) const
{
    auto* list = static_cast<CComboBox*>(GetDlgItem(nID));
    const int sel = list->GetCurSel();
    return sel < 0 ? -1 : static_cast<int>(list->GetItemData(sel));
}

int CDialogDocumentPageSetup::layoutEntry() const
{
    return entryData(IDC_LAYOUT);
}

int CDialogDocumentPageSetup::paperEntry() const
{
    return entryData(IDC_PAPER);
}

int CDialogDocumentPageSetup::orientationEntry() const
{
    return entryData(IDC_ORIENTATION);
}

// Rebuilds the paper list for the current layout entry: none for recognized pages, the three
// standard sizes for centering, and custom paper as well for the rest. The selected entry is the
// paper kind stored in m_set.
void CDialogDocumentPageSetup::fillPaper()
{
    auto* paper = static_cast<CComboBox*>(GetDlgItem(IDC_PAPER));
    paper->ResetContent();
    const int entry = layoutEntry();
    if (entry != kFromRecognition) {
        paper->SetItemData(paper->AddString(CString::Load(IDS_A4).c_str()), CPageTemplate::kA4);
        paper->SetItemData(paper->AddString(CString::Load(IDS_LETTER).c_str()), CPageTemplate::kLetter);
        paper->SetItemData(paper->AddString(CString::Load(IDS_LEGAL).c_str()), CPageTemplate::kLegal);
        if (entry != kCenterOnPage)
            paper->SetItemData(paper->AddString(CString::Load(IDS_CUSTOM).c_str()),
                               CPageTemplate::kCustomPaper);
    }
    // A set without a paper kind receives the program's default at once, before anything is
    // confirmed, so that there is a kind to select.
    if (m_set.GetPaperKind() == CPageTemplate::kNoPaper)
        m_set.SetPaperKind(programPref(kPrefPageType, CPageTemplate::kLetter));
    // A kind that is not offered, such as custom paper while centering, clears the selection.
    // paperEntry then gives -1, and applyToSet leaves the stored kind alone.
    paper->SetCurSel(
        findData(paper, CB_GETCOUNT, CB_GETITEMDATA, static_cast<DWORD_PTR>(m_set.GetPaperKind())));
}

// Works like fillPaper: no entries for recognized pages, otherwise both orientations, with the
// program's default stored in m_set if it has none.
void CDialogDocumentPageSetup::fillOrientation()
{
    auto* orientation = static_cast<CComboBox*>(GetDlgItem(IDC_ORIENTATION));
    orientation->ResetContent();
    if (layoutEntry() != kFromRecognition) {
        orientation->SetItemData(orientation->AddString(CString::Load(IDS_PORTRAIT).c_str()),
                                 CPageTemplate::kPortrait);
        orientation->SetItemData(orientation->AddString(CString::Load(IDS_LANDSCAPE).c_str()),
                                 CPageTemplate::kLandscape);
    }
    if (m_set.GetOrientation() == CPageTemplate::kNoOrientation)
        m_set.SetOrientation(programPref(kPrefOrientation, CPageTemplate::kPortrait));
    orientation->SetCurSel(
        findData(orientation, CB_GETCOUNT, CB_GETITEMDATA, static_cast<DWORD_PTR>(m_set.GetOrientation())));
}

// Sets which of the four page lists the layout mode uses, shows those and hides the others, then
// disables what the mode has no use for.
void CDialogDocumentPageSetup::showForLayout()
{
    // Everything is enabled first so that nothing stays disabled from the previous mode. Add, Edit
    // and Remove are only roughly set here; enableButtons has to run afterwards to narrow them by
    // selection and library size.
    for (int id : {IDC_PAPER, IDC_ORIENTATION, IDC_GROUP_PAPER, IDC_GROUP_ORIENTATION, IDC_GROUP_AVAILABLE,
                   IDC_AVAILABLE, IDC_GROUP_PAGES, IDC_ADD, IDC_EDIT, IDC_REMOVE})
        GetDlgItem(id)->EnableWindow(TRUE);
    // The flags stand for front, centered, left and right, in that order; applyToSet relies on the
    // same order. Mode 4, for example, shows front, left and right but not centered.
    bool* shown = m_shown;
    switch (layoutEntry()) {
    case kFromRecognition:
    case kCenterOnPage:
        shown[0] = shown[1] = shown[2] = shown[3] = false;
        break;
    case 1:
        shown[0] = false, shown[1] = true, shown[2] = shown[3] = false;
        break;
    case 2:
        shown[0] = shown[1] = true, shown[2] = shown[3] = false;
        break;
    case 3:
        shown[0] = shown[1] = false, shown[2] = shown[3] = true;
        break;
    case 4:
        shown[0] = true, shown[1] = false, shown[2] = shown[3] = true;
        break;
    // With no entry or the separator selected, the flags and the visible lists stay as they were.
    default:
        return;
    }
    const int lists[4][2] = {{IDC_FRONT, IDC_FRONT_LABEL},
                             {IDC_CENTERED, IDC_CENTERED_LABEL},
                             {IDC_LEFT, IDC_LEFT_LABEL},
                             {IDC_RIGHT, IDC_RIGHT_LABEL}};
    for (int i = 0; i < 4; ++i)
        for (int id : lists[i])
            GetDlgItem(id)->ShowWindow(shown[i] ? SW_SHOW : SW_HIDE);
    const int entry = layoutEntry();
    // Recognized pages bring their own size, so paper and orientation are disabled; centering
    // still needs both.
    if (entry == kFromRecognition)
        for (int id : {IDC_PAPER, IDC_ORIENTATION, IDC_GROUP_PAPER, IDC_GROUP_ORIENTATION})
            GetDlgItem(id)->EnableWindow(FALSE);
    if (entry == kFromRecognition || entry == kCenterOnPage)
        for (int id : {IDC_GROUP_AVAILABLE, IDC_AVAILABLE, IDC_GROUP_PAGES, IDC_ADD, IDC_EDIT, IDC_REMOVE})
            GetDlgItem(id)->EnableWindow(FALSE);
}

// Empties the available list and the four page lists, then fills all five with the descriptions of
// the library templates that match the chosen paper and orientation. It reads the paper and
// orientation boxes, so those have to be filled first.
void CDialogDocumentPageSetup::fillLists()
{
    auto* available = static_cast<CListBox*>(GetDlgItem(IDC_AVAILABLE));
    const int pageLists[] = {IDC_FRONT, IDC_CENTERED, IDC_LEFT, IDC_RIGHT};
    available->ResetContent();
    for (int id : pageLists)
        static_cast<CComboBox*>(GetDlgItem(id))->ResetContent();
    const int entry = layoutEntry();
    const int paper = paperEntry();
    const int orientation = orientationEntry();
    // Without a mode that uses templates, or without a paper and an orientation, the lists simply
    // stay empty.
    if (entry < 0 || entry == kFromRecognition || entry == kCenterOnPage ||
        entry == static_cast<int>(kSeparator) || paper < 0 || orientation < 0)
        return;
    const UINT groupText = paper == CPageTemplate::kA4       ? IDS_AVAILABLE_A4
                           : paper == CPageTemplate::kLetter ? IDS_AVAILABLE_LETTER
                           : paper == CPageTemplate::kLegal  ? IDS_AVAILABLE_LEGAL
                                                             : IDS_AVAILABLE_CUSTOM;
    SetDlgItemText(IDC_GROUP_AVAILABLE, CString::Load(groupText).c_str());
    for (const CPageTemplate& page : m_library) {
        if (page.m_paperKind != paper || page.m_orientation != orientation)
            continue;
        const CString description = page.GetDescription();
        available->AddString(description.c_str());
        for (int id : pageLists)
            static_cast<CComboBox*>(GetDlgItem(id))->AddString(description.c_str());
    }
    // Each list starts on a different template where there are enough: front on entry 0, centered
    // on 1, left on 2, right on 3. With only three matches the right list falls back to entry 0.
    for (int i = 0; i < 4; ++i) {
        auto* list = static_cast<CComboBox*>(GetDlgItem(pageLists[i]));
        list->SetCurSel(list->GetCount() > i ? i : 0);
    }
}

void CDialogDocumentPageSetup::enableButtons()
{
    const int entry = layoutEntry();
    const bool layouts = entry != kFromRecognition && entry != kCenterOnPage;
    GetDlgItem(IDC_ADD)->EnableWindow(layouts && m_library.size() < kMaxLibrarySize);
    // The selection is a position in the filtered list, not an index into m_library. On A4
    // portrait, positions 0 to 3 are locked and 4 is the first that can be edited or removed; on
    // custom paper that starts at 0.
    const int sel = static_cast<CListBox*>(GetDlgItem(IDC_AVAILABLE))->GetCurSel();
    // The first four layouts of each paper and orientation are the built-in ones and stay.
    const BOOL editable = sel >= 0 && (sel >= 4 || paperEntry() == CPageTemplate::kCustomPaper);
    GetDlgItem(IDC_EDIT)->EnableWindow(editable);
    GetDlgItem(IDC_REMOVE)->EnableWindow(editable);
}

void CDialogDocumentPageSetup::OnLayoutChange()
{
    auto* layout = static_cast<CComboBox*>(GetDlgItem(IDC_LAYOUT));
    // The separator is no mode, so picking it moves to the first entry, which is the recognized
    // pages, as the separator is only added along with them.
    if (layoutEntry() == static_cast<int>(kSeparator))
        layout->SetCurSel(0);
    // The order matters: fillLists reads the paper and orientation filled here, and enableButtons
    // comes last because it looks at the refilled list and overrides the buttons that
    // showForLayout enabled.
    fillPaper();
    fillOrientation();
    showForLayout();
    fillLists();
    enableButtons();
}

void CDialogDocumentPageSetup::OnPaperOrOrientationChange()
{
    fillLists();
    enableButtons();
}

void CDialogDocumentPageSetup::OnAvailableChange()
{
    enableButtons();
}

// Compares whole descriptions and returns the index of the first match, so of two templates with
// the same description the earlier one is found.
int CDialogDocumentPageSetup::findLayout(const CString& description) const
{
    for (size_t i = 0; i < m_library.size(); ++i)
        if (m_library[i].GetDescription() == description)
            return static_cast<int>(i);
    return -1;
}

// Returns the text of the selected entry, or an empty string when nothing is selected. The
// available list is a list box and the others are combo boxes, hence the two branches.
CString CDialogDocumentPageSetup::selectedText(int nID) const
{
    CString selected;
    if (nID == IDC_AVAILABLE) {
        auto* list = static_cast<CListBox*>(GetDlgItem(nID));
        if (list->GetCurSel() >= 0)
            list->GetText(list->GetCurSel(), selected);
    } else {
        auto* list = static_cast<CComboBox*>(GetDlgItem(nID));
        if (list->GetCurSel() >= 0)
            list->GetLBText(list->GetCurSel(), selected);
    }
    return selected;
}

// Turns the paper and orientation boxes to those of the given template, since the editor may have
// changed them and the template would otherwise be filtered out of the lists. Setting a selection
// from code sends no change notification, so the lists and buttons are refreshed directly.
void CDialogDocumentPageSetup::selectPaperAndOrientation(const CPageTemplate& page)
{
    auto* paper = static_cast<CComboBox*>(GetDlgItem(IDC_PAPER));
    auto* orientation = static_cast<CComboBox*>(GetDlgItem(IDC_ORIENTATION));
    paper->SetCurSel(findData(paper, CB_GETCOUNT, CB_GETITEMDATA, static_cast<DWORD_PTR>(page.m_paperKind)));
    orientation->SetCurSel(
        findData(orientation, CB_GETCOUNT, CB_GETITEMDATA, static_cast<DWORD_PTR>(page.m_orientation)));
    fillLists();
    enableButtons();
}

// The editor works on its own copy, and `page` is written only when it closes with OK; on false
// the caller's template is unchanged.
bool CDialogDocumentPageSetup::editLayout(CPageTemplate& page)
{
    CPageTemplateSettings editor(this);
    editor.m_page.Assign(page);
    if (editor.DoModal() != IDOK)
        return false;
    page.Assign(editor.m_page);
    return true;
}

void CDialogDocumentPageSetup::OnAdd()
{
    const int paper = paperEntry();
    const int orientation = orientationEntry();
    // The size is tested before the template is added, so adding never takes the library beyond
    // kMaxLibrarySize.
    if (paper < 0 || orientation < 0 || m_library.size() >= kMaxLibrarySize)
        return;
    CPageTemplate page;
    // Custom paper starts from the default size turned to the orientation.
    page.SetPaper(paper, orientation);
    page.m_top = page.m_bottom = page.m_left = page.m_right = 4572;
    page.m_name = CString::Load(IDS_NEW_LAYOUT);
    if (!editLayout(page))
        return;
    m_library.push_back(page);
    selectPaperAndOrientation(page);
}

void CDialogDocumentPageSetup::OnEdit()
{
    const int index = findLayout(selectedText(IDC_AVAILABLE));
    if (index < 0)
        return;
    CPageTemplate page = m_library[static_cast<size_t>(index)];
    if (!editLayout(page))
        return;
    // The edited template takes the place of the old one, so the library keeps its order, which
    // the rule about the first four layouts in enableButtons depends on.
    m_library[static_cast<size_t>(index)] = page;
    selectPaperAndOrientation(page);
}

void CDialogDocumentPageSetup::OnRemove()
{
    const CString selected = selectedText(IDC_AVAILABLE);
    const int index = findLayout(selected);
    if (index < 0)
        return;
    CString question;
    question.Format(CString::Load(IDS_REMOVE_TEMPLATE).c_str(), selected.c_str());
    if (MessageBox(GetSafeHwnd(), question.c_str(), CString::Load(IDS_DOCUMENT_PAGE_SETUP).c_str(),
                   MB_OKCANCEL) != IDOK)
        return;
    // A copy is needed, since erase_if moves the elements while it works and a reference into the
    // library could come to mean another template. Every template equal to the removed one goes,
    // not just the selected entry.
    const CPageTemplate removed = m_library[static_cast<size_t>(index)];
    std::erase_if(m_library, [&removed](const CPageTemplate& page) { return page.Equals(removed); });
    // The refilled list has no selection, so enableButtons then disables Edit and Remove.
    fillLists();
    enableButtons();
}

void CDialogDocumentPageSetup::applyToSet()
{
    // In the order of m_shown.
    const std::pair<int, int> lists[] = {{IDC_FRONT, CPageTemplateSet::kHeader},
                                         {IDC_CENTERED, CPageTemplateSet::kCentered},
                                         {IDC_LEFT, CPageTemplateSet::kLeft},
                                         {IDC_RIGHT, CPageTemplateSet::kRight}};
    for (int i = 0; i < 4; ++i) {
        // Lists that the mode hides are skipped, so the set keeps the templates it had for those
        // pages.
        if (!m_shown[i])
            continue;
        // A list without a matching library template likewise leaves its slot unchanged.
        const int index = findLayout(selectedText(lists[i].first));
        if (index >= 0)
            m_set.SetTemplate(lists[i].second, m_library[static_cast<size_t>(index)]);
    }
    const int entry = layoutEntry();
    // The range test keeps out both -1 for no selection and 99 for the separator.
    if (entry >= 0 && entry <= 5)
        m_set.SetLayoutMode(entry);
    // Paper and orientation are stored only when selected; with recognized pages both lists are
    // empty and the set keeps its values.
    if (const int paper = paperEntry(); paper >= 0)
        m_set.SetPaperKind(paper);
    if (const int orientation = orientationEntry(); orientation >= 0)
        m_set.SetOrientation(orientation);
}

// The common end of OK and Apply, which differ only in the result passed to the opener. The
// controls are read before EndDialog, and a library that cannot be saved does not keep the dialog
// open.
void CDialogDocumentPageSetup::finish(int result)
{
    applyToSet();
    SaveLibrary();
    m_minimizeReformatting = IsDlgButtonChecked(IDC_MINIMIZE) == BST_CHECKED;
    m_allParts = IsDlgButtonChecked(IDC_ALL_PARTS) == BST_CHECKED;
    EndDialog(result);
}

void CDialogDocumentPageSetup::OnOK()
{
    finish(IDOK);
}

// Closes the dialog just as OK does, but with kApplied, so the opener can tell the two apart.
void CDialogDocumentPageSetup::OnApply()
{
    finish(kApplied);
}
