#include "app/ScoreFileLoading.h"

#include "app/AppIds.h"
#include "app/JobProgressDlg.h"
#include "platform/core/StringTable.h"
#include "score/Score.h"
#include "score/ScoreFile.h"

#include <filesystem>
#include <system_error>

namespace vl {
namespace {

struct ScoreFileLoadingJob
{
    CString path;
    IScoreHost* document;
    std::unique_ptr<CScore> score;
    CString message;
};

int runScoreFileLoadingJob(CJobProgressDlg*, void* argument)
{
    auto* job = static_cast<ScoreFileLoadingJob*>(argument);
    job->score = readScoreFile(job->path, job->document, job->message);
    return job->score ? TRUE : FALSE;
}

} // namespace

std::unique_ptr<CScore> readScoreFileShowingProgress(const CString& path, IScoreHost* document,
                                                     CString& message, std::uintmax_t progressFrom)
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path.str(), error);
    if (error || bytes < progressFrom)
        return readScoreFile(path, document, message);
    ScoreFileLoadingJob job{path, document, nullptr, CString()};
    CJobProgressDlg dialog(&runScoreFileLoadingJob, &job);
    dialog.SetStatusText(formatString(IDS_LOADING_FILE, {path.c_str()}));
    dialog.RunJob();
    message = job.message;
    return std::move(job.score);
}

} // namespace vl
