/*
 * Takes pages from the scanner and carries them to a file, an image document or the bin. OnAcquire
 * picks one of two ways in, the scan dialog or the page-by-page loop, and both end in handOn,
 * which repeats its question until the page count is 0 or another page is wanted. The page array
 * and its count travel together by reference: whichever step disposes of the pages also brings the
 * count to 0, and that is how the callers know nothing is left to free.
 */
#include "app/ScanCommands.h"

#include "app/AppIds.h"
#include "app/CheckedMessageBox.h"
#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/StaffEstimate.h"
#include "images/ui/ImageDoc.h"
#include "images/ui/ScanAcquire.h"
#include "images/ui/ScanDlg.h"
#include "images/ui/WaitStatus.h"
#include "platform/core/StringTable.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/DocTemplate.h"
#include "platform/scan/ScanSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The save filter of scanned pages and its rows.
constexpr UINT IDR_FILTER_SCANNED = 68;
constexpr DWORD kFilterUncompressed = 1;
constexpr DWORD kFilterGroup4 = 2;
constexpr UINT IDS_IMPROPER_RESOLUTION = 170, IDS_SCAN_RESOLUTION_ADVICE = 306, IDS_SCAN_AGAIN = 24748,
               IDS_PAGE_NOT_SCANNED = 63103, IDS_PAGE_NOT_SCANNED_BECAUSE = 63104,
               IDS_SCANNED_PAGES_NOT_SAVED = 63106;

// Empty until a source is set; scanPage then falls back to the scanner's own interface.
CScanCommands::PageSource& pageSource()
{
    static CScanCommands::PageSource source;
    return source;
}

// A scanned page as one bit per pixel in the page holder's polarity; false when it cannot be.
bool toBlackAndWhite(ImageHandle slot)
{
    // The colour page is replaced by its grey version in the same slot; a failed conversion leaves
    // the slot null.
    if (GetPixelType(*slot) == kPixelRgb24 && !(*slot = ConvertToGreyAndFree(*slot)))
        return false;
    if (GetPixelType(*slot) == kPixelBilevel)
        return true;
    // A negative threshold counts as failure, and the pixel type is checked again after the
    // conversion.
    const int threshold = ComputeAutoThreshold(*slot);
    return threshold >= 0 && ThresholdPageImage(slot, threshold) == 0 && GetPixelType(*slot) == kPixelBilevel;
}

} // namespace

void CScanCommands::SetPageSource(PageSource source)
{
    pageSource() = std::move(source);
}

CWnd* CScanCommands::mainWindow() const
{
    return m_app.m_pMainWnd;
}

// Scales the resolution so that the staff spacing would come to 23 pixels. At 300 dpi a spacing of
// 12 gives 300 * 23 / 12 = 575; a spacing of 10 gives 690, held to 600. Spacings from 19 to 27
// need no advice.
int CScanCommands::ResolutionAdvice(int resolution, int spacing)
{
    if (resolution <= 0 || spacing < 1 || std::abs(spacing - 23) < 5)
        return -1;
    return std::clamp(resolution * 23 / spacing, 150, 600);
}

void CScanCommands::OnAcquire()
{
    if (m_app.GetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS) & CScanDlg::kOptSourceInterface) {
        AcquireWithScannerInterface();
        return;
    }
    CScanDlg dialog(mainWindow());
    if (dialog.DoModal() != IDOK) {
        // Backing out also forgets the file remembered for recognition, and pages already scanned
        // in the dialog are freed here.
        m_app.m_recognitionSourcePath.Empty();
        DiscardScannedPages(dialog.m_pages, dialog.m_pageCount);
        return;
    }
    handOn(dialog.m_pages, dialog.m_pageCount, false);
}

void CScanCommands::AcquireWithScannerInterface()
{
    ImageHandle pages[kMaxPages] = {};
    int count = 0;
    bool more = true;
    while (more) {
        // The index stays in range because handOn returns true only while the count is below
        // kMaxPages.
        ImageHandle& slot = pages[count];
        int xDpi = 0;
        if (scanPage(&slot, &xDpi)) {
            // Stays 0 when no spacing is found, which yields no advice and accepts the page.
            std::int32_t spacing = 0;
            EstimateStaffSpacingAndSkew(slot, true, &spacing, xDpi);
            const int advice = ResolutionAdvice(xDpi, static_cast<int>(spacing));
            if (advice > 0) {
                const std::string dpi = std::to_string(advice);
                CCheckedMessageBox box(mainWindow());
                if (box.ShowCustom(IDS_IMPROPER_RESOLUTION,
                                   vl::formatString(IDS_SCAN_RESOLUTION_ADVICE, {dpi.c_str()}), IDS_SCAN_AGAIN,
                                   CCheckedMessageBox::IDS_IGNORE) == IDYES) {
                    // The rejected page is freed and the count is not raised, so the next scan
                    // fills the same slot without asking the after-scan question.
                    DeleteHandleImage(&slot);
                    continue;
                }
            }
            ++count;
        } else if (count == 0) {
            return;
        }
        // A page that failed leaves the ones before it to the after-scan choice.
        more = handOn(pages, count, true);
    }
    DiscardScannedPages(pages, count);
}

