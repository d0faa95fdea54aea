#pragma once
// The page a recognition thread works on, and the summary a run gives its document.

#include "platform/core/Dib.h"
#include "platform/core/String.h"

#include <chrono>
#include <cstdint>

class CRecogItem;

// Seconds a page spent in each stage of its recognition (a retry on the turned page adds to them).
struct TRecogStageTimes
{
    // Loading and thresholding the image, the run-length encoding and the staff finder.
    double prepare = 0.0;
    // Barlines, the page's lines and their measure columns.
    double barlines = 0.0;
    double symbols = 0.0;
    double text = 0.0;
    // The symbols found made into the page's score, and the page closed.
    double conversion = 0.0;

    double Total() const { return prepare + barlines + symbols + text + conversion; }
};

// Adds the time from its making to its end to one stage.
class CStageClock
{
public:
    explicit CStageClock(double& seconds) : m_seconds(seconds), m_start(std::chrono::steady_clock::now()) {}
    ~CStageClock()
    {
        m_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    CStageClock(const CStageClock&) = delete;
    CStageClock& operator=(const CStageClock&) = delete;

private:
    double& m_seconds;
    std::chrono::steady_clock::time_point m_start;
};

// Why a page was not recognized: the user is told, with what to do about it.
enum class EPageFailure {
    kNone,
    kUnreadable, // no one-bit page could be made from the image
    kTooSmall,   // the image is too small for staves to be read
    kNoStaves,   // no stave was found (a blank or badly tilted page)
    kNoMeasures, // staves were found, but no barlines and measures
    kError,      // the work on the page stopped (memory, an index out of range)
};

struct TRecogPageJob
{
    // The item's whole path (the progress line shows the name after the last '/').
    CString path;
    std::int32_t pageNumber = 0;
    // The page image's header, followed by its two-entry colour table and the bits.
    BITMAPINFOHEADER* imageHeader = nullptr;
    // 0 Letter, 1 A4, 2 Legal, 3 custom; 0 portrait, 1 landscape.
    std::uint16_t paperKind = 0;
    std::uint16_t orientation = 0;
    // The page list's page size, inches.
    double pageWidth = 0.0;
    double pageHeight = 0.0;
    bool recognizeText = false;
    bool tuplets = false;
    // Set on the first attempt at a page, clear on the retry after rotation.
    bool firstAttempt = true;
    // The factor the page was resampled by to the stages' scale (1 when it was not): above 1, a low
    // resolution page whose small marks lost their rims to the thresholding.
    double enlargement = 1.0;
    // The specks of dirt standing clear of the print that the levelling counted.
    std::int32_t clearSpecks = 0;
    // 0, or the skew the first attempt found: the page rises or falls a pixel per this many pixels.
    std::int32_t skewSlope = 0;
    CRecogItem* item = nullptr;
    // A group marker (or an item without an image) came before the page: it starts a new part.
    bool newPart = false;
    TRecogStageTimes times;
    // Staves the staff finder found on the page at its last attempt.
    std::int32_t stavesFound = 0;
    EPageFailure failure = EPageFailure::kNone;
    // The skew the first attempt measured, kept through the retry on the turned page (0: level).
    std::int32_t measuredSkewSlope = 0;
};

// The document's recognition summary: lines (systems) and pages recognized; the widest line's staves,
// how many lines have that many and the page of the first (its place in the run, from 1); the same for
// the narrowest line (0x7fffffff staves when none).
struct TRecogSummary
{
    std::int32_t lines = 0;
    std::int32_t pages = 0;
    std::int32_t widestStaves = 0;
    std::int32_t widestCount = 0;
    std::int32_t widestPage = 0;
    std::int32_t narrowestStaves = 0x7fffffff;
    std::int32_t narrowestCount = 0;
    std::int32_t narrowestPage = 0;
};

// "file, p. n": the file name after the last '/' (or '\') of the path, and the page.
CString RecogProgressText(const CString& path, int page);
// Why the job's page failed and what the user can do, one line each; empty when no reason is known.
CString RecogFailureText(const TRecogPageJob& job);
