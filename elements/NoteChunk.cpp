/*
 * Turns a chord's note head into pitch, file data, undoable edits, hit areas and drawing. Read
 * leaves ids behind, ResolveLinks swaps them for pointers as objects arrive, and AfterLoad drops
 * the tie and glissando links the other side does not confirm. The stem is the way to everything
 * around the head: its column gives clef and accidental state, its measure the staff and MIDI
 * twins, so nearly every method first asks whether there is a stem. Pitch is computed on demand
 * from position, clef, accidental, ottava and ties. The setters for position and accidental lay
 * the chord out again and refresh the twins.
 */
#include "elements/NoteChunk.h"

#include "elements/ClefChunk.h"
#include "elements/GlissChunkData.h"
#include "elements/HitAreaPool.h"
#include "elements/KeySignatureChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkAssociate.h"
#include "elements/OpLongChunkValues.h"
#include "elements/OpNoteDel.h"
#include "elements/OpNoteHeadChgStem.h"
#include "elements/OpNoteIns.h"
#include "elements/OpNoteParam.h"
#include "elements/StemChunk.h"
#include "elements/TieChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiElementTwins.h"
#include "midi/PitchSpellingTable.h"
#include "midi/TrackEvent.h"
#include "platform/core/ExactCast.h"
#include "render/ScoreDrawContext.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/SpannerRebuildHold.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"

#include <algorithm>
#include <optional>
#include <vector>

using vl::makeTag;

namespace {

constexpr UINT kInsertAccidentalText = 44046;
constexpr UINT kDeleteNoteheadText = 44045;
constexpr UINT kInsertGlissandoText = 44079;
// The hit area of a head's accidental carries this flag word.
constexpr int kAccidentalArea = 256;
// Palette tools.
constexpr UINT kSharpTool = 16416;
constexpr UINT kDoubleSharpTool = 16417;
constexpr UINT kFlatTool = 16418;
constexpr UINT kDoubleFlatTool = 16419;
constexpr UINT kNaturalTool = 16420;
constexpr UINT kParenthesisTool = 16421;
constexpr UINT kFirstHeadTypeTool = 16568;

// A null area counts as the head itself, so callers may pass on an area they do not have.
bool isAccidentalArea(const CLayoutArea* area)
{
    return area && (area->m_flags & kAccidentalArea) != 0;
}
// Semitones of the seven degrees above the octave's first step; degree 4 gives 7.
constexpr int kSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// Streams older than this carry no pitch byte in the head record, so Read asks for 11 bytes
// instead of 12.
constexpr std::uint16_t kFirstVersionWithPitch = 579;
// The slots are, in order, the tie ending here, the tie starting here, the glissando ending here
// and the glissando starting here; ResolveLinks and WriteBody rely on that order.
constexpr int kTieLinks = 4;
// A damaged file may chain ties in a circle; no real chain is this long.
constexpr int kMaxTieChain = 100000;

// Rounds down where C++ division rounds toward zero, for a positive b. floorDiv(-1, 7) is -((1 +
// 6) / 7) = -1, so step -1 becomes octave -1, degree 6 instead of a negative degree that would
// index outside kSemitones.
int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The entry of a diatonic step in a measure's accidental state (eleven octaves, wrapping).
int stateIndexOf(int step)
{
    // The result stays within 0..76. Step 30 is octave 4, degree 2, hence 30; step -1 is octave
    // -1, which wraps to 10, hence 10 * 7 + 6 = 76; step 77 wraps back to 0.
    const int octave = floorDiv(step, 7);
    return (octave - floorDiv(octave, 11) * 11) * 7 + (step - octave * 7);
}

// The step a position stands for under the clef; none under a percussion or tablature clef.
std::optional<int> stepUnderClef(const CClefChunk& clef, std::uint32_t position)
{
    if (clef.GetKind() == CClefChunk::kPercussion || clef.GetKind() == CClefChunk::kTablature)
        return std::nullopt;
    // The mask strips the staff bits, so the clef passed in must already be the one of the staff
    // those bits name.
    return clef.PositionToStep(static_cast<std::int32_t>(position & vl::kStepMask));
}

} // namespace

