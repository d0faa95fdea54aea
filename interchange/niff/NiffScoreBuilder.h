#pragma once
// CNiffScoreBuilder: the NIFF importer's hand in the score model. Every NIFF system (a line of staves)
// becomes a measure column of the new part with the staves' geometry; the second pass splits each column
// at its barlines and turns x positions of the line into columns and positions inside measures.

#include "interchange/niff/NiffRead.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <vector>

class CBarlineChunk;
class CMeasure;
class CPart;
class CScore;
class CStaff;
class CSystem;
class CSystemManager;
class CUndoTransaction;

class CNiffScoreBuilder
{
public:
    // Opens one level of the transaction, closed by Finish.
    CNiffScoreBuilder(CPart* part, CUndoTransaction& transaction);
    CNiffScoreBuilder(const CNiffScoreBuilder&) = delete;
    CNiffScoreBuilder& operator=(const CNiffScoreBuilder&) = delete;

    // The column for the next NIFF system: the grid's first for the first call, else a new last one.
    CSystem* AppendSystem();
    // The part's staff at the index, inserting staves (with hidden measures in every column) up to it.
    CStaff* GetStaff(int index);
    // Shows and measures the staff's measure in the current column (rectangle in score units).
    void SetMeasureGeometry(int staffIndex, const NiffRect& rect);
    bool NextSystem();
    bool NextStaff();
    void ResetSystem() { m_currentSystem = -1; }
    void ResetStaff() { m_currentStaff = -1; }
    int GetCurrentStaff() const { return m_currentStaff; }
    // Makes the NIFF staff's rectangle at the index of the current line the one whose scale applies.
    const NiffRect* GetStaffRect(int index) const;
    // The column holding x (a distance from the current line's left edge) and x inside it; null past the
    // last column.
    CSystem* FindSystemAt(std::int64_t x, std::int64_t& inside) const;
    // The barline at x: a column edge within tolerance, else the column holding x is split there.
    CBarlineChunk* SplitAtBarline(std::int64_t x);
    // The current staff's measure for x and the position (0..32768) inside it; null past the last column.
    CMeasure* PositionAt(std::int64_t x, std::int32_t& position) const;
    // Relinks clefs and keys, carries time signatures and re-lays out the score; closes the level.
    void Finish();

    CPart* GetPart() const { return m_part; }
    CSystemManager& GetGrid() const { return *m_grid; }
    CUndoTransaction& GetTransaction() const { return m_transaction; }

private:
    std::uint32_t newId();

    CScore* m_score;
    CUndoTransaction& m_transaction;
    CPart* m_part;
    CSystemManager* m_grid;
    std::vector<CSystem*> m_systems;
    std::vector<std::vector<NiffRect>> m_staffRects;
    int m_currentSystem = -1;
    int m_currentStaff = -1;
    bool m_finished = false;
};
