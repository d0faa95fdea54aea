/*
 * Converts a PDF file into a TIFF file with a renderer library that is loaded at run time.
 * ConvertPdfToTiff checks for the library, settles what happens to an existing TIFF file, finds
 * the two entry points and hands a Conversion to runConversion. That renders on a worker thread
 * while the calling thread keeps handling Qt events, and the result comes back in the same
 * Conversion. The library folder is shared state behind a lock, and it can be changed between
 * conversions.
 */
#include "images/ui/PdfToTiff.h"

#include "images/ui/PDFtoTIFFDlg.h"
#include "images/ui/PdfToTiffFileExistDlg.h"
#include "pdf2image/Pdf2Image.h"
#include "platform/core/StringTable.h"
#include "platform/dl/Module.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/WinApp.h"
#include "platform/thread/KernelObjects.h"
#include "platform/thread/Thread.h"

#include <QCoreApplication>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace {

constexpr UINT IDS_PDF_CONVERSION_FAILED = 63080;
constexpr UINT IDS_PDF_LIBRARY_MISSING = 63081;
constexpr UINT IDS_PDF_LIBRARY_NOT_LOADED = 63082;
constexpr UINT IDS_PDF_INSTALL_PACKAGE = 63083;
constexpr const char* kLibraryName = "pdf2image.dll";
// Tries at a free temporary name before giving up.
constexpr int kTemporaryNameTries = 100;
constexpr const char* kTemporarySuffix = ".converting";

std::mutex g_folderLock;
CString g_folder;

CString libraryFolder()
{
    // The folder is copied under the lock, so a caller never reads it while setPdfLibraryFolder is
    // writing it. An empty folder stands for the program folder.
    std::lock_guard<std::mutex> lock(g_folderLock);
    return g_folder.IsEmpty() ? CString(vl::programFolder()) : g_folder;
}

HWND mainWindowHandle()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

void showFailure()
{
    CString text;
    text.LoadString(IDS_PDF_CONVERSION_FAILED);
    MessageBox(mainWindowHandle(), text, "", MB_OK | MB_ICONSTOP);
}

// Carries the input to the worker and the result back. It must outlive the thread, and the result
// is read only after the wait has ended, so it needs no lock. The result starts as an error, so a
// conversion that sets nothing counts as failed.
struct Conversion
{
    PDFToImageEnableErrorDiffusionProc enableErrorDiffusion = nullptr;
    PDFToImageConverterExProc convert = nullptr;
    std::string pdf;
    std::string target;
    int result = kPdf2ImageInternalError;
};

DWORD conversionThread(LPVOID parameter)
{
    // Both procedures must be set, which ConvertPdfToTiff checks before it starts a conversion.
    auto* c = static_cast<Conversion*>(parameter);
    c->enableErrorDiffusion(0);
    c->result =
        c->convert(c->pdf.c_str(), c->target.c_str(), nullptr, 0, 0, 350, 350, 8, 5, 100, 1, 1, -1, -1);
    return 0;
}

// Runs the renderer on a worker while the main thread keeps the windows painted; no other window takes
// input meanwhile, since the conversion cannot be cancelled.
int runConversion(Conversion& conversion, const CString& pdfName, const CString& tiffName)
{
    CWnd* main = AfxGetMainWnd();
    CPDFtoTIFFDlg dialog(pdfName, tiffName);
    const bool shown = dialog.Create(main) != FALSE && dialog.widget();
    // The window blocks input to the others without a loop of its own; disabling its owner instead would
    // grey it out with the owner.
    if (shown) {
        dialog.widget()->setWindowModality(Qt::ApplicationModal);
        dialog.ShowWindow(SW_SHOW);
    }
    // The main window is disabled only when the dialog could not be shown, and only if it was
    // enabled, so that it is not enabled at the end against someone else's wish.
    const bool disable = !shown && main && main->GetSafeHwnd() && main->IsWindowEnabled();
    if (disable)
        main->EnableWindow(FALSE);
    HANDLE thread = CreateThread(nullptr, 0, conversionThread, &conversion, 0, nullptr);
    if (thread) {
        // Each round waits up to 10 ms for the worker and then handles events for about as long,
        // so windows are repainted and the end is noticed soon.
        while (WaitForSingleObject(thread, 10) == WAIT_TIMEOUT)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        CloseHandle(thread);
    } else {
        // Without a thread the conversion runs here and the windows stand still until it is done.
        conversionThread(&conversion);
    }
    if (disable)
        main->EnableWindow(TRUE);
    if (shown)
        dialog.DestroyWindow();
    return conversion.result;
}

