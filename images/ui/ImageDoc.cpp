/*
 * Holds the page pictures of an open document in memory and moves them between file, undo steps
 * and disk. Opening loads the file as a set, copies its pages into the slots and frees the set; a
 * PDF is first converted to a TIFF, which is opened in its place. DoSave repeats CheckSaveFormat
 * and PromptSaveAs until name and format suit the pages, then OnSaveDocument writes them. Both
 * sides share m_saveFormat, which is set on opening and changed by the dialog. The document owns
 * its pages, the floating piece and the undo copies, and DeleteContents releases them together.
 */
#include "images/ui/ImageDoc.h"

#include "app/AppIds.h"
#include "app/CheckedMessageBox.h"
#include "app/MainFrame.h"
#include "app/RcDataResource.h"
#include "app/Velmora4App.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/ui/ImageFileNames.h"
#include "images/ui/ImageView.h"
#include "images/ui/PdfToTiff.h"
#include "images/ui/WaitStatus.h"
#include "platform/core/StringTable.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/DocTemplate.h"
#include "platform/docview/DocViewIds.h"
#include "platform/docview/View.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// Lets the framework create the document from its run-time class, which needs the constructor
// without arguments.
IMPLEMENT_DYNCREATE(CImageDoc, CDocument)

namespace {

constexpr UINT SETTING_TOOL = 194, SETTING_PEN_WIDTH = 195, SETTING_SELECTION_MODE = 196,
               SETTING_PEN_COLOR = 197;
constexpr UINT IDS_NOT_AN_IMAGE = 63062, IDS_SAVE_BEFORE_RECOGNITION = 63649, IDS_SAVE_BUTTON = 63650,
               IDS_SAVE_AS_BUTTON = 63651;
constexpr UINT IDS_CANNOT_OPEN = 63052, IDS_COMPRESSED_BMP = 63057, IDS_NO_GREY_G4 = 63058,
               IDS_NO_MULTIPAGE_BMP = 63059, IDS_PAGES_LEFT_OUT = 63060, IDS_SAVE_DROPS_PAGES = 63061,
               IDS_REPLACE_FILE = 63105, IDS_SAVE_FAILED = 24680;
constexpr UINT IDR_SAVE_FILTER = 65;

// The extension keeps its dot; code that needs the bare form skips it with + 1. The position in
// the table is the dialog's filter row less one, so table and filter list must change together, as
// must the 4 in rowOf and the upper bound 3 in PromptSaveAs.
struct SaveFormatRow
{
    DWORD code;
    const char* ext;
};
// The rows of the save dialog's filter, in its order.
constexpr SaveFormatRow kSaveFormats[] = {{kFormatTiffNone, ".TIF"},
                                          {kFormatTiffPackBits, ".TIF"},
                                          {kFormatTiffGroup4, ".TIF"},
                                          {kFormatBmp, ".BMP"}};

// Gives -1 for a format that cannot be saved, such as kFormatBmpCompressed; PromptSaveAs then
// starts on the first row.
int rowOf(DWORD code)
{
    for (int i = 0; i < 4; ++i)
        if (kSaveFormats[i].code == code)
            return i;
    return -1;
}

CVelmora4App* app()
{
    return GetVelmoraApp();
}

// The first bytes of a TIFF ("II*\0", "MM\0*") or BMP ("BM") file; an empty or other file has none of them.
bool hasImageSignature(const char* path)
{
    std::ifstream in(path ? path : "", std::ios::binary);
    char head[4] = {};
    // Four bytes are required even for the two-byte BMP mark, so a file shorter than that has no
    // signature.
    if (!in.read(head, sizeof head))
        return false;
    // The lengths are given because the TIFF marks contain a zero byte: without them "MM\0*" would
    // end after two characters and never equal a four-byte head.
    const std::string_view bytes(head, sizeof head);
    return bytes == std::string_view("II*\0", 4) || bytes == std::string_view("MM\0*", 4) ||
           bytes.substr(0, 2) == "BM";
}
} // namespace