namespace vl {

// Parentheses do not change the sound. No accidental and a natural both give 0, so a caller that
// must tell them apart, as PitchOfStep does, has to test for kNoAccidental itself.
int alterationOf(std::uint8_t accidental)
{
    switch (accidental & ~kParenthesized) {
    case kFlat:
        return -1;
    case kDoubleFlat:
        return -2;
    case kSharp:
        return 1;
    case kDoubleSharp:
        return 2;
    default:
        return 0;
    }
}

// Here the parenthesis flag is part of the case, as it takes up room: the third value of a sharp
// grows from 4 to 6. No accidental, or an unknown one, gives zero extents.
AccidentalExtents accidentalExtentsOf(std::uint8_t accidental)
{
    switch (accidental) {
    case kNatural:
        return {3, 3, 3};
    case kNatural | kParenthesized:
        return {3, 3, 6};
    case kFlat:
        return {4, 2, 3};
    case kFlat | kParenthesized:
        return {4, 3, 6};
    case kDoubleFlat:
        return {4, 2, 6};
    case kDoubleFlat | kParenthesized:
        return {4, 3, 8};
    case kSharp:
        return {3, 3, 4};
    case kSharp | kParenthesized:
        return {3, 3, 6};
    case kDoubleSharp:
        return {1, 1, 4};
    case kDoubleSharp | kParenthesized:
        return {1, 1, 6};
    default:
        return {};
    }
}

} // namespace vl

CNoteChunk::CNoteChunk(std::uint32_t id, std::uint32_t position, std::uint8_t accidental)
    : CNoteBaseChunk(makeTag("note"), id), m_position(position), m_accidental(accidental)
{
}

CNoteChunk::~CNoteChunk()
{
    // This has to happen here and not in the base destructor: by then the object is no longer a
    // CNoteChunk, and a dynamic_cast to it would fail.
    ReleaseTies();
    // No glissando may keep a link to a freed head.
    for (CLongChunkData* link : m_glissandi)
        if (auto* glissando = dynamic_cast<CGlissChunkData*>(link))
            glissando->RemoveNote(this);
}

// List 0 holds the stem's id, list 1 the ties and glissandi. Ids not yet resolved are lost, so
// this belongs before they are filled in.
void CNoteChunk::ResetLinkLists()
{
    m_linkIds.reset(3);
    m_linkIds.assign(0, 1, 0);
    m_linkIds.assign(1, kTieLinks, 0);
}

void CNoteChunk::Read(CScoreReadStream& stream)
{
    CNoteBaseChunk::Read(stream);
    const bool pitched = stream.GetVersion() >= kFirstVersionWithPitch;
    // Two 32-bit words and three bytes make 11; the pitch byte is the twelfth. The order of the
    // reads below must match WriteBody.
    auto head = stream.ReadFields(pitched ? 12 : 11);
    m_linkIds.set(0, 0, head.U32());
    m_position = head.U32();
    m_accidental = head.U8();
    m_diatonicStep = head.U8();
    // The byte is signed: 255 reads back as -1, a lowered step.
    m_accidentalState = static_cast<std::int8_t>(head.U8());
    // The mask keeps the cached pitch within 0..127.
    if (pitched)
        SetCachedMidiPitch(head.U8() & 0x7F);
    std::uint32_t link = 0;
    // Ids beyond the fourth are read but not kept, so the stream still stands at the velocity byte
    // afterwards.
    stream.ReadU32Each([&](std::uint32_t id) {
        if (link < kTieLinks)
            m_linkIds.set(1, link++, id);
    });
    auto tail = stream.ReadFields(2);
    SetVelocity(tail.U8());
    const std::int32_t type = tail.U8();
    // A head type the palette does not know draws as the normal head.
    m_headType = type < kHeadTypes ? type : 0;
    CRecogRect area;
    area.Read(stream);
    SetRecogRect(area);
}

// Lets a tie be named by id before it exists, to be joined by ResolveLinks like one from a file.
// The lists are reset only when their shape is wrong; resetting every time would wipe the incoming
// id when the outgoing one is set next.
void CNoteChunk::SetPendingTieId(std::uint32_t id, bool incoming)
{
    if (m_linkIds.count() != 3 || m_linkIds.get(1).size() != kTieLinks)
        ResetLinkLists();
    m_linkIds.set(1, incoming ? 0 : 1, id);
}

// Takes one object at a time and joins it wherever a stored id matches, so the objects may arrive
// in any order. A spanner is accepted here by id and tag; whether it also names this head is left
// to AfterLoad.
void CNoteChunk::ResolveLinks(CScoreObject* object)
{
    const std::uint32_t id = object->GetId();
    const auto links = GetLinkList(1);
    // The size test covers a head whose list holds fewer than four ids.
    const auto linkAt = [&](size_t i) { return i < links.size() && links[i] == id; };
    switch (object->GetTag()) {
    case makeTag("stem"):
        // A head that a stem of a damaged file already took stays there: one owner only.
        if (auto* stem = vl::exactCast<CStemChunk>(object); stem && !m_stem && HasLinkId(0, id))
            stem->TakeLoadedNote(this);
        break;
    case makeTag("tie-"):
        if (auto* tie = dynamic_cast<CLongChunkData*>(object)) {
            if (linkAt(0))
                SetTie(tie, true);
            if (linkAt(1))
                SetTie(tie, false);
        }
        break;
    case makeTag("gli-"):
        if (auto* glissando = dynamic_cast<CLongChunkData*>(object)) {
            if (linkAt(2))
                SetGlissando(glissando, true);
            if (linkAt(3))
                SetGlissando(glissando, false);
        }
        break;
    default:
        break;
    }
}

