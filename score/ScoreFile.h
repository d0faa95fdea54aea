#pragma once
// Reading and writing whole score files for the document: a file becomes a new score only when all of it
// could be read, and a save replaces the old file only when the new one is complete.

#include "platform/core/String.h"

#include <memory>

class CScore;
class CScoreReadStream;
class IScoreHost;

namespace vl {

// The score of the file, bound to the document (its settings and palette state are read into the
// document). Null when the file cannot be read, is not a score file, is of a version this program
// cannot read, or is damaged; `message` then says why, for the user.
std::unique_ptr<CScore> readScoreFile(const CString& path, IScoreHost* document, CString& message);
// The two steps of readScoreFile, for a caller with work between them: the file named by the stream taken
// whole into it (false, with the message, when it cannot be read), then the score read from it.
bool takeScoreFile(CScoreReadStream& stream, CString& message);
std::unique_ptr<CScore> readScoreFrom(CScoreReadStream& stream, IScoreHost* document, CString& message);
// Writes the score with its document's settings and palette state. False, with the message, when it
// cannot be framed or written; the file that was there is then untouched.
bool writeScoreFile(const CScore& score, const CString& path, CString& message);

} // namespace vl
