/*
 * Holds the elements of one staff within one system, ordered by position, and keeps the clef, key
 * signature and dynamics that apply to them. Loading takes two steps: Read stores ids in pending
 * lists, then ResolveLinks and ResolveLinkAt turn them into pointers as objects turn up, and
 * AfterLoad sorts the result. A measure is held from two sides, by its system at the staff's slot
 * and by its staff at the system's slot, so attaching and detaching must touch both. Sign links
 * are two-sided as well, which is why they change through their setters. The Change functions pick
 * between an undo operation and a direct change by one shared test.
 */
#include "score/Measure.h"

#include "elements/ClefChunk.h"
#include "elements/DurationChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/OpMeasureCreate.h"
#include "elements/OpMeasureValues.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiElementTwins.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTwinBuilder.h"
#include "platform/core/ExactCast.h"
#include "platform/core/Log.h"
#include "score/MeasureChunk.h"
#include "score/PitchPassHold.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/SpacingPass.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <utility>

using vl::makeTag;

namespace {

// Columns by their tags: "vert" is made only as a CVerticalEventChunk and "vis~" only as a CVisitingVe,
// both columns. Walks over every element of a measure ask this often: cheaper than a dynamic_cast.
CVeBaseChunk* asColumn(CMeasureChunk* element)
{
    const std::uint32_t tag = element->GetTag();
    return tag == makeTag("vert") || tag == makeTag("vis~") ? static_cast<CVeBaseChunk*>(element) : nullptr;
}

// Indexes into m_linkIds, not the order of the record: there the key signature's id comes third
// and the element ids stand at the very end.
enum MeasurePendingList { kMeasureSystemList = 0, kMeasureStaffList = 1, kChunkList = 2, kKeyList = 3 };

// Line counts beyond this only come from damaged files; drawing and layout loop over the lines.
constexpr std::int32_t kMaxLines = 32;

// The element kinds that a measure's record may list.
bool isMeasureElementTag(std::uint32_t tag)
{
    // Columns first: they are most of what a measure lists.
    static constexpr std::uint32_t kTags[] = {
        makeTag("vert"), makeTag("meta"), makeTag("sysx"), makeTag("text"), makeTag("pedl"), makeTag("pchg"),
        makeTag("ped^"), makeTag("tri["), makeTag("tri]"), makeTag("tup["), makeTag("tup]"), makeTag("temk"),
        makeTag("temp"), makeTag("slu["), makeTag("slu]"), makeTag("oss["), makeTag("oss]"), makeTag("cre["),
        makeTag("cre]"), makeTag("expr"), makeTag("kepr"), makeTag("fing"), makeTag("guch"), makeTag("dyn["),
        makeTag("dyn]"), makeTag("dyns"), makeTag("ctrl"), makeTag("bend"), makeTag("clef"), makeTag("brth"),
        makeTag("chpr"), makeTag("al8["), makeTag("al8]"), makeTag("acc["), makeTag("acc]"),
    };
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

bool isClef(const CMeasureChunk* element)
{
    return element->GetTag() == makeTag("clef");
}

// The cheap tag test comes first, so the dynamic_cast runs only for elements tagged as clefs; one
// with that tag but another class still gives null.
CClefChunk* asClef(CMeasureChunk* element)
{
    return isClef(element) ? dynamic_cast<CClefChunk*>(element) : nullptr;
}

} // namespace

CMeasure::CMeasure(std::uint32_t id) : CScoreObject(makeTag("meas"), id) {}

// The measure leaves its staff and system first, then deletes its elements, and last gives up its
// links to clefs, dynamics and key signature.
CMeasure::~CMeasure()
{
    if (m_staff)
        m_staff->ForgetMeasure(this);
    if (m_system)
        if (const int slot = m_system->IndexOfMeasure(this); slot >= 0)
            m_system->TakeMeasureAt(slot);
    // Elements may call back (a clef clears this measure's links): the list is emptied first.
    const auto chunks = std::move(m_chunks);
    m_chunks.clear();
    for (CMeasureChunk* element : chunks)
        delete element;
    // Passing null makes each setter tell the linked sign to drop its reference to this measure;
    // otherwise a sign that outlives the measure would keep a dangling pointer.
    SetStartClef(nullptr);
    SetEndClef(nullptr);
    SetStartDynamics(nullptr);
    SetEndDynamics(nullptr);
    // The field is cleared before the call, so a callback from the key signature finds no link
    // left to undo.
    if (CKeySignatureChunk* key = std::exchange(m_keySignature, nullptr))
        key->RemoveMeasure(this, true, nullptr);
}

// For the lists that hold a single id; an empty list reads as 0.
std::uint32_t CMeasure::PendingId(int list) const
{
    const auto ids = GetLinkList(list);
    return ids.empty() ? 0 : ids.front();
}

// The order and widths must match WriteRecord field by field. Values that came with later versions
// are read only from files that have them: a file of version 570 supplies the staff position, but
// its line count, bottom line and hidden lines keep the values the object already had.
void CMeasure::Read(CScoreReadStream& stream)
{
    m_linkIds.reset(4);
    m_linkIds.assign(kMeasureSystemList, 1, stream.ReadU32());
    m_linkIds.assign(kMeasureStaffList, 1, stream.ReadU32());
    m_linkIds.assign(kKeyList, 1, stream.ReadU32());
    m_spaceAbove = static_cast<std::int32_t>(stream.ReadU32());
    m_spaceBelow = static_cast<std::int32_t>(stream.ReadU32());
    m_spacing = stream.ReadU16();
    const std::uint16_t version = stream.GetVersion();
    if (version >= 518)
        m_staffPosition = stream.ReadU32();
    if (version >= 576) {
        m_bottomLine = static_cast<std::int32_t>(stream.ReadU32());
        m_lineCount = static_cast<std::int32_t>(stream.ReadU32());
        // Counts of 0 and 32 pass, -1 and 33 do not. The bottom line is replaced together with the
        // count because it depends on it, by the same formula as in SetStaffLines.
        if (m_lineCount < 0 || m_lineCount > kMaxLines) {
            VL_LOG_WARNING("measure %u: %d staff lines taken as %d", GetId(), m_lineCount, kDefaultLines);
            m_lineCount = kDefaultLines;
            m_bottomLine = kBottomLineBase - kDefaultLines;
        }
    }
    if (version >= 580)
        m_hiddenLines = stream.ReadU32();
    m_recogRect.Read(stream);
    m_shown = stream.ReadBool() ? 1 : 0;
    m_repeatLast = stream.ReadBool() ? 1 : 0;
    stream.ReadU32List(m_linkIds, kChunkList);
}

// Fills the grid ids without a record being read. The lists are reset only when they are not yet
// set up, so element ids added earlier survive this call, and a key signature id already stored is
// not overwritten by 0.
void CMeasure::SetPendingGrid(std::uint32_t staffId, std::uint32_t systemId)
{
    if (m_linkIds.count() != 4)
        m_linkIds.reset(4);
    m_linkIds.assign(kMeasureSystemList, 1, systemId);
    m_linkIds.assign(kMeasureStaffList, 1, staffId);
    if (GetLinkList(kKeyList).empty())
        m_linkIds.assign(kKeyList, 1, 0);
}

void CMeasure::AddPendingChunkId(std::uint32_t id)
{
    // The lists must exist before an id can be appended; ids of 0 stand in for the grid until
    // SetPendingGrid gives the real ones.
    if (m_linkIds.count() != 4)
        SetPendingGrid(0, 0);
    m_linkIds.append(kChunkList, id);
}

void CMeasure::SetPendingKeySignatureId(std::uint32_t id)
{
    if (m_linkIds.count() != 4)
        SetPendingGrid(0, 0);
    m_linkIds.assign(kKeyList, 1, id);
}

// An object is taken only when both its tag and its id match a pending entry; others are ignored,
// so it can be offered any object. System and staff are left alone once the measure has one.
void CMeasure::ResolveLinks(CScoreObject* object)
{
    const std::uint32_t tag = object->GetTag();
    const std::uint32_t id = object->GetId();
    if (tag == makeTag("syst") && id == PendingId(kMeasureSystemList)) {
        // As for the row: the column places the measure, which makes both sides agree.
        if (auto* system = dynamic_cast<CSystem*>(object); system && !m_system)
            system->ResolveLinks(this);
    } else if (tag == makeTag("staf") && id == PendingId(kMeasureStaffList)) {
        // The link is made by the row placing the measure in its slot, so that both sides always agree
        // (a damaged file may name a row that does not list the measure, or list it in another row).
        if (auto* staff = vl::exactCast<CStaff>(object); staff && !m_staff)
            staff->ResolveLinks(this);
    } else if (tag == makeTag("kysg") && id == PendingId(kKeyList)) {
        // The link is made from the key signature's side; m_keySignature is not set here.
        if (auto* key = dynamic_cast<CKeySignatureChunk*>(object))
            key->AddMeasure(this);
    } else if (isMeasureElementTag(tag) && HasLinkId(kChunkList, id)) {
        if (auto* element = vl::likelyCast<CMeasureChunk, CVerticalEventChunk>(object))
            TakeLoadedChunk(element);
    }
}

void CMeasure::ResolveLinkAt(int list, size_t /*index*/, CScoreObject* object)
{
    // An element met at its place in the element list is known to be listed there: the list is not
    // searched for it again. No element tag is one of the kinds the other lists name.
    if (list == kChunkList && isMeasureElementTag(object->GetTag())) {
        if (auto* element = vl::likelyCast<CMeasureChunk, CVerticalEventChunk, CLongChunkEnd>(object))
            TakeLoadedChunk(element);
        // The object is finished with even if the cast or the claim failed: ResolveLinks would
        // only try the same again.
        return;
    }
    ResolveLinks(object);
}

// Returns false when the element belongs to another measure or is listed here already, true when
// it was taken. The list is not sorted here; AfterLoad does that once.
bool CMeasure::TakeLoadedChunk(CMeasureChunk* element)
{
    // A damaged file may name one element in two measures: the first claim wins, so that no element is
    // ever listed by a measure it does not name as its owner.
    if (element->GetMeasure() && element->GetMeasure() != this) {
        VL_LOG_WARNING("measure %u: element %u already belongs to measure %u", GetId(), element->GetId(),
                       element->GetMeasure()->GetId());
        return false;
    }
    // Guards against a record that names an id twice and against an object offered more than once;
    // a double entry would be deleted twice by the destructor.
    if (std::find(m_chunks.begin(), m_chunks.end(), element) != m_chunks.end())
        return false;
    // The record names the elements: room for them all at the first, not a list grown one by one.
    if (m_chunks.empty())
        m_chunks.reserve(GetLinkList(kChunkList).size());
    // A false result from AttachToMeasure means the element has not been entered in the list, so
    // the caller must do it. InsertChunk follows the same rule.
    if (!element->AttachToMeasure(this, CMeasureChunk::Join::kLoaded))
        m_chunks.push_back(element);
    return true;
}

// A pointer to a system is not enough: the system must also hold the measure in one of its slots.
bool CMeasure::HasOwner() const
{
    return m_system && m_system->IndexOfMeasure(this) >= 0;
}

// Loaded elements stand in the order in which they were resolved. GetClefAt and GetOwnStartClef
// stop at the first position beyond the one they want, so they depend on this sort.
void CMeasure::AfterLoad()
{
    SortChunks();
}

// The measure itself is not added. A key signature shared by several measures is added by its
// owner alone, so it does not appear once for each of them.
void CMeasure::AppendToList(CScoreObjectList& list)
{
    for (CMeasureChunk* element : m_chunks)
        element->AppendToList(list);
    if (HasOwnKeySignature())
        m_keySignature->AppendToList(list);
}

// Collects the elements to store, writes the measure's record with their ids, then writes the
// records of those same elements, so that ids and records agree. With markedOnly the selected
// elements are taken, except metas, plus the measure's own clef at position 0 whether or not it is
// selected.
bool CMeasure::WriteRecord(CScoreWriteStream& stream, bool markedOnly)
{
    CClefChunk* ownClef = markedOnly ? GetOwnStartClef() : nullptr;
    std::vector<CMeasureChunk*> written;
    // The clef goes in ahead of the loop, which then passes over it; otherwise it would be listed
    // twice.
    if (ownClef)
        written.push_back(ownClef);
    for (CMeasureChunk* element : m_chunks) {
        // Spanner pieces are rebuilt from their data and visiting copies from their owners: no kind whose
        // tag ends in '~' is ever stored.
        if (element->IsSpannerElement() || (element->GetTag() & 0xFF) == '~')
            continue;
        if (!markedOnly) {
            written.push_back(element);
        } else if (element != ownClef && element->GetTag() != makeTag("meta") && element->IsShownSelected()) {
            written.push_back(element);
        }
    }
    const bool ownKey = HasOwnKeySignature();

    // From here the fields follow the order in Read, without version tests: the record has the
    // full form that Read expects from version 580 on.
    stream.BeginRecord(GetTag(), GetId());
    stream.Write(m_system ? m_system->GetId() : 0u);
    stream.Write(m_staff ? m_staff->GetId() : 0u);
    // A measure governed by a key signature that another measure owns stores 0 here.
    stream.Write(ownKey ? m_keySignature->GetId() : 0u);
    stream.Write(static_cast<std::uint32_t>(m_spaceAbove));
    stream.Write(static_cast<std::uint32_t>(m_spaceBelow));
    stream.Write(static_cast<std::uint16_t>(m_spacing));
    stream.Write(m_staffPosition);
    stream.Write(static_cast<std::uint32_t>(m_bottomLine));
    stream.Write(static_cast<std::uint32_t>(m_lineCount));
    stream.Write(m_hiddenLines);
    m_recogRect.Write(stream);
    stream.Write(m_shown);
    stream.Write(m_repeatLast);
    // More ids than a count can say cannot fit a record either: EndRecord refuses it.
    stream.Write(static_cast<std::uint16_t>(written.size()));
    for (const CMeasureChunk* element : written)
        stream.Write(element->GetId());
    if (!stream.EndRecord())
        return false;
    for (CMeasureChunk* element : written)
        if (!element->WriteRecord(stream, markedOnly))
            return false;
    if (ownKey && (!markedOnly || m_keySignature->IsShownSelected()))
        return m_keySignature->WriteRecord(stream, markedOnly);
    return true;
}

// Places the measure in both holders and lets it take over the signs in force at the end of the
// measure before it. The slots are filled only when both system and staff are given.
void CMeasure::AttachToGrid(CSystem* system, CStaff* staff)
{
    m_system = system;
    m_staff = staff;
    if (system && staff)
        system->SetMeasureAt(staff->GetIndex(), this);
    if (staff && system)
        staff->SetMeasureAt(static_cast<int>(system->GetIndex()), this);
    m_shown = 0;
    // The lookup goes through m_system and the staff's index, so it must follow the assignments
    // above. Start and end clef are both the previous measure's end clef, since no clef change
    // inside this measure has been taken into account yet.
    if (CMeasure* previous = GetPrevMeasure()) {
        if (CKeySignatureChunk* key = previous->GetKeySignature())
            key->AddMeasure(this);
        SetStartClef(previous->GetEndClef());
        SetEndClef(previous->GetEndClef());
    }
    if (CMidiSystem* twin = system ? system->GetMidiSystem() : nullptr)
        CreateMidiMeasureForMeasure(*this, *twin);
}

// Empties the measure but leaves it in the grid. The elements go into the removed list when one is
// given, otherwise they are deleted.
void CMeasure::ClearDirect(CScoreObjectList* removed, bool hide)
{
    while (!m_chunks.empty()) {
        CMeasureChunk* element = m_chunks.back();
        // An element that refuses to leave is taken out all the same: the loop always ends.
        if (!element->DetachFromMeasure(this, false, nullptr))
            m_chunks.pop_back();
        if (removed)
            removed->Append(element);
        else
            delete element;
    }
    SetRepeatLast(false);
    if (hide)
        m_shown = 0;
}

// With undo set the transaction must not be null, as it is used without a test. Without undo the
// call ends in "delete this", so the caller must not touch the measure afterwards.
void CMeasure::RemoveFromGrid(CUndoTransaction* transaction, bool undo)
{
    if (undo) {
        transaction->Execute(new COpHideMeasure(this, true));
        transaction->Execute(new COpMeasureDel(this));
    } else {
        DetachFromGrid(nullptr);
    }
}

// Cuts the measure out of both holders and then destroys it. The MIDI counterpart goes first,
// while the links to system and staff still stand.
void CMeasure::DetachFromGrid(CScoreObjectList* removed)
{
    RemoveMidiMeasureOfMeasure(*this);
    if (m_system)
        if (const int slot = m_system->IndexOfMeasure(this); slot >= 0)
            m_system->TakeMeasureAt(slot);
    if (m_staff) {
        // The slot is set to null rather than removed, so later measures of the staff keep their
        // indexes and stay in line with their systems.
        if (const int slot = m_staff->IndexOfMeasure(this); slot >= 0)
            m_staff->SetMeasureAt(slot, nullptr);
        m_staff = nullptr;
    }
    Destroy(removed);
}

void CMeasure::Destroy(CScoreObjectList* removed)
{
    // Only a system that holds the measure gives up a slot: never slot -1. A measure that outlives this
    // call in a removed list keeps no link to a system that may go before it.
    if (m_system)
        if (const int slot = m_system->IndexOfMeasure(this); slot >= 0)
            m_system->TakeMeasureAt(slot);
    m_system = nullptr;
    SetStartClef(nullptr);
    SetEndClef(nullptr);
    if (CKeySignatureChunk* key = std::exchange(m_keySignature, nullptr))
        key->RemoveMeasure(this, true, removed);
    // Given a list, the measure lives on in it; without one it deletes itself, so nothing may read
    // a member after this point.
    if (removed)
        removed->Append(this);
    else
        delete this;
}

// Sets only the measure's own side and the shown flag; it does not put the measure into a slot of
// the system.
void CMeasure::SetSystem(CSystem* system, bool shown)
{
    m_system = system;
    m_shown = shown ? 1 : 0;
}

CSystemManager* CMeasure::GetSystemManager() const
{
    return m_system ? m_system->GetManager() : nullptr;
}

// With a staff, the answer is the place along that staff; without one, it is the slot within the
// system, which counts staves instead. It is -1 when neither is set.
int CMeasure::GetIndex() const
{
    if (m_staff)
        return m_staff->IndexOfMeasure(this);
    return m_system ? m_system->IndexOfMeasure(this) : -1;
}

namespace {

// The slot of a measure in its system: the staff's index word, or where the system holds it.
int staffSlot(const CMeasure& measure)
{
    if (measure.GetStaff()) {
        const int index = measure.GetStaff()->GetIndex();
        // The staff's marker for "no index" becomes -1, so callers have a single failure value to
        // test.
        return index == CSystemManager::kNotFound ? -1 : index;
    }
    return measure.GetSystem() ? measure.GetSystem()->IndexOfMeasure(&measure) : -1;
}

} // namespace

// Looks in the same slot of the next system: from slot 2 of one system to slot 2 of the following
// one. Null at the last system, for an empty slot, or when the measure's own slot is unknown.
CMeasure* CMeasure::GetNextMeasure() const
{
    const int slot = staffSlot(*this);
    CSystem* next = m_system ? m_system->GetNextSystem() : nullptr;
    return slot < 0 || !next ? nullptr : next->GetMeasureAt(slot);
}

CMeasure* CMeasure::GetPrevMeasure() const
{
    const int slot = staffSlot(*this);
    CSystem* previous = m_system ? m_system->GetPreviousSystem() : nullptr;
    return slot < 0 || !previous ? nullptr : previous->GetMeasureAt(slot);
}

// Without skipNotLaidOut only the adjoining slot counts, and an empty one gives null. With it the
// search passes over empty slots and measures that are not laid out. If slot 1 is empty and slot 2
// is laid out, then from slot 0 the first way gives null and the second gives slot 2.
CMeasure* CMeasure::GetMeasureBelow(bool skipNotLaidOut) const
{
    // A measure its system does not hold has no neighbours (no search from slot -1).
    const int slot = m_system ? m_system->IndexOfMeasure(this) : -1;
    if (slot < 0)
        return nullptr;
    for (int i = slot + 1; i < m_system->GetMeasureCount(); ++i) {
        CMeasure* measure = m_system->GetMeasureAt(i);
        if (measure && (!skipNotLaidOut || measure->IsLaidOut()))
            return measure;
        if (!skipNotLaidOut)
            return nullptr;
    }
    return nullptr;
}

// The same search as GetMeasureBelow, run towards slot 0.
CMeasure* CMeasure::GetMeasureAbove(bool skipNotLaidOut) const
{
    const int slot = m_system ? m_system->IndexOfMeasure(this) : -1;
    if (slot < 0)
        return nullptr;
    for (int i = slot - 1; i >= 0; --i) {
        CMeasure* measure = m_system->GetMeasureAt(i);
        if (measure && (!skipNotLaidOut || measure->IsLaidOut()))
            return measure;
        if (!skipNotLaidOut)
            return nullptr;
    }
    return nullptr;
}

LONG CMeasure::GetSystemWidth() const
{
    return m_system ? m_system->GetJustifiedWidth() : 0;
}

LONG CMeasure::GetSystemNominalWidth() const
{
    return m_system ? m_system->GetNominalWidth() : 0;
}

LONG CMeasure::GetSystemLeftPart() const
{
    return m_system ? m_system->GetLeadingPart() : 0;
}

// What remains between the leading and trailing parts: 1000 wide with 200 and 50 taken off leaves
// 750. The result can fall to zero or below, so callers that divide by it must test it first.
LONG CMeasure::GetSystemInnerWidth() const
{
    return m_system ? m_system->GetJustifiedWidth() - m_system->GetTrailingPart() - m_system->GetLeadingPart()
                    : 0;
}

namespace {

// A change is recorded only for a measure that hangs in a whole score, with a staff and a system
// whose manager has a part. Otherwise, as for a measure still being built, the change is applied
// directly even if the transaction keeps undo.
bool recordsUndo(const CUndoTransaction* transaction, const CMeasure& measure)
{
    return transaction && transaction->KeepsUndo() && measure.GetSystemManager() &&
           measure.GetSystemManager()->GetPart() && measure.GetStaff();
}

} // namespace

bool CMeasure::RecordsUndo(const CUndoTransaction* transaction) const
{
    return recordsUndo(transaction, *this);
}

void CMeasure::ChangeVisibility(CUndoTransaction* transaction, bool hidden)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpHideMeasure(this, hidden));
    else
        COpHideMeasure::Apply(this, 0, hidden);
}

