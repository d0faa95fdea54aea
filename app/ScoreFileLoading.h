#pragma once
// Reading a score file for the document under the program's progress window when the file is large
// enough for the reading to take a while; smaller files are read at once, without a worker or a window.
// The score, and then its song, are built in room made beforehand on the heap of the thread building them;
// so is a score imported from MusicXML.

#include "platform/core/HeapReservation.h"
#include "platform/core/String.h"

#include <cstdint>
#include <memory>

class CScore;
class IScoreHost;

namespace vl {

// A 100-page score file holds about 14 MB and takes seconds to read.
constexpr std::uintmax_t kScoreFileProgressBytes = 1u << 20;

// As readScoreFile (score/ScoreFile.h); a file of at least `progressFrom` bytes is read on a worker while
// the progress window waits (shown only once the reading has taken half a second).
std::unique_ptr<CScore> readScoreFileShowingProgress(const CString& path, IScoreHost* document,
                                                     CString& message,
                                                     std::uintmax_t progressFrom = kScoreFileProgressBytes);

// Room on the calling thread's heap for building the song of the score read from `path`, for as long as
// it lives.
HeapReservation songRoomForScoreFile(const CString& path);
// Room on the calling thread's heap for importing the MusicXML file at `path` (its element tree and the
// score made from it), for as long as it lives.
HeapReservation importRoomForMusicXmlFile(const CString& path);

} // namespace vl
