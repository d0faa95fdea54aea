/*
 * Chooses a direction for each listed stem or beamed group and turns the stems that point the
 * other way. applyStemDirectionRule filters the stems, gathers those under one beam into a group
 * and handles each beam once. The direction comes from the voice's rank when the measure holds
 * several visible voices, and from the heads' distance to the middle line otherwise. Direction is
 * carried as the sign of the stem length, so turning a stem only negates that length.
 */
#include "elements/StemDirectionRule.h"

#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

namespace {

// Subtracted from a head's step to give a signed distance: step 0x8006 is 2 above the line, 0x8001
// is 3 below.
constexpr std::int32_t kStemRuleMiddleLine = 0x8004;

// The stem must not be null. One without a column is left alone, as its grace state cannot be
// known.
bool stemRuleApplies(const CStemChunk* stem)
{
    const CVerticalEventChunk* event = stem->GetVerticalEvent();
    return stem->GetDurationCode() >= 3 && event && event->GetGrace() == 0;
}

// The stem's rank among the voice slots that hold something visible in its measure; -1 when the measure
// holds one voice only.
int stemRuleVoiceRank(const CStemChunk* stem)
{
    const CMeasure* measure = stem->GetMeasure();
    if (!measure)
        return -1;
    // Marks the slots holding at least one visible element in a column that is not grace. Hidden
    // elements do not make a voice count.
    std::array<bool, CVerticalEventChunk::kSlots> used{};
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents()) {
        if (event->GetGrace() != 0)
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* element = event->GetVoiceElement(slot); element && !element->IsHidden())
                used[static_cast<std::size_t>(slot)] = true;
    }
    if (std::count(used.begin(), used.end(), true) < 2)
        return -1;
    const int slot = std::clamp(stem->GetVoice(), 0, CVerticalEventChunk::kSlots - 1);
    // Counts the used slots before the stem's own, so the rank skips empty voices: with slots 0
    // and 2 in use, slot 2 has rank 1 and points down.
    return static_cast<int>(std::count(used.begin(), used.begin() + slot, true));
}

// The group must not be empty. Its first stem supplies the rank for all, which keeps a beamed
// group in one direction.
int stemRuleDirectionOf(const std::vector<const CStemChunk*>& group)
{
    if (const int rank = stemRuleVoiceRank(group.front()); rank >= 0)
        return rank % 2 == 0 ? 1 : -1;
    return vl::stemDirectionByRule(group);
}

// A positive length points up. Zero has no direction and stays; -700 with direction 1 becomes 700.
void stemRuleTurn(CUndoTransaction* transaction, CStemChunk* stem, int direction)
{
    const std::int32_t length = stem->GetOwnStemLength();
    if (length != 0 && (length > 0) != (direction > 0))
        stem->ChangeHeight(transaction, -length);
}

} // namespace

namespace vl {

int stemDirectionByRule(const std::vector<const CStemChunk*>& stems)
{
    std::int32_t farAbove = 0, farBelow = 0;
    int above = 0, below = 0, heads = 0;
    for (const CStemChunk* stem : stems)
        for (const CNoteChunk* head : stem->GetNotes()) {
            // Heads placed on another staff are ignored, as their steps do not measure against
            // this middle line.
            if ((head->GetPosition() & kNoteStaffMask) != kNoteOwnStaff)
                continue;
            ++heads;
            const std::int32_t offset = static_cast<std::int32_t>(head->GetStep()) - kStemRuleMiddleLine;
            farAbove = std::max(farAbove, offset);
            farBelow = std::max(farBelow, -offset);
            // Adds 1 or 0; a head exactly on the line counts for neither side.
            above += offset > 0;
            below += offset < 0;
        }
    if (heads == 0)
        return 0;
    // Offsets 3 and -5 give 3 against 5, so the stem points up.
    if (farAbove != farBelow)
        return farAbove > farBelow ? -1 : 1;
    // Offsets 2, -2 and -1 tie at 2, and two heads below against one above point up. If all heads
    // are on the line, both counts are 0 and the stem points down.
    return below > above ? 1 : -1;
}

void applyStemDirectionRule(CUndoTransaction* transaction, const std::vector<CStemChunk*>& stems)
{
    const std::set<const CStemChunk*> listed(stems.begin(), stems.end());
    std::set<const CBeamChunkData*> beamsDone;
    for (CStemChunk* stem : stems) {
        if (!stemRuleApplies(stem))
            continue;
        CBeamChunkData* beam = stem->GetBeam();
        if (!beam) {
            if (const int direction = stemRuleDirectionOf({stem}); direction != 0)
                stemRuleTurn(transaction, stem, direction);
            continue;
        }
        // The beam is marked at its first qualifying stem, so later stems of the same beam are
        // skipped, also when the group was left unturned.
        if (!beamsDone.insert(beam).second)
            continue;
        std::vector<const CStemChunk*> group;
        std::vector<CStemChunk*> turned;
        bool allListed = true;
        for (CDurationChunk* member : beam->GetStems()) {
            auto* memberStem = dynamic_cast<CStemChunk*>(member);
            // A member that is not a CStemChunk, or is not listed, blocks the whole beam. A listed
            // member to which the rule does not apply blocks nothing but is not turned.
            allListed = allListed && memberStem && listed.count(memberStem) > 0;
            if (memberStem && stemRuleApplies(memberStem)) {
                group.push_back(memberStem);
                turned.push_back(memberStem);
            }
        }
        if (!allListed || group.empty())
            continue;
        const int direction = stemRuleDirectionOf(group);
        if (direction == 0)
            continue;
        for (CStemChunk* member : turned)
            stemRuleTurn(transaction, member, direction);
        // Placed only after all members are turned, because the beam ends must fit the new stem
        // directions.
        beam->PlaceBeamEnds(transaction);
    }
}

} // namespace vl
