// The clean-up of a grid that recognition built.
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "host/ProgressSink.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace {

// A staff of fewer than five lines throughout, or one whose music starts with a percussion clef while
// its first measure has no clef of its own.
bool looksPercussion(const CStaff& staff)
{
    const CMeasure* firstShown = nullptr;
    bool moreThanFour = false, percussionClef = false;
    for (int m = 0; m < staff.GetMeasureCount(); ++m) {
        const CMeasure* measure = staff.GetMeasureAt(m);
        if (!measure)
            continue;
        if (!firstShown && measure->IsShown())
            firstShown = measure;
        moreThanFour = moreThanFour || measure->GetParam(4) > 4;
        const CClefChunk* clef = measure->GetOwnStartClef();
        percussionClef = percussionClef || (clef && clef->GetKind() == CClefChunk::kPercussion);
    }
    if (firstShown && firstShown->GetParam(4) < 5 && !moreThanFour)
        return true;
    const CMeasure* first = staff.GetMeasureAt(0);
    return first && !first->GetOwnStartClef() && percussionClef;
}

// Shown measures of six lines outnumber those of five.
bool looksTablature(const CStaff& staff)
{
    int six = 0, five = 0;
    for (int m = 0; m < staff.GetMeasureCount(); ++m)
        if (const CMeasure* measure = staff.GetMeasureAt(m); measure && measure->IsShown()) {
            six += measure->GetParam(4) == 6;
            five += measure->GetParam(4) == 5;
        }
    return six > five;
}

bool holdsRepeatLast(const CSystem* column)
{
    if (!column)
        return false;
    for (int s = 0; s < column->GetMeasureCount(); ++s)
        if (const CMeasure* measure = column->GetMeasureAt(s); measure && measure->IsRepeatLast())
            return true;
    return false;
}

// A start repeat after a column of clefs alone takes the kind that also says what the barline before was.
std::int32_t repeatStartKind(std::int32_t kind)
{
    switch (kind) {
    case 2:
        return 7;
    case 3:
        return 8;
    case 5:
        return 6;
    default:
        return 4;
    }
}

// Score time units a voice may miss its measure's length by (rounding of tuplets and dots).
constexpr std::int64_t kTripletRepairTolerance = 4;

// The beam's three stems when they are one voice's equal notes of this measure and none is in a tuplet:
// three eighths (or shorter notes) that read longer than their measure would, if they were a triplet whose
// number was missed.
std::vector<CDurationChunk*> tripletCandidateStems(const CBeamChunkData& beam, const CMeasure& measure,
                                                   int slot)
{
    const std::vector<CDurationChunk*>& stems = beam.GetStems();
    if (stems.size() != 3)
        return {};
    for (const CDurationChunk* stem : stems) {
        const CVerticalEventChunk* event = stem->GetVerticalEvent();
        if (!dynamic_cast<const CStemChunk*>(stem) || !event || event->GetMeasure() != &measure ||
            event->GetGrace() || stem->GetVoiceSlot() != slot || !stem->GetTuplets().empty() ||
            stem->GetLength(true) != stems.front()->GetLength(true))
            return {};
    }
    return stems;
}

// A voice's elements of the measure in page order, grace notes aside.
std::vector<CDurationChunk*> voiceElementsForRepair(const CMeasure& measure, int slot)
{
    std::vector<CDurationChunk*> elements;
    for (const CVerticalEventChunk* event : measure.GetVerticalEvents())
        if (CDurationChunk* element = event->GetVoiceElement(slot); element && !event->GetGrace())
            elements.push_back(element);
    return elements;
}

// How far a voice runs past its measure's length.
std::int64_t voiceExcessForRepair(const CMeasure& measure, int slot, std::int64_t expected)
{
    std::int64_t end = 0;
    for (const CDurationChunk* element : voiceElementsForRepair(measure, slot)) {
        const CVerticalEventChunk* event = element->GetVerticalEvent();
        end = std::max(end, std::int64_t(event->GetTime()) - event->GetTimeCorrection() +
                                element->GetLength(true));
    }
    return end - expected;
}

