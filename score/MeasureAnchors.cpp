// CMeasure: the clean-up of invalid elements and the normalising of spanner anchors at the edges of a
// measure's music; CStaff::FixAnchorsAtEnds runs the latter over the ends of a row.

#include "elements/DurationChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Staff.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using vl::makeTag;

// Compares addresses without reading the element, so it can be asked about one that has already
// been deleted. Callers must therefore test this before they call anything on the element.
bool contains(const std::vector<CMeasureChunk*>& list, const CMeasureChunk* element)
{
    return std::find(list.begin(), list.end(), element) != list.end();
}

bool skipped(const std::vector<const CScoreObject*>& skip, const CScoreObject* object)
{
    return std::find(skip.begin(), skip.end(), object) != skip.end();
}

bool isColumn(const CMeasureChunk* element)
{
    return element->GetTag() == makeTag("vert");
}

// What a moved anchor lines up with in a neighbouring measure: not a clef, an anchor or a spanner piece.
bool isMusic(const CMeasureChunk* element)
{
    return element->GetTag() != makeTag("clef") && !element->IsSpannerAnchor() &&
           !element->IsSpannerElement();
}

} // namespace

void CMeasure::PurgeInvalidChunks(CUndoTransaction* transaction)
{
    // Works on a copy, because deleting empty voices can change m_chunks during the loop.
    const std::vector<CMeasureChunk*> elements = m_chunks;
    for (CMeasureChunk* element : elements)
        if (contains(m_chunks, element) && isColumn(element))
            static_cast<CVerticalEventChunk*>(element)->DeleteEmptyVoices(transaction);
    // A second copy is taken since the first pass may have removed columns. Deleting one element
    // can take others along, such as both anchors of a spanner, which is why membership is tested
    // again before IsValid.
    const std::vector<CMeasureChunk*> left = m_chunks;
    for (CMeasureChunk* element : left) {
        if (!contains(m_chunks, element) || element->IsValid())
            continue;
        auto* anchor = element->IsSpannerAnchor() ? static_cast<CLongChunkEnd*>(element) : nullptr;
        // An anchor of no spanner goes as a plain element (undo gives it back as it was); one of an
        // invalid spanner takes the spanner with it.
        if (anchor && !anchor->GetData())
            element->CMeasureChunk::Delete(transaction, 0);
        else
            element->Delete(transaction, 0);
    }
}

// Looks at the anchors that stand before the first column and leaves those after it alone; in a
// measure without columns the walk covers the whole list. It runs over a copy because FixAnchor
// can reorder the list, move an anchor to another measure or delete a spanner.
void CMeasure::FixAnchorsAtStart(CUndoTransaction* transaction, std::vector<const CScoreObject*>& skip)
{
    const std::vector<CMeasureChunk*> elements = m_chunks;
    for (CMeasureChunk* element : elements) {
        if (!contains(m_chunks, element) || skipped(skip, element))
            continue;
        if (isColumn(element))
            break;
        if (element->IsSpannerAnchor())
            FixAnchor(transaction, static_cast<CLongChunkEnd*>(element), skip);
    }
}

// The mirror of FixAnchorsAtStart: it walks backward from the last element and stops at the last
// column.
void CMeasure::FixAnchorsAtEnd(CUndoTransaction* transaction, std::vector<const CScoreObject*>& skip)
{
    const std::vector<CMeasureChunk*> elements = m_chunks;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        CMeasureChunk* element = *it;
        if (!contains(m_chunks, element) || skipped(skip, element))
            continue;
        if (isColumn(element))
            break;
        if (element->IsSpannerAnchor())
            FixAnchor(transaction, static_cast<CLongChunkEnd*>(element), skip);
    }
}

