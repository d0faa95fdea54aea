/*
 * Holds a tuplet's counts, label, voice and bracket heights, and keeps the tuplet attached to the
 * notes and rests between its two anchors. CollectElements is the centre: it releases the old
 * elements, walks the crossed measures for events within the anchors, attaches the tuplet to the
 * matching elements and has the measures recompute their event times. Code that moves an anchor or
 * changes the voice has to collect again before it relies on the element list. Edits go through
 * operations when they must be undoable, while FitToBeams changes anchors, voice and bracket
 * directly.
 */
#include "elements/TupletChunkData.h"

#include "elements/BeamChunkData.h"
#include "elements/DurationChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkEnd.h"
#include "elements/OpTuplet.h"
#include "elements/TupletChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/core/Log.h"
#include "score/Measure.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <set>

using vl::makeTag;

namespace {
constexpr UINT kIdsInsertTuplet = 44081;
constexpr UINT kIdsDeleteTuplet = 44082;

// Palette commands by counts (actual, normal).
struct PaletteEntry
{
    std::int32_t actual, normal;
    UINT command;
};
constexpr PaletteEntry kPalette[] = {{2, 3, 16498}, {3, 2, 16499}, {4, 3, 16500},
                                     {5, 4, 16501}, {6, 4, 16502}, {7, 2, 16561}};
constexpr UINT kCustomGroupCommand = 16503;

// The bracket clears the elements by three staff steps.
constexpr std::int64_t kClearance = 768;
constexpr std::int64_t kMiddleLine = 0x08800400;
constexpr std::int64_t kLowestBracket = 0x08800000;
constexpr std::int64_t kHighestBracket = 0x08800E00;
} // namespace

CTupletChunkData::CTupletChunkData(std::uint32_t id) : CLongChunkData(makeTag("tup-"), id) {}

CTupletChunkData::~CTupletChunkData()
{
    // Forgets the elements without retiming their measures, unlike ReleaseElements.
    ForgetElements();
    // Pieces are detached before they are destroyed. Otherwise each piece's destructor would call
    // ForgetPiece and erase from m_pieces while DestroyPieces is working on that list.
    for (CLongChunk* piece : m_pieces)
        static_cast<CTupletChunk*>(piece)->DetachData();
    DestroyPieces(m_pieces, nullptr);
}

// The listed ratios show only the first number, others show both: 3:2 gives "3", while 5:3 gives
// "5:3".
CString CTupletChunkData::DefaultLabel(std::int32_t actual, std::int32_t normal)
{
    static constexpr std::int32_t kNamed[][2] = {{2, 3}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 4}};
    for (const auto& pair : kNamed)
        if (pair[0] == actual && pair[1] == normal)
            return CString(std::to_string(actual));
    CString label;
    label.Format("%i:%i", actual, normal);
    return label;
}

void CTupletChunkData::Read(CScoreReadStream& stream)
{
    CLongChunkData::Read(stream);
    // The byte is signed, so 0xFF means -1, all voices; other values are kept within -1..3.
    if (stream.GetVersion() >= kVoiceVersion)
        m_voice = std::clamp<std::int32_t>(static_cast<std::int8_t>(stream.ReadU8()), -1, 3);
    // The file has the normal count before the actual one, the reverse of SetCounts' parameters.
    // Swapping the two reads would turn a 3:2 triplet into 2:3.
    const std::uint16_t normal = stream.ReadU16();
    const std::uint16_t actual = stream.ReadU16();
    // SetCounts leaves the old counts in place when it refuses a pair, so the replacement has to
    // be set explicitly.
    if (!SetCounts(actual, normal)) {
        VL_LOG_WARNING("tuplet %u: counts %u:%u read as 1:1", GetId(), actual, normal);
        SetCounts(1, 1);
    }
    m_label = stream.ReadString();
    if (stream.GetVersion() >= kBracketVersion) {
        m_bracket[0] = stream.ReadU32();
        m_bracket[1] = stream.ReadU32();
    }
}

void CTupletChunkData::WriteBody(CScoreWriteStream& stream, bool markedOnly) const
{
    CLongChunkData::WriteBody(stream, markedOnly);
    stream.Write(static_cast<std::uint8_t>(static_cast<std::int8_t>(m_voice)));
    stream.Write(static_cast<std::uint16_t>(m_normal));
    stream.Write(static_cast<std::uint16_t>(m_actual));
    stream.WriteString(m_label);
    stream.Write(m_bracket[0]);
    stream.Write(m_bracket[1]);
}