void CMeasure::ChangeRepeatLast(CUndoTransaction* transaction, bool repeat)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpMeasureMakeRepeatLast(this, repeat));
    else
        COpMeasureMakeRepeatLast::Apply(this, 0, repeat);
}

// The index is the one used by GetParam and SetParam.
void CMeasure::ChangeParam(CUndoTransaction* transaction, int index, std::int32_t value)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpMeasureParam(this, index, value));
    else
        COpMeasureParam::Apply(this, index, value);
}

void CMeasure::ChangeRecogRect(CUndoTransaction* transaction, const CRecogRect& area)
{
    if (recordsUndo(transaction, *this))
        transaction->Execute(new COpMeasureRecogRect(this, area));
    else
        COpMeasureRecogRect::Apply(this, 0, area);
}

// The numbering must stay the same as in SetParam, because COpMeasureParam carries only an index
// and a value. Unsigned fields pass through as the same 32 bits, and an unknown index gives 0.
std::int32_t CMeasure::GetParam(int index) const
{
    switch (index) {
    case 0:
        return m_spaceAbove;
    case 1:
        return m_spaceBelow;
    case 2:
        return static_cast<std::int32_t>(m_spacing);
    case 3:
        return static_cast<std::int32_t>(m_staffPosition);
    case 4:
        return m_lineCount;
    case 5:
        return m_bottomLine;
    case 6:
        return static_cast<std::int32_t>(m_hiddenLines);
    default:
        return 0;
    }
}

