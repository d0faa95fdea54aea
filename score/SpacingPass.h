#pragma once
// CSpacingPass: places the events of a system's staves on the common 0..32768 scale, in proportion to
// time with fixed room before and after each time for heads, accidentals, grace notes and clefs; widens
// the system once when the music does not fit. Lives for one call, on the caller's stack.

#include "elements/OpMeasureChunk.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CMeasure;
class CMeasureChunk;
class CSystem;
class CUndoTransaction;

// One distinct time of the system, shared by the events of every staff at that time.
struct CSpacingColumn
{
    static constexpr std::int32_t kNoPosition = INT32_MIN;

    std::int32_t timeKey = 0;
    std::int32_t spaceBefore = 0;
    std::int32_t spaceAfter = 0;
    std::int32_t position = 0;
    // Per staff of the system: the current position of its event at this time, kNoPosition for none.
    std::vector<std::int32_t> oldPositions;
};

class CSpacingPass
{
public:
    // The last staff is clamped to the system's staves. Moves go through the transaction (may be null), one
    // operation a measure.
    CSpacingPass(CSystem* system, CUndoTransaction* transaction, int firstStaff, int lastStaff, bool mayWiden);

    // Collect, compute, widen once when allowed and needed, then place. False when nothing was placed.
    bool Run();

    const std::vector<CSpacingColumn>& GetColumns() const { return m_columns; }
    std::int32_t GetNeededTotal() const { return m_neededTotal; }

private:
    // One event of a staff as the columns size it: its extents and those of the grace events before it in
    // quarters of its staff's spacing unit, so that a widened system sizes the columns again from these.
    struct Entry
    {
        std::int32_t key = 0;
        int staff = 0;
        std::int32_t position = 0;
        int left = 0;
        int right = 0;
        // Its grace events' extents (right, left) in m_graceExtents, from first up to end.
        size_t firstGrace = 0;
        size_t endGrace = 0;
        // Clefs inside the measure between the event and the one before it.
        int clefs = 0;
        bool lastInMeasure = false;
    };

    // The columns of every spaced staff, with the entries they were sized from.
    void Collect();
    void CollectMeasure(const CMeasure* measure, int staff);
    // The room before and after the entry's time, in the spacing unit given.
    static std::pair<std::int32_t, std::int32_t> RoomOf(const Entry& entry, std::int64_t unit,
                                                        const std::vector<std::pair<int, int>>& graceExtents);
    // Each column's room again from its entries, in each staff's spacing unit at the system's width now.
    void ResizeColumns();
    void AddColumn(std::int32_t key, std::int32_t before, std::int32_t after, int staff, std::int32_t position);
    bool Compute();
    void Apply();
    bool PlaceEvents(const CMeasure* measure);
    bool PlaceGraceAndClefs(const CMeasure* measure, int staff);
    void PlaceOthers(const CMeasure* measure, int staff);
    void CentreLoneWholeRest(const CMeasure* measure);
    // Maps an old position on the staff to the new scale between the columns around it.
    std::int32_t Interpolate(int staff, std::int32_t x) const;
    // Asks the element first; a refusal may offer another place. True when the element moved.
    bool MoveElement(CMeasureChunk* element, std::int32_t x);
    // Moves the element, noting the move when the measure's moves are recorded.
    void Move(CMeasureChunk* element, std::uint32_t position);
    // One operation for the noted moves of the measure, which are then forgotten.
    void RecordMoves(CMeasure* measure);
    const CSpacingColumn* FindColumn(std::int32_t key) const;
    std::int64_t GetSpan() const;
    bool IsSpaced(const CMeasure* measure) const;

    CSystem* m_system;
    CUndoTransaction* m_transaction;
    int m_firstStaff;
    int m_lastStaff;
    bool m_mayWiden;
    std::vector<Entry> m_entries;
    std::vector<std::pair<int, int>> m_graceExtents;
    std::vector<CSpacingColumn> m_columns;
    std::int32_t m_neededTotal = 0;
    // Whether the measure being placed records its moves, and those noted so far.
    bool m_recordsMoves = false;
    std::vector<COpMeasureChunkMoves::Move> m_moves;
};
