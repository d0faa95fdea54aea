/*
 * Gathers image pages in m_items and mirrors them in the list box: row i shows m_items[i] and
 * keeps its raw pointer as item data. Adding, removing, moving and saving change both sides in
 * step, then refresh the buttons. The preview follows the selection while its tab is in front.
 * OnOK moves the pages on into m_list, OnCancel drops them, and both store the options before
 * closing.
 */
#include "dialogs/recognition/RecognitionDlg.h"

#include "host/settings/PropertiesOwner.h"
#include "images/ImageFiles.h"
#include "images/ui/PdfToTiff.h"
#include "images/ui/PreviewWnd.h"
#include "platform/core/ReplacingFile.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/TabCtrl.h"
#include "recognition/run/RecogList.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Shared by all dialogs of the process; SetPdfConverter replaces it, and an empty function brings
// ConvertPdfToTiff back.
CRecognitionDlg::PdfConverter s_pdfConverter = ConvertPdfToTiff;

constexpr const char* kCompressedText =
    "Cannot open image. Velmora does not support compressed bitmap files.";
constexpr const char* kUnsupportedText =
    "It appears you are trying to recognize an image in unsupported format.\nPlease convert the image to "
    "grayscale TIFF and try again.";
constexpr const char* kImageFilter =
    "Image Files (*.tif;*.tiff;*.bmp;*.pdf)|*.tif;*.tiff;*.bmp;*.pdf|All Files (*.*)|*.*||";

// Ties a check box to its setting. With `load` false the box opens unchecked, yet its state is
// still stored on closing.
struct BoolOption
{
    UINT control;
    UINT setting;
    bool load;
};
// Hymnal fonts always open unchecked, heavy beams are stored but not loaded.
constexpr BoolOption kBoolOptions[] = {
    {CRecognitionDlg::IDC_TEXT, 515, true},         {CRecognitionDlg::IDC_TUPLETS, 517, true},
    {CRecognitionDlg::IDC_TRIPLETS, 533, true},     {CRecognitionDlg::IDC_HYMNAL, 520, false},
    {CRecognitionDlg::IDC_PEDALS, 522, true},       {CRecognitionDlg::IDC_BOWINGS, 523, true},
    {CRecognitionDlg::IDC_HEAVY_BEAMS, 521, false}, {CRecognitionDlg::IDC_OSSIAS, 529, true},
    {CRecognitionDlg::IDC_TABLATURE, 531, true},
};
// What showTab shows on the Options tab and hides for the preview; an option control not listed
// would stay visible over the preview.
constexpr UINT kOptionControls[] = {
    CRecognitionDlg::IDC_TEXT,
    CRecognitionDlg::IDC_TUPLETS,
    CRecognitionDlg::IDC_TRIPLETS,
    CRecognitionDlg::IDC_HYMNAL,
    CRecognitionDlg::IDC_PEDALS,
    CRecognitionDlg::IDC_BOWINGS,
    CRecognitionDlg::IDC_HEAVY_BEAMS,
    CRecognitionDlg::IDC_OSSIAS,
    CRecognitionDlg::IDC_TABLATURE,
    CRecognitionDlg::IDC_LYRICS,
    CRecognitionDlg::IDC_LYRICS_KIND,
    CRecognitionDlg::IDC_JOIN_VOICES,
    CRecognitionDlg::IDC_PART_LINKING,
    CRecognitionDlg::IDC_STRINGS,
    CRecognitionDlg::IDC_STRINGS_CAPTION,
    1171,
    1172,
};

// Accepts both kinds of slash; a path without one is already the name.
CString fileNameOf(const CString& path)
{
    const std::string& whole = path.str();
    const std::size_t slash = whole.find_last_of("/\\");
    return slash == std::string::npos ? path : CString(whole.substr(slash + 1).c_str());
}

// The part before the last slash, without it: "scans/a.tif" gives "scans", and a bare file name
// gives an empty folder.
CString folderOf(const CString& path)
{
    const std::string& whole = path.str();
    const std::size_t slash = whole.find_last_of("/\\");
    return slash == std::string::npos ? CString() : CString(whole.substr(0, slash).c_str());
}

} // namespace

