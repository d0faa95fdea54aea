/*
 * Keeps a score line that spans measures: one CLongChunkData holds the shared state (staff, begin
 * and end anchor, hidden flag, playback twin), and a CLongChunk is one measure's piece of it that
 * asks the data for what is common. On load, Read stores bare ids and ResolveLinks later swaps
 * them for pointers as objects are offered to it; WriteBody turns the pointers back into ids in
 * the same order. Edits are wrapped in operations when a transaction keeps undo. After the anchors
 * move, RebuildAnchoredPieces matches the pieces to the crossed measures, and ArrangePieces then
 * gives them their extents and running lengths.
 */
#include "score/LongChunk.h"

#include "elements/DurationChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkAssociate.h"
#include "elements/OpLongChunkEnd.h"
#include "elements/OpLongChunkValues.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiNoteGroup.h"
#include "platform/core/ExactCast.h"
#include "platform/core/Log.h"
#include "platform/core/StableSortSmall.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <iterator>

using vl::makeTag;

namespace {
constexpr UINT kIdsChangeVisibility = 44115;
} // namespace

CLongChunk::CLongChunk(std::uint32_t tag, std::uint32_t id) : CMeasureChunk(tag, id)
{
    // A position this high puts the piece behind elements with lower positions when a measure's
    // chunks are ordered by position.
    SetPosition(32767);
}

// The flag lives in the shared data, so the pieces of one spanner agree; a piece without data
// falls back to its own flag.
BOOL CLongChunk::IsHidden() const
{
    const CLongChunkData* data = GetData();
    return data ? data->IsHidden() : CMeasureChunk::IsHidden();
}

void CLongChunk::SetHidden(BOOL hidden)
{
    if (CLongChunkData* data = GetData())
        data->SetHidden(hidden);
}

// Pieces that share data answer with the data's id, so they count as one object to a caller that
// compares reference ids.
std::uint32_t CLongChunk::GetReferenceId() const
{
    const CLongChunkData* data = GetData();
    return data ? data->GetId() : GetId();
}

// Adds a drag handle node to the row at a real end of the spanner. A piece that only passes
// through gets none, and a piece that both begins and ends the spanner gets two.
void CLongChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    CLongChunkData* data = GetOffsetsData();
    const int spacing = area.GetRowLineSpacing();
    const auto place = [&](LONG x, std::int32_t handle, int offset) {
        const int index = pool.Allocate();
        CLayoutNode* node = pool.Get(index);
        node->Place(x, static_cast<LONG>(GetVerticalPosition()), 3, this, handle);
        // Move subtracts this offset again, so it must be the one that belongs to the handle's own
        // end.
        node->m_words[0] = static_cast<std::uint32_t>(offset);
        node->m_words[2] += CLayoutNode::kOwnerMoves;
        row.AddHandle(index);
    };
    if (IsBegin())
        place(area.m_rect.left, kBeginHandle, data ? data->GetBeginOffset(spacing) : 0);
    if (IsEnd())
        place(area.m_rect.right, kEndHandle, data ? data->GetEndOffset(spacing) : 0);
}

// Turns the dragged node's x back into an anchor x by taking off the drawing offset BuildLayout
// stored: with an offset of 5, a drop at 120 moves the anchor to 115. The y is passed on
// unchanged.
void CLongChunk::Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction)
{
    if (CLongChunkData* data = GetData())
        data->MoveHandle(node.m_handle, x - static_cast<LONG>(node.m_words[0]), y, node.m_row, transaction);
}

// Zero for a piece that continues from an earlier measure, since the offset applies where the
// spanner really begins.
int CLongChunk::GetBeginOffset(int size) const
{
    const CLongChunkData* data = GetOffsetsData();
    return data && IsBegin() ? data->GetBeginOffset(size) : 0;
}

int CLongChunk::GetEndOffset(int size) const
{
    const CLongChunkData* data = GetOffsetsData();
    return data && IsEnd() ? data->GetEndOffset(size) : 0;
}

