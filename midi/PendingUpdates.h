#pragma once
// CMidiPendingUpdates: a MIDI part's measures waiting to be re-rendered after score edits. A commit lets
// the additions spread (the first track's measure of every touched system joins) and then re-renders each
// waiting measure once, in system order; measures that a render marks again (a group's other measures)
// are rendered in a further pass.

#include <unordered_set>
#include <vector>

class CMidiMeasure;

class CMidiPendingUpdates
{
public:
    void Add(CMidiMeasure* measure);
    void Remove(CMidiMeasure* measure);
    void Commit(bool full);
    // As Commit, for measures whose events were all just made from the score (a song or part built
    // whole): their first render applies the groups to the events as made, without making them again.
    // Measures that a render marks again are refreshed as Commit does.
    void CommitBuilt();

    bool IsEmpty() const { return m_set.empty(); }
    bool Contains(const CMidiMeasure* measure) const { return m_members.contains(measure); }
    // In order of entry.
    const std::vector<CMidiMeasure*>& GetMeasures() const { return m_set; }

private:
    void commit(bool full, bool built);

    // Systems may be renumbered while measures wait, so the order is taken when a commit renders them.
    std::vector<CMidiMeasure*> m_set; // no duplicates
    std::unordered_set<const CMidiMeasure*> m_members;
    std::vector<CMidiMeasure*> m_added; // entered since the last pass, in order of entry
    std::unordered_set<const CMidiMeasure*> m_rendering; // this pass's measures not rendered yet
    bool m_committing = false;
};