BEGIN_MESSAGE_MAP(CRecognitionDlg, CDialog)
ON_BN_CLICKED(CRecognitionDlg::IDC_ADD, OnAddFiles)
ON_BN_CLICKED(CRecognitionDlg::IDC_REMOVE, OnRemoveFiles)
ON_BN_CLICKED(CRecognitionDlg::IDC_UP, OnMoveUp)
ON_BN_CLICKED(CRecognitionDlg::IDC_DOWN, OnMoveDown)
ON_BN_CLICKED(CRecognitionDlg::IDC_SAVE_AS, OnSaveAs)
ON_BN_CLICKED(CRecognitionDlg::IDC_TUPLETS, OnTuplets)
ON_CONTROL(LBN_SELCHANGE, CRecognitionDlg::IDC_PAGES, OnSelectionChange)
ON_CONTROL(LBN_DBLCLK, CRecognitionDlg::IDC_PAGES, OnDoubleClick)
ON_NOTIFY(TCN_SELCHANGE, CRecognitionDlg::IDC_TABS, OnTabChange)
END_MESSAGE_MAP()

void CRecognitionDlg::SetPdfConverter(PdfConverter converter)
{
    s_pdfConverter = converter ? std::move(converter) : CRecognitionDlg::PdfConverter(ConvertPdfToTiff);
}

CRecognitionDlg::CRecognitionDlg(CRecogList& list, IPropertiesOwner* settings, const CString& sourcePath,
                                 CWnd* pParent)
    : CDialog(IDD, pParent), m_list(list), m_settings(settings), m_sourcePath(sourcePath)
{
}

CRecognitionDlg::~CRecognitionDlg() = default;

// Null for an index outside the list, so callers can pass a row without checking it.
CRecogItem* CRecognitionDlg::GetEntryItem(int i) const
{
    return i >= 0 && i < GetEntryCount() ? m_items[std::size_t(i)].get() : nullptr;
}

// The page number appears for files of several pages, padded to two places: "a.tif p  2".
CString CRecognitionDlg::EntryText(const CString& path, int page, int pageCount)
{
    CString text = fileNameOf(path);
    if (pageCount > 1)
        text.AppendFormat(" p %2d", page);
    return text;
}

BOOL CRecognitionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ExchangeSettings(false);
    if (auto* tabs = dynamic_cast<CTabCtrl*>(GetDlgItem(IDC_TABS))) {
        tabs->InsertItem(0, "Preview");
        tabs->InsertItem(1, "Options");
        tabs->SetCurSel(1);
        // The preview takes the options' place under the tabs.
        CRect area;
        // The window rectangle is in screen coordinates, while a child window is placed in the
        // dialog's client coordinates.
        tabs->GetWindowRect(&area);
        ScreenToClient(&area);
        CRect client;
        GetClientRect(&client);
        // Starts 4 pixels under the tabs and leaves 40 free at the bottom of the dialog.
        area.top = area.bottom + 4;
        area.bottom = client.bottom - 40;
        m_preview = std::make_unique<CPreviewWnd>();
        m_preview->Create(area, this, IDC_PREVIEW);
    }
    // Runs after the preview is created, because it also hides it. Setting the tab from code sends
    // no notification that would do this.
    showTab(1);
    for (UINT id : {IDC_HIDDEN_1, IDC_HIDDEN_2})
        if (CWnd* button = GetDlgItem(id))
            button->ShowWindow(SW_HIDE);
    // If the file cannot be added the dialog still opens, with an empty list and OK disabled.
    if (!m_sourcePath.IsEmpty())
        AddImageFile(m_sourcePath);
    UpdateButtons();
    return TRUE;
}

