/*
 * Keeps a beam as a time-ordered list of stems with two end positions, and spreads it over pieces,
 * one for each measure it covers, which do the drawing. Adding or removing a stem ends in Rebuild,
 * which sorts the stems, remakes the pieces and deals the stems out to them. Arrange then measures
 * the length, sets the stem tips on the line between the ends and computes the beam levels that
 * Draw reads. The order matters: Rebuild empties the levels, and a piece without levels draws
 * nothing until Arrange has run. Data and pieces point at each other, as do stems and both of
 * them, so each removal has to clear both directions.
 */
#include "elements/BeamChunkData.h"

#include "elements/DurationChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/OpBeamPitchEx.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkAssociate.h"
#include "elements/OpLongChunkValues.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/core/Arithmetic.h"
#include "platform/core/ExactCast.h"
#include "platform/core/StableSortSmall.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <climits>
#include <cstdint>

using vl::makeTag;

namespace {

// Read files the stem ids under this list number and ResolveLinks looks them up by it, so both
// must use the same one.
constexpr int kStemList = 2;
// Selector values as they stand in a beam end position. Note positions carry the same bits eight
// places lower, so they are shifted left by 8 before any comparison.
constexpr std::uint32_t kCrossStaffAbove = 0x01000000;
constexpr std::uint32_t kCrossStaffBelow = 0x20000000;
constexpr std::uint32_t kOwnStaff = 0x08000000;
// Beam ends stay this many steps clear of every note.
constexpr std::int32_t kClearanceSteps = 5;

bool isBeamableTag(std::uint32_t tag)
{
    return tag == makeTag("stem") || tag == makeTag("tstm");
}

// Puts a position on another staff while its height bits stay as they were.
std::uint32_t withSelector(std::uint32_t position, std::uint32_t selector)
{
    return (position & ~CBeamChunkData::kStaffSelectorBits) | (selector & CBeamChunkData::kStaffSelectorBits);
}

// Code 5 gives one level and code 6 two; codes up to 4 and a null stem give none, which lets the
// ends of a beam be handled like a stem without levels.
std::int32_t levelsOf(const CDurationChunk* stem)
{
    return stem ? std::max(stem->GetDurationCode() - 4, 0) : 0;
}

} // namespace

CBeamChunk::CBeamChunk(std::uint32_t id, CBeamChunkData* data) : CLongChunk(makeTag("bea~"), id), m_data(data) {}

// The stems are released first so that none keeps a pointer to a dead piece; then the data drops
// the piece from its own list.
CBeamChunk::~CBeamChunk()
{
    ClearStems();
    if (m_data)
        m_data->ForgetPiece(this);
}

// A piece cannot go alone: deleting one deletes the whole beam, in all its measures. A piece whose
// data is gone reports false.
bool CBeamChunk::Delete(CUndoTransaction* transaction, int)
{
    return m_data ? m_data->Delete(transaction, 0) : false;
}

// On tablature Draw works out a level line from the measure and ignores the stored ends, so no
// layout is built for the piece there.
void CBeamChunk::BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area)
{
    if (m_data && !m_data->IsOnTablatureStaff())
        CLongChunk::BuildLayout(pool, row, area);
}

// The y value is taken as a complete position word, selector bits included, not as a distance;
// horizontal movement is ignored. Arrange follows so that the stem tips meet the moved line.
void CBeamChunk::Move(CLayoutNode& node, LONG, LONG y, CUndoTransaction* transaction)
{
    if (!m_data)
        return;
    if (node.m_handle == kBeginHandle)
        m_data->ChangeBeginPosition(transaction, static_cast<std::uint32_t>(y));
    else if (node.m_handle == kEndHandle)
        m_data->ChangeEndPosition(transaction, static_cast<std::uint32_t>(y));
    else
        return;
    m_data->Arrange();
}

CLongChunkData* CBeamChunk::GetData() const
{
    return m_data;
}

bool CBeamChunk::IsBegin() const
{
    return m_data && m_data->IsFirstElement(this);
}

bool CBeamChunk::IsEnd() const
{
    return m_data && m_data->IsLastElement(this);
}

// A beam with a single piece is both begin and end, and then the begin position wins.
std::uint32_t CBeamChunk::GetVerticalPosition() const
{
    if (!m_data)
        return 0;
    return IsBegin() ? m_data->GetBeginPosition() : m_data->GetEndPosition();
}

