/*
 * Runs the dialog that prescans a page, lets the user frame part of it and scans the final pages.
 * OnPreviewScan fills m_prescan and a levelled copy, m_working, and from them come the skew, the
 * recommended resolution and the automatic selection. OnFinalScan turns the selection into a frame
 * in inches, scans into the next slot of m_pages, then ends the batch or asks for another page.
 * The selection is held in pixels of the preview bitmap, so its meaning depends on the preview's
 * reduction and origin. Both scans queue their requests just before acquiring, because each
 * acquisition uses up the list.
 */
#include "images/ui/ScanDlg.h"

#include "app/CheckedMessageBox.h"
#include "app/Velmora4App.h"
#include "images/ImageOps.h"
#include "images/ScanRequests.h"
#include "images/ShearRotate.h"
#include "images/StaffEstimate.h"
#include "images/ui/ScanAcquire.h"
#include "platform/core/StringTable.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/ScrollBar.h"
#include "platform/docview/WinApp.h"
#include "platform/scan/ScanSource.h"
#include "platform/wnd/Cursor.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr UINT IDS_SCANNING = 63100, IDS_RESET = 63101, IDS_IGNORE = 63102, IDS_RESOLUTION_ADVICE = 306;
// The option bits that writeSettings replaces. kOptAskForMore is not among them, so its stored
// value survives.
constexpr DWORD kDialogOptions = CScanDlg::kOptDeskew | CScanDlg::kOptPreview | CScanDlg::kOptCropping |
                                 CScanDlg::kOptInvert | CScanDlg::kOptAutoResolution;
// Defaults of settings 208 to 210 when no application holds them.
constexpr DWORD kDefaultOptions = 406;
constexpr int kDefaultResolution = 350;
constexpr int kDefaultBrightness = -25;

// One function shared by all dialogs; while it is empty, acquire goes to the real scanner.
CScanDlg::Acquirer& acquirer()
{
    static CScanDlg::Acquirer a;
    return a;
}

int acquire(CWnd* parent, ImageHandle* out, bool grey)
{
    if (acquirer())
        return acquirer()(parent, out, grey);
    return AcquireFromScanner(parent, false, out, grey);
}

// Clearing first drops requests left by a scan that never ran. Brightness goes out in tenths: -25
// becomes -250, and its sign survives the DWORD because AcquireFromScanner casts the value back to
// LONG.
void setRequests(int brightness, int resolution, const double frame[4])
{
    ClearScanRequests();
    AddScanCapability(kScanContrast, 0);
    AddScanCapability(kScanBrightness, static_cast<DWORD>(brightness * 10));
    AddScanCapability(kScanXResolution, static_cast<DWORD>(resolution));
    AddScanCapability(kScanYResolution, static_cast<DWORD>(resolution));
    AddScanCapability(kScanBitDepth, 8);
    SetScanFrame(frame[0], frame[1], frame[2], frame[3]);
}

// Grey scans become bilevel pages with the ink as clear bits; bilevel ones are so already.
bool toBilevel(ImageHandle handle)
{
    if (!HasHandleImage(handle))
        return false;
    const int type = GetPixelType(*handle);
    if (type == kPixelBilevel)
        return true;
    // Other pixel types are refused, which OnFinalScan reports like a failed scan.
    if (type != kPixelGrey8)
        return false;
    return ThresholdPageImage(handle, ComputeAutoThreshold(*handle)) == 0;
}

// Restores the former cursor at the end of the scope.
class WaitCursor
{
public:
    WaitCursor() : m_old(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_old); }

private:
    HCURSOR m_old;
};

} // namespace

BEGIN_MESSAGE_MAP(CScanDlg, CDialog)
ON_WM_SHOWWINDOW()
ON_COMMAND(CScanDlg::IDC_PREVIEW_SCAN, OnPreviewScan)
ON_COMMAND(CScanDlg::IDC_FINAL_SCAN, OnFinalScan)
ON_COMMAND(CScanDlg::IDC_RESET_DEFAULT, OnResetDefault)
ON_COMMAND(CScanDlg::IDC_DESKEW, OnDeskew)
ON_COMMAND(CScanDlg::IDC_CROPPING, OnCropping)
ON_COMMAND(CScanDlg::IDC_INVERT, OnInvert)
ON_COMMAND(CScanDlg::IDC_AUTO_RESOLUTION, OnAutoResolution)
ON_COMMAND(CScanDlg::IDC_SELECT_SCANNER, OnSelectScanner)
ON_WM_HSCROLL()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

