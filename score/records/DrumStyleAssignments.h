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

    // The list as the score record carries it: replaces this one. Damage (a count that cannot fit, a
    // measure beyond the open end) marks the stream.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    // Same ranges and style names.
    bool operator==(const CDrumStyleAssignments& other) const;

private:
    void SortByBegin();

    std::vector<std::unique_ptr<CDrumPattern>> m_entries;
};
