// CSystem: the column-wide layout and key signature edits.

#include "elements/KeySignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/System.h"

#include <algorithm>

// Brings measures and columns into line with a model: for CopyLayoutParams that is another column,
// for UnifyKeySignatures this column's first shown measure. Changes go through the transaction,
// and layout values that already agree are left alone. CopyLayoutParams pairs measures by row
// index up to the end of the shorter column, skips a row where either measure is missing, and
// treats the column's own parameters last.
void CSystem::CopyLayoutParams(CUndoTransaction* transaction, const CSystem& source, bool keepParam4,
                               bool measureFlags)
{
    if (&source == this)
        return;
    const int rows = std::min(GetMeasureCount(), source.GetMeasureCount());
    for (int s = 0; s < rows; ++s) {
        CMeasure* measure = GetMeasureAt(s);
        const CMeasure* model = source.GetMeasureAt(s);
        if (!measure || !model)
            continue;
        for (int index = 0; index < CMeasure::kParamCount; ++index)
            if (measure->GetParam(index) != model->GetParam(index))
                measure->ChangeParam(transaction, index, model->GetParam(index));
        if (measureFlags) {
            // ChangeVisibility takes the hidden state, hence the negation: a shown model passes
            // false.
            if (measure->IsShown() != model->IsShown())
                measure->ChangeVisibility(transaction, !model->IsShown());
            if (measure->IsRepeatLast() != model->IsRepeatLast())
                measure->ChangeRepeatLast(transaction, model->IsRepeatLast() != 0);
        }
    }
    for (int index = 0; index <= (keepParam4 ? 3 : 4); ++index)
        if (GetParam(index) != source.GetParam(index))
            ChangeParam(transaction, index, source.GetParam(index));
}

void CSystem::UnifyKeySignatures(CUndoTransaction* transaction)
{
    // New ids and the Begin and End bracket come from the transaction, so without one nothing is
    // done.
    if (!transaction)
        return;
    const auto shown = std::find_if(m_measures.begin(), m_measures.end(),
                                    [](const CMeasure* measure) { return measure && measure->IsShown(); });
    const CMeasure* model = shown != m_measures.end() ? *shown : nullptr;
    const CKeySignatureChunk* key = model && model->HasOwnKeySignature() ? model->GetKeySignature() : nullptr;
    // The values are read out before the edits begin; without a key they stay 0 and are not used.
    const std::uint8_t count = key ? key->GetCount() : 0;
    const std::uint8_t kind = key ? key->GetKind() : 0;
    const std::uint8_t courtesy = key ? key->GetCourtesy() : 0;
    transaction->Begin(CKeySignatureChunk::kChangeKeyText);
    for (CMeasure* measure : std::vector<CMeasure*>(m_measures)) {
        if (!measure || measure == model)
            continue;
        // A model without a key signature of its own turns this into a removal: the other measures
        // lose theirs.
        if (measure->HasOwnKeySignature()) {
            if (key)
                measure->GetKeySignature()->ChangeKey(transaction, count, kind, courtesy);
            else
                measure->GetKeySignature()->Delete(transaction, 0);
        } else if (key) {
            CKeySignatureChunk* made =
                CKeySignatureChunk::CreateInMeasure(transaction, transaction->NewObjectId(), measure);
            // A chunk that does not belong to this measure is left unchanged.
            if (made && made->IsOwnedBy(measure))
                made->ChangeKey(transaction, count, kind, courtesy);
        }
    }
    transaction->End();
}
