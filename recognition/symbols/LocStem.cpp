#include "recognition/symbols/LocStem.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemHeads.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>

void CLocStem::Reset()
{
    CPageLocalizer* owner = m_owner;
    *this = CLocStem(owner);
}

bool CLocStem::AddHead(int position, const TRect32& rect)
{
    if (headCount < 0 || headCount >= kMaxStemHeads)
        return false;
    heads[headCount].rect = rect;
    heads[headCount].position = position;
    ++headCount;
    return true;
}

void CLocStem::SortHeads()
{
    const int n = std::clamp(headCount, 0, kMaxStemHeads);
    std::stable_sort(heads, heads + n, [](const TLocHead& a, const TLocHead& b) {
        return a.position != b.position ? a.position < b.position : a.rect.left < b.rect.left;
    });
}

void CLocStem::RemoveHead(int i)
{
    const int n = std::clamp(headCount, 0, kMaxStemHeads);
    if (i < 0 || i >= n)
        return;
    std::copy(heads + i + 1, heads + n, heads + i);
    headCount = n - 1;
}

void CLocStem::Examine(TStaveContext& context)
{
    context.ClampRect(stem);
}

void CLocStem::RecognizeHeads(TStaveContext& context)
{
    if (stem.right <= stem.left || stem.bottom <= stem.top)
        throw CLocExc_BadRect(stem.left, stem.top, stem.right, stem.bottom);
    beamCount = 0;
    if (!m_owner || !context.stave)
        return;
    const TStemHeadFinder finder(m_owner->Recognizer().GetRunLengthImage(), *context.stave);
    if (finder.Find(*this) > 0 && heads[0].kind == kHeadFilled)
        beamCount = finder.CountBeams(*this);
}

bool CornersInGrownZone(const TRect32& zone, const TRect32& rect)
{
    const std::int64_t dx = (std::int64_t(zone.right) - zone.left) / 2;
    const std::int64_t dy = (std::int64_t(zone.bottom) - zone.top) / 2;
    const std::int64_t l = zone.left - dx, r = zone.right + dx, t = zone.top - dy, b = zone.bottom + dy;
    const auto inside = [&](std::int64_t x, std::int64_t y) { return x >= l && x <= r && y >= t && y <= b; };
    return inside(rect.left, rect.top) && inside(rect.right, rect.bottom);
}

bool CLocStem::IsInMarkZone(const TRect32& rect) const
{
    const std::uint32_t bits[2] = {kStemFermataAbove, kStemFermataBelow};
    for (int k = 0; k < 2; ++k)
        if ((markFlags & bits[k]) && CornersInGrownZone(markZones[2 + k], rect))
            return true;
    return false;
}