// How far a voice's elements laid end to end run past its measure's length: what the voice holds, where
// a column set apart (another voice's head beside a unison) puts the voice's later elements late.
std::int64_t voiceLaidExcessForRepair(const CMeasure& measure, int slot, std::int64_t expected)
{
    std::int64_t laid = 0;
    for (const CDurationChunk* element : voiceElementsForRepair(measure, slot))
        laid += element->GetLength(true);
    return laid - expected;
}

// What an element's last dot adds to its length, its tuplets counted.
std::int64_t lastDotLengthForRepair(const CDurationChunk& element)
{
    const std::int64_t full =
        CDurationChunk::DottedDurationToTime(element.GetDurationCode(), element.GetDots());
    const std::int64_t less =
        CDurationChunk::DottedDurationToTime(element.GetDurationCode(), element.GetDots() - 1);
    return full > 0 ? (full - less) * element.GetLength(true) / full : 0;
}

// Whether another voice's dotted chord in the element's column holds a head on the element's own step: the
// two voices share that head, and its dot, printed once, may be the other chord's alone.
bool sharesDottedHeadForRepair(const CDurationChunk& element)
{
    const auto* stem = dynamic_cast<const CStemChunk*>(&element);
    const CVerticalEventChunk* event = element.GetVerticalEvent();
    for (int slot = 0; stem && event && slot < CVerticalEventChunk::kSlots; ++slot) {
        const auto* other = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot));
        if (!other || other == stem || other->GetDots() == 0)
            continue;
        for (const CNoteChunk* mine : stem->GetNotes())
            for (const CNoteChunk* theirs : other->GetNotes())
                if (mine->GetStep() == theirs->GetStep())
                    return true;
    }
    return false;
}

// Where a beat holds three of its parts (6/8, 9/8, 3/8), beamed threes are the measure's own groups.
bool isCompoundTimeForTripletRepair(const CTimeSignatureChunk& time)
{
    std::uint32_t numerator = 0, denominator = 0;
    time.GetFraction(numerator, denominator);
    return denominator >= 8 && numerator % 3 == 0;
}

} // namespace