// "<tiff>.<pid>-<n>.converting": the name a conversion renders into before it replaces the TIFF file.
std::string temporaryName(const CString& tiffName, long pid, int attempt)
{
    return tiffName.str() + "." + std::to_string(pid) + "-" + std::to_string(attempt) + kTemporarySuffix;
}

// Removes what conversions of this TIFF file left when their process ended in the middle (their
// process is gone); a live conversion's file stays.
void removeAbandonedConversions(const CString& tiffName)
{
    namespace fs = std::filesystem;
    const fs::path target(tiffName.str());
    const std::string prefix = target.filename().string() + ".";
    const size_t suffix = std::strlen(kTemporarySuffix);
    std::error_code ec;
    // A folder that cannot be read sets ec, and the loop ends without removing anything.
    fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + suffix || name.compare(0, prefix.size(), prefix) != 0 ||
            !name.ends_with(kTemporarySuffix))
            continue;
        // For scan.tif the name "scan.tif.4120-0.converting" leaves "4120-0" here, which is
        // process 4120, attempt 0.
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix);
        long pid = 0;
        int attempt = 0;
        char rest = 0;
        // The %c catches trailing characters: "4120-0x" yields three values and is passed over.
        // Building the name again rejects spellings that sscanf accepts but temporaryName never
        // writes, such as "04120-0".
        if (std::sscanf(middle.c_str(), "%ld-%d%c", &pid, &attempt, &rest) != 2 || pid <= 0 ||
            it->path().filename().string() !=
                fs::path(temporaryName(tiffName, pid, attempt)).filename().string())
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves that
        // it is gone; a refusal for lack of permission means that it is alive, and its file stays.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

} // namespace

namespace vl {

bool hasPdfExtension(const CString& path)
{
    const std::string& whole = path.str();
    const std::size_t dot = whole.find_last_of('.');
    // A separator after the last dot means that the dot belongs to a folder: "/a.pdf/scan" has no
    // extension.
    if (dot == std::string::npos || whole.find_first_of("/\\", dot) != std::string::npos)
        return false;
    CString ext(whole.substr(dot + 1).c_str());
    return ext.CompareNoCase("pdf") == 0;
}

CString tiffNameForPdf(const CString& pdfName)
{
    const std::string& path = pdfName.str();
    const size_t dot = path.rfind('.');
    // The dot is kept and what follows it replaced: "scan.PDF" becomes "scan.tif", and "scan"
    // without a dot also becomes "scan.tif".
    return dot == std::string::npos ? CString(path + ".tif") : CString(path.substr(0, dot + 1) + "tif");
}

void setPdfLibraryFolder(const CString& folder)
{
    // An empty folder brings back the program folder.
    std::lock_guard<std::mutex> lock(g_folderLock);
    g_folder = folder;
}

CString pdfLibraryPath()
{
    return libraryFolder() + "/" + CString(libraryFileName(kLibraryName));
}

// Turns a loader message into the package to install: "libtiff.so.6: cannot open shared object
// file" gives "libtiff6". The result is empty for another kind of error or a library not in the
// table, and the caller then leaves out the hint.
CString debianPackageForLoaderError(const std::string& reason)
{
    static const struct
    {
        const char* soname;
        const char* package;
    } known[] = {
        {"libpoppler-cpp.so.0", "libpoppler-cpp0v5"},
        {"libpoppler.so.126", "libpoppler126"},
        {"libtiff.so.6", "libtiff6"},
        {"libstdc++.so.6", "libstdc++6"},
    };
    // The loader names the missing library before its complaint.
    if (reason.find("cannot open shared object file") == std::string::npos)
        return {};
    for (const auto& k : known)
        if (reason.find(k.soname) != std::string::npos)
            return k.package;
    return {};
}

} // namespace vl