bool CScanCommands::scanPage(ImageHandle* slot, int* dpi)
{
    // Clears any earlier error, so the one read below belongs to this attempt.
    ClearScanLayerError();
    const PageSource& source = pageSource();
    const int result = source ? source(mainWindow(), slot) : AcquirePageWithSourceUI(mainWindow(), slot);
    bool ok = result == 0 && HasHandleImage(*slot);
    if (ok) {
        CWaitStatus wait;
        int yDpi = 0;
        // The resolution is read before the conversion to black and white, which may alter it, and
        // is written back afterwards.
        NormalizeResolutionToDpi(dpi, &yDpi, *slot);
        ok = toBlackAndWhite(*slot);
        // The conversion keeps whole multiples of 39 pixels per metre only: the page keeps its own.
        if (ok && *dpi > 0 && yDpi > 0)
            SetHandleResolution(*slot, std::uint32_t(*dpi), 1, std::uint32_t(yDpi), 1, kUnitPerInch);
    }
    if (ok)
        return true;
    // Also covers a page that arrived but could not be converted; the caller relies on an empty
    // slot after a failure.
    DeleteHandleImage(slot);
    // The device's own words when it failed; a cancelled or unreadable page is just not there.
    if (GetScanLayerError() != kScanErrorNone)
        AfxMessageBox(vl::formatString(IDS_PAGE_NOT_SCANNED_BECAUSE, {GetScanStatusText().c_str()}),
                      MB_OK | MB_ICONEXCLAMATION);
    else
        AfxMessageBox(IDS_PAGE_NOT_SCANNED, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// A save or open that returns false leaves the count above 0, so the choice comes up again. Any
// answer not handled above the last branch, closing the dialog included, drops the pages, and the
// loop ends because the count is then 0.
bool CScanCommands::handOn(ImageHandle* pages, int& count, bool pageByPage)
{
    while (count > 0) {
        INT_PTR answer;
        if (pageByPage) {
            CPostScanUIDlg choice(mainWindow());
            choice.m_canScanMore = count < kMaxPages;
            answer = choice.DoModal();
        } else {
            CPostScanDlg choice(mainWindow());
            answer = choice.DoModal();
        }
        if (answer == IDOK) {
            if (SaveScannedPages(pages, count, true))
                return false;
        } else if (answer == CPostScanDlg::IDC_OPEN_PAGES) {
            if (OpenScannedPages(pages, count))
                return false;
        } else if (answer == CPostScanUIDlg::IDC_NEXT_PAGE && pageByPage && count < kMaxPages) {
            return true;
        } else {
            DiscardScannedPages(pages, count);
        }
    }
    return false;
}

bool CScanCommands::SaveScannedPages(ImageHandle* pages, int& count, bool recognize)
{
    if (count <= 0)
        return false;
    // Group 4 is the row offered first; the save dialog may change it, and the format follows the
    // row that comes back.
    DWORD row = kFilterGroup4;
    CString chosen;
    if (!CImageDoc::AskSavePath(IDR_FILTER_SCANNED, "tif", CString(), row, chosen))
        return false;
    CString path;
    if (!CImageDoc::SettleSaveExtension(chosen, ".tif", path))
        return false;

    const DWORD format = row == kFilterUncompressed ? kFormatTiffNone : kFormatTiffGroup4;
    int result;
    {
        CWaitStatus wait;
        std::vector<RasterImage*> images;
        for (int i = 0; i < count; ++i) {
            // Files hold the ink as set bits.
            if (GetPixelType(*pages[i]) == kPixelBilevel) {
                // Brings the page to a known polarity first, since inverting alone would give the
                // right result for only one of the two.
                NormalizeBilevelPolarity(pages[i], nullptr);
                InvertImage(*pages[i]);
            }
            // Borrowed pointers: the slots keep ownership until the pages are discarded after a
            // successful write.
            images.push_back(*pages[i]);
        }
        // Written beside the old file and put in its place only when complete.
        result = SaveImagesAsFile(path.c_str(), images.data(), count, format);
    }
    if (result != 0) {
        AfxMessageBox(vl::formatString(IDS_SCANNED_PAGES_NOT_SAVED, {path.c_str()}), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Freed only now that the file is written, and before recognition starts, which works from the
    // file.
    DiscardScannedPages(pages, count);
    m_app.AddToRecentFileList(path);
    // Must be set before OnRecognize is called.
    m_app.m_recognitionSourcePath = path;
    if (recognize)
        m_app.OnRecognize();
    return true;
}

bool CScanCommands::OpenScannedPages(ImageHandle* pages, int& count)
{
    if (count <= 0)
        return false;
    CDocTemplate* images = m_app.GetTemplateByMask(TEMPLATE_IMAGE);
    auto* doc = images ? dynamic_cast<CImageDoc*>(images->OpenDocumentFile(nullptr)) : nullptr;
    if (!doc)
        return false;
    // Each page taken over changes owner. Its slot is cleared so that the discard below does not
    // free an image the document now holds.
    for (int i = 0; i < count; ++i) {
        if (doc->AddPage(*pages[i]))
            *pages[i] = nullptr; // the document's now
    }
    DiscardScannedPages(pages, count);
    doc->NormalizeScannedPages();
    doc->SetCurrentPage(0);
    doc->SetModifiedFlag(TRUE);
    if (CMainFrame* frame = GetMainFrame())
        frame->SetViewKind(CMainFrame::kImage, false);
    doc->SetTool(CImageDoc::kSelect);
    return true;
}

// The count drops before each page is freed and ends at 0, so a second call does nothing.
void CScanCommands::DiscardScannedPages(ImageHandle* pages, int& count)
{
    while (count > 0) {
        --count;
        DeleteHandleImage(&pages[count]);
    }
}
