#include "app/ScoreFileLoading.h"

#include "app/AppIds.h"
#include "app/JobProgressDlg.h"
#include "platform/core/HeapReservation.h"
#include "platform/core/StringTable.h"
#include "score/Score.h"
#include "score/ScoreFile.h"
#include "score/ScoreReadStream.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vl {
namespace {

// The room made for a read score and for its song, in times the file's size. The 100-page score takes 8.4
// times its file (which is mapped, not copied). Room beyond what the score takes is not free: the
// reservation's thread faults the whole room in while the score is built. Less room costs more: the rest
// comes in small pages (at nine times, the 100-page score's reading thread takes three times the faults).
constexpr std::uintmax_t kScoreFileLoadingScoreBytes = 10;
constexpr std::uintmax_t kScoreFileLoadingSongBytes = 8;
// An imported MusicXML file takes about this many times its size: its element tree and the score.
constexpr std::uintmax_t kScoreFileLoadingMusicXmlBytes = 16;

std::size_t scoreFileLoadingRoom(std::uintmax_t fileBytes, std::uintmax_t perByte)
{
    return static_cast<std::size_t>(std::min<std::uintmax_t>(fileBytes, std::uintmax_t{1} << 32) * perByte);
}

// The room for the file at `path`, none when its size cannot be read.
std::size_t scoreFileLoadingRoomFor(const CString& path, std::uintmax_t perByte)
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path.str(), error);
    return error ? 0 : scoreFileLoadingRoom(bytes, perByte);
}

// The room is made on the thread that reads: a worker allocates from an arena of its own. The file is taken
// first: mapping it while the room's thread faults the room in waits for that thread (1 ms before, up to
// 60 ms after on a busy machine).
std::unique_ptr<CScore> readScoreFileWithRoom(const CString& path, IScoreHost* document, CString& message,
                                              std::uintmax_t fileBytes)
{
    CScoreReadStream stream(path, document);
    if (!takeScoreFile(stream, message))
        return nullptr;
    const HeapReservation room(scoreFileLoadingRoom(fileBytes, kScoreFileLoadingScoreBytes));
    return readScoreFrom(stream, document, message);
}

struct ScoreFileLoadingJob
{
    CString path;
    IScoreHost* document;
    std::uintmax_t bytes;
    std::unique_ptr<CScore> score;
    CString message;
};

int runScoreFileLoadingJob(CJobProgressDlg*, void* argument)
{
    auto* job = static_cast<ScoreFileLoadingJob*>(argument);
    job->score = readScoreFileWithRoom(job->path, job->document, job->message, job->bytes);
    return job->score ? TRUE : FALSE;
}

} // namespace

std::unique_ptr<CScore> readScoreFileShowingProgress(const CString& path, IScoreHost* document,
                                                     CString& message, std::uintmax_t progressFrom)
{
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path.str(), error);
    if (error)
        return readScoreFile(path, document, message);
    if (bytes < progressFrom)
        return readScoreFileWithRoom(path, document, message, bytes);
    ScoreFileLoadingJob job{path, document, bytes, nullptr, CString()};
    CJobProgressDlg dialog(&runScoreFileLoadingJob, &job);
    dialog.SetStatusText(formatString(IDS_LOADING_FILE, {path.c_str()}));
    dialog.RunJob();
    message = job.message;
    return std::move(job.score);
}

HeapReservation songRoomForScoreFile(const CString& path)
{
    return HeapReservation(scoreFileLoadingRoomFor(path, kScoreFileLoadingSongBytes));
}

HeapReservation importRoomForMusicXmlFile(const CString& path)
{
    return HeapReservation(scoreFileLoadingRoomFor(path, kScoreFileLoadingMusicXmlBytes));
}

} // namespace vl