// The pieces are made first because Arrange needs them to lay out; collecting in between attaches
// the elements for the new anchors.
void CTupletChunkData::Rebuild()
{
    RebuildAnchoredPieces(m_pieces, [this](std::uint32_t id) -> CLongChunk* { return new CTupletChunk(id, this); });
    CollectElements();
    Arrange();
}

void CTupletChunkData::Arrange()
{
    // An anchor destroyed with its measure leaves nothing to span.
    if (!GetBeginAnchor() || !GetEndAnchor()) {
        DestroyPieces(m_pieces, nullptr);
        return;
    }
    ArrangePieces(m_pieces, GetBeginAnchor()->GetX(), GetEndAnchor()->GetX());
}

bool CTupletChunkData::Delete(CUndoTransaction* transaction, int)
{
    if (!transaction || !transaction->KeepsUndo()) {
        DestroyWithAnchors();
        return true;
    }
    transaction->Begin(kIdsDeleteTuplet);
    // Undo brings the data back with its defaults: these give its values back.
    ChangeVoice(transaction, -1);
    // Undo runs backwards: the data comes back first, then its anchors, then these values. That is
    // why the values are recorded before anything is deleted.
    ChangeData(transaction, m_actual, m_normal, m_label);
    ChangeBracketPosition(transaction, 0, m_bracket[0]);
    ChangeBracketPosition(transaction, 1, m_bracket[1]);
    ChangeVisibility(transaction, false);
    // Both anchors are fetched before the loop starts, so deleting the first does not affect
    // finding the second. An anchor that is in no measure is skipped.
    for (CLongChunkEnd* anchor : {GetBeginAnchor(), GetEndAnchor()})
        if (anchor && anchor->GetMeasure())
            transaction->Execute(new COpLongChunkEndDel(anchor));
    transaction->Execute(new COpLongChunkDel(this));
    transaction->End();
    return true;
}

void CTupletChunkData::CollectLinked(std::vector<CScoreObject*>& touched)
{
    touched.insert(touched.end(), m_pieces.begin(), m_pieces.end());
}

CChunk* CTupletChunkData::GetFirstElement() const
{
    return m_pieces.empty() ? nullptr : m_pieces.front();
}

CChunk* CTupletChunkData::GetLastElement() const
{
    return m_pieces.empty() ? nullptr : m_pieces.back();
}

void CTupletChunkData::SetVoice(int voice)
{
    m_voice = std::clamp(voice, -1, 3);
}

// Integer arithmetic in steps: a size of 16 gives s = 18, so the offset is 27 on an ordinary staff
// and 9 + 4 = 13 on a tablature staff.
int CTupletChunkData::GetEndOffset(int size) const
{
    const int s = (size * 9) / 8;
    return IsOnTablatureStaff() ? s / 2 + (s / 2) / 2 : s + s / 2;
}

// The bracket heights are not taken over; they stay those of this tuplet.
void CTupletChunkData::CopyFrom(CUndoTransaction* transaction, const CLongChunkData& source)
{
    const auto* tuplet = dynamic_cast<const CTupletChunkData*>(&source);
    if (!tuplet)
        return;
    ChangeData(transaction, tuplet->m_actual, tuplet->m_normal, tuplet->m_label);
    ChangeVoice(transaction, tuplet->m_voice);
}

// Both measures must belong to the same staff, or nothing is created and null is returned. The
// tuplet has to exist before its anchors, since each anchor is created for the data object.
CTupletChunkData* CTupletChunkData::CreateSpan(CUndoTransaction* transaction, CMeasure* beginMeasure,
                                               std::uint32_t beginPosition, CMeasure* endMeasure,
                                               std::uint32_t endPosition)
{
    CStaff* staff = beginMeasure ? beginMeasure->GetStaff() : nullptr;
    CSystemManager* grid = staff ? staff->GetSystemManager() : nullptr;
    if (!grid || !endMeasure || endMeasure->GetStaff() != staff)
        return nullptr;
    const std::uint32_t tag = makeTag("tup-");
    if (transaction && transaction->KeepsUndo()) {
        const std::uint32_t id = transaction->NewObjectId();
        transaction->Begin(kIdsInsertTuplet);
        CTupletChunkData* data = nullptr;
        // Execute reports only success, so the new tuplet is looked up by its id. If creation
        // fails, no anchors are made, but the group is still closed and null is returned.
        if (transaction->Execute(new COpLongChunkCreate(staff, tag, id, 0))) {
            data = static_cast<CTupletChunkData*>(staff->FindSpannerById(id));
            transaction->Execute(new COpLongChunkEndCreate(data, beginMeasure, makeTag("tup["),
                                                           transaction->NewObjectId(), beginPosition));
            transaction->Execute(new COpLongChunkEndCreate(data, endMeasure, makeTag("tup]"),
                                                           transaction->NewObjectId(), endPosition));
        }
        transaction->End();
        return data;
    }
    // The anchors draw from the same counter as the tuplet: two counters would hand out the same ids.
    const auto newId = [&] { return transaction ? transaction->NewObjectId() : grid->NewId(); };
    const std::uint32_t id = newId();
    if (!COpLongChunkCreate::Apply(staff, tag, id, 0))
        return nullptr;
    auto* data = static_cast<CTupletChunkData*>(staff->FindSpannerById(id));
    COpLongChunkEndCreate::Apply(data, beginMeasure, makeTag("tup["), newId(), beginPosition);
    COpLongChunkEndCreate::Apply(data, endMeasure, makeTag("tup]"), newId(), endPosition);
    return data;
}