// Ranges include both ends, so 370 to 375 sends six commands to one handler. Inverting and the
// three rotations share one update handler and are therefore enabled under the same rule.
BEGIN_MESSAGE_MAP(CImageDoc, CDocument)
ON_COMMAND(365, OnDeletePage)
ON_UPDATE_COMMAND_UI(365, OnUpdateDeletePage)
ON_COMMAND(32808, OnNextPage)
ON_UPDATE_COMMAND_UI(32808, OnUpdateNextPage)
ON_COMMAND(32807, OnPreviousPage)
ON_UPDATE_COMMAND_UI(32807, OnUpdatePreviousPage)
ON_COMMAND(57643, OnUndo)
ON_UPDATE_COMMAND_UI(57643, OnUpdateUndo)
ON_COMMAND(57644, OnRedo)
ON_UPDATE_COMMAND_UI(57644, OnUpdateRedo)
ON_COMMAND(32771, OnInvert)
ON_UPDATE_COMMAND_UI(32771, OnUpdateNoFloating)
ON_COMMAND(141, OnRotateAny)
ON_UPDATE_COMMAND_UI(141, OnUpdateNoFloating)
ON_COMMAND(142, OnRotateLeft)
ON_UPDATE_COMMAND_UI(142, OnUpdateNoFloating)
ON_COMMAND(143, OnRotateRight)
ON_UPDATE_COMMAND_UI(143, OnUpdateNoFloating)
ON_COMMAND_RANGE(370, 375, OnToolCommand)
ON_UPDATE_COMMAND_UI_RANGE(370, 375, OnUpdateTool)
ON_UPDATE_COMMAND_UI(19, OnUpdateWidthBox)
ON_COMMAND(32798, OnPenBlack)
ON_UPDATE_COMMAND_UI(32798, OnUpdatePenBlack)
ON_COMMAND(32802, OnPenWhite)
ON_UPDATE_COMMAND_UI(32802, OnUpdatePenWhite)
ON_COMMAND(33173, OnPenToggle)
ON_UPDATE_COMMAND_UI(33173, OnUpdatePenToggle)
ON_COMMAND(32797, OnModeTransparent)
ON_UPDATE_COMMAND_UI(32797, OnUpdateModeTransparent)
ON_COMMAND(32801, OnModeOpaque)
ON_UPDATE_COMMAND_UI(32801, OnUpdateModeOpaque)
ON_COMMAND(32815, OnImageInfo)
ON_COMMAND(34107, OnConvertToBW)
ON_UPDATE_COMMAND_UI(34107, OnUpdateConvertToBW)
ON_COMMAND_RANGE(950, 960, OnPenWidth)
END_MESSAGE_MAP()

CImageDoc::CImageDoc()
{
    // The pen state is shared between documents through the program settings: read here and
    // written back by the destructor, so the document destroyed last decides what the next one
    // starts with. Without an application object the member defaults stay.
    if (CVelmora4App* a = app()) {
        m_tool = a->GetSettingInt(SETTING_TOOL);
        m_penWidth = a->GetSettingInt(SETTING_PEN_WIDTH);
        m_penColor = a->GetSettingDword(SETTING_PEN_COLOR);
        m_selectionMode = a->GetSettingDword(SETTING_SELECTION_MODE);
    }
    // Stored values that no command could have made fall back to the defaults.
    if (m_tool < kNoTool || m_tool > kZoom)
        m_tool = kSelect;
    if (m_penWidth < 1 || m_penWidth > 50)
        m_penWidth = 1;
    if (m_penColor != 0 && m_penColor != 0xFFFFFF)
        m_penColor = 0;
    if (m_selectionMode != kOpaque && m_selectionMode != kTransparent)
        m_selectionMode = kOpaque;
}

CImageDoc::~CImageDoc()
{
    if (CVelmora4App* a = app()) {
        a->SetSettingInt(SETTING_TOOL, m_tool);
        a->SetSettingInt(SETTING_PEN_WIDTH, m_penWidth);
        a->SetSettingDword(SETTING_PEN_COLOR, m_penColor);
        a->SetSettingDword(SETTING_SELECTION_MODE, m_selectionMode);
    }
    DeleteContents();
}

void CImageDoc::freeStep(UndoStep& step)
{
    for (auto& entry : step)
        DeleteImage(entry.second);
    step.clear();
}

void CImageDoc::clearUndo()
{
    freeStep(m_undo);
    freeStep(m_redo);
}

// Visits every slot, not just the first m_pageCount, and nulls each pointer it frees, so that a
// repeated call, as from a failed opening and then the destructor, frees nothing twice.
void CImageDoc::DeleteContents()
{
    for (RasterImage*& page : m_pages) {
        DeleteImage(page);
        page = nullptr;
    }
    DeleteImage(m_floating);
    m_floating = nullptr;
    clearUndo();
    m_pageCount = 0;
    m_currentPage = 0;
    m_filePageCount = 0;
    CDocument::DeleteContents();
}

