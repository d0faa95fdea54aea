#pragma once
// CNiffScoreBuilder: the NIFF importer's hand in the score model. Every NIFF system (a line of staves)
// becomes a measure column of the new part with the staves' geometry; the second pass splits each column
// at its barlines and turns x positions of the line into columns and positions inside measures.

#include "interchange/niff/NiffRead.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <map>
#include <vector>

class CBarlineChunk;
class CClefChunk;
class CKeySignatureChunk;
class CMeasure;
class CMeasureChunk;
class CNoteChunk;
class CRestChunk;
class CStemChunk;
class CTupletChunkData;
class CVerticalEventChunk;
class CPart;
class CScore;
class CStaff;
class CSystem;
class CSystemManager;
class CTimeSignatureChunk;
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
    CStaff* GetCurrentStaffObject() const;
    // Makes the NIFF staff's rectangle at the index of the current line the one whose scale applies.
    const NiffRect* GetStaffRect(int index) const;
    // The column holding x (a distance from the current line's left edge) and x inside it; null past the
    // last column.
    CSystem* FindSystemAt(std::int64_t x, std::int64_t& inside) const;
    // The barline at x: a column edge within tolerance, else the column holding x is split there.
    CBarlineChunk* SplitAtBarline(std::int64_t x);
    // The current staff's measure for x and the position (0..32768) inside it; null past the last column.
    CMeasure* PositionAt(std::int64_t x, std::int32_t& position) const;
    // Relinks clefs and keys, carries time signatures, re-lays out the score and drops signatures that
    // only repeat the one in force; closes the level.
    void Finish();

    // Signatures at x of the current line in the current staff. A clef near the measure's start stands at
    // its start and makes room there for itself; a time signature already begun in that column is kept.
    CClefChunk* CreateClef(std::int64_t x, int kind);
    CKeySignatureChunk* CreateKeySignature(std::int64_t x, int count, int kind);
    CTimeSignatureChunk* CreateTimeSignature(std::int64_t x, int beats, int unit);

    // Marks: the element at x of the current staff, deleted (null) when x has no column; a spanner's
    // measures and positions for two x values, false when either has no column.
    CMeasureChunk* PlaceChunk(CMeasureChunk* chunk, std::int64_t x);
    bool SpanAt(std::int64_t from, std::int64_t to, CMeasure*& begin, std::int32_t& beginPosition,
                CMeasure*& end, std::int32_t& endPosition) const;
    std::uint32_t NewId() { return newId(); }

    // Elements at x of the current line in the current staff's measure; null when x has no column.
    CVerticalEventChunk* CreateVerticalEvent(std::int64_t x, bool grace);
    // Voices below 0 take any free slot. The image location records the file's x.
    CRestChunk* CreateRest(CVerticalEventChunk* event, int voice, int code, int dots, std::int64_t x);
    // A stem turns unless keepDirection; a beamed stem joins the beam of the voice's previous stem (an
    // eighth or shorter) or makes one with it.
    CStemChunk* CreateStem(CVerticalEventChunk* event, int voice, int code, int dots, bool keepDirection,
                           bool beamed, std::int64_t x);
    CNoteChunk* CreateNote(CStemChunk* stem, std::uint32_t position);
    // Ties the note to the note of the same pitch in the next stem along its staff (direction -1 above).
    void CreateTie(CNoteChunk* note, int direction, bool hidden);
    void CreateSlur(CStemChunk* begin, CStemChunk* end, int placement, bool hidden);
    void StartTuplet(int id, CStemChunk* stem, int normal, int actual);
    void ExtendTuplet(int id, CStemChunk* stem);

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
    std::map<int, CTupletChunkData*> m_tuplets;
    // Room at a measure's start before its first position, taken by the signatures placed there.
    std::map<const CMeasure*, std::int64_t> m_leadIn;
    bool m_finished = false;
};
