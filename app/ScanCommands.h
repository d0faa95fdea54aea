#pragma once
// CScanCommands: the application's Acquire command and what becomes of the pages it scans. Pages come
// from the program's scan dialog, or one at a time at the scanner's own settings; afterwards they are
// saved as one TIFF file and recognized, opened as an image document, or freed. The pages are never
// lost by a step that failed or was cancelled: the after-scan choice is offered again instead.

#include "images/ImageHandle.h"

#include <functional>

class CVelmora4App;
class CWnd;

class CScanCommands
{
public:
    // Pages one scanning road holds at most (the image document's limit too).
    static constexpr int kMaxPages = 32;

    explicit CScanCommands(CVelmora4App& app) : m_app(app) {}

    // The scan dialog, or the scanner's own settings when setting 208 asks for them.
    void OnAcquire();
    // Pages one by one at the scanner's own settings, each checked for its resolution, until the user
    // saves, opens or drops them.
    void AcquireWithScannerInterface();

    // Asks for a TIFF file name and writes the pages into it; the pages are freed and the count is 0
    // afterwards. With `recognize` a new score document then recognizes the file. False (pages and
    // count untouched, an existing file unchanged) when the user cancelled or the file could not be
    // written.
    bool SaveScannedPages(ImageHandle* pages, int& count, bool recognize);
    // The pages become a new image document, shown from its first page; false (pages untouched) when
    // no document could be made.
    bool OpenScannedPages(ImageHandle* pages, int& count);
    // Frees the pages, last first.
    static void DiscardScannedPages(ImageHandle* pages, int& count);

    // The resolution advised for a page scanned at `resolution` dpi whose staff lines lie `spacing`
    // pixels apart, or -1 when the spacing is unknown or near enough to 23 pixels.
    static int ResolutionAdvice(int resolution, int spacing);

    // How one page is scanned at the scanner's own settings: AcquirePageWithSourceUI unless a test
    // serves pages of its own (an empty function sets it back). 0 and a page in the slot, or a failure.
    using PageSource = std::function<int(CWnd* parent, ImageHandle* slot)>;
    static void SetPageSource(PageSource source);

private:
    // Runs the after-scan choice until the pages are saved, opened or dropped. Pages scanned one by one
    // may also ask for one more page while they fit: then true with the pages still held.
    bool handOn(ImageHandle* pages, int& count, bool pageByPage);
    // Scans one page into `slot` as a black-and-white page with its horizontal resolution in `dpi`;
    // false (slot empty) after telling the user.
    bool scanPage(ImageHandle* slot, int* dpi);
    CWnd* mainWindow() const;

    CVelmora4App& m_app;
};