CScanDlg::CScanDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Frees only the previews; the images in m_pages are left for FreePages.
CScanDlg::~CScanDlg()
{
    freePreviews();
}

void CScanDlg::SetAcquirer(Acquirer a)
{
    acquirer() = std::move(a);
}

// Aims at a staff spacing of 23 pixels, measured on a 100 dpi prescan. A spacing of 7 gives 2300 /
// 7 = 328, rounded down to 320 dpi. Without a spacing there is no advice, which is -1.
int CScanDlg::PrescanAdvice(int spacing)
{
    if (spacing <= 0)
        return -1;
    return std::clamp(2300 / spacing / 10 * 10, 150, 600);
}

// Scales the resolution used so that the spacing would become 23. At 300 dpi a spacing of 16 gives
// 431, rounded down to 430. A spacing from 19 to 27 is good enough and gives -1.
int CScanDlg::FinalScanAdvice(int resolution, int spacing)
{
    if (spacing <= 0 || std::abs(spacing - 23) <= 4)
        return -1;
    return std::clamp(resolution * 23 / spacing / 10 * 10, 150, 600);
}

// The band narrows with the selection so that opposite edges do not overlap: a shorter side of 30
// rounds to 28 and gives 7, and from 32 on it is 8. Below 4 it is 0, which leaves just the edge
// pixel.
int CScanDlg::HitBandWidth(const CRect& selection)
{
    const int shorter = std::min(std::abs(selection.Width()), std::abs(selection.Height()));
    const int rounded = shorter & ~3;
    return rounded < 32 ? rounded / 4 : 8;
}

int CScanDlg::ScrollResolution(int position, UINT code, int thumb)
{
    switch (code) {
    case SB_LINELEFT:
    case SB_TOP:
        --position;
        break;
    case SB_LINERIGHT:
    case SB_BOTTOM:
        ++position;
        break;
    case SB_PAGELEFT:
        // Page steps land on multiples of 25: from 310 left to 300 and right to 325, from 300 left
        // to 275.
        position = (position - 1) / 25 * 25;
        break;
    case SB_PAGERIGHT:
        position = (position / 25 + 1) * 25;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = thumb;
        break;
    default:
        break;
    }
    // The bar's range is applied here too, for thumb positions and unhandled codes as well.
    return std::clamp(position, 150, 600);
}

// Steps by 1 or 10 and stops at the ends: a page left from -95 gives -100.
int CScanDlg::ScrollBrightness(int position, UINT code, int thumb)
{
    switch (code) {
    case SB_LINELEFT:
        --position;
        break;
    case SB_LINERIGHT:
        ++position;
        break;
    case SB_PAGELEFT:
        position -= 10;
        break;
    case SB_PAGERIGHT:
        position += 10;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = thumb;
        break;
    default:
        break;
    }
    return std::clamp(position, -100, 100);
}

// Returns the edges under a point given in bitmap pixels, as bits: 1 left, 2 top, 4 right, 8
// bottom. Near a corner two bits are set, such as 3 at the top left.
int CScanDlg::HitTest(CPoint p) const
{
    if (m_selection.IsRectEmpty())
        return 0;
    const int b = HitBandWidth(m_selection);
    CRect client;
    if (m_preview.GetSafeHwnd())
        m_preview.GetClientRect(&client);
    // Brings the control's area into bitmap coordinates, so that parts of a band outside the
    // control cannot be hit.
    client.OffsetRect(-m_preview.GetBitmapOrigin().x, -m_preview.GetBitmapOrigin().y);
    const CRect& s = m_selection;
    // The extra 1 makes up for PtInRect leaving out the right and bottom borders.
    const CRect bands[4] = {
        CRect(s.left - b, s.top - b, s.left + b + 1, s.bottom + b + 1),
        CRect(s.left - b, s.top - b, s.right + b + 1, s.top + b + 1),
        CRect(s.right - b, s.top - b, s.right + b + 1, s.bottom + b + 1),
        CRect(s.left - b, s.bottom - b, s.right + b + 1, s.bottom + b + 1),
    };
    int mask = 0;
    for (int i = 0; i < 4; ++i) {
        CRect band;
        if (band.IntersectRect(&bands[i], &client) && band.PtInRect(p))
            mask |= 1 << i;
    }
    return mask;
}

