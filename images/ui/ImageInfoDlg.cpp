/*
 * Shows the size, resolution, depth and file name of one page beside a preview. The caller sets
 * the image, depth and file data before DoModal and keeps the image alive until it returns. Each
 * change of unit makes UpdateFields read the radio buttons and fill the fields from ComputeRows.
 * ShowImageFileInfo does the whole job for a page of a file on disk.
 */
#include "images/ui/ImageInfoDlg.h"

#include "app/Velmora4App.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/ui/ImageFileNames.h"

#include <cmath>
#include <memory>

// The three unit buttons have consecutive IDs, and ID minus 1056 is the unit used in ComputeRows
// and in the stored setting.
BEGIN_MESSAGE_MAP(CImageInfoDlg, CDialog)
ON_COMMAND_RANGE(1056, 1058, OnUnit)
END_MESSAGE_MAP()

namespace {

constexpr int IDC_PREVIEW = 1119;
constexpr int IDC_PREVIEW_PLACE = 1120;
constexpr UINT IDS_PIXELS = 24712, IDS_DPI = 24713, IDS_INCHES = 24714, IDS_MM = 24715, IDS_DPMM = 24716;

CString number(long long value)
{
    CString s;
    s.Format("%lld", value);
    return s;
}

CString oneDecimal(double value)
{
    CString s;
    s.Format("%.1f", value);
    return s;
}

int dpiOf(LONG pelsPerMeter)
{
    // Rounds to the nearest whole number, as metric storage seldom gives one: 11811 pixels per
    // metre is 299.9994 and shows as 300.
    return static_cast<int>(std::floor(pelsPerMeter * 0.0254 + 0.5));
}

// Millimetres of a side; a resolution of 0 shows 0 rather than dividing by it.
long long millimetres(LONG pixels, LONG pelsPerMeter)
{
    // 2480 pixels at 11811 per metre make 209.97 mm, shown as 210.
    return pelsPerMeter > 0 ? static_cast<long long>(std::floor(double(pixels) / pelsPerMeter * 1000 + 0.5))
                            : 0;
}

} // namespace

CImageInfoDlg::Rows CImageInfoDlg::ComputeRows(const BITMAPINFOHEADER& h, int unit)
{
    Rows rows;
    const int xDpi = dpiOf(h.biXPelsPerMeter), yDpi = dpiOf(h.biYPelsPerMeter);
    // A DIB stored from the top down has a negative height.
    const LONG height = std::abs(h.biHeight);
    switch (unit) {
    case 1:
        // Inches come from the rounded resolution, so 2550 pixels at 300 give 8.5. A very low
        // resolution can round to 0, and the test keeps it out of the division.
        rows.width = xDpi > 0 ? oneDecimal(double(h.biWidth) / xDpi) : CString("0");
        rows.height = yDpi > 0 ? oneDecimal(double(height) / yDpi) : CString("0");
        rows.horizontal = number(xDpi);
        rows.vertical = number(yDpi);
        rows.sizeUnit = CString::Load(IDS_INCHES);
        rows.resolutionUnit = CString::Load(IDS_DPI);
        break;
    case 2:
        rows.width = number(millimetres(h.biWidth, h.biXPelsPerMeter));
        rows.height = number(millimetres(height, h.biYPelsPerMeter));
        // Adding 500 rounds the integer division to the nearest: 11811 gives 12 pixels per
        // millimetre.
        rows.horizontal = number((static_cast<long long>(h.biXPelsPerMeter) + 500) / 1000);
        rows.vertical = number((static_cast<long long>(h.biYPelsPerMeter) + 500) / 1000);
        rows.sizeUnit = CString::Load(IDS_MM);
        rows.resolutionUnit = CString::Load(IDS_DPMM);
        break;
    default:
        rows.width = number(h.biWidth);
        rows.height = number(height);
        rows.horizontal = number(xDpi);
        rows.vertical = number(yDpi);
        rows.sizeUnit = CString::Load(IDS_PIXELS);
        rows.resolutionUnit = CString::Load(IDS_DPI);
        break;
    }
    return rows;
}

void CImageInfoDlg::SetFileInfo(const CString& path, int page)
{
    const vl::ImagePathParts parts = vl::splitImagePath(path);
    m_folder = parts.folder;
    m_title = parts.title;
    m_type = parts.ext;
    m_type.MakeUpper();
    m_page = page;
}

