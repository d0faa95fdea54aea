#pragma once
// CMeasureAnalysis: guesses the note values of a measure whose events are placed but whose durations are
// doubtful (recognised music): every event gets the duration that, added to those before it, ends
// nearest to where the next event stands, in proportion to the measure's spacing.

#include <cstdint>
#include <vector>

class CDurationChunk;
class CMeasure;
class CString;
class CSystem;

class CMeasureAnalysis
{
public:
    // Writes the fitted codes and dots directly (no undo). Nothing happens without events.
    void Run(CMeasure* measure);

    // The length most measures of the system use, to the nearest eighth, with a vote for the system's own
    // time signature; a whole note when nothing votes.
    static std::uint32_t ReferenceLength(const CSystem* system);

private:
    struct Duration
    {
        std::int32_t code;
        std::int32_t dots;
        double percent;
    };
    struct Event
    {
        CDurationChunk* element;
        double start;
        double end;
    };
    struct Assignment
    {
        CDurationChunk* element;
        std::int32_t code;
        std::int32_t dots;
    };
    struct Candidate
    {
        std::vector<Assignment> assignments;
        double score = 0.0;
    };

    void BuildDurationTable(std::uint32_t reference);
    void CollectEvents(const CMeasure* measure);
    void Fit();
    void ApplyBest() const;

    std::vector<Duration> m_durations;
    std::vector<Event> m_events;
    std::vector<Candidate> m_candidates;
};

// Two characters naming a duration, for comparing rhythms with pattern texts: the code as a letter ('B' a
// whole note, 'b' a whole rest), then the dots as a digit.
void AppendRhythmCode(CString& text, bool isRest, std::int32_t code, std::int32_t dots);
