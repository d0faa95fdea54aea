#pragma once
// The parts of an image file's path as the image windows show and change them: folders end at the last
// '/' (or '\' in names that came from Windows), and an extension lies only inside the file name and
// never starts it.

#include "platform/core/String.h"

namespace vl {

struct ImagePathParts
{
    CString folder; // without the final separator; empty for a bare name
    CString title;  // the file name without its extension
    CString ext;    // without the dot; empty when there is none
};

ImagePathParts splitImagePath(const CString& path);
// The path with its extension replaced by `dotExt` (".TIF"), or with it added when there is none.
CString replaceImageExtension(const CString& path, const char* dotExt);

} // namespace vl