// Returns false and changes nothing if either count is invalid. Equal counts succeed without
// further work; otherwise the measures of the covered elements are retimed, because the ratio
// decides how long those elements last.
bool CTupletChunkData::SetCounts(std::int32_t actual, std::int32_t normal)
{
    if (!IsValidCount(actual) || !IsValidCount(normal))
        return false;
    if (actual == m_actual && normal == m_normal)
        return true;
    m_actual = actual;
    m_normal = normal;
    RetimeMeasures(m_elements);
    return true;
}

// The label changes only if the counts are accepted, so label and ratio stay together.
bool CTupletChunkData::SetData(std::int32_t actual, std::int32_t normal, const CString& label)
{
    if (!SetCounts(actual, normal))
        return false;
    m_label = label;
    return true;
}

void CTupletChunkData::ChangeData(CUndoTransaction* transaction, std::int32_t actual, std::int32_t normal,
                                  const CString& label)
{
    vl::RunOperation(transaction, new COpTupletSetData(this, actual, normal, label));
}

void CTupletChunkData::SetFromCount(int count)
{
    // Indexed by count - 2, hence the range test below: a count of 5 takes the entry at index 3
    // and becomes 5:4 with the label "5". Counts outside 2..10 leave the tuplet as it is.
    static constexpr std::int32_t kNormals[] = {3, 2, 3, 4, 4, 4, 12, 12, 12};
    if (count < 2 || count > 10)
        return;
    SetData(count, kNormals[count - 2], CString(std::to_string(count)));
}

// Index 0 is the begin height and 1 the end height. Any other index reads as 0 here and is ignored
// by SetBracketPosition.
std::uint32_t CTupletChunkData::GetBracketPosition(int index) const
{
    return index == 0 || index == 1 ? m_bracket[index] : 0;
}

void CTupletChunkData::SetBracketPosition(int index, std::uint32_t height)
{
    if (index == 0 || index == 1)
        m_bracket[index] = height;
}

void CTupletChunkData::ChangeBracketPosition(CUndoTransaction* transaction, int index, std::uint32_t height)
{
    vl::RunOperation(transaction, new COpTupletParam(this, index, height));
}

void CTupletChunkData::PlaceBracket(CUndoTransaction* transaction)
{
    if (m_elements.empty())
        return;
    // The bracket stays on the side where it is now, judged by the mean of both heights; a mean
    // exactly on the middle line counts as below. The sum is made in 64 bits because two 32-bit
    // heights could overflow.
    const std::int64_t middle = (std::int64_t(m_bracket[0]) + m_bracket[1]) / 2;
    std::int64_t height = 0;
    if (middle < kMiddleLine + 1) {
        std::int64_t low = INT32_MAX;
        for (const CDurationChunk* element : m_elements)
            low = std::min<std::int64_t>(low, element->GetBottomExtent());
        height = std::min(low - kClearance, kLowestBracket) - kClearance;
    } else {
        std::int64_t high = 0;
        for (const CDurationChunk* element : m_elements)
            high = std::max<std::int64_t>(high, element->GetTopExtent());
        // The higher of two limits wins: a top extent of 0x08800800 plus 768 is 0x08800B00, so the
        // bracket goes to 0x08800E00. Only elements reaching above 0x08800B00 push it further up.
        height = std::max(high + kClearance, kHighestBracket);
    }
    const auto word = static_cast<std::uint32_t>(std::clamp<std::int64_t>(height, 0, UINT32_MAX));
    // Both ends get the same height, so a placed bracket is level.
    ChangeBracketPosition(transaction, 0, word);
    ChangeBracketPosition(transaction, 1, word);
}