// Needs both ends resolved first, since it compares each link with what the spanner says. The
// sides cross over: side 0, ending here, must find this head at index 1 of the spanner. A link
// that fails is only cleared on this head; the spanner is not deleted.
void CNoteChunk::AfterLoad()
{
    for (int side : {0, 1}) {
        const auto* tie = dynamic_cast<const CTieChunkData*>(GetTie(side));
        // The tie that ends here names this head second; the one that starts here names it first.
        if (GetTie(side) && (!tie || tie->GetHead(side == 0 ? 1 : 0) != this))
            SetTie(nullptr, side == 0);
        // Likewise a glissando: the one that ends here names this head second.
        const auto* glissando = dynamic_cast<const CGlissChunkData*>(m_glissandi[side]);
        if (m_glissandi[side] && (!glissando || glissando->GetNote(side == 0 ? 1 : 0) != this))
            m_glissandi[side] = nullptr;
    }
}

void CNoteChunk::WriteBody(CScoreWriteStream& stream, bool) const
{
    // A missing link is written as id 0.
    const auto idOf = [](const CScoreObject* object) { return object ? object->GetId() : 0u; };
    const CMidiNote* twin = GetMidiNote();
    // The key of the MIDI note wins over the computed pitch, so a key that differs from the
    // notation survives saving.
    const int pitch = twin ? twin->GetKey() : GetMidiPitch(false);
    stream.Write(idOf(m_stem));
    stream.Write(m_position);
    stream.Write(m_accidental);
    stream.Write(static_cast<std::uint8_t>(m_diatonicStep));
    stream.Write(static_cast<std::uint8_t>(m_accidentalState));
    stream.Write(static_cast<std::uint8_t>(pitch));
    // The count goes before the ids and must equal the number of ids written below, or a reader
    // would lose its place.
    stream.Write(static_cast<std::uint16_t>(kTieLinks));
    stream.Write(idOf(GetTie(0)));
    stream.Write(idOf(GetTie(1)));
    stream.Write(idOf(m_glissandi[0]));
    stream.Write(idOf(m_glissandi[1]));
    stream.Write(static_cast<std::uint8_t>(GetVelocity()));
    stream.Write(static_cast<std::uint8_t>(m_headType));
    GetRecogRect().Write(stream);
}

// The filter carries the flags of the clicked area: on an accidental only the sign is removed and
// the head stays. The transaction must not be null, even when it keeps no undo.
bool CNoteChunk::Delete(CUndoTransaction* transaction, int filter)
{
    if (filter & kAccidentalArea) {
        ChangeAccidental(transaction, vl::kNoAccidental);
        return true;
    }
    transaction->Begin(kDeleteNoteheadText);
    bool done = true;
    if (transaction->KeepsUndo()) {
        // Only the undo path deletes the glissandi as operations; on the direct path the
        // destructor takes the head out of them.
        for (CLongChunkData* glissando : m_glissandi)
            if (glissando)
                glissando->Delete(transaction, 0);
        // Recorded at the defaults a new head has, so that undoing the deletion brings the values back.
        ChangeParam(transaction, kParamAccidental, vl::kNoAccidental);
        ChangeParam(transaction, kParamVelocity, 0);
        ChangeParam(transaction, kParamHeadType, 0);
        // The value does not change, but this records the position. kParamPosition is used because
        // the ties are still attached here and the other index would involve the tied heads.
        ChangeParam(transaction, kParamPosition, static_cast<std::int32_t>(m_position));
    }
    DeleteTies(transaction);
    if (transaction->KeepsUndo())
        done = transaction->Execute(new COpNoteDel(this));
    else
        DeleteDirect();
    transaction->End();
    return done;
}

// Answers whether the tool can act on this head in the current mode, so that the pointer only
// reacts where a click would do something.
bool CNoteChunk::PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD) const
{
    // Cluster deletes one head of a chord; a tie or glissando tool inserts where one can start here and
    // deletes where one does.
    constexpr UINT kClusterTool = 16409, kTieTool = 16414, kArpeggioTool = 16556, kGlissandoTool = 16557;
    constexpr DWORD kInserting = 0x10, kDeleting = 0x40, kProperties = 0x100000;
    const bool inserting = (flags & kInserting) != 0, deleting = (flags & kDeleting) != 0;
    // In properties mode a click on the head opens the note's dialog.
    if (flags & kProperties)
        return true;
    switch (command) {
    case kClusterTool:
        return deleting;
    case kTieTool:
        // Only the outgoing side counts: a head in the middle of a chain can have its own tie
        // deleted, while the tie that ends here belongs to the head before.
        return inserting ? CanTie() : deleting && GetTie(1);
    case kGlissandoTool:
        return inserting ? !m_glissandi[1] && FindGlissandoTarget() : deleting && m_glissandi[1];
    case kArpeggioTool: {
        // An arpeggio belongs to the whole column, so one that is already there rules out another
        // from any head in it.
        const CVerticalEventChunk* event = m_stem ? m_stem->GetVerticalEvent() : nullptr;
        return inserting && event && !event->GetArpeggio();
    }
    default:
        // The five accidental tools have consecutive ids, 16416 to 16420, and pass whether
        // inserting or deleting. The parenthesis tool, 16421, falls outside the range.
        return command >= kSharpTool && command <= kNaturalTool;
    }
}

