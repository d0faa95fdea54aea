/*
 * Keeps a chord's heads, its signed stem length, its articulations and its links to beam, tremolo
 * and spanners, and derives extents, hit areas, handles and drawing calls from them. Heights are
 * position words, staff bits over a step number, scaled by 256; a positive length points up.
 * AddNote and RemoveNote run RelayoutChord, which sorts the heads, caches top and bottom and picks
 * each head's side, and nearly all geometry reads those caches. Loading goes in stages: Read keeps
 * ids, the resolve calls turn them into pointers, and AfterLoad drops a tremolo that does not name
 * the stem. Edits given a transaction go through operations, while the plain setters record
 * nothing.
 */
#include "elements/StemChunk.h"

#include "elements/All8ChunkData.h"
#include "elements/BeamChunkData.h"
#include "elements/DynamicsChunkData.h"
#include "elements/HitAreaPool.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/OpStemArticulationChg.h"
#include "elements/OpStemHeight.h"
#include "elements/OpStemIns.h"
#include "elements/SlurChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MidiElementTwins.h"
#include "platform/core/Arithmetic.h"
#include "platform/core/StableSortSmall.h"
#include "render/ArticulationStack.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using vl::makeTag;

namespace {

constexpr UINT kDeleteNoteText = 44048;
constexpr UINT kDeleteArticulationText = 44042;
// Flag words of the hit areas of the marks above and below the chord.
constexpr int kMarksAboveArea = 0x200;
constexpr int kMarksBelowArea = 0x400;
// From this version on, the stem's record holds one more byte, the half-beam direction, after the
// four bytes of the length.
constexpr std::uint16_t kFirstVersionWithHalfBeam = 519;
// Larger than any step, so the first head compared replaces it. A lowest value still equal to it
// means that no head stands on that side, which Draw tests for.
constexpr std::int32_t kNoLowest = 0x7FFFFFFF;
// The first seven bytes of the articulation set are read as signed sides, negative above the chord
// and positive below it.
constexpr int kMarkBytes = 7;

// Maps the staff direction -1, 0 or 1 (above, own, below) to the index 0, 1 or 2 of m_extents.
int staffIndexOf(std::uint32_t position)
{
    return vl::staffDirectionOf(position) + 1;
}

} // namespace

// Duration codes below 3 have no stem, so their length starts at 0; the same limit recurs in the
// extent, direction and layout methods.
CStemChunk::CStemChunk(std::uint32_t id, std::int32_t code, std::int32_t dots)
    : ChordStem(makeTag("stem"), id, code, dots),
      m_stemLength(GetDurationCode() < 3 ? 0 : kDefaultLength)
{
    // Highest 0 with lowest kNoLowest is the empty state, the same that PlaceNoteHeads starts
    // from.
    for (auto& staff : m_extents)
        for (auto& side : staff)
            side = {0, kNoLowest};
    takeDefaultAmounts();
}

// Unhooks the stem from everything that points back to it before the heads are deleted, so that no
// tremolo or spanner is left holding a dead stem.
CStemChunk::~CStemChunk()
{
    // Its articulation groups go while the stem is whole.
    DeleteMidiGroups();
    if (m_tremolo)
        m_tremolo->RemoveStem(this);
    // The loops run over copies because each Remove call erases from the very list being walked.
    for (CSlurChunkData* slur : std::vector<CSlurChunkData*>(m_spanners.get().slurs))
        RemoveSlur(slur);
    for (CDynamicsChunkData* dynamics : std::vector<CDynamicsChunkData*>(m_spanners.get().dynamics))
        RemoveDynamics(dynamics);
    for (CAll8ChunkData* ottava : std::vector<CAll8ChunkData*>(m_spanners.get().ottavas))
        RemoveOttava(ottava);
    for (CTrillChunkData* trill : std::vector<CTrillChunkData*>(m_spanners.get().trills))
        RemoveTrill(trill);
    DeleteNotes();
}

// Reads in the order in which WriteBody writes: base part, articulations, length, half-beam byte,
// then two id lists. The ids in list 1 (heads) and list 2 (beam and tremolo) stay numbers until
// the resolve calls supply the objects.
void CStemChunk::Read(CScoreReadStream& stream)
{
    CDurationChunk::Read(stream);
    m_articulations.Read(stream);
    const bool halfBeam = stream.GetVersion() >= kFirstVersionWithHalfBeam;
    // The field block is 4 bytes for the length alone, or 5 with the half-beam byte; asking for 5
    // from an older record would eat into the id lists.
    auto fields = stream.ReadFields(halfBeam ? 5 : 4);
    m_stemLength = static_cast<std::int32_t>(fields.U32());
    if (halfBeam)
        SetHalfBeamDirection(fields.U8() ? 1 : 0);
    stream.ReadU32List(m_linkIds, 1);
    stream.ReadU32List(m_linkIds, 2);
}

void CStemChunk::AddPendingNoteId(std::uint32_t id)
{
    // Lists 1 and 2 exist only when there are three lists, so the set is brought to that shape
    // before the first append.
    if (GetLinkListCount() != 3)
        ResetLinkLists();
    m_linkIds.append(1, id);
}

void CStemChunk::AddPendingLinkId(std::uint32_t id)
{
    if (GetLinkListCount() != 3)
        ResetLinkLists();
    m_linkIds.append(2, id);
}

void CStemChunk::ResolveLinks(CScoreObject* object)
{
    ResolveFromItsList(object, makeTag("note"));
}

// Heads are tried first. An object tagged as a tremolo in list 2 is used up here even if the stem
// already has one, so it does not reach the base; whatever else remains goes to the base class.
void CStemChunk::ResolveLinkAt(int list, size_t, CScoreObject* object)
{
    if (ResolveChordLink(list, object, makeTag("note")))
        return;
    if (list == 2 && object->GetTag() == makeTag("tre-")) {
        // The tremolo takes the stems it names; the stem keeps the first tremolo that names it.
        if (auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(object); tremolo && !m_tremolo)
            m_tremolo = tremolo;
        return;
    }
    CDurationChunk::ResolveLinks(object);
}

// Runs after the links are resolved. The link to a tremolo must hold in both directions: if
// neither of its two stems is this one, the pointer is dropped, so that the stem does not act as
// half of a foreign tremolo.
void CStemChunk::AfterLoad()
{
    CDurationChunk::AfterLoad();
    if (m_tremolo && m_tremolo->GetStem(0) != this && m_tremolo->GetStem(1) != this)
        m_tremolo = nullptr;
}

void CStemChunk::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CDurationChunk::WriteBody(stream, markedOnly);
    m_articulations.Write(stream);
    stream.Write(m_stemLength);
    stream.Write(static_cast<std::uint8_t>(GetHalfBeamDirection()));
    WriteNoteIds(stream);
    // The 16-bit count of the second id list, 0 to 2, must equal the number of ids written after
    // it, beam first and tremolo second; Read takes the list by this count.
    stream.Write(static_cast<std::uint16_t>((GetBeam() ? 1 : 0) + (m_tremolo ? 1 : 0)));
    if (GetBeam())
        stream.Write(GetBeam()->GetId());
    if (m_tremolo)
        stream.Write(m_tremolo->GetId());
}