namespace {

// The position of a beam stem's column, moved by `delta` and kept within the measure.
std::uint32_t besideStem(const CDurationChunk* stem, int delta)
{
    const CVerticalEventChunk* event = stem ? stem->GetVerticalEvent() : nullptr;
    const std::int64_t position = event ? std::int64_t(event->GetPosition()) + delta : 0;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, 32768));
}

// Gives -1 for an element that is not among the beam's stems, which the tests in FitToBeams must
// not take for a first stem.
int indexOnBeam(const CBeamChunkData* beam, const CDurationChunk* element)
{
    const auto& stems = beam->GetStems();
    const auto found = std::find(stems.begin(), stems.end(), element);
    return found == stems.end() ? -1 : int(found - stems.begin());
}

} // namespace

// Changes anchors, voice and bracket without undo. Each anchor move is followed by a new
// collection, because the next decision looks at the first and last element and at their number.
void CTupletChunkData::FitToBeams()
{
    CLongChunkEnd* begin = GetBeginAnchor();
    CLongChunkEnd* end = GetEndAnchor();
    if (!begin || !end)
        return;
    const auto move = [](CLongChunkEnd* anchor, std::uint32_t position) {
        // Moving an anchor can carry it past other chunks, so its measure is sorted again.
        anchor->SetPosition(position);
        if (CMeasure* measure = anchor->GetMeasure())
            measure->SortChunks();
    };
    CollectElements();
    if (!m_elements.empty()) {
        // The voice of the element nearest the bracket.
        const std::int64_t middle = (std::int64_t(m_bracket[0]) + m_bracket[1]) / 2;
        // Above the middle line the element reaching highest is nearest, below it the one reaching
        // lowest. On a tie the earlier element stays.
        const CDurationChunk* nearest = m_elements.front();
        for (const CDurationChunk* element : m_elements)
            if (middle > kMiddleLine ? element->GetTopExtent() > nearest->GetTopExtent()
                                     : element->GetBottomExtent() < nearest->GetBottomExtent())
                nearest = element;
        m_voice = nearest->GetVoice();
        // The tuplet now follows a single voice, so elements of other voices have to drop out
        // before the beams are looked at.
        CollectElements();
    }
    if (!m_elements.empty()) {
        const CDurationChunk* first = m_elements.front();
        const CDurationChunk* last = m_elements.back();
        const CBeamChunkData* firstBeam = first->GetBeam();
        const CBeamChunkData* lastBeam = last->GetBeam();
        const std::size_t count = m_elements.size();
        if (firstBeam && firstBeam == lastBeam) {
            // Both ends on one beam, each within a stem of its end: the bracket covers the whole beam.
            const auto& stems = firstBeam->GetStems();
            const int n = int(stems.size());
            const int f = indexOnBeam(firstBeam, first), l = indexOnBeam(firstBeam, last);
            // With six stems, a tuplet from the second to the fifth has f = 1 and l = 4, which
            // meets n - 2 = 4, and is widened to all six. Starting at the third stem gives f = 2
            // and leaves the anchors alone.
            if (f >= 0 && f <= 1 && l >= n - 2) {
                move(begin, besideStem(stems.front(), -1));
                move(end, besideStem(stems.back(), 1));
                CollectElements();
            }
        } else {
            if (lastBeam) {
                const auto& stems = lastBeam->GetStems();
                const int n = int(stems.size()), l = indexOnBeam(lastBeam, last);
                if (count < 3 && l == 0 && l == n - 2) {
                    // The last element opens a beam of two: the bracket takes the whole beam.
                    move(end, besideStem(stems.back(), 1));
                    CollectElements();
                } else if (l == 0 && l != n - 2) {
                    // The last element opens a longer beam: the bracket stops before it.
                    move(end, besideStem(stems.front(), -1));
                    CollectElements();
                    // The first move only pushes the beam out of the tuplet. This one draws the
                    // end back to just after the last element that remains, if there is one.
                    if (!m_elements.empty())
                        move(end, besideStem(m_elements.back(), 1));
                }
            }
            // The end may have moved above, so the current list is used here and not `first` or
            // `count`. The list may also have become empty.
            if (firstBeam && !m_elements.empty()) {
                const auto& stems = firstBeam->GetStems();
                const int n = int(stems.size()), f = indexOnBeam(firstBeam, m_elements.front());
                if (m_elements.size() < 3 && f == n - 1 && f == 1) {
                    // The first element closes a beam of two: the bracket takes the whole beam.
                    move(begin, besideStem(stems.front(), -1));
                    CollectElements();
                } else if (f >= 0 && f == n - 1 && f != 1) {
                    // The first element closes a longer beam: the bracket starts after it.
                    move(begin, besideStem(stems.back(), 1));
                    CollectElements();
                    if (!m_elements.empty())
                        move(begin, besideStem(m_elements.front(), -1));
                }
            }
        }
    }
    CollectElements();
    PlaceBracket(nullptr);
}