// Loads the options into the controls, or stores them when `store` is true. Without a settings
// object the controls get defaults and nothing is stored.
void CRecognitionDlg::ExchangeSettings(bool store)
{
    auto* joinVoices = dynamic_cast<CComboBox*>(GetDlgItem(IDC_JOIN_VOICES));
    auto* linking = dynamic_cast<CComboBox*>(GetDlgItem(IDC_PART_LINKING));
    auto* strings = dynamic_cast<CComboBox*>(GetDlgItem(IDC_STRINGS));
    const int stringCount = m_settings ? m_settings->GetSettingInt(kStringsSetting) : -1;
    if (!store) {
        for (const BoolOption& option : kBoolOptions)
            CheckDlgButton(option.control,
                           option.load && m_settings && m_settings->GetSettingBool(option.setting)
                               ? BST_CHECKED
                               : BST_UNCHECKED);
        // Setting the check from code sends no click, so the triplets box is brought in line here.
        OnTuplets();
        // Opens at the second entry whatever setting 525 holds, although the choice is stored
        // there.
        if (joinVoices)
            joinVoices->SetCurSel(1);
        // Storing a combo without a selection writes -1, so a negative value loads as the first
        // entry.
        if (linking)
            linking->SetCurSel(std::max(m_settings ? m_settings->GetSettingInt(524) : 0, 0));
        if (strings) {
            CString number;
            number.Format("%d", stringCount);
            // The exact search keeps a count such as 4 from matching a longer entry that begins
            // with 4.
            strings->SetCurSel(stringCount > 0 ? strings->FindStringExact(-1, number) : -1);
            strings->EnableWindow(stringCount > 0);
        }
        if (auto* lyricsKind = dynamic_cast<CComboBox*>(GetDlgItem(IDC_LYRICS_KIND)))
            lyricsKind->SetCurSel(lyricsKind->GetCount() - 1);
        return;
    }
    if (!m_settings)
        return;
    for (const BoolOption& option : kBoolOptions)
        m_settings->SetSettingBool(option.setting, IsDlgButtonChecked(option.control) == BST_CHECKED);
    if (linking)
        m_settings->SetSettingInt(524, linking->GetCurSel());
    if (joinVoices)
        m_settings->SetSettingInt(525, joinVoices->GetCurSel());
    // A count that was not positive left the combo disabled, and the setting then stays as it is.
    if (strings && stringCount > 0 && strings->GetCurSel() >= 0) {
        CString number;
        strings->GetLBText(strings->GetCurSel(), number);
        m_settings->SetSettingInt(kStringsSetting, std::atoi(number.c_str()));
    }
}

// Triplets can be chosen just while tuplets are; disabling the box keeps its tick, which is still
// stored.
void CRecognitionDlg::OnTuplets()
{
    if (CWnd* triplets = GetDlgItem(IDC_TRIPLETS))
        triplets->EnableWindow(IsDlgButtonChecked(IDC_TUPLETS) == BST_CHECKED);
}

// The pointer is taken before the move. Moving the unique_ptr, or growing the vector, does not
// move the item itself, so the row's pointer stays valid.
void CRecognitionDlg::appendEntry(const CString& text, std::unique_ptr<CRecogItem> item)
{
    auto* pages = dynamic_cast<CListBox*>(GetDlgItem(IDC_PAGES));
    if (pages) {
        const int index = pages->AddString(text);
        pages->SetItemData(index, reinterpret_cast<DWORD_PTR>(item.get()));
    }
    m_items.push_back(std::move(item));
}

// Adds one entry for each page of the file. False means nothing was added: a failed PDF conversion
// returns without a message here, an unreadable image shows one.
bool CRecognitionDlg::AddImageFile(const CString& path)
{
    CString file = path;
    if (vl::hasPdfExtension(path)) {
        // Converted into a TIFF file beside it, whose pages are added.
        const CString tiff = vl::tiffNameForPdf(path);
        if (!s_pdfConverter || !s_pdfConverter(path, tiff))
            return false;
        // From here on the TIFF is the source: entries carry its name and path, not the PDF's.
        file = tiff;
    }
    int count = 0;
    const int code = GetImageFilePageCount(file.c_str(), &count);
    if (code != 0 || count < 1) {
        ::MessageBox(GetSafeHwnd(), code == kImageFileCompressedBmp ? kCompressedText : kUnsupportedText,
                     file, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Pages count from 1, as the loader and the preview take them.
    for (int p = 1; p <= count; ++p)
        appendEntry(EntryText(file, p, count), std::make_unique<CRecogItem>(file, p));
    return true;
}

// The selected rows. The code using them relies on ascending order: the first is the topmost, the
// last the lowest.
std::vector<int> CRecognitionDlg::selection() const
{
    std::vector<int> selected;
    if (const auto* pages = dynamic_cast<const CListBox*>(GetDlgItem(IDC_PAGES))) {
        // An error count of -1 is treated as no selection; the second resize keeps just the rows
        // really delivered.
        selected.resize(std::size_t(std::max(pages->GetSelCount(), 0)));
        if (!selected.empty())
            selected.resize(std::size_t(pages->GetSelItems(int(selected.size()), selected.data())));
    }
    return selected;
}

void CRecognitionDlg::UpdateButtons()
{
    const std::vector<int> selected = selection();
    const bool any = !selected.empty(), filled = !m_items.empty();
    const auto enable = [this](UINT id, bool on) {
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(on);
    };
    enable(IDC_REMOVE, any);
    // The selection moves as one, so its topmost row must have room above, and its lowest room
    // below for Down. With rows 0 and 2 selected, Up is off.
    enable(IDC_UP, any && selected.front() > 0);
    enable(IDC_DOWN, any && selected.back() < GetEntryCount() - 1);
    enable(IDC_SAVE_AS, filled);
    enable(IDOK, filled);
}

void CRecognitionDlg::OnAddFiles()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                       kImageFilter, this);
    const CString folder = m_settings ? m_settings->GetSettingString(kFolderSetting) : CString();
    // The dialog keeps a bare pointer into `folder`, which therefore has to live until DoModal
    // returns.
    dialog.m_ofn.lpstrInitialDir = folder.IsEmpty() ? nullptr : folder.c_str();
    if (dialog.DoModal() != IDOK)
        return;
    std::vector<std::string> chosen = dialog.paths();
    // Falls back on the single path name when the multiple selection list is empty.
    if (chosen.empty() && !dialog.GetPathName().IsEmpty())
        chosen.push_back(dialog.GetPathName().str());
    // The folder of the first chosen file is where the next Add opens, even if adding the files
    // fails.
    if (!chosen.empty() && m_settings)
        m_settings->SetSettingString(kFolderSetting, folderOf(chosen.front().c_str()));
    for (const std::string& file : chosen)
        AddImageFile(file.c_str());
    UpdateButtons();
}

