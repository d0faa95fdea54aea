#include "recognition/symbols/SymbolMatchers.h"

#include "recognition/run/RecogPageResult.h"

#include <cmath>
#include <iterator>

namespace {

// By EMark: name id, reference features 37 to 42, largest distance.
const TMarkReference kReferences[] = {
    {0, false, {}, 20},                           // pppp
    {0, false, {}, 20},                           // ppp
    {16509, true, {290, 163, 21, 8, 0, 1}, 60},   // pp
    {16510, true, {265, 136, 66, 21, 0, 7}, 60},  // p
    {16511, true, {287, 178, 59, 12, 0, 1}, 50},  // mp
    {16558, true, {257, 85, 64, 27, 1, 7}, 55},   // fp
    {16512, true, {253, 137, 88, 28, 1, 6}, 62},  // mf
    {16513, true, {297, 259, 23, 24, 0, 12}, 50}, // f
    {16514, false, {}, 25},                       // ff
    {0, false, {}, 20},                           // fff
    {0, false, {}, 20},                           // ffff
    {16516, true, {262, 170, 59, 17, 0, 6}, 60},  // sf
    {16517, true, {285, 158, 34, 11, 0, 2}, 20},  // sfz
    {16532, true, {278, 167, 25, 13, 0, 5}, 45},  // Ped
    {16533, true, {227, 8, 5, 2, 0, 0}, 35},      // star
};
static_assert(std::size(kReferences) == std::size_t(EMark::Star) + 1);

struct Level
{
    std::uint32_t id;
    int level;
};
const Level kLevels[] = {{16508, 3}, {16509, 4},  {16510, 5},  {16511, 6},  {16512, 7}, {16513, 8},
                         {16514, 9}, {16515, 10}, {16554, 13}, {16555, 14}, {16558, 15}};

} // namespace

const TMarkReference& MarkReference(EMark mark)
{
    return kReferences[std::size_t(mark)];
}

int CSymbol::Distance(const TBlobFeatures& features) const
{
    const TMarkReference& r = MarkReference(m_mark);
    if (!r.hasValues)
        return -1;
    double sum = 0.0;
    for (int k = 0; k < 6; ++k) {
        const double d = double(features.f[std::size_t(37 + k)]) - r.values[k];
        sum += d * d;
    }
    const double distance = std::sqrt(sum);
    return distance > r.maximum ? -1 : int(distance);
}

int CDynamicSymbol::LevelOf(std::uint32_t stringId)
{
    for (const Level& l : kLevels)
        if (l.id == stringId)
            return l.level;
    return 5;
}

void CDynamicSymbol::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TLocMgrData& r = At(i);
    result.AddDynamicMark(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom, LevelOf(StringId()));
}

void CPedalSymbol::Commit(int i, CRecogPageResult& result, int cursor)
{
    const TLocMgrData& r = At(i);
    result.AddPedalMark(cursor, r.rect.left, r.rect.top, r.rect.right, r.rect.bottom,
                        Mark() == EMark::Ped ? 1 : 0);
}