void CSystemManager::MergeSignatureOnlyColumns(CUndoTransaction* transaction)
{
    using vl::makeTag;
    // The columns where a time signature began as recognized. A merged column's signature then begins at
    // the column after it, which must not count as that column's own: each merge would pull the next
    // column in, down to the last one.
    std::set<const CSystem*> ownTime;
    for (int k = 0; k < GetSystemCount(); ++k)
        if (GetSystem(k)->HasOwnTimeSignature())
            ownTime.insert(GetSystem(k));
    // A column counts as holding signatures alone when no note or rest was read in it; where none was
    // read in the whole part (the page's heads not recognized), that says nothing about any column.
    std::map<std::uint32_t, int> all;
    for (int k = 0; k < GetSystemCount(); ++k)
        GetSystem(k)->CountTags(all);
    if (all[makeTag("vert")] == 0)
        return;
    int i = 0;
    while (i + 1 < GetSystemCount()) {
        CSystem* column = GetSystem(i);
        if (holdsRepeatLast(column) || (i > 0 && holdsRepeatLast(GetSystem(i - 1)))) {
            ++i;
            continue;
        }
        std::map<std::uint32_t, int> tags;
        column->CountTags(tags);
        const bool events = tags[makeTag("vert")] > 0;
        const bool clefs = tags[makeTag("clef")] > 0;
        const bool key = tags[makeTag("kysg")] > 0;
        const bool time = column->HasOwnTimeSignature() && ownTime.count(column) > 0;
        CBarlineChunk* start = column->GetStartBarline();
        CBarlineChunk* end = column->GetEndBarline();
        CSystem* next = GetSystem(i + 1);
        bool merged = false;
        if (!events && clefs) {
            // Clefs before a start repeat: the column joins the next one, and its opening barline says
            // both what it was and that a repeat starts.
            if (end && start && end->GetKind() == 4) {
                const std::int32_t kind = start->GetKind();
                merged = end->MergeSystems(transaction);
                if (merged)
                    start->SetParam(transaction, CBarlineChunk::kParamKind, repeatStartKind(kind));
            }
        } else if (i > 0 && !events && start && end) {
            // Signatures alone (or nothing): the column joins the one before, its closing barline keeping
            // the kind of its opening one. An empty column stands for a missed courtesy key only before a
            // key change; before a line's repeated key it is a measure whose notes were all missed.
            const bool nextKey = [&] {
                for (int s = 0; s < next->GetMeasureCount(); ++s) {
                    const CMeasure* measure = next->GetMeasureAt(s);
                    if (!measure || !measure->HasOwnKeySignature())
                        continue;
                    const CMeasure* before =
                        s < column->GetMeasureCount() ? column->GetMeasureAt(s) : nullptr;
                    const CKeySignatureChunk* held = before ? before->GetKeySignature() : nullptr;
                    const CKeySignatureChunk* own = measure->GetKeySignature();
                    if (!held || held->GetCount() != own->GetCount() || held->GetKind() != own->GetKind())
                        return true;
                }
                return false;
            }();
            if (!key && !time) {
                if (nextKey) {
                    next->ChangeKeySignatures(transaction);
                    column->ChangeKeySignatures(transaction);
                    end->SetParam(transaction, CBarlineChunk::kParamKind, start->GetKind());
                    merged = start->MergeSystems(transaction);
                }
            } else {
                if (key) {
                    next->ChangeKeySignatures(transaction);
                    column->ChangeKeySignatures(transaction);
                }
                if (time)
                    if (CTimeSignatureChunk* signature = column->GetTimeSignature())
                        signature->Change(transaction, signature->GetNumerator(), signature->GetDenominator(),
                                          signature->GetCourtesy());
                end->SetParam(transaction, CBarlineChunk::kParamKind, start->GetKind());
                merged = start->MergeSystems(transaction);
            }
        }
        // After a merge the column at i is looked at again.
        if (!merged)
            ++i;
    }
}

