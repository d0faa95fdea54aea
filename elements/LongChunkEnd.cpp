/*
 * Keeps one end of a spanner in a measure and passes what happens to it on to the spanner's data.
 * The anchor holds just a back pointer, so voice, validity and being the begin or the end are
 * asked of the data each time. While loading, Read keeps the data's id and ResolveLinks turns it
 * into a link once that object comes by. A drag runs from DragTo, which turns a row coordinate
 * into a measure position, through MoveAnchor, which may change the measure.
 */
#include "elements/LongChunkEnd.h"

#include "elements/DurationChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/SlurChunkData.h"
#include "platform/core/ExactCast.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <vector>

CLongChunkEnd::CLongChunkEnd(std::uint32_t id, std::uint32_t tag) : CMeasureChunk(tag, id) {}

CLongChunkEnd::~CLongChunkEnd()
{
    if (m_data)
        m_data->DetachAnchor(this);
}

BOOL CLongChunkEnd::SetShownSelected(BOOL shown)
{
    CMeasureChunk::SetShownSelected(shown);
    // The data is called only while its mark differs, so marks that already agree cause no further
    // round of calls.
    if (m_data && m_data->IsShownSelected() != IsShownSelected())
        m_data->SetShownSelected(shown);
    return IsShownSelected();
}

void CLongChunkEnd::MarkByVoices(const int* voices, int count)
{
    for (int i = 0; voices && i < count; ++i)
        if (GetVoice() == voices[i])
            SetShownSelected(TRUE);
}

void CLongChunkEnd::ResetLinkLists()
{
    CMeasureChunk::ResetLinkLists();
    m_linkIds.assign(1, 1, 0);
}

void CLongChunkEnd::Read(CScoreReadStream& stream)
{
    CMeasureChunk::Read(stream);
    m_linkIds.set(1, 0, stream.ReadU32());
}

void CLongChunkEnd::ResolveLinks(CScoreObject* object)
{
    // The data of the same kind: the anchor's stem followed by '-'.
    const std::uint32_t dataTag = (GetTag() & 0xFFFFFF00u) | '-';
    // Begin and end tags differ in the last byte only, so '[' and ']' both lead to the one tag
    // ending in '-'.
    if (object->GetTag() != dataTag || !HasLinkId(1, object->GetId()))
        return;
    if (auto* data = vl::likelyCast<CLongChunkData, CSlurChunkData>(object))
        data->AttachAnchor(this);
}

bool CLongChunkEnd::Delete(CUndoTransaction* transaction, int)
{
    // An end does not go alone: the whole spanner is deleted, and without data the result is
    // false.
    return m_data ? m_data->Delete(transaction, 0) : false;
}

bool CLongChunkEnd::IsValid() const
{
    return m_data && m_data->GetStaff() && m_data->IsValid() &&
           (m_data->GetBeginAnchor() == this || m_data->GetEndAnchor() == this);
}

int CLongChunkEnd::GetVoice() const
{
    return m_data ? m_data->GetVoice() : -1;
}

void CLongChunkEnd::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureChunk::WriteBody(stream, markedOnly);
    // 0 stands for no data. Read takes the id back from the same place, right after the base's
    // part.
    stream.Write(m_data ? m_data->GetId() : 0u);
}

bool CLongChunkEnd::IsBegin() const
{
    return m_data && m_data->GetBeginAnchor() == this;
}

bool CLongChunkEnd::IsEnd() const
{
    return m_data && m_data->GetEndAnchor() == this;
}

void CLongChunkEnd::MoveAnchor(const CLineStaff* row, std::int64_t position, CUndoTransaction* transaction)
{
    CMeasure* measure = GetMeasure();
    if (!measure)
        return;
    const std::vector<CMeasure*> none;
    const std::vector<CMeasure*>& measures = row ? row->GetMeasures() : none;
    // Without a row the staff's neighbours decide.
    const bool first = !measures.empty() && measures.front() == measure;
    const bool last = !measures.empty() && measures.back() == measure;
    // The local measure has to follow the move, because the check against the other anchor below
    // compares measures.
    const auto moveTo = [&](CMeasure* target) {
        vl::RunOperation(transaction, new COpMeasureChunkChangeMeasure(this, target));
        if (!target->IsShown())
            target->ChangeVisibility(transaction, false);
        measure = target;
    };
    const std::int64_t end = kMeasureEnd;
    if (position < 0 && !first) {
        if (CMeasure* previous = measure->GetPrevMeasure()) {
            moveTo(previous);
            // Whole measure lengths are added although one measure is crossed at most: -1 becomes
            // end - 1, -end becomes 0.
            position += end * ((-position + end - 1) / end);
        } else
            position = 0;
    } else if (position > end && !last) {
        if (CMeasure* next = measure->GetNextMeasure()) {
            moveTo(next);
            // The same folding downwards: end + 1 becomes 1, 2 * end becomes end.
            position -= end * ((position - end + end - 1) / end);
        } else
            position = end;
    }
    // Beyond the row's ends the anchor stays at the measure's edge.
    position = std::clamp<std::int64_t>(position, 0, end);
    if (CLongChunkData* data = m_data) {
        const CLongChunkEnd* begin = data->GetBeginAnchor();
        const CLongChunkEnd* finish = data->GetEndAnchor();
        // Positions are widened to signed 64 bits first, so an end anchor at 0 gives -1, which is
        // then raised to 0.
        if (this == begin && finish && finish->GetMeasure() == measure && finish->GetPosition() < position)
            position = std::max<std::int64_t>(std::int64_t(finish->GetPosition()) - 1, 0);
        else if (this == finish && begin && begin->GetMeasure() == measure && begin->GetPosition() > position)
            position = std::min<std::int64_t>(std::int64_t(begin->GetPosition()) + 1, end);
    }
    vl::RunOperation(transaction, new COpMeasureChunkMove(this, static_cast<std::uint32_t>(position)));
    if (m_data)
        m_data->OnAnchorMoved(transaction);
}

void CLongChunkEnd::DragTo(LONG x, const CLineStaff* row, CUndoTransaction* transaction)
{
    const CMeasure* measure = GetMeasure();
    if (!measure || !row)
        return;
    LONG offset = x;
    bool found = false;
    for (const CMeasure* inRow : row->GetMeasures()) {
        if (inRow == measure) {
            found = true;
            break;
        }
        offset -= inRow->GetSystemWidth();
    }
    const LONG inner = measure->GetSystemInnerWidth();
    if (!found || inner <= 0)
        return;
    // Multiplying before dividing keeps the fraction: 50 of an inner width of 200 gives a quarter
    // of kMeasureEnd. An x left of the inner part can give a negative position, which MoveAnchor
    // carries into the previous measure.
    const std::int64_t position =
        static_cast<std::int64_t>(offset - measure->GetSystemLeftPart()) * kMeasureEnd / inner;
    MoveAnchor(row, position, transaction);
    if (m_data) {
        m_data->Rebuild();
        m_data->Arrange();
    }
}
