#pragma once
// Detection of 3:2 groups among a measure's notes, so that quantizing leaves them where they were played.

#include <cstddef>
#include <vector>

class CMidiMeasure;
class CMidiNote;
class CMidiTrackEvent;
struct CQuantizeParams;

struct TupletGroup
{
    std::vector<CMidiNote*> notes;
    std::vector<int> lengths; // notes and rests, each snapped to the tuplet unit
    int start = 0;
    int normalCount = 0; // 2 and 3 when accepted, 0 and 0 when rejected
    int actualCount = 0;

    bool IsAccepted() const { return normalCount != 0 && !notes.empty(); }
};

// The accepted groups of the measure for a grid g (tuplet unit 2g/3, at least one tick).
std::vector<TupletGroup> FindTupletGroups(const CQuantizeParams& params, const CMidiMeasure* measure,
                                          int normal, int actual, int grid);
// Opens a group at candidates[next] and takes candidates into it; `next` moves past every candidate taken,
// accepted or not.
TupletGroup DetectTupletGroup(const CQuantizeParams& params, const CMidiMeasure* measure,
                              const std::vector<CMidiNote*>& candidates, std::size_t& next, int grid);
// When the params ask to interpret tuplets, takes the notes of the measure's accepted groups out of
// `events`.
void ExcludeTupletNotes(const CQuantizeParams& params, const CMidiMeasure* measure, int grid,
                        std::vector<CMidiTrackEvent*>& events);