void CBeamChunk::AddStem(CDurationChunk* stem)
{
    m_stems.push_back(stem);
    stem->SetBeamPiece(this);
}

// A stem may already belong to another piece, so its back pointer is cleared only where it still
// names this one. The levels go too, because they are matched to the stems by index.
void CBeamChunk::ClearStems()
{
    for (CDurationChunk* stem : m_stems)
        if (stem->GetBeamPiece() == this)
            stem->SetBeamPiece(nullptr);
    m_stems.clear();
    m_levels.clear();
}

// Leaves the stem's own pointer for the caller to clear, as RemoveStem does. The levels no longer
// match the shortened list and are dropped.
void CBeamChunk::ForgetStem(const CDurationChunk* stem)
{
    std::erase(m_stems, stem);
    m_levels.clear();
}

// Record i belongs to stem i - 1; records 0 and n + 1 stand for the neighbouring stems in other
// pieces, or for nothing at the beam's ends. For two stems with 1 and 2 levels and no neighbours,
// the first gets left 0 and right 1, the second left 1 and right 0. The second's surplus then
// raises its left to 2, and Draw still finds min(1, 2) = 1 full beam between them.
void CBeamChunk::ComputeLevels(const CDurationChunk* previous, const CDurationChunk* next)
{
    const size_t n = m_stems.size();
    m_levels.assign(n + 2, Levels{});
    m_levels[0].right = m_levels[0].own = levelsOf(previous);
    m_levels[n + 1].left = m_levels[n + 1].own = levelsOf(next);
    m_levels[n + 1].x = GetExtentEnd() - GetExtentBegin();
    for (size_t i = 1; i <= n; ++i) {
        const CDurationChunk* stem = m_stems[i - 1];
        m_levels[i].own = levelsOf(stem);
        m_levels[i].x = stem->GetX();
        // Direction 0 sends surplus levels to the left, any other value to the right.
        m_levels[i].hook = stem->GetHalfBeamDirection() == 0;
    }
    for (size_t i = 1; i <= n; ++i) {
        Levels& level = m_levels[i];
        level.left = std::min(level.own, m_levels[i - 1].own);
        level.right = std::min(level.own, m_levels[i + 1].own);
    }
    // The tests run in a fixed order: a last stem with nothing after it extends left, a first stem
    // with nothing before it extends right, and only the others follow their half-beam direction.
    // A lone stem counts as last.
    for (size_t i = 1; i <= n; ++i) {
        Levels& level = m_levels[i];
        if (level.left == level.own || level.right == level.own)
            continue;
        // Levels that neither neighbour shares hang as a hook: outward at the group's ends, else toward
        // the stem's half-beam direction.
        if (i == n && m_levels[n + 1].own == 0)
            level.left = level.own;
        else if (i == 1 && m_levels[0].own == 0)
            level.right = level.own;
        else if (level.hook)
            level.left = level.own;
        else
            level.right = level.own;
    }
}

CBeamChunkData::CBeamChunkData(std::uint32_t id) : CLongChunkData(makeTag("bea-"), id) {}

// Loops over a copy, so the walk stays valid even if unlinking a stem makes it take itself off
// m_stems.
CBeamChunkData::~CBeamChunkData()
{
    for (CDurationChunk* stem : std::vector<CDurationChunk*>(m_stems))
        stem->JoinBeam(nullptr);
    m_stems.clear();
    DestroyPieces(m_pieces, nullptr);
}

void CBeamChunkData::CollectLinked(std::vector<CScoreObject*>& touched)
{
    touched.insert(touched.end(), m_pieces.begin(), m_pieces.end());
}

// Accepts ordinary and tablature stems only and returns false for anything else, leaving the beam
// unchanged.
bool CBeamChunkData::AddAssociated(CScoreObject* element)
{
    auto* stem = dynamic_cast<CDurationChunk*>(element);
    if (!stem || !isBeamableTag(stem->GetTag()))
        return false;
    AddStem(stem);
    return true;
}

bool CBeamChunkData::RemoveAssociated(CScoreObject* element)
{
    auto* stem = dynamic_cast<CDurationChunk*>(element);
    if (!stem || std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        return false;
    RemoveStem(stem);
    return true;
}

// The field order mirrors WriteBody: the base record, the stem ids, then two 32-bit positions,
// which are the 8 bytes asked for. The stems themselves are linked later by ResolveLinks.
void CBeamChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    stream.ReadU32List(m_linkIds, kStemList);
    auto fields = stream.ReadFields(8);
    m_beginPosition = fields.U32();
    m_endPosition = fields.U32();
}

void CBeamChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    // A count field cannot say more; the record then names the first ones.
    const size_t count = std::min(m_stems.size(), kMaxStems);
    // The count must equal the number of ids that follow, since the two positions come directly
    // after the last id. The ids are written whether or not the stems are marked.
    stream.Write(static_cast<std::uint16_t>(count));
    for (size_t i = 0; i < count; ++i)
        stream.Write(m_stems[i]->GetId());
    stream.Write(m_beginPosition);
    stream.Write(m_endPosition);
}

// A listed stem is consumed here; other objects, including stems that the record does not name, go
// on to the base class.
void CBeamChunkData::ResolveLinks(CScoreObject* object)
{
    if (isBeamableTag(object->GetTag()) && HasLinkId(kStemList, object->GetId())) {
        if (auto* stem = vl::likelyCast<CDurationChunk, CStemChunk>(object))
            TakeLoadedStem(stem);
        return;
    }
    CLongChunkData::ResolveLinks(object);
}

void CBeamChunkData::TakeLoadedStem(CDurationChunk* stem)
{
    // A stem that a damaged file puts into two beams stays with the first.
    if (!stem || (stem->GetBeam() && stem->GetBeam() != this))
        return;
    // Unlike AddStem, this does not rebuild after each stem, so the list stays in load order until
    // Rebuild sorts it.
    stem->JoinBeam(this);
    // The record names the stems: room for them all at the first, not a list grown one by one.
    if (m_stems.empty())
        m_stems.reserve(GetLinkList(kStemList).size());
    if (std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        m_stems.push_back(stem);
}

// One selected stem is not enough, since a beam needs two stems to span anything.
BOOL CBeamChunkData::IsShownSelected() const
{
    return std::count_if(m_stems.begin(), m_stems.end(), [](const CDurationChunk* s) { return s->IsShownSelected(); }) >= 2;
}

// The beam follows its stems when they all stand on one staff. A stem without a measure, or stems
// on different staves, means that no single staff can hold the beam, and it is deleted.
void CBeamChunkData::MoveToAnchorStaff(CUndoTransaction* transaction)
{
    if (m_stems.empty())
        return;
    CStaff* staff = nullptr;
    for (const CDurationChunk* stem : m_stems) {
        CStaff* own = stem->GetMeasure() ? stem->GetMeasure()->GetStaff() : nullptr;
        if (!own || (staff && own != staff)) {
            // Delete empties the list being walked and can destroy this object, so the method must
            // leave at once.
            Delete(transaction, 0);
            return;
        }
        staff = own;
    }
    if (staff != GetStaff())
        vl::RunOperation(transaction, new COpLongChunkChangeStaff(this, staff));
}

BOOL CBeamChunkData::IsHidden() const
{
    // Hidden by its own flag too, as a tie is: hiding the beam hides it.
    return CLongChunkData::IsHidden() || m_stems.empty() || m_stems.front()->IsHidden();
}

int CBeamChunkData::GetVoice() const
{
    return m_stems.empty() ? -1 : m_stems.front()->GetVoice();
}

// Orders by system index first and position second, so position 96 in system 3 comes before
// position 0 in system 4. Stems without a system count as index 0, and equal keys keep their
// order.
void CBeamChunkData::SortStems()
{
    if (m_stems.size() < 2)
        return;
    const auto key = [](const CDurationChunk* stem) {
        const CMeasure* measure = stem->GetMeasure();
        const CSystem* system = measure ? measure->GetSystem() : nullptr;
        return std::make_pair(system ? system->GetIndex() : 0u, stem->GetPosition());
    };
    vl::stableSortSmall(m_stems.begin(), m_stems.end(),
                        [&](const CDurationChunk* a, const CDurationChunk* b) { return key(a) < key(b); });
}

// Sorting comes first because the first and last stems set the range of measures that get pieces.
// Tips and levels are not computed here; that is left to Arrange.
void CBeamChunkData::Rebuild()
{
    SortStems();
    RebuildPiecesOver(m_stems.empty()
                          ? std::span<CMeasure* const>{}
                          : GetMeasuresBetween(m_stems.front()->GetMeasure(), m_stems.back()->GetMeasure()),
                      m_pieces, [this](std::uint32_t id) { return new CBeamChunk(id, this); });
    AssignStemsToPieces();
}

// Stems and pieces are both in measure order, so one forward pass is enough and the index never
// goes back. With pieces for measures A, B and C and stems in A, A and C, the indexes are 0, 0 and
// 2, and B's piece stays empty. A stem whose measure has no piece runs the index to the end, and
// it and the stems after it get none.
void CBeamChunkData::AssignStemsToPieces()
{
    for (CLongChunk* piece : m_pieces)
        static_cast<CBeamChunk*>(piece)->ClearStems();
    // Mostly a beam stays in one measure: its one piece takes every stem, in one allocation.
    if (m_pieces.size() == 1)
        static_cast<CBeamChunk*>(m_pieces.front())->ReserveStems(m_stems.size());
    const auto& pieces = m_pieces;
    size_t index = 0;
    for (CDurationChunk* stem : m_stems) {
        while (index < pieces.size() && pieces[index]->GetMeasure() != stem->GetMeasure())
            ++index;
        if (index == pieces.size())
            break;
        static_cast<CBeamChunk*>(pieces[index])->AddStem(stem);
    }
}

void CBeamChunkData::Arrange()
{
    const CDurationChunk* first = m_stems.empty() ? nullptr : m_stems.front();
    const CDurationChunk* last = m_stems.empty() ? nullptr : m_stems.back();
    m_totalLength = ArrangePieces(m_pieces, first ? first->GetX() : 0, last ? last->GetX() : 0);
    // Taken before ImposeStemLengths moves the tips, so tip and span describe the stems as they
    // were on entry.
    m_firstTip = first ? first->GetStemTip() : 0;
    // Tips at the ends of the int range (a damaged file) have a span beyond it.
    m_tipSpan = last ? ClampToInt(std::int64_t(last->GetStemTip()) - m_firstTip) : 0;
    const auto& pieces = m_pieces;
    for (CLongChunk* piece : pieces)
        ImposeStemLengths(*static_cast<CBeamChunk*>(piece));
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Pieces without stems are passed over in both directions, so a beam crossing an empty
        // measure still knows its real neighbours. Null at the beam's ends counts as no levels.
        const CDurationChunk* previous = nullptr;
        for (size_t j = i; j-- > 0 && !previous;)
            if (const auto& stems = static_cast<CBeamChunk*>(pieces[j])->GetStems(); !stems.empty())
                previous = stems.back();
        const CDurationChunk* next = nullptr;
        for (size_t j = i + 1; j < pieces.size() && !next; ++j)
            if (const auto& stems = static_cast<CBeamChunk*>(pieces[j])->GetStems(); !stems.empty())
                next = stems.front();
        static_cast<CBeamChunk*>(pieces[i])->ComputeLevels(previous, next);
    }
}