// Has two modes. With a mark flag in area, the marks on that side go and the stem stays; otherwise
// the whole stem leaves its beam and column. Both modes are one undo group, and the transaction
// must not be null, as it is used at once.
bool CStemChunk::Delete(CUndoTransaction* transaction, int area)
{
    if (area & (kMarksAboveArea | kMarksBelowArea)) {
        // Only the marks on the side that was hit go.
        const bool above = (area & kMarksAboveArea) != 0;
        // The sign of a mark tells its side, so a fermata of -1 goes with the upper marks and one
        // of 1 with the lower marks; 0 matches neither.
        const auto onSide = [above](std::int8_t value) { return above ? value < 0 : value > 0; };
        transaction->Begin(kDeleteArticulationText);
        if (onSide(GetFermata()))
            ChangeFermata(transaction, 0);
        // The changes are gathered in a copy and applied by one ChangeArticulations call, so the
        // members stay untouched until the operation runs.
        CArticulationSet marks = m_articulations;
        for (int i = 0; i < kMarkBytes; ++i)
            if (onSide(static_cast<std::int8_t>(marks.Get(i))))
                marks.Set(i, 0);
        // Bowing and sforzato are cleared with the upper marks whatever their value, since their
        // bytes are not read as signed sides here.
        if (above) {
            marks.Set(CArticulationSet::kBowing, 0);
            marks.Set(CArticulationSet::kSforzato, 0);
        }
        ChangeArticulations(transaction, marks);
        transaction->End();
        return true;
    }

    transaction->Begin(kDeleteNoteText);
    // The beam is left first, while the stem still has its heads and its column.
    LeaveBeam(transaction);
    if (transaction->KeepsUndo()) {
        // Recorded at the values a new stem has, so that undoing the deletion restores the stem.
        ChangeArticulations(transaction, CArticulationSet());
        // The length is recorded as it stands, unlike the values around it, which go to their
        // defaults.
        ChangeHeight(transaction, m_stemLength);
        ChangeParam(transaction, kParamDots, 0);
        ChangeParam(transaction, kParamVoiceNumber, 0);
        ChangeParam(transaction, kParamFermata, 0);
        ChangeParam(transaction, kParamFermataPercent, kDefaultFermataPercent);
        ChangeHidden(transaction, false);
    }
    // Heads go before the column is left; the result of the whole deletion is that of LeaveColumn.
    DeleteNotesIn(transaction, false);
    // A two-note tremolo cannot stand without the stem.
    if (m_tremolo)
        m_tremolo->Delete(transaction, 0);
    const bool done = LeaveColumn(transaction);
    transaction->End();
    return done;
}

// Inserts a head once it points to this stem; a head that belongs elsewhere is handed to its own
// MoveToStem, which takes charge of the change of owner. Adding a head that is already in the
// chord counts as success and changes nothing, and an object that is no CNoteChunk is refused.
bool CStemChunk::AddNote(CNoteBaseChunk* note)
{
    auto* head = dynamic_cast<CNoteChunk*>(note);
    if (!head)
        return false;
    if (head->GetStem() != this)
        return head->MoveToStem(this);
    if (std::find(m_notes.begin(), m_notes.end(), head) != m_notes.end())
        return true;
    m_notes.push_back(head);
    RelayoutChord();
    return true;
}

// The loading counterpart of AddNote: it sets the head's stem directly and skips sorting and
// layout, so top, bottom and head sides are not refreshed by this call.
void CStemChunk::TakeLoadedNote(CNoteChunk* head)
{
    head->SetStem(this);
    // The record names the heads (its second list): room for the chord at the first.
    if (m_notes.empty())
        m_notes.reserve(GetLinkList(1).size());
    if (std::find(m_notes.begin(), m_notes.end(), head) == m_notes.end())
        m_notes.push_back(head);
}

void CStemChunk::RemoveNote(CNoteBaseChunk* note)
{
    if (!TakeOutNote(note))
        return;
    // An empty chord keeps the top and bottom of its last head.
    RelayoutChord();
}

// Gives the cached pitches, whereas CollectNotePitches asks each head to work its pitch out.
void CStemChunk::CollectPitches(std::vector<int>& pitches) const
{
    for (const CNoteChunk* head : m_notes)
        pitches.push_back(head->GetCachedMidiPitch());
}

// The widest reach of any accidental, its width less its offset; 0 for an empty chord or when no
// head needs room.
LONG CStemChunk::GetAccidentalSpace() const
{
    LONG space = 0;
    for (const CNoteChunk* head : m_notes)
        space = std::max<LONG>(space, head->GetAccidentalExtents().width - head->GetAccidentalOffset());
    return space;
}

// The width in quarters of a head, the unit in which GetX applies the horizontal shift. Heads on
// both sides with no shift give 4 + 4 = 8, two full heads. A flag takes the same room as heads on
// the right, so the two together still count 4.
int CStemChunk::GetHeadWidth() const
{
    const bool flag = GetDurationCode() >= 5 && !IsBeamed();
    return GetHorizontalShift() + (HasHeadsLeftOfStem() ? 4 : 0) + (HasHeadsRightOfStem() || flag ? 4 : 0);
}

CNoteBaseChunk* CStemChunk::CreateNote(std::uint32_t id)
{
    auto* head = new CNoteChunk(id, 0, vl::kNoAccidental);
    // The head joins the chord before its MIDI twin is made, so the twin is made for a head that
    // already has its stem.
    head->MoveToStem(this);
    MakeMidiTwinOfNote(head);
    return head;
}

// The one stem to which all tied heads of this chord lead, backward for end 0 and forward
// otherwise. Untied heads are passed over; a tie with no far head, or ties to two different stems,
// give null. With three heads, two of them tied to the next chord, the result is that chord.
CDurationChunk* CStemChunk::GetTiedStem(int end) const
{
    CStemChunk* tied = nullptr;
    for (const CNoteChunk* head : m_notes) {
        if (!head->GetTie(end))
            continue;
        const CNoteChunk* other = end == 0 ? head->GetIncomingTieBegin() : head->GetOutgoingTieEnd();
        if (!other || !other->GetStem() || (tied && other->GetStem() != tied))
            return nullptr;
        tied = other->GetStem();
    }
    return tied;
}

// A stem outside a column has nothing to lay out. Inside one, the column's dependents are laid out
// anew before its voices are arranged.
void CStemChunk::Relayout()
{
    if (CVerticalEventChunk* event = GetVerticalEvent()) {
        event->RelayoutDependents();
        event->ArrangeVoices();
    }
}

std::int32_t CStemChunk::GetParam(int index) const
{
    switch (index) {
    case kParamHalfBeam:
        return GetHalfBeamDirection();
    case kParamStaccatoPercent:
        return m_articulations.Get(CArticulationSet::kStaccatoPercent);
    case kParamTenutoPercent:
        return m_articulations.Get(CArticulationSet::kTenutoPercent);
    case kParamAccentPercent:
        return m_articulations.Get(CArticulationSet::kAccentPercent);
    default:
        return CDurationChunk::GetParam(index);
    }
}

// The half-beam value is reduced to 0 or 1, and each percent is kept in one byte of the
// articulation set. These setters record nothing; ChangeParam is the way that takes a transaction.
void CStemChunk::SetParam(int index, std::int32_t value)
{
    switch (index) {
    case kParamHalfBeam:
        SetHalfBeamDirection(value ? 1 : 0);
        break;
    case kParamStaccatoPercent:
        m_articulations.Set(CArticulationSet::kStaccatoPercent, static_cast<std::uint8_t>(value));
        break;
    case kParamTenutoPercent:
        m_articulations.Set(CArticulationSet::kTenutoPercent, static_cast<std::uint8_t>(value));
        break;
    case kParamAccentPercent:
        m_articulations.Set(CArticulationSet::kAccentPercent, static_cast<std::uint8_t>(value));
        break;
    default:
        CDurationChunk::SetParam(index, value);
        break;
    }
}

