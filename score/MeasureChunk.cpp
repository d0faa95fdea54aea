/*
 * Implements the elements that a measure owns: their stored form, their link to the measure, their
 * geometry and their edits. Positions run from 0 to 32768 across the measure and are turned into x
 * values through the width of the owning system. Edits share one pattern: when the measure records
 * undo for the transaction, an operation object is executed, otherwise the operation's static
 * Apply changes the element directly. Deletion is layered, with derived classes recording their
 * own values before handing on to the base, so that undo can restore them on the element made
 * anew.
 */
#include "score/MeasureChunk.h"

#include "elements/HitAreaPool.h"
#include "elements/OpHideChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/OpMeasureChunkValues.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cmath>

using vl::makeTag;

CMeasureChunk::CMeasureChunk(std::uint32_t tag, std::uint32_t id) : CChunk(tag, id) {}

// List 0 is given one entry of 0, the slot for the owning measure's id, so that the id can be set
// in place later.
void CMeasureChunk::ResetLinkLists()
{
    CChunk::ResetLinkLists();
    m_linkIds.assign(0, 1, 0);
}

void CMeasureChunk::Read(CScoreReadStream& stream)
{
    CChunk::Read(stream);
    // The 8 bytes are two words, the measure's id and the position, in the order in which
    // WriteBody puts them out. The id goes into the link list; m_measure itself is not set here.
    auto fields = stream.ReadFields(8);
    m_linkIds.set(0, 0, fields.U32());
    // Positions beyond the measure's end only come from damaged files; arithmetic on them would overflow.
    m_position = std::min(fields.U32(), kMeasureEnd);
}

void CMeasureChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    stream.Write(m_measure ? m_measure->GetId() : 0u);
    stream.Write(m_position);
}

bool CMeasureChunk::IsSpannerTag() const
{
    switch (GetTag()) {
    case makeTag("slu~"):
    case makeTag("tri~"):
    case makeTag("cre~"):
    case makeTag("gli~"):
    case makeTag("ped~"):
    case makeTag("tre~"):
    case makeTag("acc~"):
    case makeTag("dyn~"):
    case makeTag("oss~"):
        return true;
    default:
        return false;
    }
}

// Sets the owner before the measure inserts the element, so the measure already finds itself as
// owner. A former measure is not told: an element that still has one must be detached first, or it
// stays in that measure's list. A null measure just clears the owner.
bool CMeasureChunk::AttachToMeasure(CMeasure* measure, Join join)
{
    if (m_measure == measure)
        return false;
    m_measure = measure;
    if (measure && join == Join::kLoaded)
        measure->InsertLoadedChunk(this);
    else if (measure)
        measure->InsertChunk(this);
    return true;
}

bool CMeasureChunk::DetachFromMeasure(CMeasure* measure, bool deleteIt, CScoreObjectList* removed)
{
    if (!measure || m_measure != measure)
        return false;
    m_measure = nullptr;
    // The measure may delete this element: nothing of it is touched afterwards.
    measure->RemoveChunk(this, deleteIt, removed);
    return true;
}

CStaff* CMeasureChunk::GetStaff() const
{
    return m_measure ? m_measure->GetStaff() : nullptr;
}

// Climbs from measure to system, manager and part; a gap at one step makes the result null.
CScore* CMeasureChunk::GetScore() const
{
    const CSystem* system = m_measure ? m_measure->GetSystem() : nullptr;
    const CSystemManager* manager = system ? system->GetManager() : nullptr;
    const CPart* part = manager ? manager->GetPart() : nullptr;
    return part ? part->GetScore() : nullptr;
}

LONG CMeasureChunk::GetX() const
{
    if (!m_measure)
        return 0;
    // The product is formed in floating point, as a wide system times 32768 could exceed 32 bits.
    // With an inner width of 2000, position 16384 lies 1000 to the right of the system's left
    // part.
    const double inner = m_measure->GetSystemInnerWidth();
    return m_measure->GetSystemLeftPart() + static_cast<LONG>(inner * m_position / kMeasureEnd);
}

std::uint64_t CMeasureChunk::GetOrderKey() const
{
    const CSystem* system = m_measure ? m_measure->GetSystem() : nullptr;
    // The index is widened to 64 bits before the shift. Since it fills the high word, position 0
    // of system 3 sorts after position 32768 of system 2. An element outside a system takes
    // kNoIndex there.
    const std::uint64_t index = system ? system->GetIndex() : CSystem::kNoIndex;
    return (index << 32) | m_position;
}

