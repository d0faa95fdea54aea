#pragma once
// CTabulatureStemChunk: the element of a voice slot on a tablature staff. It carries the duration of
// the voice like a stem and a chord of tablature notes (string and fret each); its rhythm shows as a
// small stem-and-flag symbol outside the staff, above it in voice slot 0 and below otherwise.

#include "elements/ChordStem.h"

#include <cstdint>
#include <vector>

class CTabulatureNoteChunk;
class CVerticalEventChunk;

class CTabulatureStemChunk : public vl::ChordStem<CTabulatureNoteChunk>
{
public:
    // Flag word of the rhythm symbol's hit area.
    static constexpr std::uint32_t kRhythmArea = 0x800;
    static constexpr std::int32_t kNoLowestFret = 0x7FFFFFFF;

    CTabulatureStemChunk(std::uint32_t id, std::int32_t code, std::int32_t dots);
    // Deletes its notes.
    ~CTabulatureStemChunk() override;

    // Pending lists: 0 the vertical event, 1 the note ids, 2 the beam id (from version 579 on).
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    // Told the list an id stands in: a note counts from the note list only, the beam from list 2 only.
    void ResolveLinkAt(int list, size_t index, CScoreObject* object) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The rhythm symbol (a quarter under a beam of more than one element, which draws the lines), when
    // the rhythm of tablature staves is shown; the notes draw through their own areas.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // Hit on its rhythm symbol while the column holds one note: the column goes. Otherwise one group
    // "Delete note": the beam is left, the values are recorded at their defaults, every note goes, then
    // the stem.
    bool Delete(CUndoTransaction* transaction, int areaFlags) override;
    bool HasContent() const override { return !m_notes.empty(); }
    bool PassesFilter(const CLayoutArea* area, DWORD flags, UINT command, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea* area) const override;
    UINT GetBeamPaletteId() const;
    UINT GetDotsPaletteId() const;

    // Only tablature notes join; a note of another stem moves here.
    bool AddNote(CNoteBaseChunk* note) override;
    // A note of the file being loaded joins as AddNote takes it.
    void TakeLoadedNote(CTabulatureNoteChunk* note) override;
    void RemoveNote(CNoteBaseChunk* note) override;
    bool CarriesPitches() const override { return true; }
    void CollectPitches(std::vector<int>& pitches) const override;
    LONG GetAccidentalSpace() const override { return 0; }
    int GetHeadWidth() const override { return 4 + GetHorizontalShift(); }
    CNoteBaseChunk* CreateNote(std::uint32_t id) override;
    // Tablature notes stand in the order they were added, which the score file keeps: undoing a deletion
    // puts the note back at its place.
    void MoveNoteToPlace(CNoteBaseChunk* note, int place);
    CDurationChunk* GetTiedStem(int) const override { return nullptr; }
    // The column's dependents recompute their pitches.
    void Relayout() override;
    // The staff's top and bottom lines.
    std::int32_t GetTopExtent() const override;
    std::int32_t GetBottomExtent() const override;
    std::int32_t GetTopPosition() const override;
    std::int32_t GetBottomPosition() const override;
    void MoveVertically(CUndoTransaction*, int, int) override {}
    bool IsOnStaffAbove() const override { return false; }
    bool IsOnStaffBelow() const override { return false; }
    bool IsOnOwnStaff() const override { return true; }
    bool IsStemDown() const override { return GetVoiceSlot() == 1; }

    // The element of the slot when it is a tablature stem (a standard stem there gives null); a rest
    // there is deleted first; otherwise a new one of the code, through undo when recorded.
    static CTabulatureStemChunk* CreateInVoice(CUndoTransaction* transaction, CVerticalEventChunk* event,
                                               int slot, std::int32_t code);

    bool HasNoteOnString(int string) const;
    CTabulatureNoteChunk* FindNoteOnString(int string) const;
    // The smallest fret above 0, 0x7FFFFFFF when none.
    std::int32_t GetLowestFret() const;
    // Each note's pitch refreshed.
    void RefreshPitches();
    // Columns merging: the other stem's notes on strings not used here move here; a shorter code is
    // taken over; an unbeamed stem takes the other's place in its beam.
    void MergeFrom(CUndoTransaction* transaction, CTabulatureStemChunk* other);
    // Pasting: into a tablature column a tablature stem, else a standard stem with heads at the notes'
    // pitches. The new element, or null.
    CDurationChunk* PasteIntoEvent(CUndoTransaction* transaction, CVerticalEventChunk* event) const;

    // Whether a rhythm mark of a tablature staff (rhythm symbol, rest, time signature) is drawn: always
    // while the program shows them (preference 72), else only on the active row of a screen drawing
    // (draw flag 8), then in the hidden colour (state gains 16).
    static bool ShowsRhythmMark(const CScoreDrawContext& context, DWORD flags, int& state);

    // The x of the rhythm symbol: the column's, plus half the offset unless it points down.
    LONG GetX(LONG offset) const;
    // Areas of the rhythm symbol and of each note; their indices join areas.
    void LayOut(CHitAreaPool& pool, LONG unit, LONG offset, std::vector<int>& areas);
};