// Without a preview or selection the frame stays at its widest, which asks for the whole scan
// area.
void CScanDlg::GetScanFrameInches(double frame[4]) const
{
    frame[0] = frame[1] = 0;
    frame[2] = frame[3] = 32767;
    const CSize size = m_preview.GetBitmapSize();
    if (!m_hasPreview || m_selection.IsRectEmpty() || size.cx <= 0 || size.cy <= 0)
        return;
    // One bitmap pixel stands for n prescan pixels, or n / 100 inch. Positions are measured from
    // the middle: in a bitmap 210 wide with n = 4 the page is 8.4 inches, and left = 50 gives (50
    // - 105) / 25 + 4.2 = 2 inches. The limits keep a selection drawn beyond the bitmap within the
    // page.
    const int n = std::max(1, m_preview.GetReduction());
    const double W = size.cx, H = size.cy;
    const double wi = W * n * 0.01, hi = H * n * 0.01; // the prescan is 100 dpi
    const double px = W / wi, py = H / hi;
    const int halfW = (size.cx + 1) / 2, halfH = (size.cy + 1) / 2;
    frame[0] = std::max(0.0, (m_selection.left - halfW) / px + wi / 2);
    frame[1] = std::max(0.0, (m_selection.top - halfH) / py + hi / 2);
    frame[2] = std::min(wi, (m_selection.right - halfW) / px + wi / 2);
    frame[3] = std::min(hi, (m_selection.bottom - halfH) / py + hi / 2);
}

void CScanDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_DESKEW, m_deskew);
    DDX_Check(pDX, IDC_AUTO_RESOLUTION, m_autoResolution);
    auto* resolution = static_cast<CScrollBar*>(GetDlgItem(IDC_RESOLUTION_BAR));
    auto* brightness = static_cast<CScrollBar*>(GetDlgItem(IDC_BRIGHTNESS_BAR));
    // The bars themselves hold resolution and brightness between exchanges, so a value changed in
    // code must be written back before the next read.
    if (pDX->m_bSaveAndValidate) {
        if (resolution)
            m_resolution = resolution->GetScrollPos();
        if (brightness)
            m_brightness = brightness->GetScrollPos();
    } else {
        if (resolution)
            resolution->SetScrollPos(m_resolution);
        if (brightness)
            brightness->SetScrollPos(m_brightness);
    }
}

BOOL CScanDlg::OnInitDialog()
{
    // The defaults serve when there is no application object; stored values are clamped to the
    // ranges of the bars.
    DWORD options = kDefaultOptions;
    m_storedResolution = kDefaultResolution;
    m_brightness = kDefaultBrightness;
    if (CVelmora4App* app = GetVelmoraApp()) {
        options = app->GetSettingDword(SETTING_SCAN_OPTIONS);
        m_storedResolution = app->GetSettingInt(SETTING_SCAN_RESOLUTION);
        m_brightness = std::clamp(app->GetSettingInt(SETTING_SCAN_BRIGHTNESS), -100, 100);
    }
    m_storedResolution = std::clamp(m_storedResolution, 150, 600);
    m_resolution = m_storedResolution;
    m_deskew = (options & kOptDeskew) != 0;
    m_autoResolution = (options & kOptAutoResolution) != 0;
    m_askForMore = (options & kOptAskForMore) != 0;
    m_pagesToScan = 1;
    m_skew = 0;
    m_pageCount = 0;
    // OnFinalScan frees a slot before scanning into it, so each one must start as null.
    std::fill(std::begin(m_pages), std::end(m_pages), nullptr);

    // The ranges are set before the base call, whose data exchange puts the bars at their
    // positions.
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_RESOLUTION_BAR)))
        bar->SetScrollRange(150, 600, FALSE);
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(IDC_BRIGHTNESS_BAR)))
        bar->SetScrollRange(-100, 100, FALSE);
    CDialog::OnInitDialog();
    // These boxes take no part in the data exchange and are set by hand.
    CheckDlgButton(IDC_AUTO_PREVIEW, (options & kOptPreview) ? 1 : 0);
    CheckDlgButton(IDC_CROPPING, (options & kOptCropping) ? 1 : 0);
    CheckDlgButton(IDC_INVERT, (options & kOptInvert) ? 1 : 0);

    // The preview control takes the place of the template's frame.
    if (CWnd* frame = GetDlgItem(IDC_PREVIEW)) {
        // The rectangle is read before the frame is destroyed. It stays in dialog coordinates and
        // is later used to map the mouse onto the preview.
        frame->GetWindowRect(&m_previewRect);
        ScreenToClient(&m_previewRect);
        frame->DestroyWindow();
        m_preview.Create(m_previewRect, this, IDC_PREVIEW);
    }
    writeResolutionText(m_resolution);
    writeBrightnessText();
    m_hasPreview = false;
    m_selection.SetRectEmpty();
    m_dragging = false;
    // The order matters: setCursorFor picks from this array by index.
    const LPCTSTR shapes[5] = {IDC_CROSS, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW};
    for (int i = 0; i < 5; ++i)
        m_cursors[i] = LoadCursor(nullptr, shapes[i]);
    m_cursor = m_cursors[0];
    // Automatic cropping needs a page to look at, so the box is enabled after a prescan.
    GetDlgItem(IDC_CROPPING)->EnableWindow(FALSE);
    m_autoPreviewPending = true;
    m_batch = false;
    updateResolutionDisplay();
    return TRUE;
}

