#pragma once
// CDurationChunk: the base of every element that takes time in a voice (stems, rests, tablature stems).
// It sits in one voice slot of a vertical event and holds the duration code and dots, the voice numbers,
// the tuplets it belongs to, the beam it hangs from and its fermata. Every length of the score is
// computed here: a whole note is 172032 units.

#include "elements/AccidentalState.h"
#include "platform/core/RarelySet.h"
#include "score/Chunk.h"
#include "score/RecogRect.h"

#include <cstdint>
#include <vector>

class CBeamChunk;
class CBeamChunkData;
class CDynaSymbolChunk;
class CLongChunkEnd;
class CMeasure;
class CMidiNoteGroup;
class CNoteBaseChunk;
class CTupletChunkData;
class CVerticalEventChunk;

class CDurationChunk : public CChunk
{
public:
    // Duration codes: 1 breve, 2 whole, 3 half, 4 quarter ... 9 hundred-twenty-eighth.
    static constexpr std::int32_t kMinCode = 1;
    static constexpr std::int32_t kMaxCode = 9;
    static constexpr std::int32_t kMaxDots = 6;
    static constexpr std::int32_t kBreveLength = 344064;
    static constexpr std::int32_t kDefaultFermataPercent = 50;
    static constexpr int kVoiceSlots = 4;

    // Parameter indices of GetParam and SetParam (the kinds add their own after these).
    enum Param
    {
        kParamDots = 0,
        kParamVoiceNumber = 1,
        kParamDurationCode = 2,
        kParamFermata = 3,
        kParamFermataPercent = 4,
    };

    // A kind passes its tag; a code outside 1..9 is taken as a quarter.
    CDurationChunk(std::uint32_t tag, std::uint32_t id, std::int32_t code, std::int32_t dots);
    // Leaves every tuplet and its beam. Callers take the element out of its vertical event first; one still set only
    // forgets the element.
    ~CDurationChunk() override;

    static bool IsValidCode(std::int64_t code) { return code >= kMinCode && code <= kMaxCode; }
    // The untupled length of a code with dots (0 for a code outside 1..9).
    static std::int32_t DottedDurationToTime(std::int32_t code, std::int32_t dots);

    BOOL IsHighlighted() const override;
    // Body: vertical event id, voice slot, permanent voice, code, dots, voice number, fermata, fermata
    // percentage, hidden flag, recognition rectangle. A code outside 1..9 or more than six dots marks the
    // stream as damaged. The vertical event links the element when it resolves its slots, so an element
    // that no column holds stays detached.
    void Read(CScoreReadStream& stream) override;
    bool HasOwner() const override { return m_verticalEvent != nullptr; }
    void ChangeVoice(CUndoTransaction* transaction, int slot) override;
    int GetVoice() const override { return m_voiceSlot; }
    // List 0 holds the vertical event's id while reading.
    void ResetLinkLists() override;
    void WriteBody(CScoreWriteStream& stream, bool markedOnly) const override;