UINT CNoteChunk::GetPaletteId(const CLayoutArea* area) const
{
    if (isAccidentalArea(area)) {
        // Parentheses are masked off here because GetAttributePaletteId1 reports them as a tool of
        // their own.
        switch (m_accidental & ~vl::kParenthesized) {
        case vl::kNatural:
            return kNaturalTool;
        case vl::kFlat:
            return kFlatTool;
        case vl::kDoubleFlat:
            return kDoubleFlatTool;
        case vl::kSharp:
            return kSharpTool;
        case vl::kDoubleSharp:
            return kDoubleSharpTool;
        default:
            break;
        }
    }
    return m_stem ? m_stem->GetPaletteId(area) : 0;
}

UINT CNoteChunk::GetAttributePaletteId1(const CLayoutArea* area) const
{
    if (isAccidentalArea(area) && (m_accidental & vl::kParenthesized))
        return kParenthesisTool;
    return m_stem ? m_stem->GetAttributePaletteId1(area) : 0;
}

UINT CNoteChunk::GetAttributePaletteId2(const CLayoutArea* area) const
{
    return isAccidentalArea(area) || !m_stem ? 0 : m_stem->GetAttributePaletteId2(area);
}

UINT CNoteChunk::GetAttributePaletteId3(const CLayoutArea* area) const
{
    return isAccidentalArea(area) || !m_stem ? 0 : m_stem->GetAttributePaletteId3(area);
}

UINT CNoteChunk::GetAttributePaletteId4(const CLayoutArea* area) const
{
    // Head type tools have consecutive ids: type 2 gives 16570. An accidental has no head type and
    // reports 0.
    return isAccidentalArea(area) ? 0 : kFirstHeadTypeTool + static_cast<UINT>(m_headType);
}

CDurationChunk* CNoteChunk::GetOwner() const
{
    return m_stem;
}

std::int32_t CNoteChunk::GetParam(int index) const
{
    switch (index) {
    case kParamAccidental:
        return m_accidental;
    // Both indices read the same word; they differ only when written, in whether the tied heads
    // follow.
    case kParamPositionWithTies:
    case kParamPosition:
        return static_cast<std::int32_t>(m_position);
    case kParamHeadType:
        return m_headType;
    default:
        return CNoteBaseChunk::GetParam(index);
    }
}

void CNoteChunk::SetParam(int index, std::int32_t value)
{
    switch (index) {
    case kParamAccidental:
        SetAccidental(static_cast<std::uint8_t>(value));
        break;
    case kParamPositionWithTies:
    case kParamPosition:
        // kParamPosition moves this head alone, kParamPositionWithTies the whole tied chain.
        SetPosition(static_cast<std::uint32_t>(value), index == kParamPosition);
        break;
    case kParamHeadType:
        // A type out of range is ignored and the old one kept, whereas Read falls back to 0.
        if (value >= 0 && value < kHeadTypes)
            m_headType = value;
        break;
    default:
        CNoteBaseChunk::SetParam(index, value);
        break;
    }
}

// Returns false when the head is already there, which avoids adding it to the chord twice. Null
// detaches it. This method does not itself take the head out of the old stem's list.
bool CNoteChunk::MoveToStem(CStemChunk* stem)
{
    if (m_stem == stem)
        return false;
    m_stem = stem;
    if (stem)
        stem->AddNote(this);
    return true;
}

void CNoteChunk::SetPosition(std::uint32_t position, bool tiesStay)
{
    // Stored before the tied heads are visited, as that is what ends the recursion. With A tied to
    // B and B to C, moving B moves A, which finds B already at the new position and stops; then C
    // does the same. A circle of ties ends likewise.
    m_position = position;
    if (m_stem)
        m_stem->RelayoutChord();
    refreshMidiTwins();
    if (tiesStay)
        return;
    for (CNoteChunk* other : {GetIncomingTieBegin(), GetOutgoingTieEnd()})
        if (other && other->m_position != position)
            other->SetPosition(position, false);
}

void CNoteChunk::refreshMidiTwins()
{
    // The whole measure is refreshed because one head's accidental or position can change the
    // pitch of later heads on the same step.
    if (CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr; measure && measure->GetPeer())
        RefreshMidiTwinsOfMeasure(*measure);
}