void CMeasure::SetParam(int index, std::int32_t value)
{
    switch (index) {
    case 0:
        m_spaceAbove = value;
        break;
    case 1:
        m_spaceBelow = value;
        break;
    case 2:
        m_spacing = static_cast<std::uint32_t>(value);
        break;
    case 3:
        m_staffPosition = static_cast<std::uint32_t>(value);
        break;
    case 4:
        // Out of range counts are pulled to the nearest limit, 40 to 32 and -3 to 0, where Read
        // falls back to the default. The bottom line is a parameter of its own and does not
        // follow.
        m_lineCount = std::clamp(value, 0, kMaxLines);
        break;
    case 5:
        m_bottomLine = value;
        break;
    case 6:
        m_hiddenLines = static_cast<std::uint32_t>(value);
        break;
    default:
        break;
    }
}

// Sets count, hidden lines and bottom line together so that they fit each other. Two lines are
// kept as three with the middle one hidden: the mask 2 sets bit 1, and the two lines that remain
// stand two spaces apart.
void CMeasure::SetStaffLines(int count)
{
    count = std::clamp(count, 0, static_cast<int>(kMaxLines));
    m_lineCount = count == 2 ? 3 : count;
    m_hiddenLines = count == 2 ? 2u : 0u;
    m_bottomLine = kBottomLineBase - m_lineCount;
}

