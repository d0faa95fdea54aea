// The structural edits of CMeasure: clearing, deleting, splitting, merging and rescaling its contents,
// and copying its layout parameters.

#include "elements/ClefChunk.h"
#include "elements/DurationChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "platform/core/Log.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/System.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using vl::makeTag;

namespace {

// Edits the elements of a measure, whose positions run from 0 to this end value whatever the
// measure's width. Splitting and merging therefore convert positions between the scales of two
// measures, move elements across and then divide or join the scanned areas. Deletion works on the
// same element list, and since one deletion can remove further elements, loops use a copy of the
// list or read its last entry afresh. Changes pass through the transaction, and clearing or
// deleting a measure takes a different path when undo is not recorded.
constexpr std::int64_t kEnd = CMeasureChunk::kMeasureEnd;

// Spanner anchors stay where they stand when the music around them is stretched; pedal steps are marks
// of their own and go with the music.
bool keepsPosition(const CMeasureChunk* element)
{
    return element->IsSpannerAnchor() && element->GetTag() != makeTag("ped^");
}

// A position stored beyond the end counts as the end, so scaling starts from a value within the
// measure.
std::int64_t positionOf(const CMeasureChunk* element)
{
    return std::min<std::int64_t>(element->GetPosition(), kEnd);
}

// Clamps to the measure and skips the move when the position stays the same.
void moveIfChanged(CMeasureChunk* element, std::int64_t position, CUndoTransaction* transaction)
{
    const auto target = static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 0, kEnd));
    if (target != element->GetPosition())
        element->MoveTo(transaction, target);
}

// The split of the rectangle at the fraction numerator / denominator of its width.
std::uint32_t splitEdge(const CRecogRect& area, std::int64_t numerator, std::int64_t denominator)
{
    // The unsigned edges are widened first, so the difference cannot wrap and the product has
    // room. A right edge before the left counts as zero width. For edges 100 and 500 and the
    // fraction 1/4, the split is at 200.
    const std::int64_t left = area.m_left;
    const std::int64_t right = std::max<std::int64_t>(area.m_right, left);
    const std::int64_t edge = left + (right - left) * numerator / denominator;
    return static_cast<std::uint32_t>(std::clamp(edge, left, right));
}

} // namespace

// Moves what stands at or after x into newMeasure, then stretches both halves to full measures.
// Each refusal comes before the first change, so false means that nothing was touched.
bool CMeasure::SplitAt(LONG x, CMeasure* newMeasure, CUndoTransaction* transaction)
{
    if (!newMeasure || newMeasure == this)
        return false;
    const LONG leading = GetSystemLeftPart();
    const LONG inner = GetSystemInnerWidth();
    if (inner <= 0)
        return false;
    // x is measured after the leading part: with x 300, leading 100 and inner 800, the split is
    // 0.25 * 32768 = 8192.
    const double scaled = std::trunc((double(x) - leading) / inner * 32768.0);
    // At either end one side would have no room to be stretched into.
    if (!(scaled > 0 && scaled < double(kEnd)))
        return false;
    const auto split = static_cast<std::int64_t>(scaled);

    const std::vector<CMeasureChunk*> elements = m_chunks;
    std::vector<CMeasureChunk*> moved;
    // Only elements that really changed measure are noted. One that refuses stays here and is
    // scaled with the left half, where the clamp holds it at the end.
    for (CMeasureChunk* element : elements)
        if (positionOf(element) >= split && element->ChangeMeasure(transaction, newMeasure))
            moved.push_back(element);
    for (CMeasureChunk* element : elements) {
        if (keepsPosition(element))
            continue;
        const std::int64_t p = positionOf(element);
        const bool right = std::find(moved.begin(), moved.end(), element) != moved.end();
        // On the left, half the split position becomes half of the end value; on the right, an
        // element exactly at the split becomes 0. Neither divisor can be zero, because the split
        // lies strictly between 0 and the end.
        moveIfChanged(element, right ? (p - split) * kEnd / (kEnd - split) : p * kEnd / split, transaction);
    }

    if (m_recogRect.HasPage()) {
        const LONG nominal = GetSystemNominalWidth();
        // Without a nominal width the area splits where the contents did.
        const std::uint32_t edge =
            nominal > 0 ? splitEdge(m_recogRect, x, nominal) : splitEdge(m_recogRect, split, kEnd);
        CRecogRect left = m_recogRect;
        CRecogRect right = m_recogRect;
        left.m_right = edge;
        right.m_left = edge;
        ChangeRecogRect(transaction, left);
        newMeasure->ChangeRecogRect(transaction, right);
    }
    return true;
}

