/*
 * Changes how a measure's notes play by pairing score stems with their MIDI twins, which
 * vl::perf::twinOf supplies. A CMidiStylesGroup holds counted references to the styles and passes
 * each measure to them in list order, so swing has acted before the random style draws its shifts.
 * Swing walks the score columns and hands its changes to its Generated() store, between BeginRun
 * and EndRun; the random style sets time and velocity on the notes directly. When a measure
 * changes, OnMeasureChanged also invalidates the neighbours whose notes may depend on it.
 * UpdateSongStyles adds, removes or retunes the styles to match the settings.
 */
#include "midi/MidiStyles.h"

#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceRender.h"
#include "score/Measure.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int kEighth = 5;

std::vector<const CVerticalEventChunk*> columnsOf(const CMeasure* measure)
{
    std::vector<const CVerticalEventChunk*> out;
    if (!measure)
        return out;
    out.reserve(measure->GetChunks().size());
    for (const CMeasureChunk* element : measure->GetChunks())
        if (element->GetTag() == vl::makeTag("vert"))
            out.push_back(static_cast<const CVerticalEventChunk*>(element));
    return out;
}

// The measure's last column, or null.
const CVerticalEventChunk* lastColumnOf(const CMeasure* measure)
{
    if (!measure)
        return nullptr;
    // The scan runs from the back because chunks other than columns may follow the last "vert"
    // chunk.
    const std::vector<CMeasureChunk*>& elements = measure->GetChunks();
    for (auto at = elements.rbegin(); at != elements.rend(); ++at)
        if ((*at)->GetTag() == vl::makeTag("vert"))
            return static_cast<const CVerticalEventChunk*>(*at);
    return nullptr;
}

// An eighth-note stem in the slot of a column, or null.
const CStemChunk* eighthIn(const CVerticalEventChunk* column, int slot)
{
    const CDurationChunk* element = column ? column->GetVoiceElement(slot) : nullptr;
    if (!element || element->GetTag() != vl::makeTag("stem") || element->GetDurationCode() != kEighth)
        return nullptr;
    return static_cast<const CStemChunk*>(element);
}

// One tie on one head, on either side, counts for the whole stem; the swing then leaves both stems
// of the pair as written.
bool isTied(const CStemChunk* stem)
{
    return std::any_of(stem->GetNotes().begin(), stem->GetNotes().end(),
                       [](const CNoteChunk* head) { return head->GetTie(0) || head->GetTie(1); });
}

// The previous measure's last eighth in the slot, when it may start a pair across the bar line.
const CStemChunk* carryFrom(const CMidiMeasure* measure, int slot)
{
    // The candidate must be beamed, outside tuplets and have at least one head. Only its first
    // head is looked up, and that twin stands for the whole stem in the timing tests below.
    const CMidiMeasure* previous = measure->GetPrev();
    const CStemChunk* stem = eighthIn(lastColumnOf(previous ? previous->GetScoreMeasure() : nullptr), slot);
    if (!stem || !stem->GetBeam() || !stem->GetTuplets().empty() || stem->GetNotes().empty())
        return nullptr;
    const CMidiNote* twin = vl::perf::twinOf(stem->GetNotes().front());
    if (!twin || twin->GetDuration() != twin->GetDuration2() || !measure->GetSystem())
        return nullptr;
    // The note has to end exactly where this measure's system starts: at tick 1800 with length 120
    // it fits a system starting at 1920, while a length of 100 leaves a gap and gives null.
    return twin->GetAbsoluteTime() + twin->GetDuration() == measure->GetSystem()->GetStartTick() ? stem
                                                                                                 : nullptr;
}

} // namespace

// The count starts at 0 and AddStyle or CopyFrom raises it, so the release that matches the last
// of those deletes the object. A caller must not use the style afterwards unless it holds a
// reference of its own.
void CMidiStyle::ReleaseReference()
{
    if (--m_references < 1)
        delete this;
}

// ---- swing