std::int32_t CMeasureChunk::GetTimePosition() const
{
    return m_measure ? m_measure->PositionToTime(m_position) : 0;
}

void CMeasureChunk::SetMeasureLinkId(std::uint32_t id)
{
    // Lists of another shape are rebuilt first, which drops what they held.
    if (m_linkIds.count() != 3)
        ResetLinkLists();
    m_linkIds.assign(0, 1, id);
}

std::uint32_t CMeasureChunk::GetMeasureLinkId() const
{
    const auto ids = GetLinkList(0);
    return ids.empty() ? 0 : ids.front();
}

CMeasureSimplePosChunk::CMeasureSimplePosChunk(std::uint32_t tag, std::uint32_t id,
                                               std::uint32_t positionWord)
    : CMeasureChunk(tag, id), m_positionWord(positionWord)
{
}

void CMeasureSimplePosChunk::Read(CScoreReadStream& stream)
{
    CMeasureChunk::Read(stream);
    m_positionWord = stream.ReadU32();
    // A word without a staff selector gets the own-staff bit. Adding works like setting it because
    // the bit is known to be clear: 0x00001200 becomes 0x08001200.
    if ((m_positionWord & kStaffMask) == 0)
        m_positionWord += kOwnStaff;
    // Streams before 582 hold no hidden flag. Reading one there would consume a byte of the next
    // field, so such elements start shown.
    SetHidden(stream.GetVersion() >= 582 ? stream.ReadBool() : FALSE);
}

void CMeasureSimplePosChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureChunk::WriteBody(stream, markedOnly);
    stream.Write(m_positionWord);
    stream.Write(std::uint8_t(IsHidden() ? 1 : 0));
}

void CMeasureSimplePosChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    const int index = pool.Allocate();
    pool.Get(index)->Place(area.m_kind, static_cast<LONG>(m_positionWord), 3, this, kPositionHandle);
    row.AddHandle(index);
}

// Applies the dragged height first, then works out the horizontal place, crossing into the
// neighbouring measure when the drag leaves this one. The height is kept even when the system has
// no width to place the element in.
void CMeasureSimplePosChunk::Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction)
{
    CMeasure* measure = GetMeasure();
    if (node.m_handle != kPositionHandle || !measure)
        return;
    const std::vector<CMeasure*> none;
    const std::vector<CMeasure*>& measures = node.m_row ? node.m_row->GetMeasures() : none;
    // Without a row both flags stay false, and the neighbours alone decide whether the element can
    // cross.
    const bool first = !measures.empty() && measures.front() == measure;
    const bool last = !measures.empty() && measures.back() == measure;
    ChangePitchPosition(transaction, static_cast<std::uint32_t>(y));
    const LONG inner = measure->GetSystemInnerWidth();
    if (inner <= 0)
        return;
    constexpr std::int64_t end = 32768;
    // Multiplies in 64 bits before dividing, to keep precision without overflow.
    std::int64_t position = std::int64_t(x - measure->GetSystemLeftPart()) * end / inner;
    if (position < 0 && !first) {
        if (CMeasure* previous = measure->GetPrevMeasure()) {
            ChangeMeasure(transaction, previous);
            // Adds whole measure lengths until the position is no longer negative. With an inner
            // width of 1000, a drag to 250 before the start gives -8192, which becomes 24576 in
            // the previous measure. A longer drag still crosses a single measure: -40000 becomes
            // 25536 there.
            position += end * ((-position + end - 1) / end);
        } else
            position = 0;
    } else if (position > end && !last) {
        if (CMeasure* next = measure->GetNextMeasure()) {
            ChangeMeasure(transaction, next);
            // The counterpart for the right side: 40960 becomes 8192 in the next measure. The
            // rounding keeps an exact multiple at the end, so 65536 becomes 32768 and not 0.
            position -= end * ((position - end + end - 1) / end);
        } else
            position = end;
    }
    // Positions are unsigned: at a row's ends the element stops at the measure's edge rather than
    // wrapping round to the far end of the score.
    MoveTo(transaction, static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, end)));
}

CSimpleMeasureChunk::CSimpleMeasureChunk(std::uint32_t tag, std::uint32_t id, std::uint32_t positionWord)
    : CMeasureSimplePosChunk(tag, id, positionWord)
{
}

