/*
 * Makes the texts a user reads about a page: the progress line, and the reason for a failure with
 * a hint.
 */
#include "recognition/run/RecogPageJob.h"

#include <cmath>
#include <cstdlib>

CString RecogProgressText(const CString& path, int page)
{
    const std::string& whole = path.str();
    // Either separator ends the folder part, so "scans/a.tif" with page 3 gives "a.tif, p. 3". A
    // path without one is used whole.
    const std::size_t slash = whole.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    CString text;
    text.Format("%s, p. %i", name.c_str(), page);
    return text;
}

namespace {

constexpr UINT IDS_FAILED_UNREADABLE = 63640, IDS_FAILED_TOO_SMALL = 63641, IDS_FAILED_NO_STAVES = 63642,
               IDS_FAILED_TILTED = 63643, IDS_FAILED_NO_MEASURES = 63644, IDS_FAILED_ERROR = 63645,
               IDS_HINT_RESCAN = 63646, IDS_HINT_DESKEW = 63647, IDS_HINT_CHECK_PAGE = 63648;

CString loaded(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

CString RecogFailureText(const TRecogPageJob& job)
{
    UINT reason = 0, hint = 0;
    switch (job.failure) {
    case EPageFailure::kNone:
        return CString();
    case EPageFailure::kUnreadable:
        reason = IDS_FAILED_UNREADABLE;
        hint = IDS_HINT_RESCAN;
        break;
    case EPageFailure::kTooSmall:
        reason = IDS_FAILED_TOO_SMALL;
        hint = IDS_HINT_RESCAN;
        break;
    case EPageFailure::kNoStaves:
        // A measured skew changes the reason here; for kNoMeasures below it changes only the hint.
        reason = job.measuredSkewSlope != 0 ? IDS_FAILED_TILTED : IDS_FAILED_NO_STAVES;
        hint = IDS_HINT_DESKEW;
        break;
    case EPageFailure::kNoMeasures:
        reason = IDS_FAILED_NO_MEASURES;
        hint = job.measuredSkewSlope != 0 ? IDS_HINT_DESKEW : IDS_HINT_CHECK_PAGE;
        break;
    case EPageFailure::kError:
        reason = IDS_FAILED_ERROR;
        hint = IDS_HINT_CHECK_PAGE;
        break;
    }
    CString text = loaded(reason);
    // This reason is chosen only when the skew is not 0, so the division below has a divisor. The
    // sign is dropped: a slope of 20 or -20 gives atan(1/20), shown as 2.9 degrees.
    if (reason == IDS_FAILED_TILTED) {
        // The slope is pixels along per pixel of rise.
        const double degrees = std::atan(1.0 / std::abs(double(job.measuredSkewSlope))) * 57.29577950560105;
        CString angle;
        angle.Format("%.1f", degrees);
        // Only the first %1 is replaced; a text without it is shown without the angle.
        const std::size_t at = text.str().find("%1");
        if (at != std::string::npos)
            text = CString(text.str().replace(at, 2, angle.str()));
    }
    return text + "\n" + loaded(hint);
}
