/*
 * Decides how well a template fits a path: an open document with the same path wins, then a listed
 * extension, and whatever remains is a foreign attempt.
 */
#include "app/MultiExtDocTemplate.h"

#include "platform/docview/Document.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CMultiExtDocTemplate, CMultiDocTemplate)
IMPLEMENT_DYNAMIC(CVelmoraMultiDocTemplate, CMultiExtDocTemplate)

namespace vl {

CString pathExtension(const CString& path)
{
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    const int dot = path.ReverseFind('.');
    // A dot in a folder name does not count: "a.b/c" has its last dot before the slash and gives
    // an empty string.
    return dot > slash ? path.Mid(dot) : CString();
}

} // namespace vl

CDocTemplate::Confidence CMultiExtDocTemplate::MatchDocType(LPCTSTR lpszPathName, CDocument*& rpDocMatch)
{
    rpDocMatch = nullptr;
    const CString path = lpszPathName ? lpszPathName : "";
    for (CDocument* doc : m_docList)
        if (!doc->GetPathName().IsEmpty() && doc->GetPathName() == path) {
            rpDocMatch = doc;
            return yesAlreadyOpen;
        }
    const CString ext = vl::pathExtension(path);
    CString filter;
    GetDocString(filter, filterExt);
    if (!ext.IsEmpty() && !filter.IsEmpty()) {
        int start = 0;
        // For the filter ".mid;.midi" and the path "A.MIDI", the piece ".mid" differs and the next
        // one, starting at 5, matches; empty pieces are skipped.
        while (start >= 0 && start <= filter.GetLength()) {
            const int end = filter.Find(';', start);
            const CString piece = end < 0 ? filter.Mid(start) : filter.Mid(start, end - start);
            if (!piece.IsEmpty() && piece.CompareNoCase(ext) == 0)
                return yesAttemptNative;
            if (end < 0)
                break;
            start = end + 1;
        }
    }
    return yesAttemptForeign;
}
