/*
 * Builds tuplets over the notes of a measure and the texts that go with them.
 * insertTupletOnSelection collects the durations, works out a bracket height for either side and
 * passes both to insertTuplet, which creates the span, fills it and places the bracket.
 * TupletRepeat::note tells whether a tuplet repeats the one noted before it.
 * applyTupletToSimilarGroups gives a ratio to the beamed groups of a staff whose rhythm signature
 * equals a pattern.
 */
#include "edit/TupletCommands.h"

#include "edit/SpannerCommands.h"
#include "elements/BeamChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "score/ChunkListManager.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

#include <algorithm>
#include <map>
#include <string>

namespace vl::edit {

namespace {

constexpr UINT kTupletStepInsert = 44081;
// The auto tuplet question and the words of a group's description; the tuplet words follow the rests'
// word, counted by the tuplet's actual count.
constexpr UINT kTupletQuestion = 25100, kTupletWordFirstValue = 25101, kTupletWordNote = 25110,
               kTupletWordNotes = 25111, kTupletWordRest = 25112, kTupletWordRests = 25113,
               kTupletWordDotted = 25114, kTupletWords = 25113, kTupletWordAnd = 25129;
// How far the bracket stands from the notes.
constexpr int kTupletBracketGap = 768;
// A position word's bit for the element's own staff.
constexpr std::uint32_t kTupletOwnStaffPosition = 0x8000000;

// The measure of the staff in the system; null when the system has none for it.
CMeasure* tupletMeasureOf(const CSystem& system, const CStaff& staff)
{
    // The walk ends at the first slot without a measure, so a measure behind a gap would not be
    // found.
    CMeasure* measure = nullptr;
    for (int s = 0; (measure = system.GetMeasureAt(s)) != nullptr; ++s)
        if (measure->GetStaff() == &staff)
            return measure;
    return nullptr;
}

// The elements form one beamed group: every one is beamed, all by the same beam.
bool tupletOverOneBeam(const std::vector<CDurationChunk*>& elements)
{
    const CBeamChunkData* beam = elements.empty() ? nullptr : elements.front()->GetBeam();
    return beam && std::all_of(elements.begin(), elements.end(),
                               [beam](const CDurationChunk* e) { return e->GetBeam() == beam; });
}

} // namespace

std::optional<TupletRatio> tupletCounts(TupletRatio tool, std::int32_t customActual,
                                        std::int32_t customNormal)
{
    // An actual count of 0 in the tool selects the custom counts. The validity test below applies
    // to either source.
    const TupletRatio ratio = tool.actual == 0 ? TupletRatio{customActual, customNormal} : tool;
    if (!CTupletChunkData::IsValidCount(ratio.actual) || !CTupletChunkData::IsValidCount(ratio.normal))
        return std::nullopt;
    return ratio;
}

CString tupletLabel(TupletRatio ratio, bool ratioForm)
{
    CString label;
    if (ratioForm)
        label.Format("%i:%i", ratio.actual, ratio.normal);
    else
        label.Format("%i", ratio.actual);
    return label;
}

CString describeNoteGroup(const CString& pattern)
{
    std::map<std::string, int> counts;
    const std::string text(pattern.c_str());
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        ++counts[text.substr(i, 2)];
    CString out;
    size_t index = 0;
    // The map is sorted by code, so notes, in capitals, come before rests whatever their order in
    // the pattern.
    for (const auto& [code, count] : counts) {
        // Two codes are joined by the loaded word alone; three get a comma first and the word
        // before the last.
        if (index > 0)
            out += index + 1 == counts.size() ? " " + CString::Load(kTupletWordAnd) + " " : CString(", ");
        ++index;
        const bool rest = code[0] >= 'a' && code[0] <= 'i';
        const int place = rest ? code[0] - 'a' : code[0] - 'A';
        if (place >= 0 && place < 9)
            out += CString::Load(kTupletWordFirstValue + static_cast<UINT>(place)) + " ";
        if (code[1] > '0')
            out += CString::Load(kTupletWordDotted) + " ";
        out += CString::Load(rest ? (count == 1 ? kTupletWordRest : kTupletWordRests)
                                  : (count == 1 ? kTupletWordNote : kTupletWordNotes));
    }
    return out;
}

// An actual count of 3 loads word 25113 + 3 = 25116.
CString autoTupletQuestion(TupletRatio ratio, int count, const CString& description)
{
    // Duplets to septuplets have a word; any other count is named by its label.
    const CString word = ratio.actual >= 2 && ratio.actual <= 7
                             ? CString::Load(kTupletWords + static_cast<UINT>(ratio.actual))
                             : CTupletChunkData::DefaultLabel(ratio.actual, ratio.normal);
    CString question;
    // The loaded text serves as the format, so its placeholders must take a string, an integer and
    // a string.
    question.Format(CString::Load(kTupletQuestion).c_str(), word.c_str(), count, description.c_str());
    return question;
}

// Keeps the last tool, ratio and pattern. A first beamed 3:2 returns false and is remembered; the
// same again with the same tool and rhythm returns true. An actual count outside 2 to 15 is never
// a repeat and leaves the pattern alone, but its ratio is stored, so the next 3:2 after it does
// not count as a repeat either.
bool TupletRepeat::note(int tool, TupletRatio ratio, const CTupletChunkData& tuplet)
{
    const CString pattern = tuplet.GetRhythmSignature();
    const bool habitual = ratio.actual >= 2 && ratio.actual <= 15;
    const bool repeated = habitual && tupletOverOneBeam(tuplet.GetElements()) && tool == m_tool &&
                          ratio.actual == m_ratio.actual && ratio.normal == m_ratio.normal &&
                          pattern == m_pattern;
    if (habitual && !repeated)
        m_pattern = pattern;
    m_tool = tool;
    m_ratio = ratio;
    return repeated;
}

CTupletChunkData* insertTuplet(const CEditContext& context, const CDurationChunkListManager& elements,
                               TupletRatio ratio, const CString& label, BracketHeights heights, bool hidden)
{
    auto* first = static_cast<CDurationChunk*>(elements.GetFirstChunk());
    auto* last = static_cast<CDurationChunk*>(elements.GetLastChunk());
    CVerticalEventChunk* begin = first ? first->GetVerticalEvent() : nullptr;
    CVerticalEventChunk* end = last ? last->GetVerticalEvent() : nullptr;
    CMeasure* measure = begin ? begin->GetMeasure() : nullptr;
    // Both ends need a vertical event in the same measure. This is settled before the step opens,
    // so a refused group leaves no undo step.
    if (!measure || !end || end->GetMeasure() != measure)
        return nullptr;
    CEditStep step(context, kTupletStepInsert);
    CUndoTransaction* transaction = context.transaction();
    CTupletChunkData* tuplet =
        CTupletChunkData::CreateSpan(transaction, measure, begin->GetPosition(), measure, end->GetPosition());
    if (!tuplet)
        return nullptr;
    tuplet->ChangeData(transaction, ratio.actual, ratio.normal, label);
    tuplet->CollectElements();
    tuplet->ChangeVisibility(transaction, hidden);
    // Over the stems when they point up, under them when they point down, clear of the staff.
    const auto* stem = dynamic_cast<const CStemChunk*>(first);
    // A first element that is not a stem, such as a rest, takes the height above.
    std::uint32_t height = (stem && stem->GetStemLength() < 0 ? heights.below : heights.above).word();
    // On tablature the strings' rhythm marks stand outside the lines: seven steps beyond the bottom or the
    // top line, on the marks' side.
    if (measure->GetStaff() && measure->GetStaff()->IsTablatureStaff()) {
        // The top line lies at bottom + 2 * (lines - 1), and seven steps more make bottom + 2 *
        // lines + 5. With six lines and bottom 0 the top line is 10 and the bracket stands at 17.
        // The shift by 8 turns steps into position units of 256 a step.
        const std::int64_t bottom = measure->GetParam(5), lines = measure->GetParam(4);
        const std::int64_t line = first->IsStemDown() ? bottom - 7 : bottom + 2 * lines + 5;
        height = static_cast<std::uint32_t>(line << 8) | kTupletOwnStaffPosition;
    }
    // Both bracket positions get the same height, which keeps the bracket level.
    for (int index = 0; index < 2; ++index)
        tuplet->ChangeBracketPosition(transaction, index, height);
    context.followUp(measure, true, Respace::none);
    return tuplet;
}

CTupletChunkData* insertTupletOnSelection(const CEditContext& context, const CScoreSelection& selection,
                                          const CStaff& staff, TupletRatio ratio, const CString& label,
                                          bool hidden)
{
    CDurationChunkListManager durations;
    if (!collectOnStaff(durations, selection, staff, 1))
        return nullptr;
    // Both heights are worked out here because insertTuplet picks the side from the first stem.
    const BracketHeights heights{
        PitchPosition(placeBelowNotes(durations.GetLowerExtent(), kTupletBracketGap)),
        PitchPosition(placeAboveNotes(durations.GetUpperExtent(), kTupletBracketGap))};
    return insertTuplet(context, durations, ratio, label, heights, hidden);
}

void applyTupletToSimilarGroups(const CEditContext& context, const CSystemManager& grid, const CStaff& staff,
                                const CString& pattern, TupletRatio ratio)
{
    // One step encloses the whole walk through the part, so the tuplets added are undone together.
    CEditStep step(context, kTupletStepInsert);
    CUndoTransaction* transaction = context.transaction();
    std::vector<const CBeamChunkData*> seen;
    for (int y = 0; y < grid.GetSystemCount(); ++y) {
        CMeasure* measure = grid.GetSystem(y) ? tupletMeasureOf(*grid.GetSystem(y), staff) : nullptr;
        if (!measure)
            continue;
        for (CVerticalEventChunk* event : measure->GetVerticalEvents())
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
                const CDurationChunk* element = event->GetVoiceElement(slot);
                const CBeamChunkData* beam = element ? element->GetBeam() : nullptr;
                if (!beam || std::find(seen.begin(), seen.end(), beam) != seen.end())
                    continue;
                // A beam is met again at its other stems. It is noted before the tests, so a group
                // is judged once, whether it gets a tuplet or not.
                seen.push_back(beam);
                const std::vector<CDurationChunk*>& group = beam->GetStems();
                // The group must lie wholly in this measure and be free of tuplets, so one
                // reaching into another measure is passed over. For an empty group this test
                // holds, which is why emptiness is checked separately before front() and back()
                // are used.
                const bool fits = std::all_of(group.begin(), group.end(), [measure](const CDurationChunk* e) {
                    return e->GetMeasure() == measure && e->GetTuplets().empty() && e->GetVerticalEvent();
                });
                if (!fits || group.empty() || CTupletChunkData::RhythmSignatureOf(group) != pattern)
                    continue;
                if (CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(
                        transaction, measure, group.front()->GetVerticalEvent()->GetPosition(), measure,
                        group.back()->GetVerticalEvent()->GetPosition())) {
                    tuplet->ChangeData(transaction, ratio.actual, ratio.normal,
                                       CTupletChunkData::DefaultLabel(ratio.actual, ratio.normal));
                    tuplet->CollectElements();
                    // No heights are handed in here, so the tuplet places its own bracket.
                    tuplet->PlaceBracket(transaction);
                }
            }
    }
}

} // namespace vl::edit