// Maps the full measure linearly onto from..to. With 8192 and 16384, position 16384 becomes 16384
// * 8192 / 32768 + 8192 = 12288. Equal bounds gather the scaled elements at one point; reversed
// bounds or an end past the measure return false with nothing changed.
bool CMeasure::RescalePositions(std::uint32_t from, std::uint32_t to, CUndoTransaction* transaction)
{
    if (from > to || to > kEnd)
        return false;
    const std::vector<CMeasureChunk*> elements = m_chunks;
    for (CMeasureChunk* element : elements)
        if (!keepsPosition(element))
            moveIfChanged(
                element,
                static_cast<std::int64_t>(std::trunc(double(positionOf(element)) * (to - from) / 32768.0)) +
                    from,
                transaction);
    return true;
}

// Takes over the elements of the following measure, which itself stays in place, emptied of what
// could be moved. With keepPositions the positions are left as they are, for callers that need no
// rescaling.
bool CMeasure::MergeWithNext(CMeasure* following, CUndoTransaction* transaction, bool keepPositions)
{
    if (!following || following == this)
        return false;
    const std::int64_t w0 = std::max<LONG>(GetSystemNominalWidth(), 0);
    const std::int64_t w1 = std::max<LONG>(following->GetSystemNominalWidth(), 0);
    // Two systems without width share the measure evenly.
    const auto split = static_cast<std::uint32_t>(
        w0 + w1 > 0 ? std::trunc(double(w0) / double(w0 + w1) * 32768.0) : double(kEnd / 2));
    // Both sides are rescaled before the elements move, since in one list the two sets could no
    // longer be told apart.
    if (!keepPositions) {
        RescalePositions(0, split, transaction);
        following->RescalePositions(split, static_cast<std::uint32_t>(kEnd), transaction);
    }
    // The merged measure repeats the last one only if both did; a repeat beside written music is
    // dropped.
    const bool repeat = IsRepeatLast() && following->IsRepeatLast();
    if ((IsRepeatLast() != 0) != repeat)
        ChangeRepeatLast(transaction, repeat);

    const std::vector<CMeasureChunk*> elements = following->GetChunks();
    for (CMeasureChunk* element : elements)
        element->ChangeMeasure(transaction, this);

    const CRecogRect& other = following->GetRecogRect();
    CRecogRect merged;
    // Two areas on the same page are joined into their bounding box. In other cases the
    // default-built rectangle is the result.
    if (m_recogRect.HasPage() && m_recogRect.m_page == other.m_page) {
        merged.m_page = m_recogRect.m_page;
        merged.m_left = std::min(m_recogRect.m_left, other.m_left);
        merged.m_top = std::min(m_recogRect.m_top, other.m_top);
        merged.m_right = std::max(m_recogRect.m_right, other.m_right);
        merged.m_bottom = std::max(m_recogRect.m_bottom, other.m_bottom);
    }
    if (!(merged == m_recogRect))
        ChangeRecogRect(transaction, merged);
    return true;
}

