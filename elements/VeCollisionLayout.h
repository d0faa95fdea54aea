#pragma once
// CVeCollisionLayout: one pass over a vertical event that moves colliding voices to the right and stacks
// the accidentals of all their heads in columns to the left. It works on a grid with one cell per staff
// step that the voices cover and writes, directly and without undo, each voice element's horizontal shift
// and each accidental's column offset. Horizontal units are those of the elements' widths (a head is 4).

#include <cstddef>
#include <cstdint>
#include <vector>

class CDurationChunk;
class CNoteChunk;
class CStemChunk;
class CVerticalEventChunk;

// The accidentals found at one step, merged over the voices.
struct CAccidentalSlot
{
    std::int32_t step = 0;
    bool placed = false;
    std::int32_t columnX = 0; // the accidental's right edge
    int order = 0;
    std::int32_t headX = 0;
    int above = 0; // steps
    int below = 0;
    int width = 0;
    bool rightOfStem = false;
};

class CVeCollisionLayout
{
public:
    explicit CVeCollisionLayout(CVerticalEventChunk& event) : m_event(event) {}

    void Run();

private:
    struct Cell
    {
        const CNoteChunk* owner = nullptr;
        std::int32_t occupied = 0; // the first free x at the step; 0 while free
    };

    void CollectVoices();
    bool PrepareGrid();
    void PlaceStem(CStemChunk& stem);
    void PlaceOther(CDurationChunk& element);
    void CollectAccidentals();
    void AssignOrder();
    void PlaceAccidentals();
    void WriteNoteColumns();

    bool InGrid(std::int32_t step) const { return step >= m_low && step < m_high; }
    Cell& At(std::int32_t step) { return m_grid[static_cast<size_t>(step - m_low)]; }
    // The leftmost thing at the step: voice elements and the accidentals placed so far.
    std::int32_t LeftEdgeAt(std::int32_t step) const;
    const CAccidentalSlot* FindSlot(std::int32_t step) const;

    CVerticalEventChunk& m_event;
    std::vector<CDurationChunk*> m_voices;
    std::vector<Cell> m_grid;
    std::vector<CAccidentalSlot> m_accidentals;
    std::int32_t m_low = 0;
    std::int32_t m_high = 0;
};