// Tied heads are left alone: without a sign of their own they still sound the pitch of their
// chain's first head.
void CNoteChunk::SetAccidental(std::uint8_t accidental)
{
    m_accidental = accidental;
    if (m_stem)
        m_stem->RelayoutChord();
    refreshMidiTwins();
}

// Tells whether heads of two different stems can be drawn as one. Everything visible must agree,
// including the dots and, through the position word, the staff.
bool CNoteChunk::CanShareHead(const CNoteChunk& other) const
{
    if (!m_stem || !other.m_stem || m_stem == other.m_stem)
        return false;
    // Breves, whole notes and half notes have heads of their own; quarters and shorter share one shape.
    const auto shape = [](const CStemChunk& stem) { return std::min(stem.GetDurationCode(), 4); };
    // With the shape function above, duration codes 4 and 8 both become 4 and match, while 2 stays
    // 2 and matches only itself.
    return m_position == other.m_position && m_accidental == other.m_accidental &&
           m_headType == other.m_headType && shape(*m_stem) == shape(*other.m_stem) &&
           m_stem->GetDots() == other.m_stem->GetDots();
}

std::int32_t CNoteChunk::GetHeadColumn() const
{
    if (!m_stem)
        return 0;
    // A head right of the stem gives way only when the chord also has heads on the left: with a
    // shift of 2 the column is 6 then, and 2 otherwise.
    const bool pushed = m_headSide == kRightOfStem && m_stem->HasHeadsLeftOfStem();
    return m_stem->GetHorizontalShift() + (pushed ? 4 : 0);
}

// The staff bits of the position choose the staff, so a head moved onto a neighbouring staff is
// read under that staff's clef. It takes a position instead of using m_position so that others can
// be tried.
const CClefChunk& CNoteChunk::FindClef(std::uint32_t position) const
{
    // Without a column to ask (a head being built), staves read in treble clef.
    static const CClefChunk treble(0);
    const CVerticalEventChunk* event = m_stem ? m_stem->GetVerticalEvent() : nullptr;
    const CClefChunk* clef = event ? event->GetClefForStaff(position & vl::kNoteStaffMask) : nullptr;
    return clef ? *clef : treble;
}

// Null without a column, which callers must test for; they then treat the step as unaltered.
const std::int8_t* CNoteChunk::FindAccidentalState(std::uint32_t position) const
{
    const CVerticalEventChunk* event = m_stem ? m_stem->GetVerticalEvent() : nullptr;
    return event ? event->GetAccidentalStateForStaff(position & vl::kNoteStaffMask).data() : nullptr;
}

std::optional<int> CNoteChunk::ComputeStep(std::uint32_t position) const
{
    return stepUnderClef(FindClef(position), position);
}

// Returns -1 under a clef without steps, which must not be used as an index.
int CNoteChunk::GetAccidentalIndex() const
{
    const std::optional<int> step = ComputeStep(m_position);
    return step ? stateIndexOf(*step) : -1;
}

// The drum map and line count come from the staff the head stands on, which may be the one above
// or below its stem's. Where there is no such staff the pitch is 0.
int CNoteChunk::PercussionPitch(std::uint32_t position) const
{
    const CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr;
    const int direction = vl::staffDirectionOf(position);
    if (measure && direction != 0)
        measure = direction < 0 ? measure->GetMeasureAbove(false) : measure->GetMeasureBelow(false);
    const CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!staff)
        return 0;
    // The lookup is made from the view of the staff found, so the bits pointing to a neighbour are
    // replaced by those of its own staff.
    const std::int32_t word = static_cast<std::int32_t>((position & vl::kStepMask) | vl::kNoteOwnStaff);
    return staff->GetDrumSetMap().GetDrumNote(measure->GetVisibleStaffLineCount(), word);
}

int CNoteChunk::ComputeMidiPitch(std::uint32_t position, std::uint8_t accidental) const
{
    const CClefChunk& clef = FindClef(position);
    // Percussion must be handled first, as stepUnderClef gives no step for it and the pitch would
    // end up as 0, as it does for tablature.
    if (clef.GetKind() == CClefChunk::kPercussion)
        return PercussionPitch(position);
    const std::optional<int> step = stepUnderClef(clef, position);
    return step ? PitchOfStep(*step, position, accidental) : 0;
}

