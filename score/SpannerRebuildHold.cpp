/*
 * Keeps a per-thread list of held staves, each with a nesting count and two flags for the work put
 * off. Defer and DeferDynamics set a flag and tell the caller to skip its work; the Release that
 * ends the last hold takes the entry out and then does what the flags ask.
 */
#include "score/SpannerRebuildHold.h"

#include "score/LongChunk.h"
#include "score/Staff.h"

#include <algorithm>
#include <vector>

namespace {

struct Held
{
    const CStaff* staff;
    int holds;
    bool owed;
    bool dynamicsOwed;
};

// The staves this thread holds: a few (one importer's staves), so a list.
thread_local std::vector<Held> t_held;

Held* find(const CStaff* staff)
{
    auto found =
        std::find_if(t_held.begin(), t_held.end(), [staff](const Held& h) { return h.staff == staff; });
    return found == t_held.end() ? nullptr : &*found;
}

} // namespace

void CSpannerRebuildHold::Hold(CStaff* staff)
{
    if (Held* held = find(staff))
        ++held->holds;
    else
        t_held.push_back({staff, 1, false, false});
}

void CSpannerRebuildHold::Release(CStaff* staff)
{
    Held* held = find(staff);
    if (!held || --held->holds > 0)
        return;
    // The flags are copied and the entry erased first: RebuildSpanners and RelinkDynamics ask
    // Defer and DeferDynamics again, and would only be put off once more while the staff was still
    // listed.
    const bool owed = held->owed, dynamicsOwed = held->dynamicsOwed;
    t_held.erase(t_held.begin() + (held - t_held.data()));
    if (owed) {
        staff->RebuildSpanners();
        for (CLongChunkData* data : std::vector<CLongChunkData*>(staff->GetSpanners()))
            data->Arrange();
    }
    if (owed || dynamicsOwed)
        staff->RelinkDynamics();
}

bool CSpannerRebuildHold::IsHeld(const CStaff* staff)
{
    return !t_held.empty() && find(staff);
}

bool CSpannerRebuildHold::DeferDynamics(const CStaff* staff)
{
    Held* held = t_held.empty() ? nullptr : find(staff);
    if (held)
        held->dynamicsOwed = true;
    return held != nullptr;
}

bool CSpannerRebuildHold::Defer(const CStaff* staff)
{
    if (t_held.empty())
        return false;
    Held* held = find(staff);
    if (held)
        held->owed = true;
    return held != nullptr;
}