// The top of the chord with its stem, in 256ths of a step. An up stem of length 1792 ends 1792 /
// 256 = 7 steps over the highest head; a down stem or a stemless chord ends at the head itself.
std::int32_t CStemChunk::GetTopExtent() const
{
    // A stem of a damaged file may be as long as the int range: the sum is held to it.
    const auto top = static_cast<std::int32_t>(m_topPosition << 8);
    return GetDurationCode() >= 3 && !IsStemDown() ? ClampToInt(std::int64_t(top) + GetEffectiveLength()) : top;
}

// The mirror of GetTopExtent: a down stem's length is negative, so adding it moves the bottom
// lower.
std::int32_t CStemChunk::GetBottomExtent() const
{
    const auto bottom = static_cast<std::int32_t>(m_bottomPosition << 8);
    return GetDurationCode() >= 3 && IsStemDown() ? ClampToInt(std::int64_t(bottom) + GetEffectiveLength()) : bottom;
}

bool CStemChunk::IsGrace() const
{
    const CVerticalEventChunk* event = GetVerticalEvent();
    return event && event->GetGrace();
}

// Moves each head by steps and staves, staff bits and step separately. A transposed tie chain must
// move once: a head whose earlier tied head is selected is skipped here, as that head's move takes
// it along.
void CStemChunk::MoveVertically(CUndoTransaction* transaction, int steps, int staves)
{
    // Each move re-sorts the chord, so walk a copy.
    const std::vector<CNoteChunk*> chord = m_notes;
    for (CNoteChunk* head : chord) {
        // A head tied from a selected head follows that head's move instead.
        bool follows = false;
        // Walks the ties back to the first selected head; the test against head itself ends the
        // walk if the ties lead round in a circle.
        for (const CNoteChunk* from = head->GetIncomingTieBegin(); from && from != head && !follows;
             from = from->GetIncomingTieBegin())
            follows = from->IsSelected();
        if (follows)
            continue;
        // The sum is judged by its sign, so a head stays within one staff of its own: from the
        // staff above (-1), one staff down gives 0, the own staff, and two down give 1, the staff
        // below.
        const int staff = vl::staffDirectionOf(head->GetPosition()) + staves;
        const std::uint32_t bits = staff > 0   ? vl::kNoteStaffBelow
                                   : staff < 0 ? vl::kNoteStaffAbove
                                               : vl::kNoteOwnStaff;
        // The step is added as a signed number and then masked, so that a negative result cannot
        // spill into the staff bits.
        const auto step = static_cast<std::uint32_t>(static_cast<std::int32_t>(head->GetStep()) + steps);
        head->ChangePosition(transaction, bits | (step & vl::kStepMask), false);
    }
}

// The chord is sorted from low to high, so if its lowest head stands on the staff above, the whole
// chord does. IsOnStaffBelow uses the highest head in the same way.
bool CStemChunk::IsOnStaffAbove() const
{
    return !m_notes.empty() && (m_notes.front()->GetPosition() & vl::kNoteStaffMask) == vl::kNoteStaffAbove;
}

bool CStemChunk::IsOnStaffBelow() const
{
    return !m_notes.empty() && (m_notes.back()->GetPosition() & vl::kNoteStaffMask) == vl::kNoteStaffBelow;
}

// Both outer heads on the own staff mean that the sorted heads between them are there too.
bool CStemChunk::IsOnOwnStaff() const
{
    return !m_notes.empty() && (m_notes.front()->GetPosition() & vl::kNoteStaffMask) == vl::kNoteOwnStaff &&
           (m_notes.back()->GetPosition() & vl::kNoteStaffMask) == vl::kNoteOwnStaff;
}

// The head nearest the stem's tip, from which its length is measured: the lowest for a down stem,
// the highest for an up stem. Null for an empty chord.
const CNoteChunk* CStemChunk::GetAnchoringHead() const
{
    if (m_notes.empty())
        return nullptr;
    return IsStemDown() ? m_notes.front() : m_notes.back();
}

// An empty chord falls back on the top or bottom kept from its last head, so the tip stays
// defined. The sum is made in 64 bits and held to the int range.
std::int32_t CStemChunk::GetStemTip() const
{
    const CNoteChunk* anchor = GetAnchoringHead();
    const std::uint32_t word =
        anchor ? anchor->GetPosition() : (IsStemDown() ? m_bottomPosition : m_topPosition);
    return ClampToInt(static_cast<std::int64_t>(static_cast<std::int32_t>(word << 8)) + GetOwnStemLength());
}

// The first positions for marks above and below, in whole steps, three steps clear of the chord or
// stem end. With a down stem of length -1792 the upper start is top + 3 and the lower is bottom -
// 7 - 3 = bottom - 10.
std::pair<int, int> CStemChunk::markStackStart() const
{
    const std::int32_t length = GetDurationCode() < 3 ? 0 : GetEffectiveLength();
    const int upSteps = length > 0 ? length / 256 : 0;
    const int downSteps = length < 0 ? -length / 256 : 0;
    return {static_cast<int>(m_topPosition) + upSteps + 3,
            static_cast<int>(m_bottomPosition) - downSteps - 3};
}

// The lowest point taken up by chord, stem and marks, in 256ths of a step. Where no stem points
// down, one step (256) is allowed below the lowest head.
std::int32_t CStemChunk::GetLowestMarkBelow() const
{
    const bool tipBelow = GetDurationCode() >= 3 && IsStemDown();
    std::int64_t lowest = std::int64_t(GetBottomExtent()) - (tipBelow ? 0 : 256);
    if (GetFermata() > 0 || m_articulations.HasMarkBelow()) {
        const auto [upper, lower] = markStackStart();
        const vl::ArticulationStack stack =
            vl::stackArticulations(upper, lower, m_articulations.Bytes(), GetFermata());
        // The low 16 bits come from the stacked marks and the bits above them from the starting
        // position, so that the result stays in the same staff's range before it is scaled.
        const auto word = static_cast<std::uint32_t>((lower & 0x2F0000) | (stack.lowest & 0xFFFF)) << 8;
        lowest = std::min<std::int64_t>(lowest, static_cast<std::int32_t>(word));
    }
    return static_cast<std::int32_t>(lowest);
}

// Stemless chords and a length of 0 count as down, so their heads stand by default on the right of
// the stem position.
bool CStemChunk::IsStemDown() const
{
    return GetDurationCode() < 3 || GetEffectiveLength() < 1;
}

// The length that is drawn: one imposed through SetStemTip wins while the stem is beamed or in a
// tremolo. It is kept apart from m_stemLength, so the own length is there again as soon as the
// stem stands alone.
std::int32_t CStemChunk::GetEffectiveLength() const
{
    if (GetDurationCode() < 3)
        return 0;
    // A beam, or a two-note tremolo whose strokes stand between the stems, may reach past the own length.
    if ((IsBeamed() || m_tremolo) && m_beamLength != kUnsetLength)
        return m_beamLength;
    return m_stemLength;
}

// The lower and the upper end of the flags, which run from the tip back towards the heads. Code 5
// has one flag of 6 steps (1536); each further code adds 2 steps, so code 6 takes 8 steps (2048).
std::pair<std::int32_t, std::int32_t> CStemChunk::GetFlagExtent() const
{
    const std::int32_t tip = GetStemTip();
    const std::int32_t flags = std::max(GetDurationCode() - 4, 1);
    const std::int64_t length = (6 + 2 * (flags - 1)) << 8;
    return IsStemDown() ? std::pair{tip, ClampToInt(tip + length)} : std::pair{ClampToInt(tip - length), tip};
}