// Computes in 64 bits and caps the right edge, since a large width factor could pass the range of
// LONG. One staff step is 256 units: x 1000, unit 200, factor 2, word 5000 and extents of 1 give
// 900 to 1400 across and 4744 to 5256 down.
RECT CSimpleMeasureChunk::HitRect(LONG x, LONG unit, std::uint32_t widthFactor, std::uint32_t positionWord,
                                  int plus, int minus)
{
    const std::int64_t y = positionWord;
    const std::int64_t right = x + std::int64_t{widthFactor} * unit;
    return RECT{x - unit / 2, static_cast<LONG>(y - std::int64_t{minus} * 256),
                static_cast<LONG>(std::min<std::int64_t>(right, INT32_MAX)),
                static_cast<LONG>(y + std::int64_t{plus} * 256)};
}

void CSimpleMeasureChunk::CreateHitAreas(CHitAreaPool& pool, LONG x, LONG, CLineStaff& row)
{
    if (!GetMeasure())
        return;
    const LONG at = x + GetX();
    const RECT r = HitRect(at, row.GetLineSpacing(), m_hitWidthFactor, GetPositionWord(), GetExtentPlus(),
                           GetExtentMinus());
    const int index = pool.Allocate();
    if (CLayoutArea* area = pool.Get(index)) {
        area->Set(this, r.left, r.top, r.right, r.bottom, 0);
        area->m_words[0] = static_cast<std::uint32_t>(at);
        row.AddArea(index);
    }
}

CSimpleMeasureChunk* CSimpleMeasureChunk::InsertInto(CUndoTransaction* transaction, CMeasure* measure,
                                                     std::uint32_t tag, std::uint32_t position,
                                                     std::uint32_t kind)
{
    // The id is drawn before the insertion, because it is the means of finding the new element
    // afterwards. The cast gives null when the tag produced an element of another class.
    if (!transaction || !measure)
        return nullptr;
    const std::uint32_t id = transaction->NewObjectId();
    const bool done =
        measure->RecordsUndo(transaction)
            ? transaction->Execute(new COpSimpleMeasureChunkIns(measure, tag, kind, position, id))
            : COpSimpleMeasureChunkIns::Apply(measure, tag, kind, id, position);
    return done ? dynamic_cast<CSimpleMeasureChunk*>(measure->FindChunkById(id)) : nullptr;
}

void CSimpleMeasureChunk::Read(CScoreReadStream& stream)
{
    CMeasureSimplePosChunk::Read(stream);
    m_kindCode = stream.ReadU16();
}

void CSimpleMeasureChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CMeasureSimplePosChunk::WriteBody(stream, markedOnly);
    stream.Write(m_kindCode);
}

bool CMeasureChunk::ChangeVisibility(CUndoTransaction* transaction, bool hidden)
{
    // Unlike the other edits here, this one has no direct path and needs a transaction.
    if (!transaction)
        return false;
    transaction->Begin(COpHideChunk::kChangeVisibilityText);
    const bool done = transaction->Execute(new COpHideChunk(this, hidden));
    transaction->End();
    return done;
}

bool CMeasureChunk::Delete(CUndoTransaction* transaction, int)
{
    if (!m_measure)
        return false;
    // Without undo the element is removed at once, and nothing of it may be used after the call.
    if (!m_measure->RecordsUndo(transaction))
        return COpMeasureChunkDel::Apply(this);
    // The flag flipped, so that undo gives back the one it had: a re-created element starts shown.
    transaction->Execute(new COpHideChunk(this, !IsHidden()));
    return transaction->Execute(NewDeleteOperation());
}

// Virtual so that a derived class can supply an operation that remembers more, as
// CSimpleMeasureChunk does with its kind code.
COperation* CMeasureChunk::NewDeleteOperation()
{
    return new COpMeasureChunkDel(this);
}

bool CSimpleMeasureChunk::Delete(CUndoTransaction* transaction, int flags)
{
    constexpr UINT kDeleteSymbolText = 44040;
    const CMeasure* measure = GetMeasure();
    if (!measure || !measure->RecordsUndo(transaction))
        return CMeasureSimplePosChunk::Delete(transaction, flags);
    // Begin and End bracket the recorded height, the flag and the removal into one undo step.
    // After the inner Delete only the transaction and the local result are used, as the element
    // may be gone.
    transaction->Begin(kDeleteSymbolText);
    const bool done = CMeasureSimplePosChunk::Delete(transaction, flags);
    transaction->End();
    return done;
}

