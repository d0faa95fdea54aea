/*
 * Fingers one tablature column by trying each ascending placement of its notes on the strings.
 * AssignFrets gathers the notes from the column's stems, sorts them by pitch and deletes the
 * surplus; Enumerate, ScoreCandidates and ApplyBest must then run in that order, since each works
 * on the m_candidates the one before has left. PlaceNote recurses over the single m_working
 * assignment and copies it whenever all notes are placed. With six strings there are at most 20
 * candidates, reached with three notes, so no pruning is needed.
 */
#include "score/TabFretAssigner.h"

#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kFarReference = 25;
constexpr std::int32_t kHighestFret = 24;

// These limits are soft: a fret above one costs 1000 in Cost but stays a candidate, so it can
// still win when the other placements are worse.
std::int32_t stringLimit(size_t string)
{
    return string < 2 ? 12 : string == 2 ? 14 : 24;
}

} // namespace

// A negative count becomes 0 here, since converted to size_t it would ask for an enormous vector.
CTabAssignment::CTabAssignment(int strings)
    : m_notes(static_cast<size_t>(std::max(strings, 0)), nullptr),
      m_frets(static_cast<size_t>(std::max(strings, 0)), 0)
{
}

std::int32_t CTabFretAssigner::ReferenceBefore(const CVerticalEventChunk* event)
{
    const CVerticalEventChunk* previous = event ? event->GetPrevVe(false, false) : nullptr;
    if (!previous)
        return 0;
    std::int32_t lowest = kNoFret;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (const auto* stem = dynamic_cast<const CTabulatureStemChunk*>(previous->GetVoiceElement(slot)))
            lowest = std::min(lowest, stem->GetLowestFret());
    // kNoFret lies above kFarReference too, so a previous column without any fretted tablature
    // stem also gives 0.
    return lowest >= kFarReference ? 0 : lowest;
}

// Example: frets 3 2 0 0 0 3 against reference 0 cost 6 + 4 + 6 for the distances and heights,
// nothing for the span of 1, and 2 for the lowest fret: 18.
std::int32_t CTabFretAssigner::Cost(const std::vector<std::int32_t>& frets, std::int32_t reference)
{
    std::int64_t cost = 0;
    std::int32_t lowest = kNoFret;
    std::int32_t highest = 0;
    for (size_t s = 0; s < frets.size(); ++s) {
        const std::int32_t f = frets[s];
        if (f == kNoNote)
            continue;
        if (f < 0)
            cost += 10000;
        if (f > stringLimit(s))
            cost += 1000;
        // Up to the reference the two terms add up to the reference itself, above it they rise by
        // two per fret. With reference 5, frets 0 and 5 both cost 5, while fret 7 costs 9.
        cost += std::llabs(std::int64_t(reference) - f) + f;
        // Open strings need no finger, so they do not widen the hand span.
        if (f != 0) {
            lowest = std::min(lowest, f);
            highest = std::max(highest, f);
        }
    }
    // A span of 3 is free and one of 4 costs 400. The first test also skips columns with open
    // strings only, where lowest is still kNoFret.
    if (lowest < highest && highest - lowest >= 4)
        cost += 100 * std::int64_t(highest - lowest);
    if (lowest < kNoFret)
        cost += lowest;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(cost, 0, 0x7FFFFFFF));
}

void CTabFretAssigner::AssignFrets(CUndoTransaction* transaction, CVerticalEventChunk* event,
                                   std::int32_t reference)
{
    m_notes.clear();
    m_candidates.clear();
    const CMeasure* measure = event ? event->GetMeasure() : nullptr;
    if (!measure)
        return;
    const int strings = std::min(measure->GetParam(4), kMaxStrings);
    if (strings < 1)
        return;
    if (reference < 0)
        reference = ReferenceBefore(event);

    struct Entry
    {
        CTabulatureNoteChunk* note;
        std::int64_t key;
        int slot;
    };
    std::vector<Entry> entries;
    const int low = measure->GetTabPitch(0, 0);
    const int high = measure->GetTabPitch(strings - 1, kHighestFret);
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (auto* stem = dynamic_cast<CTabulatureStemChunk*>(event->GetVoiceElement(slot)))
            for (CTabulatureNoteChunk* note : stem->GetNotes()) {
                const int pitch = note->GetMidiPitch(false);
                // A pitch outside the range from the lowest open string to fret 24 of the highest
                // string gets the largest key, so it sorts last and is the first to be deleted.
                entries.push_back({note, pitch >= low && pitch <= high ? pitch : kNoFret, slot});
            }
    if (entries.empty())
        return;
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.slot > b.slot;
    });
    while (entries.size() > static_cast<size_t>(strings)) {
        CTabulatureNoteChunk* extra = entries.back().note;
        entries.pop_back();
        extra->Delete(transaction, 0);
    }
    std::vector<CTabulatureNoteChunk*> notes;
    for (const Entry& entry : entries)
        notes.push_back(entry.note);
    Enumerate(*measure, strings, notes);
    ScoreCandidates(reference);
    ApplyBest(transaction);
}