// A second registration of the same element is ignored, as is null, so each element appears once
// and in the order of arrival.
void CTupletChunkData::AddElement(CDurationChunk* element)
{
    if (element && std::find(m_elements.begin(), m_elements.end(), element) == m_elements.end())
        m_elements.push_back(element);
}

void CTupletChunkData::RemoveElement(CDurationChunk* element)
{
    std::erase(m_elements, element);
}

void CTupletChunkData::ReleaseElements()
{
    // The list is copied because ForgetElements empties it. Retiming comes last, so the measures
    // compute their times without this tuplet.
    const std::vector<CDurationChunk*> released = m_elements;
    ForgetElements();
    RetimeMeasures(released);
}

void CTupletChunkData::ForgetElements()
{
    // Loops over a copy, since RemoveTuplet can call back into RemoveElement and change
    // m_elements.
    for (CDurationChunk* element : std::vector<CDurationChunk*>(m_elements))
        element->RemoveTuplet(this);
    m_elements.clear();
}

void CTupletChunkData::CollectElements()
{
    // Releasing first also retimes measures the tuplet no longer reaches, which the retiming at
    // the end would miss.
    ReleaseElements();
    const std::span<CMeasure* const> crossed = GetCrossedMeasures();
    if (crossed.empty())
        return;
    const CLongChunkEnd* begin = GetBeginAnchor();
    const CLongChunkEnd* end = GetEndAnchor();
    for (const CMeasure* measure : crossed) {
        if (!measure)
            continue;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (chunk->GetTag() != makeTag("vert"))
                continue;
            // The limits apply only in the anchors' own measures, and the measures between them
            // count in full. Events exactly at an anchor's position are included.
            if ((measure == begin->GetMeasure() && chunk->GetPosition() < begin->GetPosition()) ||
                (measure == end->GetMeasure() && chunk->GetPosition() > end->GetPosition()))
                continue;
            const auto* event = static_cast<const CVerticalEventChunk*>(chunk);
            // Nothing is appended to m_elements here: the list used for retiming below depends on
            // AddTuplet registering the element through AddElement. Voice -1 accepts every slot.
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                if (CDurationChunk* element = event->GetVoiceElement(slot); element && (m_voice == -1 || m_voice == slot))
                    element->AddTuplet(this);
        }
    }
    RetimeMeasures(m_elements);
}

CString CTupletChunkData::GetRhythmSignature() const
{
    return RhythmSignatureOf(m_elements);
}

// Two characters per element, duration then dots, so equal rhythms give equal strings. A note with
// duration code 3 and one dot gives "C1", a rest of the same length "c1".
CString CTupletChunkData::RhythmSignatureOf(const std::vector<CDurationChunk*>& elements)
{
    std::string text;
    for (const CDurationChunk* element : elements) {
        const int base = element->GetTag() == makeTag("rest") ? 0x60 : 0x40;
        text += static_cast<char>(base + element->GetDurationCode());
        text += static_cast<char>('0' + element->GetDots());
    }
    return CString(text);
}

// Both counts have to match an entry: 3:2 gives 16499, while 5:3 matches none and gives the custom
// command.
UINT CTupletChunkData::GetPaletteCommand() const
{
    for (const PaletteEntry& entry : kPalette)
        if (entry.actual == m_actual && entry.normal == m_normal)
            return entry.command;
    return kCustomGroupCommand;
}

bool CTupletChunkData::IsPaletteCommand(UINT command)
{
    if (command == kCustomGroupCommand)
        return true;
    return std::any_of(std::begin(kPalette), std::end(kPalette),
                       [&](const PaletteEntry& entry) { return entry.command == command; });
}

// Called from the piece's destructor, so it only drops the pointer and must not delete the piece.
void CTupletChunkData::ForgetPiece(const CLongChunk* piece)
{
    std::erase(m_pieces, piece);
}

// Takes the elements as a parameter because ReleaseElements retimes after m_elements has been
// emptied. The set makes each measure compute once however many elements it holds, and elements
// without a measure are skipped.
void CTupletChunkData::RetimeMeasures(const std::vector<CDurationChunk*>& elements) const
{
    std::set<CMeasure*> measures;
    for (const CDurationChunk* element : elements)
        if (CMeasure* measure = element->GetMeasure())
            measures.insert(measure);
    for (CMeasure* measure : measures)
        measure->ComputeEventTimes();
}