COperation* CSimpleMeasureChunk::NewDeleteOperation()
{
    return new COpSimpleMeasureChunkDel(this, m_kindCode);
}

bool CMeasureChunk::MoveTo(CUndoTransaction* transaction, std::uint32_t position)
{
    if (!m_measure)
        return false;
    if (m_measure->RecordsUndo(transaction))
        return transaction->Execute(new COpMeasureChunkMove(this, position));
    return COpMeasureChunkMove::Apply(this, position);
}

void CMeasureChunk::Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction)
{
    // The lyric line belongs to the row, so the drag changes a parameter of the row's first
    // measure and leaves this element where it is.
    if (node.m_handle == kLyricLineHandle) {
        if (node.m_row && !node.m_row->GetMeasures().empty())
            node.m_row->GetMeasures().front()->ChangeParam(transaction, 3, y);
        return;
    }
    const LONG inner = m_measure ? m_measure->GetSystemInnerWidth() : 0;
    if (node.m_handle != kPlaceHandle || inner <= 0)
        return;
    const double place = double(x - m_measure->GetSystemLeftPart()) / inner * kMeasureEnd;
    // Clamps while still in floating point, because converting a negative double to an unsigned
    // type is undefined. Dragging beyond the measure therefore stops at its edge, and the element
    // keeps its measure.
    const auto wanted = static_cast<std::uint32_t>(std::clamp(std::trunc(place), 0.0, double(kMeasureEnd)));
    std::uint32_t offered = wanted;
    MoveTo(transaction, AdjustPosition(wanted, offered) ? wanted : offered);
}

// Asks up to three times before moving anything. Suppose the other stands at 8000 and this element
// offers 8192 instead: if the other accepts 8192, both go there; if it offers 8200, this element
// is asked once more and its answer is final.
bool CMeasureChunk::AlignWith(CUndoTransaction* transaction, CMeasureChunk& other)
{
    const auto moveBoth = [&](std::uint32_t position) {
        for (CMeasureChunk* element : {this, &other})
            if (element->GetPosition() != position)
                element->MoveTo(transaction, position);
        return true;
    };
    const std::uint32_t wanted = other.GetPosition();
    std::uint32_t offered = wanted;
    if (AdjustPosition(wanted, offered))
        return moveBoth(wanted);
    std::uint32_t counter = offered;
    if (other.AdjustPosition(offered, counter))
        return moveBoth(offered);
    std::uint32_t unused = counter;
    return AdjustPosition(counter, unused) && moveBoth(counter);
}

bool CMeasureChunk::ChangeMeasure(CUndoTransaction* transaction, CMeasure* measure)
{
    if (!m_measure || !measure)
        return false;
    // The operation touches two measures, so it is recorded only when both keep undo for the
    // transaction.
    if (m_measure->RecordsUndo(transaction) && measure->RecordsUndo(transaction))
        return transaction->Execute(new COpMeasureChunkChangeMeasure(this, measure));
    return COpMeasureChunkChangeMeasure::Apply(this, measure);
}

bool CMeasureChunk::ChangeUncommonName(CUndoTransaction* transaction, const CString& name)
{
    // An element without a measure can still be renamed, directly; MoveTo and ChangeMeasure refuse
    // in that case.
    if (m_measure && m_measure->RecordsUndo(transaction))
        return transaction->Execute(new COpMeasureChunkSetUncommonName(this, name));
    return COpMeasureChunkSetUncommonName::Apply(this, 0, name);
}

bool CMeasureSimplePosChunk::ChangePitchPosition(CUndoTransaction* transaction, std::uint32_t word)
{
    const CMeasure* measure = GetMeasure();
    if (measure && measure->RecordsUndo(transaction))
        return transaction->Execute(new COpMeasureChunkSimplePosPitch(this, word));
    return COpMeasureChunkSimplePosPitch::Apply(this, 0, word);
}

bool CMeasureSimplePosChunk::Delete(CUndoTransaction* transaction, int flags)
{
    const CMeasure* measure = GetMeasure();
    if (measure && measure->RecordsUndo(transaction))
        ChangePitchPosition(transaction, m_positionWord);
    return CMeasureChunk::Delete(transaction, flags);
}
