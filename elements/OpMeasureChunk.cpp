/*
 * Insertion, deletion, moving and rehoming of a measure's elements, each as an operation that can
 * be run and inverted. Inserts and deletes share one path: a factory turns a tag, an id and a word
 * into an element, which is attached, and refreshMeasure then brings the measure up to date. A
 * delete destroys its element, so undoing it makes a new object under the old id from the saved
 * tag, position and word. The static Apply functions carry out a change on live objects directly,
 * without resolving a locator first.
 */
#include "elements/OpMeasureChunk.h"

#include "elements/BreathChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/ExpressionChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongPedalChunkData.h"
#include "elements/MidiChunk.h"
#include "elements/PedalChunk.h"
#include "elements/RehearsalChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/core/ExactCast.h"
#include "score/EventTimesHold.h"
#include "score/PitchPassHold.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Staff.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <utility>

using vl::makeTag;

namespace {

// The element kinds that a measure creates by tag; each kind enters its line here as it lands.
CMeasureChunk* createElement(std::uint32_t tag, std::uint32_t id, std::uint32_t extra)
{
    // Only "meta" and "sysx" use the extra word; the other kinds are fully made by id and tag.
    switch (tag) {
    case makeTag("chpr"):
        return new CChanPressureChunk(id, tag);
    case makeTag("kepr"):
        return new CKeyPressureChunk(id);
    case makeTag("ctrl"):
        return new CControlEvChunk(id);
    case makeTag("bend"):
        return new CPitchBendChunk(id);
    case makeTag("pchg"):
        return new CProgramChangeChunk(id);
    case makeTag("meta"):
        return new CMetaEvChunk(id, extra);
    case makeTag("sysx"):
        return new CSysExEvChunk(id, extra);
    case makeTag("ped^"):
        return new CLongPedalStepChunk(id);
    default:
        break;
    }
    if (tag == makeTag("vert"))
        return new CVerticalEventChunk(id);
    if (tag == makeTag("temk"))
        return new CTempoMarkChunk(id);
    if (tag == makeTag("text"))
        return new CTextChunk(id);
    // An anchor that had lost its spanner comes back as it was: without one.
    const auto sign = static_cast<char>(tag & 0xFF);
    // The low byte of the tag is its sign. It is swapped for '-' before the lookup, so a tag
    // ending in '[' (0x5B) is accepted only if the same upper three bytes ending in '-' (0x2D)
    // form a data tag.
    if ((sign == '[' || sign == ']') &&
        CLongChunkData::IsDataTag((tag & ~0xFFu) | static_cast<std::uint32_t>('-')))
        return new CLongChunkEnd(id, tag);
    return nullptr;
}

// The simple marks, made with their kind word; each kind enters its line here as it lands.
CMeasureChunk* createSimpleMark(std::uint32_t tag, std::uint32_t id, std::uint32_t kind)
{
    // The word is unsigned in the operation but signed for some marks, so 0xFFFFFFFF arrives as
    // -1. The pedal takes only its low 16 bits, and breath and expression marks ignore it.
    const auto code = static_cast<std::int32_t>(kind);
    switch (tag) {
    case makeTag("dyns"):
        return new CDynaSymbolChunk(id, code);
    case makeTag("temp"):
        return new CTempoSymbolChunk(id, code);
    case makeTag("fing"):
        return new CRehearsalChunk(id, code);
    case makeTag("brth"):
        return new CBreathChunk(id);
    case makeTag("expr"):
        return new CExpressionChunk(id);
    case makeTag("pedl"):
        return new CPedalChunk(id, static_cast<std::uint16_t>(kind));
    default:
        return nullptr;
    }
}

// What follows from an element arriving, leaving or moving: the order, the clefs and dynamics in force
// along the staff, the pitches and the times. A move under an event-times hold keeps the order, and with
// it the times, which are then owed.
void refreshMeasure(CMeasure* measure, std::uint32_t tag, bool moved = false)
{
    // A move can pass null here, since its element may stand in no measure.
    if (!measure)
        return;
    measure->SortChunks();
    if (CStaff* staff = measure->GetStaff()) {
        if (tag == makeTag("clef"))
            staff->UpdateClefLinks();
        else if (tag == makeTag("dyns"))
            staff->RelinkDynamics();
    }
    // Columns that arrive or move take the dynamics in force where they stand.
    if (tag != makeTag("dyns"))
        measure->ApplyDynamics();
    measure->RecomputePitches();
    // The hold is asked only for a move. Arrivals and departures compute the times at once, even
    // while a hold is open.
    if (!moved || !vl::EventTimesHold::Owe(measure))
        measure->ComputeEventTimes();
}

// The word that makes a deleted element again with its kind: a MIDI event's status (a meta type or the
// status byte of a system-exclusive message).
std::uint32_t extraValueOf(const CMeasureChunk* element)
{
    // The cast gives null for an element that is not a MIDI event, and the word is then 0.
    const auto* midi = dynamic_cast<const CMidiChunk*>(element);
    return midi ? midi->GetExtraValue() : 0;
}

// Nearly every element a respacing moves is a vertical event: it is compared first.
CMeasureChunk* elementAt(CScoreObject* object)
{
    return vl::likelyCast<CMeasureChunk, CVerticalEventChunk>(object);
}

} // namespace

