#pragma once
// CTabulatureNoteChunk: a note of a tablature stem, written as a fret number on the line of its string.
// Its pitch is the string's open pitch plus the fret (CMeasure::GetTabPitch), the pitch a guitar part is
// written at; it sounds an octave lower. String 0 lies on the lowest line of the staff. A tie joins it to a
// note of the same string and fret in the voice's next element; the tied note shows its fret in
// parentheses and does not sound again.

#include "elements/NoteBaseChunk.h"

#include <cstdint>

class CTabulatureStemChunk;

class CTabulatureNoteChunk final : public CNoteBaseChunk
{
public:
    // Parameters after the note base's.
    static constexpr int kParamFret = 5;
    static constexpr int kParamString = 6;
    static constexpr std::int32_t kMaxFret = 99;
    // The highest fret a sounding pitch is put on when it picks a string.
    static constexpr std::int32_t kMaxPitchFret = 24;
    // A guitar or bass sounds an octave below its tablature pitch (open strings E2 A2 D3 G3 B3 E4 on six
    // strings): the MIDI side and what a click lets hear play that.
    static constexpr int kSoundingOffset = -12;
    // Flag word of the note's own hit area.
    static constexpr std::uint32_t kNoteArea = 0x1000;

    explicit CTabulatureNoteChunk(std::uint32_t id);
    // Its ties let go of it.
    ~CTabulatureNoteChunk() override;

    // Pending list 0 holds the stem id.
    void ResetLinkLists() override;
    // Stem id, string, fret; velocity and MIDI pitch from version 579 on.
    void Read(CScoreReadStream& stream) override;
    void ResolveLinks(CScoreObject* object) override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;
    // The fret number on the string's line at the column (in parentheses where a tie ends), framed while
    // digits are being typed.
    void Draw(CScoreDrawContext& context, const CLayoutArea* area, DWORD flags) override;
    // A vertical drag (y a step position) moves the note one string up or down.
    void Move(CLayoutNode& node, LONG x, LONG y, CUndoTransaction* transaction) override;
    // One node of kind 1, type 6 at the middle of the area and the string's line.
    void BuildLayout(CLayoutNodePool& pool, CLineStaff& row, const CLayoutArea& area) override;
    // "Delete notehead", with its ties; the only note of its stem, hit on its own area, takes the stem (or
    // the whole column when the stem is its only voice) with it.
    bool Delete(CUndoTransaction* transaction, int areaFlags) override;
    bool PassesFilter(const CLayoutArea* area, DWORD flags, UINT command, DWORD mode) const override;
    UINT GetPaletteId(const CLayoutArea* area) const override;

    CDurationChunk* GetOwner() const override;
    std::int32_t GetParam(int index) const override;
    void SetParam(int index, std::int32_t value) override;
    // The string's pitch at the fret; 0 without a measure or for a string the measure has no pitch for.
    int GetMidiPitch(bool ignoreTies) const override;
    int GetSoundingOffset() const override { return kSoundingOffset; }
    // The line of its string: a tie joins notes of one string and fret.
    std::uint32_t GetTiePosition() const override;
    bool TiesTo(const CNoteBaseChunk& other) const override;

    // The fret on the same string or on the nearest string in the pitch's direction that reaches it
    // within 24 frets; nothing changes when none does. The column then arranges its tablature again.
    void ChangeTabPitch(CUndoTransaction* transaction, int pitch);
    // The same for a key the note is to play (a MIDI key: an octave below the tablature pitch).
    void ChangeSoundingPitch(CUndoTransaction* transaction, int key);
    // Digits typed into the fret number: the first after entry state 1 starts a new number.
    void TypeFretDigit(CUndoTransaction* transaction, int digit);
    void DeleteFretDigit(CUndoTransaction* transaction);
    // One string up (delta 1) or down (-1), keeping the pitch; a note already on that string of the stem
    // exchanges strings with it. False when a fret would leave 0..99 or there is no such string.
    bool MoveToString(CUndoTransaction* transaction, int delta);
    // Pasting: a tablature note on the same string and fret in the tablature stem.
    CTabulatureNoteChunk* PasteIntoTablatureStem(CUndoTransaction* transaction,
                                                 CTabulatureStemChunk* stem) const;

    // A note of the stem on the string (clamped to the staff's lines), through undo when recorded.
    static CTabulatureNoteChunk* CreateInStem(CUndoTransaction* transaction, CTabulatureStemChunk* stem,
                                              int string);
    // The string under a step position of the stem's staff.
    static CTabulatureNoteChunk* CreateInStemAtPosition(CUndoTransaction* transaction,
                                                        CTabulatureStemChunk* stem, std::int32_t position);

    CTabulatureStemChunk* GetStem() const { return m_stem; }
    void SetStem(CTabulatureStemChunk* stem) { m_stem = stem; }
    std::int32_t GetString() const { return m_string; }
    std::int32_t GetFret() const { return m_fret; }
    void SetString(std::int32_t string) { m_string = string; }
    void SetFret(std::int32_t fret) { m_fret = fret; }
    std::int32_t GetEntryState() const { return m_entryState; }
    void SetEntryState(std::int32_t state) { m_entryState = state; }
    // The step of the string's line in its measure.
    std::int32_t GetLineStep() const;

private:
    CTabulatureStemChunk* m_stem = nullptr;
    std::int32_t m_string = 0;
    std::int32_t m_fret = 0;
    std::int32_t m_entryState = 0;
};
