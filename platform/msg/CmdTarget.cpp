/*
 * Finds the handler for a command, notification or window message by walking message maps from the
 * object's own class up to its bases. Within a map the entries are tried in order, so a derived
 * class is asked before its base.
 */
#include "platform/msg/CmdTarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The entry with a null pfn ends the scan of a map, and the null base getter ends the chain.
    // Each entry list needs such a terminator.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A notification arrives as MAKELONG(code, WM_NOTIFY); its code is compared in 16 bits because
    // notification codes are negative numbers.
    const bool notify =
        HIWORD(static_cast<UINT>(nCode)) == WM_NOTIFY && static_cast<UINT>(nCode) != CN_UPDATE_COMMAND_UI;
    const UINT message = notify ? WM_NOTIFY : WM_COMMAND;
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            if (e->nMessage != message || nID < e->nID || nID > e->nLastID)
                continue;
            if (notify ? LOWORD(e->nCode) != LOWORD(static_cast<UINT>(nCode))
                       : e->nCode != static_cast<UINT>(nCode))
                continue;
            // With pHandlerInfo the call is only a query: it reports the matching entry and runs
            // nothing.
            if (pHandlerInfo) {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pEntry = e;
                return TRUE;
            }
            const vl::MsgCall call{message, 0, 0, nID, pExtra};
            // A handler that returns FALSE declines, and the search goes on with later entries and
            // base maps.
            if (e->pfn(this, call))
                return TRUE;
        }
    }
    return FALSE;
}

// Commands and notifications are left out because they also need an id and code to match, which
// OnCmdMsg checks.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
            if (e->nMessage == message && e->nMessage != WM_COMMAND && e->nMessage != WM_NOTIFY)
                return e;
    return nullptr;
}
