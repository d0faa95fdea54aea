/*
 * Loads a score by taking the whole file into a stream and then building a new CScore from it, and
 * saves one by framing it into a write stream and then storing that. A step that fails ends its
 * call with null or false and skips the steps after it. The caller owns the score it gets.
 */
#include "score/ScoreFile.h"

#include "platform/core/ReplacingFile.h"
#include "score/Score.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

namespace {
constexpr UINT IDS_SCORE_UNREADABLE = 62904;
constexpr UINT IDS_SCORE_UNFRAMED = 62905;
constexpr UINT IDS_SCORE_UNWRITABLE = 62906;
} // namespace

namespace vl {

std::unique_ptr<CScore> readScoreFile(const CString& path, IScoreHost* document, CString& message)
{
    CScoreReadStream stream(path, document);
    return takeScoreFile(stream, message) ? readScoreFrom(stream, document, message) : nullptr;
}

bool takeScoreFile(CScoreReadStream& stream, CString& message)
{
    // A save of this file that was killed may have left its temporary beside it.
    ReplacingFile::removeStale(stream.GetFileName().str());
    if (stream.LoadFile())
        return true;
    message.LoadString(IDS_SCORE_UNREADABLE);
    return false;
}

std::unique_ptr<CScore> readScoreFrom(CScoreReadStream& stream, IScoreHost* document, CString& message)
{
    auto score = std::make_unique<CScore>();
    // On failure the half-filled score dies with its unique_ptr, and the message is left to
    // LoadFromStream.
    if (!score->LoadFromStream(document, stream, message))
        return nullptr;
    return score;
}

bool writeScoreFile(const CScore& score, const CString& path, CString& message)
{
    CScoreWriteStream stream(path);
    if (!score.Write(stream)) {
        message.LoadString(IDS_SCORE_UNFRAMED);
        return false;
    }
    if (!stream.SaveFile()) {
        message.LoadString(IDS_SCORE_UNWRITABLE);
        return false;
    }
    return true;
}

} // namespace vl