int CMeasure::GetVisibleStaffLineCount() const
{
    if (m_hiddenLines == 0 || m_lineCount < 1)
        return m_lineCount;
    // Only bits of existing lines may count. With 3 lines the mask is binary 111; hidden lines of
    // 2 match one bit, which leaves 2 visible. The shift is done in 64 bits because shifting a
    // 32-bit value by 32, the highest line count, is undefined.
    const std::uint64_t lines = (std::uint64_t(1) << m_lineCount) - 1;
    return m_lineCount - std::popcount(m_hiddenLines & lines);
}

// String 0 is the lowest. Fret 3 on it gives 52 + 3 = 55 with six lines, and an octave less, 43,
// with any other line count. A string outside 0 to 5 gives -1; the fret is not checked.
int CMeasure::GetTabPitch(int string, int fret) const
{
    static constexpr int kOpenStrings[] = {52, 57, 62, 67, 71, 76};
    if (string < 0 || string >= static_cast<int>(std::size(kOpenStrings)))
        return -1;
    return kOpenStrings[string] + fret - (m_lineCount == 6 ? 0 : 12);
}

// Without a staff this is false, as are the two questions that follow.
bool CMeasure::IsTablature() const
{
    return m_staff && m_staff->IsTablatureStaff();
}

bool CMeasure::IsPercussion() const
{
    return m_staff && m_staff->IsPercussionStaff();
}