// Empties the measure and ends its repeat state; hide also makes it invisible. Without undo
// recording the whole job goes to ClearDirect.
void CMeasure::Clear(CUndoTransaction* transaction, bool hide)
{
    if (!RecordsUndo(transaction)) {
        ClearDirect(nullptr, hide);
        return;
    }
    // Takes the last element anew each round, because a deletion may remove others along with it.
    while (!m_chunks.empty()) {
        CMeasureChunk* element = m_chunks.back();
        element->Delete(transaction, 0);
        // An element whose own delete refuses (or only changes it) still leaves as a measure element.
        if (!m_chunks.empty() && m_chunks.back() == element)
            element->CMeasureChunk::Delete(transaction, 0);
        // An element that survives both deletions would keep the loop running forever, so the
        // clearing stops here and the rest stays.
        if (!m_chunks.empty() && m_chunks.back() == element) {
            VL_LOG_WARNING("measure %u: element %u could not be deleted", GetId(), element->GetId());
            break;
        }
    }
    if (IsRepeatLast())
        ChangeRepeatLast(transaction, false);
    // The flag means hidden, so true hides the measure.
    if (hide && IsShown())
        ChangeVisibility(transaction, true);
}

// Groups the steps between Begin and End. The repeat flag must be set after Clear, which resets
// it, and the measure is shown again in case it was hidden. Without a transaction nothing happens.
void CMeasure::MakeRepeatLast(CUndoTransaction* transaction)
{
    if (!transaction)
        return;
    transaction->Begin(kRepeatLastText);
    Clear(transaction, false);
    ChangeVisibility(transaction, false);
    ChangeRepeatLast(transaction, true);
    transaction->End();
}

void CMeasure::Delete(CUndoTransaction* transaction)
{
    const bool undo = RecordsUndo(transaction);
    // Fetched first, while the measure still has its place in the grid.
    CMeasure* next = GetNextMeasure();
    // Removed directly, the measure's own key signature simply begins at the next measure; through undo
    // it is deleted and a new one with the same key begins there instead.
    if (undo && HasOwnKeySignature()) {
        // The values are read before the signature is deleted, as they are needed for its
        // successor. A next measure with its own key signature receives none.
        CKeySignatureChunk* key = m_keySignature;
        const std::uint8_t count = key->GetCount();
        const std::uint8_t kind = key->GetKind();
        const std::uint8_t courtesy = key->GetCourtesy();
        key->Delete(transaction, 0);
        if (next && !next->HasOwnKeySignature())
            if (CKeySignatureChunk* handed =
                    CKeySignatureChunk::CreateInMeasure(transaction, transaction->NewObjectId(), next);
                handed && handed->IsOwnedBy(next))
                handed->ChangeKey(transaction, count, kind, courtesy);
    }
    // When the clef changes inside this measure and the next one starts under that clef, the next
    // measure gets a clef of the same kind at position 0. This must precede Clear, which deletes
    // the original.
    if (m_endClef && m_startClef != m_endClef && next && next->GetStartClef() == m_endClef && transaction) {
        const std::int32_t kind = m_endClef->GetKind();
        if (CClefChunk* clef = CClefChunk::CreateInMeasure(transaction, next, 0, transaction->NewObjectId()))
            clef->ChangeKind(transaction, kind);
    }
    // The rectangle and parameters are assigned the values they already hold, so only the recorded
    // path needs these calls. They come before the measure leaves the grid.
    if (undo) {
        ChangeRecogRect(transaction, m_recogRect);
        Clear(transaction, true);
        for (int index : {0, 1, 2, 3, 5, 4})
            ChangeParam(transaction, index, GetParam(index));
    }
    RemoveFromGrid(transaction, undo);
}