int CNoteChunk::PitchOfStep(int step, std::uint32_t position, std::uint8_t accidental) const
{
    const int octave = floorDiv(step, 7);
    const int degree = step - octave * 7;
    int alteration = vl::alterationOf(accidental);
    // Only a head without a sign takes the alteration in force in the measure. A natural also
    // alters by 0 but must override that state, so the test is on the sign and not on the
    // alteration.
    if ((accidental & ~vl::kParenthesized) == vl::kNoAccidental)
        if (const std::int8_t* state = FindAccidentalState(position))
            alteration = state[stateIndexOf(step)];
    // Ottava lines over the stem shift the sounding octave.
    const int shift = m_stem ? m_stem->GetOctaveShift() : 0;
    // Step 38 is octave 5, degree 3: 5 + 60 = 65, with a sharp 66, and 78 under an ottava of +1.
    // Step 75 would give 129 and is held at 127.
    return std::clamp(kSemitones[degree] + alteration + 12 * (octave + shift), 0, 127);
}

std::optional<CNoteChunk::Spelling> CNoteChunk::ComputeSpelling() const
{
    const std::optional<int> step = stepUnderClef(FindClef(m_position), m_position);
    if (!step)
        return std::nullopt;
    // An untied head, the common case, needs no second look at its clef.
    const CNoteChunk* begin = GetIncomingTieBegin();
    const int sounding = begin && begin != this
                             ? GetMidiPitch(false)
                             : PitchOfStep(*step, m_position, m_accidental & ~vl::kParenthesized);
    // The alteration is the distance from the same step played natural. A head on step 38 tied
    // from a sharpened one sounds 66 against 65, giving +1 though it shows no sign. The ottava
    // shift enters both pitches of an untied head and cancels out.
    return Spelling{*step, sounding - PitchOfStep(*step, m_position, vl::kNatural)};
}

int CNoteChunk::GetMidiPitch(bool ignoreTies) const
{
    const CNoteChunk* head = this;
    if (!ignoreTies) {
        // A tied head sounds the pitch of its chain's first head.
        for (int i = 0; i < kMaxTieChain; ++i) {
            const CNoteChunk* begin = head->GetIncomingTieBegin();
            // Coming back to this head ends a circle that includes it; a circle further back that
            // never returns here is ended by the loop's limit.
            if (!begin || begin == this)
                break;
            head = begin;
        }
    }
    // Uses the first head's own position, column and stem, so the accidentals of its measure count
    // and not those of this one.
    return head->ComputeMidiPitch(head->m_position, head->m_accidental & ~vl::kParenthesized);
}

// Updates the two values that WriteBody saves. Under percussion and tablature clefs there is no
// step, and the earlier values stay.
void CNoteChunk::RefreshStepAndState()
{
    const std::optional<int> step = ComputeStep(m_position);
    if (!step)
        return;
    m_diatonicStep = *step;
    const std::int8_t* state = FindAccidentalState(m_position);
    m_accidentalState = state ? state[stateIndexOf(*step)] : 0;
}

void CNoteChunk::SetGlissando(CLongChunkData* glissando, bool asEnd)
{
    m_glissandi[asEnd ? 0 : 1] = glissando;
}

// Null also when the other end is not a staff head.
CNoteChunk* CNoteChunk::GetIncomingTieBegin() const
{
    return dynamic_cast<CNoteChunk*>(GetTiedHead(0));
}

CNoteChunk* CNoteChunk::GetOutgoingTieEnd() const
{
    return dynamic_cast<CNoteChunk*>(GetTiedHead(1));
}

void CNoteChunk::ChangeAccidental(CUndoTransaction* transaction, std::uint8_t accidental)
{
    transaction->Begin(kInsertAccidentalText);
    ChangeParam(transaction, kParamAccidental, accidental);
    transaction->End();
}

void CNoteChunk::ChangePosition(CUndoTransaction* transaction, std::uint32_t position, bool tiesStay)
{
    ChangeParam(transaction, tiesStay ? kParamPosition : kParamPositionWithTies,
                static_cast<std::int32_t>(position));
}

void CNoteChunk::ChangeHeadType(CUndoTransaction* transaction, std::int32_t type)
{
    ChangeParam(transaction, kParamHeadType, type);
}

