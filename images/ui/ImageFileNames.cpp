/*
 * Cuts image paths into folder, title and extension, or swaps the extension, with both jobs
 * resting on the same two searches for the last separator and the last dot.
 */
#include "images/ui/ImageFileNames.h"

#include <string>

namespace vl {

namespace {

std::string::size_type nameStart(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The position of the extension's dot inside the file name, or npos.
std::string::size_type extensionDot(const std::string& path)
{
    const auto start = nameStart(path);
    const auto dot = path.rfind('.');
    // A dot in a folder name lies before the start and a leading dot lies on it, so "a.b/page" and
    // ".tif" have no extension, while "a/p.1.tif" has "tif".
    return dot != std::string::npos && dot > start ? dot : std::string::npos;
}

} // namespace

ImagePathParts splitImagePath(const CString& path)
{
    const std::string text = path.str();
    ImagePathParts parts;
    const auto start = nameStart(text);
    if (start > 0)
        parts.folder = text.substr(0, start - 1);
    const auto dot = extensionDot(text);
    if (dot == std::string::npos)
        parts.title = text.substr(start);
    else {
        parts.title = text.substr(start, dot - start);
        parts.ext = text.substr(dot + 1);
    }
    return parts;
}

CString replaceImageExtension(const CString& path, const char* dotExt)
{
    std::string text = path.str();
    const auto dot = extensionDot(text);
    if (dot != std::string::npos)
        text.erase(dot);
    return text + dotExt;
}

} // namespace vl
