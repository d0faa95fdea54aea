#pragma once
// The arpeggio strokes of a page (`TArpeggioList`): the vertical wavy strokes the free-symbol scan
// finds next to chords, joined where one continues another, each with the staves it reaches, and
// offered at the end of the page to the chords they span.

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CArpeggioChunk;
class CPageLocalizer;

constexpr int kMaxArpeggioStrokes = 100;

struct TArpeggioStroke
{
    std::int16_t x = 0, top = 0, right = 0, bottom = 0;
};

class TArpeggioList
{
public:
    explicit TArpeggioList(CPageLocalizer* owner = nullptr);
    void Reset();
    int Count() const { return m_count; }
    const TArpeggioStroke& Stroke(int i) const { return m_strokes[i]; }
    int UpperStave(int i) const { return m_upper[i]; }
    int LowerStave(int i) const { return m_lower[i]; }
    // Twice the mean stroke width: the distance within which strokes join and reach a chord.
    double JoinDistance() const { return m_meanB; }

    // Joins the stroke to one it continues, or appends it; false only when a new entry is needed and
    // 100 are held.
    bool AddStroke(int x, int top, int right, int bottom, int stave);
    // The staves above and below stave s that stroke i reaches into.
    void AssignStaves(int stave, int i);
    // The first unused stroke reaching stave s that stands just left of the chord rectangle.
    bool FindForEvent(int stave, const TRect32& chord, TRect32& stroke, int& index) const;

private:
    std::int16_t m_count = 0;
    std::int16_t m_unset[2] = {-1, -1};
    double m_meanA = 0.0, m_meanB = 0.0;
    TArpeggioStroke m_strokes[kMaxArpeggioStrokes];
    std::uint8_t m_used[kMaxArpeggioStrokes] = {};
    CArpeggioChunk* m_links[kMaxArpeggioStrokes] = {};
    std::int32_t m_extra = 0;
    std::int16_t m_table[kMaxArpeggioStrokes] = {};
    std::int16_t m_upper[kMaxArpeggioStrokes] = {};
    std::int16_t m_lower[kMaxArpeggioStrokes] = {};
    CPageLocalizer* m_owner;
};

// The name the free-symbol dispatcher knows it by.
using CSmallMarkCollector = TArpeggioList;