// Places each tip on the straight line between the beam's ends. With begin 0x08000A00, end
// 0x08000E00 and total length 400, the rise is 1024; a stem at distance 100 gets 100 / 400 * 1024
// = 256 and its tip becomes 0x08000B00. A length below 1 is refused, as it would be the divisor.
void CBeamChunkData::ImposeStemLengths(const CBeamChunk& piece)
{
    if (m_stems.empty() || m_totalLength < 1)
        return;
    // Distances count from the first stem, so its x is taken off in the first piece; later pieces
    // rely on GetLengthBefore alone.
    const LONG firstX = IsFirstElement(&piece) ? m_stems.front()->GetX() : 0;
    const auto begin = static_cast<std::int32_t>(m_beginPosition);
    // The unsigned difference is read as signed, so a falling beam gets a negative rise:
    // 0x08000600 minus 0x08000A00 gives -1024. Equal selector bits on both ends cancel out.
    const auto rise = static_cast<double>(static_cast<std::int32_t>(m_endPosition - m_beginPosition));
    for (CDurationChunk* stem : piece.GetStems()) {
        if (stem->GetTag() != makeTag("stem"))
            continue;
        const double x = static_cast<double>(stem->GetX()) + piece.GetLengthBefore() - firstX;
        // Held to the int range first: a damaged file can place a stem far outside its beam.
        const double offset =
            std::clamp(x / m_totalLength * rise, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
        stem->SetStemTip(ClampToInt(begin + static_cast<std::int64_t>(offset)));
    }
}

// Both ends must lie on the same staff for their difference to be a slope, so a new selector
// carries over to the other end: setting begin to 0x20000A00 turns an end of 0x08000E00 into
// 0x20000E00. SetEndPosition does the same the other way.
void CBeamChunkData::SetBeginPosition(std::uint32_t position)
{
    m_beginPosition = position;
    if ((m_endPosition & kStaffSelectorBits) != (position & kStaffSelectorBits))
        m_endPosition = withSelector(m_endPosition, position);
}

void CBeamChunkData::SetEndPosition(std::uint32_t position)
{
    m_endPosition = position;
    if ((m_beginPosition & kStaffSelectorBits) != (position & kStaffSelectorBits))
        m_beginPosition = withSelector(m_beginPosition, position);
}

// Setting the position directly does not touch the stems, so callers such as Move and
// PlaceBeamEnds call Arrange afterwards.
void CBeamChunkData::ChangeBeginPosition(CUndoTransaction* transaction, std::uint32_t position)
{
    if (transaction && transaction->KeepsUndo())
        transaction->Execute(new COpBeamPitchEx(this, COpBeamPitchEx::kBegin, position));
    else
        SetBeginPosition(position);
}

void CBeamChunkData::ChangeEndPosition(CUndoTransaction* transaction, std::uint32_t position)
{
    if (transaction && transaction->KeepsUndo())
        transaction->Execute(new COpBeamPitchEx(this, COpBeamPitchEx::kEnd, position));
    else
        SetEndPosition(position);
}

void CBeamChunkData::AddStem(CDurationChunk* stem)
{
    if (!stem)
        return;
    // A stem belongs to one beam at a time; the old beam lets go first and rebuilds itself without
    // it.
    if (CBeamChunkData* old = stem->GetBeam(); old && old != this)
        old->RemoveStem(stem);
    stem->JoinBeam(this);
    if (std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        m_stems.push_back(stem);
    Rebuild();
}

void CBeamChunkData::RemoveStem(CDurationChunk* stem)
{
    if (!stem)
        return;
    if (stem->GetBeam() == this)
        stem->JoinBeam(nullptr);
    // The link between piece and stem is undone before Rebuild may drop the piece. The check on
    // the data leaves alone a stem that already sits in another beam's piece.
    if (CBeamChunk* piece = stem->GetBeamPiece(); piece && piece->GetData() == this) {
        piece->ForgetStem(stem);
        stem->SetBeamPiece(nullptr);
    }
    std::erase(m_stems, stem);
    Rebuild();
}

// Only shortens the list: the pieces, the stem's own links and the layout stay as they are, unlike
// in RemoveStem.
void CBeamChunkData::ForgetStem(const CDurationChunk* stem)
{
    std::erase(m_stems, stem);
}

bool CBeamChunkData::IsFirstStem(const CDurationChunk* stem) const
{
    return stem && !m_stems.empty() && m_stems.front() == stem;
}

bool CBeamChunkData::IsLastStem(const CDurationChunk* stem) const
{
    return stem && !m_stems.empty() && m_stems.back() == stem;
}

bool CBeamChunkData::IsSecondStem(const CDurationChunk* stem) const
{
    return stem && m_stems.size() >= 2 && m_stems[1] == stem;
}

// In a beam of two stems this is the first one, just as the second stem is also the last.
bool CBeamChunkData::IsSecondToLastStem(const CDurationChunk* stem) const
{
    return stem && m_stems.size() >= 2 && m_stems[m_stems.size() - 2] == stem;
}

// Null means either the last stem or a stem that is not in this beam; callers cannot tell which.
CDurationChunk* CBeamChunkData::GetNextStem(const CDurationChunk* stem) const
{
    auto found = std::find(m_stems.begin(), m_stems.end(), stem);
    return found != m_stems.end() && found + 1 != m_stems.end() ? *(found + 1) : nullptr;
}

CDurationChunk* CBeamChunkData::GetPrevStem(const CDurationChunk* stem) const
{
    auto found = std::find(m_stems.begin(), m_stems.end(), stem);
    return found != m_stems.end() && found != m_stems.begin() ? *(found - 1) : nullptr;
}

// Comparing the two ends is enough because the stems are kept in time order.
bool CBeamChunkData::CrossesMeasures() const
{
    return !m_stems.empty() && m_stems.front()->GetMeasure() != m_stems.back()->GetMeasure();
}

// Chooses both ends anew from the stems. The first stem's direction rules the beam, and a last
// stem pointing the other way is flipped to match. It returns false and changes nothing when the
// beam is empty or either end stem is a tablature stem.
bool CBeamChunkData::PlaceBeamEnds(CUndoTransaction* transaction)
{
    if (m_stems.empty())
        return false;
    CDurationChunk* first = m_stems.front();
    CDurationChunk* last = m_stems.back();
    if (first->GetTag() != makeTag("stem") || last->GetTag() != makeTag("stem"))
        return false;
    const bool up = first->GetOwnStemLength() > 0;
    std::uint32_t begin = static_cast<std::uint32_t>(first->GetStemTip());
    if ((last->GetOwnStemLength() > 0) != up && last != first)
        last->FlipStem(transaction, true);
    // Read after the flip, which can put the tip on the other side of the notes.
    std::uint32_t end = static_cast<std::uint32_t>(last->GetStemTip());

    std::uint32_t selectors = 0;
    for (const CDurationChunk* stem : m_stems) {
        const auto word = static_cast<std::uint32_t>(up ? stem->GetTopPosition() : stem->GetBottomPosition());
        selectors |= (word << 8) & kStaffSelectorBits;
    }
    // The bits of all stems were joined, so a cross-staff selector survives only if every stem has
    // it. A mix such as 0x01000000 and 0x08000000 gives 0x09000000, which matches neither, and the
    // beam stays on its own staff.
    const std::uint32_t selector =
        selectors == kCrossStaffAbove || selectors == kCrossStaffBelow ? selectors : kOwnStaff;
    begin = withSelector(begin, selector);
    end = withSelector(end, selector);

    // Both ends are pushed past each note, so the whole line between them clears it too. For
    // upward stems a top note at step 10 asks for step 15, or 0x08000F00, and an end at 0x08000C00
    // is raised to that. Notes with another selector are skipped, because their words cannot be
    // compared with these.
    for (const CDurationChunk* stem : m_stems) {
        const std::uint32_t step = static_cast<std::uint32_t>(up ? stem->GetTopPosition() : stem->GetBottomPosition());
        const std::uint32_t v = (up ? step + kClearanceSteps : step - kClearanceSteps) << 8;
        if ((v & kStaffSelectorBits) != selector)
            continue;
        for (std::uint32_t* end_ : {&begin, &end}) {
            if (up ? *end_ < v : *end_ > v)
                *end_ = v;
        }
    }
    ChangeBeginPosition(transaction, begin);
    ChangeEndPosition(transaction, end);
    Arrange();
    return true;
}

// Reflects each end about the middle of its stem's notes. With top step 10, bottom step 6 and an
// end at 15, the result is 10 + 6 - 15 = 1: five steps above the top become five below the bottom.
// The selector bits come out unchanged when all three words share them.
void CBeamChunkData::MirrorPositions(CUndoTransaction* transaction)
{
    if (m_stems.empty())
        return;
    const auto mirrored = [](const CDurationChunk* stem, std::uint32_t old) {
        const auto top = static_cast<std::uint32_t>(stem->GetTopPosition()) << 8;
        const auto bottom = static_cast<std::uint32_t>(stem->GetBottomPosition()) << 8;
        return top + bottom - old;
    };
    ChangeBeginPosition(transaction, mirrored(m_stems.front(), m_beginPosition));
    ChangeEndPosition(transaction, mirrored(m_stems.back(), m_endPosition));
}

bool CBeamChunkData::Delete(CUndoTransaction* transaction, int)
{
    const bool recording = transaction && transaction->KeepsUndo();
    if (recording) {
        // A new beam has default ends: recording the present ones gives them back on undo.
        ChangeBeginPosition(transaction, m_beginPosition);
        ChangeEndPosition(transaction, m_endPosition);
    }
    // Stems leave one by one through the transaction, so undo can put them back. The copy is
    // needed because each step shortens m_stems.
    for (CDurationChunk* stem : std::vector<CDurationChunk*>(m_stems))
        DeassociateChunk(transaction, stem);
    if (recording)
        return transaction->Execute(new COpLongChunkDel(this));
    // Without undo the beam destroys itself here, and callers must not touch it afterwards.
    Destroy(nullptr);
    return true;
}

// The operation makes the beam inside the staff, so it is fetched back by its id. Null comes back
// when the staff has no system manager, the operation fails or the id does not lead to a beam.
CBeamChunkData* CBeamChunkData::CreateInStaff(CUndoTransaction* transaction, CStaff* staff)
{
    CSystemManager* grid = staff ? staff->GetSystemManager() : nullptr;
    if (!grid)
        return nullptr;
    const std::uint32_t id = transaction ? transaction->NewObjectId() : grid->NewId();
    if (!vl::RunOperation(transaction, new COpLongChunkCreate(staff, makeTag("bea-"), id, 0)))
        return nullptr;
    return dynamic_cast<CBeamChunkData*>(staff->FindSpannerById(id));
}

void CBeamChunkData::SplitAfter(CUndoTransaction* transaction, CDurationChunk* stem)
{
    SplitOff(transaction, stem, true);
}

void CBeamChunkData::SplitBefore(CUndoTransaction* transaction, CDurationChunk* stem)
{
    SplitOff(transaction, stem, false);
}

// The given stem stays in this beam and those beyond it move to a new one. Splitting 1, 2, 3, 4
// after 2 moves 4 and then 3; splitting before 3 moves 1 and then 2. Membership is checked first
// because the loop stops only on reaching that stem.
void CBeamChunkData::SplitOff(CUndoTransaction* transaction, CDurationChunk* stem, bool tail)
{
    if (!stem || (tail ? IsLastStem(stem) : IsFirstStem(stem)) ||
        std::find(m_stems.begin(), m_stems.end(), stem) == m_stems.end())
        return;
    CBeamChunkData* other = CreateInStaff(transaction, stem->GetMeasure() ? stem->GetMeasure()->GetStaff() : nullptr);
    if (!other)
        return;
    while (!m_stems.empty() && (tail ? m_stems.back() : m_stems.front()) != stem) {
        CDurationChunk* moved = tail ? m_stems.back() : m_stems.front();
        DeassociateChunk(transaction, moved);
        other->AssociateChunk(transaction, moved);
    }
    // Each half now has a new first or last stem, so both need their ends chosen again.
    PlaceBeamEnds(transaction);
    other->PlaceBeamEnds(transaction);
}

// Each stem leaves the other beam before joining this one, and the emptied beam is then deleted,
// so it must not be used afterwards. The ends of this beam are not placed again here.
void CBeamChunkData::MergeFrom(CUndoTransaction* transaction, CBeamChunkData* other)
{
    if (!other || other == this)
        return;
    while (!other->m_stems.empty()) {
        CDurationChunk* moved = other->m_stems.front();
        other->DeassociateChunk(transaction, moved);
        AssociateChunk(transaction, moved);
    }
    other->Delete(transaction, 0);
}

// The copy keeps the loop valid even if a stem leaves the beam while its voice changes.
void CBeamChunkData::ChangeVoiceOfStems(CUndoTransaction* transaction, int slot)
{
    for (CDurationChunk* stem : std::vector<CDurationChunk*>(m_stems))
        stem->ChangeVoice(transaction, slot);
}

void CBeamChunkData::ChangePermanentVoiceOfStems(CUndoTransaction* transaction, int voice)
{
    for (CDurationChunk* stem : std::vector<CDurationChunk*>(m_stems))
        stem->ChangePermanentVoice(transaction, voice);
}

void CBeamChunk::CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row)
{
    if (!m_data || m_stems.empty())
        return;
    const int index = pool.Allocate();
    pool.Get(index)->Set(this, dx + GetExtentBegin(), 0x00800C00, dx + GetExtentEnd(), 0x00800E00, dx);
    row.AddArea(index);
}

void CBeamChunk::Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags)
{
    if (!area)
        area = GetFirstLayoutArea();
    if (!area || !m_data || m_levels.size() < 2 || m_stems.empty())
        return;
    const int unit = area->GetRowLineSpacing() > 0 ? area->GetRowLineSpacing() : CMeasure::kDefaultSpacing;
    const LONG origin = area->m_kind;
    const CDurationChunk* first = m_data->GetStems().empty() ? nullptr : m_data->GetStems().front();
    const bool small = first && first->IsGrace();
    const CMeasure* measure = GetMeasure();
    const bool tablature = measure && measure->IsTablature();
    int state = static_cast<int>(flags) | (IsSelected() ? 1 : 0) | (IsHidden() ? 16 : 0);
    if (tablature && !CTabulatureStemChunk::ShowsRhythmMark(context, flags, state))
        return;
    const LONG hook = small || tablature ? unit * 9 / 16 : unit * 9 / 8;
    // Downward stems put the beam below the notes, so further levels stack upward, toward the
    // heads; otherwise they stack downward.
    const bool upward = first && first->IsStemDown();
    auto begin = static_cast<std::int32_t>(m_data->GetBeginPosition());
    auto rise = static_cast<std::int32_t>(m_data->GetEndPosition() - m_data->GetBeginPosition());
    if (tablature) {
        // Level with the ends of the rhythm marks, five steps outside the strings.
        const std::int32_t bottom = measure->GetParam(5);
        const std::int32_t lines = std::max(measure->GetParam(4), 1);
        // Strings lie two steps apart. With 6 lines and a bottom of 0 the top string is at step
        // 10, so the beam stands at 12 + 3 = 15, or at -5 when the stems point down.
        const std::int32_t step = upward ? bottom - 5 : bottom + 2 * lines + 3;
        // Builds a position word with the own-staff selector: step 15 becomes 0x08000F00. The
        // 16-bit mask keeps a negative step from spilling into the selector bits.
        begin = static_cast<std::int32_t>((0x80000u | (static_cast<std::uint32_t>(step) & 0xFFFF)) << 8);
        rise = 0;
    }
    const LONG total = m_data->GetTotalLength();
    const LONG firstX = m_data->IsFirstElement(this) && first ? first->GetX() : 0;
    // Where the beam stands over a point of the system: on the line from begin to end; a beam without
    // length is drawn flat.
    auto edgeAt = [&](LONG x) {
        if (total < 1)
            return begin;
        const double along = static_cast<double>(x) + GetLengthBefore() - firstX;
        return begin + static_cast<std::int32_t>(along / total * rise);
    };
    // The stems' x in the system: each stem's own line, the outside records at the piece's ends.
    std::vector<LONG> xs(m_levels.size());
    xs.front() = GetExtentBegin();
    xs.back() = GetExtentEnd();
    for (size_t i = 1; i + 1 < m_levels.size(); ++i) {
        const CDurationChunk* stem = m_stems[i - 1];
        if (const auto* chord = dynamic_cast<const CStemChunk*>(stem))
            xs[i] = chord->GetX(unit);
        else if (const auto* rhythm = dynamic_cast<const CTabulatureStemChunk*>(stem))
            xs[i] = rhythm->GetX(unit);
        else
            xs[i] = stem->GetX();
    }
    context.PushElementColors(static_cast<signed char>(state), first ? first->GetVoiceSlot() : -1, 0);
    // One unit of margin on both sides; the outermost stems are included because their x for this
    // spacing can lie beyond the piece's extent.
    const int clipLeft = static_cast<int>(origin + std::min(xs.front(), xs[1]) - unit);
    const int clipRight = static_cast<int>(origin + std::max(xs.back(), xs[xs.size() - 2]) + unit);
    const int spacing = small ? 187 : 375;
    auto levels = [&](LONG x1, LONG x2, int from, int to) {
        if (x2 <= x1)
            return;
        const std::int32_t p1 = edgeAt(x1), p2 = edgeAt(x2);
        for (int k = std::max(from, 0); k < std::min(to, 8); ++k) {
            // Levels are stacked from the edge toward the notes: at full size the second one lies
            // 375 below p1, or 187 + 375 = 562 above it when stacking upward.
            const int edge = upward ? p1 + (small ? 93 : 187) + k * spacing : p1 - k * spacing;
            context.RenderBeamSegment(static_cast<int>(x2 - x1), p2 - p1, static_cast<int>(origin + x1),
                                      clipLeft, clipRight, edge, small, false);
        }
    };
    // Pairs include the outside records, so a beam continuing in another measure is drawn out to
    // the piece's extent, while at the beam's real ends the minimum is 0 and nothing is drawn.
    for (size_t i = 0; i + 1 < m_levels.size(); ++i) {
        const Levels& left = m_levels[i];
        const Levels& right = m_levels[i + 1];
        const int full = std::min(left.right, right.left);
        levels(xs[i], xs[i + 1], 0, full);
    }
    // Levels that no neighbour shares hang as hooks toward the stem's half-beam side.
    for (size_t i = 1; i + 1 < m_levels.size(); ++i) {
        const Levels& level = m_levels[i];
        const int shared = std::max(level.left, level.right);
        if (level.own <= shared)
            continue;
        const bool back = level.hook ? true : level.right == 0 && level.left > 0;
        if (back)
            levels(xs[i] - hook, xs[i], shared, level.own);
        else
            levels(xs[i], xs[i] + hook, shared, level.own);
    }
    // Matches the push above; the early returns all come before that push, so the color stack
    // stays balanced.
    context.PopElementColors(1);
}
