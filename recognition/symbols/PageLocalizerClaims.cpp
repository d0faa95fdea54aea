#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemLedgers.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

namespace {

// Closed edges: boxes that only touch meet.
bool touches(const TRect32& a, const TRect32& b)
{
    return a.bottom >= b.top && a.top <= b.bottom && a.left <= b.right && a.right >= b.left;
}

int zoneOf(std::uint32_t bit)
{
    return std::countr_zero(bit);
}

int centre(int low, int high)
{
    return (low + high) / 2;
}

// A mark above the group is measured from the group's bottom, one below (and an up-bow) from its top: the
// group whose heads lie nearer the mark keeps it, not the one whose stem reaches past them toward it.
int markDistance(const CLocStem& stem, int zone)
{
    const TRect32 group = stem.GroupBox();
    const TRect32& box = stem.markZones[zone];
    return std::abs(zone >= 2 && zone % 2 == 0 ? box.bottom - group.bottom : group.top - box.top);
}

// The later stems of the store that overlap stem i across, up to the first that does not, read the same
// mark where stem i read it: only the nearer group keeps it, stem i on a tie.
void keepNearer(CLocStemStore& store, int i, std::uint32_t bit)
{
    const int zone = zoneOf(bit);
    CLocStem& stem = store.At(i);
    const TRect32 group = stem.GroupBox();
    for (int j = i + 1; j < store.Count() && (stem.markFlags & bit); ++j) {
        CLocStem& other = store.At(j);
        const TRect32 across = other.GroupBox();
        if (across.left > group.right || across.right < group.left)
            break;
        if (!(other.markFlags & bit) || !BoxesMeet(stem.markZones[zone], other.markZones[zone]))
            continue;
        if (markDistance(other, zone) < markDistance(stem, zone))
            stem.markFlags &= ~bit;
        else
            other.markFlags &= ~bit;
    }
}

int verticalDistance(const CLocStem& stem, int zone)
{
    const TRect32 group = stem.GroupBox();
    const TRect32& box = stem.markZones[zone];
    return std::abs(centre(group.top, group.bottom) - centre(box.top, box.bottom));
}

// A mark below a group of the upper stave that a group of the lower stave, standing under it within a head's
// width `w`, read as the mark above it: the group whose centre lies nearer its own reading keeps it, the
// lower one only when strictly nearer. The lower stave runs right to left: a facing mark more than two
// head widths left of the mark ends the search.
void settleFacing(CLocStem& upper, std::uint32_t bit, CLocStemStore& lower, std::uint32_t facing, int w)
{
    const int zone = zoneOf(bit), facingZone = zoneOf(facing);
    const TRect32& box = upper.markZones[zone];
    const int x = centre(box.left, box.right);
    for (int j = 0; j < lower.Count(); ++j) {
        CLocStem& other = lower.At(j);
        if (!(other.markFlags & facing))
            continue;
        const TRect32& read = other.markZones[facingZone];
        if (centre(read.left, read.right) < x - 2 * w)
            return;
        const TRect32 group = other.GroupBox();
        if (std::abs(centre(group.left, group.right) - x) >= w || !touches(read, box))
            continue;
        if (verticalDistance(upper, zone) >= verticalDistance(other, facingZone)) {
            upper.markFlags &= ~bit;
            return;
        }
        other.markFlags &= ~facing;
    }
}

} // namespace

bool CPageLocalizer::IsClaimedByBeam(TRect32& rect) const
{
    for (int i = 0; i < beams.BeamCount(); ++i) {
        const TBeamGeometry& g = beams.Beam(i).geometry;
        const TRect32 span{std::min(g.left, g.right), std::min(g.leftY, g.rightY), std::max(g.left, g.right),
                           std::max(g.leftY, g.rightY)};
        if (touches(rect, span)) {
            rect = span;
            return true;
        }
    }
    return false;
}

void CPageLocalizer::DropClaimedMarks()
{
    // The marks one group of overlapping groups keeps, in the order they are settled.
    static constexpr std::uint32_t kOneReader[] = {
        kMarkAccentAbove,       kMarkAccentBelow,       kMarkUpBow,
        kMarkDownBow,           kMarkFermataAbove,      kMarkFermataBelow,
        kMarkStrongAccentAbove, kMarkStrongAccentBelow, kMarkTenutoAbove,
        kMarkTenutoBelow,       kMarkStaccatoAbove,     kMarkStaccatoBelow,
    };
    // The claims look at a copy of the mark's box: a hit replaces the copy by the claiming record's.
    const auto dropIf = [](CLocStem& stem, std::uint32_t bit, auto claimed) {
        TRect32 box = stem.markZones[zoneOf(bit)];
        if ((stem.markFlags & bit) && claimed(box))
            stem.markFlags &= ~bit;
    };
    for (int s = 0; s < StemStoreCount(); ++s) {
        CLocStemStore& store = *m_stores[std::size_t(s)];
        for (int i = 0; i < store.Count(); ++i) {
            CLocStem& stem = store.At(i);
            if (stem.markFlags == 0)
                continue;
            dropIf(stem, kMarkDownBow,
                   [&](TRect32& box) { return guitars.IsHit(box) || IsClaimedByBeam(box); });
            dropIf(stem, kMarkFermataAbove, [&](TRect32& box) { return guitars.IsHit(box); });
            dropIf(stem, kMarkUpBow, [&](TRect32& box) { return IsClaimedByRestKind5(box); });
            for (const std::uint32_t bit : kOneReader)
                if (stem.markFlags & bit)
                    keepNearer(store, i, bit);
            dropIf(stem, kMarkStrongAccentBelow,
                   [&](TRect32& box) { return IsClaimedByRestKind5(box) || IsClaimedByMarks(box); });
        }
    }
}

void CPageLocalizer::SettleMarksAcrossStaves()
{
    // A mark below one stave and the same shape read above the next: an accent either way, a strong
    // accent's point-down chevron as an up-bow, and the mordents.
    static constexpr std::pair<std::uint32_t, std::uint32_t> kFacing[] = {
        {kMarkAccentBelow, kMarkAccentAbove},
        {kMarkStrongAccentBelow, kMarkUpBow},
        {kMarkInvertedMordentBelow, kMarkInvertedMordentAbove},
        {kMarkMordentBelow, kMarkMordentAbove},
    };
    const int staves = StemStoreCount();
    for (int s = 0; s + 1 < staves; ++s) {
        CLocStemStore& upper = *m_stores[std::size_t(s)];
        CLocStemStore& lower = *m_stores[std::size_t(s + 1)];
        const int w = lower.Context().second.mean;
        for (int i = 0; i < upper.Count(); ++i)
            for (const auto& [bit, facing] : kFacing)
                if (upper.At(i).markFlags & bit)
                    settleFacing(upper.At(i), bit, lower, facing, w);
    }
}
