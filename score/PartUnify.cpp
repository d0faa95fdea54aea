/*
 * Tidies one part's signatures, clefs and spacing by walking its grid. Work done staff by staff
 * shares one loop that passes each staff the caller's transaction; work done by system loops over
 * the systems directly. Changes go through that transaction, which is neither begun nor ended
 * here. Null staves and systems are skipped.
 */
#include "score/PartUnify.h"

#include "elements/TimeSignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <cstdint>

namespace vl::unify {

namespace {

constexpr std::uint32_t kDefaultBeats = 4, kDefaultBeatUnit = 4;
constexpr int kMeasureSizeParams = 4;

// The grid may hold null staves, so fn gets a reference and needs no test of its own.
template <class Fn> void forEachStaff(CPart& part, Fn fn)
{
    CSystemManager& grid = part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        if (CStaff* staff = grid.GetStaff(s))
            fn(*staff);
}

} // namespace

void RemoveRedundantKeySignatures(CPart& part, CUndoTransaction& transaction)
{
    forEachStaff(part, [&transaction](CStaff& staff) { staff.MergeEqualKeySignatures(&transaction); });
}

void RemoveRedundantClefs(CPart& part, CUndoTransaction& transaction)
{
    forEachStaff(part, [&transaction](CStaff& staff) { staff.RemoveRedundantClefs(&transaction); });
}

void KeySignaturesByFirstMeasure(CPart& part, CUndoTransaction& transaction)
{
    forEachStaff(part, [&transaction](CStaff& staff) { staff.UnifyKeySignature(&transaction); });
}

void KeySignaturesByTopStaff(CPart& part, CUndoTransaction& transaction)
{
    CSystemManager& grid = part.GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        if (CSystem* system = grid.GetSystem(y))
            system->UnifyKeySignatures(&transaction);
}

void TimeSignatures(CPart& part, CUndoTransaction& transaction)
{
    CSystemManager& grid = part.GetSystemManager();
    // Starts at 1 because system 0 holds the signature that is to govern the part.
    for (int y = 1; y < grid.GetSystemCount(); ++y)
        if (CSystem* system = grid.GetSystem(y); system && system->HasOwnTimeSignature())
            system->GetTimeSignature()->Delete(&transaction, 0);
    // The later systems now follow the first one's time signature; when it has none they would have none.
    CSystem* first = grid.GetSystem(0);
    // A part with a single system and no time signature is left without one, since no later system
    // lost its own above.
    if (!first || first->GetTimeSignature() || grid.GetSystemCount() < 2)
        return;
    // Creation can give null, and then the first system stays as it was.
    if (CTimeSignatureChunk* made =
            CTimeSignatureChunk::CreateInSystem(&transaction, first, transaction.NewObjectId()))
        made->Change(&transaction, kDefaultBeats, kDefaultBeatUnit, 1);
}

void Clefs(CPart& part, CUndoTransaction& transaction, bool parseForChanges)
{
    forEachStaff(part, [&transaction, parseForChanges](CStaff& staff) {
        staff.UnifyClef(&transaction, parseForChanges);
    });
}

void Spacing(CPart& part, CUndoTransaction& transaction, const CSystem& reference)
{
    CSystemManager& grid = part.GetSystemManager();
    for (int y = 0; y < grid.GetSystemCount(); ++y) {
        CSystem* system = grid.GetSystem(y);
        // The reference is usually one of the part's own systems and must not be compared with
        // itself.
        if (!system || system == &reference)
            continue;
        // Equal values are passed over, so the transaction gets a change only where the spacing
        // differs.
        if (system->GetParam(0) != reference.GetParam(0))
            system->ChangeParam(&transaction, 0, reference.GetParam(0));
        for (int s = 0; s < reference.GetMeasureCount(); ++s) {
            // s is a staff position in both systems. Where the other system has no measure at that
            // position, or the reference measure is not laid out, the sizes stay as they are.
            const CMeasure* model = reference.GetMeasureAt(s);
            CMeasure* measure = system->GetMeasureAt(s);
            if (!model || !measure || !model->IsLaidOut())
                continue;
            for (int i = 0; i < kMeasureSizeParams; ++i)
                if (measure->GetParam(i) != model->GetParam(i))
                    measure->ChangeParam(&transaction, i, model->GetParam(i));
        }
    }
}

} // namespace vl::unify
