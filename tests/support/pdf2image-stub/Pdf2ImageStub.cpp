// A stand-in for the PDF page renderer with the same exports: it counts its calls, notes their
// arguments, waits as long as asked and answers with a chosen code. On success it copies a prepared
// TIFF file to the output name, created exclusively like the real renderer does.

#include "pdf2image/Pdf2Image.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
int g_result = 0;
int g_delayMs = 0;
int g_calls = 0;
int g_diffusionCalls = 0;
std::string g_source;
std::string g_lastCall;

bool copyTo(const std::string& source, const char* target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int fd = ::open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!ok)
        ::unlink(target);
    return ok;
}

} // namespace

STUB_EXPORT void StubReset(int result, int delayMs, const char* source)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_result = result;
    g_delayMs = delayMs;
    g_source = source ? source : "";
    g_calls = g_diffusionCalls = 0;
    g_lastCall.clear();
}

STUB_EXPORT int StubCalls()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_calls;
}

STUB_EXPORT int StubDiffusionCalls()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_diffusionCalls;
}

// The last converter call's arguments after the two file names, separated by spaces.
STUB_EXPORT const char* StubLastCall()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_lastCall.c_str();
}

STUB_EXPORT int PDFToImageEnableErrorDiffusion(int enable)
{
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_diffusionCalls;
    g_lastCall = "diffusion " + std::to_string(enable);
    return 1;
}

STUB_EXPORT int PDFToImageConverterEx(const char* pdfFile, const char* tiffFile, const char* password,
                                      int reserved1, int reserved2, int xDpi, int yDpi, int bitsPerPixel,
                                      int compression, int quality, int firstPage, int multiPage,
                                      int lastPage, int pageLimit)
{
    int result = 0;
    int delay = 0;
    std::string source;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        ++g_calls;
        g_lastCall += password ? " password" : " null";
        for (int v : {reserved1, reserved2, xDpi, yDpi, bitsPerPixel, compression, quality, firstPage,
                      multiPage, lastPage, pageLimit})
            g_lastCall += " " + std::to_string(v);
        result = g_result;
        delay = g_delayMs;
        source = g_source;
    }
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (!pdfFile || !tiffFile)
        return kPdf2ImageBadArgument;
    if (result != kPdf2ImageOk)
        return result;
    return copyTo(source, tiffFile) ? kPdf2ImageOk : kPdf2ImageWriteFailed;
}