namespace vl {

// The element does not exist yet, so only its id goes into the element level of the locator. The
// position is cut to the measure's end here, and the inverse copies the cut value.
MeasureChunkPresence::MeasureChunkPresence(CMeasure* measure, std::uint32_t tag, std::uint32_t position,
                                           std::uint32_t id, std::uint32_t word)
    : m_position(std::min(position, CMeasureChunk::kMeasureEnd)), m_tag(tag), m_word(word)
{
    SetTargetFromMeasure(measure);
    TargetIds()[kElementLevel] = id;
}

// Tag and position are read from the live element, so the operation must be built while the
// element still exists and stands where undo should return it.
MeasureChunkPresence::MeasureChunkPresence(CMeasureChunk* element, std::uint32_t word)
    : m_position(element->GetPosition()), m_tag(element->GetTag()), m_word(word)
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

bool MeasureChunkPresence::Insert(Factory factory, std::uint32_t tag, std::uint32_t id, CMeasure* measure,
                                  std::uint32_t position, std::uint32_t word)
{
    // Id 0 counts as no id. An id already in the measure is refused because later lookups by id
    // could not tell the two elements apart.
    if (!measure || id == 0 || measure->FindChunkById(id))
        return false;
    CMeasureChunk* element = factory(tag, id, word);
    if (!element)
        return false;
    element->SetPosition(std::min(position, CMeasureChunk::kMeasureEnd));
    element->AttachToMeasure(measure);
    refreshMeasure(measure, tag);
    return true;
}

bool MeasureChunkPresence::Remove(CMeasureChunk* element)
{
    CMeasure* measure = element ? element->GetMeasure() : nullptr;
    if (!measure)
        return false;
    // The tag is read before the detach, which deletes the element; the refresh still needs it to
    // choose between clef and dynamics links.
    const std::uint32_t tag = element->GetTag();
    element->DetachFromMeasure(measure, true, nullptr);
    refreshMeasure(measure, tag);
    return true;
}

bool MeasureChunkPresence::ExecuteInsert(Factory factory)
{
    // The id comes from the locator, so a redo makes the element under the same id and later
    // operations that name it still find it.
    const std::uint32_t id = GetTargetIds()[kElementLevel];
    if (!ResolveMainTarget() || !Insert(factory, m_tag, id, Target<CMeasure>(kMeasureLevel), m_position, m_word))
        return false;
    // Sorting by position cannot restore the order among elements at one position. If A stood
    // before B at 480 and was deleted, B's id is the follower, and A goes back in front of B.
    Target<CMeasure>(kMeasureLevel)->PlaceBefore(id, m_follower);
    return true;
}

bool MeasureChunkPresence::ExecuteRemove()
{
    if (!ResolveMainTarget())
        return false;
    CMeasureChunk* element = elementAt(Target<CScoreObject>(kElementLevel));
    // The element must still belong to the measure the locator names; otherwise nothing is
    // removed.
    if (!element || element->GetMeasure() != Target<CMeasure>(kMeasureLevel))
        return false;
    // The follower must be read before the removal, while the element still has a neighbour.
    // MakePartner copies it, so an inverse carries this value only when it is made after this
    // step.
    m_follower = element->GetMeasure()->GetFollowerId(element);
    return Remove(element);
}

} // namespace vl

COpMeasureChunkIns::COpMeasureChunkIns(CMeasure* measure, std::uint32_t tag, std::uint32_t position,
                                       std::uint32_t id, std::uint32_t extra)
    : MeasureChunkPresence(measure, tag, position, id, extra)
{
}

// Makes the element at once with no operation object, so no follower is kept and the order comes
// from the sort alone.
bool COpMeasureChunkIns::Apply(std::uint32_t tag, std::uint32_t id, CMeasure* measure, std::uint32_t position,
                               std::uint32_t extra)
{
    return Insert(createElement, tag, id, measure, position, extra);
}

bool COpMeasureChunkIns::Execute()
{
    return ExecuteInsert(createElement);
}