void CRecognitionDlg::OnRemoveFiles()
{
    auto* pages = dynamic_cast<CListBox*>(GetDlgItem(IDC_PAGES));
    const std::vector<int> selected = selection();
    if (!pages || selected.empty())
        return;
    // Goes from the last row to the first, so the indexes still to come stay right: with rows 1
    // and 3, erasing 1 first would turn 3 into 2.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        pages->DeleteString(UINT(*it));
        m_items.erase(m_items.begin() + *it);
    }
    // Selects the row that moved into the first gap, or the last row when the end was removed; an
    // emptied list gives -1 and selects nothing.
    const int next = std::min(selected.front(), GetEntryCount() - 1);
    if (next >= 0)
        pages->SetSel(next, TRUE);
    // A selection made from code sends no LBN_SELCHANGE, so preview and buttons are refreshed
    // here.
    showPreview();
    UpdateButtons();
}

// Exchanges two entries in m_items and in the list box, and lets the selection travel with them.
void CRecognitionDlg::swapEntries(int a, int b)
{
    auto* pages = dynamic_cast<CListBox*>(GetDlgItem(IDC_PAGES));
    if (!pages)
        return;
    CString textA, textB;
    pages->GetText(a, textA);
    pages->GetText(b, textB);
    const BOOL selA = pages->GetSel(a) > 0, selB = pages->GetSel(b) > 0;
    std::swap(m_items[std::size_t(a)], m_items[std::size_t(b)]);
    // A row's text cannot be changed in place, so each row is deleted and inserted again at its
    // index. The count is whole after each pass, which keeps b valid. Deleting loses the item data
    // and the selection, hence the steps that restore them.
    for (int i : {a, b}) {
        pages->DeleteString(UINT(i));
        pages->InsertString(i, i == a ? textB : textA);
        pages->SetItemData(i, reinterpret_cast<DWORD_PTR>(m_items[std::size_t(i)].get()));
    }
    pages->SetSel(a, selB);
    pages->SetSel(b, selA);
}

// Goes from the top down, so a block keeps its order: for rows 2 and 3, entry 2 swaps with 1, then
// 3 with the freed 2.
void CRecognitionDlg::OnMoveUp()
{
    for (int index : selection()) {
        if (index <= 0)
            break;
        swapEntries(index - 1, index);
    }
    UpdateButtons();
}

// The mirror of OnMoveUp, from the bottom: for rows 1 and 2, entry 2 swaps with 3, then 1 with 2.
void CRecognitionDlg::OnMoveDown()
{
    const std::vector<int> selected = selection();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        if (*it >= GetEntryCount() - 1)
            break;
        swapEntries(*it, *it + 1);
    }
    UpdateButtons();
}