// On success the document owns the page and will free it; on false it still belongs to the caller,
// which must free it.
bool CImageDoc::AddPage(RasterImage* page)
{
    if (!page || m_pageCount >= kMaxPages)
        return false;
    m_pages[static_cast<size_t>(m_pageCount++)] = page;
    return true;
}

bool CImageDoc::SetCurrentPage(int index)
{
    if (index < 0 || index >= m_pageCount)
        return false;
    m_currentPage = index;
    return true;
}

RasterImage* CImageDoc::GetPage(int index) const
{
    return index >= 0 && index < m_pageCount ? m_pages[static_cast<size_t>(index)] : nullptr;
}

RasterImage* CImageDoc::GetCurrentImage() const
{
    return GetPage(m_currentPage);
}

// The address points into the fixed page array, so it stays valid when the page in it is replaced,
// but it keeps meaning the same index after the current page changes.
RasterImage** CImageDoc::GetCurrentImageSlot()
{
    return m_currentPage >= 0 && m_currentPage < m_pageCount ? &m_pages[static_cast<size_t>(m_currentPage)]
                                                             : nullptr;
}

void CImageDoc::SetTool(int tool)
{
    m_tool = tool;
    UpdateAllViews(nullptr);
}

bool CImageDoc::IsCurrentPageBilevel() const
{
    return IsBilevelImage(GetCurrentImage());
}

bool CImageDoc::AreAllPagesBilevel() const
{
    for (int i = 0; i < m_pageCount; ++i)
        if (!IsBilevelImage(m_pages[static_cast<size_t>(i)]))
            return false;
    return true;
}

// Changes the tool without telling the views, unlike SetTool.
void CImageDoc::ResetTransientTool()
{
    if (m_tool == kDeskew)
        m_tool = kSelect;
    else if (m_tool == kZoom)
        m_tool = kBrush;
}

bool CImageDoc::DropFloatingImage()
{
    if (!m_floating)
        return false;
    DeleteImage(m_floating);
    m_floating = nullptr;
    UpdateAllViews(nullptr);
    return true;
}

bool CImageDoc::SaveUndoImage()
{
    // The old steps go before the copy is made, so when there is no page or the copy fails,
    // nothing is left to undo or redo.
    clearUndo();
    const RasterImage* page = GetCurrentImage();
    RasterImage* copy = NewImageRecord();
    if (!page || !copy || CopyImage(copy, page) != kRasterOk) {
        DeleteImage(copy);
        return false;
    }
    m_undo.emplace_back(m_currentPage, copy);
    return true;
}

// Takes ownership of the original in either case. The first picture kept for a page wins: if the
// step already holds page 3, a later original of page 3 is freed, and undo goes back to the state
// before the whole step.
void CImageDoc::keepInUndo(int index, RasterImage* original)
{
    for (const auto& entry : m_undo)
        if (entry.first == index) {
            DeleteImage(original);
            return;
        }
    m_undo.emplace_back(index, original);
}

// --- Opening and saving ---------------------------------------------------------------------------

BOOL CImageDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    const vl::ImagePathParts parts = vl::splitImagePath(lpszPathName ? lpszPathName : "");
    if (parts.ext.CompareNoCase("pdf") == 0) {
        // The pages open from a TIFF file of the same name; no document stays for the PDF itself.
        const CString tiff = vl::tiffNameForPdf(lpszPathName);
        if (ConvertPdfToTiff(lpszPathName, tiff) && app())
            app()->OpenDocumentFile(tiff);
        return FALSE;
    }
    if (!CDocument::OnOpenDocument(lpszPathName))
        return FALSE;
    // Clears pages, undo steps and counts first, so the values set below describe the new file
    // only.
    DeleteContents();
    DWORD format = 0;
    RasterImageSet* set = LoadImageFileAsIs(lpszPathName, &format);
    m_saveFormat = format;
    bool ok = set && set->count > 0;
    if (ok) {
        m_filePageCount = set->count;
        const int count = std::min<int>(set->count, kMaxPages);
        for (int i = 0; i < count && ok; ++i) {
            const RasterImage* page = GetSetPage(set, i);
            // A crop over the full size serves as a copy. The document's pages are thus
            // independent of the set, which is freed below whether or not the loop succeeded.
            RasterImage* copy =
                page ? CropImage(page, 0, 0, GetImageWidth(page), GetImageHeight(page)) : nullptr;
            // One page that cannot be copied fails the whole opening; pages already added are
            // released by DeleteContents below.
            ok = copy && AddPage(copy);
            if (!ok)
                DeleteImage(copy);
        }
    }
    DeleteImageSet(set);
    if (!ok) {
        DeleteContents();
        CString text;
        // Picks the most exact message: no known signature means not an image, a compressed BMP
        // has its own text, and other files with a valid start are reported as impossible to open.
        if (!hasImageSignature(lpszPathName))
            text = vl::formatString(IDS_NOT_AN_IMAGE, {lpszPathName});
        else
            text.LoadString(format == kFormatBmpCompressed ? IDS_COMPRESSED_BMP : IDS_CANNOT_OPEN);
        MessageBox(app() && app()->m_pMainWnd ? app()->m_pMainWnd->GetSafeHwnd() : nullptr, text, "",
                   MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_currentPage = 0;
    // The first page decides: unless it is bilevel, a transparent mode carried over from the
    // settings is set back to opaque.
    if (!IsBilevelImage(m_pages[0]))
        m_selectionMode = kOpaque;
    CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewImage, false);
    if (m_filePageCount > kMaxPages) {
        const std::string count = std::to_string(m_filePageCount);
        AfxMessageBox(vl::formatString(IDS_PAGES_LEFT_OUT, {count.c_str()}), MB_OK | MB_ICONINFORMATION);
    }
    return TRUE;
}