void CStemChunk::FlipStem(CUndoTransaction* transaction, bool single)
{
    // A beamed stem turns with its whole beam: its first stem turns every stem and mirrors the beam's
    // ends; the other stems of a beam do nothing.
    CBeamChunkData* beam = single ? nullptr : GetBeam();
    if (!beam) {
        ChangeHeight(transaction, -m_stemLength);
        return;
    }
    const std::vector<CDurationChunk*> stems = beam->GetStems();
    if (stems.empty() || stems.front() != this)
        return;
    // Passing true makes each stem turn only itself; with false the first stem would enter the
    // beam branch again and never finish. The beam's ends are mirrored and arranged once all its
    // stems have their new lengths.
    for (CDurationChunk* stem : stems)
        stem->FlipStem(transaction, true);
    beam->MirrorPositions(transaction);
    beam->Arrange();
}

namespace {

// A length the beam imposes, taken in 64 bits: a damaged file can put a beam's ends far from its stems'
// heads. It never takes the value that marks no length.
std::int32_t heldBeamLength(std::int64_t length)
{
    return std::min(ClampToInt(length), CStemChunk::kUnsetLength - 1);
}

} // namespace

// Fits the stem to a tip placed from outside by setting m_beamLength to the distance from the
// anchoring head; m_stemLength is not touched. The anchor is chosen by the direction the stem had
// before the call.
void CStemChunk::SetStemTip(std::int32_t tip)
{
    const CNoteChunk* anchor = GetAnchoringHead();
    const std::uint32_t word = anchor ? anchor->GetPosition() : (IsStemDown() ? m_bottomPosition : m_topPosition);
    m_beamLength = heldBeamLength(static_cast<std::int64_t>(tip) - static_cast<std::int32_t>(word << 8));
    // The new length may turn the stem over, and head sides depend on the direction, so they are
    // placed again before anything else is derived.
    PlaceNoteHeads();
    // The first stem of the beam sets the main side; stems that point the same way need no
    // correction.
    const CBeamChunkData* beam = GetBeam();
    const CDurationChunk* first = beam && !beam->GetStems().empty() ? beam->GetStems().front() : nullptr;
    if (!first || first == this || first->IsStemDown() == IsStemDown())
        return;
    // A stem on the other side of the beam reaches through the beam's lines.
    const std::int32_t lines = GetDurationCode() > 4 ? GetDurationCode() - 4 : 0;
    // For code 6 this is 2 * 375 - 188 = 562, a little over two steps; for a grace note 281. It is
    // added with the sign of the stem's direction, so the stem grows longer whichever way it
    // points.
    std::int32_t reach = lines * 375 - 188;
    if (IsGrace())
        reach /= 2;
    m_beamLength = heldBeamLength(static_cast<std::int64_t>(m_beamLength) + (IsStemDown() ? -reach : reach));
}

// Adds a spanner to one of the four lists, chosen by the member pointer. False for null or for a
// spanner already held; the callers inform the spanner only on true, which ends the mutual calls
// between stem and spanner. The search goes through get(), and edit() is called only when the list
// really changes.
template <class T> bool CStemChunk::addSpanner(std::vector<T*> Spanners::*list, T* spanner)
{
    const std::vector<T*>& held = m_spanners.get().*list;
    if (!spanner || std::find(held.begin(), held.end(), spanner) != held.end())
        return false;
    (m_spanners.edit().*list).push_back(spanner);
    return true;
}

// The counterpart of addSpanner: false when the spanner is not in the list, so removing twice, or
// removing null, does nothing.
template <class T> bool CStemChunk::removeSpanner(std::vector<T*> Spanners::*list, T* spanner)
{
    const std::vector<T*>& held = m_spanners.get().*list;
    if (std::find(held.begin(), held.end(), spanner) == held.end())
        return false;
    std::erase(m_spanners.edit().*list, spanner);
    return true;
}

// Keeps both sides of the link in step: the stem's list is changed first, and the slur is then
// told once. AddDynamics, AddOttava and AddTrill work the same way.
void CStemChunk::AddSlur(CSlurChunkData* slur)
{
    if (addSpanner(&Spanners::slurs, slur))
        slur->AddStem(this);
}

// The stem forgets the slur before the slur forgets the stem, so a call coming back finds nothing
// to remove.
void CStemChunk::RemoveSlur(CSlurChunkData* slur)
{
    if (removeSpanner(&Spanners::slurs, slur))
        slur->RemoveStem(this);
}

CStemChunk* CStemChunk::CreateInVoice(CUndoTransaction* transaction, CVerticalEventChunk* event, int slot,
                                      std::int32_t code)
{
    return dynamic_cast<CStemChunk*>(CreateInVoiceOf(transaction, event, slot, makeTag("stem"), code));
}

// Compares the whole word, staff bits included, so equal steps on two staves are different
// positions.
CNoteChunk* CStemChunk::FindNoteByPosition(std::uint32_t position) const
{
    for (CNoteChunk* head : m_notes)
        if (head->GetPosition() == position)
            return head;
    return nullptr;
}

// The first match from the low end of the chord, if several heads sound the same key.
CNoteChunk* CStemChunk::FindNoteByMidiPitch(int key) const
{
    for (CNoteChunk* head : m_notes)
        if (head->GetMidiPitch(false) == key)
            return head;
    return nullptr;
}

void CStemChunk::SortChord()
{
    // Signed words: heads on the staff below come first, those on the staff above last; equal words keep
    // their order of insertion.
    vl::stableSortSmall(m_notes.begin(), m_notes.end(), [](const CNoteChunk* a, const CNoteChunk* b) {
        return static_cast<std::int32_t>(a->GetPosition()) < static_cast<std::int32_t>(b->GetPosition());
    });
}

// Relies on the sorted order: the front is the lowest head and the back the highest. An empty
// chord leaves the old values, which GetStemTip then falls back on.
void CStemChunk::RefreshTopAndBottom()
{
    if (m_notes.empty())
        return;
    m_bottomPosition = m_notes.front()->GetPosition();
    m_topPosition = m_notes.back()->GetPosition();
}

// The order matters: top and bottom are read from the ends of the sorted chord, head sides are
// given by walking it in order, and the column is laid out last, from finished values.
void CStemChunk::RelayoutChord()
{
    SortChord();
    RefreshTopAndBottom();
    PlaceNoteHeads();
    Relayout();
}

// Gives each head its side of the stem and collects the highest and lowest step for each staff and
// side. Must run again whenever the heads or the stem's direction change.
void CStemChunk::PlaceNoteHeads()
{
    m_displaced = 0;
    for (auto& staff : m_extents)
        for (auto& side : staff)
            side = {0, kNoLowest};
    const bool down = IsStemDown();
    const std::uint8_t normalSide = down ? CNoteChunk::kRightOfStem : CNoteChunk::kLeftOfStem;
    const std::uint8_t otherSide = down ? CNoteChunk::kLeftOfStem : CNoteChunk::kRightOfStem;
    // No head precedes the first one, which therefore takes the normal side, as its position word
    // lies far from 0.
    std::uint32_t previous = 0;
    bool previousDisplaced = false;
    const auto place = [&](CNoteChunk* head) {
        const std::uint32_t word = head->GetPosition();
        // A second (or the same step) on the same staff goes to the other side, unless the head before it
        // went there already.
        const bool displaced =
            std::llabs(static_cast<long long>(word) - static_cast<long long>(previous)) < 2 &&
            !previousDisplaced;
        // In an up stem with heads on steps 10, 11 and 12, step 10 stays left, 11 goes right as it
        // is a second from 10, and 12 returns to the left because 11 was displaced.
        const std::uint8_t side = displaced ? otherSide : normalSide;
        head->SetHeadSide(side);
        m_displaced |= displaced ? 1 : 0;
        auto& extent = m_extents[staffIndexOf(word)][side];
        const auto step = static_cast<std::int32_t>(word & vl::kStepMask);
        extent.first = std::max(extent.first, step);
        extent.second = std::min(extent.second, step);
        previous = word;
        previousDisplaced = displaced;
    };
    // The walk starts at the head farthest from the tip: the highest for a down stem, the lowest
    // for an up stem. Walking the other way would displace the other head of a second.
    if (down)
        std::for_each(m_notes.rbegin(), m_notes.rend(), place);
    else
        std::for_each(m_notes.begin(), m_notes.end(), place);
}

