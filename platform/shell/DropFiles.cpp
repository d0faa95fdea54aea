/*
 * Keeps the paths and point of a drop in a heap record whose address serves as the HDROP. makeDrop
 * allocates the record, the query calls only read it, and DragFinish deletes it, so a handle must
 * not be used afterwards.
 */
#include "platform/shell/DropFiles.h"

#include "platform/wnd/Wnd.h"

#include <algorithm>
#include <cstring>

namespace vl {
namespace {

struct Drop
{
    std::vector<std::string> files;
    POINT point;
};

Drop* drop(HDROP h)
{
    return reinterpret_cast<Drop*>(h);
}

} // namespace

HDROP makeDrop(std::vector<std::string> files, POINT point)
{
    return reinterpret_cast<HDROP>(new Drop{std::move(files), point});
}

} // namespace vl

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch)
{
    vl::Drop* d = vl::drop(hDrop);
    if (!d)
        return 0;
    if (iFile == 0xFFFFFFFFu)
        return static_cast<UINT>(d->files.size());
    if (iFile >= d->files.size())
        return 0;
    const std::string& path = d->files[iFile];
    if (!lpszFile)
        return static_cast<UINT>(path.size());
    if (cch == 0)
        return 0;
    // One byte of the buffer is kept for the terminator: with cch 5 and a 9-byte path, 4 bytes are
    // copied and 4 is returned.
    const size_t n = std::min<size_t>(cch - 1, path.size());
    std::memcpy(lpszFile, path.data(), n);
    lpszFile[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt)
{
    vl::Drop* d = vl::drop(hDrop);
    if (!d || !lppt)
        return FALSE;
    *lppt = d->point;
    return TRUE;
}

void DragFinish(HDROP hDrop)
{
    delete vl::drop(hDrop);
}

void DragAcceptFiles(HWND hWnd, BOOL fAccept)
{
    if (CWnd* w = CWnd::FromHandle(hWnd))
        w->DragAcceptFiles(fAccept);
}