BOOL CImageDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    if (m_pageCount < 1 ||
        SaveImagesAsFile(lpszPathName, m_pages.data(), m_pageCount, m_saveFormat) != kRasterOk)
        return FALSE;
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Tells whether m_saveFormat can hold the present pages. BMP takes exactly one page and Group 4
// only bilevel ones, while the other two TIFF kinds take whatever is there. An unknown format is
// replaced by the fallback but still gives false without a message, so that DoSave goes on to ask
// the user.
bool CImageDoc::CheckSaveFormat(bool setDefault, bool showMessages)
{
    // The fallback always suits the pages: Group 4 is chosen only when all are bilevel, and a
    // single grey page is enough to make it PackBits.
    const DWORD fallback = AreAllPagesBilevel() ? kFormatTiffGroup4 : kFormatTiffPackBits;
    if (setDefault)
        m_saveFormat = fallback;
    switch (m_saveFormat) {
    case kFormatBmp:
        if (m_pageCount == 1)
            return true;
        if (showMessages)
            AfxMessageBox(IDS_NO_MULTIPAGE_BMP, MB_OK);
        return false;
    case kFormatTiffNone:
    case kFormatTiffPackBits:
        return true;
    case kFormatTiffGroup4:
        if (AreAllPagesBilevel())
            return true;
        if (showMessages)
            AfxMessageBox(IDS_NO_GREY_G4, MB_OK);
        return false;
    default:
        m_saveFormat = fallback;
        return false;
    }
}

bool CImageDoc::AskSavePath(UINT filterId, const char* defaultExt, const CString& name, DWORD& row,
                            CString& path)
{
    const CString folder = app() ? app()->GetSettingString(SETTING_IMAGE_FOLDER) : CString();
    CFileDialog dialog(FALSE, defaultExt, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       vl::rcDataFilterList(filterId), app() ? app()->m_pMainWnd : nullptr);
    dialog.m_ofn.nFilterIndex = row;
    // The dialog keeps a bare pointer to this text, so folder must live until DoModal returns.
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    row = dialog.m_ofn.nFilterIndex;
    const vl::ImagePathParts parts = vl::splitImagePath(path);
    if (app())
        app()->SetSettingString(SETTING_IMAGE_FOLDER, parts.folder.IsEmpty() ? path : parts.folder);
    return true;
}

bool CImageDoc::SettleSaveExtension(const CString& chosen, const char* dotExt, CString& path)
{
    // Compares without the dot and in any case: for ".TIF" the name "scan.tiff" is kept, while
    // "scan.bmp" becomes a TIF name that the dialog has not asked about.
    const CString ext = vl::splitImagePath(chosen).ext, wanted(dotExt + 1);
    if (ext.CompareNoCase(wanted) == 0 ||
        (wanted.CompareNoCase("tif") == 0 && ext.CompareNoCase("tiff") == 0)) {
        path = chosen;
        return true;
    }
    path = vl::replaceImageExtension(chosen, dotExt);
    // With an error code the test does not throw; a path that cannot be examined counts as not
    // existing and raises no question.
    std::error_code error;
    return !std::filesystem::exists(path.str(), error) ||
           AfxMessageBox(vl::formatString(IDS_REPLACE_FILE, {path.c_str()}), MB_YESNO | MB_ICONQUESTION) ==
               IDYES;
}