bool CMeasure::IsOnOssiaStaff() const
{
    return m_staff && m_staff->GetOssiaKind() != 0;
}

// One spacing unit as a share of the system's nominal width, where 32768 stands for the whole
// width. A spacing of 80 gives 80 * 9 / 8 = 90; in a width of 9000 that is 327.68, cut to 327.
// Without a system the width is 0 and so is the answer.
int CMeasure::GetSpacingUnitPos() const
{
    const LONG width = GetSystemNominalWidth();
    if (width <= 0)
        return 0;
    const std::int32_t unit = static_cast<std::int32_t>(m_spacing) * 9 / 8;
    return static_cast<int>(unit / static_cast<double>(width) * 32768.0);
}

// The same scale over the inner width and with the default spacing; the measure's own m_spacing
// plays no part.
int CMeasure::GetInnerSpacingUnitPos() const
{
    const LONG width = GetSystemInnerWidth();
    if (width <= 0)
        return 0;
    return static_cast<int>(kDefaultSpacing * 9 / 8 / static_cast<double>(width) * 32768.0);
}

// Adds the element and restores the order; the result is true in every case. MIDI twins are made
// only when the element is entered in the list here, so a repeated insert makes no second set but
// still sorts it to its current position.
bool CMeasure::InsertChunk(CMeasureChunk* element)
{
    if (!element->AttachToMeasure(this) &&
        std::find(m_chunks.begin(), m_chunks.end(), element) == m_chunks.end()) {
        m_chunks.push_back(element);
        MakeMidiTwinsOfElement(element);
    }
    SortChunks();
    return true;
}