BOOL CImageInfoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The preview and the file fields are set up even without an image; only the measurements need
    // one.
    m_preview.CreateInPlaceOf(this, IDC_PREVIEW_PLACE, IDC_PREVIEW);
    SetDlgItemText(1088, m_title);
    SetDlgItemText(1089, number(m_page));
    SetDlgItemText(1090, m_type);
    SetDlgItemText(1091, m_folder);
    if (!m_image)
        return TRUE;
    m_preview.SetImage(m_image);
    int unit = 0;
    if (CVelmora4App* app = GetVelmoraApp())
        unit = app->GetSettingInt(SETTING_IMAGE_INFO_UNIT);
    // A stored value outside the three units falls back to pixels, so that the button ID computed
    // below exists.
    if (unit < 0 || unit > 2)
        unit = 0;
    CheckRadioButton(1056, 1058, 1056 + unit);
    UpdateFields();
    return TRUE;
}

void CImageInfoDlg::UpdateFields()
{
    const BITMAPINFOHEADER* h = GetImageDib(m_image);
    if (!h || !GetSafeHwnd())
        return;
    const int checked = GetCheckedRadioButton(1056, 1058);
    const int unit = checked ? checked - 1056 : 0;
    // The caller's depth wins over the header's, because the image shown may be a bilevel copy of
    // a grey page.
    SetDlgItemText(1093, number(m_bitsPerPixel ? m_bitsPerPixel : h->biBitCount));
    const Rows rows = ComputeRows(*h, unit);
    SetDlgItemText(1094, rows.width);
    SetDlgItemText(1096, rows.height);
    SetDlgItemText(1098, rows.horizontal);
    SetDlgItemText(1100, rows.vertical);
    SetDlgItemText(1095, rows.sizeUnit);
    SetDlgItemText(1097, rows.sizeUnit);
    SetDlgItemText(1099, rows.resolutionUnit);
    SetDlgItemText(1101, rows.resolutionUnit);
}

void CImageInfoDlg::OnUnit(UINT)
{
    UpdateFields();
}

void CImageInfoDlg::OnOK()
{
    const int checked = GetCheckedRadioButton(1056, 1058);
    // The unit is remembered only on OK, and only if a button is checked, since 0 minus 1056 is no
    // unit.
    if (checked)
        if (CVelmora4App* app = GetVelmoraApp())
            app->SetSettingInt(SETTING_IMAGE_INFO_UNIT, checked - 1056);
    CDialog::OnOK();
}

void ShowImageFileInfo(const CString& path, int pageIndex)
{
    if (path.IsEmpty() || pageIndex < 0)
        return;
    DWORD format = 0;
    RasterImageSet* set = LoadImageFileAsIs(path, &format);
    if (!set)
        return;
    RasterImage* copy = nullptr;
    if (pageIndex < set->count)
        if (const RasterImage* page = GetSetPage(set, pageIndex))
            copy = CropImage(page, 0, 0, GetImageWidth(page), GetImageHeight(page));
    DeleteImageSet(set);
    if (!copy)
        return;
    // Read before the conversion, which would reduce it to 1.
    const int bits = GetImageBitCount(copy);
    if (bits > 1) {
        RasterImage* bilevel = NewImageRecord();
        const int threshold = ComputeAutoThreshold(copy);
        const bool made = bilevel && threshold >= 0 && BinarizeGrey(bilevel, copy, threshold) == kRasterOk;
        // The grey copy is finished with whether or not the conversion worked; on success `copy`
        // takes over the bilevel record, so one delete at the end is enough.
        DeleteImage(copy);
        if (!made) {
            DeleteImage(bilevel);
            return;
        }
        copy = bilevel;
    }
    CImageInfoDlg dialog(GetVelmoraApp() ? GetVelmoraApp()->m_pMainWnd : nullptr);
    dialog.SetImage(copy);
    dialog.SetBitsPerPixel(bits);
    // Pages count from 0 in the set and from 1 in the dialog.
    dialog.SetFileInfo(path, pageIndex + 1);
    dialog.DoModal();
    DeleteImage(copy);
}
