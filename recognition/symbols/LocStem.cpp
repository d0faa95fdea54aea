#include "recognition/symbols/LocStem.h"

#include "host/settings/PropertiesOwner.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/symbols/FlagCount.h"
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
    if (finder.Find(*this) <= 0)
        return;
    FindAccidentals(context);
    if (heads[0].kind == kHeadFilled) {
        beamCount = finder.CountBeams(*this);
        if (!ends[0].HasBeams() && !ends[1].HasBeams())
            CountStemFlags(context);
    }
}

int CLocStem::FindAccidentals(const TStaveContext& context)
{
    const int n = std::clamp(headCount, 0, kMaxStemHeads);
    if (!m_owner || !context.stave || n == 0)
        return 0;
    const int space = context.stave->lineDistance;
    if (space < 4)
        return 0;
    std::int16_t* P = nullptr;
    try {
        P = context.GetWorkBuffer(5);
    } catch (const CLocExc&) {
        return 0;
    }
    // The search runs left of each head: a head right of the stem starts at the stem.
    TRect16 zones[kMaxStemHeads];
    std::int16_t codes[kMaxStemHeads];
    for (int i = 0; i < n; ++i) {
        const TLocHead& h = heads[i];
        const int row = (h.rect.top + h.rect.bottom) / 2;
        const int left = h.rect.left >= stem.left ? stem.left : stem.left - space * 6 / 5;
        SetRect16(zones[i], std::max(left, 0), std::max(row - space / 2, 0), 0, row + space / 2 + 1);
        codes[i] = std::int16_t(h.position);
    }
    if (!FindChordAccidentals(m_owner->Recognizer(), zones, codes, n, P, *context.stave))
        return 0;
    int found = 0;
    for (int i = 0; i < n; ++i) {
        heads[i].accidental = codes[i];
        if (codes[i] != 0) {
            heads[i].accidentalRect = TRect32{zones[i].left, zones[i].top, zones[i].right, zones[i].bottom};
            ++found;
        }
    }
    return found;
}

void CLocStem::CountStemFlags(const TStaveContext& context)
{
    flagCount = 0;
    flagBox = TRect32();
    if (!m_owner || direction == 0)
        return;
    // Flags hang from the top of a stem up and rise from the bottom of a stem down.
    const int hang = direction > 0 ? 1 : 0;
    // Only the stem beyond its heads carries flags: a head right of a stem down is no flag.
    TRect32 free = stem;
    if (headCount > 0) {
        if (hang)
            free.bottom = std::min(free.bottom, headBox.top);
        else
            free.top = std::max(free.top, headBox.bottom);
    }
    if (free.bottom <= free.top)
        return;
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    if (settings && settings->GetSettingBool(kHymnalFontsSetting))
        flagCount = CountFlagsHymnal(m_owner->Recognizer().GetRunLengthImage(), free, hang, flagBox, context);
    else
        flagCount = CountFlags(m_owner->Recognizer(), free, hang, flagBox, context);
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