// Changes path and m_saveFormat only after both the dialog and the extension step are accepted, so
// a cancel leaves them as they were. The new format is not checked against the pages here; DoSave
// does that next.
bool CImageDoc::PromptSaveAs(CString& path, BOOL replace)
{
    CString name = vl::splitImagePath(path.IsEmpty() ? GetPathName() : path).title;
    if (replace && name.IsEmpty())
        name = GetTitle();
    // Table rows count from 0 and filter rows from 1: Group 4 is row 2, shown as filter 3, and a
    // choice of filter 4 comes back as row 3, BMP.
    const int row = std::max(rowOf(m_saveFormat), 0);
    DWORD filterRow = static_cast<DWORD>(row + 1);
    CString chosen;
    if (!AskSavePath(IDR_SAVE_FILTER, kSaveFormats[row].ext + 1, name, filterRow, chosen))
        return false;
    const int chosenRow = std::clamp(static_cast<int>(filterRow) - 1, 0, 3);
    CString settled;
    if (!SettleSaveExtension(chosen, kSaveFormats[chosenRow].ext, settled))
        return false;
    m_saveFormat = kSaveFormats[chosenRow].code;
    path = settled;
    return true;
}

// A null or empty path means save under a new name: the default format is put in place and the
// dialog is always shown. With bReplace the document takes over the path it was saved to;
// otherwise it keeps its own.
BOOL CImageDoc::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    if (!GetCurrentImage())
        return FALSE;
    CString path = lpszPathName ? lpszPathName : "";
    bool ok;
    if (!path.IsEmpty()) {
        ok = CheckSaveFormat(false, true);
        // Saving over the opened file would drop the pages that were left out when it was opened.
        if (m_filePageCount > m_pageCount && path == GetPathName()) {
            const std::string held = std::to_string(m_filePageCount);
            switch (AfxMessageBox(vl::formatString(IDS_SAVE_DROPS_PAGES, {path.c_str(), held.c_str()}),
                                  MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
            case IDYES:
                path.Empty();
                ok = false;
                break;
            case IDNO:
                break;
            default:
                return FALSE;
            }
        }
    } else {
        CheckSaveFormat(true, false);
        ok = false;
    }
    // Comes back to the dialog as long as the chosen format does not suit the pages, for example
    // BMP for three pages. Only a cancel leaves the loop without saving.
    while (path.IsEmpty() || !ok) {
        if (!PromptSaveAs(path, bReplace))
            return FALSE;
        ok = CheckSaveFormat(false, true);
    }
    if (!OnSaveDocument(path)) {
        AfxMessageBox(IDS_SAVE_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (bReplace) {
        SetPathName(path);
        // The file now holds just these pages, so the question about dropped pages is not asked
        // again at the next save.
        m_filePageCount = m_pageCount;
    }
    return TRUE;
}

BOOL CImageDoc::SaveBeforeRecognition()
{
    if (!IsModified())
        return TRUE;
    // The recognition reads its pages from a file: changed pages (a deskew, a crop) go into this one or a
    // new one first, so that the scan as it came stays when the user wants it.
    const CString name = GetPathName().IsEmpty() ? GetTitle() : GetPathName();
    CCheckedMessageBox box(AfxGetMainWnd());
    CString caption, save, saveAs, cancel;
    caption.LoadString(AFX_IDS_APP_TITLE);
    save.LoadString(IDS_SAVE_BUTTON);
    saveAs.LoadString(IDS_SAVE_AS_BUTTON);
    cancel.LoadString(CCheckedMessageBox::IDS_CANCEL);
    // The Save button answers IDYES and Save As answers IDNO. The second calls DoSave without a
    // path, which opens the dialog, and with TRUE, so the document carries on under the new name.
    switch (box.ShowChoice(caption, vl::formatString(IDS_SAVE_BEFORE_RECOGNITION, {name.c_str()}), CString(),
                           save, saveAs, cancel, 0)) {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return DoSave(nullptr, TRUE);
    default:
        return FALSE;
    }
}

// TRUE lets the caller go on: after a successful save, after No, which leaves the changes unsaved,
// or when nothing was changed. A cancelled or failed save gives FALSE and holds the document open.
BOOL CImageDoc::SaveModified()
{
    if (!IsModified())
        return TRUE;
    const CString name = GetPathName().IsEmpty() ? GetTitle() : GetPathName();
    switch (AfxMessageBox(vl::formatString(AFX_IDP_ASK_TO_SAVE, {name.c_str()}),
                          MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}