// Works backwards from a key to a position and accidental. A key the percussion staff does not map
// leaves the head unchanged.
void CNoteChunk::SetMidiPitch(CUndoTransaction* transaction, int key)
{
    const CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr;
    const std::uint32_t staffBits = m_position & vl::kNoteStaffMask;
    if (measure && measure->IsPercussion()) {
        const CStaff* staff = measure->GetStaff();
        const std::int32_t found =
            staff && key >= 0 && key <= 127
                ? staff->GetDrumSetMap().FindPosition(measure->GetVisibleStaffLineCount(),
                                                      static_cast<std::uint8_t>(key))
                : -1;
        if (found >= 0)
            ChangePosition(transaction, staffBits | (static_cast<std::uint32_t>(found) & vl::kStepMask),
                           false);
        return;
    }
    // Percussion and tablature clefs place no pitch on a step (a key would wrap below step 0): the head
    // stays where it is.
    const CClefChunk& clef = FindClef(m_position);
    if (clef.GetKind() == CClefChunk::kTablature || clef.GetKind() == CClefChunk::kPercussion)
        return;
    // The written pitch lies below (above) the sounding one under ottava lines.
    if (m_stem)
        key -= 12 * m_stem->GetOctaveShift();
    const CKeySignatureChunk* keySignature = measure ? measure->GetKeySignature() : nullptr;
    const SpelledKey spelled = keySignature
                                   ? SpellMidiKey(key, keySignature->GetKind(), keySignature->GetCount())
                                   : SpellMidiKey(key, CKeySignatureChunk::kSharps, 0);
    const int step = spelled.octave * 7 + spelled.degree;
    // The clef's conversion is a shift, so its value at 0 turns a step back into a position.
    const auto position = static_cast<std::uint32_t>(step - clef.PositionToStep(0));
    // A head that has no staff bits yet is put on its own staff.
    const std::uint32_t word = (staffBits ? staffBits : vl::kNoteOwnStaff) | (position & vl::kStepMask);
    // What the measure's accidentals make of the step before this column decides the sign needed.
    const CVerticalEventChunk* event = m_stem ? m_stem->GetVerticalEvent() : nullptr;
    // The last argument asks for the state before this column, so the head's present accidental
    // does not influence the choice.
    const int state = event ? event->GetAccidentalStateForStaff(word & vl::kNoteStaffMask,
                                                                true)[static_cast<size_t>(stateIndexOf(step))]
                            : 0;
    std::uint8_t accidental = spelled.accidental;
    // With a sharp already in force (state 1), a sharp needs no sign, while an unaltered key needs
    // a natural to cancel it. Double accidentals are left as spelled.
    if ((accidental == vl::kSharp && state == 1) || (accidental == vl::kFlat && state == -1))
        accidental = vl::kNoAccidental;
    else if (accidental == vl::kNoAccidental && state != 0)
        accidental = vl::kNatural;
    // Tied heads follow to the new position; the accidental is then changed on this head only.
    ChangePosition(transaction, word, false);
    ChangeAccidental(transaction, accidental);
}

// Both paths make the same change; only the first can be undone.
void CNoteChunk::ChangeStem(CUndoTransaction* transaction, CStemChunk* stem)
{
    if (transaction->KeepsUndo())
        transaction->Execute(new COpNoteHeadChgStem(this, stem));
    else
        COpNoteHeadChgStem::Apply(this, stem);
}

CNoteChunk* CNoteChunk::CreateInStem(CUndoTransaction* transaction, CStemChunk* stem, std::uint32_t position)
{
    // The id is fixed before the operation runs, as it is how the new head is found in the stem
    // afterwards.
    const std::uint32_t id = transaction->NewObjectId();
    if (transaction->KeepsUndo())
        transaction->Execute(new COpNoteIns(stem, id));
    else
        COpNoteIns::Apply(stem, id);
    auto* head = dynamic_cast<CNoteChunk*>(stem->FindChildById(id));
    // The position is set as a separate change, so it is recorded too. Null is returned if the
    // head was not created.
    if (head)
        head->ChangePosition(transaction, position, false);
    return head;
}

// Pairs heads by their place in the chord: the second head leads to the second head of the next
// element in the voice. There is no target if that element is not a stem or has fewer heads.
CNoteChunk* CNoteChunk::FindGlissandoTarget() const
{
    if (!m_stem)
        return nullptr;
    const auto& chord = m_stem->GetNotes();
    const auto found = std::find(chord.begin(), chord.end(), this);
    if (found == chord.end())
        return nullptr;
    const auto index = static_cast<size_t>(found - chord.begin());
    const auto* stem = dynamic_cast<const CStemChunk*>(NextElementAlongStaff(m_stem->GetVoice()));
    return stem && index < stem->GetNotes().size() ? stem->GetNotes()[index] : nullptr;
}

CGlissChunkData* CNoteChunk::CreateGlissando(CUndoTransaction* transaction)
{
    CNoteChunk* target = FindGlissandoTarget();
    CGlissChunkData* glissando = target ? CreateGlissandoTo(transaction, target) : nullptr;
    if (glissando) {
        // No null checks are needed: a glissando was made only if stem, measure and staff were all
        // there.
        CStaff* staff = m_stem->GetMeasure()->GetStaff();
        staff->RebuildSpanners();
        for (CLongChunkData* spanner : staff->GetSpanners())
            spanner->Arrange();
    }
    return glissando;
}

