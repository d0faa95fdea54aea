// CSystem: the column-wide edits: layout copies, key signatures, splitting and merging columns.

#include "elements/KeySignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>

// Changes a column across its staff rows, with one transaction passed down to the measures and to
// the column itself. Split asks the manager for a second column, divides the measures, then sizes
// both halves and copies parameters over with CopyLayoutParams; MergeFrom works the other way and
// draws another column's measures into this one. Rows are matched by index, so two columns must
// list their staves in the same order.
void CSystem::CopyLayoutParams(CUndoTransaction* transaction, const CSystem& source, bool keepParam4,
                               bool measureFlags)
{
    if (&source == this)
        return;
    const int rows = std::min(GetMeasureCount(), source.GetMeasureCount());
    for (int s = 0; s < rows; ++s)
        if (CMeasure* model = source.GetMeasureAt(s))
            model->CopyParamsTo(GetMeasureAt(s), transaction, measureFlags, false);
    // With keepParam4 the last index is 3, so parameter 4 keeps its own value; equal values are
    // passed over and record no change.
    for (int index = 0; index <= (keepParam4 ? 3 : 4); ++index)
        if (GetParam(index) != source.GetParam(index))
            ChangeParam(transaction, index, source.GetParam(index));
}

void CSystem::UnifyKeySignatures(CUndoTransaction* transaction)
{
    if (!transaction)
        return;
    const auto shown = std::find_if(m_measures.begin(), m_measures.end(),
                                    [](const CMeasure* measure) { return measure && measure->IsShown(); });
    // With no shown measure both model and key are null, so the loop below deletes the key
    // signatures the column's measures own.
    const CMeasure* model = shown != m_measures.end() ? *shown : nullptr;
    const CKeySignatureChunk* key = model && model->HasOwnKeySignature() ? model->GetKeySignature() : nullptr;
    const std::uint8_t count = key ? key->GetCount() : 0;
    const std::uint8_t kind = key ? key->GetKind() : 0;
    const std::uint8_t courtesy = key ? key->GetCourtesy() : 0;
    transaction->Begin(CKeySignatureChunk::kChangeKeyText);
    // A copy of the list is walked, so an edit that touches m_measures cannot invalidate the loop.
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures)) {
        if (!measure || measure == model)
            continue;
        if (measure->HasOwnKeySignature()) {
            if (key)
                measure->GetKeySignature()->ChangeKey(transaction, count, kind, courtesy);
            else
                measure->GetKeySignature()->Delete(transaction, 0);
        } else if (key) {
            CKeySignatureChunk* made =
                CKeySignatureChunk::CreateInMeasure(transaction, transaction->NewObjectId(), measure);
            if (made && made->IsOwnedBy(measure))
                made->ChangeKey(transaction, count, kind, courtesy);
        }
    }
    transaction->End();
}

CSystem* CSystem::Split(CUndoTransaction* transaction, LONG x)
{
    const LONG width = m_nominalWidth;
    // Either side would be left without width.
    if (!m_manager || x <= 0 || x >= width)
        return nullptr;
    // Passing true makes the new column take over this one's end barline, while a fresh barline
    // stands at the split point.
    CSystem* next = m_manager->CreateSystem(transaction, static_cast<int>(GetIndex()) + 1, true);
    if (!next)
        return nullptr;
    for (int s = 0; s < GetMeasureCount(); ++s)
        if (CMeasure* measure = GetMeasureAt(s)) {
            CMeasure* half = next->GetMeasureAt(s);
            // The second half of a shown bar is shown too, or the notes moved into it would vanish.
            if (half && measure->IsShown() && !half->IsShown())
                half->ChangeVisibility(transaction, false);
            measure->SplitAt(x, half, transaction);
        }
    // The multi-rest goes to the wider half: at width 1000, x = 400 moves it to the new column and
    // x = 500 leaves it here.
    if (m_multiRest != 0 && x < width / 2) {
        const std::uint32_t count = m_multiRest;
        SetMultiRest(transaction, 0);
        next->SetMultiRest(transaction, count);
    }
    Resize(transaction, x);
    next->Resize(transaction, width - x);
    // Visibility was settled in the loop above, so the measure flags stay out, and the new column
    // keeps its own parameter 4.
    next->CopyLayoutParams(transaction, *this, true, false);
    return next;
}

void CSystem::MergeFrom(CSystem* other, CUndoTransaction* transaction, bool keepPositions)
{
    if (!other || other == this)
        return;
    const int rows = std::min(GetMeasureCount(), other->GetMeasureCount());
    for (int s = 0; s < rows; ++s)
        if (CMeasure* measure = GetMeasureAt(s))
            measure->MergeWithNext(other->GetMeasureAt(s), transaction, keepPositions);
    // The longer rest wins, so 4 and 2 give 4 and not 6. The check for events comes after the
    // merge and so sees what other brought in.
    const std::uint32_t rest = std::max(m_multiRest, other->m_multiRest);
    const bool noEvents = std::none_of(m_measures.begin(), m_measures.end(), [](const CMeasure* measure) {
        return measure && measure->HasChunkWithTag(vl::makeTag("vert"));
    });
    if (rest != 0 && noEvents)
        SetMultiRest(transaction, rest);
}

void CSystem::CountTags(std::map<std::uint32_t, int>& counts) const
{
    for (const CMeasure* measure : m_measures)
        if (measure && measure->IsShown())
            measure->CountChunkTags(counts);
}

void CSystem::ChangeKeySignatures(CUndoTransaction* transaction)
{
    for (CMeasure* measure : m_measures)
        if (measure && measure->HasOwnKeySignature()) {
            CKeySignatureChunk* key = measure->GetKeySignature();
            key->ChangeKey(transaction, key->GetCount(), key->GetKind(), key->GetCourtesy());
        }
}