bool CStemChunk::HasHeadsLeftOfStem() const
{
    return std::any_of(m_notes.begin(), m_notes.end(),
                       [](const CNoteChunk* head) { return head->GetHeadSide() == CNoteChunk::kLeftOfStem; });
}

bool CStemChunk::HasHeadsRightOfStem() const
{
    return std::any_of(m_notes.begin(), m_notes.end(), [](const CNoteChunk* head) {
        return head->GetHeadSide() == CNoteChunk::kRightOfStem;
    });
}

// The highest and the lowest step of the heads on one side of the stem, on the staff above (-1),
// the own staff (0) or the staff below (1). Without heads there it gives 0 and kNoLowest, a
// highest below the lowest.
std::pair<std::int32_t, std::int32_t> CStemChunk::GetHeadExtent(int staff, int side) const
{
    return m_extents[std::clamp(staff, -1, 1) + 1][side ? 1 : 0];
}

std::int32_t CStemChunk::GetMiddlePosition() const
{
    return static_cast<std::int32_t>(
        (static_cast<std::int64_t>(m_topPosition) + static_cast<std::int64_t>(m_bottomPosition)) / 2);
}

// Sets the own length without recording it. The sign may turn the stem, so heads are placed again
// before the voices are arranged. A length imposed by a beam stays in force until SetStemTip
// replaces it.
void CStemChunk::SetStemLength(std::int32_t length)
{
    m_stemLength = length;
    PlaceNoteHeads();
    if (CVerticalEventChunk* event = GetVerticalEvent())
        event->ArrangeVoices();
}

// Needs a transaction even when nothing is to be recorded, unlike ChangeArticulations, which
// accepts null.
void CStemChunk::ChangeHeight(CUndoTransaction* transaction, std::int32_t length)
{
    if (transaction->KeepsUndo())
        transaction->Execute(new COpStemHeight(this, length));
    else
        COpStemHeight::Apply(this, length);
}

void CStemChunk::ChangeArticulations(CUndoTransaction* transaction, const CArticulationSet& articulations)
{
    // The selection commands run without a transaction too: the marks then change unrecorded.
    if (transaction)
        transaction->Execute(new COpStemArticulationChg(this, articulations));
    else
        COpStemArticulationChg::Apply(this, articulations);
}

// Splits an even chord into two voices: this stem keeps the upper half and points up, and a new
// stem takes the lower half. Nothing happens without a column, with an empty or odd chord, or when
// all voice slots are taken. With four heads, the two lowest move.
void CStemChunk::SplitChord(CUndoTransaction* transaction)
{
    CVerticalEventChunk* event = GetVerticalEvent();
    const size_t count = m_notes.size();
    if (!event || count == 0 || count % 2 != 0 || event->CountVoices(false) >= CVerticalEventChunk::kSlots)
        return;
    if (IsStemDown())
        FlipStem(transaction, false);
    // The id is fixed beforehand so that the new stem can be found in the column by it, whichever
    // way the insertion ran.
    const std::uint32_t id = transaction->NewObjectId();
    if (transaction->KeepsUndo())
        transaction->Execute(new COpStemIns(event, -1, makeTag("stem"), GetDurationCode(), id));
    else
        COpStemIns::Apply(event, -1, makeTag("stem"), GetDurationCode(), id);
    auto* lower = dynamic_cast<CStemChunk*>(event->FindChildById(id));
    if (!lower)
        return;
    lower->ChangeParam(transaction, kParamDots, GetDots());
    // The new stem is turned from the direction it was created with, so that the two voices point
    // apart.
    lower->FlipStem(transaction, false);
    // The count was taken before any head moved. Each ChangeStem takes the lowest head out of this
    // chord, so the front is the next one to go.
    for (size_t i = 0; i < count / 2 && !m_notes.empty(); ++i)
        m_notes.front()->ChangeStem(transaction, lower);
}

// Changes the head type of every head, or, given a model, of those that equal it: same duration
// code, dots and grace state of the stem, and same position, accidental and pitch of the head. A
// model without a stem matches nothing.
void CStemChunk::SetHeadTypeForMatching(CUndoTransaction* transaction, const CNoteChunk* model,
                                        std::int32_t type)
{
    const std::vector<CNoteChunk*> chord = m_notes;
    for (CNoteChunk* head : chord) {
        if (model) {
            const CStemChunk* stem = model->GetStem();
            const bool alike = stem && stem->GetDurationCode() == GetDurationCode() &&
                               stem->GetDots() == GetDots() && stem->IsGrace() == IsGrace();
            if (!alike || head->GetPosition() != model->GetPosition() ||
                head->GetAccidental() != model->GetAccidental() ||
                head->GetMidiPitch(false) != model->GetMidiPitch(false))
                continue;
        }
        head->ChangeHeadType(transaction, type);
    }
}

// Enters this chord's written accidentals for one staff into the running state. The parenthesis
// flag is masked off first, so a bracketed accidental counts like a plain one; heads without an
// accidental leave the state as it was.
void CStemChunk::EnterAccidentals(vl::AccidentalState& state, int direction) const
{
    for (const CNoteChunk* head : m_notes) {
        const std::uint8_t accidental = head->GetAccidental() & ~vl::kParenthesized;
        if (vl::staffDirectionOf(head->GetPosition()) != direction || accidental == vl::kNoAccidental)
            continue;
        const int index = head->GetAccidentalIndex();
        if (index >= 0)
            state[static_cast<size_t>(index)] = static_cast<std::int8_t>(vl::alterationOf(accidental));
    }
}

void CStemChunk::ComputeNoteSteps(int direction)
{
    for (CNoteChunk* head : m_notes)
        if (vl::staffDirectionOf(head->GetPosition()) == direction)
            head->RefreshStepAndState();
}

void CStemChunk::CollectNotePitches(std::vector<std::pair<CNoteChunk*, int>>& pitches) const
{
    for (CNoteChunk* head : m_notes)
        pitches.emplace_back(head, head->GetMidiPitch(false));
}

// The four image bounds span the heads that have a page rectangle. If none has one, left and top
// come out as kNoLowest and right and bottom as 0, so a left beyond the right means no image.
std::uint32_t CStemChunk::GetImageLeft() const
{
    std::uint32_t left = kNoLowest;
    for (const CNoteChunk* head : m_notes)
        if (head->GetRecogRect().HasPage())
            left = std::min(left, head->GetRecogRect().m_left);
    return left;
}

