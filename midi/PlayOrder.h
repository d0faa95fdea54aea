#pragma once
// CPlayOrder: the order in which a part's systems sound, through repeats, alternative endings and jumps:
// an array of entries, each a score system with its pass (how often that system was played before). An
// entry lasts as long as the system's MIDI twin; the entries follow each other without gaps and start
// times are summed on each query, so an order always reads the current lengths. It is a snapshot of the
// score's systems: rebuild it when they change. A stand-alone MIDI part (no score) may list its MIDI
// systems directly.

#include <memory>
#include <vector>

class CMidiPart;
class CMidiSystem;
class CSystem;

struct PlayOrderEntry
{
    int systemIndex = 0;
    CSystem* system = nullptr; // never owned
    int pass = 0;
    // Only for entries of a part without score systems.
    CMidiSystem* midiSystem = nullptr;
};

class CPlayOrder
{
public:
    static constexpr int kReserve = 100;

    CPlayOrder() { m_entries.reserve(kReserve); }

    // The order a part plays in: its score's play order when linked (CMidiPart::CreatePlayOrder), else
    // each of its MIDI systems once.
    static std::unique_ptr<CPlayOrder> Build(const CMidiPart* part);

    void Clear();
    void AddEntry(int systemIndex, CSystem* system, int pass);
    // An entry of a MIDI system without score system (ignored for null).
    void AddEntry(CMidiSystem* system);

    bool IsEmpty() const { return m_entries.empty(); }
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    const std::vector<PlayOrderEntry>& GetEntries() const { return m_entries; }
    const PlayOrderEntry* GetEntry(int index) const;

    // The first entry of a score system; -1 when none.
    int FindEntryBySystem(const CSystem* system) const;
    // As FindEntryBySystem; when the system has no entry, tries its neighbours one step at a time in the
    // allowed directions, the following one first; -1 when none.
    int FindEntryOfSystem(const CSystem* system, bool forward, bool backward) const;
    // The first entry at or after `from` that plays a MIDI system; -1 when none.
    int FindEntryOfSystem(const CMidiSystem* system, int from = 0) const;
    // The last entry starting at or before the time (0 before the first, the last at or past the end);
    // -1 when empty.
    int FindEntryAt(int playTime) const;
    // The sum of the lengths of the entries before it (0 below 1).
    int GetEntryStartTime(int index) const;
    int GetTotalDuration() const;
    // The MIDI twin of an entry's system; null out of range or without one.
    CMidiSystem* GetMidiSystem(int index) const;
    // Length in ticks of an entry: its MIDI system's duration, 0 without one.
    int GetEntryLength(int index) const;

    // Drops the entries of a MIDI system that goes away; returns their former indices in ascending order.
    std::vector<int> RemoveSystem(const CMidiSystem* system);

private:
    std::vector<PlayOrderEntry> m_entries;
};
