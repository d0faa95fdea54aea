#pragma once
// CDrumStyleAssignments: the score's list of drum styles assigned to ranges of measures, from which the
// automatic drum track is made. The list is kept normalized: sorted, touching, from measure 0 to the open
// end, without two touching entries of the same style.

#include "score/records/DrumPattern.h"

#include <cstdint>
#include <memory>
#include <vector>

class CScoreReadStream;
class CScoreWriteStream;

class CDrumStyleAssignments
{
public:
    // An empty list: no entry until the first Normalize.
    CDrumStyleAssignments() = default;
    CDrumStyleAssignments(const CDrumStyleAssignments& other);
    CDrumStyleAssignments& operator=(const CDrumStyleAssignments& other);

    // Makes the list normal again (see the header comment); true when gaps were filled with silence.
    bool Normalize(bool dropSilent);
    void Clear();
    // A style over [begin, end]; the last entry ends before it. The style's events are loaded.
    void AddRange(const CString& name, std::uint32_t begin, std::uint32_t end);
    void AddOpenEnded(const CString& name, std::uint32_t begin);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const CDrumPattern& GetAt(int i) const { return *m_entries[static_cast<size_t>(i)]; }

    // Iteration: FindAt places it on the entry holding a measure (past the end when none holds it).
    void FindAt(std::uint32_t measure);
    void ResetIteration() { m_iteration = 0; }
    const CDrumPattern* GetNext();

    // The entry being edited: -1 or an index outside the list clears it.
    void SetCurrent(int index);
    int GetCurrentIndex() const { return m_current; }
    bool IsCurrentFirst() const { return m_current <= 0; }
    bool IsCurrentLast() const { return m_current < 0 || m_current == GetCount() - 1; }
    const CDrumPattern* GetNextOfCurrent() const;
    // The range, in measures from 1, within which the current entry's begin and end may be edited.
    int GetLowerBound() const;
    int GetUpperBound() const;
    // The current entry starts at `begin` (its end follows when it lay before); a next entry starting
    // there moves one measure later. The list is normalized again.
    void SetCurrentBegin(std::uint32_t begin);
    // The current entry ends at `end`; when it grew, the next entry starts right after it.
    void SetCurrentEnd(std::uint32_t end);
    // Silences the current entry; an open-ended silence hands its open end to the entry before it.
    void ClearCurrent();
    // The current entry trades ranges with its neighbour; false without one.
    bool SwapWithNext();
    bool SwapWithPrevious();
    // Loads the events of named entries that have none, up to the first entry with events; false when
    // no entry has any.
    bool LoadPatterns();

    // The list as the score record carries it: replaces this one. Damage (a count that cannot fit, a
    // measure beyond the open end) marks the stream.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    // Same ranges and style names.
    bool operator==(const CDrumStyleAssignments& other) const;

private:
    void SortByBegin();
    bool swapWith(int neighbour);

    std::vector<std::unique_ptr<CDrumPattern>> m_entries;
    size_t m_iteration = 0;
    int m_current = -1;
};