std::uint32_t CStemChunk::GetImageTop() const
{
    std::uint32_t top = kNoLowest;
    for (const CNoteChunk* head : m_notes)
        if (head->GetRecogRect().HasPage())
            top = std::min(top, head->GetRecogRect().m_top);
    return top;
}

std::uint32_t CStemChunk::GetImageRight() const
{
    std::uint32_t right = 0;
    for (const CNoteChunk* head : m_notes)
        if (head->GetRecogRect().HasPage())
            right = std::max(right, head->GetRecogRect().m_right);
    return right;
}

std::uint32_t CStemChunk::GetImageBottom() const
{
    std::uint32_t bottom = 0;
    for (const CNoteChunk* head : m_notes)
        if (head->GetRecogRect().HasPage())
            bottom = std::max(bottom, head->GetRecogRect().m_bottom);
    return bottom;
}

void CStemChunk::ToggleHalfBeamDirection(CUndoTransaction* transaction)
{
    ChangeParam(transaction, kParamHalfBeam, GetHalfBeamDirection() ? 0 : 1);
}

// Finds the head nearest to a point of the page, within a window that is wider on the side the
// flags name. The distance returned is squared and weighted, good for comparing one stem's result
// with another's; with no head found it is kNoLowest.
CNoteChunk* CStemChunk::FindNoteNearPoint(const CPoint& point, bool leftward, bool downward,
                                          std::int64_t& distance) const
{
    CNoteChunk* nearest = nullptr;
    distance = kNoLowest;
    const std::int64_t x = point.x;
    const std::int64_t y = point.y;
    for (CNoteChunk* head : m_notes) {
        // Page coordinates: y grows downward.
        const CRecogRect& area = head->GetRecogRect();
        const std::int64_t left = area.m_left, right = area.m_right, top = area.m_top, bottom = area.m_bottom;
        const std::int64_t w = right - left;
        const std::int64_t h = bottom - top;
        // The sideways limit is three head widths, on one side only; on the other side the radius
        // below sets the bound.
        if (leftward ? x < left - 3 * w : x > right + 3 * w)
            continue;
        // With downward set, the point may lie half a head height above the head or a full height
        // below it; otherwise the two allowances change places.
        if (downward ? (y < top - h / 2 || y > bottom + h) : (y < top - h || y > bottom + h / 2))
            continue;
        const std::int64_t dx = x - (left + right) / 2;
        const std::int64_t centreY = (top + bottom) / 2;
        // Reaching past the centre on the side the point comes from counts double.
        const std::int64_t dy = (downward ? y > centreY : y < centreY) ? 2 * (y - centreY) : y - centreY;
        const std::int64_t squared = dx * dx + dy * dy;
        // The limit is five head diagonals: for a head of 20 by 16 it is 25 * (400 + 256) = 16400.
        // A rectangle without size gives a limit of 0 and cannot match. On equal distances the
        // lower head of the chord wins.
        if (squared < 25 * (w * w + h * h) && squared < distance) {
            nearest = head;
            distance = squared;
        }
    }
    return nearest;
}

// Adds to the caller's totals without resetting them, so one pair can run over many stems; heads
// without a page rectangle count in neither.
void CStemChunk::SumHeadWidths(std::int64_t& sum, int& count) const
{
    for (const CNoteChunk* head : m_notes) {
        if (!head->GetRecogRect().HasPage())
            continue;
        sum += static_cast<std::int64_t>(head->GetRecogRect().m_right) - head->GetRecogRect().m_left;
        ++count;
    }
}

namespace {

// Hit-area flag words by which the view addresses a stem's marks.
constexpr std::uint32_t kMarksAbove = 0x200;
constexpr std::uint32_t kMarksBelow = 0x400;
// One staff step in the scaled heights used by extents, areas and handles; two steps lie between
// neighbouring lines.
constexpr std::int32_t kStep = 256;
constexpr std::int32_t kTipHandle = 5;

// A head's width for a line spacing (negative: the measure's own); grace heads are half as wide.
LONG headWidthOf(const CStemChunk& stem, int lineSpacing)
{
    // A spacing of 16 gives a head of 18, or 9 for a grace note. A negative spacing asks the
    // measure, and a stem without a measure uses the default.
    if (lineSpacing < 0) {
        const CMeasure* measure = stem.GetMeasure();
        lineSpacing = measure ? measure->GetParam(2) : CMeasure::kDefaultSpacing;
    }
    return stem.IsGrace() ? lineSpacing * 9 / 16 : lineSpacing * 9 / 8;
}

} // namespace

// The position of the stem line itself. With x 100, spacing 16 and a shift of 2 quarters, the
// heads being left of the stem, it is 100 + 2 * 18 / 4 + 18 = 127.
LONG CStemChunk::GetX(int lineSpacing) const
{
    const LONG head = headWidthOf(*this, lineSpacing);
    return GetX() + GetHorizontalShift() * head / 4 + (HasHeadsLeftOfStem() ? head : 0);
}

std::int32_t CStemChunk::GetFlagTop() const
{
    const std::int32_t code = GetDurationCode();
    if (code < 5)
        return 0;
    // Six steps for codes 5 and 6, then one more for every second code, so code 7 takes 7 steps.
    const std::int32_t run = (6 + (code - 5) / 2) * kStep;
    return IsStemDown() ? GetBottomExtent() + run : GetTopExtent();
}

std::int32_t CStemChunk::GetFlagBottom() const
{
    const std::int32_t code = GetDurationCode();
    if (code < 5)
        return 0;
    const std::int32_t run = (6 + (code - 5) / 2) * kStep;
    return IsStemDown() ? GetBottomExtent() : GetTopExtent() - run;
}

// Offers one handle at the stem's tip for dragging. Its number, kTipHandle, comes back in the node
// given to Move, and kOwnerMoves is set in the node's words along with it.
void CStemChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    // A beam places the tips of its stems.
    if (IsBeamed() || GetDurationCode() < 3)
        return;
    const int index = pool.Allocate();
    CLayoutNode* node = pool.Get(index);
    node->Place(area.m_kind, GetStemTip(), 1, this, kTipHandle);
    node->m_words[2] |= CLayoutNode::kOwnerMoves;
    row.AddHandle(index);
}

// Turns a dragged tip into a length, and the side it lands on decides the direction. A target 1792
// below the lowest head gives -1792, a down stem of 7 steps; one above the highest head gives a
// positive length. A target within the chord changes nothing.
void CStemChunk::Move(CLayoutNode& node, LONG, LONG y, CUndoTransaction* transaction)
{
    if (node.m_handle != kTipHandle)
        return;
    // Position words (staff bits included) compared in 64 bits: a file's positions can be anything.
    const std::int64_t target = y;
    const std::int64_t bottom = std::int64_t(static_cast<std::int32_t>(m_bottomPosition << 8));
    const std::int64_t top = std::int64_t(static_cast<std::int32_t>(m_topPosition << 8));
    if (target >= bottom && target <= top)
        return;
    ChangeHeight(transaction, ClampToInt(target < bottom ? target - bottom : target - top));
}

