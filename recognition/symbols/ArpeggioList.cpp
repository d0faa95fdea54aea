/*
 * Collects wavy vertical strokes and turns them into arpeggios in two phases. Accept tests one
 * blob at a time and passes it to AddStroke, which merges or stores it and has AssignStaves work
 * out the staves it touches. Commit comes after the strokes are in, because a later one can still
 * lengthen an entry; it matches events through FindForEvent and empties the list. Both phases
 * share the arrays indexed by stroke and the running mean that sets the join and chord distances.
 */
#include "recognition/symbols/ArpeggioList.h"

#include "elements/ArpeggioChunk.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/driver/WavyStroke.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

TArpeggioList::TArpeggioList(CPageLocalizer* owner) : m_owner(owner) {}

void TArpeggioList::Reset()
{
    // Dropping the count is enough: AddStroke clears a slot's flag and link when it fills it, and
    // weights the old means by 0 while the list is empty.
    m_count = 0;
    m_extra = 0;
}

bool TArpeggioList::AddStroke(int x, int top, int right, int bottom, int stave)
{
    const int n = m_count;
    const double width2 = 2.0 * (right - x) / (n + 1);
    // The mean of twice the width is updated before the outcome is known, so joined and refused
    // strokes shift it too. Widths 10 and then 16 in separate entries give 20, then 20 / 2 + 16 =
    // 26.
    m_meanA = double(n) / (n + 1) * m_meanA + width2;
    m_meanB = double(n) / (n + 1) * m_meanB + width2;
    const double w2 = m_meanB;
    for (int i = 0; i < n; ++i) {
        TArpeggioStroke& e = m_strokes[i];
        if (std::abs(e.x - x) >= w2)
            continue;
        // Rows grow downward, so this stroke ends near the entry's top and extends it upward; x
        // and right stay as they were.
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
    // Tested after the join loop, so a full list can still lengthen its entries.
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

// Reads the box of entry i, which must therefore be written first. Without an owner both staves
// stay at the given one.
void TArpeggioList::AssignStaves(int stave, int i)
{
    if (i < 0 || i >= kMaxArpeggioStrokes)
        return;
    const TArpeggioStroke& e = m_strokes[i];
    int first = 0, last = 0;
    m_upper[i] = std::int16_t(stave);
    // With the last line of the stave above at row 400, a top at 380 reaches it and a top at 400
    // does not.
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
        // m_meanB is already doubled, so the limit is three mean widths: 30 for a mean of 10. The
        // absolute value also admits a chord box that slightly overlaps the stroke.
        if (std::abs(chord.left - e.right) <= 1.5 * w2 && chord.right > e.right && chord.top <= e.bottom &&
            chord.bottom >= e.top) {
            stroke = {e.x, e.top, e.right, e.bottom};
            index = i;
            return true;
        }
    }
    return false;
}

namespace {

void uniteArpeggioRect(TRect32& box, bool& any, const CRecogRect& area)
{
    // Skipped areas leave `any` false, and Commit passes over an event with no area at all.
    if (!area.HasPage())
        return;
    const TRect32 r{int(area.m_left), int(area.m_top), int(area.m_right), int(area.m_bottom)};
    box = any ? TRect32{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                        std::max(box.bottom, r.bottom)}
              : r;
    any = true;
}

// The page rectangle the event's voices span: its rests and its chords' heads.
bool arpeggioEventRect(const CVerticalEventChunk& event, TRect32& box)
{
    std::vector<CDurationChunk*> voices;
    event.CollectVoices(voices);
    bool any = false;
    for (const CDurationChunk* voice : voices) {
        uniteArpeggioRect(box, any, voice->GetRecogRect());
        if (const auto* stem = dynamic_cast<const CStemChunk*>(voice))
            for (const CNoteChunk* note : stem->GetNotes())
                uniteArpeggioRect(box, any, note->GetRecogRect());
    }
    return any;
}

} // namespace

void TArpeggioList::Commit(CRecogPageResult& result)
{
    for (int s = 0; m_count > 0 && s < kMaxStemStores && result.SelectStave(0, s); ++s) {
        std::vector<CMeasureChunk*> elements;
        result.CollectLineElements(0, elements);
        for (CMeasureChunk* element : elements) {
            auto* event = dynamic_cast<CVerticalEventChunk*>(element);
            TRect32 chord, stroke;
            int i = 0;
            if (!event || !arpeggioEventRect(*event, chord) || !FindForEvent(s, chord, stroke, i))
                continue;
            if (CArpeggioChunk* made = result.AddArpeggio(0, event, stroke.left, stroke.top, stroke.right,
                                                          stroke.bottom, m_links[i])) {
                // The link outlives the flag reset below, so a later stave's arpeggio receives it.
                // If AddArpeggio returns null, the stroke stays open to the next event.
                m_links[i] = made;
                m_used[i] = 1;
            }
        }
        // A stroke serves one chord of each stave it reaches.
        std::fill(m_used, m_used + m_count, std::uint8_t(0));
    }
    Reset();
}

bool CArpeggioStrokeRecognizer::Accept(TRect32& rect, int stave)
{
    const TStaveBlock* block = m_recognizer.GetStaveBlock();
    if (!block || stave < 0 || stave >= std::min(block->ValidCount(), kMaxStaves))
        return false;
    const TStaveRecord& record = block->records[stave];
    if (record.ValidSliceCount() < 1)
        return false;
    const TStaveSlice& slice = record.slices[0];
    const int lines = TStaveRecord::ValidLineCount(slice);
    // Lines from row 100 to 180 give 20; fewer than two lines give 0, which is rejected below.
    const int period = lines > 1 ? (slice.lineY[lines - 1] - slice.lineY[0]) / 4 : 0;
    // The blob bounds the stroke's height.
    TRect32 stroke = rect;
    // AddStroke changes the list and its means, so it runs only after the wave test has passed.
    if (period < 1 || !IsWavyVerticalStroke(m_recognizer, stroke, m_work, INT_MAX, period) ||
        !m_list.AddStroke(stroke.left, stroke.top, stroke.right, stroke.bottom, stave))
        return false;
    rect = stroke;
    return true;
}
