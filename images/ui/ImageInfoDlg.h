#pragma once
// CImageInfoDlg: "Image Info", a reduced picture of a page with its file name, page, type, folder, bits
// per pixel, size and resolution in the unit the user picks (program setting 193, kept on OK only).

#include "images/ui/PreviewWnd.h"
#include "platform/dlg/Dialog.h"

struct RasterImage;

class CImageInfoDlg : public CDialog
{
public:
    static constexpr UINT IDD = 136;
    static constexpr UINT SETTING_IMAGE_INFO_UNIT = 193;
    explicit CImageInfoDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    void SetImage(const RasterImage* image) { m_image = image; }
    void SetBitsPerPixel(int bits) { m_bitsPerPixel = bits; }
    void SetFileInfo(const CString& path, int page);
    void UpdateFields();

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The texts of the size and resolution rows (value, unit) for a header in unit 0, 1 or 2.
    struct Rows
    {
        CString width, height, horizontal, vertical, sizeUnit, resolutionUnit;
    };
    static Rows ComputeRows(const BITMAPINFOHEADER& header, int unit);

    CPreviewWnd m_preview;
    CString m_title;
    int m_page = 0;
    CString m_type;
    CString m_folder;

protected:
    void OnUnit(UINT nID);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    const RasterImage* m_image = nullptr;
    int m_bitsPerPixel = 0;
};

// Reads page `pageIndex` (from 0) of an image file and shows it in the dialog; nothing for an empty
// path or a page that cannot be read.
void ShowImageFileInfo(const CString& path, int pageIndex);