void CScanDlg::OnShowWindow(BOOL bShow, UINT)
{
    if (m_autoPreviewPending && bShow && IsDlgButtonChecked(IDC_AUTO_PREVIEW)) {
        // Posted rather than called, so that showing the dialog finishes before the scan starts.
        // Clearing the flag makes it happen once.
        PostMessage(WM_COMMAND, IDC_PREVIEW_SCAN, 0);
        m_autoPreviewPending = false;
    }
}

void CScanDlg::setStatus(const char* text)
{
    SetDlgItemText(IDC_STATUS, text);
}

void CScanDlg::writeResolutionText(int dpi)
{
    CString text;
    text.Format("%u dpi", static_cast<unsigned>(dpi));
    SetDlgItemText(IDC_RESOLUTION_TEXT, text);
}

void CScanDlg::writeBrightnessText()
{
    CString text;
    if (m_brightness == 0)
        text = "0";
    else
        text.Format("%+d %%", m_brightness);
    SetDlgItemText(IDC_BRIGHTNESS_TEXT, text);
}

// Covers the buttons that start a scan, reset values, change the device or close the dialog, so
// none can be clicked during a scan.
void CScanDlg::enableControls(bool enable)
{
    for (UINT id : {UINT(IDC_PREVIEW_SCAN), UINT(IDC_FINAL_SCAN), UINT(IDC_RESET_DEFAULT), UINT(IDCANCEL),
                    UINT(IDC_SELECT_SCANNER)})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

void CScanDlg::toFront()
{
    if (CWnd::GetFocus() != this && GetSafeHwnd()) {
        SetActiveWindow();
        SetForegroundWindow();
    }
}

void CScanDlg::updateResolutionDisplay()
{
    // Fetches the boxes and bars first, so that the write further down does not undo what the user
    // has just set.
    UpdateData(TRUE);
    // A recommendation counts only once a prescan has found one; until then the stored resolution
    // serves.
    if (m_autoResolution)
        m_resolution = m_recommended >= 1 ? m_recommended : m_storedResolution;
    else
        m_resolution = m_storedResolution;
    UpdateData(FALSE);
    writeResolutionText(m_resolution);
    GetDlgItem(IDC_RESOLUTION_BAR)->EnableWindow(!m_autoResolution);
    GetDlgItem(IDC_RESOLUTION_TEXT)->EnableWindow(!m_autoResolution);
}

// m_working and m_prescan may be the same handle, which must be freed once. m_shown points to one
// of them and owns nothing. The window check is needed because the destructor also comes here.
void CScanDlg::freePreviews()
{
    if (m_working == m_prescan)
        m_working = nullptr; // the analysis ran on the prescan itself
    DeleteHandleImage(&m_working);
    DeleteHandleImage(&m_prescan);
    m_shown = nullptr;
    if (m_preview.GetSafeHwnd())
        m_preview.ShowImageHandle(nullptr, false);
    m_hasPreview = false;
}

void CScanDlg::FreePages()
{
    for (ImageHandle& page : m_pages)
        DeleteHandleImage(&page);
    m_pageCount = 0;
}

// The page is kept by the preview, because autoSelection has it search that copy for content.
void CScanDlg::showPreview()
{
    m_shown = m_deskew ? m_working : m_prescan;
    m_preview.ShowImageHandle(m_shown, true);
    m_preview.SetInverted(IsDlgButtonChecked(IDC_INVERT) != 0);
}

void CScanDlg::autoSelection()
{
    // An empty selection means the whole page, so that is the result when cropping is off or no
    // content is found.
    m_selection.SetRectEmpty();
    if (m_hasPreview && IsDlgButtonChecked(IDC_CROPPING)) {
        CRect found;
        if (m_preview.FindContentRect(found))
            m_selection = found;
    }
    drawSelection();
}

void CScanDlg::drawSelection()
{
    // Without a preview an empty rectangle goes to the control, which removes the old frame.
    m_preview.SetCropRect(m_hasPreview ? m_selection : CRect());
    m_preview.Invalidate(FALSE);
    Invalidate(FALSE);
}

void CScanDlg::OnPreviewScan()
{
    UpdateData(TRUE);
    // The old skew and previews go first, so a failed prescan leaves nothing that belongs to an
    // earlier page.
    m_skew = 0;
    freePreviews();
    setStatus("Initializing scanner ...");
    const double whole[4] = {0, 0, 32767, 32767};
    // PrescanAdvice and GetScanFrameInches both count on these 100 dpi; a change here must be made
    // there too.
    setRequests(m_brightness, 100, whole);
    setStatus(" Prescanning image ...");
    enableControls(false);
    toFront();
    ImageHandle scan = nullptr;
    const int result = acquire(this, &scan, true);
    toFront();
    if (result != 0 || !HasHandleImage(scan)) {
        // Pages scanned before stay: a failed prescan only loses itself.
        DeleteHandleImage(&scan);
        setStatus("");
        AfxMessageBox("Scanner not ready.", MB_OK | MB_ICONINFORMATION);
        enableControls(true);
        return;
    }
    {
        WaitCursor wait;
        if (GetPixelType(*scan) == kPixelGrey8) {
            BinarizeImage(*scan, ComputeAutoThreshold(*scan));
            InvertHandleImage(scan); // the ink becomes the clear bits
        }
    }
    // A picture that is still not bilevel cannot be analysed and is dropped like a failed scan.
    if (GetPixelType(*scan) != kPixelBilevel) {
        DeleteHandleImage(&scan);
        AfxMessageBox("Scanner not ready.", MB_OK | MB_ICONINFORMATION);
        enableControls(true);
        return;
    }
    setStatus("");
    enableControls(true);
    // From here the member owns the image. It is never turned, so the deskew box can switch
    // between it and m_working.
    m_prescan = scan;

    // The analysis: staff spacing, advice and skew on a copy that can be turned.
    const int width = GetImageWidth(*m_prescan), height = GetImageHeight(*m_prescan);
    // If the copy fails, the prescan serves for both and goes without analysis; freePreviews
    // allows for the shared handle.
    if (MakeImageHandle(height, width, GetHandleDib(m_prescan), &m_working) != 0 || !m_working) {
        m_working = m_prescan;
    } else {
        std::int32_t spacing = 0;
        m_skew = EstimateStaffSpacingAndSkew(m_working, true, &spacing, m_resolution);
        // Without a spacing there is nothing to advise from, so the current resolution stands as
        // the recommendation.
        m_recommended = spacing > 0 ? PrescanAdvice(spacing) : m_resolution;
        GetDlgItem(IDC_AUTO_RESOLUTION)->EnableWindow(spacing > 0);
        if (spacing <= 0 && IsDlgButtonChecked(IDC_AUTO_RESOLUTION))
            CheckDlgButton(IDC_AUTO_RESOLUTION, 0);
        UpdateData(FALSE);
        updateResolutionDisplay();
        // The estimate's angle is levelled by turning the page the other way.
        if (m_skew != 0)
            RotatePageImage(m_working, -m_skew, 0);
    }
    showPreview();
    // Must be set before autoSelection, which otherwise leaves the selection empty and hides the
    // frame.
    m_hasPreview = true;
    m_selection.SetRectEmpty();
    GetDlgItem(IDC_CROPPING)->EnableWindow(TRUE);
    autoSelection();
}

void CScanDlg::OnFinalScan()
{
    UpdateData(TRUE);
    if (m_pagesToScan < 1 || m_pagesToScan > kMaxPages)
        return;
    setStatus("Initializing scanner ...");
    double frame[4];
    // The frame is worked out now, while the preview that gives the selection its scale still
    // exists.
    GetScanFrameInches(frame);
    setRequests(m_brightness, m_resolution, frame);
    setStatus("");
    enableControls(false);
    if (!m_batch)
        m_batch = true;
    // The target counts the pages already held: with 2 held and 1 to scan it is 3. It is capped at
    // kMaxPages, and the pages to scan are reduced to match.
    m_batchTarget = std::min(m_pageCount + m_pagesToScan, kMaxPages);
    m_pagesToScan = m_batchTarget - m_pageCount;
    // With all slots taken there is no slot to scan into; the queued requests are dropped and the
    // batch ends.
    if (m_pageCount >= kMaxPages) {
        ClearScanRequests();
        endBatchWithPages();
        return;
    }
    CString status;
    if (m_batchTarget < 2)
        status = " Scanning image ...";
    else
        status.Format(" Scanning image (page %u of %u) ...", unsigned(m_pageCount + 1),
                      unsigned(m_batchTarget));
    setStatus(status);

    // m_pageCount rises only once a page is accepted, so a repeated scan lands in the same slot.
    ImageHandle& slot = m_pages[m_pageCount];
    DeleteHandleImage(&slot); // a page scanned again replaces the one rejected
    toFront();
    const int result = acquire(this, &slot, true);
    toFront();
    bool ok = result == 0 && HasHandleImage(slot);
    if (ok) {
        WaitCursor wait;
        ok = toBilevel(slot);
        if (ok) {
            std::int32_t spacing = 0;
            EstimateStaffSpacingAndSkew(slot, true, &spacing, m_resolution);
            const int advice = FinalScanAdvice(m_resolution, spacing);
            // Asks only when the change is worth a new scan, at least 11 dpi, and after at most
            // two accepted rescans in succession. At 300 dpi, advice of 430 asks and 310 does not.
            // A page that needs no question resets the count.
            if (advice > 0 && std::abs(advice - m_resolution) >= 11 && m_adviceCount < 2) {
                const std::string dpi = std::to_string(advice);
                CCheckedMessageBox box(this);
                if (box.ShowCustom(IDS_SCANNING, vl::formatString(IDS_RESOLUTION_ADVICE, {dpi.c_str()}), IDS_RESET,
                                   IDS_IGNORE) == IDYES) {
                    ++m_adviceCount;
                    m_resolution = advice;
                    // The bar must carry the new value, because the posted scan reads m_resolution
                    // back from it.
                    UpdateData(FALSE);
                    writeResolutionText(m_resolution);
                    // Posting lets this handler return before the next scan begins. The buttons
                    // stay disabled, but the command reaches the dialog without them.
                    PostMessage(WM_COMMAND, IDC_FINAL_SCAN, 0);
                    return;
                }
            } else {
                m_adviceCount = 0;
            }
        }
    }
    GetDlgItem(IDC_CROPPING)->EnableWindow(m_hasPreview);
    setStatus("");

    if (!ok) {
        DeleteHandleImage(&slot);
        if (AfxMessageBox("Scanner not ready.", MB_RETRYCANCEL | MB_ICONINFORMATION) == IDRETRY) {
            enableControls(true);
            PostMessage(WM_COMMAND, IDC_FINAL_SCAN, 0);
            return;
        }
        // The pages scanned so far are kept: the batch ends with them.
        m_batch = false;
        enableControls(true);
        // With no page to hand over, the dialog is closed through its cancel command.
        if (m_pageCount > 0) {
            endBatchWithPages();
        } else {
            freePreviews();
            PostMessage(WM_COMMAND, IDCANCEL, 0);
        }
        return;
    }

    // The previews belong to the page just scanned. m_skew is not touched by this and is still
    // needed below.
    freePreviews();
    // An angle does not depend on resolution, so the one measured on the prescan fits the final
    // page.
    if (m_deskew && m_skew != 0) {
        setStatus(" Deskewing page image ...");
        RotatePageImage(slot, -m_skew, 0);
        setStatus("");
    }
    if (IsDlgButtonChecked(IDC_INVERT))
        InvertHandleImage(slot);
    // The header records the resolution in pixels per metre; 300 dpi is about 11811.
    if (BITMAPINFOHEADER* header = GetHandleDib(slot))
        header->biXPelsPerMeter = header->biYPelsPerMeter =
            static_cast<LONG>(PelsPerMeterFromDpi(m_resolution));
    ++m_pageCount;
    // When the user is asked after each page the number does not count down, so another scan stays
    // possible.
    if (!m_askForMore)
        --m_pagesToScan;
    UpdateData(FALSE);

    // The question is skipped when the planned pages are done and no asking is wanted, or when the
    // slots are full.
    if ((m_pageCount >= m_batchTarget && !m_askForMore) || m_pageCount >= kMaxPages) {
        endBatchWithPages();
        return;
    }
    CScanNextPage next(this);
    next.m_count = m_pageCount;
    const INT_PTR answer = next.DoModal();
    // The next page gets its own prescan if that is set; otherwise the user starts the scan with
    // the enabled buttons.
    if (answer == IDOK) {
        if (IsDlgButtonChecked(IDC_AUTO_PREVIEW))
            OnPreviewScan();
        else
            enableControls(true);
    } else if (answer == CScanNextPage::IDC_FINISH) {
        endBatchWithPages();
    } else {
        // Any other answer gives up the batch: its pages are freed, but the dialog stays open.
        m_batch = false;
        enableControls(true);
        setStatus("");
        FreePages();
    }
}

// The pages stay in m_pages for the caller. Settings are written before EndDialog because
// writeSettings reads check boxes from the window.
void CScanDlg::endBatchWithPages()
{
    m_batch = false;
    enableControls(true);
    setStatus("");
    freePreviews();
    writeSettings();
    EndDialog(IDOK);
}

void CScanDlg::writeSettings()
{
    CVelmora4App* app = GetVelmoraApp();
    if (!app)
        return;
    DWORD bits = 0;
    if (m_deskew)
        bits |= kOptDeskew;
    if (IsDlgButtonChecked(IDC_AUTO_PREVIEW))
        bits |= kOptPreview;
    if (IsDlgButtonChecked(IDC_CROPPING))
        bits |= kOptCropping;
    if (IsDlgButtonChecked(IDC_INVERT))
        bits |= kOptInvert;
    if (m_autoResolution)
        bits |= kOptAutoResolution;
    app->SetSettingInt(SETTING_SCAN_RESOLUTION, m_storedResolution);
    app->SetSettingInt(SETTING_SCAN_BRIGHTNESS, m_brightness);
    // Only the dialog's own bits are replaced; the others keep their stored values.
    app->SetSettingDword(SETTING_SCAN_OPTIONS,
                         (app->GetSettingDword(SETTING_SCAN_OPTIONS) & ~kDialogOptions) | bits);
}

// Gives up the pages as well as the previews and saves no settings.
void CScanDlg::OnCancel()
{
    freePreviews();
    FreePages();
    EndDialog(IDCANCEL);
}

void CScanDlg::OnResetDefault()
{
    m_resolution = 350;
    writeResolutionText(m_resolution);
    m_brightness = -25;
    writeBrightnessText();
    // Set before showPreview, which chooses the turned or unturned page by it.
    m_deskew = TRUE;
    CheckDlgButton(IDC_DESKEW, 1);
    if (m_hasPreview)
        showPreview();
    // Checking a box from code sends no click, so the selection is renewed by hand.
    CheckDlgButton(IDC_CROPPING, 1);
    autoSelection();
    m_askForMore = TRUE;
    UpdateData(FALSE);
    updateResolutionDisplay();
}

void CScanDlg::OnDeskew()
{
    m_deskew = IsDlgButtonChecked(IDC_DESKEW) != 0;
    if (m_hasPreview) {
        // Only the page underneath changes; the selection keeps its place in the bitmap.
        showPreview();
        drawSelection();
    }
}

void CScanDlg::OnCropping()
{
    autoSelection();
}

void CScanDlg::OnInvert()
{
    if (m_hasPreview) {
        // This changes the drawing only; the scanned page itself is inverted in OnFinalScan.
        m_preview.SetInverted(IsDlgButtonChecked(IDC_INVERT) != 0);
        m_preview.Invalidate(FALSE);
        Invalidate(FALSE);
    }
}

void CScanDlg::OnAutoResolution()
{
    updateResolutionDisplay();
}

void CScanDlg::OnSelectScanner()
{
    CWnd* main = AfxGetMainWnd();
    TWAIN_SelectImageSource(main ? main : this);
}

void CScanDlg::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    // A scroll bar control does not move by itself: the new position is computed from the old one
    // and set here. nPos is used only for the thumb codes.
    auto* bar = static_cast<CScrollBar*>(pScrollBar);
    if (!bar)
        return;
    if (bar == GetDlgItem(IDC_RESOLUTION_BAR)) {
        const int position = ScrollResolution(bar->GetScrollPos(), nSBCode, static_cast<int>(nPos));
        bar->SetScrollPos(position);
        // Only the text follows here; m_resolution is taken from the bar at the next
        // UpdateData(TRUE).
        writeResolutionText(position);
    } else if (bar == GetDlgItem(IDC_BRIGHTNESS_BAR)) {
        m_brightness = ScrollBrightness(bar->GetScrollPos(), nSBCode, static_cast<int>(nPos));
        bar->SetScrollPos(m_brightness);
        writeBrightnessText();
    }
}