// Expects the element to name this measure as its owner already and otherwise does nothing. It
// neither looks for a double entry nor sorts, so the caller must see to both.
void CMeasure::InsertLoadedChunk(CMeasureChunk* element)
{
    if (element->GetMeasure() != this)
        return;
    m_chunks.push_back(element);
    MakeMidiTwinsOfElement(element);
}

// Runs in two rounds. The outer call asks the element to detach; the element clears its owner and
// calls back, and the inner call, whose own detach request is refused, does the removal below. The
// outer call then just returns true.
bool CMeasure::RemoveChunk(CMeasureChunk* element, bool deleteIt, CScoreObjectList* removed)
{
    // The element's detach calls back here; only the inner call finds the owner already cleared.
    if (element->DetachFromMeasure(this, deleteIt, removed))
        return true;
    auto found = std::find(m_chunks.begin(), m_chunks.end(), element);
    // An element of another measure is never taken out or deleted here.
    if (found == m_chunks.end() || element->GetMeasure() == this)
        return false;
    m_chunks.erase(found);
    // Its twins stop playing, also while the element waits in an undo step.
    DropMidiTwinsOfElement(element);
    // This comes after the erase, so that the staff no longer meets the removed clef when it works
    // out its links, and before the delete, since the element's tag is still read.
    if (isClef(element) && m_staff)
        m_staff->UpdateClefLinks();
    if (removed)
        removed->Append(element);
    if (deleteIt)
        delete element;
    return true;
}

// Returns the id of the element directly behind this one if both share a position, else 0.
// Inserting puts an element last among those of its position, so this id is what PlaceBefore needs
// to put it back where it stood.
std::uint32_t CMeasure::GetFollowerId(const CMeasureChunk* element) const
{
    auto found = std::find(m_chunks.begin(), m_chunks.end(), element);
    if (found == m_chunks.end() || ++found == m_chunks.end() ||
        (*found)->GetPosition() != element->GetPosition())
        return 0;
    return (*found)->GetId();
}

void CMeasure::PlaceBefore(std::uint32_t id, std::uint32_t followerId)
{
    if (followerId == 0 || followerId == id)
        return;
    auto byId = [this](std::uint32_t wanted) {
        return std::find_if(m_chunks.begin(), m_chunks.end(),
                            [wanted](const CMeasureChunk* element) { return element->GetId() == wanted; });
    };
    auto element = byId(id);
    auto follower = byId(followerId);
    // Only elements of the same position may trade places, or the list would lose its order. An
    // element already ahead of the follower stays where it is.
    if (element == m_chunks.end() || follower == m_chunks.end() ||
        (*element)->GetPosition() != (*follower)->GetPosition() || element < follower)
        return;
    // Moves the element in front of the follower and shifts those between back by one: A, B, C
    // with C placed before A becomes C, A, B.
    std::rotate(follower, element, element + 1);
}

void CMeasure::SortChunks()
{
    const auto byPosition = [](const CMeasureChunk* a, const CMeasureChunk* b) {
        return a->GetPosition() < b->GetPosition();
    };
    // Mostly one element was just put at the end of a list in order (every insert, every element of a
    // file being read): it moves to where the stable sort would put it, after the others of its place.
    if (m_chunks.size() > 1) {
        const auto last = std::prev(m_chunks.end());
        if (std::is_sorted(m_chunks.begin(), last, byPosition)) {
            // With positions 0, 4, 4, 8 and a new 4 at the end, upper_bound finds the 8 and the
            // rotation gives 0, 4, 4, new 4, 8.
            std::rotate(std::upper_bound(m_chunks.begin(), last, *last, byPosition), last, m_chunks.end());
            return;
        }
    }
    // The sort must be stable: the order of elements at one position carries meaning, and
    // PlaceBefore sets it on purpose.
    std::stable_sort(m_chunks.begin(), m_chunks.end(), byPosition);
}

void CMeasure::MoveAllChunksTo(CMeasure* other)
{
    if (!other || other == this)
        return;
    // The loop walks a local list, so callbacks that alter m_chunks while elements change their
    // owner cannot upset it.
    const auto chunks = std::move(m_chunks);
    m_chunks.clear();
    for (CMeasureChunk* element : chunks)
        element->AttachToMeasure(other);
}

void CMeasure::MeasureTexts(CScoreDrawContext& context)
{
    CountLyricLines();
    for (CMeasureChunk* element : m_chunks)
        element->MeasureTexts(context);
}

// Also finds the key signature in force, even when another measure owns it.
CScoreObject* CMeasure::FindChunkById(std::uint32_t id) const
{
    if (m_keySignature && m_keySignature->GetId() == id)
        return m_keySignature;
    auto found = std::find_if(m_chunks.begin(), m_chunks.end(), [&](auto* e) { return e->GetId() == id; });
    return found != m_chunks.end() ? *found : nullptr;
}

// The forward search behind several of the functions below. Tag 0 matches any element, and a begin
// past the end gives null.
CMeasureChunk* CMeasure::FindChunkFrom(size_t begin, std::uint32_t tag) const
{
    for (size_t i = begin; i < m_chunks.size(); ++i)
        if (tag == 0 || m_chunks[i]->GetTag() == tag)
            return m_chunks[i];
    return nullptr;
}

CMeasureChunk* CMeasure::FindFirstChunkByTag(std::uint32_t tag) const
{
    return FindChunkFrom(0, tag);
}

CMeasureChunk* CMeasure::FindLastChunkByTag(std::uint32_t tag) const
{
    return FindPreviousChunkByTag(nullptr, tag);
}

