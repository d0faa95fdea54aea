/*
 * Drives a print client through its callbacks, either onto a printer DC or into a list of images.
 * Both ways share one page loop and differ in what starts and ends a page: the printer's own page
 * calls, or a swap of the image under the DC. The CPrintInfo carries the page range, the current
 * page and the stop flag between the loop and the client.
 */
#include "platform/print/PrintJob.h"

#include "platform/core/Log.h"
#include "platform/gdi/DC.h"

#include <QImage>
#include <cmath>

namespace vl {

namespace {

// The page loop shared by printing and preview; startPage/endPage frame each page.
template <class StartPage, class EndPage>
bool runPages(IPrintClient& client, CDC& dc, CPrintInfo& info, StartPage startPage, EndPage endPage)
{
    const UINT from = info.GetFromPage();
    const UINT to = info.GetToPage();
    for (info.m_nCurPage = from; info.m_nCurPage <= to && info.m_nCurPage <= CPrintInfo::kUnknownMaxPage;
         ++info.m_nCurPage) {
        // The client may stop the job here, before startPage, so no blank page comes out. It may
        // also set the mapping, which is why the drawable area is converted to logical units
        // afterwards.
        client.OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        dc.DPtoLP(&info.m_rectDraw);
        if (!startPage())
            return false;
        client.OnPrint(&dc, &info);
        if (!endPage())
            return false;
    }
    return true;
}

} // namespace

BOOL runPrintJob(IPrintClient& client, CDC& printer, CPrintInfo& info, const char* docName,
                 const char* output)
{
    info.m_bPreview = FALSE;
    if (!client.OnPreparePrinting(&info))
        return FALSE;
    DOCINFO doc{sizeof(DOCINFO), docName ? docName : "", output, nullptr, 0};
    if (printer.StartDoc(&doc) <= 0) {
        VL_LOG_ERROR("printing: the printer refused the document");
        return FALSE;
    }
    client.OnBeginPrinting(&printer, &info);
    const bool ok = runPages(
        client, printer, info, [&] { return printer.StartPage() > 0; },
        [&] { return printer.EndPage() > 0; });
    // This also runs after a failed page, so the client's begin and end calls stay paired.
    client.OnEndPrinting(&printer, &info);
    if (!ok) {
        printer.AbortDoc();
        return FALSE;
    }
    return printer.EndDoc() > 0 ? TRUE : FALSE;
}

std::vector<QImage> renderPrintPreview(IPrintClient& client, CPrintInfo& info, const DeviceCaps& printer,
                                       int previewDpi)
{
    std::vector<QImage> pages;
    info.m_bPreview = TRUE;
    if (printer.dpiX <= 0 || printer.dpiY <= 0 || previewDpi <= 0 || !client.OnPreparePrinting(&info))
        return pages;
    DeviceCaps caps = printer;
    caps.technology = DT_RASPRINTER;
    // The finer axis sets the scale: at 600 dpi with a 150 dpi preview it is 0.25, and a page 4960
    // dots wide becomes 1240 pixels.
    caps.imageScale = static_cast<double>(previewDpi) / std::max(printer.dpiX, printer.dpiY);
    const int w = static_cast<int>(std::lround(printer.physicalWidth * caps.imageScale));
    const int h = static_cast<int>(std::lround(printer.physicalHeight * caps.imageScale));
    if (w <= 0 || h <= 0 || w > 20000 || h > 20000)
        return pages;

    // The DC always has a page to draw on, so that the callbacks can ask it for its capabilities.
    QImage page;
    CDC dc;
    auto freshPage = [&] {
        page = QImage(w, h, QImage::Format_RGB32);
        page.fill(Qt::white);
        return dc.attachImage(&page, &caps) != FALSE;
    };
    if (!freshPage())
        return pages;
    client.OnBeginPrinting(&dc, &info);
    runPages(
        client, dc, info, [] { return true; },
        [&] {
            // The finished page is stored and a blank one attached at once; the blank left after
            // the last page is dropped.
            dc.detachImage();
            pages.push_back(page);
            return freshPage();
        });
    client.OnEndPrinting(&dc, &info);
    dc.detachImage();
    return pages;
}

} // namespace vl