COperation* COpMeasureChunkIns::CreateInverse() const
{
    // Depth 1, as in the delete's own constructor: a delete has to reach the element itself, not
    // just the measure.
    return MakePartner<COpMeasureChunkDel>(1);
}

COpMeasureChunkDel::COpMeasureChunkDel(CMeasureChunk* element)
    : MeasureChunkPresence(element, extraValueOf(element))
{
}

// A null element, or one without a measure, gives false and changes nothing.
bool COpMeasureChunkDel::Apply(CMeasureChunk* element)
{
    return Remove(element);
}

bool COpMeasureChunkDel::Execute()
{
    return ExecuteRemove();
}

COperation* COpMeasureChunkDel::CreateInverse() const
{
    // Depth 0, because the element is gone when the insert runs and only the measure can be
    // resolved.
    return MakePartner<COpMeasureChunkIns>(0);
}

// The kind comes before position and id here but last in the base. All are plain 32-bit words, so
// the compiler does not notice swapped arguments.
COpSimpleMeasureChunkIns::COpSimpleMeasureChunkIns(CMeasure* measure, std::uint32_t tag, std::uint32_t kind,
                                                   std::uint32_t position, std::uint32_t id)
    : MeasureChunkPresence(measure, tag, position, id, kind)
{
}

// Takes id before position, the reverse of the constructor's order.
bool COpSimpleMeasureChunkIns::Apply(CMeasure* measure, std::uint32_t tag, std::uint32_t kind,
                                     std::uint32_t id, std::uint32_t position)
{
    return Insert(createSimpleMark, tag, id, measure, position, kind);
}

bool COpSimpleMeasureChunkIns::Execute()
{
    return ExecuteInsert(createSimpleMark);
}

COperation* COpSimpleMeasureChunkIns::CreateInverse() const
{
    return MakePartner<COpSimpleMeasureChunkDel>(1);
}

// The caller supplies the kind, since nothing here reads it from the element; it must be the
// current one, or undo brings back a different mark.
COpSimpleMeasureChunkDel::COpSimpleMeasureChunkDel(CMeasureChunk* element, std::uint32_t kind)
    : MeasureChunkPresence(element, kind)
{
}

bool COpSimpleMeasureChunkDel::Execute()
{
    return ExecuteRemove();
}

COperation* COpSimpleMeasureChunkDel::CreateInverse() const
{
    return MakePartner<COpSimpleMeasureChunkIns>(0);
}

// The old position is read from the element, so the operation must be built before the element
// moves.
COpMeasureChunkMove::COpMeasureChunkMove(CMeasureChunk* element, std::uint32_t position)
    : m_position(std::min(position, CMeasureChunk::kMeasureEnd)), m_oldPosition(element->GetPosition())
{
    SetMergeKind(kMergeKind);
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

bool COpMeasureChunkMove::Apply(CMeasureChunk* element, std::uint32_t position)
{
    if (!element)
        return false;
    element->SetPosition(std::min(position, CMeasureChunk::kMeasureEnd));
    refreshMeasure(element->GetMeasure(), element->GetTag(), true);
    return true;
}

bool COpMeasureChunkMove::Execute()
{
    if (!ResolveMainTarget())
        return false;
    // elementAt gives null when the target is no measure element, and Apply then returns false.
    return Apply(elementAt(Target<CScoreObject>(kElementLevel)), m_position);
}

COperation* COpMeasureChunkMove::CreateInverse() const
{
    auto* inverse = new COpMeasureChunkMove();
    CopyTargetTo(*inverse);
    inverse->Reset();
    inverse->SetMergeKind(kMergeKind);
    // The two positions trade places: the inverse of 0 to 480 goes from 480 to 0.
    inverse->m_position = m_oldPosition;
    inverse->m_oldPosition = m_position;
    return inverse;
}

bool COpMeasureChunkMove::CanMerge(const COperation& other) const
{
    const auto* later = dynamic_cast<const COpMeasureChunkMove*>(&other);
    // Moves join only when the later one starts where this one ends. 0 to 120 and 120 to 240 join;
    // 0 to 120 and 130 to 240 stay apart.
    return later && IsSameTarget(*later) && later->m_oldPosition == m_position;
}

void COpMeasureChunkMove::Merge(COperation* other)
{
    // The old position stays, so 0 to 120 joined with 120 to 240 undoes straight to 0. The cast
    // relies on CanMerge having accepted the other operation, which is deleted here and must not
    // be used afterwards.
    m_position = static_cast<COpMeasureChunkMove*>(other)->m_position;
    delete other;
}

COpMeasureChunkMoves::COpMeasureChunkMoves(CMeasure* measure, std::vector<Move> moves)
    : m_moves(std::move(moves))
{
    SetTargetFromMeasure(measure);
}

bool COpMeasureChunkMoves::Execute()
{
    if (!ResolveMainTarget())
        return false;
    const CMeasure* measure = Target<CMeasure>(kMeasureLevel);
    // As in the respacing that made the moves, the measure's pitch pass runs once, after the last.
    const vl::PitchPassHold pitchPasses;
    for (const Move& move : m_moves) {
        // Each element is looked up by id on every run, so the list stays valid when an element
        // was deleted and made again in between.
        CMeasureChunk* element = elementAt(measure->FindChunkById(move.id));
        if (!element)
            return false;
        // Elements already in place are skipped, so the first run does not refresh the measure for
        // them.
        if (element->GetPosition() != move.to)
            COpMeasureChunkMove::Apply(element, move.to);
    }
    return true;
}

COperation* COpMeasureChunkMoves::CreateInverse() const
{
    auto* inverse = new COpMeasureChunkMoves();
    CopyTargetTo(*inverse);
    inverse->Reset();
    // Both the order and the direction turn round: (7, 0 to 10), (8, 10 to 20) becomes (8, 20 to
    // 10), (7, 10 to 0).
    inverse->m_moves.assign(m_moves.rbegin(), m_moves.rend());
    for (Move& move : inverse->m_moves)
        std::swap(move.from, move.to);
    return inverse;
}

COpMeasureChunkChangeMeasure::COpMeasureChunkChangeMeasure(CMeasureChunk* element, CMeasure* measure)
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
    // Fills the second locator with the destination, beside the main one that names the present
    // measure and the element.
    SetTargetFromMeasure(measure, m_newIds, m_newPointers);
}

