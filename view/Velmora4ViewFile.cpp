// The score window's File commands beside Save: printing without the dialog (the command line's print
// and print-to) and Export (MusicXML, plain or compressed, or a PDF file written through the built-in PDF
// printer).

#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "platform/core/StringTable.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/MessageBox.h"
#include "platform/print/Printers.h"
#include "view/Velmora4View.h"

#include <filesystem>

namespace {

constexpr UINT IDS_EXPORT_TITLE = 63630, IDS_EXPORT_FILTER = 63631, IDS_EXPORT_FAILED = 63632,
               IDS_PRINT_FAILED = 63633;

// The export dialog's choices, in the order of its filter list.
struct ExportKind
{
    const char* extension;
    bool pdf;
};
constexpr ExportKind kExportKinds[] = {{"musicxml", false}, {"mxl", false}, {"xml", false}, {"pdf", true}};

// The kind a chosen name asks for by its extension; the chosen filter's when it names none of them.
const ExportKind& exportKindOf(CString& path, DWORD filterIndex)
{
    const std::string ext = std::filesystem::path(path.str()).extension().string();
    for (const ExportKind& kind : kExportKinds)
        if (CString(ext).CompareNoCase(CString(".") + kind.extension) == 0)
            return kind;
    const ExportKind& chosen =
        kExportKinds[filterIndex >= 1 && filterIndex <= std::size(kExportKinds) ? filterIndex - 1 : 0];
    path += CString(".") + chosen.extension;
    return chosen;
}

} // namespace

void CVelmora4View::OnFilePrintDirect()
{
    // The command line's "/pt FILE PRINTER" names the printer; "/p FILE" prints on the default one.
    CWinApp* app = AfxGetApp();
    const CString printer =
        app && !app->m_strPrintToPrinter.IsEmpty() ? app->m_strPrintToPrinter : vl::defaultPrinterName();
    if (!PrintPages(printer, nullptr))
        AfxMessageBox(vl::formatString(IDS_PRINT_FAILED, {printer.c_str()}), MB_OK | MB_ICONSTOP);
}

void CVelmora4View::OnFileExport()
{
    CVelmora4Doc* doc = GetDocument();
    if (!doc || !doc->GetScore())
        return;
    CommitTextEditor();
    CString name = doc->GetTitle();
    if (const int dot = name.ReverseFind('.'); dot > 0)
        name = name.Left(dot);
    CString title;
    title.LoadString(IDS_EXPORT_TITLE);
    CString filter;
    filter.LoadString(IDS_EXPORT_FILTER);
    CFileDialog dialog(FALSE, nullptr, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, this);
    dialog.m_ofn.lpstrTitle = title.c_str();
    const CString folder =
        doc->GetPathName().IsEmpty()
            ? doc->GetProposedFolder()
            : CString(std::filesystem::path(doc->GetPathName().str()).parent_path().string());
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder.c_str();
    if (dialog.DoModal() != IDOK)
        return;
    CString path = dialog.GetPathName();
    const ExportKind& kind = exportKindOf(path, dialog.m_ofn.nFilterIndex);
    const bool written = kind.pdf ? PrintPages(vl::kPdfPrinterName, path) : doc->ExportMusicXml(path);
    if (!written)
        AfxMessageBox(vl::formatString(IDS_EXPORT_FAILED, {path.c_str()}), MB_OK | MB_ICONSTOP);
}
