/*
 * Keeps the stretch between two anchors in order and turns it into one hit band per measure. A
 * moved anchor goes through OnAnchorMoved, which snaps both anchors first and reorders them
 * afterwards. Arrange then turns anchor positions into horizontal bounds for the pieces, and each
 * piece builds its hit area from its own extent. A missing anchor is tolerated in both steps.
 */
#include "elements/OssiaChunkData.h"

#include "elements/HitAreaPool.h"
#include "elements/LongChunkEnd.h"
#include "elements/OpLongChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

using vl::makeTag;

namespace {
// Half a staff step, in the vertical code's 1/256 steps.
constexpr std::uint32_t kHalfHeight = 256;
constexpr std::uint32_t kMeasureEnd = 32768;
} // namespace

COssiaChunkData::COssiaChunkData(std::uint32_t id) : CLineChunkData(makeTag("oss-"), id, kMiddle) {}

CLongChunk* COssiaChunkData::MakePiece(std::uint32_t id)
{
    return new COssiaChunk(id, this, &m_pieces);
}

void COssiaChunkData::Arrange()
{
    const CLongChunkEnd* begin = GetBeginAnchor();
    const CLongChunkEnd* end = GetEndAnchor();
    // Without both anchors the stretch is unknown: no pieces.
    if (!begin || !end) {
        DestroyPieces(m_pieces, nullptr);
        return;
    }
    if (m_pieces.empty())
        return;
    // Anchored at the edges, the ossia covers its measures whole.
    const LONG systemWidth =
        m_pieces.back()->GetMeasure() ? m_pieces.back()->GetMeasure()->GetSystemWidth() : 0;
    // An anchor on its edge is replaced by the edge itself: with anchors at 0 and 32767 and a
    // system width of 400, the bounds are 0 and 400, whatever x the anchors report.
    ArrangePieces(m_pieces, begin->GetPosition() != 0 ? begin->GetX() : 0,
                  end->GetPosition() != kLastPosition ? end->GetX() : systemWidth);
}

bool COssiaChunkData::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !transaction->KeepsUndo()) {
        DestroyWithAnchors();
        return true;
    }
    transaction->Begin(0);
    // The anchors go while this object is still there to name them; the result reports only the
    // operation on the data itself.
    DeleteAnchors(transaction);
    const bool done = transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return done;
}

void COssiaChunkData::OnAnchorMoved(CUndoTransaction* transaction)
{
    // Both limits are strict: 1637 goes to 0 but 1638 stays, and 31131 goes to 32767 but 31130
    // stays. An anchor already on its edge is left alone, so no empty move reaches the
    // transaction.
    const auto snap = [&](CLongChunkEnd* anchor) {
        if (!anchor)
            return;
        const std::uint32_t position = anchor->GetPosition();
        if (position < kSnapBegin && position != 0)
            anchor->MoveTo(transaction, 0);
        else if (position > kSnapEnd && position != kLastPosition)
            anchor->MoveTo(transaction, kLastPosition);
    };
    snap(GetBeginAnchor());
    snap(GetEndAnchor());
    CLongChunkEnd* begin = GetBeginAnchor();
    CLongChunkEnd* end = GetEndAnchor();
    if (!begin || !end || begin->GetMeasure() != end->GetMeasure() ||
        end->GetPosition() > begin->GetPosition())
        return;
    // Kept inside the measure: an end at 0 or a begin at its last position cannot step past the edge.
    const std::uint32_t oldBegin = begin->GetPosition();
    // A begin at 5000 with an end at 3000 become 2999 and 5001; two anchors at 5000 become 4999
    // and 5001, so the stretch keeps some length. Zero is tested because the subtraction is
    // unsigned.
    const std::uint32_t newBegin = end->GetPosition() == 0 ? 0 : end->GetPosition() - 1;
    begin->MoveTo(transaction, newBegin);
    end->MoveTo(transaction, std::min(oldBegin + 1, kMeasureEnd));
}

COssiaChunkData* COssiaChunkData::CreateInStaff(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                                std::uint32_t beginPosition, CMeasure* endMeasure,
                                                std::uint32_t endPosition)
{
    return dynamic_cast<COssiaChunkData*>(CreateAnchoredInStaff(transaction, makeTag("oss-"), 0, beginMeasure,
                                                                beginPosition, endMeasure, endPosition));
}

COssiaChunk::COssiaChunk(std::uint32_t id, COssiaChunkData* data, std::vector<CLongChunk*>* list)
    : CLineChunk(makeTag("oss~"), id, data, list)
{
}

void COssiaChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    const LONG left = dx + GetExtentBegin();
    // An extent that ends before it begins gives zero width at left, not a reversed rectangle.
    const LONG right = std::max(left, dx + GetExtentEnd());
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, left, static_cast<LONG>(COssiaChunkData::kMiddle - kHalfHeight), right,
                  static_cast<LONG>(COssiaChunkData::kMiddle + kHalfHeight), left);
        row.AddArea(index);
    }
}

bool COssiaChunk::PassesFilter(const CLayoutArea*, DWORD mask, UINT, DWORD mode) const
{
    return !(mode & 1) && (mask & 0x100) != 0;
}
