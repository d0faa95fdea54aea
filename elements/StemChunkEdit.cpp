// The stem's edits from the view: articulation changes by kind, the palette filter, and the beam tools.

#include "elements/ArticulationSet.h"
#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"

#include <vector>

namespace {

// These ids go to CUndoTransaction::Begin; the three beam commands share IDS_BEAM_NOTES, while the
// tie commands each have one of their own.
constexpr UINT IDS_CHANGE_ARTICULATION = 44041;
constexpr UINT IDS_BEAM_NOTES = 44016;
constexpr UINT IDS_INSERT_MULTIPLE_TIE = 44051;
constexpr UINT IDS_DELETE_MULTIPLE_TIE = 44053;

// Accepts null, so a missing neighbour simply fails. Grace stems and stems with a duration code
// under 5 never qualify, whether they start the command or are its neighbour.
bool beamable(const CDurationChunk* stem)
{
    return stem && stem->GetTag() == vl::makeTag("stem") && stem->GetDurationCode() >= 5 && !stem->IsGrace();
}

// The stem of the same voice in the next (or previous) column along the staff.
CStemChunk* neighbourOf(const CStemChunk& stem, bool next)
{
    const CMeasure* measure = stem.GetMeasure();
    if (!measure)
        return nullptr;
    // Only the element directly next in the voice is looked at. If it is not beamable the result
    // is null, and no stem beyond it is tried.
    CDurationChunk* other = next ? measure->FindNextVoiceElement(&stem, stem.GetVoice())
                                 : measure->FindPreviousVoiceElement(&stem, stem.GetVoice());
    return beamable(other) ? dynamic_cast<CStemChunk*>(other) : nullptr;
}

// Joins two stems: the one without a beam joins the other's; two beams stay as they are; none makes one.
bool joinStems(CUndoTransaction* transaction, CStemChunk* first, CStemChunk* second)
{
    // BeamToNext, BeamToPrevious and BeamToBoth pass the neighbour in unchecked, so a missing one
    // ends here with nothing changed.
    if (!first || !second)
        return false;
    CBeamChunkData* beam = first->GetBeam() ? first->GetBeam() : second->GetBeam();
    // Past this test at most one of the two has a beam. Stems already under the same beam count as
    // joined, and stems under two different beams give false, because beams are never merged.
    if (first->GetBeam() && second->GetBeam())
        return first->GetBeam() == second->GetBeam();
    if (!beam) {
        CMeasure* measure = first->GetMeasure();
        beam = measure ? CBeamChunkData::CreateInStaff(transaction, measure->GetStaff()) : nullptr;
        if (!beam)
            return false;
    }
    // The stem that already belongs to the beam is passed over. A new beam takes both stems, an
    // existing one takes only the other.
    for (CStemChunk* stem : {first, second})
        if (stem->GetBeam() != beam)
            beam->AssociateChunk(transaction, stem);
    // The ends are placed once both stems belong to the beam, since the beam's extent depends on
    // its members.
    beam->PlaceBeamEnds(transaction);
    return true;
}

} // namespace