// Clamps a dialog point to the preview control, then removes the control's and the bitmap's
// offsets: x = 260 with the control at 200 and the bitmap at 10 gives 50. A point in the border
// around the bitmap can still give a value outside it.
CPoint CScanDlg::toBitmap(CPoint p) const
{
    p.x = std::clamp<LONG>(p.x, m_previewRect.left, m_previewRect.right - 1);
    p.y = std::clamp<LONG>(p.y, m_previewRect.top, m_previewRect.bottom - 1);
    const CPoint origin = m_preview.GetBitmapOrigin();
    return CPoint(p.x - m_previewRect.left - origin.x, p.y - m_previewRect.top - origin.y);
}

void CScanDlg::setCursorFor(int mask)
{
    HCURSOR cursor = m_cursors[0];
    // A single side gets a straight arrow. Left with top (3) and right with bottom (12) share one
    // diagonal, top with right (6) and left with bottom (9) the other. Any other mask keeps the
    // cross.
    if (mask == 1 || mask == 4)
        cursor = m_cursors[1];
    else if (mask == 2 || mask == 8)
        cursor = m_cursors[2];
    else if (mask == 3 || mask == 12)
        cursor = m_cursors[3];
    else if (mask == 6 || mask == 9)
        cursor = m_cursors[4];
    m_cursor = cursor;
    SetCursor(cursor);
}