    // Hooks of the kinds, in the order the kinds override them.
    // Stores the slot; a voice number of 0 becomes slot + 1.
    virtual void SetVoiceSlot(int slot);
    virtual int GetPermanentVoice() const { return m_permanentVoice; }
    virtual void ChangePermanentVoice(CUndoTransaction* transaction, int voice);
    virtual void SetPermanentVoice(int voice) { m_permanentVoice = voice; }
    virtual void ClearHighlight() = 0;
    virtual bool AddNote(CNoteBaseChunk* note) = 0;
    virtual void RemoveNote(CNoteBaseChunk* note) = 0;
    virtual bool CarriesPitches() const = 0;
    // Recognition rectangle edges (a stem answers the union of its heads').
    virtual std::uint32_t GetImageLeft() const { return m_recogRect.m_left; }
    virtual std::uint32_t GetImageTop() const { return m_recogRect.m_top; }
    virtual std::uint32_t GetImageRight() const { return m_recogRect.m_right; }
    virtual std::uint32_t GetImageBottom() const { return m_recogRect.m_bottom; }
    virtual void CollectPitches(std::vector<int>&) const {}
    // Room needed left of the heads for accidentals.
    virtual LONG GetAccidentalSpace() const = 0;
    // Width of the glyph column in quarter steps, the horizontal shift included.
    virtual int GetHeadWidth() const = 0;
    virtual CNoteBaseChunk* GetFirstNote() const { return nullptr; }
    virtual CNoteBaseChunk* GetLastNote() const { return nullptr; }
    virtual CNoteBaseChunk* GetNextNote(const CNoteBaseChunk*) const { return nullptr; }
    virtual CNoteBaseChunk* CreateNote(std::uint32_t id) = 0;
    // The element that all its heads are tied to at that end (0 from, 1 to); none for rests.
    virtual CDurationChunk* GetTiedStem(int end) const = 0;
    virtual void Relayout() {}
    virtual std::int32_t GetParam(int index) const;
    virtual void SetParam(int index, std::int32_t value);
    // Highest and lowest point in 1/256 staff steps (packed fine positions).
    virtual std::int32_t GetTopExtent() const = 0;
    virtual std::int32_t GetBottomExtent() const = 0;
    // Highest and lowest note position in staff steps (packed step positions).
    virtual std::int32_t GetTopPosition() const = 0;
    virtual std::int32_t GetBottomPosition() const = 0;
    virtual bool IsGrace() const { return false; }
    virtual void ResetPermanentVoice(CUndoTransaction* transaction);
    virtual void MoveVertically(CUndoTransaction* transaction, int steps, int staves) = 0;
    virtual void ChangeHidden(CUndoTransaction* transaction, bool hidden);
    virtual void FinishLoading() {}
    virtual bool IsInTwoNoteTremolo() const { return false; }
    virtual CDurationChunk* GetTremoloPartner() const { return nullptr; }
    virtual void CollectNotes(std::vector<CNoteBaseChunk*>&) const {}
    virtual bool IsOnStaffAbove() const = 0;
    virtual bool IsOnStaffBelow() const = 0;
    virtual bool IsOnOwnStaff() const = 0;
    virtual std::int32_t GetStemTip() const { return 0; }
    virtual bool IsStemDown() const { return false; }
    virtual std::int32_t GetOwnStemLength() const { return 0; }
    virtual void FlipStem(CUndoTransaction*, bool) {}
    virtual void SetStemTip(std::int32_t) {}
    // False when the beam already is this element's; otherwise stores it.
    virtual bool JoinBeam(CBeamChunkData* beam);
    virtual bool IsBeamed() const { return m_beam != nullptr; }
    virtual CBeamChunkData* GetBeam() const { return m_beam; }
    // The beam's piece in this element's measure; the piece keeps it current.
    CBeamChunk* GetBeamPiece() const { return m_beamPiece; }
    void SetBeamPiece(CBeamChunk* piece) { m_beamPiece = piece; }
    // The column's accidental pass (CVerticalEventChunk::ApplyAccidentals): an element with heads
    // enters their explicit accidentals into the running state, then recomputes their diatonic steps.
    // For the heads on the staff at direction (-1 above, 0 its own, 1 below).
    virtual void EnterAccidentals(vl::AccidentalState&, int /*direction*/) const {}
    virtual void ComputeNoteSteps(int /*direction*/) {}

    // Room the spacing keeps left and right of the event's position, in quarters of a spacing unit: the
    // accidentals on the left; the glyph column and its dots on the right.
    int GetLeftExtent() const;
    int GetRightExtent() const;

    // Length in score time units: dots, tuplets, two-note tremolo, grace; unless raw, less the time
    // corrections of the vertical event and of the element.
    std::int32_t GetLength(bool raw) const;
    std::int32_t GetTime() const;
    std::int32_t GetCorrectedTime() const;
    CMeasure* GetMeasure() const;
    CVerticalEventChunk* GetVerticalEvent() const { return m_verticalEvent; }
    // The vertical event's position in its measure, 0 when detached.
    std::uint32_t GetPosition() const;
    // The vertical event's x in its system.
    LONG GetX() const;
    CDynaSymbolChunk* GetDynamicsSource() const;

    // Joins the event in the slot held by the voice slot field (-1: the first free one). False, and the
    // element detached, when the event refuses it.
    bool SetVerticalEvent(CVerticalEventChunk* event);
    // The event lets go of the element; with deleteIt the element then deletes itself.
    void DetachFromVerticalEvent(bool deleteIt);
    // Moves the element to the event's first free slot through an undoable operation.
    void ChangeVerticalEvent(CUndoTransaction* transaction, CVerticalEventChunk* event);

    // Direct setters behind SetParam.
    void SetDurationCode(std::int32_t code);
    void SetDots(std::int32_t dots);
    void SetFermata(std::int8_t fermata) { m_fermata = fermata; }
    void SetFermataPercent(std::uint8_t percent) { m_fermataPercent = percent; }

    // Change functions: an operation with an undo list, else the parameter is set directly.
    void ChangeParam(CUndoTransaction* transaction, int index, std::int32_t value);
    void ChangeDurationCode(CUndoTransaction* transaction, std::int32_t code);
    void ChangeFermata(CUndoTransaction* transaction, std::int32_t fermata);
    // The count, plus the current dots when relative, kept within 0..6.
    void ChangeDots(CUndoTransaction* transaction, std::int32_t count, bool relative);
    void ChangeVoiceNumber(CUndoTransaction* transaction, std::int32_t number);

