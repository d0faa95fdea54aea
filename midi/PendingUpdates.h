#pragma once
// CMidiPendingUpdates: a MIDI part's measures waiting to be re-rendered after score edits. A commit lets
// the additions spread (the first track's measure of every touched system joins) and then re-renders each
// waiting measure once, in system order.

#include <vector>

class CMidiMeasure;

class CMidiPendingUpdates
{
public:
    void Add(CMidiMeasure* measure);
    void Remove(CMidiMeasure* measure);
    void Commit(bool full);

    bool IsEmpty() const { return m_set.empty(); }
    bool Contains(const CMidiMeasure* measure) const;
    const std::vector<CMidiMeasure*>& GetMeasures() const { return m_set; }

private:
    std::vector<CMidiMeasure*> m_set;   // sorted by MeasureLess, no duplicates
    std::vector<CMidiMeasure*> m_added; // entered since the last pass, in order of entry
};