// Tag 0 matches every tag, both bounds are inclusive, and a negative from counts as 0. With
// startOnly an element must also stand at position 0; keepSpanners spares spanners and their
// anchors.
void CMeasure::DeleteChunksInRange(CUndoTransaction* transaction, std::uint32_t tag, std::int32_t from,
                                   std::int32_t to, bool keepSpanners, bool startOnly)
{
    const std::int64_t low = std::max(from, 0);
    const std::int64_t high = std::min<std::int64_t>(to, kEnd);
    const std::vector<CMeasureChunk*> elements = m_chunks;
    for (CMeasureChunk* element : elements) {
        // An earlier deletion may have taken this one along (a spanner's other anchor).
        if (std::find(m_chunks.begin(), m_chunks.end(), element) == m_chunks.end())
            continue;
        const std::int64_t p = element->GetPosition();
        if ((tag != 0 && element->GetTag() != tag) || p < low || p > high || (startOnly && p != 0))
            continue;
        if (keepSpanners && (element->IsSpannerAnchor() || element->IsSpannerElement()))
            continue;
        element->Delete(transaction, 0);
    }
}

void CMeasure::DeleteChunksByTag(CUndoTransaction* transaction, std::uint32_t tag, bool keepSpanners)
{
    DeleteChunksInRange(transaction, tag, 0, static_cast<std::int32_t>(kEnd), keepSpanners, false);
}

// The tags name what stays, so an empty list deletes everything that can be deleted. The repeat
// state ends as well.
void CMeasure::DeleteChunksNotOfTags(CUndoTransaction* transaction, const std::vector<std::uint32_t>& tags)
{
    const std::vector<CMeasureChunk*> elements = m_chunks;
    for (CMeasureChunk* element : elements)
        if (std::find(m_chunks.begin(), m_chunks.end(), element) != m_chunks.end() &&
            std::find(tags.begin(), tags.end(), element->GetTag()) == tags.end())
            element->Delete(transaction, 0);
    if (IsRepeatLast())
        ChangeRepeatLast(transaction, false);
}

void CMeasure::DeleteVerticalEvents(CUndoTransaction* transaction)
{
    DeleteChunksByTag(transaction, makeTag("vert"), false);
}

// A selected measure is cleared and hidden as a whole, whatever is selected inside it.
void CMeasure::DeleteSelected(CUndoTransaction* transaction)
{
    if (IsSelected()) {
        Clear(transaction, true);
        return;
    }
    // The time signature belongs to the system, so it is checked apart from the measure's
    // elements.
    if (CTimeSignatureChunk* timeSignature = GetTimeSignature(); timeSignature && timeSignature->IsSelected())
        timeSignature->Delete(transaction, 0);
    const std::vector<CMeasureChunk*> elements = m_chunks;
    for (CMeasureChunk* element : elements) {
        if (std::find(m_chunks.begin(), m_chunks.end(), element) == m_chunks.end())
            continue;
        // A column removes its own selected parts, so unselected voices in it can remain.
        if (element->GetTag() == makeTag("vert"))
            static_cast<CVerticalEventChunk*>(element)->DeleteSelected(transaction);
        else if (element->IsSelected())
            element->Delete(transaction, 0);
    }
}

void CMeasure::ClearMultiRest(CUndoTransaction* transaction)
{
    if (m_system && m_system->GetMultiRestCount() != 0)
        m_system->SetMultiRest(transaction, 0);
}

// Voice is a zero-based slot, and one out of range is ignored. A column without voices goes too,
// even if it was already empty before the call.
void CMeasure::DeleteVoice(CUndoTransaction* transaction, int voice)
{
    if (voice < 0 || voice >= CVerticalEventChunk::kSlots)
        return;
    const std::vector<CMeasureChunk*> elements = m_chunks;
    for (CMeasureChunk* element : elements) {
        if (element->GetTag() != makeTag("vert"))
            continue;
        auto* event = static_cast<CVerticalEventChunk*>(element);
        if (CDurationChunk* held = event->GetVoiceElement(voice))
            held->Delete(transaction, 0);
        if (!event->HasVoices())
            event->Delete(transaction, 0);
    }
}

