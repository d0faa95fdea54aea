#pragma once
// CTabFretAssigner: chooses a string and a fret for every note of a tablature column. Every way of
// putting the notes, lowest first, on strings in ascending order is scored by penalties that prefer low
// frets, a small hand span and closeness to the fret position of the column before; the cheapest is
// applied through the transaction.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

class CMeasure;
class CTabulatureNoteChunk;
class CUndoTransaction;
class CVerticalEventChunk;

class CTabAssignment
{
public:
    explicit CTabAssignment(int strings = 0);

    // Index 0 is the lowest-sounding string.
    std::vector<CTabulatureNoteChunk*> m_notes;
    std::vector<std::int32_t> m_frets; // -1 for a string without a note
    std::int32_t m_cost = 0;
};

class CTabFretAssigner
{
public:
    static constexpr std::int32_t kNoFret = 0x7FFFFFFF;
    // Strings beyond the open-string table have no pitch.
    static constexpr int kMaxStrings = 6;
    static constexpr std::int32_t kMaxFret = 99;
    // A string without a note, for Cost.
    static constexpr std::int32_t kNoNote = INT32_MIN;

    // A reference below 0 takes the lowest fret above 0 of the previous column of the staff (0 when it is
    // 25 or more, or there is none). Notes beyond the strings are deleted, the highest (or unplayable)
    // first. Nothing changes without a usable string or a tablature note.
    void AssignFrets(CUndoTransaction* transaction, CVerticalEventChunk* event, std::int32_t reference);

    // The steps, open for tests: every candidate for the notes in order on strings (the measure gives
    // the open pitches), scored against the reference.
    void Enumerate(const CMeasure& measure, int strings, const std::vector<CTabulatureNoteChunk*>& notes);
    void ScoreCandidates(std::int32_t reference);
    // The first cheapest candidate, or null.
    const CTabAssignment* GetBest() const;
    const std::vector<CTabAssignment>& GetCandidates() const { return m_candidates; }
    // The cost of frets per string (kNoNote: none) against the reference.
    static std::int32_t Cost(const std::vector<std::int32_t>& frets, std::int32_t reference);
    // The reference a column takes from the one before it.
    static std::int32_t ReferenceBefore(const CVerticalEventChunk* event);

private:
    void PlaceNote(std::size_t note, int string, int toGo);
    void ApplyBest(CUndoTransaction* transaction);

    const CMeasure* m_measure = nullptr;
    int m_strings = 0;
    std::vector<CTabulatureNoteChunk*> m_notes;
    std::vector<std::int32_t> m_pitches;
    CTabAssignment m_working;
    std::vector<CTabAssignment> m_candidates;
};
