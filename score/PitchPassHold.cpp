#include "score/PitchPassHold.h"

#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>

namespace vl {
namespace {

thread_local PitchPassHold* t_pitchPassHold = nullptr;

template <class T> void pitchPassHoldAdd(std::vector<T*>& asked, T* item)
{
    if (asked.empty() || asked.back() != item)
        asked.push_back(item);
}

// Each item once, in the order in which it was first asked for.
template <class T> std::vector<T*> pitchPassHoldFirsts(const std::vector<T*>& asked)
{
    std::vector<std::size_t> byItem(asked.size());
    std::iota(byItem.begin(), byItem.end(), std::size_t{0});
    std::sort(byItem.begin(), byItem.end(), [&](std::size_t a, std::size_t b) {
        return std::less<const T*>()(asked[a], asked[b]) || (asked[a] == asked[b] && a < b);
    });
    std::vector<std::size_t> firsts;
    firsts.reserve(byItem.size());
    for (std::size_t i = 0; i < byItem.size(); ++i)
        if (i == 0 || asked[byItem[i]] != asked[byItem[i - 1]])
            firsts.push_back(byItem[i]);
    std::sort(firsts.begin(), firsts.end());
    std::vector<T*> items;
    items.reserve(firsts.size());
    for (std::size_t index : firsts)
        items.push_back(asked[index]);
    return items;
}

} // namespace

PitchPassHold::PitchPassHold()
{
    if (t_pitchPassHold)
        return;
    t_pitchPassHold = this;
    m_active = true;
}

PitchPassHold::~PitchPassHold()
{
    Release();
}

void PitchPassHold::Release()
{
    if (!m_active)
        return;
    m_active = false;
    t_pitchPassHold = nullptr;
    for (CMeasure* measure : pitchPassHoldFirsts(m_measures))
        measure->RecomputePitches();
    for (CVerticalEventChunk* column : pitchPassHoldFirsts(m_columns))
        column->ArrangeVoices();
}

bool PitchPassHold::Owe(CMeasure* measure)
{
    PitchPassHold* hold = t_pitchPassHold;
    if (hold)
        pitchPassHoldAdd(hold->m_measures, measure);
    return hold != nullptr;
}

bool PitchPassHold::Owe(CVerticalEventChunk* column)
{
    PitchPassHold* hold = t_pitchPassHold;
    if (hold)
        pitchPassHoldAdd(hold->m_columns, column);
    return hold != nullptr;
}

} // namespace vl