// Edits a copy of the articulation record and hands the whole copy to ChangeArticulations within
// one transaction, so m_articulations is not touched directly here. The call sets marks and does
// not toggle them: the same kind twice writes the same value. A kind outside 1 to 15 passes the
// record on unchanged.
void CStemChunk::ChangeArticulation(CUndoTransaction* transaction, int kind, bool above)
{
    if (!transaction)
        return;
    CArticulationSet record = m_articulations;
    // The side is kept in the mark's byte: 255 (-1 as a byte) for above, 1 for below. Both are
    // nonzero, so tests for the mark's presence work for either side.
    const auto v = static_cast<std::uint8_t>(above ? -1 : 1);
    // Turn, mordent and inverted mordent exclude each other. Setting one clears the other two and
    // zeroes both ornament values, so nothing of the former ornament stays behind.
    const auto clearOrnaments = [&record](int keep) {
        for (int index :
             {CArticulationSet::kTurn, CArticulationSet::kMordent, CArticulationSet::kInvertedMordent})
            if (index != keep)
                record.Set(index, 0);
        record.Set(CArticulationSet::kOrnamentValue1, 0);
        record.Set(CArticulationSet::kOrnamentValue2, 0);
    };
    switch (kind) {
    case 1:
        record.Set(CArticulationSet::kStaccato, v);
        break;
    case 2:
        record.Set(CArticulationSet::kTenuto, v);
        break;
    case 3:
        record.Set(CArticulationSet::kAccent, v);
        break;
    case 4:
        record.Set(CArticulationSet::kSoftAccent, v);
        break;
    case 5:
    case 6:
    case 7:
    case 8:
        // Kinds 5 to 8 become tremolo values 1 to 4; kind 7, for example, stores 3. The side is
        // not used.
        record.Set(CArticulationSet::kTremolo, static_cast<std::uint8_t>(kind - 4));
        break;
    case 9:
        // Bowing holds one of two codes in a single byte, 255 here and 254 for kind 10, so one
        // replaces the other and the side is ignored.
        record.Set(CArticulationSet::kBowing, static_cast<std::uint8_t>(-1));
        break;
    case 10:
        record.Set(CArticulationSet::kBowing, static_cast<std::uint8_t>(-2));
        break;
    case 11:
        // The two sforzato kinds share one slot. CollectMidiGroupKinds reads 2 as kSforzando and 1
        // as kSforzato, so these numbers must stay in step with it.
        record.Set(CArticulationSet::kSforzato, 2);
        break;
    case 12:
        record.Set(CArticulationSet::kSforzato, 1);
        break;
    case 13:
        clearOrnaments(CArticulationSet::kTurn);
        record.Set(CArticulationSet::kTurn, v);
        break;
    case 14:
        clearOrnaments(CArticulationSet::kMordent);
        record.Set(CArticulationSet::kMordent, v);
        break;
    case 15:
        clearOrnaments(CArticulationSet::kInvertedMordent);
        record.Set(CArticulationSet::kInvertedMordent, v);
        break;
    default:
        break;
    }
    transaction->Begin(IDS_CHANGE_ARTICULATION);
    ChangeArticulations(transaction, record);
    transaction->End();
}

// The tests run in a fixed order and the first flag that matches decides: 0x10 is answered
// completely before 0x40 is looked at, then 0x100 and 0x400. Under 0x10 the question is mostly
// whether the stem can take what the command adds, under 0x40 whether it already has it.
bool CStemChunk::PassesFilter(const CLayoutArea*, DWORD flags, UINT command, DWORD mode) const
{
    if (mode & 1)
        return true;
    // This must come before the general 0x10 branch, where command 0 lies in no range and would be
    // refused.
    if ((flags & 0x10) && (flags & 0x10000) && command == 0)
        return true;
    const auto in = [command](UINT first, UINT last) { return command >= first && command <= last; };
    if (flags & 0x10) {
        if (in(16400, 16409) || in(16434, 16446) || in(16498, 16507) || in(16516, 16517) ||
            in(16546, 16550) || command == 16561)
            return true;
        if (command == 16415)
            return HasHeads();
        // At most six dots: a stem with 5 still takes one, a stem with 6 does not. The 0x40 branch
        // asks the opposite, that there is at least one.
        if (command == 16432 || command == 16433)
            return GetDots() < 6;
        // Either end of a tremolo between two stems qualifies here: the stem that holds m_tremolo,
        // or one that finds its partner. Under 0x40 only the holder passes.
        if (in(16564, 16567))
            return m_tremolo != nullptr || FindTremoloPartner() != nullptr;
        return false;
    }
    if (flags & 0x40) {
        if (in(16400, 16408) || command == 0)
            return true;
        if (command == 16415) {
            // One head with an outgoing tie is enough for the whole chord.
            for (const CNoteChunk* head : m_notes)
                if (head->GetOutgoingTieEnd())
                    return true;
            return false;
        }
        if (command == 16432 || command == 16433)
            return GetDots() > 0;
        // Tests only that the slot is filled, whatever side or variant it stores. Commands that
        // share a slot, such as 16516 and 16517, therefore get the same answer.
        const auto byte = [this](int index) { return m_articulations.Get(index) != 0; };
        switch (command) {
        case 16434:
            return byte(CArticulationSet::kStaccato);
        case 16435:
            return byte(CArticulationSet::kTenuto);
        case 16437:
            return byte(CArticulationSet::kAccent);
        case 16438:
            return byte(CArticulationSet::kSoftAccent);
        case 16439:
            return GetFermata() != 0;
        case 16441:
            return byte(CArticulationSet::kMordent);
        case 16442:
            return byte(CArticulationSet::kInvertedMordent);
        case 16516:
        case 16517:
            return byte(CArticulationSet::kSforzato);
        case 16548:
            return byte(CArticulationSet::kTurn);
        case 16549:
        case 16550:
            return byte(CArticulationSet::kBowing);
        default:
            break;
        }
        // All four tremolo commands pass as soon as some tremolo is set, even one with another
        // value.
        if (in(16443, 16446))
            return byte(CArticulationSet::kTremolo);
        if (in(16564, 16567))
            return m_tremolo != nullptr;
        return false;
    }
    // From here on the command no longer matters; only the flags decide.
    if (flags & 0x100)
        return true;
    return (flags & 0x400) != 0;
}