// Puts one anchor right beside the music, or deletes its spanner when no music is left between the
// two ends. The anchor's role decides the direction, not the edge at which it was found: an end
// anchor goes after the last column, a begin anchor before the first. Anchors without a spanner,
// in another measure or unknown to their spanner are left as they are.
void CMeasure::FixAnchor(CUndoTransaction* transaction, CLongChunkEnd* anchor,
                         std::vector<const CScoreObject*>& skip)
{
    CLongChunkData* data = anchor ? anchor->GetData() : nullptr;
    if (!data || anchor->GetMeasure() != this)
        return;
    const bool isEnd = data->GetEndAnchor() == anchor;
    if (!isEnd && data->GetBeginAnchor() != anchor)
        return;
    const CLongChunkEnd* partner = isEnd ? data->GetBeginAnchor() : data->GetEndAnchor();

    const auto remove = [&] {
        // The three addresses are noted before Delete, while the spanner can still be asked for
        // its anchors. The caller's loops then pass over them.
        skip.push_back(data);
        skip.push_back(data->GetBeginAnchor());
        skip.push_back(data->GetEndAnchor());
        data->Delete(transaction, 0);
    };
    const auto move = [&](CMeasure* target, std::int64_t position) {
        // The position is signed and 64 bits wide because callers add or subtract 1 at the edges:
        // a first column at 0 asks for -1 and gets 0, a last column at 32768 asks for 32769 and
        // gets 32768.
        const auto clamped =
            static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, CMeasureChunk::kMeasureEnd));
        // An anchor that is already in place records no operation.
        if (target == this && anchor->GetPosition() == clamped)
            return;
        // The change of measure keeps the old position, so the move to the wanted one has to
        // follow it. The spanner is told once, after both.
        if (target != this)
            vl::RunOperation(transaction, new COpMeasureChunkChangeMeasure(anchor, target));
        vl::RunOperation(transaction, new COpMeasureChunkMove(anchor, clamped));
        data->OnAnchorMoved(transaction);
    };

    const std::vector<CVerticalEventChunk*> columns = GetVerticalEvents();
    if (!columns.empty()) {
        // Order across measures: the system's index, then the position.
        if (isEnd) {
            const CVerticalEventChunk* last = columns.back();
            // The music ends before the spanner begins, so nothing is left under it. For example,
            // with the begin anchor at 20000 and the last column of the same measure at 12000 the
            // spanner goes; with that column at 24576 the end anchor lands on 24577.
            if (partner && last->GetOrderKey() < partner->GetOrderKey())
                remove();
            else
                move(this, std::int64_t(last->GetPosition()) + 1);
        } else {
            const CVerticalEventChunk* first = columns.front();
            if (partner && first->GetOrderKey() > partner->GetOrderKey())
                remove();
            else
                move(this, std::int64_t(first->GetPosition()) - 1);
        }
        return;
    }
    // Both ends in a measure without columns, or no other end at all, means that the spanner
    // covers no music.
    if (!partner || partner->GetMeasure() == this) {
        remove();
        return;
    }
    // No music here: the anchor goes next to the music of the neighbour toward its partner. At the edge
    // of the row there is none, and the spanner cannot stand.
    CMeasure* neighbour = isEnd ? GetPrevMeasure() : GetNextMeasure();
    if (!neighbour) {
        remove();
        return;
    }
    const std::vector<CMeasureChunk*>& chunks = neighbour->GetChunks();
    if (isEnd) {
        // The position is read from the neighbour's list before move runs, since moving the anchor
        // there changes that list. A neighbour without music takes an end anchor at its far edge
        // and a begin anchor at 0.
        const auto last = std::find_if(chunks.rbegin(), chunks.rend(), isMusic);
        move(neighbour, last == chunks.rend() ? std::int64_t(CMeasureChunk::kMeasureEnd)
                                              : std::int64_t((*last)->GetPosition()) + 1);
    } else {
        const auto first = std::find_if(chunks.begin(), chunks.end(), isMusic);
        move(neighbour, first == chunks.end() ? 0 : std::int64_t((*first)->GetPosition()) - 1);
    }
}

void CStaff::FixAnchorsAtEnds(CUndoTransaction* transaction, std::vector<const CScoreObject*>& skip)
{
    const auto holdsColumn = [](const CMeasure* measure) { return !measure->GetVerticalEvents().empty(); };
    const int count = GetMeasureCount();
    // Goes inward from the row's start up to and including the first measure with a column. The
    // direction matters: a begin anchor pushed out of an empty measure lands in the next one,
    // which the loop visits afterwards and can push it further.
    for (int i = 0; i < count; ++i) {
        CMeasure* measure = GetMeasureAt(i);
        if (!measure)
            continue;
        measure->FixAnchorsAtStart(transaction, skip);
        if (holdsColumn(measure))
            break;
    }
    // The same from the row's end, where end anchors travel backward through empty measures. The
    // skip list carries over from the first loop, so spanners deleted there are passed over.
    for (int i = GetMeasureCount() - 1; i >= 0; --i) {
        CMeasure* measure = GetMeasureAt(i);
        if (!measure)
            continue;
        measure->FixAnchorsAtEnd(transaction, skip);
        if (holdsColumn(measure))
            break;
    }
}