void CSystemManager::FinishRecognizedPart(CUndoTransaction* transaction, IProgressSink* progress)
{
    // Without a transaction the edits run in one of the grid's own that keeps no undo.
    CUndoTransaction own(nullptr, nullptr, GetIdCounter());
    if (!transaction) {
        own.Begin(0);
        transaction = &own;
    }
    for (int s = 0; s < GetStaffCount(); ++s) {
        CStaff* staff = GetStaff(s);
        staff->AfterLoad();
        if (staff->GetOssiaKind() != 0)
            continue;
        if (looksPercussion(*staff))
            staff->MakePercussionStaff(transaction);
        else if (looksTablature(*staff))
            staff->MakeTablatureStaff(transaction, 6);
        // Columns read apart that stand close together on the page are one.
        for (int m = 0; m < staff->GetMeasureCount(); ++m)
            if (CMeasure* measure = staff->GetMeasureAt(m))
                measure->MergeCloseVerticalEvents(transaction);
    }
    for (int s = 0; s < GetStaffCount(); ++s)
        GetStaff(s)->RebuildSpanners();
    MergeSignatureOnlyColumns(transaction);
    NumberRecognizedEndings();
    for (int s = 0; s < GetStaffCount(); ++s)
        GetStaff(s)->RebuildSpanners();
    VoiceTable voices;
    GetVoiceTable(voices);
    FillMissingVoices(transaction, voices);
    ShareTimeSignatures();
    for (int s = 0; s < GetStaffCount(); ++s)
        GetStaff(s)->UpdateClefLinks();
    if (progress)
        progress->BeginStage(std::max(2 * GetStaffCount(), 1));
    if (CSystem* first = GetFirstSystem())
        for (int s = 0; s < first->GetMeasureCount(); ++s)
            if (CMeasure* measure = first->GetMeasureAt(s))
                measure->RebuildVerticalEvents(transaction, false, false);
    ComputeEventTimes();
    // Two repairs per staff: trills and tuplets take their columns again, then tuplets fit the beams.
    for (int s = 0; s < GetStaffCount(); ++s) {
        CStaff* staff = GetStaff(s);
        staff->RefreshTrillsAndTuplets();
        if (progress)
            progress->Step(1);
        for (CLongChunkData* data : std::vector<CLongChunkData*>(staff->GetSpanners()))
            if (auto* tuplet = dynamic_cast<CTupletChunkData*>(data))
                tuplet->FitToBeams();
        if (progress)
            progress->Step(1);
    }
    if (progress)
        progress->EndStage();
    // Only once the tuplets read on the page hold all their beams' notes does a measure's excess say
    // what a missed number would give back.
    ComputeEventTimes();
    for (int s = 0; s < GetStaffCount(); ++s) {
        CStaff* staff = GetStaff(s);
        for (int m = 0; m < staff->GetMeasureCount(); ++m)
            if (CMeasure* measure = staff->GetMeasureAt(m)) {
                // The columns were folded before the measure knew its time signature and its tuplets.
                measure->SeparateOverlongVoices(transaction);
                measure->ComputeEventTimes();
                MarkMissedTriplets(transaction, *measure);
                FitOverlongVoices(transaction, *measure);
            }
    }
    for (int s = 0; s < GetStaffCount(); ++s)
        GetStaff(s)->RebuildSpanners();
    if (CSystem* first = GetFirstSystem())
        for (int s = 0; s < first->GetMeasureCount(); ++s)
            if (CMeasure* measure = first->GetMeasureAt(s))
                measure->RebuildVerticalEvents(transaction, false, false);
    ComputeEventTimes();
    AlignTablatureStaves();
    if (own.IsOpen())
        own.End();
}

void CSystemManager::NumberRecognizedEndings()
{
    const CSystem* first = GetFirstSystem();
    if (!first)
        return;
    std::uint32_t running = first->GetStartBarline() ? first->GetStartBarline()->GetEndingMask() : 0;
    for (int i = 0; i < GetSystemCount(); ++i) {
        CBarlineChunk* end = GetSystem(i)->GetEndBarline();
        if (!end)
            continue;
        const std::uint32_t mask = end->GetEndingMask();
        if (end->IsEndingEnd() && mask != 0) {
            running = running == 0 ? 1 : running * 2;
            if (mask == 255)
                end->SetEndingMask(running);
            else
                running = mask;
        } else {
            if (mask == 255) {
                end->SetEndingMask(1);
                running = 1;
            } else if (mask != 0) {
                running = mask;
            }
            if (end->IsEndingEnd() && mask == 0)
                running = 0;
        }
    }
}