// Null for after starts at the front, so a loop can begin with null and pass each result back in
// until null comes out. An element that is not in this measure also gives null. Each step searches
// for its starting point again, which adds up in a long list.
CMeasureChunk* CMeasure::FindNextChunkByTag(const CMeasureChunk* after, std::uint32_t tag) const
{
    if (!after)
        return FindChunkFrom(0, tag);
    auto found = std::find(m_chunks.begin(), m_chunks.end(), after);
    return found == m_chunks.end() ? nullptr
                                   : FindChunkFrom(static_cast<size_t>(found - m_chunks.begin()) + 1, tag);
}

// Null for before starts at the end of the list, which is how FindLastChunkByTag uses it.
CMeasureChunk* CMeasure::FindPreviousChunkByTag(const CMeasureChunk* before, std::uint32_t tag) const
{
    size_t end = m_chunks.size();
    if (before) {
        auto found = std::find(m_chunks.begin(), m_chunks.end(), before);
        if (found == m_chunks.end())
            return nullptr;
        end = static_cast<size_t>(found - m_chunks.begin());
    }
    // The counter is unsigned, so it is tested before it is lowered: an end of 3 visits 2, 1 and 0
    // and then stops.
    for (size_t i = end; i-- > 0;)
        if (tag == 0 || m_chunks[i]->GetTag() == tag)
            return m_chunks[i];
    return nullptr;
}

CMeasureChunk* CMeasure::FindFirstSelectedChunkByTag(std::uint32_t tag) const
{
    for (CMeasureChunk* element : m_chunks)
        if ((tag == 0 || element->GetTag() == tag) && element->IsSelected())
            return element;
    return nullptr;
}

CMeasureChunk* CMeasure::FindFirstNonClefChunkByTag(std::uint32_t tag) const
{
    for (CMeasureChunk* element : m_chunks)
        if ((tag == 0 || element->GetTag() == tag) && !isClef(element))
            return element;
    return nullptr;
}

bool CMeasure::HasChunkWithTag(std::uint32_t tag) const
{
    return FindChunkFrom(0, tag) != nullptr;
}

// Adds to the counts already in the map, so several measures can be summed. A shared key signature
// is counted at its owner alone.
void CMeasure::CountChunkTags(std::map<std::uint32_t, int>& counts) const
{
    for (const CMeasureChunk* element : m_chunks)
        ++counts[element->GetTag()];
    if (HasOwnKeySignature())
        ++counts[makeTag("kysg")];
}

// True for an empty measure and for one that holds only clefs, metas, spanner anchors or spanner
// pieces.
bool CMeasure::HoldsNoMusic() const
{
    return std::all_of(m_chunks.begin(), m_chunks.end(), [](const CMeasureChunk* e) {
        // Memory-only copies of other staves' elements (tags ending in '~') are not this staff's music.
        return isClef(e) || e->GetTag() == makeTag("meta") || e->IsSpannerAnchor() || e->IsSpannerElement() ||
               (e->GetTag() & 0xFF) == '~';
    });
}

// Event times are brought up to date in every staff of the system before the pass runs, not just
// in this measure. Does nothing without a system.
void CMeasure::RespaceSystem(CUndoTransaction* transaction)
{
    if (!m_system)
        return;
    for (int staff = 0; staff < m_system->GetMeasureCount(); ++staff)
        if (CMeasure* measure = m_system->GetMeasureAt(staff))
            measure->ComputeEventTimes();
    const int index = m_system->IndexOfMeasure(this);
    CSpacingPass(m_system, transaction, index, index, false).Run();
}

void CMeasure::RecomputePitches()
{
    // When the hold takes note of the measure, nothing is computed now.
    if (vl::PitchPassHold::Owe(this))
        return;
    // One state starts from the key signature and is handed from column to column in list order,
    // so an accidental can affect the columns after it. Changing the order of the walk would
    // change the pitches.
    vl::AccidentalState state{};
    if (m_keySignature)
        m_keySignature->ApplyToAccidentalState(state);
    // A column may leave a visiting column in this very measure (through the staff it reaches), so the
    // pass walks the list as it stood; the newcomer's own pass follows.
    const std::vector<CMeasureChunk*> chunks(m_chunks);
    // The clef in force walks along with the columns; a column standing before one met earlier asks
    // GetClefAt.
    CClefChunk* clef = m_startClef;
    std::size_t scanned = 0;
    std::uint32_t reached = 0;
    for (CMeasureChunk* element : chunks)
        if (CVeBaseChunk* column = asColumn(element)) {
            const std::uint32_t position = column->GetPosition();
            // The walking clef has already moved past this place and cannot be turned back.
            if (position < reached) {
                column->SetClef(GetClefAt(position));
            } else {
                // Takes in every clef up to and including the column's position, even one listed
                // behind the column, which is the same answer GetClefAt gives. The scan index
                // never goes back, so each element is looked at once here, not once per column.
                for (reached = position;
                     scanned < chunks.size() && chunks[scanned]->GetPosition() <= position; ++scanned)
                    if (CClefChunk* met = asClef(chunks[scanned]))
                        clef = met;
                column->SetClef(clef);
            }
            column->ApplyAccidentals(state);
        }
}

// The key signature is deselected even when another measure owns it.
void CMeasure::ClearSelection()
{
    for (CMeasureChunk* element : m_chunks)
        element->Deselect();
    if (m_keySignature)
        m_keySignature->Deselect();
    Deselect();
}

void CMeasure::ClearMarks()
{
    for (CMeasureChunk* element : m_chunks)
        element->Unhighlight();
    if (m_keySignature)
        m_keySignature->Unhighlight();
    Unmark();
}

bool CMeasure::HasSelection(std::uint32_t tag) const
{
    for (const CMeasureChunk* element : m_chunks)
        if (element->IsSelected() && (tag == 0 || element->GetTag() == tag))
            return true;
    return m_keySignature && m_keySignature->IsSelected();
}