    // Tuplets, innermost first. The element does not own them.
    void AddTuplet(CTupletChunkData* tuplet);
    void RemoveTuplet(CTupletChunkData* tuplet);
    CTupletChunkData* GetTupletByIndex(size_t index) const;
    // The tuplets whose first (last) element lies in this element's column move their begin (end) anchor
    // to this element's measure at the position. Without allMeasures an anchor in another measure stays;
    // with keep a begin anchor already here at or after the position stays, and an end anchor at or before
    // it (an end anchor of a tuplet of at most one element stays so even without keep). Stems carry the
    // move over their other spanners.
    virtual void MoveTupletBeginAnchors(CUndoTransaction* transaction, std::uint32_t position,
                                        bool allMeasures, bool keep);
    virtual void MoveTupletEndAnchors(CUndoTransaction* transaction, std::uint32_t position, bool allMeasures,
                                      bool keep);
    // One spanner anchor moved to this element's measure at the position under those rules (keep for a
    // begin or an end anchor as the flag says). An anchor in another staff's measure never moves.
    void MoveAnchorHere(CUndoTransaction* transaction, CLongChunkEnd* anchor, std::uint32_t position,
                        bool allMeasures, bool keep, bool begin) const;
    // Products of the tuplets' actual and normal counts; false without tuplets.
    bool GetTupletRatio(std::int64_t& actual, std::int64_t& normal) const;
    // The fewest divisions of a quarter in which the length is a whole number.
    std::int64_t GetRequiredDivisions() const;
    std::int64_t GetLengthInDivisions(std::int64_t perQuarter) const;

    std::int32_t GetDurationCode() const { return m_durationCode; }
    std::int32_t GetDots() const { return m_dots; }
    int GetVoiceSlot() const { return m_voiceSlot; }
    std::uint8_t GetVoiceNumber() const { return m_voiceNumber; }
    std::int8_t GetFermata() const { return m_fermata; }
    std::uint8_t GetFermataPercent() const { return m_fermataPercent; }
    std::int32_t GetTimeCorrection() const { return m_timeCorrection; }
    void SetTimeCorrection(std::int32_t correction) { m_timeCorrection = correction; }
    std::int32_t GetHorizontalShift() const { return m_horizontalShift; }
    void SetHorizontalShift(std::int32_t shift) { m_horizontalShift = shift; }
    std::int32_t GetHalfBeamDirection() const { return m_halfBeamDirection; }
    void SetHalfBeamDirection(std::int32_t direction) { m_halfBeamDirection = direction; }
    const CRecogRect& GetRecogRect() const { return m_recogRect; }
    void SetRecogRect(const CRecogRect& rect) { m_recogRect = rect; }
    const std::vector<CTupletChunkData*>& GetTuplets() const { return m_groups.get().tuplets; }

    // The performance groups that play its marks (the fermata, the velocity as modulation and a stem's
    // articulations), owned here. Made again from the element (a group is kept while its mark stays)
    // while its measure has a MIDI twin; the MIDI measure then renders again.
    void MakeMidiGroups();
    void DeleteMidiGroups();
    const std::vector<CMidiNoteGroup*>& GetMidiGroups() const { return m_groups.get().midi; }

protected:
    // The order keys of the groups its marks ask for, in the order they are made.
    virtual void CollectMidiGroupKinds(std::vector<int>& kinds) const;
    virtual CMidiNoteGroup* MakeMidiGroup(int kind);
    // A new or kept group takes its notes: by default from the twins of the element's heads.
    virtual void BindMidiGroup(CMidiNoteGroup* group);

private:
    friend class CVerticalEventChunk;

    CVerticalEventChunk* m_verticalEvent = nullptr;
    std::int32_t m_durationCode;
    CBeamChunkData* m_beam = nullptr;
    CBeamChunk* m_beamPiece = nullptr;
    std::int32_t m_halfBeamDirection = 1;
    std::int32_t m_voiceSlot = -1;
    std::int32_t m_permanentVoice = -1;
    std::int32_t m_timeCorrection = 0;
    std::int32_t m_dots;
    std::int32_t m_horizontalShift = 0;
    std::uint8_t m_voiceNumber = 0;
    std::int8_t m_fermata = 0;
    std::uint8_t m_fermataPercent = kDefaultFermataPercent;
    CRecogRect m_recogRect;
    // The tuplets it belongs to and the performance groups it owns, which most elements have none of.
    struct Groups
    {
        std::vector<CTupletChunkData*> tuplets;
        std::vector<CMidiNoteGroup*> midi;
    };
    vl::RarelySet<Groups> m_groups;

    // The groups the element owned, which it owns no longer.
    std::vector<CMidiNoteGroup*> takeMidiGroups();
};
