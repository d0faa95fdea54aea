#include "recognition/run/RecogPageJob.h"

CString RecogProgressText(const CString& path, int page)
{
    const std::string& whole = path.str();
    const std::size_t slash = whole.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    CString text;
    text.Format("%s, p. %i", name.c_str(), page);
    return text;
}
