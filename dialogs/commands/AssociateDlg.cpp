/*
 * Pairs score pages with image pages through two lists. m_pages has one record per row of the page
 * list and m_offered one per row of the image list, so a row number is also an index, and any
 * change to a list must be made to its vector too. Loading files fills the offered side, and
 * associating moves an entry from there into the selected page's record. The preview follows the
 * image list's selection and its check box.
 */
#include "dialogs/commands/AssociateDlg.h"

#include "app/Velmora4App.h"
#include "host/settings/PropertiesOwner.h"
#include "images/ImageFiles.h"
#include "images/ui/PdfToTiff.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// The ids run on from IDS_PAGE, so their order has to match the string table.
enum : UINT { IDS_PAGE = 24915, IDS_PART_PAGE, IDS_LOAD_TITLE, IDS_IMAGE_FILTER, IDS_FILE_PAGE };
// The score page list's second column (dialog units).
constexpr int kImageColumn = 48;

// The application object when there is one, otherwise the program settings; callers still check
// for null.
IPropertiesOwner* settings()
{
    if (CVelmora4App* app = GetVelmoraApp())
        return app;
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

} // namespace

BEGIN_MESSAGE_MAP(CAssociateDlg, CDialog)
ON_BN_CLICKED(CAssociateDlg::IDC_LOAD, OnLoad)
ON_BN_CLICKED(CAssociateDlg::IDC_ASSOCIATE, OnAssociate)
ON_BN_CLICKED(CAssociateDlg::IDC_DISASSOCIATE, OnDisassociate)
ON_BN_CLICKED(CAssociateDlg::IDC_PREVIEW_CHECK, OnPreviewChange)
ON_CONTROL(LBN_SELCHANGE, CAssociateDlg::IDC_IMAGES, OnPreviewChange)
END_MESSAGE_MAP()

CAssociateDlg::CAssociateDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

CString CAssociateDlg::PageLabel(const CPageAssociation& record, int partCount)
{
    CString label;
    // Records count parts and pages from 0 and labels from 1: part 0, page 2 is shown as 1 and 3.
    // The part is named only when there are several.
    if (partCount > 1)
        label.Format(CString::Load(IDS_PART_PAGE).c_str(), record.part + 1, record.page + 1);
    else
        label.Format(CString::Load(IDS_PAGE).c_str(), record.page + 1);
    return label;
}

CString CAssociateDlg::ImageLabel(const CPageAssociation& record)
{
    if (!record.HasImage())
        return CString();
    const std::string name = std::filesystem::path(record.imagePath.str()).filename().string();
    // A page number is added only for files of several pages. Unlike the score page, imagePage
    // already counts from 1.
    if (record.imagePageCount == 1)
        return CString(name.c_str());
    CString label;
    label.Format(CString::Load(IDS_FILE_PAGE).c_str(), name.c_str(), record.imagePage);
    return label;
}

CListBox* CAssociateDlg::pages() const
{
    return dynamic_cast<CListBox*>(GetDlgItem(IDC_PAGES));
}

CListBox* CAssociateDlg::images() const
{
    return dynamic_cast<CListBox*>(GetDlgItem(IDC_IMAGES));
}

BOOL CAssociateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_preview.CreateInPlaceOf(this, IDC_PREVIEW_PLACE, IDC_PREVIEW);
    // The arrow measures the controls, so it comes after the base class's initialisation. Its
    // result is not needed: without room the dialog simply has no arrow.
    m_arrow.Create(this, IDC_PAGES, IDC_IMAGES, IDC_ASSOCIATE, IDC_ARROW);
    const IPropertiesOwner* owner = settings();
    CheckDlgButton(IDC_PREVIEW_CHECK,
                   owner && owner->GetSettingBool(kSettingPreview) ? BST_CHECKED : BST_UNCHECKED);
    // The tab between the two labels in a row jumps to this stop, which lines up the image names
    // as a second column.
    int stops[] = {kImageColumn};
    pages()->SetTabStops(1, stops);
    for (size_t row = 0; row < m_pages.size(); ++row)
        pages()->AddString(PageLabel(m_pages[row], m_partCount) + "\t" + ImageLabel(m_pages[row]));
    pages()->SetCurSel(0);
    showPreview();
    return TRUE;
}

