#pragma once
// The print protocol of a view (prepare, begin, each page, end), driven onto a printer DC or into
// preview images. Views implement IPrintClient.

#include "platform/print/PrintInfo.h"

#include <vector>

class CDC;
class QImage;

namespace vl {
struct DeviceCaps;
}

class IPrintClient
{
public:
    virtual ~IPrintClient() = default;
    // FALSE cancels the job before anything is printed.
    virtual BOOL OnPreparePrinting(CPrintInfo* info) = 0;
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info) = 0;
    // Called before each page; clearing info->m_bContinuePrinting ends the job.
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info) = 0;
    virtual void OnPrint(CDC* dc, CPrintInfo* info) = 0;
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info) = 0;
};

namespace vl {

// Prints onto a printer DC (from createPrinterDC). output names a file to print into (the PDF
// printer), or null. Returns FALSE when the client cancels or the printer fails; a failed job is
// abandoned, so that no half-written file is left behind.
BOOL runPrintJob(IPrintClient& client, CDC& printer, CPrintInfo& info, const char* docName,
                 const char* output = nullptr);

// Renders the pages of a job into images for a print preview: each page at the printer's page size
// scaled to previewDpi, white paper, drawing positioned as on the printer.
std::vector<QImage> renderPrintPreview(IPrintClient& client, CPrintInfo& info, const DeviceCaps& printer,
                                       int previewDpi);

} // namespace vl