// The elements keep their slots and columns; those already hidden are passed over.
void CMeasure::HideVoice(CUndoTransaction* transaction, int voice)
{
    if (voice < 0 || voice >= CVerticalEventChunk::kSlots)
        return;
    for (CVerticalEventChunk* event : GetVerticalEvents())
        if (CDurationChunk* element = event->GetVoiceElement(voice); element && !element->IsHidden())
            element->ChangeHidden(transaction, true);
}

// Only elements with these three tags change measure, and their positions are not rescaled for the
// new one.
void CMeasure::MoveTextsAndTempoTo(CUndoTransaction* transaction, CMeasure* measure)
{
    if (!measure || measure == this)
        return;
    const std::vector<CMeasureChunk*> elements = m_chunks;
    for (CMeasureChunk* element : elements) {
        const std::uint32_t tag = element->GetTag();
        if (tag == makeTag("text") || tag == makeTag("temk") || tag == makeTag("temp"))
            element->ChangeMeasure(transaction, measure);
    }
}

namespace {

// Multiplies in 64 bits before dividing, then limits the result to 32 bits. Division drops the
// fraction, so going there and back can lose a little: 10 * 3 / 4 gives 7, and 7 * 4 / 3 gives 9.
std::int32_t scaled(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value * numerator / denominator, INT32_MIN, INT32_MAX));
}

} // namespace

void CMeasure::CopyParamsTo(CMeasure* other, CUndoTransaction* transaction, bool withVisibility,
                            bool layoutOnly)
{
    if (!other || other == this)
        return;
    // Each pair is a numerator and a denominator. Towards an ossia staff the spaces shrink to a
    // quarter and the spacing to three quarters, so 40 and 8 become 10 and 6; the opposite
    // direction inverts both. Between staves of the same sort the values pass unchanged.
    std::int64_t spacesBy[2] = {1, 1};
    std::int64_t spacingBy[2] = {1, 1};
    if (!IsOnOssiaStaff() && other->IsOnOssiaStaff()) {
        spacesBy[1] = 4;
        spacingBy[0] = 3;
        spacingBy[1] = 4;
    } else if (IsOnOssiaStaff() && !other->IsOnOssiaStaff()) {
        spacesBy[0] = 4;
        spacingBy[0] = 4;
        spacingBy[1] = 3;
    }
    other->ChangeParam(transaction, 0, scaled(GetParam(0), spacesBy[0], spacesBy[1]));
    other->ChangeParam(transaction, 1, scaled(GetParam(1), spacesBy[0], spacesBy[1]));
    other->ChangeParam(transaction, 2, scaled(GetParam(2), spacingBy[0], spacingBy[1]));
    other->ChangeParam(transaction, 3, GetParam(3));
    // With layoutOnly, withVisibility has no effect either.
    if (!layoutOnly) {
        other->ChangeParam(transaction, 4, GetParam(4));
        other->ChangeParam(transaction, 5, GetParam(5));
        if (withVisibility) {
            other->ChangeVisibility(transaction, !IsShown());
            // The repeat state is only ever switched on; a target that already repeats keeps doing
            // so when this measure does not.
            if (IsRepeatLast())
                other->ChangeRepeatLast(transaction, true);
        }
    }
}

void CMeasure::ChangeSizeParams(CUndoTransaction* transaction, std::int32_t spaceAbove,
                                std::int32_t spaceBelow, std::int32_t spacing)
{
    ChangeParam(transaction, 0, spaceAbove);
    ChangeParam(transaction, 1, spaceBelow);
    ChangeParam(transaction, 2, spacing);
}

// The percentage applies to the current values, so calls compound: 100 scaled by 150 and then by
// 50 ends at 75, not 100. Fractions are dropped.
void CMeasure::ScaleSizeParams(CUndoTransaction* transaction, std::int32_t percent)
{
    ChangeSizeParams(transaction, scaled(GetParam(0), percent, 100), scaled(GetParam(1), percent, 100),
                     scaled(GetParam(2), percent, 100));
}