void COpMeasureChunkChangeMeasure::Reset()
{
    CScoreAtomOperation::Reset();
    // The ids of the second locator stay; only its pointers are dropped, so the destination is
    // found again by id.
    m_newPointers = {};
}

bool COpMeasureChunkChangeMeasure::Apply(CMeasureChunk* element, CMeasure* measure)
{
    CMeasure* old = element ? element->GetMeasure() : nullptr;
    // Refused before anything is detached, so an element is never left without a measure by a move
    // that cannot finish.
    if (!old || !measure || old == measure || measure->FindChunkById(element->GetId()))
        return false;
    // Passing false keeps the object alive, unlike Remove; it is attached again on the next line.
    element->DetachFromMeasure(old, false, nullptr);
    element->AttachToMeasure(measure);
    // Both measures are refreshed, as one lost an element and the other gained one.
    refreshMeasure(old, element->GetTag());
    refreshMeasure(measure, element->GetTag());
    return true;
}

bool COpMeasureChunkChangeMeasure::Execute()
{
    if (!ResolveMainTarget())
        return false;
    CMeasureChunk* element = elementAt(Target<CScoreObject>(kElementLevel));
    if (!element || element->GetMeasure() != Target<CMeasure>(kMeasureLevel))
        return false;
    // The second locator is resolved to depth 0, because it names a measure and no element.
    if (!ResolveTarget(GetScore(), m_newIds, m_newPointers, 0))
        return false;
    return Apply(element, static_cast<CMeasure*>(m_newPointers[kMeasureLevel]));
}

COperation* COpMeasureChunkChangeMeasure::CreateInverse() const
{
    auto* inverse = new COpMeasureChunkChangeMeasure();
    CopyTargetTo(*inverse);
    const std::uint32_t elementId = GetTargetIds()[kElementLevel];
    // The main locator takes the new measure, keeping the element's id; the second names the old one.
    inverse->TargetIds() = m_newIds;
    // With element 9 going from measure 4 to 5, the inverse's main locator names measure 5 and
    // element 9, and its second names measure 4 and element 0.
    inverse->TargetIds()[kElementLevel] = elementId;
    inverse->m_newIds = GetTargetIds();
    inverse->m_newIds[kElementLevel] = 0;
    inverse->Reset();
    return inverse;
}

CVerticalEventChunk* InsertVerticalEvent(CUndoTransaction* transaction, CMeasure* measure,
                                         std::uint32_t position)
{
    if (!transaction || !measure)
        return nullptr;
    const std::uint32_t id = transaction->NewObjectId();
    const std::uint32_t tag = makeTag("vert");
    // Without undo the same insert runs directly, so both ways give the same element under the
    // same id.
    const bool done = measure->RecordsUndo(transaction)
                          ? transaction->Execute(new COpMeasureChunkIns(measure, tag, position, id, 0))
                          : COpMeasureChunkIns::Apply(tag, id, measure, position, 0);
    // Neither way returns the element, so it is fetched by its new id.
    return done ? dynamic_cast<CVerticalEventChunk*>(measure->FindChunkById(id)) : nullptr;
}