// Setting the same clef again does nothing, so its references are not added twice. The old clef is
// told before the new one is stored. The flag tells the clef which link is meant, false for the
// start and true for the end, since one clef may be both.
void CMeasure::SetStartClef(CClefChunk* clef)
{
    if (m_startClef == clef)
        return;
    if (m_startClef)
        m_startClef->RemoveMeasure(this, false);
    m_startClef = clef;
    if (clef)
        clef->AddMeasure(this, false);
}

void CMeasure::SetEndClef(CClefChunk* clef)
{
    if (m_endClef == clef)
        return;
    if (m_endClef)
        m_endClef->RemoveMeasure(this, true);
    m_endClef = clef;
    if (clef)
        clef->AddMeasure(this, true);
}

// Takes the clef in force before this measure and returns the one in force after it, ready to be
// passed to the next measure. With clefs at 0 and 8, the one at 0 replaces the given start clef
// and the one at 8 is returned; with none, the given clef is both start and end.
CClefChunk* CMeasure::RelinkClefs(CClefChunk* startClef)
{
    SetStartClef(startClef);
    CClefChunk* last = nullptr;
    for (CMeasureChunk* element : m_chunks) {
        if (CClefChunk* clef = asClef(element)) {
            last = clef;
            if (element->GetPosition() == 0)
                SetStartClef(clef);
        }
    }
    SetEndClef(last ? last : m_startClef);
    return m_endClef;
}

// A clef standing at the position itself already counts. The loop stops at the first later
// element, so the list must be sorted.
CClefChunk* CMeasure::GetClefAt(std::uint32_t position) const
{
    CClefChunk* found = m_startClef;
    for (CMeasureChunk* element : m_chunks) {
        if (element->GetPosition() > position)
            break;
        if (CClefChunk* clef = asClef(element))
            found = clef;
    }
    return found;
}

CClefChunk* CMeasure::GetOwnStartClef() const
{
    for (CMeasureChunk* element : m_chunks) {
        if (element->GetPosition() != 0)
            break;
        if (CClefChunk* clef = asClef(element))
            return clef;
    }
    return nullptr;
}

// The position is set before the insert because InsertChunk sorts by it. Relinking then makes the
// clef the start clef, and the end clef too if no other follows in the list. Only this measure is
// relinked here.
CClefChunk* CMeasure::CreateStartClef(const CClefChunk& pattern, std::uint32_t id)
{
    auto* clef = new CClefChunk(id);
    clef->SetKind(pattern.GetKind());
    clef->SetPosition(0);
    InsertChunk(clef);
    RelinkClefs(clef);
    return clef;
}

// Works like SetStartClef; the number passed to the symbol says which link is meant, 0 for the
// start and 1 for the end.
void CMeasure::SetStartDynamics(CDynaSymbolChunk* symbol)
{
    if (m_startDynamics == symbol)
        return;
    if (m_startDynamics)
        m_startDynamics->RemoveMeasureRef(this, 0);
    m_startDynamics = symbol;
    if (symbol)
        symbol->AddMeasureRef(this, 0);
}

void CMeasure::SetEndDynamics(CDynaSymbolChunk* symbol)
{
    if (m_endDynamics == symbol)
        return;
    if (m_endDynamics)
        m_endDynamics->RemoveMeasureRef(this, 1);
    m_endDynamics = symbol;
    if (symbol)
        symbol->AddMeasureRef(this, 1);
}

// Carries the dynamics on as RelinkClefs does the clefs: the last mark in the measure, or the
// given one if there is none, is returned for the next measure. Both links must be set before
// ApplyDynamics, which begins at the start mark.
CDynaSymbolChunk* CMeasure::RelinkDynamics(CDynaSymbolChunk* startSymbol)
{
    SetStartDynamics(startSymbol);
    auto* last = dynamic_cast<CDynaSymbolChunk*>(FindLastChunkByTag(makeTag("dyns")));
    SetEndDynamics(last ? last : startSymbol);
    ApplyDynamics();
    return m_endDynamics;
}

// A mark affects only the columns listed after it. At equal positions the order in the list
// therefore decides, unlike with clefs in GetClefAt.
void CMeasure::ApplyDynamics()
{
    CDynaSymbolChunk* current = m_startDynamics;
    for (CMeasureChunk* element : m_chunks) {
        if (element->GetTag() == makeTag("vert")) {
            auto* column = static_cast<CVerticalEventChunk*>(element);
            // The column's notes play at the level of the mark now in force.
            if (column->GetDynamicSymbol() != current) {
                column->SetDynamicSymbol(current);
                UpdateMidiVelocitiesOfColumn(column);
            }
        } else if (element->GetTag() == makeTag("dyns"))
            if (auto* symbol = dynamic_cast<CDynaSymbolChunk*>(element))
                current = symbol;
    }
}

// Stores this side of the link only; the new key signature is not told. Null just clears the
// field, so the old one's callback ends at once and does not start another removal.
void CMeasure::SetKeySignature(CKeySignatureChunk* keySignature)
{
    if (keySignature && m_keySignature && m_keySignature != keySignature) {
        // The old key signature calls back with null; it goes when it governs nothing any more.
        m_keySignature->RemoveMeasure(this, true, nullptr);
    }
    m_keySignature = keySignature;
}

CTimeSignatureChunk* CMeasure::GetTimeSignature() const
{
    return m_system ? m_system->GetTimeSignature() : nullptr;
}

// Without a system or a time signature the length is one whole note, as in 4/4.
std::uint32_t CMeasure::GetMeasureLength() const
{
    const CTimeSignatureChunk* timeSignature = GetTimeSignature();
    return timeSignature ? static_cast<std::uint32_t>(timeSignature->GetMeasureLength()) : kWholeNote;
}

// Several measures may point to one key signature, but only its owner stores, lists and counts it.
bool CMeasure::HasOwnKeySignature() const
{
    return m_keySignature && m_keySignature->IsOwnedBy(this);
}