// Ties each head that can be tied and returns true when at least one tie was made. The transaction
// is opened and closed even if no head qualifies.
bool CStemChunk::InsertMultipleTie(CUndoTransaction* transaction, bool flip)
{
    if (!transaction)
        return false;
    bool made = false;
    transaction->Begin(IDS_INSERT_MULTIPLE_TIE);
    // A tie re-sorts no chord, but the list is copied so that nothing here depends on it.
    const std::vector<CNoteChunk*> heads = m_notes;
    // The call stands before "|| made" on purpose: the other way round, the first success would
    // short-circuit the rest and leave the remaining heads untied. The side is the head's default,
    // reversed when flip is set: default true with flip true gives false.
    for (CNoteChunk* head : heads)
        if (head->CanTie())
            made = head->CreateTieToNext(transaction, false, head->TiesBelowByDefault() != flip) || made;
    transaction->End();
    return made;
}

bool CStemChunk::DeleteMultipleTie(CUndoTransaction* transaction)
{
    if (!transaction)
        return false;
    bool deleted = false;
    transaction->Begin(IDS_DELETE_MULTIPLE_TIE);
    const std::vector<CNoteChunk*> heads = m_notes;
    // As with inserting, the deletion comes first in the expression so that it runs for every
    // head, not only up to the first success.
    for (CNoteChunk* head : heads)
        deleted = head->DeleteOutgoingTie(transaction) || deleted;
    transaction->End();
    return deleted;
}

// Returns true also when both stems already share a beam, although nothing changes then. A missing
// or unbeamable neighbour gives false, with the transaction still closed properly.
bool CStemChunk::BeamToNext(CUndoTransaction* transaction)
{
    if (!transaction || !beamable(this))
        return false;
    transaction->Begin(IDS_BEAM_NOTES);
    const bool done = joinStems(transaction, this, neighbourOf(*this, true));
    transaction->End();
    return done;
}

bool CStemChunk::BeamToPrevious(CUndoTransaction* transaction)
{
    if (!transaction || !beamable(this))
        return false;
    transaction->Begin(IDS_BEAM_NOTES);
    // The neighbour goes first, so the pair is in score order, and a new beam is created in the
    // staff of the earlier stem's measure.
    const bool done = joinStems(transaction, neighbourOf(*this, false), this);
    transaction->End();
    return done;
}

// Succeeds when either side could be joined, with both joins inside one transaction.
bool CStemChunk::BeamToBoth(CUndoTransaction* transaction)
{
    if (!transaction || !beamable(this))
        return false;
    transaction->Begin(IDS_BEAM_NOTES);
    const bool before = joinStems(transaction, neighbourOf(*this, false), this);
    // This relies on the first join. With no beams at all, that join puts the previous stem and
    // this one under a new beam, which is found here and takes the next stem too, giving one beam
    // over three. If the next stem has a different beam of its own, it stays apart.
    const bool after = joinStems(transaction, this, neighbourOf(*this, true));
    transaction->End();
    return before || after;
}