void CStyleSwing::BeforeMeasure(CMidiMeasure* measure)
{
    const CMeasure* score = measure ? measure->GetScoreMeasure() : nullptr;
    if (!score || !measure->GetSystem())
        return;
    // The run opens before the first change and closes after the last, since swingPair hands each
    // of its changes to this store. The early return above therefore comes before the run is
    // opened.
    Generated().BeginRun(measure);
    // One walk over the columns serves every voice slot: each slot keeps the eighth that may start a pair.
    const CStemChunk* carry[CVerticalEventChunk::kSlots];
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        carry[slot] = carryFrom(measure, slot);
    for (const CMeasureChunk* element : score->GetChunks()) {
        if (element->GetTag() != vl::makeTag("vert"))
            continue;
        const auto* column = static_cast<const CVerticalEventChunk*>(element);
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            const CStemChunk* current = eighthIn(column, slot);
            const CStemChunk* first = carry[slot];
            const CBeamChunkData* beam = current ? current->GetBeam() : nullptr;
            // Two eighths pair only when the beam names the first as the direct predecessor of the
            // second and neither is in a tuplet. Otherwise the current stem becomes the next
            // candidate, so a new beam starts its own pairing.
            if (!first || !current || !beam || !first->GetTuplets().empty() ||
                !current->GetTuplets().empty() || beam->GetPrevStem(current) != first) {
                carry[slot] = current;
                continue;
            }
            if (!isTied(first) && !isTied(current))
                swingPair(first, current);
            // A pair is used up even when a tie kept it from swinging. Four beamed eighths a b c d
            // thus give a-b and c-d, never b-c, and a tied first pair doesn't shift the pairing of
            // the rest.
            carry[slot] = nullptr;
        }
    }
    Generated().EndRun();
    Generated().Sort();
}

// With eighths of 240 ticks the first is lengthened to 320, delta becomes 80, and the second
// starts 80 later with length 160, so the pair still ends at 480. Multiplying before dividing
// keeps the thirds as exact as integers allow.
void CStyleSwing::swingPair(const CStemChunk* first, const CStemChunk* second)
{
    int delta = 0;
    for (const CNoteChunk* head : first->GetNotes())
        if (CMidiNote* note = vl::perf::twinOf(head); note && note->GetMeasure() && !note->GetTieNext()) {
            const int d = note->GetDuration();
            vl::perf::setPlayedLength(note, d * 4 / 3, &Generated());
            // The second stem is moved by this one value, taken from the last head of the first
            // stem that passed the test, so all its heads start together if they did before.
            delta = d * 4 / 3 - d;
        }
    for (const CNoteChunk* head : second->GetNotes())
        if (CMidiNote* note = vl::perf::twinOf(head); note && note->GetMeasure() && note->GetTrack()) {
            const int d = note->GetDuration();
            vl::perf::placeNote(note->GetTrack(), note, note->GetAbsoluteTime() + delta, d * 2 / 3,
                                &Generated());
        }
}

// The changed measure is always invalidated. A neighbour follows only if an eighth in the first or
// last column is beamed onward over the bar line, as only then can a swing pair span both
// measures.
void CStyleSwing::OnMeasureChanged(CMidiMeasure* measure)
{
    if (!measure)
        return;
    measure->Invalidate(false);
    const std::vector<const CVerticalEventChunk*> columns = columnsOf(measure->GetScoreMeasure());
    if (columns.empty())
        return;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        const CStemChunk* first = eighthIn(columns.front(), slot);
        const CStemChunk* last = eighthIn(columns.back(), slot);
        if (first && first->GetBeam() && first->GetBeam()->GetPrevStem(first) && measure->GetPrev())
            measure->GetPrev()->Invalidate(false);
        if (last && last->GetBeam() && last->GetBeam()->GetNextStem(last) && measure->GetNext())
            measure->GetNext()->Invalidate(false);
    }
}

// ---- random style

CMidiRandomStyle::CMidiRandomStyle(std::uint32_t timeAmount, std::uint32_t velocityAmount, std::uint32_t id)
    : CMidiNormalEventAddingGroup(kOrderKey, id), m_timeAmount(timeAmount), m_velocityAmount(velocityAmount),
      m_state(static_cast<std::uint32_t>(std::time(nullptr)))
{
}

// Only stores the amounts; nothing is rendered here. UpdateSongStyles renders all parts after
// calling it.
void CMidiRandomStyle::SetAmounts(std::uint32_t timeAmount, std::uint32_t velocityAmount)
{
    m_timeAmount = timeAmount;
    m_velocityAmount = velocityAmount;
}

int CMidiRandomStyle::NextRandom()
{
    // A linear congruential step that relies on unsigned wraparound at 32 bits. The output is bits
    // 16 to 30 of the new state: from state 0 the state becomes 2531011 and the output is 38. The
    // same seed repeats the same sequence.
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
}