// Makes the stem's areas in the pool and appends their indices: first the chord with its stem,
// flags 0, then one for the marks above and one for those below, where there are any.
void CStemChunk::LayoutHitAreas(CHitAreaPool& pool, int lineSpacing, LONG offset, std::vector<int>& areas)
{
    const LONG head = headWidthOf(*this, lineSpacing);
    const LONG x = GetX(lineSpacing) + offset;
    const LONG left = HasHeadsLeftOfStem() ? x - head : x;
    const bool flag = GetDurationCode() > 4 && !IsBeamed();
    // A flag takes one head's width to the right of the stem even when no head stands there.
    const LONG right = HasHeadsRightOfStem() || flag ? x + head : x;
    const std::int32_t top = GetTopExtent();
    const std::int32_t bottom = GetBottomExtent();
    const auto add = [&](LONG y1, LONG y2, std::uint32_t flags) {
        const int index = pool.Allocate();
        CLayoutArea* area = pool.Get(index);
        area->Set(this, left, y1, right, y2, x);
        area->m_flags = flags;
        return index;
    };
    // This area goes in first because Draw works from the stem's first area and skips those with a
    // mark flag.
    areas.push_back(add(bottom, top, 0));
    // The marks' areas cover fixed bands, 2 to 6 steps above the top and 1 to 5 steps below the
    // bottom, whatever the number of marks. Their flags let Delete remove just that side.
    if (GetFermata() < 0 || m_articulations.HasMarkAbove())
        areas.push_back(add(top + 2 * kStep, top + 6 * kStep, kMarksAbove));
    if (GetFermata() > 0 || m_articulations.HasMarkBelow())
        areas.push_back(add(bottom - 5 * kStep, bottom - kStep, kMarksBelow));
}

void CStemChunk::AddDynamics(CDynamicsChunkData* dynamics)
{
    if (addSpanner(&Spanners::dynamics, dynamics))
        dynamics->AddStem(this);
}

void CStemChunk::RemoveDynamics(CDynamicsChunkData* dynamics)
{
    if (removeSpanner(&Spanners::dynamics, dynamics))
        dynamics->RemoveStem(this);
}

void CStemChunk::AddOttava(CAll8ChunkData* ottava)
{
    if (addSpanner(&Spanners::ottavas, ottava))
        ottava->AddStem(this);
}

void CStemChunk::RemoveOttava(CAll8ChunkData* ottava)
{
    if (removeSpanner(&Spanners::ottavas, ottava))
        ottava->RemoveStem(this);
}

void CStemChunk::AddTrill(CTrillChunkData* trill)
{
    if (addSpanner(&Spanners::trills, trill))
        trill->AddStem(this);
}

void CStemChunk::RemoveTrill(CTrillChunkData* trill)
{
    if (removeSpanner(&Spanners::trills, trill))
        trill->RemoveStem(this);
}

CTrillChunkData* CStemChunk::GetTrillByIndex(int index) const
{
    const std::vector<CTrillChunkData*>& trills = m_spanners.get().trills;
    return index >= 0 && index < static_cast<int>(trills.size()) ? trills[static_cast<size_t>(index)]
                                                                 : nullptr;
}

CSlurChunkData* CStemChunk::GetSlurByIndex(int index) const
{
    const std::vector<CSlurChunkData*>& slurs = m_spanners.get().slurs;
    return index >= 0 && index < static_cast<int>(slurs.size()) ? slurs[static_cast<size_t>(index)] : nullptr;
}

// Adds 1 for each ottava above and takes 1 for each of the others, so two above give 2 and one of
// either kind cancel out to 0.
int CStemChunk::GetOctaveShift() const
{
    int shift = 0;
    for (const CAll8ChunkData* ottava : m_spanners.get().ottavas)
        shift += ottava->IsAlta() ? 1 : -1;
    return shift;
}

CDurationChunk* CStemChunk::GetTremoloPartner() const
{
    return m_tremolo ? m_tremolo->GetPartner(this) : nullptr;
}

namespace {

// The anchors of a stem's spanners of one kind that begin (or end) at its column, under the anchor rules of
// CDurationChunk::MoveAnchorHere; fewKeep: a spanner of fewer than two stems keeps its anchor.
template <class T, class Lies>
void moveSpannerAnchors(const CStemChunk& stem, const std::vector<T*>& spanners, Lies lies, bool begin,
                        bool fewKeep, CUndoTransaction* transaction, std::uint32_t position, bool allMeasures,
                        bool keep)
{
    const CVerticalEventChunk* event = stem.GetVerticalEvent();
    // Walks a copy, so that the loop holds even if the stem's own list changes while an anchor is
    // moved.
    for (T* spanner : std::vector<T*>(spanners))
        if ((spanner->*lies)(event))
            stem.MoveAnchorHere(transaction, begin ? spanner->GetBeginAnchor() : spanner->GetEndAnchor(),
                                position, allMeasures, keep || (fewKeep && spanner->GetStems().size() < 2),
                                begin);
}

} // namespace

void CStemChunk::MoveTupletBeginAnchors(CUndoTransaction* transaction, std::uint32_t position,
                                        bool allMeasures, bool keep)
{
    CDurationChunk::MoveTupletBeginAnchors(transaction, position, allMeasures, keep);
    moveSpannerAnchors(*this, m_spanners.get().slurs, &CSlurChunkData::StartsAt, true, true, transaction,
                       position, allMeasures, keep);
    moveSpannerAnchors(*this, m_spanners.get().dynamics, &CDynamicsChunkData::BeginsAtEvent, true, true,
                       transaction, position, allMeasures, keep);
    moveSpannerAnchors(*this, m_spanners.get().ottavas, &CAll8ChunkData::BeginsAtEvent, true, true,
                       transaction, position, allMeasures, keep);
    // Trills pass false for fewKeep: a trill over a single stem does move its anchor, while a
    // slur, dynamics or ottava of one stem keeps it.
    moveSpannerAnchors(*this, m_spanners.get().trills, &CTrillChunkData::BeginsAtEvent, true, false,
                       transaction, position, allMeasures, keep);
}

void CStemChunk::MoveTupletEndAnchors(CUndoTransaction* transaction, std::uint32_t position, bool allMeasures,
                                      bool keep)
{
    // Same order as for the begin anchors: the base class's own anchors first, then the stem's
    // spanners.
    CDurationChunk::MoveTupletEndAnchors(transaction, position, allMeasures, keep);
    moveSpannerAnchors(*this, m_spanners.get().slurs, &CSlurChunkData::EndsAt, false, true, transaction,
                       position, allMeasures, keep);
    moveSpannerAnchors(*this, m_spanners.get().dynamics, &CDynamicsChunkData::EndsAtEvent, false, true,
                       transaction, position, allMeasures, keep);
    moveSpannerAnchors(*this, m_spanners.get().ottavas, &CAll8ChunkData::EndsAtEvent, false, true,
                       transaction, position, allMeasures, keep);
    moveSpannerAnchors(*this, m_spanners.get().trills, &CTrillChunkData::EndsAtEvent, false, false,
                       transaction, position, allMeasures, keep);
}

bool CStemChunk::IsFirstOfTremolo() const
{
    return m_tremolo && m_tremolo->GetStem(0) == this;
}

// The stem with which this one could form a two-note tremolo: the next element of its voice, with
// the same duration code and dots. Neither may be a grace note or already in a tremolo, and from
// code 5 on neither may be beamed. Null if any condition fails.
CStemChunk* CStemChunk::FindTremoloPartner() const
{
    const CMeasure* measure = GetMeasure();
    if (!measure || IsGrace() || m_tremolo)
        return nullptr;
    auto* next = dynamic_cast<CStemChunk*>(measure->FindNextVoiceElement(this, GetVoice()));
    if (!next || next->IsGrace() || next->m_tremolo || next->GetDurationCode() != GetDurationCode() ||
        next->GetDots() != GetDots())
        return nullptr;
    if (GetDurationCode() >= 5 && (IsBeamed() || next->IsBeamed()))
        return nullptr;
    return next;
}

