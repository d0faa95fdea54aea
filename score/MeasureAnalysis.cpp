/*
 * Fits note lengths to the horizontal spacing of a measure's first voice. Run fixes the order:
 * ReferenceLength votes on how long the system's measures are, BuildDurationTable expresses the
 * possible durations as percentages of that length, CollectEvents expresses column positions as
 * percentages of the measure's width, and Fit matches the two scales before ApplyBest writes the
 * result. The steps hand data on through member lists that are cleared before being refilled, so
 * one object can serve several measures.
 */
#include "score/MeasureAnalysis.h"

#include "elements/DurationChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/VerticalEventChunk.h"
#include "platform/core/String.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/System.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::int32_t kEighthCode = 5;
constexpr double kScale = 32768.0;

} // namespace

std::uint32_t CMeasureAnalysis::ReferenceLength(const CSystem* system)
{
    const auto eighth = static_cast<std::uint32_t>(CDurationChunk::DottedDurationToTime(kEighthCode, 0));
    // Values in the order first counted, with their votes.
    std::vector<std::pair<std::uint32_t, int>> votes;
    const auto vote = [&votes](std::uint32_t value, int count) {
        const auto found = std::find_if(votes.begin(), votes.end(), [value](const auto& v) { return v.first == value; });
        if (found == votes.end())
            votes.emplace_back(value, count);
        else
            found->second += count;
    };
    bool anyMeasure = false;
    for (int staff = 0; staff < system->GetMeasureCount(); ++staff) {
        const CMeasure* measure = system->GetMeasureAt(staff);
        if (!measure || measure->IsTablature() || !measure->IsShown())
            continue;
        const auto used = static_cast<std::uint32_t>(measure->GetUsedLength());
        if (used == 0)
            continue;
        // Rounds to the nearest eighth, halves upward, so that staves of slightly different length
        // vote for one value. If an eighth were 100 units, 349 would become 300 and 350 would
        // become 400.
        vote((used + eighth / 2) / eighth * eighth, 1);
        anyMeasure = true;
    }
    if (system->HasOwnTimeSignature())
        vote(static_cast<std::uint32_t>(system->GetTimeSignature()->GetMeasureLength()), 1);
    else if (!anyMeasure)
        vote(CMeasure::kWholeNote, 0);
    std::uint32_t best = CMeasure::kWholeNote;
    int bestVotes = 0;
    // The strict comparison lets the value counted first win a tie: one staff against one
    // differing time signature goes to the staff.
    for (const auto& [value, count] : votes)
        if (count > bestVotes) {
            best = value;
            bestVotes = count;
        }
    return best;
}

void CMeasureAnalysis::Run(CMeasure* measure)
{
    if (!measure || !measure->GetSystem() || !measure->FindFirstChunkByTag(vl::makeTag("vert")))
        return;
    BuildDurationTable(ReferenceLength(measure->GetSystem()));
    CollectEvents(measure);
    Fit();
    ApplyBest();
}

void CMeasureAnalysis::BuildDurationTable(std::uint32_t reference)
{
    m_durations.clear();
    // High codes are the short notes, so the table runs from short to long, plain before dotted;
    // Fit depends on this order for ties. Against a whole-note reference a quarter is 25 percent,
    // a dotted quarter 37.5.
    for (std::int32_t code = CDurationChunk::kMaxCode; code >= CDurationChunk::kMinCode; --code)
        for (std::int32_t dots = 0; dots <= 1; ++dots)
            m_durations.push_back({code, dots,
                                   CDurationChunk::DottedDurationToTime(code, dots) * 100.0 /
                                       static_cast<double>(reference)});
}

void CMeasureAnalysis::CollectEvents(const CMeasure* measure)
{
    m_events.clear();
    double origin = -1.0;
    double span = 1.0;
    for (CMeasureChunk* element : measure->GetChunks()) {
        if (element->GetTag() != vl::makeTag("vert"))
            continue;
        const double position = element->GetPosition();
        // The first column is the zero point even when its first voice is empty. With columns at
        // 8192 and 20480 the span is 24576, and the second starts at 12288 * 100 / 24576 = 50
        // percent.
        if (origin < 0) {
            origin = position;
            // Events crowded at the measure's end still get percentages.
            span = kScale - origin < 2 ? 1.0 : kScale - origin;
        }
        if (CDurationChunk* first = static_cast<CVerticalEventChunk*>(element)->GetVoiceElement(0))
            m_events.push_back({first, (position - origin) * 100.0 / span, 0.0});
    }
    // An event reaches to the next collected one, so a column without a first-voice element
    // lengthens the event before it.
    for (size_t i = 0; i < m_events.size(); ++i)
        m_events[i].end = i + 1 < m_events.size() ? m_events[i + 1].start : std::max(100.0, m_events[i].start);
}

void CMeasureAnalysis::Fit()
{
    m_candidates.clear();
    Candidate candidate;
    double total = 0.0;
    for (const Event& event : m_events) {
        const Duration* chosen = nullptr;
        double distance = 2147483647.0;
        for (const Duration& duration : m_durations) {
            // Measuring from the running total keeps rounding errors from piling up. With ends at
            // 30, 50 and 100 and a whole-note reference, the choices are a quarter (total 25), a
            // quarter (50) and a half (100).
            const double d = std::fabs(total + duration.percent - event.end);
            // An equal distance replaces the earlier choice, so the longer duration wins a tie.
            if (d <= distance) {
                distance = d;
                chosen = &duration;
            }
        }
        if (!chosen)
            continue;
        candidate.assignments.push_back({event.element, chosen->code, chosen->dots});
        total += chosen->percent;
    }
    m_candidates.push_back(std::move(candidate));
}

void CMeasureAnalysis::ApplyBest() const
{
    const auto best = std::min_element(m_candidates.begin(), m_candidates.end(),
                                       [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    if (best == m_candidates.end())
        return;
    for (const Assignment& assignment : best->assignments) {
        assignment.element->SetDurationCode(assignment.code);
        assignment.element->SetDots(assignment.dots);
    }
}

void AppendRhythmCode(CString& text, bool isRest, std::int32_t code, std::int32_t dots)
{
    // Code 5 with one dot gives "E1" for a note and "e1" for a rest.
    text += static_cast<char>(code + (isRest ? 96 : 64));
    text += static_cast<char>(dots + 48);
}