void CMidiRandomStyle::BeforeMeasure(CMidiMeasure* measure)
{
    const CMeasure* score = measure ? measure->GetScoreMeasure() : nullptr;
    if (!score)
        return;
    // The notes are shifted slot by slot, each slot's elements in column order, which fixes the order in
    // which they draw from the generator; a walk over the columns for each slot gathers nothing.
    const double timeAmount = std::min<std::uint32_t>(m_timeAmount, 1u << 20);
    // Both caps keep the products below within the range of int, whatever amounts the constructor
    // or SetAmounts was given.
    const double velocityAmount = std::min<std::uint32_t>(m_velocityAmount, 1000u);
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        for (const CMeasureChunk* chunk : score->GetChunks()) {
            const CDurationChunk* element =
                chunk->GetTag() == vl::makeTag("vert")
                    ? static_cast<const CVerticalEventChunk*>(chunk)->GetVoiceElement(slot)
                    : nullptr;
            if (!element)
                continue;
            for (const CNoteBaseChunk* head = element->GetFirstNote(); head;
                 head = element->GetNextNote(head)) {
                CMidiNote* note = vl::perf::twinOf(head);
                // A note tied to an earlier one draws no numbers, because the loop at the end sets
                // its velocity and start from the head of its chain.
                if (!note || note->GetTiePrev())
                    continue;
                // Maps 0..32767 to -1 up to just under 1. Squaring with the sign kept favours
                // small shifts: with an amount of 40, an output of 24576 gives r = 0.5 and a shift
                // of 10 ticks, not 20.
                const double r = NextRandom() / 16384.0 - 1;
                int dt = static_cast<int>(timeAmount * (r >= 0 ? 1 : -1) * r * r);
                // r reaches -1 (an output of 0): the shift stays below the amount all the same.
                if (timeAmount >= 1 && std::abs(dt) >= timeAmount)
                    dt = dt < 0 ? -static_cast<int>(timeAmount - 1) : static_cast<int>(timeAmount - 1);
                // This second draw comes before the tests that may skip the note, so each note
                // that gets here uses exactly two outputs and a skipped one doesn't alter the
                // sequence for those after it.
                const double r2 = NextRandom() / 16384.0 - 1;
                // The factor -1.27 turns percent into velocity steps, and dv is subtracted later,
                // so a positive r2 makes the note louder. With an amount of 20 and r2 = 0.5, dv is
                // -6 and the velocity rises by 6.
                const int dv = static_cast<int>(velocityAmount * (r2 > 0 ? 1 : -1) * r2 * r2 * -1.27);
                const CMidiMeasure* home = note->GetMeasure();
                const CMidiSystem* system = home ? home->GetSystem() : nullptr;
                if (!system)
                    continue;
                const int length = system->GetEndTime() - system->GetStartTick();
                const int t = note->GetTime() + dt;
                // A shift as long as the system or longer is dropped, and the velocity change with
                // it, because neither has been applied yet.
                if (std::abs(t) >= length)
                    continue;
                const int velocity = vl::perf::clamp7(note->GetVelocity() - dv);
                // A shift before the system's start is reflected after it.
                note->SetTime(std::abs(t));
                note->SetVelocity(velocity, false);
                // The guard ends the walk after kChainLimit steps, so a tie chain that loops back
                // on itself can't hang the render.
                int guard = 0;
                for (CMidiNote* piece = note; piece->GetTieNext() && guard < vl::midi::kChainLimit; ++guard) {
                    CMidiNote* next = piece->GetTieNext();
                    next->SetVelocity(velocity, false);
                    const CMidiSystem* from =
                        piece->GetMeasure() ? piece->GetMeasure()->GetSystem() : nullptr;
                    const CMidiSystem* to = next->GetMeasure() ? next->GetMeasure()->GetSystem() : nullptr;
                    if (from && to) {
                        // The next piece has to begin where this one now ends, expressed in its
                        // own system's time. A piece at 1450 with length 480 in a system starting
                        // at 1920 ends at 3850, which is 10 in a system starting at 3840. A result
                        // outside that system leaves the start alone.
                        const int start = from->GetStartTick() + piece->GetTime() + piece->GetDuration() -
                                          to->GetStartTick();
                        if (start >= 0 && start < to->GetEndTime() - to->GetStartTick())
                            next->SetTime(start);
                    }
                    piece = next;
                }
            }
        }
}

void CMidiRandomStyle::OnMeasureChanged(CMidiMeasure* measure)
{
    if (!measure)
        return;
    measure->Invalidate(false);
    const std::vector<const CVerticalEventChunk*> columns = columnsOf(measure->GetScoreMeasure());
    if (columns.empty())
        return;
    // Any stem in any slot counts, whatever its ties or beam, so this style invalidates neighbours
    // more often than the swing does.
    auto hasStem = [](const CVerticalEventChunk* column) {
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (const CDurationChunk* element = column->GetVoiceElement(slot);
                element && element->GetTag() == vl::makeTag("stem"))
                return true;
        return false;
    };
    if (hasStem(columns.front()) && measure->GetPrev())
        measure->GetPrev()->Invalidate(false);
    if (hasStem(columns.back()) && measure->GetNext())
        measure->GetNext()->Invalidate(false);
}