namespace {

constexpr UINT kCrossStaffLineSetting = 8248;

// Lines from a chord moved wholly to the staff above or below to its voice's neighbours in the measure
// that stay on the own staff; each end stops two steps short of its area's side facing the other staff.
void drawVoiceLines(CScoreDrawContext& context, const CStemChunk& stem, const CLayoutArea& own, int state)
{
    const CMeasure* measure = stem.GetMeasure();
    const bool below = stem.IsOnStaffBelow();
    if (!measure || stem.IsBeamed() || !(below || stem.IsOnStaffAbove()))
        return;
    const CSystem* system = measure->GetSystem();
    const CSystemManager* manager = system ? system->GetManager() : nullptr;
    const IPropertiesOwner* settings = manager ? manager->GetDocumentPreferences() : nullptr;
    // Without a system, manager or loaded preferences the lines are drawn solid.
    const bool dotted =
        settings && settings->GetPreferences() && settings->GetPrefInt(kCrossStaffLineSetting) != 0;
    CDurationChunk* before = nullptr;
    CDurationChunk* after = nullptr;
    measure->GetVoiceNeighbours(&stem, stem.GetVoiceSlot(), before, after);
    const auto middle = [](const CLayoutArea& area) {
        return static_cast<int>((static_cast<std::int64_t>(area.m_rect.left) + area.m_rect.right) / 2);
    };
    // Area rectangles run from the lowest position word to the highest.
    const int stemEnd = below ? static_cast<int>(own.m_rect.bottom) + 2 * kStep
                              : static_cast<int>(own.m_rect.top) - 2 * kStep;
    // A missing neighbour is null and is skipped, as is one that has left the own staff or has no
    // area yet.
    for (CDurationChunk* neighbour : {before, after}) {
        const CLayoutArea* area =
            neighbour && neighbour->IsOnOwnStaff() ? neighbour->GetFirstLayoutArea() : nullptr;
        if (!area)
            continue;
        const int end = below ? static_cast<int>(area->m_rect.top) - 2 * kStep
                              : static_cast<int>(area->m_rect.bottom) + 2 * kStep;
        // The points are passed from left to right: the earlier neighbour comes before this stem,
        // the later one after it.
        if (neighbour == before)
            context.RenderHeadConnector(middle(*area), end, middle(own), stemEnd, dotted, stem.GetVoiceSlot(),
                                        state);
        else
            context.RenderHeadConnector(middle(own), stemEnd, middle(*area), end, dotted, stem.GetVoiceSlot(),
                                        state);
    }
}

} // namespace

// Draws the ledger lines of the heads on one staff, with the lines of the measure passed in; for
// the staff above that must be the measure above, as its line count or lowest line may differ.
void CStemChunk::DrawLedgerLines(CScoreDrawContext& context, int staff, const CMeasure* measure) const
{
    const std::uint32_t row = staff < 0 ? vl::kNoteStaffAbove : vl::kNoteOwnStaff;
    const CLayoutArea* own = GetFirstLayoutArea();
    if (!own)
        return;
    // The line count is held to 1 to 32, and without a measure a staff of 5 lines is assumed.
    const int lines = measure ? std::clamp(measure->GetParam(4), 1, 32) : 5;
    // The lowest line's step, taken from the low 16 bits, joined to the staff bits of the row. The
    // top line is two steps higher per further line: with 5 lines, bottom + 8.
    const int bottom = (measure ? measure->GetParam(5) & 0xFFFF : 32768) | static_cast<int>(row);
    const auto [highRight, lowRight] = GetHeadExtent(staff, 0);
    const auto [highLeft, lowLeft] = GetHeadExtent(staff, 1);
    const std::int32_t code = GetDurationCode();
    // Codes below 3 take width class 2 even in a grace column; other grace chords take 1 and the
    // rest 0.
    const int widthClass = code < 3 ? 2 : (IsGrace() ? 1 : 0);
    context.RenderLedgerLines(own->m_kind, lowLeft, highLeft, lowRight, highRight, widthClass, bottom,
                              bottom + 2 * (lines - 1));
}

// Draws the stem, its ledger lines, marks, dots and voice lines. A call for a mark area returns at
// once, as the marks are drawn with the main area and would otherwise appear twice.
void CStemChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    const CLayoutArea* own = GetFirstLayoutArea();
    if ((area && (area->m_flags & (kMarksAbove | kMarksBelow))) || !own)
        return;
    const int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    // Paired with PopElementColors at the end; an early return between the two would leave the
    // colours on the context's stack.
    context.PushElementColors(static_cast<signed char>(state), GetVoiceSlot(), 0);
    const LONG x = own->m_kind;
    const int spacing = own->GetRowLineSpacing() > 0 ? own->GetRowLineSpacing() : CMeasure::kDefaultSpacing;
    const LONG head = headWidthOf(*this, spacing);
    const std::int32_t code = GetDurationCode();

    if (HasHeads()) {
        const CMeasure* measure = GetMeasure();
        DrawLedgerLines(context, 0, measure);
        // Heads standing on the staff above take its ledger lines from here: that row drew before this one,
        // when this stem had no area for its visiting column to draw by.
        if (GetHeadExtent(-1, 0).second != kNoLowest || GetHeadExtent(-1, 1).second != kNoLowest)
            DrawLedgerLines(context, -1, measure ? measure->GetMeasureAbove(false) : nullptr);
    }

    // A beam of a single stem does not count as drawn, so that stem keeps its flags.
    const bool beamDrawn = IsBeamed() && GetBeam() && GetBeam()->GetStemCount() > 1;
    const std::int32_t length = code < 3 ? 0 : GetEffectiveLength();
    const auto top = static_cast<int>(m_topPosition), bottom = static_cast<int>(m_bottomPosition);
    // Under a drawn beam the stem is passed as code 4, the highest without flags, since the beam's
    // lines take their place.
    context.RenderStem(x, beamDrawn ? 4 : code, bottom, top, length, IsGrace(), m_articulations.Get(7),
                       beamDrawn);

    // Articulations beside the heads' middle, beyond the stem's far end.
    if (GetFermata() != 0 || m_articulations.HasMarkAbove() || m_articulations.HasMarkBelow()) {
        const LONG half = (spacing * 9 / 8) / 2;
        // The marks are centred on the heads, not on the stem line, hence half a head to the left
        // or right of it.
        const LONG markX = x + (HasHeadsLeftOfStem() ? -half : half);
        const auto [upper, lower] = markStackStart();
        context.RenderArticulations(markX, upper, lower, m_articulations.Bytes(), GetFermata());
    }

    // One dot per head, in the space above a head on a line; a dot shared by neighbouring heads once.
    if (GetDots() > 0 && HasHeads()) {
        std::vector<int> steps;
        steps.reserve(m_notes.size());
        for (const CNoteChunk* note : m_notes) {
            int step = static_cast<int>(note->GetPosition());
            if ((step & 1) == 0)
                ++step;
            // The chord is sorted, so comparing with the last entry is enough: heads on 32768 and
            // 32769 both give 32769 and share one dot.
            if (steps.empty() || steps.back() != step)
                steps.push_back(step);
        }
        // The dots clear the stem by three quarters of a head, and by a whole head more if heads
        // stand to its right: for a head of 18, 13 or 31.
        const LONG dotsX = x + head * 3 / 4 + (HasHeadsRightOfStem() ? head : 0);
        context.RenderAugmentationDots(dotsX, GetDots(), static_cast<int>(steps.size()), steps.data());
    }
    drawVoiceLines(context, *this, *own, state);
    context.PopElementColors(1);
}
