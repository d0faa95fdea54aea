#include "recognition/symbols/Tuplet.h"

#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"

#include <algorithm>

namespace {

bool isEmpty(const TRect32& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The tuplet's rectangle takes in a hook: the hook itself when it is the first.
void joinHook(TRect32& rect, const TRect32& hook, bool left)
{
    if (isEmpty(rect)) {
        rect = hook;
        return;
    }
    rect.top = std::min(rect.top, hook.top);
    rect.bottom = std::max(rect.bottom, hook.bottom);
    (left ? rect.left : rect.right) = left ? hook.left : hook.right;
}

} // namespace

bool CTuplet::Touches(const TRect32& r) const
{
    return r.right >= rect.left && r.left <= rect.right && r.top <= rect.bottom && r.bottom >= rect.top;
}

void CTuplet::SetStave(int index)
{
    const int count = m_localizer ? m_localizer->StemStoreCount() : 1;
    stave = std::clamp(index, 0, std::max(count - 1, 0));
}

void CTuplet::SetLeftHook(const TRect32& hook)
{
    leftHook = hook;
    joinHook(rect, hook, true);
}

void CTuplet::SetRightHook(const TRect32& hook)
{
    rightHook = hook;
    joinHook(rect, hook, false);
}

bool CTuplet::IsComplete() const
{
    return !isEmpty(leftHook) && !isEmpty(rightHook);
}

bool CTuplet::IsNear(const TRect32& r) const
{
    return IsComplete() && r.left >= rect.left - 10 && r.right <= rect.right + 10 && r.bottom <= rect.bottom + 10 &&
           r.top >= rect.top - 10;
}

TRect32 CTuplet::GetNumberBox(int width) const
{
    const int h = rect.bottom - rect.top;
    const int top = placement <= 0 ? rect.top - h : rect.top;
    const int bottom = placement <= 0 ? rect.bottom : rect.bottom + h;
    const bool left = !isEmpty(leftHook), right = !isEmpty(rightHook);
    if (left && right)
        return {leftHook.right + 1, top, rightHook.left, bottom};
    if (width >= 1 && right)
        return {rightHook.left - width, top, rightHook.left, bottom};
    if (width >= 1 && left)
        return {leftHook.right + 1, top, leftHook.right + 1 + width, bottom};
    return {};
}

bool CTuplet::Commit(CRecogPageResult& result, int slot) const
{
    if (number == 8 && m_localizer && m_localizer->IsClaimedByOttava(numberRect))
        return true;
    if (!result.SelectStave(slot, stave))
        return true;
    const CLocStemStore* store = m_localizer ? m_localizer->FindStemStore(stave) : nullptr;
    const int half = store ? store->Context().height / 2 : 0;
    if (placement <= 0)
        result.AddTuplet(slot, rect.left, rect.top, rect.right, rect.bottom + half, number);
    else
        result.AddTuplet(slot, rect.left, rect.bottom, rect.right, rect.top - half, number);
    return true;
}