CGlissChunkData* CNoteChunk::CreateGlissandoTo(CUndoTransaction* transaction, CNoteChunk* target)
{
    CMeasure* measure = m_stem ? m_stem->GetMeasure() : nullptr;
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    CSystemManager* grid = staff ? staff->GetSystemManager() : nullptr;
    // Both heads must be on the same staff, which holds the spanner, and each side takes one
    // glissando: one starting here, one ending at the target.
    const CMeasure* targetMeasure = target && target->m_stem ? target->m_stem->GetMeasure() : nullptr;
    if (!target || target == this || !grid || !targetMeasure || targetMeasure->GetStaff() != staff ||
        m_glissandi[1] || target->m_glissandi[0])
        return nullptr;
    // Without a transaction (importers) the glissando is made directly with an id from the grid.
    if (transaction)
        transaction->Begin(kInsertGlissandoText);
    const std::uint32_t id = transaction ? transaction->NewObjectId() : grid->NewId();
    CGlissChunkData* glissando = nullptr;
    if (vl::RunOperation(transaction, new COpLongChunkCreate(staff, makeTag("gli-"), id, 0)))
        glissando = dynamic_cast<CGlissChunkData*>(staff->FindSpannerById(id));
    if (glissando) {
        // The starting head goes first, matching the order AfterLoad checks, where index 0 is the
        // head a glissando starts from.
        glissando->AssociateChunk(transaction, this);
        glissando->AssociateChunk(transaction, target);
    }
    if (transaction)
        transaction->End();
    return glissando;
}

// False when no glissando starts here.
bool CNoteChunk::DeleteOutgoingGlissando(CUndoTransaction* transaction)
{
    return m_glissandi[1] && m_glissandi[1]->Delete(transaction, 0);
}

namespace {

LONG noteHeadWidth(const CNoteChunk& note, int lineSpacing)
{
    const CStemChunk* stem = note.GetStem();
    // Grace heads are half as wide: at a line spacing of 16 they take 9 instead of 18. Multiplying
    // before dividing keeps the precision of the integers.
    return stem && stem->IsGrace() ? lineSpacing * 9 / 16 : lineSpacing * 9 / 8;
}

} // namespace

void CNoteChunk::LayoutHitAreas(CHitAreaPool& pool, int lineSpacing, LONG x, LONG offset,
                                std::vector<int>& areas)
{
    const LONG w = noteHeadWidth(*this, lineSpacing);
    // Vertical coordinates are in 256ths of a step, so the head's box below reaches one step up
    // and one step down.
    const auto position = static_cast<std::int32_t>(m_position << 8);
    const bool left = m_headSide == kLeftOfStem;
    const int head = pool.Allocate();
    pool.Get(head)->Set(this, left ? x - w : x, position - 256, left ? x : x + w, position + 256, x);
    // The head's area must come first, because Draw takes its place from the first area.
    areas.push_back(head);
    if (m_accidental == vl::kNoAccidental || !m_stem)
        return;
    // The offset counts quarters of a head width: -4 puts the sign one full width to the left. The
    // qualified call takes the x of the duration element and bypasses the stem's own GetX.
    const LONG a = m_stem->CDurationChunk::GetX() + m_accidentalOffset * w / 4 + offset;
    const int index = pool.Allocate();
    CLayoutArea* area = pool.Get(index);
    area->Set(this, a - w, position - 3 * 256, a, position + 3 * 256, a);
    // This flag is what isAccidentalArea, Delete and Draw use to tell the sign from the head.
    area->m_flags = kAccidentalArea;
    areas.push_back(index);
}

void CNoteChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    const CLayoutArea* own = GetFirstLayoutArea();
    // The accidental's area is skipped because the pass for the head already draws the sign;
    // otherwise it would be drawn twice.
    if ((area && (area->m_flags & kAccidentalArea)) || !own || !m_stem)
        return;
    // Bit 1 marks a selected head and bit 16 a hidden one, added to whatever the caller set.
    const int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    context.PushElementColors(static_cast<signed char>(state), m_stem->GetVoiceSlot(), 0);
    const LONG x = own->m_kind;
    const int spacing = own->GetRowLineSpacing() > 0 ? own->GetRowLineSpacing() : CMeasure::kDefaultSpacing;
    const LONG w = noteHeadWidth(*this, spacing);
    // The stem's anchor less its own x gives the measure's origin in the row.
    const LONG origin = x - m_stem->GetX(spacing);
    // The same formula as in LayoutHitAreas; the two must change together or the sign would leave
    // its hit area.
    const LONG accidentalX = m_stem->CDurationChunk::GetX() + m_accidentalOffset * w / 4 + origin;
    const auto step = static_cast<int>(m_position);
    const bool left = m_headSide == kLeftOfStem;
    if (m_stem->IsGrace()) {
        context.RenderGraceNoteHead(x, step, left);
        if (m_accidental != vl::kNoAccidental)
            context.RenderGraceAccidental(accidentalX, step, m_accidental);
    } else {
        context.RenderNoteHead(x, m_stem->GetDurationCode(), step, left, m_headType);
        if (m_accidental != vl::kNoAccidental)
            context.RenderAccidental(accidentalX, step, m_accidental);
    }
    // Balances the push above. The early return comes before that push, so no path leaves the
    // colours on the stack.
    context.PopElementColors(1);
}