// The piece that begins the spanner gives its stored x as it is. A continuing piece has the begin
// offset taken off: a stored 0 with an offset of 4 gives -4.
LONG CLongChunk::GetBeginX(int size) const
{
    const CLongChunkData* data = GetOffsetsData();
    return IsBegin() || !data ? m_beginX : m_beginX - data->GetBeginOffset(size);
}

// Mirror of GetBeginX: a piece that does not end the spanner has the end offset added, so a stored
// 300 with an offset of 4 gives 304.
LONG CLongChunk::GetEndX(int size) const
{
    const CLongChunkData* data = GetOffsetsData();
    return IsEnd() || !data ? m_endX : m_endX + data->GetEndOffset(size);
}

CLongChunkData::CLongChunkData(std::uint32_t tag, std::uint32_t id) : CScoreObject(tag, id) {}

CLongChunkData::~CLongChunkData()
{
    // Goes before the twin is released: SetStaff reaches the note group through the peer to take
    // its notes out.
    SetStaff(nullptr);
    m_midiTwin.reset();
    // The anchors can outlive the data, so their pointers back to it are cleared here.
    if (m_begin)
        m_begin->SetData(nullptr);
    if (m_end)
        m_end->SetData(nullptr);
}

// Matches the whole four-character tag, so the anchors, which have the same stem but end in '[' or
// ']', are not data tags.
bool CLongChunkData::IsDataTag(std::uint32_t tag)
{
    static constexpr std::uint32_t kTags[] = {
        makeTag("tie-"), makeTag("slu-"), makeTag("ped-"), makeTag("oss-"), makeTag("cre-"),
        makeTag("acc-"), makeTag("al8-"), makeTag("bea-"), makeTag("dyn-"), makeTag("gli-"),
        makeTag("tre-"), makeTag("tri-"), makeTag("tup-"),
    };
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

BOOL CLongChunkData::SetShownSelected(BOOL shown)
{
    CScoreObject::SetShownSelected(shown);
    // The qualified call skips virtual dispatch, so an override in CLongChunkEnd is not run and
    // cannot pass the change back here.
    if (m_begin)
        m_begin->CMeasureChunk::SetShownSelected(shown);
    if (m_end)
        m_end->CMeasureChunk::SetShownSelected(shown);
    return IsShownSelected();
}

// Works out the shown state afresh: it is on when the spanner is selected, an anchor's measure is
// selected, or an anchor is itself shown selected.
BOOL CLongChunkData::UpdateShownSelected()
{
    // Clears the spanner's own flag through the base class. The override would clear the anchors'
    // flags too, and the loop below still has to read them.
    CScoreObject::SetShownSelected(FALSE);
    bool shown = IsSelected();
    for (const CLongChunkEnd* anchor : {m_begin, m_end}) {
        if (anchor && ((anchor->GetMeasure() && anchor->GetMeasure()->IsSelected()) || anchor->IsShownSelected()))
            shown = true;
    }
    if (shown)
        SetShownSelected(TRUE);
    return IsShownSelected();
}

// Lays out the pending ids: list 0 has one slot for the staff, list 1 has two for the begin and
// end anchors, and list 2 starts empty. A count of three lists is how other methods tell that this
// layout is in place.
void CLongChunkData::ResetLinkLists()
{
    m_linkIds.reset(3);
    m_linkIds.assign(0, 1, 0);
    m_linkIds.assign(1, 2, 0);
}

void CLongChunkData::Read(CScoreReadStream& stream)
{
    // Has to come first, because set() ignores a slot that does not exist yet and the ids would be
    // lost.
    ResetLinkLists();
    // Three 4-byte ids and one flag byte make 13, in the order WriteBody writes them: staff,
    // begin, end, hidden.
    auto fields = stream.ReadFields(13);
    m_linkIds.set(0, 0, fields.U32());
    m_linkIds.set(1, 0, fields.U32());
    m_linkIds.set(1, 1, fields.U32());
    m_hidden = fields.Bool() ? 1 : 0;
}

// Takes one loaded object and links it if its id is among the pending ones; other objects are
// ignored, so it can be offered any object in any order.
void CLongChunkData::ResolveLinks(CScoreObject* object)
{
    // The staff, named by every spanner, is no anchor: it is told apart without walking the class tree.
    if (auto* staff = vl::exactCast<CStaff>(object)) {
        const auto staffId = m_linkIds.get(0);
        if (object->GetTag() == makeTag("staf") && !staffId.empty() && object->GetId() == staffId[0])
            SetStaff(staff);
        return;
    }
    // An anchor of this kind named as begin or end; AttachAnchor refuses other kinds.
    const auto anchorIds = m_linkIds.get(1);
    if (auto* anchor = dynamic_cast<CLongChunkEnd*>(object); anchor && anchorIds.size() == 2) {
        // The anchor's own tag picks which id it is compared with, so an end anchor that carries
        // the begin id is not linked.
        if (object->GetId() == anchorIds[anchor->IsBeginTag() ? 0 : 1])
            AttachAnchor(anchor);
    }
}

// Makes the anchor and this data point at each other and undoes the links both had before. With
// the last character shifted off, "slu[" and "slu-" compare equal, while "tie[" is refused.
void CLongChunkData::AttachAnchor(CLongChunkEnd* anchor)
{
    // Only anchors of this kind: the same three-letter stem.
    if (!anchor || (anchor->GetTag() >> 8) != (GetTag() >> 8))
        return;
    CLongChunkEnd*& slot = anchor->IsBeginTag() ? m_begin : m_end;
    if (slot == anchor)
        return;
    // The anchor being replaced must not go on pointing at data that no longer holds it.
    if (slot)
        slot->SetData(nullptr);
    // The former owner has to empty its slot, or its destructor would later clear the data pointer
    // of an anchor that belongs here. DetachAnchor also clears the anchor's pointer, so the new
    // one is set after it.
    if (CLongChunkData* old = anchor->GetData(); old && old != this)
        old->DetachAnchor(anchor);
    slot = anchor;
    anchor->SetData(this);
}

// An anchor held in neither slot is left untouched, including its link to other data.
void CLongChunkData::DetachAnchor(CLongChunkEnd* anchor)
{
    if (!anchor)
        return;
    for (CLongChunkEnd** slot : {&m_begin, &m_end}) {
        if (*slot == anchor) {
            *slot = nullptr;
            anchor->SetData(nullptr);
        }
    }
}

bool CLongChunkData::WriteRecord(CScoreWriteStream& stream)
{
    stream.BeginRecord(GetTag(), GetId());
    WriteBody(stream, false);
    return stream.EndRecord();
}

// Writes the ids of the live objects, not the pending ones from Read; a missing staff or anchor is
// written as 0. The order and widths must stay in step with Read.
void CLongChunkData::WriteBody(CScoreWriteStream& stream, bool) const
{
    stream.Write(m_staff ? m_staff->GetId() : 0u);
    stream.Write(m_begin ? m_begin->GetId() : 0u);
    stream.Write(m_end ? m_end->GetId() : 0u);
    stream.Write(std::uint8_t(m_hidden));
}

// Only adds marks and never clears one. A spanner with voice -1 matches whatever voice is listed,
// but a null or empty list marks nothing.
void CLongChunkData::MarkByVoices(const int* voices, int count)
{
    for (int i = 0; voices && i < count; ++i) {
        if (GetVoice() == -1 || GetVoice() == voices[i])
            SetShownSelected(TRUE);
    }
}

void CLongChunkData::ChangeBasePitchEx(CUndoTransaction* transaction, std::uint32_t value)
{
    vl::RunOperation(transaction, new COpLongChunkBasePitchEx(this, value));
}

// The handle is a set of bits, so one drag can change the base pitch and move an anchor as well.
// If both the end and begin bits are set, the end anchor moves. Without a row no anchor is
// dragged, though the pitch still changes.
void CLongChunkData::MoveHandle(std::int32_t handle, LONG x, LONG y, const CLineStaff* row,
                                CUndoTransaction* transaction)
{
    if (handle & kMovesBasePitch)
        ChangeBasePitchEx(transaction, static_cast<std::uint32_t>(y));
    CLongChunkEnd* anchor = (handle & kMovesEnd)     ? GetEndAnchor()
                            : (handle & kMovesBegin) ? GetBeginAnchor()
                                                     : nullptr;
    if (anchor && row)
        anchor->DragTo(x, row, transaction);
}

void CLongChunkData::ChangeProperty(CUndoTransaction* transaction, int index, std::int32_t value)
{
    vl::RunOperation(transaction, new COpLongChunkProperty(this, index, value));
}

void CLongChunkData::ChangeVoice(CUndoTransaction* transaction, int voice)
{
    vl::RunOperation(transaction, new COpLongChunkVoice(this, voice));
}

void CLongChunkData::ChangeUncommonName(CUndoTransaction* transaction, const CString& text)
{
    vl::RunOperation(transaction, new COpLongChunkUncommonName(this, text));
}

void CLongChunkData::ChangeVisibility(CUndoTransaction* transaction, bool hidden)
{
    // With no undo to keep, the flag is set directly; otherwise the operation gets a Begin and End
    // of its own.
    if (!transaction || !transaction->KeepsUndo()) {
        SetHidden(hidden);
        return;
    }
    transaction->Begin(kIdsChangeVisibility);
    transaction->Execute(new COpHideLongChunk(this, hidden ? 1 : 0));
    transaction->End();
}

// Both paths return the result of the attempt, and a null element gives false before either is
// tried.
bool CLongChunkData::AssociateChunk(CUndoTransaction* transaction, CScoreObject* element)
{
    if (!element)
        return false;
    if (transaction && transaction->KeepsUndo())
        return transaction->Execute(new COpLongChunkAssociate(this, element));
    return AddAssociated(element);
}

bool CLongChunkData::DeassociateChunk(CUndoTransaction* transaction, CScoreObject* element)
{
    if (!element)
        return false;
    if (transaction && transaction->KeepsUndo())
        return transaction->Execute(new COpLongChunkDeassociate(this, element));
    return RemoveAssociated(element);
}

bool CLongChunkData::IsOnTablatureStaff() const
{
    return m_staff && m_staff->IsTablatureStaff();
}

// Deletes the object, so the caller must not use it afterwards. The pointer left in touched is
// good only for comparing, not for following.
void CLongChunkData::Destroy(std::vector<CScoreObject*>* touched)
{
    OnDestroy();
    // Runs while the staff and anchors are still set, so the links are there to be collected.
    if (touched)
        CollectLinked(*touched);
    SetStaff(nullptr);
    if (touched)
        touched->push_back(this);
    delete this;
}

// For use without undo. An anchor that sits in no measure is not detached; the destructor just
// clears its pointer to this data.
void CLongChunkData::DestroyWithAnchors()
{
    for (CLongChunkEnd* anchor : {m_begin, m_end})
        if (anchor && anchor->GetMeasure())
            anchor->DetachFromMeasure(anchor->GetMeasure(), true, nullptr);
    Destroy(nullptr);
}

// Takes both anchors out of their measures but does not delete the data itself. The loop runs over
// copies of the two pointers, so a slot emptied by the first removal does not disturb it.
void CLongChunkData::DeleteAnchors(CUndoTransaction* transaction)
{
    for (CLongChunkEnd* anchor : {m_begin, m_end}) {
        if (!anchor || !anchor->GetMeasure())
            continue;
        if (transaction && transaction->KeepsUndo())
            transaction->Execute(new COpLongChunkEndDel(anchor));
        else
            anchor->DetachFromMeasure(anchor->GetMeasure(), true, nullptr);
    }
}

// Creates the data in the staff of the begin measure, then an anchor in each of the two measures.
// Returns null if the begin measure leads to no staff or system manager, if there is no end
// measure, or if the data could not be created.
CLongChunkData* CLongChunkData::CreateAnchoredInStaff(CUndoTransaction* transaction, std::uint32_t tag,
                                                      std::int32_t variant, CMeasure* beginMeasure,
                                                      std::uint32_t beginPosition, CMeasure* endMeasure,
                                                      std::uint32_t endPosition)
{
    CStaff* staff = beginMeasure ? beginMeasure->GetStaff() : nullptr;
    CSystemManager* grid = staff ? staff->GetSystemManager() : nullptr;
    if (!grid || !endMeasure)
        return nullptr;
    // The new ids come from the transaction when there is one, and from the system manager
    // otherwise.
    const auto newId = [&] { return transaction ? transaction->NewObjectId() : grid->NewId(); };
    const std::uint32_t id = newId();
    if (!vl::RunOperation(transaction, new COpLongChunkCreate(staff, tag, id, variant)))
        return nullptr;
    // The operation hands back no pointer, so the new data is looked up by the id chosen for it.
    CLongChunkData* data = staff->FindSpannerById(id);
    if (!data)
        return nullptr;
    // Clearing the last character leaves room for the anchor's own: "slu-" gives "slu[" and
    // "slu]".
    const std::uint32_t stem = tag & 0xFFFFFF00u;
    vl::RunOperation(transaction,
                     new COpLongChunkEndCreate(data, beginMeasure, stem | '[', newId(), beginPosition));
    vl::RunOperation(transaction,
                     new COpLongChunkEndCreate(data, endMeasure, stem | ']', newId(), endPosition));
    return data;
}

// Follows anchors that have landed on another staff by building a copy there, with new ids and new
// anchors at the same measures and positions, and deleting this one. Callers must not count on
// this object after the call.
void CLongChunkData::MoveToAnchorStaff(CUndoTransaction* transaction)
{
    if (!m_begin || !m_end || !m_begin->GetMeasure() || !m_end->GetMeasure())
        return;
    CStaff* staff = m_begin->GetStaff();
    // A spanner belongs to one staff, so one whose anchors ended up on different staves is
    // deleted.
    if (staff != m_end->GetStaff() || !staff) {
        Delete(transaction, 0);
        return;
    }
    CSystemManager* grid = staff->GetSystemManager();
    if (staff == m_staff || (!transaction && !grid))
        return;
    const auto newId = [&] { return transaction ? transaction->NewObjectId() : grid->NewId(); };
    const std::uint32_t id = newId();
    if (!vl::RunOperation(transaction, new COpLongChunkCreate(staff, GetTag(), id, GetVariant())))
        return;
    CLongChunkData* copy = staff->FindSpannerById(id);
    for (const CLongChunkEnd* anchor : {m_begin, m_end})
        vl::RunOperation(transaction, new COpLongChunkEndCreate(copy, anchor->GetMeasure(), anchor->GetTag(), newId(),
                                                               anchor->GetPosition()));
    // Reads from this object, so it has to come before the delete.
    copy->CopyFrom(transaction, *this);
    Delete(transaction, 0);
}

// Lays out the lists first if they are not there, since set() would drop the ids without a word.
// Lists already in place keep their staff id and the ids of list 2.
void CLongChunkData::SetAnchorLinkIds(std::uint32_t beginId, std::uint32_t endId)
{
    if (m_linkIds.count() != 3)
        ResetLinkLists();
    m_linkIds.set(1, 0, beginId);
    m_linkIds.set(1, 1, endId);
}

int CLongChunkData::GetLinkId2Count() const
{
    return m_linkIds.count() == 3 ? static_cast<int>(m_linkIds.get(2).size()) : 0;
}

// Moves the spanner between staves and keeps both staves' lists in step. Null takes it out of its
// staff.
void CLongChunkData::SetStaff(CStaff* staff)
{
    if (m_staff == staff)
        return;
    CStaff* old = m_staff;
    // Changed before the staves are told, so a nested call with the same staff stops at the check
    // above.
    m_staff = staff;
    if (old)
        old->RemoveSpanner(this);
    if (staff)
        staff->AppendSpanner(this);
    // A spanner taken out of its staff (deleted, kept for undo) plays no notes; put back, it plays them
    // again.
    if (auto* group = dynamic_cast<CMidiNoteGroup*>(GetPeer())) {
        // A move straight from one staff to another takes neither branch: the notes are neither
        // removed nor refreshed here.
        if (!staff) {
            group->InvalidateMeasures();
            group->RemoveAllNotes();
        } else if (!old) {
            RefreshMidiTwin();
        }
    }
}

// Takes ownership of the twin and destroys the one held before. Passing the held twin again must
// do nothing, because reset() would destroy the object it was just given. Null is ignored, so this
// cannot be used to drop a twin.
void CLongChunkData::AdoptMidiTwin(CMidiSyncObject* twin)
{
    if (!twin || twin == m_midiTwin.get())
        return;
    m_midiTwin.reset(twin);
    LinkPeer(twin);
}

std::span<CMeasure* const> CLongChunkData::GetCrossedMeasures() const
{
    return GetMeasuresBetween(m_begin ? m_begin->GetMeasure() : nullptr, m_end ? m_end->GetMeasure() : nullptr);
}

// Empty unless both measures lie in this spanner's staff. The result is a view that owns nothing,
// and its slots may be null, which RebuildPiecesOver allows for.
std::span<CMeasure* const> CLongChunkData::GetMeasuresBetween(const CMeasure* first,
                                                              const CMeasure* last) const
{
    if (!m_staff || !first || !last || first->GetStaff() != m_staff || last->GetStaff() != m_staff)
        return {};
    return m_staff->GetMeasureSlots(m_staff->IndexOfMeasure(first), m_staff->IndexOfMeasure(last));
}

// Collects the vertical events from the begin anchor to the end anchor, both positions included:
// with anchors at 480 and 960 in one measure, events at 480 and 960 are taken and one at 479 is
// not. Measures in between give all their events. The pieces must be in score order, as their
// order becomes the order of the result.
std::vector<CVerticalEventChunk*>
CLongChunkData::GetEventsBetweenAnchors(const std::vector<CLongChunk*>& pieces) const
{
    std::vector<CVerticalEventChunk*> events;
    if (!m_begin || !m_end || m_begin == m_end)
        return events;
    // Room for every element of the crossed measures: one allocation instead of a list grown by doubling.
    std::size_t room = 0;
    for (const CLongChunk* piece : pieces)
        if (const CMeasure* measure = piece->GetMeasure())
            room += measure->GetChunks().size();
    events.reserve(room);
    for (const CLongChunk* piece : pieces) {
        const CMeasure* measure = piece->GetMeasure();
        if (!measure)
            continue;
        // Score order within the measure, whatever order the measure's list is in; a list already in order
        // (as the measure mostly keeps it) is walked without a sorted copy.
        const auto byPosition = [](const CMeasureChunk* a, const CMeasureChunk* b) {
            return a->GetPosition() < b->GetPosition();
        };
        const std::vector<CMeasureChunk*>& chunks = measure->GetChunks();
        std::vector<CMeasureChunk*> sorted;
        if (!std::is_sorted(chunks.begin(), chunks.end(), byPosition)) {
            sorted = chunks;
            vl::stableSortSmall(sorted.begin(), sorted.end(), byPosition);
        }
        // An empty copy means the measure's own list was already in order. A measure with no
        // elements also counts as sorted and ends up here.
        for (CMeasureChunk* element : sorted.empty() ? chunks : sorted) {
            if (element->GetTag() != makeTag("vert"))
                continue;
            // When both anchors are in this measure, this test and the next both apply.
            if (measure == m_begin->GetMeasure() && element->GetPosition() < m_begin->GetPosition())
                continue;
            if (measure == m_end->GetMeasure() && element->GetPosition() > m_end->GetPosition())
                continue;
            if (auto* event = vl::exactCast<CVerticalEventChunk>(element))
                events.push_back(event);
        }
    }
    return events;
}

// If an anchor is missing or lies outside the staff, no measure is crossed and all the pieces are
// destroyed.
void CLongChunkData::RebuildAnchoredPieces(std::vector<CLongChunk*>& pieces,
                                           const std::function<CLongChunk*(std::uint32_t id)>& make)
{
    RebuildPiecesOver(GetCrossedMeasures(), pieces, make);
}

// Leaves one piece per non-null crossed measure, in their order, and reuses those that fit. With
// pieces in measures 3, 4 and 5 and a crossing that is now 4 to 6, the pieces in 4 and 5 are kept,
// one is made for 6 and the one in 3 is destroyed.
void CLongChunkData::RebuildPiecesOver(std::span<CMeasure* const> crossed, std::vector<CLongChunk*>& pieces,
                                       const std::function<CLongChunk*(std::uint32_t id)>& make)
{
    std::vector<CLongChunk*> kept;
    kept.reserve(crossed.size());
    for (CMeasure* measure : crossed) {
        if (!measure)
            continue;
        auto found = std::find_if(pieces.begin(), pieces.end(),
                                  [&](const CLongChunk* piece) { return piece && piece->GetMeasure() == measure; });
        if (found != pieces.end()) {
            // The emptied slot marks the piece as reused; whatever is still non-null after the
            // loop is surplus.
            kept.push_back(*found);
            *found = nullptr;
            continue;
        }
        // Needs a staff as soon as a piece is to be made. GetCrossedMeasures ensures one; a caller
        // that brings its own span must do the same.
        CSystemManager* grid = m_staff->GetSystemManager();
        CLongChunk* piece = make(grid ? grid->NewId() : 0);
        kept.push_back(piece);
        piece->AttachToMeasure(measure);
    }
    std::vector<CLongChunk*> gone;
    for (CLongChunk* piece : pieces)
        if (piece)
            gone.push_back(piece);
    // The new list is in place before the surplus pieces go, so a destructor that takes its piece
    // off the list finds only the kept ones there.
    pieces = std::move(kept);
    DestroyPieces(gone, nullptr);
}

// Gives the pieces their extents and tells each how much of the spanner lies before and after it.
// For three systems 100 wide, begin 20 and end 60, the lengths are 80, 100 and 60: before is 0,
// 80, 180, after is 160, 60, 0, and 240 is returned. The result is at least 1, even with no
// pieces, so it can be divided by.
LONG CLongChunkData::ArrangePieces(const std::vector<CLongChunk*>& pieces, LONG beginX, LONG endX)
{
    for (CLongChunk* piece : pieces) {
        const CMeasure* measure = piece->GetMeasure();
        piece->SetExtent(0, measure ? measure->GetSystemWidth() : 0);
    }
    if (pieces.empty())
        return 1;
    // Each of these two calls keeps the other edge, so a lone piece, being both front and back,
    // ends up with beginX and endX.
    pieces.front()->SetExtent(beginX, pieces.front()->GetExtentEnd());
    pieces.back()->SetExtent(pieces.back()->GetExtentBegin(), endX);
    // Each piece holds the length before it from the first pass until the second adds the length after.
    LONG total = 0;
    for (CLongChunk* piece : pieces) {
        piece->SetLengths(total, 0);
        total += piece->GetExtentEnd() - piece->GetExtentBegin();
    }
    LONG after = 0;
    // Tests before it decrements, so the unsigned index reaches 0 and stops without wrapping
    // inside the loop.
    for (size_t i = pieces.size(); i-- > 0;) {
        pieces[i]->SetLengths(pieces[i]->GetLengthBefore(), after);
        after += pieces[i]->GetExtentEnd() - pieces[i]->GetExtentBegin();
    }
    return std::max<LONG>(total, 1);
}

void CLongChunkData::DestroyPieces(std::vector<CLongChunk*>& pieces, std::vector<CScoreObject*>* touched)
{
    // Each piece may leave the list from its destructor: work on a copy.
    const std::vector<CLongChunk*> doomed = std::move(pieces);
    // Makes sure the caller's list is empty before the first piece goes, as a moved-from vector
    // need not be.
    pieces.clear();
    for (CLongChunk* piece : doomed) {
        // Recorded before the piece goes; afterwards the pointer serves only to recognise it.
        if (touched)
            touched->push_back(piece);
        if (CMeasure* measure = piece->GetMeasure())
            piece->DetachFromMeasure(measure, true, nullptr);
        else
            delete piece;
    }
}
