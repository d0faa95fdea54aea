#pragma once
// CPlayOrder: the order in which a part's systems sound, with repeats and jumps: an array of entries,
// each a system and the play time at which it starts (the entries follow each other without gaps). The
// iterators walk a part along it; a part without repeats plays each system once, in score order.

#include <memory>
#include <vector>

class CMidiPart;
class CMidiSystem;

class CPlayOrder
{
public:
    // Each system of the part once, in score order.
    static std::unique_ptr<CPlayOrder> Build(const CMidiPart* part);

    // Appends an entry that starts where the last one ends.
    void AddEntry(CMidiSystem* system);
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    CMidiSystem* GetMidiSystem(int index) const;
    int GetEntryStartTime(int index) const;
    int GetTotalDuration() const;
    // The entry that holds a play time; -1 when none.
    int FindEntryAt(int playTime) const;
    // The first entry at or after `from` that plays the system; -1 when none.
    int FindEntryOfSystem(const CMidiSystem* system, int from = 0) const;
    // Drops the entries of a system that goes away and closes the gaps; returns their former indices in
    // ascending order.
    std::vector<int> RemoveSystem(const CMidiSystem* system);

private:
    struct Entry
    {
        CMidiSystem* system;
        long long start;
    };
    void restartFrom(size_t index);

    std::vector<Entry> m_entries;
};