void CScanDlg::moveEdges(CPoint p)
{
    // Mask 0 means a new selection, which is drawn by its right and bottom edges.
    const int mask = m_dragMask ? m_dragMask : 4 | 8;
    if (mask & 1)
        m_selection.left = p.x;
    if (mask & 2)
        m_selection.top = p.y;
    if (mask & 4)
        m_selection.right = p.x;
    if (mask & 8)
        m_selection.bottom = p.y;
}

void CScanDlg::OnLButtonDown(UINT, CPoint point)
{
    if (!m_hasPreview || m_dragging || !m_previewRect.PtInRect(point))
        return;
    const CPoint p = toBitmap(point);
    m_dragMask = HitTest(p);
    // A press away from the edges starts anew with an empty rectangle; a click without dragging
    // leaves it so, and the whole page is scanned.
    if (m_dragMask == 0)
        m_selection = CRect(p, p);
    m_dragging = true;
    // Capture keeps moves and the release coming when the mouse leaves the dialog; toBitmap holds
    // such points at the control's edge.
    SetCapture();
    drawSelection();
}

void CScanDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    // Noted even without a preview, since OnSetCursor and OnActivate depend on it.
    m_mouseInPreview = m_previewRect.PtInRect(point) != FALSE;
    if (!m_hasPreview)
        return;
    const CPoint p = toBitmap(point);
    if (m_dragging && (nFlags & MK_LBUTTON)) {
        moveEdges(p);
        m_selection.NormalizeRect();
        drawSelection();
        setCursorFor(m_dragMask);
    } else if (m_mouseInPreview) {
        setCursorFor(HitTest(p));
    }
}