// Offers the pages of one file and returns false, adding nothing, when it cannot be converted or
// counted. A PDF is first converted to a TIFF, and the records then name the TIFF, not the PDF.
bool CAssociateDlg::addImageFile(const CString& path)
{
    CString file = path;
    if (vl::hasPdfExtension(path)) {
        file = vl::tiffNameForPdf(path);
        if (!ConvertPdfToTiff(path, file))
            return false;
    }
    int count = 0;
    // The page count call reports success as 0.
    if (GetImageFilePageCount(file.c_str(), &count) != 0 || count < 1)
        return false;
    for (int page = 1; page <= count; ++page) {
        // The new record is read back from the end of m_offered for its label, which keeps vector
        // and list in step. A file of three pages adds three rows, with pages 1 to 3.
        CPageAssociation::AddTo(m_offered, file, page, count, 0, 0);
        images()->AddString(ImageLabel(m_offered.back()));
    }
    return true;
}

void CAssociateDlg::OnLoad()
{
    const CString filter = CString::Load(IDS_IMAGE_FILTER), title = CString::Load(IDS_LOAD_TITLE);
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                       filter.c_str(), this);
    dialog.m_ofn.lpstrTitle = title.c_str();
    if (dialog.DoModal() != IDOK)
        return;
    std::vector<std::string> chosen = dialog.paths();
    // Falls back on the single path name when the dialog returns no list of paths.
    if (chosen.empty() && !dialog.GetPathName().IsEmpty())
        chosen.push_back(dialog.GetPathName().str());
    // The old row count is the index of the first row about to be added. If no file could be
    // added, the selection stays as it was.
    const int first = images()->GetCount();
    for (const std::string& file : chosen)
        addImageFile(file.c_str());
    if (images()->GetCount() > first)
        images()->SetCurSel(first);
    showPreview();
}

// Replaces the row's text by deleting and inserting it at the same place, which can lose the
// selection; callers select a row again afterwards.
void CAssociateDlg::relabel(int row)
{
    const CPageAssociation& record = m_pages[static_cast<size_t>(row)];
    pages()->DeleteString(static_cast<UINT>(row));
    pages()->InsertString(row, PageLabel(record, m_partCount) + "\t" + ImageLabel(record));
}

void CAssociateDlg::OnAssociate()
{
    const int row = pages()->GetCurSel();
    const int offered = images()->GetCurSel();
    // A list without a selection gives a negative index.
    if (row < 0 || row >= static_cast<int>(m_pages.size()) || offered < 0 ||
        offered >= static_cast<int>(m_offered.size()))
        return;
    CPageAssociation& record = m_pages[static_cast<size_t>(row)];
    const CPageAssociation& image = m_offered[static_cast<size_t>(offered)];
    record.imagePath = image.imagePath;
    record.imagePage = image.imagePage;
    record.imagePageCount = image.imagePageCount;
    relabel(row);
    // The image reference points into m_offered, so its fields must be copied before this erase.
    m_offered.erase(m_offered.begin() + offered);
    images()->DeleteString(static_cast<UINT>(offered));
    // The next image moves up into the freed row. After the last of three rows is taken, row 1 is
    // selected; an emptied list gives -1, no selection.
    images()->SetCurSel(std::min(offered, images()->GetCount() - 1));
    // Going on to the next score page lets repeated use of the button assign images in order,
    // stopping at the last page.
    pages()->SetCurSel(std::min(row + 1, pages()->GetCount() - 1));
    pages()->SetFocus();
    showPreview();
}

void CAssociateDlg::OnDisassociate()
{
    const int selected = pages()->GetCurSel();
    // Clears the image of every score page, whichever row is selected.
    for (size_t row = 0; row < m_pages.size(); ++row) {
        m_pages[row].imagePath.Empty();
        m_pages[row].imagePage = 0;
        m_pages[row].imagePageCount = 0;
        relabel(static_cast<int>(row));
    }
    pages()->SetCurSel(selected);
}

void CAssociateDlg::OnPreviewChange()
{
    showPreview();
}

void CAssociateDlg::showPreview()
{
    if (!m_preview.GetSafeHwnd())
        return;
    // Without a ticked box and a valid selection, the preview is given no file.
    const int offered = images() ? images()->GetCurSel() : -1;
    if (IsDlgButtonChecked(IDC_PREVIEW_CHECK) == BST_CHECKED && offered >= 0 &&
        offered < static_cast<int>(m_offered.size()))
        m_preview.ShowPage(m_offered[static_cast<size_t>(offered)].imagePath.c_str(),
                           m_offered[static_cast<size_t>(offered)].imagePage);
    else
        m_preview.ShowPage(nullptr, 0);
}

void CAssociateDlg::OnOK()
{
    // The check box is remembered only on OK. The associations need no copying here, as they were
    // written to m_pages when they were made.
    if (IPropertiesOwner* owner = settings())
        owner->SetSettingBool(kSettingPreview, IsDlgButtonChecked(IDC_PREVIEW_CHECK) == BST_CHECKED);
    m_offered.clear();
    CDialog::OnOK();
}
