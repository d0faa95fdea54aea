// CMeasure: handing its own signatures on to another measure before it goes.

#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"

#include <vector>

void CMeasure::CarrySignaturesTo(CUndoTransaction* transaction, CMeasure* other)
{
    CarryKeySignatureTo(transaction, other);
    CarryStartClefTo(transaction, other);
}

void CMeasure::CarryKeySignatureTo(CUndoTransaction* transaction, CMeasure* other)
{
    // A key that the other measure already owns wins, and this measure then keeps its own.
    if (!transaction || !other || other == this || !HasOwnKeySignature() || other->HasOwnKeySignature())
        return;
    CKeySignatureChunk* key = m_keySignature;
    // Copied out first, because the key is deleted before its successor is made.
    const std::uint8_t count = key->GetCount(), kind = key->GetKind(), courtesy = key->GetCourtesy();
    if (!key->Delete(transaction, 0))
        return;
    CKeySignatureChunk* made = CKeySignatureChunk::CreateInMeasure(transaction, transaction->NewObjectId(), other);
    // Filled in only if the other measure really owns the result, so that a key belonging
    // elsewhere is not overwritten.
    if (made && made->IsOwnedBy(other))
        made->ChangeKey(transaction, count, kind, courtesy);
}

void CMeasure::CarryStartClefTo(CUndoTransaction* transaction, CMeasure* other)
{
    CClefChunk* clef = GetOwnStartClef();
    if (!transaction || !other || other == this || !clef || other->GetOwnStartClef())
        return;
    const std::int32_t kind = clef->GetKind();
    const bool hidden = clef->IsHidden();
    if (!clef->Delete(transaction, 0))
        return;
    if (CClefChunk* made = CClefChunk::CreateInMeasure(transaction, other, 0, transaction->NewObjectId())) {
        made->ChangeKind(transaction, kind);
        if (hidden)
            made->ChangeVisibility(transaction, true);
    }
}

// Walks the clefs in list order, starting from the clef the previous measure ends with. A clef at
// position 0 that repeats the kind in force is deleted; one further into the measure stays even if
// it repeats.
void CMeasure::RemoveRedundantClefs(CUndoTransaction* transaction)
{
    const CMeasure* previous = GetPrevMeasure();
    CClefChunk* inForce = previous ? previous->GetEndClef() : nullptr;
    for (CMeasureChunk* element : std::vector<CMeasureChunk*>(m_chunks)) {
        auto* clef = dynamic_cast<CClefChunk*>(element);
        if (!clef)
            continue;
        if (clef != inForce && inForce && clef->GetPosition() == 0 && clef->GetKind() == inForce->GetKind() &&
            clef->Delete(transaction, 0))
            continue;
        // Reached by clefs that stay, including one whose deletion failed. After a deletion the
        // earlier clef remains in force, so the end clef may be the previous measure's, or null if
        // there is none.
        inForce = clef;
    }
    SetEndClef(inForce);
}