void CScanDlg::OnLButtonUp(UINT, CPoint point)
{
    if (!m_dragging)
        return;
    // The release point is applied too, as it may differ from the last move.
    moveEdges(toBitmap(point));
    m_selection.NormalizeRect();
    m_dragging = false;
    ReleaseCapture();
    drawSelection();
}

BOOL CScanDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_hasPreview && m_mouseInPreview && m_cursor) {
        // Returning TRUE stops the default handling, which would put the ordinary cursor back.
        SetCursor(m_cursor);
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CScanDlg::OnActivate(UINT, CWnd*, BOOL)
{
    if (m_hasPreview && m_mouseInPreview)
        SetCursor(m_cursor);
}

// IDC_FINISH is a third answer beside OK and cancel, and OnFinalScan then ends the batch with the
// pages it has.
BEGIN_MESSAGE_MAP(CScanNextPage, CDialog)
ON_COMMAND(CScanNextPage::IDC_FINISH, OnFinish)
END_MESSAGE_MAP()

void CScanNextPage::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_COUNT, m_count);
}

BEGIN_MESSAGE_MAP(CPostScanDlg, CDialog)
ON_COMMAND(CPostScanDlg::IDC_OPEN_PAGES, OnOpenPages)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CPostScanUIDlg, CDialog)
ON_COMMAND(CPostScanUIDlg::IDC_OPEN_PAGES, OnOpenPages)
ON_COMMAND(CPostScanUIDlg::IDC_NEXT_PAGE, OnNextPage)
END_MESSAGE_MAP()

BOOL CPostScanUIDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The button is enabled only while the caller allows another page.
    if (CWnd* next = GetDlgItem(IDC_NEXT_PAGE))
        next->EnableWindow(m_canScanMore);
    return TRUE;
}

void CPostScanUIDlg::OnNextPage()
{
    // The flag is checked again here, since a command can arrive without the button. The button's
    // id becomes the dialog's result, by which the caller recognises the wish for another page.
    if (m_canScanMore)
        EndDialog(IDC_NEXT_PAGE);
}