// Writes the listed pages, in list order, into one TIFF file and then lists that file's pages
// instead. On failure the list stays as it was.
void CRecognitionDlg::OnSaveAs()
{
    if (m_items.empty())
        return;
    CFileDialog dialog(FALSE, "tif", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "TIFF Files (*.tif)|*.tif||", this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString target = dialog.GetPathName();
    // Every page is read before anything is written: the target may be one of the list's files.
    std::vector<RasterImage*> images;
    bool ok = true;
    for (const auto& item : m_items) {
        RasterImage* image =
            LoadImageFilePage(item->GetPath().c_str(), item->GetPageNumber(), false, nullptr);
        if (!image) {
            ok = false;
            break;
        }
        images.push_back(image);
    }
    // The file is written beside the target and renamed over it only when complete.
    const std::string beside = target.str() + ".saving";
    ok = ok && SaveImagesAsFile(beside.c_str(), images.data(), int(images.size()), kFormatTiffGroup4) == 0;
    // The loaded images belong to this method and are released whether or not saving worked,
    // including those read before a failed page.
    for (RasterImage* image : images)
        DeleteImage(image);
    std::error_code error;
    if (ok)
        std::filesystem::rename(beside, target.str(), error);
    if (!ok || error) {
        // Removes a partly written file, or a complete one that could not be renamed; the existing
        // target is untouched.
        std::filesystem::remove(beside, error);
        ::MessageBox(GetSafeHwnd(), kUnsupportedText, target, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The old rows hold pointers into m_items, so the list box is emptied before the items are
    // destroyed.
    if (auto* pages = dynamic_cast<CListBox*>(GetDlgItem(IDC_PAGES)))
        pages->ResetContent();
    m_items.clear();
    AddImageFile(target);
    showPreview();
    UpdateButtons();
}

// Tab 0 is the preview; any other value, also -1 for no tab, shows the options.
void CRecognitionDlg::showTab(int tab)
{
    const bool options = tab != 0;
    for (UINT id : kOptionControls)
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(options ? SW_SHOW : SW_HIDE);
    if (m_preview && m_preview->GetSafeHwnd())
        m_preview->ShowWindow(options ? SW_HIDE : SW_SHOW);
    showPreview();
}

// Shows a page just when the Preview tab is in front and exactly one row is selected; otherwise it
// clears the preview.
void CRecognitionDlg::showPreview()
{
    if (!m_preview || !m_preview->GetSafeHwnd())
        return;
    const auto* tabs = dynamic_cast<const CTabCtrl*>(GetDlgItem(IDC_TABS));
    const std::vector<int> selected = selection();
    const CRecogItem* item = selected.size() == 1 ? GetEntryItem(selected.front()) : nullptr;
    if (tabs && tabs->GetCurSel() == 0 && item)
        m_preview->ShowPage(item->GetPath().c_str(), item->GetPageNumber());
    else
        m_preview->ShowPage(nullptr, 0);
}

void CRecognitionDlg::OnSelectionChange()
{
    showPreview();
    UpdateButtons();
}

void CRecognitionDlg::OnDoubleClick()
{
    showPreview();
}

void CRecognitionDlg::OnTabChange(NMHDR*, LRESULT* result)
{
    if (const auto* tabs = dynamic_cast<const CTabCtrl*>(GetDlgItem(IDC_TABS)))
        showTab(tabs->GetCurSel());
    if (result)
        *result = 0;
}

// Hands the pages to m_list in list order, behind one leading entry that has page number 0 and an
// empty list of its own.
void CRecognitionDlg::OnOK()
{
    if (m_items.empty())
        return;
    CString name;
    if (const auto* pages = dynamic_cast<const CListBox*>(GetDlgItem(IDC_PAGES)))
        pages->GetText(0, name);
    // Cuts the first row's text at its first dot, which also takes off the page suffix: "song.tif
    // p  1" becomes "song", and "a.b.tif" becomes "a".
    const int dot = name.Find(".");
    if (dot >= 0)
        name = name.Left(dot);
    m_list.AddItem(std::make_unique<CRecogItem>(name, 0, std::make_unique<CRecogList>()));
    for (auto& item : m_items)
        m_list.AddItem(std::move(item));
    // After the moves the elements are null pointers, so they are dropped.
    m_items.clear();
    // The options are read from the controls, so this comes before the dialog is ended.
    ExchangeSettings(true);
    EndDialog(IDOK);
}

// Cancel gives up the pages but still stores the options.
void CRecognitionDlg::OnCancel()
{
    m_items.clear();
    ExchangeSettings(true);
    EndDialog(IDCANCEL);
}
