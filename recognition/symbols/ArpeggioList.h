#pragma once
// The arpeggio strokes of a page (`TArpeggioList`): the vertical wavy strokes the free-symbol scan
// finds next to chords, joined where one continues another, each with the staves it reaches, and
// offered at the end of the page to the chords they span.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/FreeSymbolSearch.h"

#include <cstdint>
#include <vector>

class CArpeggioChunk;
class CPageLocalizer;
class CPageRecognizer;
class CRecogPageResult;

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
    // Every stroke becomes the arpeggio of the chords it stands before, stave by stave, linked to the one
    // it made on the stave above; then the list is empty.
    void Commit(CRecogPageResult& result);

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

// The free-symbol search's small-mark test: a blob holding a wavy vertical stroke, whose waves are no
// longer than a quarter of its stave's height, goes to the page's arpeggio list as the stroke's box.
class CArpeggioStrokeRecognizer : public IBlobRecognizer
{
public:
    CArpeggioStrokeRecognizer(CPageRecognizer& recognizer, TArpeggioList& list)
        : m_recognizer(recognizer), m_list(list)
    {
    }
    bool Accept(TRect32& rect, int stave) override;

private:
    CPageRecognizer& m_recognizer;
    TArpeggioList& m_list;
    std::vector<std::int16_t> m_work;
};