// A voice that runs past its measure by exactly what its beamed groups of three equal notes would give
// back as triplets had their numbers missed on the page (a small 3 touching a slur or beam): those groups
// become triplets. The excess is where the voice ends, or where its elements laid end to end would end when
// a column set apart for another voice (a unison's second head) puts the voice's later elements late.
// Nothing changes where the groups would give back more or less than the excess.
void CSystemManager::MarkMissedTriplets(CUndoTransaction* transaction, CMeasure& measure)
{
    const CTimeSignatureChunk* time = measure.GetTimeSignature();
    if (!time || isCompoundTimeForTripletRepair(*time) || measure.IsOnOssiaStaff())
        return;
    const std::int64_t expected = time->GetMeasureLength();
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const std::int64_t excess = voiceExcessForRepair(measure, slot, expected);
        const std::int64_t laid = voiceLaidExcessForRepair(measure, slot, expected);
        if (excess <= kTripletRepairTolerance && laid <= kTripletRepairTolerance)
            continue;
        // In the order of the page, never of the beams' addresses: the triplets made, and their ids, must
        // not change from one run to the next.
        std::vector<const CBeamChunkData*> beams;
        for (const CDurationChunk* element : voiceElementsForRepair(measure, slot))
            if (element->GetBeam() &&
                std::find(beams.begin(), beams.end(), element->GetBeam()) == beams.end())
                beams.push_back(element->GetBeam());
        std::vector<std::vector<CDurationChunk*>> groups;
        std::int64_t given = 0;
        for (const CBeamChunkData* beam : beams) {
            std::vector<CDurationChunk*> stems = tripletCandidateStems(*beam, measure, slot);
            if (stems.empty())
                continue;
            given += stems.front()->GetLength(true);
            groups.push_back(std::move(stems));
        }
        if (groups.empty() || (std::abs(given - excess) > kTripletRepairTolerance &&
                               std::abs(given - laid) > kTripletRepairTolerance))
            continue;
        for (const std::vector<CDurationChunk*>& stems : groups) {
            const std::uint32_t first = stems.front()->GetPosition(), last = stems.back()->GetPosition();
            CTupletChunkData* tuplet =
                CTupletChunkData::CreateSpan(transaction, &measure, first > 0 ? first - 1 : 0, &measure,
                                             std::min<std::uint32_t>(last + 1, 32768));
            if (!tuplet)
                continue;
            tuplet->SetFromCount(3);
            // Another voice's notes under the group keep their own time.
            tuplet->SetVoice(slot);
            tuplet->CollectElements();
        }
    }
}

// A voice that runs past its measure by what one misread sign is worth takes the reading that fits: the dot
// of its one element whose dot is worth the excess goes (a speck of dirt beside the head, or another
// voice's dot in its column); or a whole rest among other elements becomes the half rest it is (the two
// blocks differ only by the line they meet). Where two elements could give the excess back, nothing
// changes. In compound time both voices' beats are dotted, so a dot says nothing unless another voice's
// chord shares the dotted head.
void CSystemManager::FitOverlongVoices(CUndoTransaction* transaction, CMeasure& measure)
{
    const CTimeSignatureChunk* time = measure.GetTimeSignature();
    if (!time || measure.IsOnOssiaStaff())
        return;
    const std::int64_t expected = time->GetMeasureLength();
    const bool compound = isCompoundTimeForTripletRepair(*time);
    const auto fits = [](std::int64_t given, std::int64_t excess) {
        return std::abs(given - excess) <= kTripletRepairTolerance;
    };
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const std::int64_t excess = voiceExcessForRepair(measure, slot, expected);
        if (excess <= kTripletRepairTolerance)
            continue;
        const std::vector<CDurationChunk*> elements = voiceElementsForRepair(measure, slot);
        std::vector<CDurationChunk*> dotted, wholeRests;
        for (CDurationChunk* element : elements) {
            if (element->GetDots() > 0 && (!compound || sharesDottedHeadForRepair(*element)) &&
                fits(lastDotLengthForRepair(*element), excess))
                dotted.push_back(element);
            // A whole rest advances its voice by at most the measure's length.
            const std::int64_t advance = std::min<std::int64_t>(element->GetLength(true), expected);
            if (elements.size() > 1 && element->GetTag() == vl::makeTag("rest") &&
                element->GetDurationCode() == 2 && element->GetDots() == 0 &&
                fits(advance - CDurationChunk::DottedDurationToTime(3, 0), excess))
                wholeRests.push_back(element);
        }
        if (dotted.size() + wholeRests.size() != 1)
            continue;
        if (!dotted.empty())
            dotted.front()->ChangeDots(transaction, -1, true);
        else
            wholeRests.front()->ChangeDurationCode(transaction, 3);
    }
}