// ---- styles group

CMidiStylesGroup::~CMidiStylesGroup()
{
    Clear();
}

// Takes a reference but doesn't look for a style with the same key, so callers that want one of
// each kind call FindStyle first, as UpdateSongStyles does.
void CMidiStylesGroup::AddStyle(CMidiStyle* style)
{
    if (!style)
        return;
    style->AddReference();
    if (style->GetStyleKey() == CMidiRandomStyle::kOrderKey)
        m_styles.push_back(style);
    else
        m_styles.insert(m_styles.begin(), style);
}

void CMidiStylesGroup::RemoveStyle(int key)
{
    auto at = std::find_if(m_styles.begin(), m_styles.end(),
                           [&](const CMidiStyle* style) { return style->GetStyleKey() == key; });
    if (at == m_styles.end())
        return;
    CMidiStyle* style = *at;
    // The entry leaves the list before the release, which may delete the style, so the list never
    // holds a dead pointer.
    m_styles.erase(at);
    style->ReleaseReference();
}

// Adds no reference: the pointer is good only as long as some holder keeps the style.
CMidiStyle* CMidiStylesGroup::FindStyle(int key) const
{
    auto at = std::find_if(m_styles.begin(), m_styles.end(),
                           [&](const CMidiStyle* style) { return style->GetStyleKey() == key; });
    return at == m_styles.end() ? nullptr : *at;
}

void CMidiStylesGroup::CopyFrom(const CMidiStylesGroup& other)
{
    // Without this test a copy onto itself would clear its own source. Copying in order keeps the
    // random style last, and the objects are shared, so new amounts set through one group show in
    // the other.
    if (&other == this)
        return;
    Clear();
    for (CMidiStyle* style : other.m_styles) {
        style->AddReference();
        m_styles.push_back(style);
    }
}

void CMidiStylesGroup::Clear()
{
    std::vector<CMidiStyle*> styles;
    // The list is emptied first, so code reached from a style's destructor finds the group already
    // empty.
    styles.swap(m_styles);
    for (CMidiStyle* style : styles)
        style->ReleaseReference();
}

void CMidiStylesGroup::Render(CMidiMeasure* measure)
{
    for (CMidiStyle* style : std::vector<CMidiStyle*>(m_styles))
        if (auto* group = dynamic_cast<CMidiNoteGroup*>(style))
            group->Render(measure);
}

// By index, not over a copy: a style that left the list while the measure rendered is not called.
void CMidiStylesGroup::BeforeMeasure(CMidiMeasure* measure)
{
    for (std::size_t i = 0; i < m_styles.size(); ++i)
        m_styles[i]->BeforeMeasure(measure);
}

void CMidiStylesGroup::AfterMeasure(CMidiMeasure* measure)
{
    for (std::size_t i = 0; i < m_styles.size(); ++i)
        m_styles[i]->AfterMeasure(measure);
}

void UpdateSongStyles(CMidi& song, bool swing, bool randomizer, int timeAmount, int velocityAmount)
{
    // Clamping comes before the conversion to unsigned, where a negative amount would otherwise
    // turn into a huge one.
    const auto time = static_cast<std::uint32_t>(std::clamp(timeAmount, 1, 50));
    const auto velocity = static_cast<std::uint32_t>(std::clamp(velocityAmount, 1, 50));
    CMidiStylesGroup& styles = song.GetStylesGroup();
    if (swing && !styles.FindStyle(CStyleSwing::kOrderKey))
        song.AddStyle(new CStyleSwing());
    if (!swing && styles.FindStyle(CStyleSwing::kOrderKey))
        song.RemoveStyle(CStyleSwing::kOrderKey);
    auto* random = dynamic_cast<CMidiRandomStyle*>(styles.FindStyle(CMidiRandomStyle::kOrderKey));
    if (randomizer && random) {
        // Calling again with unchanged settings does nothing: the styles are looked up before
        // adding or removing, and equal amounts skip the costly render of all parts.
        if (random->GetTimeAmount() != time || random->GetVelocityAmount() != velocity) {
            random->SetAmounts(time, velocity);
            song.RenderAllParts();
        }
    } else if (randomizer) {
        song.AddStyle(new CMidiRandomStyle(time, velocity));
    } else if (random) {
        song.RemoveStyle(CMidiRandomStyle::kOrderKey);
    }
}
