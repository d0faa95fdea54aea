#include "recognition/symbols/ArpeggioList.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/PageLocalizer.h"

#include <cmath>
#include <cstdlib>

TArpeggioList::TArpeggioList(CPageLocalizer* owner) : m_owner(owner) {}

void TArpeggioList::Reset()
{
    m_count = 0;
    m_extra = 0;
}

bool TArpeggioList::AddStroke(int x, int top, int right, int bottom, int stave)
{
    const int n = m_count;
    const double width2 = 2.0 * (right - x) / (n + 1);
    m_meanA = double(n) / (n + 1) * m_meanA + width2;
    m_meanB = double(n) / (n + 1) * m_meanB + width2;
    const double w2 = m_meanB;
    for (int i = 0; i < n; ++i) {
        TArpeggioStroke& e = m_strokes[i];
        if (std::abs(e.x - x) >= w2)
            continue;
        if (std::abs(e.top - bottom) < w2) {
            e.top = std::int16_t(top);
            AssignStaves(stave, i);
            return true;
        }
        if (std::abs(e.bottom - top) < w2) {
            e.bottom = std::int16_t(bottom);
            AssignStaves(stave, i);
            return true;
        }
    }
    if (n >= kMaxArpeggioStrokes)
        return false;
    m_strokes[n] = {std::int16_t(x), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
    AssignStaves(stave, n);
    m_used[n] = 0;
    m_links[n] = nullptr;
    ++m_count;
    return true;
}

namespace {

// The rows of the stave's first and last line at x; false for a stave the block does not hold or one
// without lines.
bool lineRowsAt(const CPageLocalizer* owner, int stave, int x, int& first, int& last)
{
    if (!owner)
        return false;
    const TStaveBlock* block = owner->Recognizer().GetStaveBlock();
    if (!block || stave < 0 || stave >= block->ValidCount())
        return false;
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, block->records[stave]);
    const int n = TStaveRecord::ValidLineCount(slice);
    if (n < 1)
        return false;
    first = slice.lineY[0];
    last = slice.lineY[n - 1];
    return true;
}

} // namespace

void TArpeggioList::AssignStaves(int stave, int i)
{
    if (i < 0 || i >= kMaxArpeggioStrokes)
        return;
    const TArpeggioStroke& e = m_strokes[i];
    int first = 0, last = 0;
    m_upper[i] = std::int16_t(stave);
    if (stave >= 1 && lineRowsAt(m_owner, stave - 1, e.x, first, last) && last > e.top)
        m_upper[i] = std::int16_t(stave - 1);
    m_lower[i] = std::int16_t(stave);
    const int stores = m_owner ? m_owner->StemStoreCount() : 0;
    if (stave + 1 < stores && lineRowsAt(m_owner, stave + 1, e.x, first, last) && first < e.bottom)
        m_lower[i] = std::int16_t(stave + 1);
}

bool TArpeggioList::FindForEvent(int stave, const TRect32& chord, TRect32& stroke, int& index) const
{
    const double w2 = m_meanB;
    for (int i = 0; i < m_count; ++i) {
        const TArpeggioStroke& e = m_strokes[i];
        if (m_used[i] || (m_upper[i] != stave && m_lower[i] != stave))
            continue;
        if (std::abs(chord.left - e.right) <= 1.5 * w2 && chord.right > e.right && chord.top <= e.bottom &&
            chord.bottom >= e.top) {
            stroke = {e.x, e.top, e.right, e.bottom};
            index = i;
            return true;
        }
    }
    return false;
}
