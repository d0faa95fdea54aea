// CStaff: row-wide changes of slurs and tuplets, tuplets made over beamed groups of a rhythm, and the
// spread of note velocities.

#include "elements/BeamChunkData.h"
#include "elements/DurationChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/MeasureAnalysis.h"
#include "score/Staff.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A copy: a change may rebuild the staff's list.
template <class T> std::vector<T*> spannersOfKind(const std::vector<CLongChunkData*>& spanners)
{
    std::vector<T*> found;
    for (CLongChunkData* data : spanners)
        if (auto* spanner = dynamic_cast<T*>(data))
            found.push_back(spanner);
    return found;
}

// The rhythm code of the voice run from the first to the last element of one measure; empty when an
// element of the run already belongs to a tuplet or the run does not reach the last element.
CString voiceRunCode(const CMeasure& measure, CDurationChunk* first, const CDurationChunk* last)
{
    // Only elements of the first element's voice are walked, so notes of other voices between them
    // do not affect the code.
    CString code;
    const int voice = first->GetVoiceSlot();
    for (CDurationChunk* element = first; element; element = measure.FindNextVoiceElement(element, voice)) {
        if (!element->GetTuplets().empty())
            return CString();
        AppendRhythmCode(code, element->GetTag() == vl::makeTag("rest"), element->GetDurationCode(),
                         element->GetDots());
        // Tested after the element's own code is added, so a run whose first element is also its
        // last gives a code of one element.
        if (element == last)
            return code;
    }
    return CString();
}

} // namespace

void CStaff::ChangeSlurExtension(CUndoTransaction* transaction, std::int32_t percent, bool on)
{
    for (CSlurChunkData* slur : spannersOfKind<CSlurChunkData>(m_spanners))
        slur->ChangeExtendDuration(transaction, percent, on);
}

void CStaff::ChangeTupletText(CUndoTransaction* transaction, std::int32_t actual, std::int32_t normal,
                              const CString& text)
{
    // The counts select the tuplets and stay as they are. A tuplet that already shows the text is
    // passed over, so no change is made for it.
    for (CTupletChunkData* tuplet : spannersOfKind<CTupletChunkData>(m_spanners))
        if (tuplet->GetActual() == actual && tuplet->GetNormal() == normal && tuplet->GetLabel() != text)
            tuplet->ChangeData(transaction, actual, normal, text);
}

void CStaff::TupletsFromBeams(CUndoTransaction* transaction, const CString& pattern, std::int32_t actual,
                              std::int32_t normal, const CString& text)
{
    // voiceRunCode answers a run it refuses with an empty code. An empty pattern would match those
    // runs, so it is turned away here.
    if (pattern.IsEmpty() || !CTupletChunkData::IsValidCount(actual) ||
        !CTupletChunkData::IsValidCount(normal))
        return;
    for (CBeamChunkData* beam : spannersOfKind<CBeamChunkData>(m_spanners)) {
        // The beam's first and last stems in score order.
        CDurationChunk* first = nullptr;
        CDurationChunk* last = nullptr;
        // A beam without stems counts as not placed, so first and last are set whenever the code
        // below the loop is reached.
        bool placed = !beam->GetStems().empty();
        for (CDurationChunk* stem : beam->GetStems()) {
            if (!stem->GetVerticalEvent()) {
                placed = false;
                break;
            }
            const std::uint64_t key = stem->GetVerticalEvent()->GetOrderKey();
            // Stems with equal keys: the first keeps the earliest listed, the last takes the
            // latest listed. Two stems A and B, both with key 5, give A as first and B as last.
            if (!first || key < first->GetVerticalEvent()->GetOrderKey())
                first = stem;
            if (!last || key >= last->GetVerticalEvent()->GetOrderKey())
                last = stem;
        }
        if (!placed)
            continue;
        // A beam that crosses a barline, or whose measure stands on another staff, gets no tuplet.
        CMeasure* measure = first->GetMeasure();
        if (!measure || measure != last->GetMeasure() || measure->GetStaff() != this)
            continue;
        // The run includes elements the beam itself does not hold, such as a rest between two
        // stems, and these must fit the pattern too.
        if (voiceRunCode(*measure, first, last) != pattern)
            continue;
        // The span reaches one position past both outer stems, held within the measure. Stems at 0
        // and 480 give -1 and 481, and the start is then raised to 0. The sums are made in 64 bits
        // so that the -1 does not wrap round to a huge unsigned position.
        const std::int64_t from = std::int64_t(first->GetVerticalEvent()->GetPosition()) - 1;
        const std::int64_t to = std::int64_t(last->GetVerticalEvent()->GetPosition()) + 1;
        CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(
            transaction, measure, static_cast<std::uint32_t>(std::max<std::int64_t>(from, 0)), measure,
            static_cast<std::uint32_t>(std::min<std::int64_t>(to, CMeasureChunk::kMeasureEnd)));
        if (tuplet)
            tuplet->ChangeData(transaction, actual, normal, text);
    }
}

// True when at least one measure changed. The loop does not stop at the first change, so every
// measure present is scaled.
bool CStaff::ScaleNoteVelocities(CUndoTransaction* transaction, double factor)
{
    bool changed = false;
    for (CMeasure* measure : m_measures)
        if (measure && measure->ScaleNoteVelocities(transaction, factor))
            changed = true;
    return changed;
}