bool FileCanBeOpened(const CString& fileName)
{
    if (fileName.IsEmpty())
        return false;
    std::error_code ec;
    // Directories are ruled out first, since opening one for reading can succeed on Linux.
    if (std::filesystem::is_directory(fileName.str(), ec))
        return false;
    std::ifstream file(fileName.str(), std::ios::binary);
    return file.is_open();
}

bool IsPdfLibraryPresent()
{
    return FileCanBeOpened(vl::pdfLibraryPath());
}

// True means that the TIFF file is there to be used, either newly converted or an existing one the
// user chose to keep. False covers failure, which is reported in a message box, and a cancelled
// question, which is not.
bool ConvertPdfToTiff(const CString& pdfName, const CString& tiffName)
{
    const CString libraryPath = vl::pdfLibraryPath();
    const CString libraryFile = vl::libraryFileName(kLibraryName);
    if (!IsPdfLibraryPresent()) {
        MessageBox(mainWindowHandle(),
                   vl::formatString(IDS_PDF_LIBRARY_MISSING, {libraryFile, libraryFolder()}), "",
                   MB_OK | MB_ICONSTOP);
        return false;
    }
    if (FileCanBeOpened(tiffName)) {
        CPdfToTiffFileExistDlg ask(tiffName, AfxGetMainWnd());
        if (ask.DoModal() != IDOK)
            return false;
        if (ask.m_choice == CPdfToTiffFileExistDlg::kUseThisFile)
            return true;
    }

    HMODULE module = LoadLibrary(libraryPath);
    if (!module) {
        const std::string reason = vl::lastModuleError();
        CString detail = reason;
        const CString package = vl::debianPackageForLoaderError(reason);
        if (!package.IsEmpty())
            detail += "\n\n" + vl::formatString(IDS_PDF_INSTALL_PACKAGE, {package});
        MessageBox(mainWindowHandle(), vl::formatString(IDS_PDF_LIBRARY_NOT_LOADED, {libraryFile, detail}),
                   "", MB_OK | MB_ICONSTOP);
        return false;
    }
    // The library stays loaded for later conversions.
    Conversion conversion;
    conversion.enableErrorDiffusion = reinterpret_cast<PDFToImageEnableErrorDiffusionProc>(
        GetProcAddress(module, "PDFToImageEnableErrorDiffusion"));
    conversion.convert =
        reinterpret_cast<PDFToImageConverterExProc>(GetProcAddress(module, "PDFToImageConverterEx"));
    if (!conversion.enableErrorDiffusion || !conversion.convert) {
        showFailure();
        return false;
    }
    conversion.pdf = pdfName.str();

    // The pages go to a new file beside the target, which replaces it only once they are all there: a
    // failed conversion leaves an earlier TIFF file as it was and no part of a new one.
    int result = kPdf2ImageOutputExists;
    removeAbandonedConversions(tiffName);
    // The starting value lets the loop begin and also stands for failure if no name is free. The
    // renderer can return it too, when a file appears after the check, and the next name is then
    // tried; any other result ends the loop.
    for (int attempt = 0; attempt < kTemporaryNameTries && result == kPdf2ImageOutputExists; ++attempt) {
        conversion.target = temporaryName(tiffName, ::getpid(), attempt);
        std::error_code ec;
        if (std::filesystem::exists(conversion.target, ec) || ec)
            continue;
        result = runConversion(conversion, pdfName, tiffName);
    }
    bool ok = result == kPdf2ImageOk;
    // Both names are in the same folder, so the rename stays within one file system and replaces
    // an earlier TIFF file in one step.
    if (ok && std::rename(conversion.target.c_str(), tiffName.c_str()) != 0)
        ok = false;
    // With kPdf2ImageOutputExists the file under the last name was not made by this conversion, so
    // it is not removed.
    if (!ok) {
        // The renderer leaves nothing behind; a replacement might.
        if (result != kPdf2ImageOutputExists)
            std::remove(conversion.target.c_str());
        showFailure();
        return false;
    }
    return true;
}
