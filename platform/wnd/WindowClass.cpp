/*
 * Keeps a process-wide map from class name to WNDCLASS, guarded by one mutex. RegisterClass fills
 * it; GetClassInfo copies an entry out, and windowClassInfo also turns the background brush into a
 * colour. Entries are never erased, which is what lets callers hold on to the stored names.
 */
#include "platform/wnd/WindowClass.h"

#include "platform/gdi/GdiData.h"
#include "platform/wnd/SystemMetrics.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace vl {
namespace {

// wc.lpszClassName points into name, so an entry must not be copied or moved once filled; std::map
// keeps its nodes in place.
struct Registered
{
    WNDCLASS wc;
    std::string name;
};

struct Registry
{
    std::mutex mutex;
    // Names are stored here so that the WNDCLASS handed back points at text that stays valid.
    std::map<std::string, Registered> classes;
};

// Built on first use, so classes can be registered even during static initialisation.
Registry& registry()
{
    static Registry r;
    return r;
}

COLORREF brushColor(HBRUSH brush)
{
    const auto index = reinterpret_cast<std::uintptr_t>(brush);
    // Small values are a colour index plus one, not a handle: COLOR_WINDOW + 1 is 6, which reads
    // colour 5, white.
    if (index >= 1 && index <= COLOR_MAX + 1)
        return GetSysColor(static_cast<int>(index - 1));
    // A brush (a stock one too) gives its colour; a hollow brush has none, so the default stands.
    if (auto data = lookupAs<BrushData>(reinterpret_cast<HGDIOBJ>(brush), GdiKind::Brush);
        data && data->style != BS_NULL)
        return data->color;
    return GetSysColor(COLOR_WINDOW);
}

} // namespace

WindowClassInfo windowClassInfo(LPCTSTR className)
{
    WindowClassInfo info;
    info.background = GetSysColor(COLOR_WINDOW);
    if (!className)
        return info;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(className);
    if (it == r.classes.end())
        return info;
    info.style = it->second.wc.style;
    info.cursor = it->second.wc.hCursor;
    // Runs with the registry locked, so brushColor must not call back into the registry: the mutex
    // is not recursive.
    info.background = brushColor(it->second.wc.hbrBackground);
    info.icon = it->second.wc.hIcon;
    return info;
}

} // namespace vl

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName)
        return 0;
    vl::Registry& r = vl::registry();
    std::lock_guard lock(r.mutex);
    vl::Registered& entry = r.classes[wc->lpszClassName];
    entry.name = wc->lpszClassName;
    // Copies the caller's pointers too, so the name must be repointed at the stored text
    // afterwards and the menu name dropped.
    entry.wc = *wc;
    entry.wc.lpszClassName = entry.name.c_str();
    entry.wc.lpszMenuName = nullptr;
    // The number comes from the class count, 0xC001 for the first class. The high bits keep it
    // nonzero, as 0 means failure.
    return static_cast<ATOM>(0xC000 + (r.classes.size() & 0x3FFF));
}

BOOL AfxRegisterClass(WNDCLASS* wc)
{
    return RegisterClass(wc) != 0;
}

BOOL GetClassInfo(HINSTANCE, LPCTSTR lpszClassName, WNDCLASS* wc)
{
    if (!lpszClassName || !wc)
        return FALSE;
    vl::Registry& r = vl::registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(lpszClassName);
    if (it == r.classes.end())
        return FALSE;
    *wc = it->second.wc;
    return TRUE;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    char name[96];
    // The name is made from the attributes, so equal arguments lead to the same entry.
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                  static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    WNDCLASS wc{};
    wc.style = nClassStyle;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    // RegisterClass takes the mutex itself, so it has to finish before the lock below.
    RegisterClass(&wc);
    vl::Registry& r = vl::registry();
    std::lock_guard lock(r.mutex);
    // Returns the registry's copy, since the local buffer ends with this call.
    return r.classes[name].name.c_str();
}