void CTabFretAssigner::Enumerate(const CMeasure& measure, int strings,
                                 const std::vector<CTabulatureNoteChunk*>& notes)
{
    m_measure = &measure;
    m_strings = std::clamp(strings, 0, kMaxStrings);
    m_notes = notes;
    m_candidates.clear();
    m_pitches.clear();
    // Pitches are read once per note, at the same index as m_notes, because PlaceNote needs them
    // again for each candidate.
    for (const CTabulatureNoteChunk* note : m_notes)
        m_pitches.push_back(note->GetMidiPitch(false));
    const int n = static_cast<int>(m_notes.size());
    if (n == 0 || n > m_strings)
        return;
    m_working = CTabAssignment(m_strings);
    // The lowest note may start only where enough strings remain above it: four notes on six
    // strings start on string 0, 1 or 2.
    for (int s = 0; s <= m_strings - n; ++s) {
        PlaceNote(0, s, n);
        m_working.m_notes[static_cast<size_t>(s)] = nullptr;
        m_working.m_frets[static_cast<size_t>(s)] = -1;
    }
}

// toGo counts the notes still to place, this one included. The caller resets the string after each
// return, so skipped strings read null and -1 in later candidates.
void CTabFretAssigner::PlaceNote(size_t note, int string, int toGo)
{
    const auto s = static_cast<size_t>(string);
    m_working.m_notes[s] = m_notes[note];
    m_working.m_frets[s] = m_pitches[note] - m_measure->GetTabPitch(string, 0);
    if (toGo == 1) {
        for (size_t t = s + 1; t < m_working.m_notes.size(); ++t) {
            m_working.m_notes[t] = nullptr;
            m_working.m_frets[t] = -1;
        }
        m_candidates.push_back(m_working);
        return;
    }
    // Leaves a string for each note after the next one: with six strings and toGo 3, t stops at 4
    // and string 5 remains for the last note.
    for (int t = string + 1; t <= m_strings + 1 - toGo; ++t) {
        PlaceNote(note + 1, t, toGo - 1);
        m_working.m_notes[static_cast<size_t>(t)] = nullptr;
        m_working.m_frets[static_cast<size_t>(t)] = -1;
    }
}

void CTabFretAssigner::ScoreCandidates(std::int32_t reference)
{
    for (CTabAssignment& candidate : m_candidates) {
        // Only strings holding a note count; a placed note's fret may itself be negative.
        std::vector<std::int32_t> frets(candidate.m_frets.size(), kNoNote);
        for (size_t s = 0; s < frets.size(); ++s)
            if (candidate.m_notes[s])
                frets[s] = candidate.m_frets[s];
        candidate.m_cost = Cost(frets, reference);
    }
}

const CTabAssignment* CTabFretAssigner::GetBest() const
{
    const CTabAssignment* best = nullptr;
    // The strict comparison keeps the earliest candidate on a tie, and Enumerate produces
    // placements on lower strings first.
    for (const CTabAssignment& candidate : m_candidates)
        if (!best || candidate.m_cost < best->m_cost)
            best = &candidate;
    return best;
}

void CTabFretAssigner::ApplyBest(CUndoTransaction* transaction)
{
    const CTabAssignment* best = GetBest();
    if (!best)
        return;
    for (size_t s = 0; s < best->m_notes.size(); ++s) {
        CTabulatureNoteChunk* note = best->m_notes[s];
        const std::int32_t fret = best->m_frets[s];
        // A fret outside what the record holds would wrap in its byte: the note keeps its place.
        if (!note || fret < 0 || fret > kMaxFret)
            continue;
        note->ChangeParam(transaction, CTabulatureNoteChunk::kParamFret, fret);
        note->ChangeParam(transaction, CTabulatureNoteChunk::kParamString, static_cast<std::int32_t>(s));
    }
}
