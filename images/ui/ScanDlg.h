#pragma once
// The program's scanning dialog (130) with its live preview, automatic resolution, cropping, deskew
// and inversion, its multi-page loop with the next-page prompt (204), and the two after-scan choices
// (182, 20780). Pages scanned while the dialog is open stay in its slots until the caller takes them
// (IDOK) or they are freed; a scanner failure never throws away pages already scanned.

#include "images/ImageHandle.h"
#include "images/ui/PreviewWnd.h"
#include "platform/dlg/Dialog.h"

#include <functional>

class CScanDlg : public CDialog
{
public:
    static constexpr UINT IDD = 130;
    static constexpr int kMaxPages = 32;
    enum : UINT {
        IDC_FINAL_SCAN = 1024,
        IDC_PREVIEW_SCAN = 1025,
        IDC_RESET_DEFAULT = 1026,
        IDC_DESKEW = 1040,
        IDC_AUTO_PREVIEW = 1041,
        IDC_CROPPING = 1042,
        IDC_INVERT = 1043,
        IDC_AUTO_RESOLUTION = 1045,
        IDC_PREVIEW = 1088,
        IDC_RESOLUTION_TEXT = 1089,
        IDC_STATUS = 1094,
        IDC_BRIGHTNESS_TEXT = 1097,
        IDC_RESOLUTION_BAR = 1169,
        IDC_BRIGHTNESS_BAR = 1170,
        IDC_SELECT_SCANNER = 2122,
    };
    // Option bits of setting 208.
    enum : DWORD {
        kOptDeskew = 2,
        kOptPreview = 4,
        kOptSourceInterface = 8,
        kOptCropping = 16,
        kOptInvert = 32,
        kOptAutoResolution = 128,
        kOptAskForMore = 256,
    };
    static constexpr UINT SETTING_SCAN_OPTIONS = 208, SETTING_SCAN_RESOLUTION = 209,
                          SETTING_SCAN_BRIGHTNESS = 210;

    explicit CScanDlg(CWnd* parent = nullptr);
    // Frees the dialog's own images, never the pages.
    ~CScanDlg() override;

    // How a page is scanned: the scanner by default; tests serve pages of their own. The requests of
    // the scan are in the request list (ScanRequests.h); the function must empty it.
    using Acquirer = std::function<int(CWnd* parent, ImageHandle* out, bool grey)>;
    static void SetAcquirer(Acquirer acquirer);

    // The resolution a prescan at 100 dpi advises for a staff spacing (150..600).
    static int PrescanAdvice(int spacing);
    // The resolution a final scan advises, or -1 when the spacing is near enough to 23 pixels.
    static int FinalScanAdvice(int resolution, int spacing);
    // The width of the bands around a selection's edges that move them.
    static int HitBandWidth(const CRect& selection);
    // The resolution bar's new position after a scroll code.
    static int ScrollResolution(int position, UINT code, int thumb);
    static int ScrollBrightness(int position, UINT code, int thumb);

    // Edges of the selection under a point in bitmap pixels: 1 left, 2 top, 4 right, 8 bottom.
    int HitTest(CPoint point) const;
    // The scan frame in inches for the current selection (the whole area without one).
    void GetScanFrameInches(double frame[4]) const;

    ImageHandle m_pages[kMaxPages] = {};
    int m_pageCount = 0;
    int m_pagesToScan = 1;
    BOOL m_askForMore = TRUE;
    int m_brightness = -25;
    int m_resolution = 0;       // in use
    int m_storedResolution = 0; // setting 209 at the start
    int m_recommended = -1;
    BOOL m_deskew = FALSE;
    BOOL m_autoResolution = FALSE;
    double m_skew = 0;
    CRect m_selection;
    int m_adviceCount = 0;
    bool m_batch = false;
    int m_batchTarget = 0;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override {} // Enter presses Final Scan, never ends the dialog by itself
    CPreviewWnd& GetPreview() { return m_preview; }
    bool HasPreview() const { return m_hasPreview; }
    // Frees every page slot.
    void FreePages();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnPreviewScan();
    void OnFinalScan();
    void OnResetDefault();
    void OnDeskew();
    void OnCropping();
    void OnInvert();
    void OnAutoResolution();
    void OnSelectScanner();
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    DECLARE_MESSAGE_MAP()

private:
    void enableControls(bool enable);
    void setStatus(const char* text);
    void updateResolutionDisplay();
    void writeResolutionText(int dpi);
    void writeBrightnessText();
    void autoSelection();
    void freePreviews();
    void showPreview();
    void drawSelection();
    void setCursorFor(int mask);
    CPoint toBitmap(CPoint dialogPoint) const;
    void moveEdges(CPoint point);
    void endBatchWithPages();
    void writeSettings();
    void toFront();

    CPreviewWnd m_preview;
    CRect m_previewRect;
    ImageHandle m_prescan = nullptr;
    ImageHandle m_working = nullptr;
    ImageHandle m_shown = nullptr;
    bool m_hasPreview = false;
    bool m_dragging = false;
    int m_dragMask = 0;
    bool m_autoPreviewPending = false;
    bool m_mouseInPreview = false;
    HCURSOR m_cursors[5] = {};
    HCURSOR m_cursor = nullptr;
};

// Dialog 204: "Place next page into scanner." with the count of pages scanned; Next Page (IDOK),
// Finish (1024) and Cancel.
class CScanNextPage : public CDialog
{
public:
    static constexpr UINT IDD = 204;
    static constexpr UINT IDC_FINISH = 1024, IDC_COUNT = 1088;
    explicit CScanNextPage(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    int m_count = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFinish() { EndDialog(IDC_FINISH); }
    DECLARE_MESSAGE_MAP()
};

// Dialog 182 after the scan dialog: Save As and Begin Recognition (IDOK), Open Pages in Image Editor
// (1024), Cancel.
class CPostScanDlg : public CDialog
{
public:
    static constexpr UINT IDD = 182;
    static constexpr UINT IDC_OPEN_PAGES = 1024;
    explicit CPostScanDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}

protected:
    void OnOpenPages() { EndDialog(IDC_OPEN_PAGES); }
    DECLARE_MESSAGE_MAP()
};

// Dialog 20780 after a page through the device's own settings: as 182, and Scan Next Page (1025)
// while more pages fit.
class CPostScanUIDlg : public CDialog
{
public:
    static constexpr UINT IDD = 20780;
    static constexpr UINT IDC_OPEN_PAGES = 1024, IDC_NEXT_PAGE = 1025;
    explicit CPostScanUIDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    // False when the pages held are all that fit: Scan Next Page is then disabled.
    bool m_canScanMore = true;

    BOOL OnInitDialog() override;

protected:
    void OnOpenPages() { EndDialog(IDC_OPEN_PAGES); }
    void OnNextPage();
    DECLARE_MESSAGE_MAP()
};
