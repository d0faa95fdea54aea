#pragma once
// CGuchLibrary: the guitar chord library, ordered chord records looked up by index. The chord editor
// loads and saves it.

#include "score/records/GuitarChunkData.h"

#include <vector>

class CGuchLibrary
{
public:
    int GetCount() const { return static_cast<int>(m_chords.size()); }
    // False for an index outside the library.
    bool GetChordData(int index, CGuitarChunkData& chord) const
    {
        if (index < 0 || index >= GetCount())
            return false;
        chord = m_chords[static_cast<size_t>(index)];
        return true;
    }
    void Add(const CGuitarChunkData& chord) { m_chords.push_back(chord); }

private:
    std::vector<CGuitarChunkData> m_chords;
};
