#pragma once
// CVeCollisionLayout: one pass over a vertical event that moves colliding voices to the right and stacks
// the accidentals of all their heads in columns to the left. It works on a grid with one cell per staff
// step that the voices cover and writes, directly and without undo, each voice element's horizontal shift
// and each accidental's column offset. Horizontal units are those of the elements' widths (a head is 4).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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
    // A column holds a voice element per slot; the grid covers every step a head may stand on. Both live
    // in the pass itself: it runs for every column a chord change touches, and should not allocate.
    static constexpr std::size_t kMaxVoices = 4;
    static constexpr std::size_t kGridSteps = 512;

    explicit CVeCollisionLayout(CVerticalEventChunk& event) : m_event(event) {}

    void Run();

private:
    // Left unset until PrepareGrid clears the cells the voices cover.
    struct Cell
    {
        const CNoteChunk* owner;
        std::int32_t occupied; // the first free x at the step; 0 while free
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

    std::span<CDurationChunk* const> voices() const { return {m_voices.data(), m_voiceCount}; }

    CVerticalEventChunk& m_event;
    std::array<CDurationChunk*, kMaxVoices> m_voices{};
    std::size_t m_voiceCount = 0;
    std::array<Cell, kGridSteps> m_grid;
    std::vector<CAccidentalSlot> m_accidentals;
    std::int32_t m_low = 0;
    std::int32_t m_high = 0;
};
